/*
 * Editor-free theme helpers. They classify a parsed JSON document as a widget theme, load one with
 * version-1 text migrated first, resolve the light or dark appearance mode, and show an
 * asynchronous import warning.
 */
#include "ui/ThemeSelection.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace lantern::ui
{
bool isWickerThemeDocument (const juce::var& parsed, const juce::String& jsonText)
{
    if (auto* object = parsed.getDynamicObject())
    {
        if (object->getProperty ("schema").toString().startsWith ("wicker.theme."))
            return true;

        if (object->getProperty ("colors").getDynamicObject() != nullptr)
            return true;
    }

    // The raw text is tested last, so a version-1 document is recognised even when it parsed to no
    // object.
    return wicker::theme::isThemeV1 (jsonText);
}

std::optional<wicker::theme::ThemeLoadResult> loadWickerThemeJson (const juce::String& jsonText, juce::String& error)
{
    auto json = jsonText;

    if (wicker::theme::isThemeV1 (json))
    {
        // Migration reports failure through error; a non-empty error stops loading before fromJson
        // ever sees the text.
        json = wicker::theme::migrateThemeV1 (json, &error);

        if (error.isNotEmpty())
            return std::nullopt;
    }

    auto result = wicker::theme::fromJson (json);

    // When the result carries no message, error keeps whatever it held on entry.
    if (result.message.isNotEmpty())
        error = result.message;

    return result;
}

bool isDarkAppearance (const juce::String& appearanceMode)
{
    if (appearanceMode == "light")
        return false;

    if (appearanceMode == "dark")
        return true;

    return juce::Desktop::getInstance().isDarkModeActive();
}

void showThemeImportFailure (const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Theme import failed", message);
}
} // namespace lantern::ui
