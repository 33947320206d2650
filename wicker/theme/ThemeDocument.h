#pragma once

#include "wicker/theme/Theme.h"

namespace wicker::theme
{
struct ThemeLoadResult
{
    Theme theme;
    juce::String message; // empty on success; otherwise the first error or failed contrast check
};

// Widget theme JSON ("wicker.theme.v3", otherwise read as version 2). Always yields a theme; callers
// install it only when the message is empty. Text that parseThemeJson refuses reads as no object.
ThemeLoadResult fromJson (const juce::String& jsonText);
ThemeLoadResult parseThemeV3 (const juce::String& jsonText);
ThemeLoadResult parseThemeV2 (const juce::String& jsonText);

SurfaceStyle parseSurfaceStyle (const juce::var& entry, const SurfaceStyle& fallback);

// Version-1 documents: flat camel-case colour keys, recognised by "bgGround", "bgSurface" or
// "accentPrimary". Migration yields the equivalent version-2 document as one-line JSON, or an
// empty string (and the error) when the input is not an object.
bool isThemeV1 (const juce::String& jsonText);
juce::String migrateThemeV1 (const juce::String& jsonText, juce::String* error);
} // namespace wicker::theme
