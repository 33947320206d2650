#pragma once

#include "ui/theme/Palette.h"
#include "wicker/theme/Theme.h"

#include <vector>

namespace lantern::test
{
// Puts the palette and the current widget theme back as they were when the guard was made, so a
// test that publishes a theme leaves none behind.
class ThemeStateGuard
{
public:
    ThemeStateGuard() : savedTheme (wicker::theme::current())
    {
        for (const auto& entry : ui::paletteEntries())
            savedEntries.push_back (*entry.colour);
    }

    ~ThemeStateGuard()
    {
        for (size_t i = 0; i < savedEntries.size(); ++i)
            *ui::paletteEntries()[i].colour = savedEntries[i];

        wicker::theme::install (wicker::theme::current(), std::move (savedTheme));
    }

private:
    std::vector<juce::Colour> savedEntries;
    wicker::theme::Theme savedTheme;
};
} // namespace lantern::test
