#pragma once

#include "wicker/widgets/BypassablePanel.h"
#include "wicker/widgets/ChoiceDropdown.h"
#include "wicker/widgets/FieldBox.h"
#include "wicker/widgets/Knob.h"
#include "wicker/widgets/ParameterAttachments.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

class LanternAudioProcessor;

namespace lantern::ui::matrix
{
class RoutingRegistry;
}

namespace lantern::ui::widgets
{
// The value texts of the effect knobs; v is the parameter's real value.
namespace effect_text
{
juce::String percent (double v);   // whole percent: "30 %"
juce::String frequency (double v); // "999 Hz", from 1000 Hz on "1.0 kHz"
juce::String wholeHz (double v);   // "800 Hz"
juce::String time (double v);      // "99 ms", from 100 ms on "0.10 s"
juce::String wholeMs (double v);   // "10 ms"
juce::String decibel (double v);   // "-3.0 dB", "3.0 dB": never a plus sign
} // namespace effect_text

// A compact (44 x 96) knob unless asked otherwise, labelled, with its value text when one is given.
std::unique_ptr<wicker::widgets::Knob> makeCardKnob (juce::String label, std::function<juce::String (double)> formatter,
                                                      wicker::widgets::Knob::Size size = wicker::widgets::Knob::Size::compact,
                                                      bool bipolar = false, bool modulated = false);

// Everything that tells one effect card from another: its title, enable chip, choice fields,
// knobs and where the knob row sits.
struct EffectCardDefinition
{
    struct Choice
    {
        juce::String caption, parameterId, name, tooltip;
    };

    struct KnobDefinition
    {
        juce::String label, parameterId;
        std::function<juce::String (double)> format;
        juce::String tooltip;
        bool bipolar = false;
        bool routable = false;
    };

    enum class ChoiceRow
    {
        none,       // knobs right below the header
        reserved,   // an empty choice row, so the knobs line up with the neighbouring cards
        fullWidth,  // one field box across the content
        threeAcross // 96 px boxes with 8 px gaps, centred
    };

    juce::String title, enableId, enableName, enableTooltip;
    std::vector<Choice> choices;
    std::vector<KnobDefinition> knobs;
    ChoiceRow choiceRow = ChoiceRow::none;
    int knobBlockWidth = 0;
};

// One card of the Effects page: a bypassable section whose controls are each bound to one
// parameter of the processor. The section dims its controls while the effect's enable is off.
class EffectCard : public wicker::widgets::BypassablePanel
{
public:
    ~EffectCard() override;

    static constexpr int knobWidth = 44;
    static constexpr float offAlpha = 0.7f;
    static constexpr int knobHeight = 96;
    static constexpr int gap = 8;

    int getNumKnobs() const noexcept { return (int) knobs.size(); }
    wicker::widgets::Knob* getKnob (int index) const;
    const juce::String& getKnobParameterId (int index) const;
    bool isKnobRoutable (int index) const;
    int findKnob (const juce::String& parameterId) const; // -1 when no knob edits it

    // The text the knob shows for a real value v of its parameter.
    juce::String knobValueText (int index, double v) const;

    int getNumChoiceFields() const noexcept { return (int) fieldBoxes.size(); }
    wicker::widgets::ChoiceDropdown* getDropdown (int index) const;
    wicker::widgets::FieldBox* getFieldBox (int index) const;

    wicker::widgets::BypassToggleChip* getChip() const noexcept { return enableChip.get(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

protected:
    EffectCard (EffectCardDefinition definition, juce::AudioProcessorValueTreeState& state, LanternAudioProcessor& processor,
                matrix::RoutingRegistry& routing);

private:
    void layOutChoiceRow (juce::Rectangle<int> row, juce::Rectangle<int> content);

    EffectCardDefinition definition;
    juce::AudioProcessorValueTreeState& parameters;
    std::unique_ptr<wicker::widgets::BypassToggleChip> enableChip;
    std::vector<std::unique_ptr<wicker::widgets::ChoiceDropdown>> dropdowns;
    std::vector<std::unique_ptr<wicker::widgets::FieldBox>> fieldBoxes;
    std::vector<std::unique_ptr<wicker::widgets::Knob>> knobs;
    std::vector<std::unique_ptr<wicker::widgets::SliderAttachment>> attachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectCard)
};
} // namespace lantern::ui::widgets
