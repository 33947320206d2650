#include "ui/widgets/perform/MacroNameLabel.h"

#include "ui/theme/Palette.h"
#include "wicker/widgets/FocusRing.h"
#include "wicker/widgets/KeyboardNavigation.h"

namespace lantern::ui::widgets
{
MacroNameLabel::MacroNameLabel()
{
    setEditable (true, true, false);
}

MacroNameLabel::~MacroNameLabel() = default;

bool MacroNameLabel::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::returnKey || ! isEnabled())
        return false;

    showEditor();
    return true;
}

void MacroNameLabel::focusGained (FocusChangeType)
{
    // juce::Label opens its editor when Tab reaches a label that edits on a single click.
    repaint();
}

void MacroNameLabel::paint (juce::Graphics& g)
{
    juce::Label::paint (g);

    if (wicker::widgets::showsFocusOutline (*this))
        wicker::widgets::paintFocusRing (g, getLocalBounds().toFloat(), 0, 2.0f);
}

juce::TextEditor* MacroNameLabel::createEditorComponent()
{
    auto* field = juce::Label::createEditorComponent();
    colourEditor (*field);
    return field;
}

void MacroNameLabel::themeChanged()
{
    // The theme can change under an open editor (the system's appearance, in auto mode).
    if (auto* field = getCurrentTextEditor())
        colourEditor (*field);
}

void MacroNameLabel::colourEditor (juce::TextEditor& field)
{
    field.setColour (juce::TextEditor::textColourId, palette::textPrimary);
    field.setColour (juce::TextEditor::highlightedTextColourId, palette::textPrimary);
    field.setColour (juce::TextEditor::backgroundColourId, palette::bgSurface2);
    field.setColour (juce::TextEditor::focusedOutlineColourId, palette::accentSelection);
    // In the text colour: the caret starts on the first letter, which a pale accent would hide.
    field.setColour (juce::CaretComponent::caretColourId, palette::textPrimary);
}
} // namespace lantern::ui::widgets
