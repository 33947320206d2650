/*
 * Tests the limits the theme JSON reader enforces before parsing. Nesting deeper than
 * maxThemeJsonDepth outside string literals is refused, as are integer literals too long for a
 * signed 64-bit value and text over maxThemeJsonBytes UTF-8 bytes. Refused text parses to void.
 * Accepted text must parse exactly as juce::JSON::parse would. Every document reader, from
 * fromJson to migrateThemeV1, must reject refused text as not being a JSON object.
 */
#include "wicker/theme/ThemeDocument.h"
#include "wicker/theme/ThemeJson.h"

#include <gtest/gtest.h>

namespace
{
using namespace wicker::theme;

// repeatedString is static, so this is String::repeatedString (open, levels) followed by the
// closers; nested (2) gives "[[]]", a depth of exactly levels.
juce::String nested (int levels, const juce::String& open = "[", const juce::String& close = "]")
{
    return open.repeatedString (open, levels) + close.repeatedString (close, levels);
}

// Nineteen nines exceed 2^63 - 1, so digits (19) is the shortest run that cannot fit a signed
// 64-bit integer.
juce::String digits (int count)
{
    return juce::String::repeatedString ("9", count);
}

TEST (ThemeJson, RefusesOnlyWhatTheParserCannotTakeSafely)
{
    struct Case
    {
        juce::String json;
        bool refused;
    };

    // An enclosing object adds one level, so maxThemeJsonDepth - 1 inside it is accepted and
    // maxThemeJsonDepth is not. After an escaped backslash, the next quote really closes the
    // string, so the nesting under "b" counts again. Only literals outside strings are measured: a
    // 40-digit fraction, an exponent and 1e999 pass, while a long exponent after "1.5E-" is
    // refused.
    const Case cases[] = {
        { nested (maxThemeJsonDepth), false },
        { nested (maxThemeJsonDepth + 1), true },
        { "{\"a\": " + nested (maxThemeJsonDepth - 1) + "}", false },
        { "{\"a\": " + nested (maxThemeJsonDepth) + "}", true },
        { nested (60000), true },
        // Brackets inside strings of either quote kind are text, also after escaped quotes.
        { "{\"a\": \"" + juce::String::repeatedString ("[{", 200) + "\"}", false },
        { "['" + juce::String::repeatedString ("[", 200) + "']", false },
        { "{\"a\": \"\\\"" + juce::String::repeatedString ("[", 200) + "\\\\\"}", false },
        { "{\"a\": \"\\\\\", \"b\": " + nested (maxThemeJsonDepth) + "}", true },
        // Integer literals: 18 digits fit the parser's signed 64-bit value, 19 may not.
        { "[" + digits (18) + "]", false },
        { "[" + digits (19) + "]", true },
        { "[-" + digits (19) + "]", true },
        { "[- \n" + digits (19) + "]", true },
        { "[" + digits (19) + ".5]", true },
        { "[\"" + digits (40) + "\"]", false },
        { "[0." + digits (40) + "]", false },
        { "[1e" + juce::String::repeatedString ("1", 9) + "]", false },
        { "[1.5E-" + juce::String::repeatedString ("1", 10) + "]", true },
        { "[-x" + digits (17) + "]", true },
        { "[1e999, -1e999]", false },
    };

    for (const auto& c : cases)
    {
        const auto preview = c.json.substring (0, 60);
        // A non-empty refusal message means refused; the preview keeps failure output short for
        // the 60000-level case.
        EXPECT_EQ (themeJsonRefusal (c.json).isNotEmpty(), c.refused) << preview;

        if (c.refused)
            EXPECT_TRUE (parseThemeJson (c.json).isVoid()) << preview;
        else
            EXPECT_EQ (juce::JSON::toString (parseThemeJson (c.json)), juce::JSON::toString (juce::JSON::parse (c.json))) << preview;
    }
}

TEST (ThemeJson, TextOverOneMegabyteIsRefusedWhateverItHolds)
{
    const juce::String head = R"({"schema": "wicker.theme.v3", "id": ")";
    const juce::String tail = "\"}";
    // The fill is ASCII, so its character length equals its byte length: fill (n) is exactly n
    // bytes.
    const auto fill = [&] (int bytes) { return head + juce::String::repeatedString ("x", bytes - head.length() - tail.length()) + tail; };

    EXPECT_EQ (fromJson (fill (maxThemeJsonBytes)).message, "");
    EXPECT_EQ (themeJsonRefusal (fill (maxThemeJsonBytes + 1)), "1048577 bytes, over the limit of 1048576");
    // Refused text reaches fromJson as void, hence the generic object message rather than the size
    // text.
    EXPECT_EQ (fromJson (fill (maxThemeJsonBytes + 1)).message, "Theme must be a JSON object.");

    // The limit is on the UTF-8 bytes, not on characters.
    const auto wide = head + juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), maxThemeJsonBytes / 2) + tail;
    // The repetitions number half the limit, so with head and tail the text goes over only when
    // each repeated unit counts as more than one byte.
    EXPECT_TRUE (themeJsonRefusal (wide).isNotEmpty());
}

TEST (ThemeJson, EveryDocumentReaderRefusesHostileText)
{
    // Valid in every other way: only the nesting of an ignored key is too deep.
    const auto v3 = R"({"schema": "wicker.theme.v3", "x": )" + nested (maxThemeJsonDepth) + "}";
    const auto v2 = R"({"colors": {}, "x": )" + nested (maxThemeJsonDepth) + "}";
    const auto v1 = R"({"bgGround": "#102030", "x": )" + nested (maxThemeJsonDepth) + "}";

    EXPECT_EQ (fromJson (v3).message, "Theme must be a JSON object.");
    EXPECT_EQ (parseThemeV3 (v3).message, "Theme v3 must be a JSON object.");
    EXPECT_EQ (parseThemeV2 (v2).message, "Theme v2 must be a JSON object.");
    EXPECT_FALSE (isThemeV1 (v1));

    juce::String error;
    // migrateThemeV1 reports failure by returning an empty string and writing the reason through
    // the error pointer.
    EXPECT_EQ (migrateThemeV1 (v1, &error), "");
    EXPECT_EQ (error, "Theme v1 must be a JSON object.");

    // One level less loads.
    EXPECT_EQ (fromJson (R"({"schema": "wicker.theme.v3", "x": )" + nested (maxThemeJsonDepth - 1) + "}").message, "");
}
} // namespace
