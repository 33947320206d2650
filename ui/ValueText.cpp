#include "ui/ValueText.h"

namespace lantern::ui
{
juce::String formatSignedValue (double value, int decimals, bool plusSign, bool typographicMinus, bool plusForZero)
{
    if (value < 0.0)
    {
        const juce::String sign = typographicMinus ? juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")) : juce::String ("-");
        return sign + juce::String (-value, decimals);
    }

    // Negative zero (a negated or scaled zero) would print as "-0", and as "+-0" with a plus sign.
    const juce::String digits (value == 0.0 ? 0.0 : value, decimals);

    if (plusSign && (value > 0.0 || plusForZero))
        return "+" + digits;

    return digits;
}
} // namespace lantern::ui

namespace lantern::ui::widgets
{
juce::String formatPercent (double value, int withSpace)
{
    return juce::String (juce::roundToInt (value * 100.0)) + (withSpace == 1 ? " %" : "%");
}
} // namespace lantern::ui::widgets
