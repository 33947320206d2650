#include "ui/theme/ThemePublishing.h"

#include "ui/theme/Palette.h"
#include "ui/theme/SurfacePainter.h"

#include <utility>
#include <vector>

namespace lantern::ui
{
using wicker::theme::ColourRole;

juce::Colour readableDisabledText (const wicker::theme::Theme& theme)
{
    const auto ground = theme.colour (ColourRole::surfaceBase);
    std::vector<juce::Colour> surfaces;

    for (const auto role : { ColourRole::surfaceBase, ColourRole::surfaceRaised, ColourRole::surfaceOverlay, ColourRole::surfacePanel })
    {
        surfaces.push_back (theme.colour (role));
        surfaces.push_back (theme.colour (role).interpolatedWith (ground, disabledVeilAlpha));
    }

    const auto disabled = theme.colour (ColourRole::textDisabled);
    const auto primary = theme.colour (ColourRole::textPrimary);

    // 3.3 rather than 3 leaves room for the gradients the surfaces are painted with.
    const auto readable = [&surfaces] (juce::Colour text)
    {
        const auto lt = wicker::theme::relativeLuminance (text);

        for (const auto s : surfaces)
        {
            const auto ls = wicker::theme::relativeLuminance (s);

            if ((juce::jmax (lt, ls) + 0.05f) / (juce::jmin (lt, ls) + 0.05f) < 3.3f)
                return false;
        }

        return true;
    };

    for (int step = 0; step <= 20; ++step)
        if (const auto candidate = disabled.interpolatedWith (primary, (float) step / 20.0f); readable (candidate))
            return candidate;

    return primary;
}

void publishPalette()
{
    namespace p = palette;

    auto theme = wicker::theme::builtInDarkTheme();
    auto& c = theme.colours;
    c[ColourRole::surfaceBase] = p::bgGround;
    c[ColourRole::surfaceRaised] = p::bgSurface;
    c[ColourRole::surfacePanel] = p::bgPanel;
    c[ColourRole::surfaceOverlay] = p::bgSurface2;
    c[ColourRole::borderSubtle] = p::borderHair;
    c[ColourRole::borderFocus] = p::borderFocus;
    c[ColourRole::textPrimary] = p::textPrimary;
    c[ColourRole::textMuted] = p::textTertiary;
    c[ColourRole::textDisabled] = p::textDisabled;
    c[ColourRole::accentPrimary] = p::accentPrimary;
    c[ColourRole::accentDisplay] = p::accentDisplay;
    c[ColourRole::accentPrimaryText] = p::accentPrimaryText;
    c[ColourRole::accentBrand] = p::accentBrand;
    c[ColourRole::accentSecondary] = p::accentModRing;
    c[ColourRole::accentSelection] = p::accentSelection;
    c[ColourRole::accentModRing] = p::accentModRing;
    c[ColourRole::accentEmber] = p::accentEmber;
    c[ColourRole::accentLive] = p::accentLive;
    c[ColourRole::semanticWarn] = p::semanticWarn;
    c[ColourRole::semanticError] = p::semanticError;

    c[ColourRole::textDisabled] = p::textDisabled = readableDisabledText (theme);

    // The flag stays dark whatever the palette holds, so recessed wells keep the dark shading
    // constants under light palettes too.
    wicker::theme::install (wicker::theme::current(), std::move (theme));
}

void paletteFromTheme (const wicker::theme::Theme& theme)
{
    namespace p = palette;
    const auto role = [&theme] (ColourRole r) { return theme.colour (r); };

    p::bgGround = role (ColourRole::surfaceBase);
    p::bgSurface = role (ColourRole::surfaceRaised);
    p::bgSurface2 = role (ColourRole::surfaceOverlay);
    p::bgPanel = role (ColourRole::surfacePanel);
    p::borderHair = role (ColourRole::borderSubtle);
    p::borderFocus = role (ColourRole::borderFocus);
    p::textPrimary = role (ColourRole::textPrimary);
    p::textSecondary = role (ColourRole::textMuted);
    p::textTertiary = role (ColourRole::textMuted);
    p::textDisabled = role (ColourRole::textDisabled);
    p::accentPrimary = role (ColourRole::accentPrimary);
    p::accentDisplay = role (ColourRole::accentDisplay);
    p::accentPrimaryText = role (ColourRole::accentPrimaryText);
    p::accentBrand = role (ColourRole::accentBrand);
    p::accentHero = role (ColourRole::borderFocus);
    p::accentSelection = role (ColourRole::accentSelection);
    p::accentModRing = role (ColourRole::accentModRing);
    p::accentEmber = role (ColourRole::accentEmber);
    p::accentLive = role (ColourRole::accentLive);
    p::semanticWarn = role (ColourRole::semanticWarn);
    p::semanticError = role (ColourRole::semanticError);

    p::sourceVelocity = p::textPrimary;
    p::sourceKey = p::textSecondary;
    p::sourceModwheel = role (ColourRole::accentSecondary);
    p::sourceAftertouch = role (ColourRole::accentLive);
    p::sourceLfo1 = role (ColourRole::accentDisplay);
    p::sourceDcw1 = role (ColourRole::accentModRing);
    p::sourceDcw2 = role (ColourRole::accentSecondary);

    p::controlFill = p::bgSurface2;
    p::controlFillActive = p::bgSurface2.brighter (0.18f);
    p::controlBorder = p::borderHair;
    p::controlBorderHover = p::borderHair.interpolatedWith (p::accentDisplay, 0.36f);
    p::controlText = p::textPrimary;
    p::controlValue = p::accentDisplay;
}

void publishTheme (wicker::theme::Theme theme)
{
    theme.colours[ColourRole::textDisabled] = readableDisabledText (theme);
    paletteFromTheme (theme);
    wicker::theme::install (wicker::theme::current(), std::move (theme));
}
} // namespace lantern::ui
