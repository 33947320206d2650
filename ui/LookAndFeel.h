#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lantern::ui
{
// The editor's look-and-feel: stock JUCE controls painted with the control-surface painter and the
// product's text styles, so that a theme change restyles them with the custom widgets. Everything
// it does not override keeps LookAndFeel_V4's look.
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();
    ~LookAndFeel() override;

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;

    // Width of the arrow zone at the right of a combo box.
    static int arrowZoneWidth (const juce::ComboBox& box);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};
} // namespace lantern::ui
