#pragma once

#include "wicker/widgets/AsyncParamListener.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace wicker::widgets
{
// The 22 x 22 power chip of a section's enable parameter. It follows the parameter through an
// asynchronous listener, so automation and preset loads reach it on the message thread.
class BypassToggleChip : public juce::Button
{
public:
    BypassToggleChip (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                      const juce::String& name, const juce::String& helpText);
    ~BypassToggleChip() override;

    // Called on the message thread whenever the parameter changed, with its on state.
    std::function<void (bool on)> onStateChanged;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

protected:
    using juce::Button::clicked;
    void clicked() override;

private:
    bool parameterIsOn() const;

    juce::AudioProcessorValueTreeState& state;
    juce::String parameterId;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<AsyncParamListener> listener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BypassToggleChip)
};
} // namespace wicker::widgets
