/*
 * Pins down the value text helpers: formatSignedValue's handling of signs, zero, negative zero,
 * rounding and NaN, and formatPercent's rounding of a fraction to a whole percentage, with or
 * without a space before the percent sign.
 */
#include "ui/ValueText.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// The text expected in place of the ASCII hyphen whenever typographicMinus is set.
const juce::String minusSign (juce::CharPointer_UTF8 ("\xe2\x88\x92"));

TEST (FormatSignedValue, SignsZeroAndDecimals)
{
    struct Case
    {
        double value;
        int decimals;
        bool plusSign, typographicMinus, plusForZero;
        juce::String expected;
    };

    const Case cases[] = {
        { 0.0, 1, true, false, false, "0.0" },
        { 0.0, 1, true, false, true, "+0.0" },
        { 0.0, 1, false, false, true, "0.0" },
        { 2.5, 1, true, false, false, "+2.5" },
        { 2.5, 1, false, false, false, "2.5" },
        { -2.5, 1, false, true, false, minusSign + "2.5" },
        { -2.5, 1, true, false, false, "-2.5" },
        { -2.5, 2, true, true, true, minusSign + "2.50" },
        { 1.26, 1, true, false, false, "+1.3" },
        { 0.04, 1, true, false, false, "+0.0" },
        { -0.04, 1, false, false, false, "-0.0" },
        { 12.0, 0, true, false, false, "+12" },
        { 7.5, -1, false, false, false, "7.5" },
        { -0.0, 1, true, false, true, "+0.0" },
        { -0.0, 1, false, true, false, "0.0" },
        { 3.14159, 3, true, true, false, "+3.142" },
    };

    // Per the cases, zero gets a plus only when plusSign and plusForZero are both set, and -0.0 is
    // treated as zero. A value that rounds to zero keeps its own sign: 0.04 gives +0.0 and -0.04
    // gives -0.0. Negative decimals leave 7.5 as it is.
    for (const auto& c : cases)
        EXPECT_EQ (lantern::ui::formatSignedValue (c.value, c.decimals, c.plusSign, c.typographicMinus, c.plusForZero),
                   c.expected)
            << c.value << " with " << c.decimals << " decimals";
}

TEST (FormatSignedValue, NotANumberGetsNoSign)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    // Every sign option that could add a prefix is on, so any sign at the start would show here.
    const auto text = lantern::ui::formatSignedValue (nan, 1, true, true, false);
    EXPECT_FALSE (text.startsWith ("+"));
    EXPECT_FALSE (text.startsWith ("-"));
    EXPECT_FALSE (text.startsWith (minusSign));
}

TEST (FormatPercent, RoundsToWholeNumbersWithOrWithoutSpace)
{
    struct Case
    {
        double value;
        int withSpace;
        juce::String expected;
    };

    const Case cases[] = {
        { 0.3, 1, "30 %" },
        { 0.3, 0, "30%" },
        { 0.78, 1, "78 %" },
        { 0.006, 1, "1 %" },
        { 0.004, 1, "0 %" },
        { 0.994, 1, "99 %" },
        { 1.0, 1, "100 %" },
        { -0.25, 1, "-25 %" },
        { 0.5, 2, "50%" },
        { 0.0, 1, "0 %" },
    };

    // Rounding is to the nearest whole percent: 0.006 gives 1 % and 0.004 gives 0 %. Only
    // withSpace 1 adds the space; 2 behaves like 0.
    for (const auto& c : cases)
        EXPECT_EQ (lantern::ui::widgets::formatPercent (c.value, c.withSpace), c.expected) << c.value;
}
} // namespace
