#pragma once

#include "wicker/theme/Theme.h"

namespace lantern::ui
{
// Builds a widget theme from the palette (built-in dark shape, shadows and flag; palette colours)
// and installs it as the current widget theme.
void publishPalette();

// text.disabled moved towards text.primary just far enough to read at 3.3:1 on every surface and
// on a disabled control's veiled surface, so that disabled controls stay legible in every theme.
juce::Colour readableDisabledText (const wicker::theme::Theme& theme);

// Writes the 34 themed palette entries from a widget theme's colour roles.
void paletteFromTheme (const wicker::theme::Theme& theme);

// paletteFromTheme, then installs the theme as it is (its own surfaces, shadows and flag).
void publishTheme (wicker::theme::Theme theme);
} // namespace lantern::ui
