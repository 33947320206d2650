/*
 * Holds a theme as maps from colour, surface and shadow roles to values, backed by a built-in dark
 * theme built from fixed tables. A lookup falls back to the built-in for a colour or surface role
 * the map lacks. One process-wide current theme starts as the built-in until install replaces its
 * contents. Role names turn roles into strings for messages. Validation runs a fixed list of
 * foreground and background pairs through the WCAG ratio, stops at the first that falls short and
 * describes it in the caller's string.
 */
#include "wicker/theme/Theme.h"

#include "wicker/theme/Contrast.h"

#include <array>
#include <cmath>
#include <utility>

namespace wicker::theme
{
namespace
{
// Stored as pairs, so colourRoleName finds a role by searching and does not depend on the
// enumeration's order.
const std::array<std::pair<ColourRole, const char*>, numColourRoles> colourRoleNames { {
    { ColourRole::surfaceBase, "surface.base" },
    { ColourRole::surfaceRaised, "surface.raised" },
    { ColourRole::surfacePanel, "surface.panel" },
    { ColourRole::surfaceOverlay, "surface.overlay" },
    { ColourRole::borderSubtle, "border.subtle" },
    { ColourRole::borderFocus, "border.focus" },
    { ColourRole::textPrimary, "text.primary" },
    { ColourRole::textMuted, "text.muted" },
    { ColourRole::textDisabled, "text.disabled" },
    { ColourRole::accentPrimary, "accent.primary" },
    { ColourRole::accentDisplay, "accent.display" },
    { ColourRole::accentPrimaryText, "accent.primaryText" },
    { ColourRole::accentBrand, "accent.brand" },
    { ColourRole::accentSecondary, "accent.secondary" },
    { ColourRole::accentSelection, "accent.selection" },
    { ColourRole::accentModRing, "accent.modRing" },
    { ColourRole::accentEmber, "accent.ember" },
    { ColourRole::accentLive, "accent.live" },
    { ColourRole::semanticWarn, "semantic.warn" },
    { ColourRole::semanticError, "semantic.error" },
} };

// Read by index with the surface role's value, so the names must keep SurfaceRole's order and
// count.
const std::array<const char*, numSurfaceRoles> surfaceRoleNames {
    "app.canvas", "rail.header", "rail.footer", "surface.card", "surface.cardRaised",
    "surface.control", "surface.controlActive", "control.value", "control.toggle",
    "control.choice", "control.command", "surface.displayWell", "surface.popup", "surface.overlay"
};

// Entry i is the colour of ColourRole i, so the order must follow the enumeration.
constexpr std::array<juce::uint32, numColourRoles> builtInColours {
    0xff030d0a, 0xff051b1e, 0xff020604, 0xff0d2a2f, 0xff487784, 0xffd7ff38, 0xfff7f5dd,
    0xff89a9ad, 0xff54676d, 0xffc8f500, 0xff9abb29, 0xff030d0a, 0xffc8f500, 0xff55b9ff,
    0xff1a2700, 0xff55b9ff, 0xffff7a19, 0xffff3c76, 0xffffb23e, 0xffff5e6b
};

using CR = ColourRole;
using SL = ShadowLevel;

// Row i is SurfaceRole i; the columns follow the header comment above.
const std::array<SurfaceStyle, numSurfaceRoles> builtInSurfaces { {
    //  fill                  border            shadow     radius stroke topLift bottomShade mid   highlight recessed
    { CR::surfaceBase,     CR::borderSubtle, SL::none, 0.0f, 0.0f, 0.012f, 0.02f,  0.58f, 0.0f,  false },
    { CR::surfaceRaised,   CR::borderSubtle, SL::none, 0.0f, 0.0f, 0.03f,  0.026f, 0.56f, 0.0f,  false },
    { CR::surfaceRaised,   CR::borderSubtle, SL::none, 0.0f, 0.0f, 0.018f, 0.032f, 0.42f, 0.0f,  false },
    { CR::surfaceRaised,   CR::borderSubtle, SL::none, 8.0f, 0.0f, 0.045f, 0.095f, 0.5f,  0.18f, false },
    { CR::surfaceRaised,   CR::borderSubtle, SL::sm,   8.0f, 1.0f, 0.06f,  0.082f, 0.48f, 0.22f, false },
    { CR::surfaceOverlay,  CR::borderSubtle, SL::none, 4.0f, 1.0f, 0.04f,  0.075f, 0.48f, 0.1f,  false },
    { CR::accentSelection, CR::borderFocus,  SL::none, 4.0f, 1.0f, 0.03f,  0.045f, 0.48f, 0.2f,  false },
    { CR::surfaceOverlay,  CR::borderSubtle, SL::none, 2.0f, 1.0f, 0.026f, 0.09f,  0.42f, 0.06f, false },
    { CR::surfaceRaised,   CR::borderSubtle, SL::none, 4.0f, 1.0f, 0.05f,  0.055f, 0.52f, 0.14f, false },
    { CR::surfaceOverlay,  CR::borderSubtle, SL::none, 2.0f, 1.0f, 0.018f, 0.068f, 0.46f, 0.08f, false },
    { CR::surfaceRaised,   CR::borderSubtle, SL::none, 4.0f, 1.0f, 0.06f,  0.07f,  0.5f,  0.16f, false },
    { CR::surfacePanel,    CR::borderSubtle, SL::none, 4.0f, 1.0f, 0.0f,   0.0f,   0.5f,  0.0f,  true },
    { CR::surfaceRaised,   CR::borderSubtle, SL::lg,   8.0f, 1.0f, 0.07f,  0.07f,  0.46f, 0.24f, false },
    { CR::surfaceOverlay,  CR::borderSubtle, SL::md,   8.0f, 1.0f, 0.05f,  0.065f, 0.5f,  0.18f, false },
} };

// Bounds checks for role values that may lie outside the enumeration, such as ones cast from an
// int.
bool isColourRole (ColourRole role)   { return (int) role >= 0 && (int) role < numColourRoles; }
bool isSurfaceRole (SurfaceRole role) { return (int) role >= 0 && (int) role < numSurfaceRoles; }

// One line of the validation: a foreground role and the lowest ratio it must reach.
struct ContrastCheck
{
    ColourRole foreground;
    float minimum;
};
} // namespace

Theme builtInDarkTheme()
{
    Theme theme;

    // Every role gets an entry, so the built-in theme never needs a fallback of its own.
    for (int i = 0; i < numColourRoles; ++i)
        theme.colours[(ColourRole) i] = juce::Colour (builtInColours[(size_t) i]);

    // The none level is a transparent, zero-size shadow.
    theme.shadows[ShadowLevel::none] = { juce::Colour (0x00000000), 0, 0, 0, 0.0f };
    theme.shadows[ShadowLevel::sm] = { juce::Colours::black, 8, 0, 2, 0.18f };
    theme.shadows[ShadowLevel::md] = { juce::Colours::black, 16, 0, 6, 0.22f };
    theme.shadows[ShadowLevel::lg] = { juce::Colours::black, 28, 0, 12, 0.28f };

    for (int i = 0; i < numSurfaceRoles; ++i)
        theme.surfaces[(SurfaceRole) i] = builtInSurfaces[(size_t) i];

    return theme;
}

Theme& current()
{
    // A function-local static: built from the built-in theme on the first call and the same object
    // on every later call.
    static Theme theme = builtInDarkTheme();
    return theme;
}

void install (Theme& target, Theme&& source)
{
    // Moving a theme onto itself would lose it to the reset below, so that case does nothing.
    if (&target == &source)
        return;

    target = std::move (source);
    // The source is left as an empty theme whose maps hold no roles.
    source = Theme {};
}

juce::Colour Theme::colour (ColourRole role) const
{
    if (const auto it = colours.find (role); it != colours.end())
        return it->second;

    // Roles outside the enumeration have no built-in colour either; they read as transparent.
    if (! isColourRole (role))
        return {};

    // A missing role takes the built-in value. Each such call builds the whole built-in theme
    // again.
    return builtInDarkTheme().colours.at (role);
}

SurfaceStyle Theme::surface (SurfaceRole role) const
{
    if (const auto it = surfaces.find (role); it != surfaces.end())
        return it->second;

    if (! isSurfaceRole (role))
        return {};

    return builtInDarkTheme().surfaces.at (role);
}

ShadowSpec Theme::shadow (ShadowLevel level) const
{
    if (const auto it = shadows.find (level); it != shadows.end())
        return it->second;

    // Unlike colours and surfaces, a missing shadow level has no built-in fallback; it reads as no
    // shadow.
    return { juce::Colour (0x00000000), 0, 0, 0, 0.0f };
}

juce::String colourRoleName (ColourRole role)
{
    // A linear search over the table; a role not in it gives an empty string.
    for (const auto& [value, name] : colourRoleNames)
        if (value == role)
            return name;

    return {};
}

juce::String surfaceRoleName (SurfaceRole role)
{
    // An out-of-range role gives an empty string instead of an index into the table.
    return isSurfaceRole (role) ? juce::String (surfaceRoleNames[(size_t) role]) : juce::String();
}

juce::String shadowLevelName (ShadowLevel level)
{
    switch (level)
    {
        case ShadowLevel::none: return "none";
        case ShadowLevel::sm:   return "sm";
        case ShadowLevel::md:   return "md";
        case ShadowLevel::lg:   return "lg";
    }

    // Reached only for a value outside the four named levels.
    return {};
}

float relativeLuminance (juce::Colour colour)
{
    // Converts an 8-bit sRGB channel to linear light: the straight segment at or below 0.04045,
    // the 2.4 power curve above it.
    const auto linear = [] (juce::uint8 byte)
    {
        const auto c = (double) byte / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
    };

    // Weights the linear channels and ignores alpha, so white gives 1 and black gives 0 at any
    // alpha.
    return (float) (0.2126 * linear (colour.getRed())
                    + 0.7152 * linear (colour.getGreen())
                    + 0.0722 * linear (colour.getBlue()));
}

bool Theme::meetsContrast (ColourRole foreground, ColourRole background, float minimum, juce::String& message) const
{
    const auto ratio = contrast::contrastRatio (colour (foreground), colour (background));

    if (ratio >= minimum)
        return true;

    // The message is written only on failure, in the form "text.muted on surface.panel contrast
    // 3.80 below 4.5".
    message = colourRoleName (foreground) + " on " + colourRoleName (background)
            + " contrast " + juce::String (ratio, 2) + " below " + juce::String (minimum, 1);
    return false;
}

bool Theme::validateContrast (juce::String& message) const
{
    using contrast::minimumTextContrast;
    constexpr auto nonText = contrast::minimumNonTextContrast;
    // A hairline only has to be found, not read.
    constexpr auto hairline = 2.0f;

    // A static table, built once and reused on every call.
    static const ContrastCheck onBackgrounds[] = {
        { CR::textPrimary, minimumTextContrast }, { CR::textMuted, minimumTextContrast }, { CR::borderSubtle, hairline },
        { CR::borderFocus, nonText },   { CR::accentPrimary, nonText },   { CR::accentDisplay, nonText },
        { CR::accentBrand, nonText },   { CR::accentSecondary, nonText }, { CR::accentModRing, nonText },
        { CR::accentEmber, nonText },   { CR::accentLive, nonText },      { CR::semanticWarn, nonText },
        { CR::semanticError, nonText },
    };

    // Runs all thirteen checks against each of the four surface colour roles, so each listed
    // accent must reach 3:1 on every one. The first failure returns with its message.
    for (const auto background : { CR::surfaceBase, CR::surfaceRaised, CR::surfacePanel, CR::surfaceOverlay })
        for (const auto& check : onBackgrounds)
            if (! meetsContrast (check.foreground, background, check.minimum, message))
                return false;

    // Then checks only the two text roles and the hairline against each surface style's fill,
    // whether it comes from this theme or the built-in.
    for (int i = 0; i < numSurfaceRoles; ++i)
    {
        const auto background = surface ((SurfaceRole) i).fill;

        for (const auto& check : { ContrastCheck { CR::textPrimary, minimumTextContrast },
                                   ContrastCheck { CR::textMuted, minimumTextContrast },
                                   ContrastCheck { CR::borderSubtle, hairline } })
            if (! meetsContrast (check.foreground, background, check.minimum, message))
                return false;
    }

    // Last, the primary accent's text colour must read on the primary accent itself.
    return meetsContrast (CR::accentPrimaryText, CR::accentPrimary, minimumTextContrast, message);
}
} // namespace wicker::theme
