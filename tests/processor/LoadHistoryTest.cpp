#include "StateTestSupport.h"

#include <cstring>

using namespace lantern::test;

namespace
{
// One load: a factory program, or a state made from a fresh instance's save with a few values set.
struct Load
{
    int program = -1;
    std::vector<std::pair<const char*, const char*>> values;
};

void apply (LanternAudioProcessor& p, const Load& load)
{
    if (load.program >= 0)
    {
        p.setCurrentProgram (load.program);
        return;
    }

    ProcessorHarness source;
    auto xml = stateXml (source.processor);

    for (const auto& [id, text] : load.values)
        if (auto* element = paramElement (*xml, id))
            element->setAttribute ("value", text);

    loadStateXml (p, *xml);
}

// Everything a load leaves behind that a host or the sound can see: each parameter's normalised
// value, its own plain value and the raw value the engine reads, bit for bit.
std::vector<std::uint32_t> parameterBits (LanternAudioProcessor& p)
{
    const auto bits = [] (float value)
    {
        std::uint32_t word = 0;
        std::memcpy (&word, &value, sizeof (word));
        return word;
    };

    std::vector<std::uint32_t> words;

    for (auto* parameter : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        words.push_back (bits (ranged->getValue()));
        words.push_back (bits (plainValue (p, ranged->getParameterID())));

        if (auto* number = dynamic_cast<juce::AudioParameterFloat*> (ranged))
            words.push_back (bits (number->get()));
    }

    return words;
}

juce::String firstDifference (LanternAudioProcessor& a, LanternAudioProcessor& b)
{
    for (auto* parameter : a.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        auto* other = dynamic_cast<juce::RangedAudioParameter*> (b.getParameters()[parameter->getParameterIndex()]);
        const auto id = ranged->getParameterID();

        if (ranged->getValue() != other->getValue() || plainValue (a, id) != plainValue (b, id))
            return id + ": " + juce::String (plainValue (a, id), 9) + " / " + juce::String (plainValue (b, id), 9);
    }

    return {};
}

std::vector<float> render (ProcessorHarness& host)
{
    std::vector<float> samples;

    for (int block = 0; block < 24; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36, 0.9f), 0);
        if (block == 12)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 7);

        const auto& buffer = host.process (256, midi);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            samples.insert (samples.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + buffer.getNumSamples());
    }

    return samples;
}
} // namespace

// What a program or a state sets must not depend on what was loaded before it: a value that
// arrived through the normalised range of the one before landed a few ulps off on the skewed
// ranges, so the same program sounded and saved differently depending on the one before it.
TEST (LoadHistory, AProgramOrStateLandsOnTheSameValuesWhateverCameBefore)
{
    struct Case
    {
        const char* name;
        Load before, after;
    };

    const Case cases[] = {
        { "program 92 then 33", { 92, {} }, { 33, {} } },
        { "program 33 then 92", { 33, {} }, { 92, {} } },
        { "program 14 then 5", { 14, {} }, { 5, {} } },
        { "program 127 then 0", { 127, {} }, { 0, {} } },
        { "program 60 then 92", { 60, {} }, { 92, {} } },
        { "skewed state values over others",
          { -1, { { "monoLowFreq", "40.0" }, { "crushRateHz", "9000.0" }, { "filterCutoff", "311.5" }, { "ampRelease", "0.004" } } },
          { -1, { { "monoLowFreq", "120.0" }, { "crushRateHz", "22050.0" }, { "filterCutoff", "20000.0" }, { "ampRelease", "2.5" } } } },
        { "skewed state values over their extremes",
          { -1, { { "monoLowFreq", "300.0" }, { "crushRateHz", "100.0" }, { "glideTime", "2.0" }, { "delayTimeMs", "1.0" } } },
          { -1, { { "monoLowFreq", "77.7" }, { "crushRateHz", "44100.0" }, { "glideTime", "0.35" }, { "delayTimeMs", "333.3" } } } },
        { "a program then a state", { 92, {} }, { -1, { { "crushRateHz", "22050.0" }, { "lfo1Rate", "3.3" } } } },
        { "a state then a program", { -1, { { "crushRateHz", "9000.0" }, { "mbdLowCross", "61.0" } } }, { 33, {} } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorHarness fresh, used;
        apply (fresh.processor, c.after);
        apply (used.processor, c.before);
        apply (used.processor, c.after);

        EXPECT_EQ (parameterBits (used.processor), parameterBits (fresh.processor))
            << firstDifference (used.processor, fresh.processor);
        EXPECT_EQ (stateXml (used.processor)->toString(), stateXml (fresh.processor)->toString());
        EXPECT_EQ (saveState (used.processor), saveState (fresh.processor));
        EXPECT_TRUE (render (used) == render (fresh)) << "the two render differently";
    }
}
