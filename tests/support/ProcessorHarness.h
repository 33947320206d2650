#pragma once

#include "processor/LanternAudioProcessor.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <memory>


namespace lantern::test
{
// A play head whose position the test sets.
struct TestPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return hasPosition ? juce::Optional<PositionInfo> (info) : juce::nullopt; }

    PositionInfo info;
    bool hasPosition = true;
};

// Drives the processor the way a host does: built through createPluginFilter, prepared, then fed
// blocks. Every block after the first runs under the allocation guard and fails the test if
// anything on the audio path allocated.
class ProcessorHarness
{
public:
    explicit ProcessorHarness (double sampleRate = 48000.0, int maximumBlockSize = 512, int numChannels = 2)
        : owned (createPluginFilter()),
          processor (*dynamic_cast<LanternAudioProcessor*> (owned.get())),
          buffer (numChannels, maximumBlockSize)
    {
        prepare (sampleRate, maximumBlockSize, numChannels);
    }

    void prepare (double sampleRate, int maximumBlockSize, int numChannels = 2)
    {
        processor.setPlayConfigDetails (0, numChannels, sampleRate, maximumBlockSize);
        processor.prepareToPlay (sampleRate, maximumBlockSize);
        buffer.setSize (numChannels, maximumBlockSize);
        blocksProcessed = 0;
    }

    // Processes one block of numSamples; the MIDI buffer is consumed.
    juce::AudioBuffer<float>& process (int numSamples, juce::MidiBuffer& midi)
    {
        buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);

        if (blocksProcessed++ == 0)
        {
            processor.processBlock (buffer, midi);
        }
        else
        {
            const AllocationGuard guard;
            processor.processBlock (buffer, midi);
            EXPECT_EQ (guard.allocations(), 0u) << "processBlock allocated";
        }

        return buffer;
    }

    juce::AudioBuffer<float>& process (int numSamples)
    {
        juce::MidiBuffer midi;
        return process (numSamples, midi);
    }

    // Sets a parameter by its ID from a plain value, as a host would.
    void setParameter (const juce::String& id, float plainValue)
    {
        auto* parameter = processor.getValueTreeState().getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    std::unique_ptr<juce::AudioProcessor> owned;
    LanternAudioProcessor& processor;
    juce::AudioBuffer<float> buffer;
    int blocksProcessed = 0;
};
} // namespace lantern::test
