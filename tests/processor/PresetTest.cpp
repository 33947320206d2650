/*
 * Checks the factory preset documents and the preset round trip. The first two tests read embedded
 * documents from the catalogue. They require each one to name every parameter, to carry no version
 * or session children, and to come out of sanitising exactly as migration leaves it; init_clean
 * must also hold each parameter's default. A third test builds a preset from a live session and
 * applies it back, checking what is stripped and what is kept. The parameterised test splits the
 * host programs into parts and plays each program through a held chord and its release, requiring
 * finite, audible output under the limiter ceiling that then falls silent.
 */
#include "StateTestSupport.h"

#include "processor/Catalogue.h"
#include "processor/StateMigration.h"

#include <cmath>
#include <string>

using namespace lantern::test;

namespace
{
// Largest absolute sample over all channels; a buffer with no channels or no samples gives 0, so
// it counts as silent.
float peakOf (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = std::max (peak, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));
    return peak;
}

// Returns false at the first NaN or infinite sample on any channel.
bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}
} // namespace

TEST (Preset, EveryFactoryDocumentIsCompleteAndAlreadyLegal)
{
    ProcessorHarness host;
    auto& p = host.processor;
    const lantern::presets::Catalogue catalogue;

    for (const auto* entry : catalogue.allEntries())
    {
        auto document = lantern::presets::loadEmbeddedPreset (entry->xml);
        ASSERT_NE (document, nullptr) << entry->xml;
        EXPECT_TRUE (document->hasTagName ("PARAMS"));
        // With no version attribute the document reads as unversioned, which is what routes it
        // through migration.
        EXPECT_FALSE (document->hasAttribute ("lanternStateVersion")) << entry->xml;
        EXPECT_EQ (document->getChildByName ("MIDILEARN"), nullptr);
        EXPECT_EQ (document->getChildByName ("UISTATE"), nullptr);
        ASSERT_NE (document->getChildByName ("MACROS"), nullptr);
        ASSERT_NE (document->getChildByName ("PATTERN"), nullptr);

        // Every parameter is written, stereo width and drive mix included, so that migrating the
        // unversioned document derives nothing.
        for (auto* parameter : p.getParameters())
        {
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
            EXPECT_NE (paramElement (*document, id), nullptr) << entry->xml << " lacks " << id;
        }

        // Migration and sanitising each run on their own copy of the same parsed tree, so equal
        // results mean sanitising finds nothing to change in what migration accepts.
        auto tree = juce::ValueTree::fromXml (*document);
        auto migrated = tree.createCopy();
        migrateState (migrated);
        auto sanitised = tree.createCopy();
        p.sanitiseState (sanitised);
        EXPECT_TRUE (sanitised.isEquivalentTo (migrated)) << entry->xml << " holds values that sanitising changes";

        // Each PARAM id in the document must name a parameter the processor knows, so a stale id
        // cannot ride along unnoticed.
        for (auto* param : document->getChildWithTagNameIterator ("PARAM"))
            EXPECT_NE (p.getValueTreeState().getParameter (param->getStringAttribute ("id")), nullptr)
                << entry->xml << ": unknown " << param->getStringAttribute ("id");
    }
}

TEST (Preset, InitCleanHoldsTheLayoutDefaults)
{
    ProcessorHarness host;
    auto& p = host.processor;
    auto document = lantern::presets::loadEmbeddedPreset ("init_clean.xml");
    ASSERT_NE (document, nullptr);

    for (auto* parameter : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto id = ranged->getParameterID();
        auto* element = paramElement (*document, id);
        ASSERT_NE (element, nullptr) << id;
        // The default is held normalised, so it is mapped to the plain range the document stores
        // before comparing.
        const auto expected = ranged->convertFrom0to1 (ranged->getDefaultValue());
        // The tolerance is relative with a small absolute floor: an expected 20000 allows 0.2, an
        // expected 0 allows 1e-6.
        EXPECT_NEAR ((float) element->getDoubleAttribute ("value"), expected, std::abs (expected) * 1.0e-5f + 1.0e-6f) << id;
    }

    // The init pattern declares sixteen steps yet stores no step children.
    EXPECT_EQ (document->getChildByName ("PATTERN")->getIntAttribute ("stepCount"), 16);
    EXPECT_EQ (document->getChildByName ("PATTERN")->getNumChildElements(), 0);
}

TEST (Preset, PresetDocumentsCarryNoSessionData)
{
    ProcessorHarness host;
    auto& p = host.processor;

    // A host state with bindings and an identity leaves both in the live tree.
    juce::XmlElement state ("PARAMS");
    // The state is written at version 2, the version the built preset is expected to carry.
    state.setAttribute ("lanternStateVersion", 2);
    auto* map = state.createNewChildElement ("MIDILEARN")->createNewChildElement ("MAP");
    map->setAttribute ("cc", 7);
    map->setAttribute ("param", "drive");
    state.createNewChildElement ("UISTATE")->setAttribute ("presetName", "session");
    loadStateXml (p, state);
    // Step 2 is the only step given a note, and the built pattern's first child is expected to
    // carry that note.
    p.setStep (2, 64, false, true, 0.6f);

    auto document = p.buildPresetState();
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getChildByName ("MIDILEARN"), nullptr);
    EXPECT_EQ (document->getChildByName ("UISTATE"), nullptr);
    EXPECT_EQ (document->getIntAttribute ("lanternStateVersion"), 2);
    // The macros section is kept and holds four entries.
    EXPECT_EQ (document->getChildByName ("MACROS")->getNumChildElements(), 4);
    EXPECT_EQ (document->getChildByName ("PATTERN")->getChildElement (0)->getIntAttribute ("note"), 64);

    // Applying it keeps the session's identity and bindings, and clears the dirty flag and undo.
    host.setParameter ("filterReso", 0.5f);
    p.applyPresetState (*document);
    EXPECT_FALSE (p.presetDirty);
    EXPECT_FALSE (p.getUndoManager().canUndo());
    EXPECT_EQ (p.getPresetName(), "session");
    EXPECT_FLOAT_EQ (plainValue (p, "filterReso"), 0.0f);
    EXPECT_NE (stateXml (p)->getChildByName ("MIDILEARN"), nullptr);

    // A document that is not a tree changes nothing.
    std::unique_ptr<juce::XmlElement> text (juce::XmlElement::createTextElement ("not a tree"));
    p.applyPresetState (*text);
    EXPECT_EQ (p.getStepNote (2), 64);
}

namespace
{
// The factory programs in parts, one test each: each stays well inside its time limit on a busy
// machine.
constexpr int factoryPresetParts = 4;

// Takes the part index from the instantiation range below; each instance plays one part of the
// programs.
class FactoryPresets : public testing::TestWithParam<int>
{
};
} // namespace

TEST_P (FactoryPresets, EveryOnePlaysFinitelyAndFallsSilent)
{
    // At 48 kHz with 512-sample blocks, integer division gives 93 blocks per second, just under
    // one second of audio.
    ProcessorHarness host (48000.0, 512);
    auto& p = host.processor;
    constexpr int block = 512;
    constexpr int blocksPerSecond = 48000 / block;
    const auto part = GetParam();

    // Part k runs from N*k/4 up to N*(k+1)/4, so consecutive parts share bounds and each program
    // is played once; with 128 programs, part 0 covers 0 to 31 and part 3 covers 96 to 127.
    for (int program = p.getNumPrograms() * part / factoryPresetParts; program < p.getNumPrograms() * (part + 1) / factoryPresetParts; ++program)
    {
        p.setCurrentProgram (program);
        const auto name = p.getProgramName (program);
        juce::MidiBuffer panic;
        // All sound off first, so anything still sounding from the previous program does not count
        // towards this one.
        panic.addEvent (juce::MidiMessage::allSoundOff (1), 0);
        host.process (block, panic);

        juce::MidiBuffer on;
        // A fifth, with the second note seven samples into the block, so both start inside the
        // first block.
        on.addEvent (juce::MidiMessage::noteOn (1, 48, 0.9f), 0);
        on.addEvent (juce::MidiMessage::noteOn (1, 55, 0.8f), 7);
        float peak = 0.0f;
        bool finite = true;

        auto& first = host.process (block, on);
        peak = std::max (peak, peakOf (first));
        finite = finite && allFinite (first);

        // About a second of the held chord; its peak is what the audibility and ceiling checks
        // use.
        for (int i = 0; i < blocksPerSecond; ++i)
        {
            auto& out = host.process (block);
            peak = std::max (peak, peakOf (out));
            finite = finite && allFinite (out);
        }

        juce::MidiBuffer off;
        off.addEvent (juce::MidiMessage::noteOff (1, 55), 0);
        off.addEvent (juce::MidiMessage::noteOff (1, 48), 3);
        // A latched pattern plays on by design; all-notes-off is how a player stops it.
        if (plainValue (p, "holdReleaseMode") == 2.0f)
            off.addEvent (juce::MidiMessage::allNotesOff (1), 5);
        host.process (block, off);

        // Release, delay and reverb tails: at most 20 s until a quiet half second.
        int quietBlocks = 0;
        int blocksAfterRelease = 0;
        // Stops after 46 consecutive quiet blocks (half of 93) or after 1860 blocks (20 s),
        // whichever comes first.
        while (quietBlocks < blocksPerSecond / 2 && blocksAfterRelease < 20 * blocksPerSecond)
        {
            auto& out = host.process (block);
            finite = finite && allFinite (out);
            // Any block at or above the threshold resets the count, so the quiet must be unbroken.
            quietBlocks = peakOf (out) < 1.0e-4f ? quietBlocks + 1 : 0;
            ++blocksAfterRelease;
        }

        EXPECT_TRUE (finite) << name;
        EXPECT_GE (quietBlocks, blocksPerSecond / 2) << name << " still sounds 20 s after release";

        EXPECT_GT (peak, 1.0e-3f) << name << " is inaudible";
        // The ceiling is converted from decibels to gain with a 1% margin; a ceiling of -1 dB
        // gives about 0.891 and a bound of about 0.900.
        EXPECT_LE (peak, juce::Decibels::decibelsToGain (plainValue (p, "limiterCeilingDb")) * 1.01f)
            << name << " exceeds the limiter ceiling";
    }
}

// Instances are named Part1Of4 through Part4Of4 from the one-based part index.
INSTANTIATE_TEST_SUITE_P (ProgramsInParts, FactoryPresets, testing::Range (0, factoryPresetParts),
                          [] (const auto& test) { return "Part" + std::to_string (test.param + 1) + "Of" + std::to_string (factoryPresetParts); });
