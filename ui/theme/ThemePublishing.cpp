#include "ui/theme/ThemePublishing.h"

#include "ui/theme/Palette.h"
#include "ui/theme/SurfacePainter.h"

#include "wicker/theme/Contrast.h"

#include <algorithm>
#include <utility>

namespace lantern::ui
{
using wicker::theme::ColourRole;

namespace
{
namespace contrast = wicker::theme::contrast;

// Neighbouring text tiers (a value, its caption, a hint) stand at least this far apart, so that a
// tier still tells a state or a rank. Across the lightness text colours span, 1.15:1 is about four
// units of CIE lightness, close to twice the smallest difference a reader notices between two
// colours, yet small enough that a theme whose tiers sit close keeps its look.
constexpr float tierSeparation = 1.15f;

// The surfaces text is drawn on, as a theme's contrast validation judges them: the four
// backgrounds and the fill of an active control. Their gradients are the surfaces' shading, not
// other backgrounds.
contrast::Backgrounds textSurfaces (const wicker::theme::Theme& theme)
{
    return { theme.colour (ColourRole::surfaceBase), theme.colour (ColourRole::surfaceRaised),
             theme.colour (ColourRole::surfaceOverlay), theme.colour (ColourRole::surfacePanel),
             theme.colour (ColourRole::accentSelection) };
}

// Disabled text also lies on a disabled control, veiled in the ground colour.
contrast::Backgrounds disabledTextSurfaces (const wicker::theme::Theme& theme)
{
    auto surfaces = textSurfaces (theme);
    const auto ground = theme.colour (ColourRole::surfaceBase);

    for (size_t i = 0, n = surfaces.size(); i < n; ++i)
        surfaces.push_back (surfaces[i].interpolatedWith (ground, disabledVeilAlpha));

    return surfaces;
}

// Black or white, whichever stands further from every surface: where text gains contrast.
juce::Colour extremeFor (const contrast::Backgrounds& surfaces)
{
    const auto weakest = [&surfaces] (juce::Colour c)
    {
        auto result = 21.0f;

        for (const auto s : surfaces)
            result = std::min (result, contrast::contrastRatio (c, s));

        return result;
    };

    return weakest (juce::Colours::black) >= weakest (juce::Colours::white) ? juce::Colours::black : juce::Colours::white;
}

juce::Colour readableOn (const contrast::Backgrounds& surfaces, juce::Colour colour, float minimum)
{
    return contrast::withContrast (colour, surfaces, minimum, extremeFor (surfaces));
}

// A tier moved on past its weaker neighbour, towards more contrast, until the two are apart.
juce::Colour apartFrom (juce::Colour tier, juce::Colour weaker, juce::Colour extreme)
{
    return contrast::withContrast (tier, { weaker }, tierSeparation, extreme);
}
} // namespace

juce::Colour readableDisabledText (const wicker::theme::Theme& theme)
{
    return readableOn (disabledTextSurfaces (theme), theme.colour (ColourRole::textDisabled), contrast::minimumNonTextContrast);
}

TextTiers readableTextTiers (const wicker::theme::Theme& theme, TextTiers tiers)
{
    const auto surfaces = textSurfaces (theme);
    const auto extreme = extremeFor (surfaces);
    const auto readable = [&surfaces] (juce::Colour c) { return readableOn (surfaces, c, contrast::minimumTextContrast); };

    // From the faintest up: each tier passes on its own, then stands apart from the one below.
    tiers.tertiary = readable (tiers.tertiary);
    tiers.secondary = apartFrom (readable (tiers.secondary), tiers.tertiary, extreme);
    tiers.primary = apartFrom (readable (tiers.primary), tiers.secondary, extreme);
    return tiers;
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

    // Text keeps its table colours wherever they read; only a tier that fails on a surface, or
    // lies on top of its neighbour, moves, and by no more than it takes.
    const auto tiers = readableTextTiers (theme, { p::textPrimary, p::textSecondary, p::textTertiary });
    c[ColourRole::textPrimary] = p::textPrimary = tiers.primary;
    p::textSecondary = tiers.secondary;
    c[ColourRole::textMuted] = p::textTertiary = tiers.tertiary;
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
