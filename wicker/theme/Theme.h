#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>

namespace wicker::theme
{
// Colour roles. The numeric order is the order of documents, contrast checks and the name table.
enum class ColourRole : int
{
    surfaceBase = 0,
    surfaceRaised,
    surfacePanel,
    surfaceOverlay,
    borderSubtle,
    borderFocus,
    textPrimary,
    textMuted,
    textDisabled,
    accentPrimary,
    accentDisplay,
    accentPrimaryText,
    accentBrand,
    accentSecondary,
    accentSelection,
    accentModRing,
    accentEmber,
    accentLive,
    semanticWarn,
    semanticError
};

constexpr int numColourRoles = 20;

enum class ShadowLevel : int
{
    none = 0,
    sm,
    md,
    lg
};

// Surface roles. "surface.overlay" (surfaceOverlay) is a different thing from the colour role of the
// same name.
enum class SurfaceRole : int
{
    appCanvas = 0,
    railHeader,
    railFooter,
    surfaceCard,
    surfaceCardRaised,
    surfaceControl,
    surfaceControlActive,
    controlValue,
    controlToggle,
    controlChoice,
    controlCommand,
    surfaceDisplayWell,
    surfacePopup,
    surfaceOverlay
};

constexpr int numSurfaceRoles = 14;

struct ShadowSpec
{
    juce::Colour colour;
    int radius = 0;       // the painted shadow grows by radius / 4 on every side
    int offsetX = 0;
    int offsetY = 0;
    float opacity = 0.0f; // painted alpha is opacity x 0.45
};

struct SurfaceStyle
{
    ColourRole fill = ColourRole::surfaceRaised;
    ColourRole border = ColourRole::borderSubtle;
    ShadowLevel shadow = ShadowLevel::none;
    float radius = 0.0f;
    float stroke = 0.0f;
    float topLift = 0.0f;
    float bottomShade = 0.0f;
    float midPoint = 0.5f;
    float highlightAlpha = 0.0f;
    bool recessed = false;
};

class Theme
{
public:
    juce::String id { "wicker.dark" };
    juce::String displayName { "Wicker Dark" };
    bool isDark = true;
    std::map<ColourRole, juce::Colour> colours;
    std::map<ShadowLevel, ShadowSpec> shadows;
    std::map<SurfaceRole, SurfaceStyle> surfaces;

    // Missing colours and surfaces fall back to the built-in dark theme; a missing shadow is none.
    juce::Colour colour (ColourRole role) const;
    SurfaceStyle surface (SurfaceRole role) const;
    ShadowSpec shadow (ShadowLevel level) const;

    // WCAG contrast checks of a loaded theme; the first failure writes its message and stops.
    bool validateContrast (juce::String& message) const;
    bool meetsContrast (ColourRole foreground, ColourRole background, float minimum, juce::String& message) const;
};

// A component that derives colours or alphas from the theme when its state changes, and derives
// them again when the theme changes (the editor's theme walk calls it).
class ThemeAware
{
public:
    virtual ~ThemeAware() = default;
    virtual void themeChanged() = 0;
};

Theme builtInDarkTheme();

// The one process-wide theme every paint routine reads; replaced only through install.
Theme& current();

void install (Theme& target, Theme&& source);

juce::String colourRoleName (ColourRole role);
juce::String surfaceRoleName (SurfaceRole role);
juce::String shadowLevelName (ShadowLevel level);

// sRGB relative luminance; alpha is ignored.
float relativeLuminance (juce::Colour colour);

void paintSurfaceRole (juce::Graphics& g, juce::Rectangle<float> area, SurfaceRole role,
                       float radiusOverride = -1.0f, float strokeOverride = -1.0f);
void paintFilledPanel (juce::Graphics& g, juce::Rectangle<float> area, ColourRole fill,
                       float cornerRadius, ColourRole border, float stroke);
void paintShadow (juce::Graphics& g, juce::Rectangle<float> area, ShadowLevel level, float cornerRadius);
} // namespace wicker::theme
