#pragma once

#include "wicker/theme/Theme.h"

namespace lantern::ui
{
// Builds a widget theme from the palette (built-in dark shape, shadows and flag; palette colours)
// and installs it as the current widget theme.
void publishPalette();

// text.disabled moved towards text.primary just far enough that a small glyph in it reads at 3:1
// on every surface and on a disabled control's veiled surface, in every theme.
juce::Colour readableDisabledText (const wicker::theme::Theme& theme);

// A caption colour moved towards text.primary just far enough that a small glyph in it reads at
// 4.5:1 on every surface: captions are thin, and their drawn colour's ratio is not what the eye gets.
juce::Colour readableCaptionText (const wicker::theme::Theme& theme, juce::Colour caption);

// text.primary, moved towards black or white where even it leaves a small glyph under 4.5:1 on the
// pixels (a mid-tone surface).
juce::Colour readablePrimaryText (const wicker::theme::Theme& theme);

// Writes the 34 themed palette entries from a widget theme's colour roles.
void paletteFromTheme (const wicker::theme::Theme& theme);

// paletteFromTheme, then installs the theme as it is (its own surfaces, shadows and flag).
void publishTheme (wicker::theme::Theme theme);
} // namespace lantern::ui
