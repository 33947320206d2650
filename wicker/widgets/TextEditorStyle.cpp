#include "wicker/widgets/TextEditorStyle.h"

#include "wicker/theme/Theme.h"
#include "wicker/typography/Typography.h"

namespace wicker::widgets
{
namespace
{
// The outline takes its colour from hasKeyboardFocus at paint time, and an editor repaints itself
// only from its own focusGained and focusLost. A window that gets the keyboard focus back (from a
// menu, another window or the host) hands it to the component it remembered when it lost it, and
// the editor that took focus meanwhile hears nothing: its outline stayed focused except where
// something else repainted, such as the area a closing menu uncovers. So a styled editor repaints
// whole after every focus change; the async focus callback comes after the last of them.
class OutlineRepainter final : private juce::FocusChangeListener,
                               private juce::ComponentListener
{
public:
    static void attachTo (juce::TextEditor& editor)
    {
        static const juce::Identifier attached ("wicker.outlineRepainter");
        auto& properties = editor.getProperties();

        if (properties.contains (attached))
            return;

        properties.set (attached, true);
        new OutlineRepainter (editor); // deletes itself with the editor
    }

private:
    explicit OutlineRepainter (juce::TextEditor& e) : editor (e)
    {
        editor.addComponentListener (this);
        juce::Desktop::getInstance().addFocusChangeListener (this);
    }

    ~OutlineRepainter() override
    {
        juce::Desktop::getInstance().removeFocusChangeListener (this);
        editor.removeComponentListener (this);
    }

    void globalFocusChanged (juce::Component*) override { editor.repaint(); }
    void componentBeingDeleted (juce::Component&) override { delete this; }

    juce::TextEditor& editor;
};
} // namespace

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

    OutlineRepainter::attachTo (editor);
}
} // namespace wicker::widgets
