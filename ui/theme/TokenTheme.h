#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

namespace lantern::ui
{
// Token theme JSON: sections "bg", "border", "text", "accent", "semantic", "source", "control",
// each keyed by palette entry. Colours are hex with an optional "#": 6 digits RRGGBB, 8 digits
// AARRGGBB (alpha first, unlike widget theme documents).
//
// On success the 34 themed entries are first reset to the product's own dark record, then every
// named entry is read; derived entries change only where the document names them. The caller
// publishes the palette.
bool parseTokenTheme (const juce::var& json, juce::String* error);

// One token; a missing section or key, or a value of another length, leaves target unchanged.
void readTokenColour (const juce::var& json, const juce::String& section, const juce::String& key, juce::Colour& target);

bool hasTokenSection (const juce::var& json, const juce::String& section);

// A token document of the live palette ("name" "Custom", every key, "#rrggbb" without alpha) on one line.
juce::String customThemeTemplateJson();

// The user's themes folder (<application data>/Lantern/Themes). Created on first use together with
// "custom-theme-template.json" holding the given text; an existing folder is left as it is.
juce::File themesFolder (const juce::String& templateText);
} // namespace lantern::ui
