#pragma once

#include "wicker/widgets/ParameterAttachments.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace wicker::widgets
{
// A combo box filled from a choice parameter's list (upper case, choice i as item id i + 1) and
// bound to it. It paints through the editor's look-and-feel, which reads the compact property.
class ChoiceDropdown : public juce::Component
{
public:
    ChoiceDropdown (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, const juce::String& name);
    ~ChoiceDropdown() override;

    juce::ComboBox& getComboBox();

    void setCompact (bool compact);
    void setJustification (juce::Justification justification);
    int getIdealWidth() const;

    void resized() override;

    // Its popup is drawn inside the editor, with the current item ticked and in view.
    class ContainedComboBox : public juce::ComboBox
    {
    public:
        explicit ContainedComboBox (ChoiceDropdown& owner);
        ~ContainedComboBox() override;

        void showPopup() override;

        // The menu the popup shows: a copy of the items with the selected one ticked.
        juce::PopupMenu popupMenu();

    private:
        ChoiceDropdown& owner;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContainedComboBox)
    };

private:
    std::unique_ptr<ContainedComboBox> comboBox;
    std::unique_ptr<wicker::widgets::ComboBoxAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceDropdown)
};

// The compact dropdown of card headers.
class HeaderChoice : public ChoiceDropdown
{
public:
    HeaderChoice (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, const juce::String& name);
    ~HeaderChoice() override;

    void resized() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderChoice)
};
} // namespace wicker::widgets
