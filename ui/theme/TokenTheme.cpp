/*
 * Reads colour tokens from a JSON document into the palette entries listed by paletteEntries,
 * writes the live palette back out as a template, and finds the user's themes folder.
 * parseTokenTheme checks the document's shape, resets the palette to the first built-in theme's
 * dark record, then overwrites each entry the document names through readTokenColour.
 * customThemeTemplateJson walks the same entries, grouped under the seven section names.
 */
#include "ui/theme/TokenTheme.h"

#include "ui/theme/BuiltInThemes.h"
#include "ui/theme/Palette.h"

namespace lantern::ui
{
namespace
{
// Parsing needs at least one of these sections, and the template writes them in this order.
const char* const sections[] = { "bg", "border", "text", "accent", "semantic", "source", "control" };

// Arrays count as objects for juce::var; a token document and its sections must be JSON objects.
bool isJsonObject (const juce::var& value)
{
    return value.getDynamicObject() != nullptr;
}
} // namespace

bool hasTokenSection (const juce::var& json, const juce::String& section)
{
    return isJsonObject (json) && isJsonObject (json.getProperty (juce::Identifier (section), {}));
}

void readTokenColour (const juce::var& json, const juce::String& section, const juce::String& key, juce::Colour& target)
{
    if (! hasTokenSection (json, section))
        return;

    // Blanks at either end and one leading "#" are dropped: " #1a2b3c" becomes "1a2b3c" and is
    // read as opaque, while "801a2b3c" keeps 0x80 as its alpha.
    auto hex = json.getProperty (juce::Identifier (section), {}).getProperty (juce::Identifier (key), {}).toString().trim();

    if (hex.startsWithChar ('#'))
        hex = hex.substring (1);

    // Only the length is checked; JUCE's hex reading skips characters that are not digits.
    if (hex.length() == 6)
        target = juce::Colour (0xff000000 | (juce::uint32) hex.getHexValue32());
    else if (hex.length() == 8)
        target = juce::Colour ((juce::uint32) hex.getHexValue32());
}

bool parseTokenTheme (const juce::var& json, juce::String* error)
{
    const auto fail = [error] (const char* message)
    {
        if (error != nullptr)
            *error = message;

        return false;
    };

    // Both shape checks come before the reset, so a rejected document leaves the palette
    // untouched.
    if (! isJsonObject (json))
        return fail ("Theme JSON must be an object.");

    bool anySection = false;

    for (const auto* section : sections)
        anySection = anySection || hasTokenSection (json, section);

    if (! anySection)
        return fail ("Theme JSON must use Lantern token sections or Wicker theme roles.");

    // The reset comes first, so an entry the document leaves out takes the dark default and not
    // the previous theme's colour.
    applyPaletteRecord (builtInThemes()[0].dark);

    for (const auto& entry : paletteEntries())
        readTokenColour (json, entry.section, entry.key, *entry.colour);

    return true;
}

juce::String customThemeTemplateJson()
{
    auto* root = new juce::DynamicObject();
    root->setProperty ("name", "Custom");

    for (const auto* section : sections)
    {
        auto* object = new juce::DynamicObject();

        for (const auto& entry : paletteEntries())
            if (juce::String (entry.section) == section)
                object->setProperty (entry.key, "#" + entry.colour->toDisplayString (false).toLowerCase());

        root->setProperty (section, juce::var (object));
    }

    return juce::JSON::toString (juce::var (root), true);
}

juce::File themesFolder (const juce::String& templateText)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                            .getChildFile ("Lantern")
                            .getChildFile ("Themes");

    // The template is written only when this call creates the folder; if creation fails the path
    // is returned anyway. Lines are written with CRLF endings.
    if (! folder.exists() && folder.createDirectory().wasOk())
        folder.getChildFile ("custom-theme-template.json").replaceWithText (templateText, false, false, "\r\n");

    return folder;
}
} // namespace lantern::ui
