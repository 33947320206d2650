#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr int expectedParameterCount = 361;

std::unique_ptr<juce::AudioPluginInstance> loadLantern (double sampleRate, int blockSize, juce::PluginDescription& description)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, LANTERN_VST3_BUNDLE);

    if (types.isEmpty())
        return {};

    description = *types[0];
    juce::String error;
    auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

// The VST3 wrapper adds a bypass parameter, a program-change parameter and hidden controller-mapping
// parameters (which carry MIDI controllers into the plug-in); the synthesizer's own are the rest.
juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& plugin)
{
    juce::Array<juce::AudioProcessorParameter*> own;
    for (auto* parameter : plugin.getParameters())
        if (parameter != plugin.getBypassParameter() && parameter->getName (64) != "Program"
            && ! parameter->getName (64).startsWith ("MIDI CC "))
            own.add (parameter);
    return own;
}

// Blocks processed on a thread of their own, as a host's audio thread runs them: what the plug-in
// reports there reaches JUCE's host through its queue, which the host's timer, a save or a load
// empties later on the message thread.
void processOnAudioThread (juce::AudioPluginInstance& plugin, int blocks)
{
    std::thread audio ([&plugin, blocks]
    {
        juce::AudioBuffer<float> buffer (2, plugin.getBlockSize());
        juce::MidiBuffer midi;

        for (int block = 0; block < blocks; ++block)
        {
            buffer.clear();
            plugin.processBlock (buffer, midi);
        }
    });

    audio.join();
}

// Each own parameter's value as a fresh instance loading the plug-in's saved state reads it.
std::vector<float> savedValues (juce::AudioPluginInstance& plugin, juce::AudioPluginInstance& check)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    check.setStateInformation (state.getData(), (int) state.getSize());

    std::vector<float> values;
    for (auto* parameter : ownParameters (check))
        values.push_back (parameter->getValue());
    return values;
}

class Vst3Host : public testing::TestWithParam<double>
{
};
} // namespace

TEST_P (Vst3Host, LoadsDescribesAndPlaysTheBundle)
{
    const auto sampleRate = GetParam();
    constexpr int blockSize = 512;

    juce::PluginDescription description;
    auto plugin = loadLantern (sampleRate, blockSize, description);
    ASSERT_NE (plugin, nullptr) << "could not load " << LANTERN_VST3_BUNDLE;

    EXPECT_EQ (description.name, "Lantern");
    EXPECT_EQ (description.manufacturerName, "Sorrel Harbor");
    EXPECT_EQ (description.version, "0.6.0");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_TRUE (description.category.contains ("Synth")) << description.category;

    EXPECT_EQ (ownParameters (*plugin).size(), expectedParameterCount);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
    EXPECT_TRUE (plugin->acceptsMidi());

    plugin->prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int block = 0; block < 32; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 57, 0.9f), 10);
        if (block == 20)
            midi.addEvent (juce::MidiMessage::noteOff (1, 57), 0);

        buffer.clear();
        plugin->processBlock (buffer, midi);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "block " << block;
    }

    plugin->releaseResources();
}

TEST (Vst3Host, StateTravelsBetweenInstances)
{
    juce::PluginDescription description;
    auto first = loadLantern (48000.0, 256, description);
    auto second = loadLantern (48000.0, 256, description);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    const auto parameters = ownParameters (*first);
    const auto loaded = ownParameters (*second);
    ASSERT_FALSE (parameters.isEmpty());
    ASSERT_EQ (parameters.size(), loaded.size());

    // The host's cache keeps the raw value it sent; stepped parameters snap it, so compare as text.
    for (int i = 0; i < parameters.size(); i += 7)
        parameters[i]->setValueNotifyingHost (std::fmod (0.37f * (float) i, 1.0f));

    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);
    second->setStateInformation (state.getData(), (int) state.getSize());

    for (int i = 0; i < parameters.size(); ++i)
        EXPECT_EQ (loaded[i]->getCurrentValueAsText(), parameters[i]->getCurrentValueAsText())
            << parameters[i]->getName (64);
}

// Only the VST3 entry points leave the module; JUCE's classes and the embedded data stay inside,
// where they cannot clash with another JUCE plug-in's in the same host.
TEST (Vst3Module, ExportsOnlyTheEntryPoints)
{
    const auto modules = juce::File (LANTERN_VST3_BUNDLE).getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");
    ASSERT_EQ (modules.size(), 1);

    juce::ChildProcess nm;
    ASSERT_TRUE (nm.start (juce::StringArray { "nm", "-D", "--defined-only", modules[0].getFullPathName() }));
    const auto output = nm.readAllProcessOutput();
    ASSERT_EQ (nm.getExitCode(), 0u) << output;

    juce::StringArray exported;
    for (const auto& line : juce::StringArray::fromLines (output))
        if (auto tokens = juce::StringArray::fromTokens (line, false); tokens.size() == 3)
            exported.add (tokens[2]);

    exported.sort (false);
    EXPECT_EQ (exported, (juce::StringArray { "GetPluginFactory", "ModuleEntry", "ModuleExit" }));
}

INSTANTIATE_TEST_SUITE_P (SampleRates, Vst3Host, testing::Values (44100.0, 48000.0));

// What the host last set is what the plug-in saves: random values for every parameter, the program
// among them, while audio runs; then every other parameter again; the saved state must load as the
// values the host shows.
TEST (Vst3Host, SavedStateIsWhatTheHostLastSet)
{
    juce::PluginDescription description;
    auto plugin = loadLantern (48000.0, 256, description);
    auto check = loadLantern (48000.0, 256, description);
    ASSERT_NE (plugin, nullptr);
    ASSERT_NE (check, nullptr);

    plugin->prepareToPlay (48000.0, 256);
    const auto process = [&] { processOnAudioThread (*plugin, 1); };

    juce::Random random (1234);
    const auto all = plugin->getParameters();
    const auto own = ownParameters (*plugin);

    for (int round = 0; round < 3; ++round)
    {
        process();
        for (auto* parameter : all)
            if (parameter != plugin->getBypassParameter())
                parameter->setValueNotifyingHost (random.nextFloat());
        process();
        for (int i = round % 2; i < own.size(); i += 2)
            own[i]->setValueNotifyingHost (random.nextFloat());
        process();
        process();

        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        check->setStateInformation (state.getData(), (int) state.getSize());
        const auto truth = ownParameters (*check);
        ASSERT_EQ (truth.size(), own.size());

        juce::StringArray differing;
        for (int i = 0; i < own.size(); ++i)
            if (own[i]->getCurrentValueAsText() != truth[i]->getCurrentValueAsText())
                differing.add (own[i]->getName (64) + " shows " + own[i]->getCurrentValueAsText()
                               + ", saved " + truth[i]->getCurrentValueAsText());

        ASSERT_TRUE (differing.isEmpty()) << "round " << round << ", " << differing.size() << " differ: "
                                          << differing.joinIntoString ("; ", 0, 6);
    }

    plugin->releaseResources();
}

// A host stepping through programs (a script, a control surface, a validator) may choose one before
// its timer has sent on what the plug-in reported of the one before: nothing of the earlier program
// is left, in what plays, in the saved state or in the host's own parameters, however many blocks
// played in between.
TEST (Vst3Host, ProgramsInQuickSuccessionLeaveNothingOfTheEarlier)
{
    juce::PluginDescription description;
    auto plugin = loadLantern (48000.0, 256, description);
    auto check = loadLantern (48000.0, 256, description);
    auto reference = loadLantern (48000.0, 256, description);
    ASSERT_NE (plugin, nullptr);
    ASSERT_NE (check, nullptr);
    ASSERT_NE (reference, nullptr);
    plugin->prepareToPlay (48000.0, 256);

    struct Case { int from, to; };
    const Case cases[] = { { 117, 72 }, { 33, 92 }, { 92, 5 }, { 40, 10 } };
    const auto own = ownParameters (*plugin);

    for (const auto& c : cases)
    {
        reference->setCurrentProgram (c.to);
        const auto expected = savedValues (*reference, *check);
        std::vector<float> earlier;
        reference->setCurrentProgram (c.from);
        for (auto* parameter : ownParameters (*reference))
            earlier.push_back (parameter->getValue());

        for (const auto blocksBetween : { 0, 1, 3 })
        {
            SCOPED_TRACE (testing::Message() << "program " << c.from << ", " << blocksBetween << " blocks, program " << c.to);
            plugin->setCurrentProgram (c.from);
            processOnAudioThread (*plugin, blocksBetween);
            plugin->setCurrentProgram (c.to);

            for (const auto played : { 0, 2 })
            {
                processOnAudioThread (*plugin, played);
                const auto saved = savedValues (*plugin, *check);
                ASSERT_EQ (saved.size(), expected.size());
                int stale = 0;
                juce::StringArray faults;

                for (size_t i = 0; i < saved.size(); ++i)
                {
                    const auto shown = own[(int) i]->getValue();

                    if (std::abs (saved[i] - expected[i]) > 1.0e-6f || std::abs (shown - expected[i]) > 1.0e-6f)
                    {
                        stale += std::abs (saved[i] - earlier[i]) <= 1.0e-6f ? 1 : 0;
                        faults.add (own[(int) i]->getName (64) + " saved " + juce::String (saved[i]) + ", shown "
                                    + juce::String (shown) + ", program " + juce::String (expected[i]));
                    }
                }

                EXPECT_TRUE (faults.isEmpty()) << played << " blocks after: " << faults.size() << " differ, " << stale
                                               << " of them the earlier program's: " << faults.joinIntoString ("; ", 0, 6);
            }
        }
    }

    plugin->releaseResources();
}
