/*
 * Helpers for processor state tests: save the state to a block, read it back as XML, load edited
 * XML, read live parameter values and host indices, and find PARAM elements. HostRecorder listens
 * to a processor and logs parameter sets and gesture brackets in the order they arrive. Tests can
 * edit the XML from stateXml and feed it to loadStateXml.
 */
#pragma once

#include "support/ProcessorHarness.h"

#include <vector>

namespace lantern::test
{
inline juce::MemoryBlock saveState (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

inline std::unique_ptr<juce::XmlElement> stateXml (juce::AudioProcessor& processor)
{
    const auto block = saveState (processor);
    // getXmlFromBinary returns null when the block is not in JUCE's binary XML format, so callers
    // must check before dereferencing.
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

inline void loadStateXml (juce::AudioProcessor& processor, const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    // Wraps the XML in the same binary format that getStateInformation produces, so
    // setStateInformation reads it as a saved state.
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

inline float plainValue (LanternAudioProcessor& processor, const juce::String& id)
{
    auto* raw = processor.getValueTreeState().getRawParameterValue (id);
    // NaN for an unknown id makes any equality expectation fail rather than match a real value.
    return raw != nullptr ? raw->load() : std::numeric_limits<float>::quiet_NaN();
}

inline juce::XmlElement* paramElement (juce::XmlElement& root, const juce::String& id)
{
    // Searches direct children only and returns the first PARAM with a matching id, or null.
    for (auto* child : root.getChildWithTagNameIterator ("PARAM"))
        if (child->getStringAttribute ("id") == id)
            return child;
    return nullptr;
}

// Records what the host would hear: parameter changes and gesture brackets.
struct HostRecorder final : juce::AudioProcessorListener
{
    struct Change { int index; float value; };

    // Holds a reference and unregisters in the destructor, so it must be destroyed before the
    // processor.
    explicit HostRecorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changes.push_back ({ index, value });
        // Sets go into both logs, so events shows their order relative to begin/end.
        events.push_back ("set " + juce::String (index));
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.push_back ("begin " + juce::String (index)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.push_back ("end " + juce::String (index)); }

    juce::AudioProcessor& processor;
    std::vector<Change> changes;
    std::vector<juce::String> events;
};

inline int hostIndexOf (LanternAudioProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.getValueTreeState().getParameter (id);
    // -1 signals an unknown id.
    return parameter != nullptr ? parameter->getParameterIndex() : -1;
}
} // namespace lantern::test
