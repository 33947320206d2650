#pragma once

// What headless tests stand in for a host with: a processor that only holds parameters and counts
// the gestures and changes it is told of, and a step of the message loop.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <utility>

namespace juce
{
// JUCE's own message-loop step (juce_events); pumping it lets posted messages arrive in a test.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace lantern::test
{
// Delivers what is queued now, up to limit messages, so that a message that posts itself again
// cannot keep a test spinning.
inline void dispatchPendingMessages (int limit)
{
    for (int i = 0; i < limit && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// Counts are atomic: tests set parameters from a stand-in audio thread too.
class ParameterProcessor : public juce::AudioProcessor,
                           private juce::AudioProcessorParameter::Listener
{
public:
    ParameterProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout, juce::String processorName)
        : state (*this, nullptr, "PARAMS", std::move (layout)), name (std::move (processorName))
    {
        for (auto* p : getParameters())
            p->addListener (this);
    }

    ~ParameterProcessor() override
    {
        for (auto* p : getParameters())
            p->removeListener (this);
    }

    void resetCounts() { begins = changes = ends = 0; }

    using juce::AudioProcessor::processBlock;

    const juce::String getName() const override { return name; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState state;
    std::atomic<int> begins { 0 }, changes { 0 }, ends { 0 };

private:
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::String name;
};
} // namespace lantern::test
