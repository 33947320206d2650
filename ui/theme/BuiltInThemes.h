#pragma once

#include "ui/theme/Palette.h"

#include <array>

namespace lantern::ui
{
struct BuiltInTheme
{
    const char* id;
    const char* displayName;
    PaletteRecord dark;
    PaletteRecord light;
};

// The six built-in themes in menu order; row 0 ("dark") is the product's own look.
const std::array<BuiltInTheme, 6>& builtInThemes();

// Writes the dark or light record of the theme with that id (case-sensitive) into the palette;
// "untitled" names row 0. False, and nothing written, for any other id.
bool applyBuiltInTheme (const juce::String& id, bool dark);
} // namespace lantern::ui
