#pragma once

#include "wicker/widgets/MessageThreadTag.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace wicker::widgets
{
// One toggle cell of a segmented control.
class SegmentCell : public juce::Button
{
public:
    explicit SegmentCell (juce::String text);
    ~SegmentCell() override;

    // The upper-case text in the overline style plus 24 px, at least 44.
    int getIdealWidth() const;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentCell)
};

// A row of cells, one per choice of a parameter, that writes the parameter on a click and follows
// it. Label i stands for choice index i.
class SegmentedControl : public juce::Component
{
public:
    SegmentedControl (juce::AudioParameterChoice& parameter, juce::StringArray labels);
    ~SegmentedControl() override;

    // After a click changed the parameter.
    std::function<void (int index)> onSelectionChanged;

    const std::vector<std::unique_ptr<SegmentCell>>& getCells() const noexcept { return cells; }
    int getRadioGroupId() const noexcept { return radioGroupId; }
    int getIdealWidth() const noexcept { return totalIdealWidth; }

    void updateSelection();

    void resized() override;

    // Follows the parameter from any thread. A change on another thread (the audio thread under
    // automation) only sets a flag, which the listener's timer picks up on the message thread; a
    // change on the message thread flags a pre-allocated update. Both stop with the listener (and
    // with it the control), so neither can reach a destroyed control.
    class ParamListener : public juce::AudioProcessorParameter::Listener,
                          private juce::AsyncUpdater,
                          private juce::Timer
    {
    public:
        static constexpr int foreignDeliveryHz = 30;

        ParamListener (juce::AudioProcessorParameter& parameter, std::function<void()> callback);
        ~ParamListener() override;

        void parameterValueChanged (int parameterIndex, float newValue) override;
        void parameterGestureChanged (int, bool) override {}

    private:
        void handleAsyncUpdate() override;
        void timerCallback() override;

        juce::AudioProcessorParameter& parameter;
        std::function<void()> callback;
        std::atomic<bool> changed { false };
        MessageThreadTag messageThread;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamListener)
    };

private:
    void select (int index);

    juce::AudioParameterChoice& parameter;
    std::vector<std::unique_ptr<SegmentCell>> cells;
    std::vector<int> idealWidths;
    int gap = 0;
    int totalIdealWidth = 0;
    int radioGroupId = 0;
    std::unique_ptr<ParamListener> listener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentedControl)
};
} // namespace wicker::widgets
