#pragma once

#include <juce_core/juce_core.h>

namespace lantern::ui
{
// A number with an explicit sign for value read-outs. Negative values take "-" or the typographic
// minus U+2212; positive ones take "+" when plusSign is set, and zero only with plusForZero as
// well. decimals goes to juce::String's double constructor as it is: 0 or less gives its default
// formatting. Negative zero reads as zero; NaN is shown as it comes, unsigned.
juce::String formatSignedValue (double value, int decimals, bool plusSign, bool typographicMinus, bool plusForZero);
} // namespace lantern::ui

namespace lantern::ui::widgets
{
// A 0..1 amount as a whole percentage: "78 %" when withSpace is 1, "78%" otherwise.
juce::String formatPercent (double value, int withSpace);
} // namespace lantern::ui::widgets
