#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace wicker::widgets
{
// Value text of numeric widgets that have no formatter of their own: two decimals (0.50).
juce::String defaultValueText (double value);

// Typed text read as a value inside [minimum, maximum]; ok false means the text was refused.
struct TypedValue
{
    double value = 0.0;
    bool ok = false;
};

using ValueTextParser = std::function<TypedValue (const juce::String& text, double minimum, double maximum)>;

// The rules for typed values (unit suffixes, "k", "%") belong to the product, which the widget
// library cannot see; the product installs its parser here once, and widgets may be given their own.
// Until then a typed text is read as a plain number and refused when it holds no digit.
void setValueTextParser (ValueTextParser parser);

// Reads text with the installed parser; the result is clamped into [minimum, maximum] when ok.
TypedValue parseValueText (const juce::String& text, double minimum, double maximum);

// Sets a slider's value with synchronous notification inside one drag notification, so that an
// attached parameter sees a complete host gesture. Returns false when a listener deleted the slider,
// in which case nothing more touches it.
bool setValueAsGesture (juce::Slider& slider, double value);

namespace inline_value_editor
{
struct Config
{
    juce::String text;
    juce::Font font;
    juce::Justification justification { juce::Justification::centred };
    std::optional<juce::Colour> textColour;
    std::optional<juce::Colour> highlightColour;
    std::optional<juce::Colour> backgroundColour;
    std::optional<juce::Colour> outlineColour;
    std::optional<juce::Colour> focusedOutlineColour;
    juce::BorderSize<int> border { 1, 8, 1, 8 };
    int leftIndent = 0;
    int topIndent = 0;
    std::function<void (const juce::String&)> onCommit;
    std::function<void()> onCancel;
};

// Opens a focused single-line editor over host at bounds (host coordinates) with all its text
// selected. The caller owns it and closes it by destroying it, which it may do from inside either
// callback: the handlers touch neither the editor nor their closure once the callback is running.
std::unique_ptr<juce::TextEditor> begin (juce::Component& host, juce::Rectangle<int> bounds, Config config);
} // namespace inline_value_editor
} // namespace wicker::widgets
