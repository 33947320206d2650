#pragma once

#include "wicker/widgets/MessageThreadTag.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace wicker::widgets
{
// Binds one parameter to a control, as JUCE's ParameterAttachment does, but without touching the
// message queue from the thread that changed the parameter: JUCE's attachment posts an update from
// there, which on Linux takes the queue's lock and may grow it, on the audio thread under
// automation. Here a change made on another thread only sets a flag, and the attachment's timer
// applies the parameter's latest value on the message thread. A change made on the message thread
// is applied at once, as before.
class ParameterAttachment : private juce::AudioProcessorParameter::Listener,
                            private juce::Timer
{
public:
    static constexpr int foreignDeliveryHz = 30;

    // onChange receives the plain value, on the message thread only.
    ParameterAttachment (juce::RangedAudioParameter& parameter, std::function<void (float plainValue)> onChange,
                         juce::UndoManager* undoManager = nullptr);
    ~ParameterAttachment() override;

    void sendInitialUpdate();
    void setValueAsCompleteGesture (float plainValue);
    void beginGesture();
    void setValueAsPartOfGesture (float plainValue);
    void endGesture();

    // Message thread: applies a change another thread made, if any, without waiting for the timer.
    void deliverPendingChange();

private:
    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool) override {}
    void timerCallback() override;
    void apply();

    juce::RangedAudioParameter& parameter;
    juce::UndoManager* undoManager;
    std::function<void (float)> onChange;
    std::atomic<bool> changedElsewhere { false };
    MessageThreadTag messageThread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterAttachment)
};

// The three controls the widgets bind, with the behaviour of JUCE's attachments of the same names
// (ranges, text conversion, gestures, undo through the tree's undo manager). A parameter ID the
// tree does not know binds nothing.
class SliderAttachment : private juce::Slider::Listener
{
public:
    SliderAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, juce::Slider& slider);
    ~SliderAttachment() override;

private:
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    juce::Slider& slider;
    std::unique_ptr<ParameterAttachment> attachment;
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderAttachment)
};

class ComboBoxAttachment : private juce::ComboBox::Listener
{
public:
    ComboBoxAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, juce::ComboBox& comboBox);
    ~ComboBoxAttachment() override;

private:
    void comboBoxChanged (juce::ComboBox*) override;

    juce::ComboBox& comboBox;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<ParameterAttachment> attachment;
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboBoxAttachment)
};

class ButtonAttachment : private juce::Button::Listener
{
public:
    ButtonAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, juce::Button& button);
    ~ButtonAttachment() override;

private:
    void buttonClicked (juce::Button*) override;

    juce::Button& button;
    std::unique_ptr<ParameterAttachment> attachment;
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonAttachment)
};
} // namespace wicker::widgets
