#pragma once

#include "wicker/theme/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace lantern::ui::widgets
{
// A macro's name, renamed in place. A click, or Return while the label has the keyboard focus,
// opens its editor; Tab only brings the focus, which the label shows with the shared outline, so
// stepping through a page never starts an edit. The editor takes its colours from the palette as it
// opens and again at every theme change, so it is drawn in the theme of the moment.
class MacroNameLabel : public juce::Label,
                       public wicker::theme::ThemeAware
{
public:
    MacroNameLabel();
    ~MacroNameLabel() override;

    bool keyPressed (const juce::KeyPress& key) override;
    void paint (juce::Graphics& g) override;
    void themeChanged() override;

protected:
    juce::TextEditor* createEditorComponent() override;
    void focusGained (FocusChangeType cause) override;

private:
    static void colourEditor (juce::TextEditor& field);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroNameLabel)
};
} // namespace lantern::ui::widgets
