#pragma once

#include "wicker/widgets/MessageThreadTag.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace lantern::ui
{
// Cuts the processor's undo history into one step per user action. The parameter tree records
// every change into one juce::UndoManager, which merges everything into a single transaction
// until someone begins the next; and the tree writes parameter changes into its undo history
// only when it is flushed, on its own timer, so a step must flush before it begins.
//
// The editor owns one: a change gesture that begins on the message thread opens a new step, and
// every further gesture that begins while the same message is handled joins it. A knob drag, a
// typed value or a menu reset is one gesture; randomise, morph or a new route begin many gestures
// from one click and still make one step. Message thread only.
class UndoSteps final : private juce::AudioProcessorParameter::Listener,
                        private juce::AsyncUpdater
{
public:
    explicit UndoSteps (juce::AudioProcessorValueTreeState& state);
    ~UndoSteps() override;

    // Records the changes still waiting in the tree into the running step.
    static void flush (juce::AudioProcessorValueTreeState& state);
    // Closes the running step; whatever changes next lands in a new one. For edits that write
    // without gestures (macro targets, the pattern, macro names).
    static void begin (juce::AudioProcessorValueTreeState& state);

    // True on the message thread while the history is walked back or forth. Listeners that answer
    // an edit with writes of their own leave such changes as they are: the step already holds
    // both the edit and its answer, and a new write would drop the redo history. Any thread: off
    // the message thread it is false without reading the manager.
    static bool isWalkingHistory (const juce::UndoManager& undoManager) noexcept;

    // Writes made while one lives answer an edit already made (the oscillator link copying a
    // change, the detune unit converting its value): their gestures join that edit's step, so
    // one undo takes back the edit and its echo together.
    class FollowUp
    {
    public:
        FollowUp() noexcept;
        ~FollowUp();

        static bool isActive() noexcept;

    private:
        JUCE_DECLARE_NON_COPYABLE (FollowUp)
    };

private:
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    void handleAsyncUpdate() override;

    juce::AudioProcessorValueTreeState& state;
    wicker::widgets::MessageThreadTag messageThread;
    bool stepOpenedByThisMessage = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UndoSteps)
};
} // namespace lantern::ui
