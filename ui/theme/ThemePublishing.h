#pragma once

#include "wicker/theme/Theme.h"

namespace lantern::ui
{
// Builds a widget theme from the palette (built-in dark shape, shadows and flag; palette colours)
// and installs it as the current widget theme.
void publishPalette();

// text.disabled moved towards more contrast just far enough that its drawn colour stands 3:1 on
// every surface and on a disabled control's veiled surface.
juce::Colour readableDisabledText (const wicker::theme::Theme& theme);

struct TextTiers
{
    juce::Colour primary, secondary, tertiary;
};

// The three text tiers as the theme's surfaces need them: each stays at its own colour where that
// stands 4.5:1 on every surface text is drawn on, else moves the least towards more contrast that
// does; then each stands visibly apart from the tier below it.
TextTiers readableTextTiers (const wicker::theme::Theme& theme, TextTiers tiers);

// Writes the 34 themed palette entries from a widget theme's colour roles.
void paletteFromTheme (const wicker::theme::Theme& theme);

// paletteFromTheme, then installs the theme as it is (its own surfaces, shadows and flag).
void publishTheme (wicker::theme::Theme theme);
} // namespace lantern::ui
