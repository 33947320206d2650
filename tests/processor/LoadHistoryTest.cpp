#include "StateTestSupport.h"

#include <cstring>
#include <optional>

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

std::uint32_t bits (float value)
{
    std::uint32_t word = 0;
    std::memcpy (&word, &value, sizeof (word));
    return word;
}

// Everything a load leaves behind that a host or the sound can see: each parameter's normalised
// value, its own plain value and the raw value the engine reads, bit for bit.
std::vector<std::uint32_t> parameterBits (LanternAudioProcessor& p)
{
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

// Where one parameter stands for the host (its normalised value), for the sound (the raw value) and
// for the next save (the saved text), bit for bit. Saving flushes the tree, which is where a value
// that came back an ulp off would be written into the history.
juce::String landing (LanternAudioProcessor& p, const juce::String& id)
{
    const auto saved = stateXml (p);
    const auto* element = paramElement (*saved, id);
    return "normalised " + juce::String::toHexString ((int) bits (p.getValueTreeState().getParameter (id)->getValue()))
         + ", raw " + juce::String::toHexString ((int) bits (plainValue (p, id)))
         + ", saved " + (element != nullptr ? element->getStringAttribute ("value") : juce::String ("nothing"));
}

// One edit in a step of its own, as the editor makes it: a host gesture, recorded when the tree is
// flushed.
void editInStep (LanternAudioProcessor& p, const juce::String& id, float plain)
{
    auto& state = p.getValueTreeState();
    state.copyState();
    p.getUndoManager().beginNewTransaction();

    auto* parameter = state.getParameter (id);
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    parameter->endChangeGesture();
    state.copyState();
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

    // A host that keeps values as floats writes them back a hair off their steps and ends.
    const Load hairOff { -1, { { "octave", "1.999999756993079" }, { "arpOctaves", "3.0000002" }, { "reeseLock", "0.99999994" }, { "delayMix", "1.00000006" } } };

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
        { "values a hair off their steps and ends over others",
          { -1, { { "octave", "4.0" }, { "arpOctaves", "1.0" }, { "reeseLock", "0.0" }, { "delayMix", "0.5" } } }, hairOff },
        { "values a hair off their steps and ends over themselves",
          { -1, { { "octave", "2.0" }, { "arpOctaves", "3.0" }, { "reeseLock", "1.0" }, { "delayMix", "1.0" } } }, hairOff },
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

    // What they land on is the step or the end, for the sound and the save alike.
    ProcessorHarness host;
    apply (host.processor, hairOff);
    const auto saved = stateXml (host.processor);

    for (const auto& [id, plain] : { std::pair { "octave", 2.0f }, { "arpOctaves", 3.0f }, { "reeseLock", 1.0f }, { "delayMix", 1.0f } })
    {
        EXPECT_EQ (plainValue (host.processor, id), plain) << id;
        EXPECT_EQ ((float) paramElement (*saved, id)->getDoubleAttribute ("value"), plain) << id;
    }
}

// An undo, a redo and a recalled snapshot put a stored value back into the tree: on a skewed range
// the parameter must land where a load of that value lands, bit for bit, not an ulp away, or the
// tree records the ulp as a new step and the redo is gone. (A value an edit left can sit an ulp off
// its own normalised value, which the tree does not keep: a load's landing is what can come back.)
TEST (LoadHistory, UndoRedoAndRecallPutAStoredValueBackExactly)
{
    struct Case
    {
        const char* id;
        // Where the earlier value comes from: a loaded state's text, then an edit when one is given.
        const char* loaded;
        std::optional<float> edited;
        float later;
    };

    const Case cases[] = {
        { "crushRateHz", "9000.0", {}, 22050.0f },
        { "glideTime", "0.35", {}, 1.7f },
        { "osc1DcwAttack", "0.005", {}, 0.4f },
        // Edited values whose trip through the normalised range and back moves them again.
        { "monoLowFreq", "120.0", 57.368f, 211.3f },
        { "crushRateHz", "22050.0", 2018.0f, 44100.0f },
        { "filterCutoff", "20000.0", 460.559f, 4321.0f },
        { "glideTime", "0.0", 0.072f, 1.7f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " at " + (c.edited ? juce::String (*c.edited) + " edited" : juce::String (c.loaded) + " loaded"));
        ProcessorHarness host;
        auto& p = host.processor;

        const auto loadedNow = [&]
        {
            ProcessorHarness fresh;
            loadStateXml (fresh.processor, *stateXml (p));
            return landing (fresh.processor, c.id);
        };

        apply (p, { -1, { { c.id, c.loaded } } });

        if (c.edited)
            editInStep (p, c.id, *c.edited);

        const auto earlier = loadedNow();
        const auto snapshot = p.getValueTreeState().copyState();
        editInStep (p, c.id, c.later);
        const auto later = loadedNow();

        ASSERT_TRUE (p.getUndoManager().undo());
        EXPECT_EQ (landing (p, c.id), earlier) << "undo";
        EXPECT_TRUE (p.getUndoManager().canRedo());

        EXPECT_TRUE (p.getUndoManager().redo());
        EXPECT_EQ (landing (p, c.id), later) << "redo";

        p.recallParameterState (snapshot);
        EXPECT_EQ (landing (p, c.id), earlier) << "recall";
    }
}
