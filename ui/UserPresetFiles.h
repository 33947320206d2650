#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace lantern::ui
{
// The folder of user presets: "Lantern/User" in the user's application data. Only its top level
// is read; it is not created here.
juce::File userPresetFolder();

// A display name as a file stem: trimmed, "preset" when blank, and every character other than a
// letter, digit, space, '-', '.' or '_' replaced by '_', so no name can leave the folder.
juce::String sanitisePresetFileName (const juce::String& name);

// The document of a user preset file, or null when the file is missing, not a regular file, not
// XML, nested deeper or holding more elements or attributes than any preset, too slow to parse (see
// isBoundedXml) or over maxPresetFileBytes (logged; the browser parses every file of the folder on
// each scan).
std::unique_ptr<juce::XmlElement> parseUserPresetFile (const juce::File& file);

// The name a user preset shows: its "displayName" attribute when present (even empty), else the
// file name without extension, cut to the longest name a state keeps.
juce::String userPresetDisplayName (const juce::XmlElement& document, const juce::File& file);
} // namespace lantern::ui
