#pragma once

#include <juce_core/juce_core.h>

namespace wicker::theme
{
// Theme text comes from files and from stored settings, so it is vetted before juce::JSON::parse
// sees it: the parser recurses once per nesting level with no bound (deep text overflows the
// stack, taking a host down with it) and gathers integer literals in a signed 64-bit value that
// overflows from 19 digits on.
inline constexpr int maxThemeJsonBytes = 1024 * 1024;
inline constexpr int maxThemeJsonDepth = 64;
inline constexpr int maxThemeJsonIntegerDigits = 18;

// Why the text may not be parsed, or empty when it may. A single pass without recursion that skips
// strings (both quote kinds, with escapes) as the parser does.
juce::String themeJsonRefusal (const juce::String& jsonText);

// The parsed text, or void when it is refused (the reason is logged) or does not parse. Every
// reader of theme JSON goes through here.
juce::var parseThemeJson (const juce::String& jsonText);
} // namespace wicker::theme
