#pragma once

#include <juce_core/juce_core.h>

namespace lantern::ui
{
// The folder of user presets: "Lantern/User" in the user's application data. Only its top level
// is read; it is not created here.
juce::File userPresetFolder();

// A display name as a file stem: trimmed, "preset" when blank, and every character other than a
// letter, digit, space, '-', '.' or '_' replaced by '_', so no name can leave the folder.
juce::String sanitisePresetFileName (const juce::String& name);

// The name a user preset shows: its "displayName" attribute when present (even empty), else the
// file name without extension.
juce::String userPresetDisplayName (const juce::XmlElement& document, const juce::File& file);
} // namespace lantern::ui
