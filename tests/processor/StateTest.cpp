/*
 * Checks that the processor's saved state reloads exactly, that damaged or hostile chunks are
 * refused without changing anything, and that out-of-range values are sanitised. It also covers
 * how old documents migrate and how a load or program change leaves the values the host reads.
 * ModifiedProcessor builds a source state far from the defaults. Most tests then save or build a
 * chunk and load it into a fresh ProcessorHarness. They compare saved bytes or XML against a
 * baseline, and finally reload a valid chunk to show the processor still accepts one.
 */
#include "MutatedStates.h"
#include "StateTestSupport.h"
#include "dsp/DspTypes.h"
#include "processor/BoundedXml.h"
#include "support/DocumentFuzz.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

using namespace lantern::test;

namespace
{
// A processor with every parameter moved off its default, custom macros, a pattern, two MIDI
// bindings and an identity.
struct ModifiedProcessor
{
    // The fixed seed 20261213 gives every parameter the same random normalised value on each run,
    // so the saves compared below are reproducible.
    ModifiedProcessor()
    {
        auto& p = host.processor;
        juce::Random random (20261213);

        for (auto* parameter : p.getParameters())
            parameter->setValueNotifyingHost (random.nextFloat());

        p.setMacroName (0, "SNARL");
        p.setMacroName (3, "MIST");
        // With 37 steps, index 36 below is the last step in play; the round-trip test still reads
        // all 128 slots.
        p.setStepCount (37);
        // The round-trip test expects step 0 to end with flags 2 (accent alone) and step 5 with
        // flags 1 (tie alone).
        p.setStep (0, 48, false, true, 0.9f);
        p.setStep (5, 63, true, false, 0.25f);
        p.setStep (36, 127, true, true, 1.0f);

        // Arming a parameter and then sending a controller binds that controller to it:
        // filterCutoff to 74 here, and drive to 21 below.
        p.armMidiLearn ("filterCutoff");
        sendController (74, 64);
        p.armMidiLearn ("drive");
        sendController (21, 10);
        p.publishLearnedValues();

        // The identity sets name and source together; the rename that follows changes only the
        // name, so a load must bring back "my sound 2" with the first source.
        p.setPresetIdentity ("my sound", "user:/tmp/my sound.xml");
        p.setPresetName ("my sound 2");
        p.presetDirty = true;
        // 3 lies inside the 0..4 range that isLegalEverywhere accepts for activeView.
        p.activeView = 3;
        p.canvasDisclosure = 1;
    }

    // Sends one controller message on channel 1 through a 64-sample block, so the processor sees
    // it on its audio path as a host would deliver it.
    void sendController (int cc, int value)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, cc, value), 0);
        host.process (64, midi);
    }

    ProcessorHarness host;
};

// Wraps the XML in JUCE's binary form: a 4-byte magic, a 4-byte little-endian length, then the
// text with its terminating zero. The fuzz tests damage exactly this layout.
juce::MemoryBlock chunkFromXml (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

// Returns false on the first parameter whose raw tree value is not finite or lies outside its
// range. Otherwise it requires a step count of 1..128 and an activeView of 0..4. The fuzz tests
// call it after every load, accepted or refused.
bool isLegalEverywhere (LanternAudioProcessor& p)
{
    for (auto* parameter : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto value = p.getValueTreeState().getRawParameterValue (ranged->getParameterID())->load();
        const auto& range = ranged->getNormalisableRange();

        if (! std::isfinite (value) || value < range.start || value > range.end)
            return false;
    }

    return p.getStepCount() >= 1 && p.getStepCount() <= 128 && p.activeView >= 0 && p.activeView <= 4;
}
} // namespace

TEST (State, RoundTripsParametersMacrosPatternBindingsAndIdentity)
{
    ModifiedProcessor source;
    auto& a = source.host.processor;
    const auto chunk = saveState (a);

    ProcessorHarness target;
    auto& b = target.processor;
    // The host-facing entry point takes the raw chunk; everything checked below must come through
    // it.
    b.setStateInformation (chunk.getData(), (int) chunk.getSize());

    for (auto* parameter : a.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto id = ranged->getParameterID();
        EXPECT_FLOAT_EQ (plainValue (b, id), plainValue (a, id)) << id;
    }

    for (int m = 0; m < 4; ++m)
    {
        EXPECT_EQ (b.getMacroName (m), a.getMacroName (m));
        EXPECT_EQ (b.getMacroDestination (m), a.getMacroDestination (m));
    }
    EXPECT_EQ (b.getMacroName (0), "SNARL");

    EXPECT_EQ (b.getStepCount(), 37);
    // All 128 slots are compared, not only the 37 in play, so steps beyond the count must survive
    // the round trip too.
    for (int i = 0; i < 128; ++i)
    {
        EXPECT_EQ (b.getStepNote (i), a.getStepNote (i)) << i;
        EXPECT_EQ (b.getStepFlags (i), a.getStepFlags (i)) << i;
        EXPECT_FLOAT_EQ (b.getStepVelocity (i), a.getStepVelocity (i)) << i;
    }
    EXPECT_EQ (b.getStepFlags (0), 2);
    EXPECT_EQ (b.getStepFlags (5), 1);

    EXPECT_EQ (b.getPresetName(), "my sound 2");
    EXPECT_EQ (b.getPresetSource(), "user:/tmp/my sound.xml");
    EXPECT_TRUE (b.presetDirty);
    EXPECT_EQ (b.activeView, 3);
    EXPECT_EQ (b.canvasDisclosure, 1);

    // The bindings came along: controller 21 now moves "drive" in b.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 21, 127), 0);
    target.process (64, midi);
    // Controller value 127 moving drive to 24 can only happen if the binding to 21 was loaded with
    // the rest.
    EXPECT_FLOAT_EQ (plainValue (b, "drive"), 24.0f);

    // The resaved MIDILEARN lists its MAP entries by ascending controller: 21 before 74, although
    // filterCutoff was bound first.
    auto xml = stateXml (b);
    auto* learn = xml->getChildByName ("MIDILEARN");
    ASSERT_NE (learn, nullptr);
    ASSERT_EQ (learn->getNumChildElements(), 2);
    EXPECT_EQ (learn->getChildElement (0)->getIntAttribute ("cc"), 21);
    EXPECT_EQ (learn->getChildElement (0)->getStringAttribute ("param"), "drive");
    EXPECT_EQ (learn->getChildElement (1)->getIntAttribute ("cc"), 74);
    EXPECT_EQ (learn->getChildElement (1)->getStringAttribute ("param"), "filterCutoff");
}

TEST (State, ResavingALoadedStateGivesTheSameBytes)
{
    ModifiedProcessor source;
    const auto first = saveState (source.host.processor);

    ProcessorHarness target;
    target.processor.setStateInformation (first.getData(), (int) first.getSize());
    // A block runs between load and save, so anything the audio thread settles after a load must
    // not change what is written.
    target.process (256);
    const auto second = saveState (target.processor);
    EXPECT_EQ (first, second);

    // Loading the resave and saving again must also give the same bytes, so the format is a fixed
    // point after one load.
    target.processor.setStateInformation (second.getData(), (int) second.getSize());
    EXPECT_EQ (saveState (target.processor), second);

    auto xml = stateXml (target.processor);
    // Each save writes version 2 and exactly one MIDILEARN and one UISTATE; repeated loads and
    // saves must not append further copies.
    EXPECT_EQ (xml->getIntAttribute ("lanternStateVersion"), 2);
    int learnCount = 0, uiCount = 0;
    for (auto* child : xml->getChildIterator())
    {
        learnCount += child->hasTagName ("MIDILEARN") ? 1 : 0;
        uiCount += child->hasTagName ("UISTATE") ? 1 : 0;
    }
    EXPECT_EQ (learnCount, 1);
    EXPECT_EQ (uiCount, 1);
}

TEST (State, UnreadableChunksChangeNothing)
{
    ModifiedProcessor source;
    const auto real = saveState (source.host.processor);

    ProcessorHarness host;
    auto& p = host.processor;
    // The fresh instance's own save is the reference: every bad chunk below must leave it byte for
    // byte.
    const auto before = saveState (p);

    std::vector<juce::MemoryBlock> chunks;
    chunks.emplace_back();                                                   // empty
    for (const auto length : { 1, 4, 8, 9, 12, 100 })                        // truncated inside the header or the opening tag
        chunks.emplace_back (real.getData(), (size_t) length);

    juce::Random random (7);
    for (int i = 0; i < 20; ++i)                                             // noise
    {
        // Noise chunks are 1 to 4096 bytes long, drawn from seed 7 so failures repeat.
        juce::MemoryBlock noise ((size_t) random.nextInt (4096) + 1);
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        chunks.push_back (noise);
    }

    juce::MemoryBlock wrongMagic (real);
    // XOR with 0x55 damages only the first byte of the magic and leaves a well-formed length and
    // document behind it, so only the magic check can turn this chunk away.
    static_cast<char*> (wrongMagic.getData())[0] ^= 0x55;
    chunks.push_back (wrongMagic);

    for (const auto& chunk : chunks)
    {
        p.setStateInformation (chunk.getData(), (int) chunk.getSize());
        // A block runs after each load so that any reset handed to the audio thread takes effect
        // before the state is compared.
        host.process (128);
        EXPECT_EQ (saveState (p), before) << "chunk of " << chunk.getSize() << " bytes";
        // setStateInformation returns nothing, so its refusal shows only in the unchanged bytes;
        // loadStateChunk reports the same refusal as false.
        EXPECT_FALSE (p.loadStateChunk (chunk.getData(), (int) chunk.getSize())) << "chunk of " << chunk.getSize() << " bytes";
    }

    // A null pointer with a nonzero size must be refused without reading from it.
    p.setStateInformation (nullptr, 100);
    EXPECT_EQ (saveState (p), before);
    EXPECT_FALSE (p.loadStateChunk (nullptr, 100));

    // Accepting the real chunk afterwards, and resaving exactly its bytes, shows the refusals left
    // nothing behind.
    EXPECT_TRUE (p.loadStateChunk (real.getData(), (int) real.getSize()));
    EXPECT_EQ (saveState (p), real);
}

TEST (State, MutatedChunksLoadSanelyOrNotAtAll)
{
    ModifiedProcessor source;
    const auto real = saveState (source.host.processor);

    ProcessorHarness host;
    auto& p = host.processor;
    juce::Random random (424242);

    // Seeded, bounded: byte flips, cuts and a length header that claims more than there is.
    for (int round = 0; round < 150; ++round)
    {
        juce::MemoryBlock chunk (real);
        auto* bytes = static_cast<unsigned char*> (chunk.getData());
        const auto size = (int) chunk.getSize();

        // The three kinds of damage take turns, so each gets 50 of the 150 rounds.
        switch (round % 3)
        {
            // Overwrites random bytes from offset 8 on, leaving magic and length intact so the
            // damage reaches the XML text.
            case 0:
                for (int k = 0; k < 1 + random.nextInt (12); ++k)
                    bytes[8 + random.nextInt (size - 8)] = (unsigned char) random.nextInt (256);
                break;
            // Keeps the header but cuts the text to between 8 and size-1 bytes, so the stated
            // length claims more than remains.
            case 1:
                chunk.setSize ((size_t) (8 + random.nextInt (size - 8)));
                break;
            default:
                *reinterpret_cast<juce::uint32*> (bytes + 4) = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (size * (2 + random.nextInt (1000))));
                break;
        }

        p.setStateInformation (chunk.getData(), (int) chunk.getSize());
        // Whether the load was taken or refused, the next block must produce only finite samples
        // and leave every value legal.
        auto& out = host.process (256);

        ASSERT_TRUE (isLegalEverywhere (p)) << "round " << round;
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (ch, i))) << "round " << round;
    }
}

TEST (State, SanitisesValuesBeforeTheyReachTheParameters)
{
    // Each case loads a document holding one PARAM into a fresh harness and reads back the plain
    // value that parameter ends on.
    struct Case { const char* id; const char* text; float expected; };
    // Out-of-range numbers clamp to the range ends, e.g. 1e9 to 20000 and -4 to 20. Stepped values
    // round to the nearest step: 3.4 gives 3 and 2.6 gives 3. A switch at 0.2 is off, and
    // unreadable text lands on the expected value rather than failing the load.
    const Case cases[] = {
        { "filterCutoff", "1e9", 20000.0f },
        { "filterCutoff", "-4", 20.0f },
        { "filterCutoff", "nan", 20000.0f },        // not finite: the default
        { "drive", "inf", 0.0f },
        { "osc1Semitone", "3.4", 3.0f },            // snapped to whole steps
        { "osc1Semitone", "-99", -24.0f },
        { "arpOctaves", "2.6", 3.0f },
        { "filterModel", "2.7", 3.0f },
        { "filterModel", "17", (float) (lantern::dsp::numFilterModels - 1) }, // the last model
        { "legato", "0.2", 0.0f },
        { "outputGain", "text", 0.0f },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness host;
        juce::XmlElement root ("PARAMS");
        // Version 2 is set so that no migration rewrites the value under test.
        root.setAttribute ("lanternStateVersion", 2);
        auto* param = root.createNewChildElement ("PARAM");
        param->setAttribute ("id", c.id);
        param->setAttribute ("value", c.text);
        loadStateXml (host.processor, root);
        EXPECT_FLOAT_EQ (plainValue (host.processor, c.id), c.expected) << c.id << " = " << c.text;
    }
}

TEST (State, SanitisesPatternMacrosAndEditorState)
{
    struct Case { const char* pattern; int stepCount; };
    // 500 clamps to 128, while 0 and -7 clamp to 1. A missing attribute or a missing PATTERN falls
    // back to 16. A number too large for any integer still clamps to 128.
    const Case stepCounts[] = {
        { "<PATTERN stepCount=\"500\"/>", 128 }, { "<PATTERN stepCount=\"0\"/>", 1 }, { "<PATTERN stepCount=\"-7\"/>", 1 },
        { "<PATTERN/>", 16 }, { "", 16 }, { "<PATTERN stepCount=\"99999999999999999999\"/>", 128 },
    };

    for (const auto& c : stepCounts)
    {
        ProcessorHarness host;
        // Setting 40 first shows the result comes from the document and not from the count held
        // before the load.
        host.processor.setStepCount (40);
        loadStateXml (host.processor, *juce::parseXML (juce::String ("<PARAMS>") + c.pattern + "</PARAMS>"));
        EXPECT_EQ (host.processor.getStepCount(), c.stepCount) << c.pattern;
    }

    ProcessorHarness host;
    auto& p = host.processor;
    p.setStep (9, 70, true, true, 0.5f);
    loadStateXml (p, *juce::parseXML (
        "<PARAMS>"
        "<PATTERN stepCount=\"8\">"
        "  <STEP index=\"0\" note=\"60\" vel=\"3\" accent=\"1\"/>"
        "  <STEP index=\"1\" note=\"2147483647\" tie=\"true\" vel=\"-1\"/>"
        "  <STEP index=\"2\" note=\"-1\"/>"
        "  <STEP index=\"128\" note=\"60\"/>"
        "  <STEP index=\"-1\" note=\"60\"/>"
        "  <STEP index=\"3\" note=\"61\" vel=\"nan\"/>"
        "</PATTERN>"
        "<MACROS><MACRO index=\"2\" name=\"DEEP\" depth=\"5\"/><MACRO index=\"7\" name=\"NOPE\"/></MACROS>"
        "<UISTATE activeView=\"99\" presetDirty=\"1\"/>"
        "</PARAMS>"));

    // vel 3 clamps to 1.0 and vel -1 to 0.0, and an unreadable vel gives 0.72. accent alone gives
    // flags 2 and tie alone flags 1. The note is kept as written.
    EXPECT_EQ (p.getStepNote (0), 60);
    EXPECT_FLOAT_EQ (p.getStepVelocity (0), 1.0f);
    EXPECT_EQ (p.getStepFlags (0), 2);
    EXPECT_EQ (p.getStepNote (1), 2147483647) << "stored as written; clamped where it is used";
    EXPECT_EQ (p.getStepFlags (1), 1);
    EXPECT_FLOAT_EQ (p.getStepVelocity (1), 0.0f);
    EXPECT_EQ (p.getStepNote (2), -1);
    EXPECT_FLOAT_EQ (p.getStepVelocity (3), 0.72f);
    // Step 9 was set before the load but is absent from the document: a loaded PATTERN replaces
    // the whole pattern.
    EXPECT_EQ (p.getStepNote (9), -1) << "the old pattern is gone";

    // Macro 2 keeps its name but takes the default destination because dest is missing; macro 0,
    // absent from MACROS, returns to its default name.
    EXPECT_EQ (p.getMacroName (2), "DEEP");
    EXPECT_EQ (p.getMacroDestination (2), "filterCutoff") << "missing attribute: the default";
    EXPECT_EQ (p.getMacroName (0), "GROW");
    // activeView 99 clamps to the top of 0..4.
    EXPECT_EQ (p.activeView, 4);
    EXPECT_TRUE (p.presetDirty);

    // The hostile step plays in range.
    host.setParameter ("performMode", 1.0f);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 127, 1.0f), 0);
    host.process (512, midi);
    for (int i = 0; i < 40; ++i)
        host.process (512);
    const auto note = p.getSequencerNote();
    EXPECT_TRUE (note >= -1 && note <= 127) << note;

    // A document with only UISTATE clears presetDirty and the name: fields it leaves out are
    // reset, not kept from the previous state.
    loadStateXml (p, *juce::parseXML ("<PARAMS><UISTATE activeView=\"-3\"/></PARAMS>"));
    EXPECT_EQ (p.activeView, 0);
    EXPECT_FALSE (p.presetDirty);
    EXPECT_TRUE (p.getPresetName().isEmpty());
}

TEST (State, MigratesOldDocumentsAndLeavesNewerOnesAlone)
{
    struct Case { const char* version; float stereoWidth; float driveMix; int savedVersion; };
    // stereoMode 0 is "wide"; driveEnabled 0 switched the drive off.
    const Case cases[] = {
        { nullptr, 1.0f, 0.0f, 2 },
        { "0", 1.0f, 0.0f, 2 },
        { "1", 0.0f, 1.0f, 2 },   // version 1 only moves slots: width and mix keep their defaults
        { "3", 0.0f, 1.0f, 2 },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness host;
        juce::XmlElement root ("PARAMS");
        if (c.version != nullptr)
            root.setAttribute ("lanternStateVersion", c.version);

        const std::pair<const char*, const char*> entries[] = { { "stereoMode", "0" }, { "driveEnabled", "0" },
                                                                { "mod4Dest", "5" }, { "mod4Amount", "-0.25" } };
        for (const auto& [id, value] : entries)
        {
            auto* e = root.createNewChildElement ("PARAM");
            e->setAttribute ("id", id);
            e->setAttribute ("value", value);
        }

        loadStateXml (host.processor, root);
        const auto label = c.version != nullptr ? c.version : "none";
        EXPECT_FLOAT_EQ (plainValue (host.processor, "stereoWidth"), c.stereoWidth) << label;
        EXPECT_FLOAT_EQ (plainValue (host.processor, "driveMix"), c.driveMix) << label;

        // The mod4 amounts move to their new slots for every version except the newer 3, where the
        // new ids keep 0.
        const auto migrated = juce::String (label) != "3";
        EXPECT_FLOAT_EQ (plainValue (host.processor, "mod4Target1Dest"), migrated ? 5.0f : 0.0f) << label;
        EXPECT_FLOAT_EQ (plainValue (host.processor, "mod4Target1Depth"), migrated ? -0.25f : 0.0f) << label;
        // Every load, whatever version it read, saves as version 2.
        EXPECT_EQ (stateXml (host.processor)->getIntAttribute ("lanternStateVersion"), c.savedVersion) << label;
    }
}

TEST (State, LoadRequestsAFullResetBeforeTheNextBlock)
{
    ProcessorHarness host;
    auto& p = host.processor;
    const auto chunk = saveState (p);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    host.process (256, midi);
    p.setHold (true);
    ASSERT_TRUE (p.isNoteHeld (60));

    p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_TRUE (p.isNoteHeld (60)) << "the audio side is reset by the audio thread";
    // The first block after the load clears the held note and hold, and leaves currentNote at -1.
    host.process (256);
    EXPECT_FALSE (p.isNoteHeld (60));
    EXPECT_FALSE (p.holdActive);
    EXPECT_EQ (p.currentNote, -1);
}

TEST (State, ChunkWithoutBindingsOrIdentityClearsThem)
{
    ModifiedProcessor source;
    auto& p = source.host.processor;
    // The document holds only the version, so every part of the modified state must fall back to
    // its default, not to what was held before.
    loadStateXml (p, *juce::parseXML ("<PARAMS lanternStateVersion=\"2\"/>"));

    EXPECT_EQ (stateXml (p)->getChildByName ("MIDILEARN"), nullptr);
    EXPECT_TRUE (p.getPresetName().isEmpty());
    EXPECT_TRUE (p.getPresetSource().isEmpty());
    EXPECT_FALSE (p.presetDirty);
    EXPECT_EQ (p.getStepCount(), 16);
    EXPECT_EQ (p.getMacroName (0), "GROW") << "no MACROS: the defaults, not what was held before";
    EXPECT_FLOAT_EQ (plainValue (p, "filterCutoff"), 20000.0f) << "missing parameters take their defaults";
}

namespace
{
// Plays note 60 at full velocity for one 64-sample block and fails on the first non-finite sample,
// tagged with what.
void expectFiniteAudio (ProcessorHarness& host, const juce::String& what)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    auto& out = host.process (64, midi);

    for (int ch = 0; ch < out.getNumChannels(); ++ch)
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (out.getSample (ch, i))) << what;
}
} // namespace

TEST (State, DeeplyNestedChunksAreRefusedAndChangeNothing)
{
    ModifiedProcessor source;
    const auto valid = saveState (source.host.processor);

    ProcessorHarness host;
    auto& p = host.processor;
    const auto before = saveState (p);

    for (const auto depth : { 5000, 50000 })
    {
        // Elements nested 5000 and 50000 levels deep must be refused, both through loadStateChunk
        // and through setStateInformation, without changing the saved state.
        const auto chunk = lantern::test::mutated::chunkOf (deeplyNestedDocument ("PARAMS", "PARAM", depth));
        EXPECT_FALSE (p.loadStateChunk (chunk.getData(), (int) chunk.getSize())) << depth;
        p.setStateInformation (chunk.getData(), (int) chunk.getSize());
        EXPECT_EQ (saveState (p), before) << depth;
    }

    // The valid chunk still loads afterwards and resaves byte for byte, so the refusals left
    // nothing behind.
    EXPECT_TRUE (p.loadStateChunk (valid.getData(), (int) valid.getSize()));
    EXPECT_EQ (saveState (p), valid);
}

TEST (State, RepeatedAttributesKeepTheFirstCopyThroughASaveAndLoad)
{
    ProcessorHarness host;
    auto& p = host.processor;
    // Where an attribute repeats, the first copy wins. The version reads 2 and crushMix reads
    // 0.25. The second PARAM's first id is drive, so its first value 30 goes to drive and clamps
    // to 24, and crushMix is not touched again.
    const auto chunk = lantern::test::mutated::chunkOf ("<PARAMS lanternStateVersion=\"2\" lanternStateVersion=\"7\">"
                                      "<PARAM id=\"crushMix\" value=\"0.25\" value=\"29\"/>"
                                      "<PARAM id=\"drive\" id=\"crushMix\" value=\"30\" value=\"0.5\"/>"
                                      "<UISTATE activeView=\"2\" activeView=\"9\"/>"
                                      "</PARAMS>");
    ASSERT_TRUE (p.loadStateChunk (chunk.getData(), (int) chunk.getSize()));
    EXPECT_FLOAT_EQ (plainValue (p, "crushMix"), 0.25f);
    EXPECT_FLOAT_EQ (plainValue (p, "drive"), 24.0f) << "the first value, clamped";
    EXPECT_EQ (p.activeView, 2);

    const auto saved = saveState (p);
    const auto xml = stateXml (p);
    const auto* crush = paramElement (*xml, "crushMix");
    ASSERT_NE (crush, nullptr);
    // The resave writes each attribute once: id and value on each PARAM, and only the version on
    // the root.
    ASSERT_EQ (crush->getNumAttributes(), 2);
    EXPECT_EQ (crush->getDoubleAttribute ("value"), 0.25);
    const auto* drive = paramElement (*xml, "drive");
    ASSERT_NE (drive, nullptr);
    EXPECT_EQ (drive->getNumAttributes(), 2);
    EXPECT_EQ (xml->getNumAttributes(), 1);
    EXPECT_EQ (xml->getChildByName ("UISTATE")->getIntAttribute ("activeView"), 2);

    // A second instance loading the resave gives the same bytes, so the duplicates leave no trace
    // after one save.
    ProcessorHarness again;
    ASSERT_TRUE (again.processor.loadStateChunk (saved.getData(), (int) saved.getSize()));
    EXPECT_FLOAT_EQ (plainValue (again.processor, "crushMix"), 0.25f);
    EXPECT_EQ (saveState (again.processor), saved);
}

namespace
{
// One test per kind of damage, each well inside its time limit on a busy machine.
struct DamageKind
{
    // Pairs a kind of damage with the name that appears in the test's name.
    Damage damage;
    const char* name;
};

// googletest calls PrintTo to show the parameter in failure output, so a failing case names its
// damage kind.
void PrintTo (const DamageKind& kind, std::ostream* os) { *os << kind.name; }

// Parameterised fixture: each instance runs the fuzz test below for one DamageKind.
class StateFuzz : public testing::TestWithParam<DamageKind>
{
};
} // namespace

TEST_P (StateFuzz, ChunksNeverReachTheAudioAndRefusalsChangeNothing)
{
    // Values the parameters store exactly: the tree keeps a loaded text until its parameter moves,
    // and a value that moved is written back from the parameter.
    const auto document = juce::parseXML (
        "<PARAMS lanternStateVersion=\"2\">"
        "<PARAM id=\"osc1Level\" value=\"-42\"/><PARAM id=\"osc1Semitone\" value=\"7\"/><PARAM id=\"drive\" value=\"6\"/>"
        "<MACROS><MACRO index=\"0\" name=\"GROW\" dest=\"filterCutoff\" depth=\"0.5\"/></MACROS>"
        "<PATTERN stepCount=\"8\"><STEP index=\"2\" note=\"60\" tie=\"0\" accent=\"1\" vel=\"0.8\"/></PATTERN>"
        "<MIDILEARN><MAP cc=\"74\" param=\"filterCutoff\"/></MIDILEARN>"
        "<UISTATE presetName=\"fuzz\" presetDirty=\"1\" activeView=\"2\" canvasDisclosure=\"1\"/>"
        "</PARAMS>");
    ASSERT_NE (document, nullptr);
    // The document is turned into a valid chunk; its bytes are both the source of every damaged
    // copy and the state restored after each one.
    const auto valid = chunkFromXml (*document);

    // damagedCopies tags each file with its damage and the length it was cut to. Hostile documents
    // are added with a cut length of -1, so the truncation rule below never applies to them.
    auto files = damagedCopies (valid, 20261213);
    if (GetParam().damage == Damage::hostile)
        for (auto& file : hostileDocuments (*document))
            files.push_back ({ file.what, lantern::test::mutated::chunkOf (file.bytes.toString()), -1, file.damage });

    ProcessorHarness host;
    auto& p = host.processor;
    // The baseline is what a refused file must leave standing and what each restore must bring
    // back.
    ASSERT_TRUE (p.loadStateChunk (valid.getData(), (int) valid.getSize()));
    const auto baseline = saveState (p);

    // A second instance that holds another sound before each file: what a file loads may not
    // depend on what was loaded before it.
    ProcessorHarness other;
    // A temporary ModifiedProcessor supplies a second, very different state to load before each
    // accepted file.
    const auto elsewhere = saveState (ModifiedProcessor().host.processor);

    for (const auto& file : files)
    {
        // Every instance builds all the copies but checks only those of its own kind.
        if (file.damage != GetParam().damage)
            continue;

        const auto accepted = p.loadStateChunk (file.bytes.getData(), (int) file.bytes.getSize());
        expectFiniteAudio (host, file.what);
        ASSERT_TRUE (isLegalEverywhere (p)) << file.what;

        if (accepted)
        {
            // other holds the modified sound and p the baseline before loading the same file.
            // Identical saves show that an accepted file replaces all of the state.
            other.processor.setStateInformation (elsewhere.getData(), (int) elsewhere.getSize());
            other.processor.setStateInformation (file.bytes.getData(), (int) file.bytes.getSize());
            EXPECT_EQ (stateXml (other.processor)->toString().toStdString(), stateXml (p)->toString().toStdString()) << file.what << " saved differently after another state";
        }

        // The stated length leaves out the final zero: only that byte may go missing.
        if (file.cutLength >= 0 && file.cutLength < (int) valid.getSize() - 1)
        {
            EXPECT_FALSE (accepted) << file.what;
        }

        if (! accepted)
        {
            ASSERT_EQ (saveState (p), baseline) << file.what;

        }

        // Restoring the valid chunk after every file shows that no file, accepted or refused,
        // stops later loads from working.
        ASSERT_TRUE (p.loadStateChunk (valid.getData(), (int) valid.getSize())) << "after " << file.what;
        ASSERT_EQ (saveState (p), baseline) << "after " << file.what;
    }
}

// One instance per damage kind; the lambda makes each kind's name part of the test name.
INSTANTIATE_TEST_SUITE_P (EveryDamage, StateFuzz,
                          testing::Values (DamageKind { Damage::randomBytes, "RandomBytes" }, DamageKind { Damage::truncation, "Truncations" },
                                           DamageKind { Damage::bitFlips, "BitFlips" }, DamageKind { Damage::hostile, "HostileDocuments" }),
                          [] (const auto& test) { return std::string (test.param.name); });

TEST (State, FloodsOfAttributesElementsAndTextAreAnsweredBeforeATreeIsBuilt)
{
    ModifiedProcessor source;
    const auto valid = saveState (source.host.processor);
    // The valid chunk's XML text is the base every flood case edits.
    const auto text = mutated::textOf (valid);

    juce::String thirtyMore;
    // Thirty extra attributes named extra0 to extra29, each set to "1", to be inserted into every
    // PARAM.
    for (int i = 0; i < 30; ++i)
        thirtyMore << "extra" << i << "=\"1\" ";

    // Each of these once took a host from seconds to minutes; the refused ones are turned away
    // before any tree is built, the accepted ones give what the valid state gives.
    struct Case { const char* what; juce::String text; bool accepted; };
    // The refused cases exceed a limit, while the accepted ones stay at or under it.
    // maxElementAttributes - 2 attributes is accepted, as is MACROS repeated 300 times. 17 << 20
    // is 17,825,792 characters of comment.
    const Case cases[] = {
        { "a PARAM of 100,000 attributes", mutated::beforeRootEnd (text, mutated::elementWithAttributes ("PARAM", 100000)), false },
        { "a PARAM of 300,000 attributes", mutated::beforeRootEnd (text, mutated::elementWithAttributes ("PARAM", 300000)), false },
        { "every PARAM with thirty attributes more", text.replace ("<PARAM id=", "<PARAM " + thirtyMore + "id="), false },
        { "MACROS 50,000 times", mutated::withElementRepeated (text, "MACROS", 50000), false },
        { "a state text of 17 megabytes", text.replace ("<PARAMS ", "<PARAMS comment=\"" + juce::String::repeatedString ("e", 17 << 20) + "\" "), false },
        { "a PARAM of as many attributes as an element holds", mutated::beforeRootEnd (text, mutated::elementWithAttributes ("PARAM", lantern::maxElementAttributes - 2)), true },
        { "MACROS 300 times", mutated::withElementRepeated (text, "MACROS", 300), true },
    };

    ProcessorHarness host;
    auto& p = host.processor;
    const auto before = saveState (p);

    for (const auto& c : cases)
    {
        const auto chunk = mutated::chunkOf (c.text);
        ASSERT_EQ (p.loadStateChunk (chunk.getData(), (int) chunk.getSize()), c.accepted) << c.what;
        // An accepted flood must resave exactly as the valid state does, so the extra attributes
        // and repeated MACROS add nothing. The restore that follows resets the processor before
        // the next case.
        EXPECT_EQ (saveState (p), c.accepted ? valid : before) << c.what;
        ASSERT_TRUE (p.loadStateChunk (before.getData(), (int) before.getSize()));
    }

    // A name of megabytes parses in one pass and is cut where it is read.
    const auto longName = mutated::chunkOf (text.replace ("name=\"SNARL\"", "name=\"" + juce::String::repeatedString ("e", 4 << 20) + "\""));
    ASSERT_TRUE (p.loadStateChunk (longName.getData(), (int) longName.getSize()));
    EXPECT_EQ (p.getMacroName (0), juce::String::repeatedString ("e", lantern::maxNameLength));
}

namespace
{
// A host's numbers between legal values: the same plain value (a switch at 0.3 is still off, a
// choice a third of a step above its index still names it), or anything at all.
enum class HostValues { nudgedWithinTheirStep, random };

// Sets every parameter to a normalised value before the load. In the nudged kind, each value
// starts from the loaded document's own value converted to 0..1. It then moves toward the middle,
// so it stays inside 0..1. A choice with 4 steps moves 0.3/3 = 0.1, e.g. 1/3 to about 0.433, still
// nearer 1/3 than 2/3. A continuous parameter moves 1e-5.
void setHostValues (LanternAudioProcessor& p, juce::XmlElement& loaded, HostValues kind, juce::Random& random)
{
    for (auto* parameter : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto steps = ranged->getNumSteps();
        auto value = random.nextFloat();

        if (kind == HostValues::nudgedWithinTheirStep)
        {
            const auto* element = paramElement (loaded, ranged->getParameterID());
            const auto own = ranged->convertTo0to1 ((float) element->getDoubleAttribute ("value"));
            const auto nudge = steps < juce::AudioProcessor::getDefaultNumParameterSteps() ? 0.3f / (float) (steps - 1)
                                                                                            : 1.0e-5f;
            value = own < 0.5f ? own + nudge : own - nudge;
        }

        ranged->setValueNotifyingHost (value);
    }
}
} // namespace

// Hosts read back the normalised values and draw their automation lanes from them: a load that left
// a host's number standing where it named the same plain value showed a value nobody loaded.
TEST (State, LoadsAndProgramChangesPutEveryParameterExactlyOnTheLoadedValue)
{
    ModifiedProcessor modified;
    const auto chunk = saveState (modified.host.processor);
    // The same program number is loaded both for the reference document and under test.
    constexpr int program = 14;

    // What each load brings, read from the document a fresh instance saves after it.
    const auto documentAfter = [&] (bool viaProgram)
    {
        ProcessorHarness reference;
        if (viaProgram)
            reference.processor.setCurrentProgram (program);
        else
            reference.processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
        return stateXml (reference.processor);
    };

    struct Case { const char* load; bool viaProgram; HostValues hostValues; };
    const Case cases[] = {
        { "state", false, HostValues::nudgedWithinTheirStep },
        { "state", false, HostValues::random },
        { "program", true, HostValues::nudgedWithinTheirStep },
        { "program", true, HostValues::random },
    };

    juce::Random random (38);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.load) + (c.hostValues == HostValues::random ? " over random values" : " over nudged values"));
        const auto loaded = documentAfter (c.viaProgram);
        ProcessorHarness target;
        auto& p = target.processor;
        // before keeps the host's values so that each parameter the load should move can be told
        // apart from one already in place.
        setHostValues (p, *loaded, c.hostValues, random);
        std::vector<float> before;
        for (auto* parameter : p.getParameters())
            before.push_back (parameter->getValue());

        // The recorder is built after the host values are set, so the changes it holds come from
        // the load.
        HostRecorder recorder (p);

        if (c.viaProgram)
            p.setCurrentProgram (program);
        else
            p.setStateInformation (chunk.getData(), (int) chunk.getSize());

        int moved = 0;

        for (auto* parameter : p.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            const auto id = ranged->getParameterID();
            const auto* element = paramElement (*loaded, id);
            ASSERT_NE (element, nullptr) << id;
            // What the parameter reports once set to the loaded value: a float keeps its plain
            // value and converts it back, which on a skewed range can land an ulp away.
            const auto expected = ranged->convertTo0to1 (ranged->convertFrom0to1 (
                ranged->convertTo0to1 ((float) element->getDoubleAttribute ("value"))));
            EXPECT_EQ (ranged->getValue(), expected) << id;

            // A parameter already on the expected value needs no notification; every other one
            // must have told the host.
            if (before[(size_t) ranged->getParameterIndex()] == expected)
                continue;

            ++moved;
            // The search runs from the end, so the latest change for the parameter is the one
            // checked against the expected value.
            const auto heard = std::find_if (recorder.changes.rbegin(), recorder.changes.rend(),
                                             [&] (const auto& change) { return change.index == ranged->getParameterIndex(); });
            ASSERT_NE (heard, recorder.changes.rend()) << id << ": the host was not told";
            EXPECT_EQ (ranged->convertTo0to1 (ranged->convertFrom0to1 (heard->value)), expected) << id;
        }

        // At least one parameter must have moved; otherwise the checks above proved nothing about
        // notification.
        EXPECT_GT (moved, 0);
    }
}
