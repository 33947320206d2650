#include "wicker/widgets/TextEditorStyle.h"

#include "wicker/theme/Theme.h"
#include "wicker/typography/Typography.h"

namespace wicker::widgets
{
void styleTextEditor (juce::TextEditor& editor, int kind)
{
    using theme::ColourRole;

    editor.setMultiLine (false, true);
    editor.setReturnKeyStartsNewLine (false);
    editor.setWantsKeyboardFocus (true);

    editor.setBorder (juce::BorderSize<int> (1, 8, 1, 8));
    editor.setIndents (8, 0);

    // applyFontToAllText rather than setFont: callers often set the text before styling the field.
    if (kind == 0 || kind == 1 || kind == 3)
    {
        editor.setJustification (juce::Justification::centredLeft);
        editor.applyFontToAllText (typography::font (typography::TextStyle::body));
    }
    else if (kind == 2)
    {
        editor.setJustification (juce::Justification::centredRight);
        editor.applyFontToAllText (typography::font (typography::TextStyle::value));
    }

    const auto& t = theme::current();
    const auto text = t.colour (ColourRole::textPrimary);
    editor.setColour (juce::TextEditor::backgroundColourId, t.colour (t.surface (theme::SurfaceRole::controlValue).fill));
    editor.setColour (juce::TextEditor::textColourId, text);
    editor.setColour (juce::TextEditor::highlightColourId, t.colour (ColourRole::accentPrimary).withAlpha (0.35f));
    editor.setColour (juce::TextEditor::highlightedTextColourId, text);
    editor.setColour (juce::CaretComponent::caretColourId, t.colour (ColourRole::accentPrimary));
    editor.setColour (juce::TextEditor::outlineColourId, t.colour (ColourRole::borderSubtle));
    editor.setColour (juce::TextEditor::focusedOutlineColourId, t.colour (ColourRole::borderFocus));
    editor.applyColourToAllText (text);
}
} // namespace wicker::widgets
