#include "wicker/widgets/InlineValueEditor.h"

#include "wicker/theme/Theme.h"
#include "wicker/widgets/TextEditorStyle.h"

#include <new>

namespace wicker::widgets
{
namespace
{
ValueTextParser& installedParser()
{
    static ValueTextParser parser;
    return parser;
}

TypedValue parsePlainNumber (const juce::String& text, double minimum, double maximum)
{
    const auto trimmed = text.trim();

    if (! trimmed.containsAnyOf ("0123456789"))
        return {};

    return { juce::jlimit (minimum, maximum, trimmed.getDoubleValue()), true };
}

// The callback is copied out of the closure before it runs: a host that destroys the editor from
// inside it also destroys this closure, and the copy (with the text) keeps what is still running alive.
std::function<void()> commitHandler (juce::TextEditor& editor, std::function<void (const juce::String&)> onCommit)
{
    if (onCommit == nullptr)
        return {};

    return [&editor, onCommit]
    {
        const auto callback = onCommit;
        const auto text = editor.getText();
        callback (text);
    };
}

std::function<void()> cancelHandler (std::function<void()> onCancel)
{
    if (onCancel == nullptr)
        return {};

    return [onCancel]
    {
        const auto callback = onCancel;
        callback();
    };
}
} // namespace

juce::String defaultValueText (double value)
{
    return juce::String (value, 2);
}

void setValueTextParser (ValueTextParser parser)
{
    installedParser() = std::move (parser);
}

TypedValue parseValueText (const juce::String& text, double minimum, double maximum)
{
    const auto& parser = installedParser();
    auto result = parser != nullptr ? parser (text, minimum, maximum) : parsePlainNumber (text, minimum, maximum);

    if (result.ok)
        result.value = juce::jlimit (minimum, maximum, result.value);

    return result;
}

bool setValueAsGesture (juce::Slider& slider, double value)
{
    const juce::Component::SafePointer<juce::Slider> safe (&slider);

    // The notification lives in local storage rather than as a plain local so that its end-of-drag,
    // which reaches into the slider, can be skipped when a listener deleted the slider.
    alignas (juce::Slider::ScopedDragNotification) unsigned char storage[sizeof (juce::Slider::ScopedDragNotification)];
    auto* gesture = new (storage) juce::Slider::ScopedDragNotification (slider);

    slider.setValue (value, juce::sendNotificationSync);

    if (safe == nullptr)
        return false;

    gesture->~ScopedDragNotification();
    return safe != nullptr;
}

namespace inline_value_editor
{
std::unique_ptr<juce::TextEditor> begin (juce::Component& host, juce::Rectangle<int> bounds, Config config)
{
    auto editor = std::make_unique<juce::TextEditor> (juce::String(), (juce::juce_wchar) 0);
    styleTextEditor (*editor, 2);

    editor->setMultiLine (false, true);
    editor->setReturnKeyStartsNewLine (false);
    editor->setBorder (config.border);
    editor->setIndents (config.leftIndent, config.topIndent);
    editor->setJustification (config.justification);
    editor->setFont (config.font);

    const auto& theme = wicker::theme::current();
    const auto text = config.textColour.value_or (theme.colour (wicker::theme::ColourRole::textPrimary));
    const auto highlight = config.highlightColour.value_or (theme.colour (wicker::theme::ColourRole::accentPrimary).withAlpha (0.35f));

    if (config.backgroundColour)
        editor->setColour (juce::TextEditor::backgroundColourId, *config.backgroundColour);
    if (config.outlineColour)
        editor->setColour (juce::TextEditor::outlineColourId, *config.outlineColour);
    if (config.focusedOutlineColour)
        editor->setColour (juce::TextEditor::focusedOutlineColourId, *config.focusedOutlineColour);

    // The caret follows the text colour rather than the field style's accent, so it stays visible on
    // whatever colour the host asks for.
    editor->setColour (juce::TextEditor::textColourId, text);
    editor->setColour (juce::TextEditor::highlightedTextColourId, text);
    editor->setColour (juce::TextEditor::highlightColourId, highlight);
    editor->setColour (juce::CaretComponent::caretColourId, text);

    editor->setText (config.text, false);
    editor->selectAll();

    host.addAndMakeVisible (*editor);
    editor->toFront (false);
    editor->setBounds (bounds);

    editor->onReturnKey = commitHandler (*editor, config.onCommit);
    editor->onFocusLost = commitHandler (*editor, config.onCommit);
    editor->onEscapeKey = cancelHandler (config.onCancel);

    editor->grabKeyboardFocus();
    return editor;
}
} // namespace inline_value_editor
} // namespace wicker::widgets
