#include "ui/theme/ThemePublishing.h"

#include "ui/theme/Palette.h"
#include "ui/theme/SurfacePainter.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace lantern::ui
{
using wicker::theme::ColourRole;

namespace
{
// Ordinary captions and values stand 4.5:1 from their surface, disabled and dimmed text 3:1, both
// on the pixels a small glyph leaves. The margins cover the gradients the surfaces are painted with.
constexpr float captionContrast = 4.7f;
constexpr float disabledContrast = 3.2f;

std::vector<juce::Colour> textSurfaces (const wicker::theme::Theme& theme, bool veiled)
{
    const auto ground = theme.colour (ColourRole::surfaceBase);
    std::vector<juce::Colour> surfaces;

    for (const auto role : { ColourRole::surfaceBase, ColourRole::surfaceRaised, ColourRole::surfaceOverlay, ColourRole::surfacePanel })
    {
        surfaces.push_back (theme.colour (role));

        if (veiled)
            surfaces.push_back (theme.colour (role).interpolatedWith (ground, disabledVeilAlpha));
    }

    return surfaces;
}

// The colour moved towards text.primary, and past it towards black or white (away from the
// surfaces), just far enough for a small glyph in it to stand minimum from every surface.
juce::Colour readableOn (const std::vector<juce::Colour>& surfaces, juce::Colour colour, juce::Colour primary, float minimum)
{
    const auto readable = [&surfaces, minimum] (juce::Colour text)
    {
        return std::all_of (surfaces.begin(), surfaces.end(), [text, minimum] (juce::Colour s)
                            { return wicker::theme::contrastRatio (wicker::theme::smallGlyphPixel (text, s), s) >= minimum; });
    };

    const auto extreme = wicker::theme::relativeLuminance (primary) < wicker::theme::relativeLuminance (surfaces.front())
                           ? juce::Colours::black : juce::Colours::white;

    for (const auto& [from, to] : { std::pair { colour, primary }, std::pair { primary, extreme } })
        for (int step = 0; step <= 20; ++step)
            if (const auto candidate = from.interpolatedWith (to, (float) step / 20.0f); readable (candidate))
                return candidate;

    return extreme;
}
} // namespace

juce::Colour readableDisabledText (const wicker::theme::Theme& theme)
{
    return readableOn (textSurfaces (theme, true), theme.colour (ColourRole::textDisabled), theme.colour (ColourRole::textPrimary),
                       disabledContrast);
}

juce::Colour readableCaptionText (const wicker::theme::Theme& theme, juce::Colour caption)
{
    return readableOn (textSurfaces (theme, false), caption, theme.colour (ColourRole::textPrimary), captionContrast);
}

juce::Colour readablePrimaryText (const wicker::theme::Theme& theme)
{
    const auto primary = theme.colour (ColourRole::textPrimary);
    return readableOn (textSurfaces (theme, false), primary, primary, captionContrast);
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

    c[ColourRole::textPrimary] = p::textPrimary = readablePrimaryText (theme);
    c[ColourRole::textMuted] = p::textTertiary = readableCaptionText (theme, p::textTertiary);
    p::textSecondary = readableCaptionText (theme, p::textSecondary);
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
