#pragma once

// A real processor with an empty modulation matrix, and a log of what the host hears from it:
// each gesture begin, value change and gesture end, by parameter ID, in order.

#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <vector>

namespace lantern::test
{
class HostLog final : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor* p, int index, float) override { add (p, index, "set "); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* p, int index) override { add (p, index, "begin "); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor* p, int index) override { add (p, index, "end "); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    // The begin / set / end triple that one parameter written in its own gesture produces.
    static std::vector<juce::String> gesture (const juce::String& id) { return { "begin " + id, "set " + id, "end " + id }; }

    static std::vector<juce::String> gestures (std::initializer_list<juce::String> ids)
    {
        std::vector<juce::String> all;

        for (const auto& id : ids)
            for (auto& e : gesture (id))
                all.push_back (e);

        return all;
    }

    std::vector<juce::String> events;

private:
    void add (juce::AudioProcessor* p, int index, const char* kind)
    {
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p->getParameters()[index]))
            events.push_back (kind + withId->getParameterID());
    }
};

class MatrixFixture : public ::testing::Test
{
public:
    MatrixFixture()
    {
        // Start from an empty matrix and unassigned macro targets, whatever the init preset routes.
        for (int s = 1; s <= 8; ++s)
        {
            set ("mod" + juce::String (s) + "Source", 0.0f);

            for (int t = 1; t <= 8; ++t)
            {
                set (dest (s, t), 0.0f);
                set (depth (s, t), 0.0f);
            }
        }

        for (int m = 1; m <= 4; ++m)
            for (int t = 1; t <= 8; ++t)
                set ("macro" + juce::String (m) + "Target" + juce::String (t) + "Dest", 0.0f);

        processor.addListener (&log);
    }

    ~MatrixFixture() override { processor.removeListener (&log); }

    static juce::String source (int slot) { return "mod" + juce::String (slot) + "Source"; }
    static juce::String dest (int slot, int target) { return "mod" + juce::String (slot) + "Target" + juce::String (target) + "Dest"; }
    static juce::String depth (int slot, int target) { return "mod" + juce::String (slot) + "Target" + juce::String (target) + "Depth"; }

    // Writes without the log hearing it.
    void set (const juce::String& id, float plainValue)
    {
        processor.removeListener (&log);
        harness.setParameter (id, plainValue);
        processor.addListener (&log);
    }

    void route (int slot, int sourceIndex, int target, int destination, float depthValue)
    {
        set (source (slot), (float) sourceIndex);
        set (dest (slot, target), (float) destination);
        set (depth (slot, target), depthValue);
    }

    float value (const juce::String& id)
    {
        auto* p = processor.getValueTreeState().getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    ProcessorHarness harness;
    LanternAudioProcessor& processor = harness.processor;
    HostLog log;
};

// Destination indices of two parameters the tests route to.
constexpr int cutoffDestination = 1;   // "filterCutoff"
constexpr int driveDestination = 2;    // "drive"
constexpr int lfo1 = 5;
constexpr int velocity = 1;
} // namespace lantern::test
