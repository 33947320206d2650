#pragma once

#include "wicker/theme/ThemeDocument.h"

#include <optional>

// The pieces of the editor's theme operations that need no editor: telling widget theme documents
// from token theme documents, loading widget themes with version-1 migration, and the light or
// dark choice.
namespace lantern::ui
{
// A widget theme document has a "schema" starting with "wicker.theme.", or a "colors" object, or is
// a version-1 document; anything else is read as a token theme.
bool isWickerThemeDocument (const juce::var& parsed, const juce::String& jsonText);

// Migrates a version-1 document first. Empty when the migration reported an error (in error);
// otherwise the load result, whose message (also copied into error) is empty on success.
std::optional<wicker::theme::ThemeLoadResult> loadWickerThemeJson (const juce::String& jsonText, juce::String& error);

// "light" and "dark" choose; anything else follows the operating system.
bool isDarkAppearance (const juce::String& appearanceMode);

// The asynchronous warning box titled "Theme import failed".
void showThemeImportFailure (const juce::String& message);
} // namespace lantern::ui
