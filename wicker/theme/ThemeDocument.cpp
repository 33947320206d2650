/*
 * Reads widget theme JSON into a Theme and turns version-1 documents into version-2 text. fromJson
 * parses once to read the schema, then hands the raw text to parseThemeV3 or parseThemeV2. Each of
 * those parses again, starts from the built-in dark theme, applies identity, colours and surfaces
 * in that order, and ends in finish, where the contrast checks run. Version 3 keeps the built-in
 * value for any colour left out. Version 2 needs a colors object and fills each absent role from
 * the built-in value. Surface entries are laid over the style the theme already holds and are
 * always clamped.
 */
#include "wicker/theme/ThemeDocument.h"

#include "wicker/theme/ThemeJson.h"

#include <cmath>
#include <optional>

namespace wicker::theme
{
namespace
{
// Hex text with an optional "#": 6 digits RRGGBB, 8 digits RRGGBBAA. Only the length is checked;
// the digits are read leniently, as JUCE's hex reading skips anything that is not a digit.
std::optional<juce::Colour> parseDocumentColour (const juce::String& text)
{
    // Trimming comes before the "#" is dropped, so " #1A2B3C " is accepted.
    auto hex = text.trim();

    if (hex.startsWithChar ('#'))
        hex = hex.substring (1);

    // Only the character count picks the format, so a three-digit short form is refused. Example:
    // "#1A2B3C" becomes 0xff1A2B3C, with alpha forced opaque.
    if (hex.length() == 6)
        return juce::Colour (0xff000000 | (juce::uint32) hex.getHexValue32());

    if (hex.length() == 8)
    {
        // The eight digits are RRGGBBAA, while the packed JUCE value is ARGB, so the bytes are
        // split apart. Example: "11223344" gives red 0x11, green 0x22, blue 0x33 and alpha 0x44.
        const auto v = (juce::uint32) hex.getHexValue32();
        return juce::Colour ((juce::uint8) (v >> 24), (juce::uint8) (v >> 16), (juce::uint8) (v >> 8), (juce::uint8) v);
    }

    // Any other length fails, including text that is empty after trimming; the caller names the
    // role in its message.
    return std::nullopt;
}

// A JSON object proper: JUCE's var also calls arrays objects.
bool isJsonObject (const juce::var& value)
{
    return value.getDynamicObject() != nullptr;
}

// A missing key reads as an empty name and returns nothing here, so the fallback role stays.
std::optional<ColourRole> colourRoleNamed (const juce::String& name)
{
    for (int i = 0; i < numColourRoles; ++i)
        if (name.isNotEmpty() && colourRoleName ((ColourRole) i) == name)
            return (ColourRole) i;

    return std::nullopt;
}

// No match leaves the style's shadow unchanged rather than failing.
std::optional<ShadowLevel> shadowLevelNamed (const juce::String& name)
{
    for (const auto level : { ShadowLevel::none, ShadowLevel::sm, ShadowLevel::md, ShadowLevel::lg })
        if (shadowLevelName (level) == name)
            return level;

    return std::nullopt;
}

// Without alpha the text is always six digits, "#RRGGBB", which parseDocumentColour reads back as
// opaque; any alpha in the colour is dropped.
juce::String hexRgb (juce::Colour colour)
{
    return "#" + colour.toDisplayString (false).toUpperCase();
}

// A blank or whitespace-only id or name falls back to "custom" or "Custom". Any variant other than
// exactly "light", a missing one included, counts as dark.
void applyIdentity (Theme& theme, const juce::var& doc)
{
    const auto id = doc.getProperty ("id", {}).toString().trim();
    const auto name = doc.getProperty ("displayName", {}).toString().trim();
    theme.id = id.isNotEmpty() ? id : juce::String ("custom");
    theme.displayName = name.isNotEmpty() ? name : juce::String ("Custom");
    theme.isDark = doc.getProperty ("variant", {}).toString() != "light";
}

// Without a surfaces object, every surface keeps its style. Each role that is present is parsed
// over theme.surface(role), so fields it leaves out keep the style already held.
void applySurfaces (Theme& theme, const juce::var& doc)
{
    const auto surfaces = doc.getProperty ("surfaces", {});

    if (! isJsonObject (surfaces))
        return;

    for (int i = 0; i < numSurfaceRoles; ++i)
    {
        const auto role = (SurfaceRole) i;
        const auto entry = surfaces.getProperty (surfaceRoleName (role), {});

        if (! entry.isVoid())
            theme.surfaces[role] = parseSurfaceStyle (entry, theme.surface (role));
    }
}

// The theme is returned even when a contrast check fails; only the message tells callers whether
// to install it.
ThemeLoadResult finish (Theme theme)
{
    ThemeLoadResult result { std::move (theme), {} };
    result.theme.validateContrast (result.message);
    return result;
}
} // namespace

// An entry that is not an object keeps the whole fallback, but even then the clamps below run, so
// out-of-range fallback values are pulled into range too.
SurfaceStyle parseSurfaceStyle (const juce::var& entry, const SurfaceStyle& fallback)
{
    auto style = fallback;

    if (auto* object = entry.getDynamicObject())
    {
        // Unknown role names are ignored, not reported.
        if (const auto fill = colourRoleNamed (object->getProperty ("fill").toString()))
            style.fill = *fill;

        if (const auto border = colourRoleNamed (object->getProperty ("border").toString()))
            style.border = *border;

        if (const auto shadow = shadowLevelNamed (object->getProperty ("shadow").toString()))
            style.shadow = *shadow;

        // A text such as "nan" reads as NaN, which no clamp catches: it keeps the fallback.
        const auto readNumber = [object] (const char* key, float& target)
        {
            // Without this check an absent key would convert to 0 and overwrite the fallback.
            if (! object->hasProperty (key))
                return;

            if (const auto value = (double) object->getProperty (key); ! std::isnan (value))
                target = (float) value;
        };

        readNumber ("radius", style.radius);
        readNumber ("stroke", style.stroke);
        readNumber ("topLift", style.topLift);
        readNumber ("bottomShade", style.bottomShade);
        readNumber ("midPoint", style.midPoint);
        readNumber ("highlightAlpha", style.highlightAlpha);

        // Only an explicit key changes recessed.
        if (object->hasProperty ("recessed"))
            style.recessed = (bool) object->getProperty ("recessed");
    }

    // Example: radius 40 becomes 32, and midPoint 0 becomes 0.05, which keeps the gradient's
    // middle stop away from both ends.
    style.radius = juce::jlimit (0.0f, 32.0f, style.radius);
    style.stroke = juce::jlimit (0.0f, 4.0f, style.stroke);
    style.topLift = juce::jlimit (0.0f, 0.2f, style.topLift);
    style.bottomShade = juce::jlimit (0.0f, 0.4f, style.bottomShade);
    style.midPoint = juce::jlimit (0.05f, 0.95f, style.midPoint);
    style.highlightAlpha = juce::jlimit (0.0f, 0.6f, style.highlightAlpha);
    return style;
}

ThemeLoadResult fromJson (const juce::String& jsonText)
{
    const auto doc = parseThemeJson (jsonText);

    if (! isJsonObject (doc))
        return { Theme {}, "Theme must be a JSON object." };

    // Only an exact match picks version 3; any other schema, or none at all, is read as version 2.
    if (doc.getProperty ("schema", {}).toString() == "wicker.theme.v3")
        return parseThemeV3 (jsonText);

    return parseThemeV2 (jsonText);
}

ThemeLoadResult parseThemeV3 (const juce::String& jsonText)
{
    const auto doc = parseThemeJson (jsonText);

    if (! isJsonObject (doc))
        return { Theme {}, "Theme v3 must be a JSON object." };

    // Roles the document leaves out keep these built-in values.
    auto theme = builtInDarkTheme();
    applyIdentity (theme, doc);

    if (const auto colours = doc.getProperty ("colors", {}); isJsonObject (colours))
    {
        for (int i = 0; i < numColourRoles; ++i)
        {
            const auto role = (ColourRole) i;
            const auto text = colours.getProperty (colourRoleName (role), {}).toString();

            // A missing or empty colour is skipped. A non-string value such as 123 turns into text
            // of the wrong length and fails below.
            if (text.isEmpty())
                continue;

            const auto colour = parseDocumentColour (text);

            // The first bad role, in enum order, stops the load. The theme comes back
            // half-applied, with the message set.
            if (! colour)
                return { std::move (theme), "Invalid colour role: " + colourRoleName (role) };

            theme.colours[role] = *colour;
        }
    }

    applySurfaces (theme, doc);
    return finish (std::move (theme));
}

ThemeLoadResult parseThemeV2 (const juce::String& jsonText)
{
    const auto doc = parseThemeJson (jsonText);

    if (! isJsonObject (doc))
        return { Theme {}, "Theme v2 must be a JSON object." };

    auto theme = builtInDarkTheme();
    applyIdentity (theme, doc);

    const auto colours = doc.getProperty ("colors", {});

    if (! isJsonObject (colours))
        return { std::move (theme), "Theme v2 requires a colors object." };

    for (int i = 0; i < numColourRoles; ++i)
    {
        const auto role = (ColourRole) i;
        auto text = colours.getProperty (colourRoleName (role), {}).toString();

        // An absent role gets the built-in colour as "#RRGGBB", so it always parses, but it
        // arrives opaque.
        if (text.isEmpty())
            text = hexRgb (theme.colour (role));

        const auto colour = parseDocumentColour (text);

        if (! colour)
            return { std::move (theme), "Missing or invalid colour role: " + colourRoleName (role) };

        theme.colours[role] = *colour;
    }

    applySurfaces (theme, doc);
    return finish (std::move (theme));
}

// Any object with one of these three top-level keys counts as version 1, whatever else it holds.
bool isThemeV1 (const juce::String& jsonText)
{
    const auto doc = parseThemeJson (jsonText);

    if (auto* object = doc.getDynamicObject())
        return object->hasProperty ("bgGround") || object->hasProperty ("bgSurface") || object->hasProperty ("accentPrimary");

    return false;
}

juce::String migrateThemeV1 (const juce::String& jsonText, juce::String* error)
{
    const auto doc = parseThemeJson (jsonText);
    auto* input = doc.getDynamicObject();

    if (input == nullptr)
    {
        if (error != nullptr)
            *error = "Theme v1 must be a JSON object.";

        return {};
    }

    struct KeyRole
    {
        const char* key;
        ColourRole role;
    };

    // "accentModRing" fed both the secondary accent and the modulation ring in version 1.
    static const KeyRole keys[] = {
        { "bgGround", ColourRole::surfaceBase },          { "bgSurface", ColourRole::surfaceRaised },
        { "bgSurface2", ColourRole::surfaceOverlay },     { "bgPanel", ColourRole::surfacePanel },
        { "borderHair", ColourRole::borderSubtle },       { "borderFocus", ColourRole::borderFocus },
        { "textPrimary", ColourRole::textPrimary },       { "textTertiary", ColourRole::textMuted },
        { "textDisabled", ColourRole::textDisabled },     { "accentPrimary", ColourRole::accentPrimary },
        { "accentDisplay", ColourRole::accentDisplay },   { "accentPrimaryText", ColourRole::accentPrimaryText },
        { "accentBrand", ColourRole::accentBrand },       { "accentModRing", ColourRole::accentSecondary },
        { "accentSelection", ColourRole::accentSelection }, { "accentModRing", ColourRole::accentModRing },
        { "accentEmber", ColourRole::accentEmber },       { "accentLive", ColourRole::accentLive },
        { "semanticWarn", ColourRole::semanticWarn },     { "semanticError", ColourRole::semanticError },
    };

    // Keys that are absent or malformed keep the built-in colour.
    auto theme = builtInDarkTheme();

    for (const auto& k : keys)
    {
        if (! input->hasProperty (k.key))
            continue;

        auto hex = input->getProperty (k.key).toString().trim();

        if (hex.startsWithChar ('#'))
            hex = hex.substring (1);

        // Only six-digit values migrate; eight-digit or bad text keeps the built-in colour without
        // an error, unlike the version-2 reader.
        if (hex.length() == 6)
            theme.colours[k.role] = juce::Colour (0xff000000 | (juce::uint32) hex.getHexValue32());
    }

    // A missing id or name reads as empty and takes the default text below.
    const auto id = input->getProperty ("id").toString();
    const auto name = input->getProperty ("displayName").toString();

    // Wrapping each object in a var takes a reference, and the var then owns it, so neither object
    // is deleted here.
    auto* colours = new juce::DynamicObject();

    // Every role is written out, so the version-2 reader never falls back on the result.
    for (int i = 0; i < numColourRoles; ++i)
        colours->setProperty (colourRoleName ((ColourRole) i), hexRgb (theme.colour ((ColourRole) i)));

    auto* output = new juce::DynamicObject();
    output->setProperty ("schema", "wicker.theme.v2");
    output->setProperty ("id", id.isNotEmpty() ? id : juce::String ("migrated"));
    output->setProperty ("displayName", name.isNotEmpty() ? name : juce::String ("Migrated Theme"));
    output->setProperty ("variant", "dark");
    output->setProperty ("colors", juce::var (colours));

    // On success the error is cleared.
    if (error != nullptr)
        error->clear();

    return juce::JSON::toString (juce::var (output), true);
}
} // namespace wicker::theme
