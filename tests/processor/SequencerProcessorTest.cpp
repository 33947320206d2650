/*
 * Drives the whole processor through ProcessorHarness, with a TestPlayHead whose tempo, transport
 * and position each test sets, and checks pattern, arpeggiator and preview-loop playback through
 * the processor's getters. Each test builds a SequencedProcessor, writes steps, presses keys and
 * advances time in 500-sample blocks. It then reads getPlayheadStep, getSequencerNote and the
 * engine's current note. Expected sample counts rest on 48 kHz and the 12000-sample sixteenth at
 * 60 BPM, so step boundaries meet block boundaries. The last test uses a bare harness to check how
 * pattern edits clamp and when they set presetDirty.
 */
#include "StateTestSupport.h"

#include <limits>

using namespace lantern::test;

namespace
{
// A processor in pattern or arpeggiator mode with a play head the test controls. 48 kHz; at the
// host's 60 BPM a sixteenth is 12000 samples.
struct SequencedProcessor
{
    // The play head is attached and stopped before the mode is set, so the first processed block
    // already reads this tempo; the tests pass 1 for pattern mode, 2 for the arpeggiator and 0
    // elsewhere.
    explicit SequencedProcessor (float performMode, double bpm = 60.0)
    {
        host.processor.setPlayHead (&playHead);
        playHead.info.setBpm (bpm);
        playHead.info.setIsPlaying (false);
        host.setParameter ("performMode", performMode);
    }

    // playHead is declared after host, so it is destroyed first; clearing the pointer here keeps
    // the processor from holding a dangling play head while host is torn down.
    ~SequencedProcessor() { host.processor.setPlayHead (nullptr); }

    // A zero-length block carries the note-on at offset 0, so the key reaches the processor
    // without advancing time.
    void press (int note, float velocity = 0.9f)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, velocity), 0);
        host.process (0, midi);
    }

    void release (int note)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        host.process (0, midi);
    }

    // Runs in blocks of 500 samples; the step grid of these tests falls on block boundaries.
    void run (int samples)
    {
        // A remainder under 500 becomes a shorter last block: run (9100) is 18 blocks of 500 and
        // one of 100.
        for (; samples > 0; samples -= 500)
            host.process (std::min (samples, 500));
    }

    ProcessorHarness host;
    TestPlayHead playHead;
};
} // namespace

TEST (SequencerProcessor, PatternFollowsTheHostTempoAndTransposesByTheKey)
{
    SequencedProcessor s (1.0f);
    auto& p = s.host.processor;
    // Arguments are index, note, two flags and velocity; a note of -1 is a rest, as step 2 shows.
    p.setStep (0, 60, false, false, 0.8f);
    p.setStep (1, 63, false, false, 0.8f);
    p.setStep (2, -1, false, false, 0.8f);
    p.setStepCount (3);

    s.press (62);
    EXPECT_TRUE (p.isNoteHeld (62));
    EXPECT_EQ (p.getEngine().getCurrentNote(), -1) << "in pattern mode a key only enters the stack";

    // 11500 samples stop one block short of the first sixteenth at 12000, so the next run (500)
    // crosses it exactly.
    s.run (11500);
    EXPECT_EQ (p.getPlayheadStep(), -1) << "the first step sounds one step after the start";
    s.run (500);
    EXPECT_EQ (p.getPlayheadStep(), 0);
    // Key 62 shifts every step by +2 here: 60 sounds as 62, and step 1's 63 as 65.
    EXPECT_EQ (p.getSequencerNote(), 62);
    EXPECT_EQ (p.getEngine().getCurrentNote(), 62);

    s.run (12000);
    EXPECT_EQ (p.getPlayheadStep(), 1);
    EXPECT_EQ (p.getSequencerNote(), 65);
    s.run (12000);
    EXPECT_EQ (p.getPlayheadStep(), 2);
    EXPECT_EQ (p.getSequencerNote(), -1) << "a rest releases";

    s.release (62);
    s.run (500);
    EXPECT_EQ (p.getSequencerNote(), -1);
    EXPECT_FALSE (p.isNoteHeld (62));
}

TEST (SequencerProcessor, TempoComesFromTheHostOrTheSyncParameter)
{
    struct Case { bool hostTempo; double bpm; float syncBpm; int stepSamples; };
    // 60 BPM gives 12000 samples per sixteenth; 10 BPM is raised to 20, giving 36000; without a
    // host position, 80 BPM gives 48000 × 60 / 80 / 4 = 9000.
    const Case cases[] = {
        { true, 60.0, 120.0f, 12000 },
        { true, 10.0, 120.0f, 36000 },   // the sequencer runs at no less than 20 BPM
        { false, 0.0, 80.0f, 9000 },     // without a host tempo, "lfoSyncBpm"
    };

    for (const auto& c : cases)
    {
        SequencedProcessor s (1.0f, c.bpm);
        if (! c.hostTempo)
            s.playHead.hasPosition = false;
        s.host.setParameter ("lfoSyncBpm", c.syncBpm);
        s.host.processor.setStep (0, 60, false, false, 0.8f);
        s.host.processor.setStepCount (1);

        s.press (60);
        s.run (c.stepSamples - 500);
        EXPECT_EQ (s.host.processor.getPlayheadStep(), -1) << c.stepSamples;
        s.run (500);
        EXPECT_EQ (s.host.processor.getPlayheadStep(), 0) << c.stepSamples;
    }
}

// A host tempo that is not finite and positive is no tempo: "lfoSyncBpm" stands, and nothing is
// published for the editor as the host's.
TEST (SequencerProcessor, AHostTempoThatIsNotFiniteAndPositiveIsIgnored)
{
    // Each value must leave lfoSyncBpm in force; performMode 0 is enough because only the engine's
    // tempo and hostTempo are read.
    const double tempos[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), 0.0, -120.0 };

    for (const auto bpm : tempos)
    {
        SequencedProcessor s (0.0f, bpm);
        s.host.setParameter ("lfoSyncBpm", 90.0f);
        s.host.process (64);
        EXPECT_EQ (s.host.processor.getEngine().getBpm(), 90.0f) << bpm;
        EXPECT_EQ (s.host.processor.hostTempo.load(), 0.0) << bpm;
    }

    // A finite positive 133 reaches both, so the loop above tests rejection by value and not a
    // missing tempo.
    SequencedProcessor valid (0.0f, 133.0);
    valid.host.process (64);
    EXPECT_EQ (valid.host.processor.getEngine().getBpm(), 133.0f);
    EXPECT_EQ (valid.host.processor.hostTempo.load(), 133.0);
}

// The first pattern step sounds at sample 12000 (60 BPM, 48 kHz); an all-notes-off arrives from the
// host around it. At the same sample the step goes first, so the message silences it.
TEST (SequencerProcessor, ASequencerEventGoesBeforeAMidiMessageAtTheSameSample)
{
    struct Case { int messageSample; int soundingNote; };
    const Case cases[] = {
        { 11999, 62 },  // the message first, then the step
        { 12000, -1 },  // the same sample: the step, then the message
        { 12001, -1 },
    };

    for (const auto& c : cases)
    {
        SequencedProcessor s (1.0f);
        s.host.processor.setStep (0, 60, false, false, 0.8f);
        s.host.processor.setStepCount (1);
        s.press (62);
        s.run (11500);
        s.host.process (400);   // up to sample 11900
        // If the step had already fired before the message block, the cases below would not
        // compare orders at all.
        ASSERT_EQ (s.host.processor.getPlayheadStep(), -1);

        juce::MidiBuffer midi;
        // The block covers samples 11900 to 12099, so message sample 12000 becomes offset 100, the
        // step's own sample.
        midi.addEvent (juce::MidiMessage::allNotesOff (1), c.messageSample - 11900);
        s.host.process (200, midi);
        EXPECT_EQ (s.host.processor.getEngine().getCurrentNote(), c.soundingNote) << c.messageSample;
    }
}

TEST (SequencerProcessor, HostStartAlignsThePattern)
{
    SequencedProcessor s (1.0f);
    auto& p = s.host.processor;
    for (int i = 0; i < 16; ++i)
        p.setStep (i, 48 + i, false, false, 0.7f);

    s.press (60);
    s.run (500);
    // At 60 BPM a sixteenth is a quarter beat, so 2.3 beats is 9.2 sixteenths: step 9, with 0.8 of
    // a step (9600 samples) left until step 10.
    s.playHead.info.setIsPlaying (true);
    s.playHead.info.setPpqPosition (2.3);
    s.run (500);
    EXPECT_EQ (p.getPlayheadStep(), 9);

    // 500 + 9100 = 9600 samples cover samples 0 to 9599, so step 10 at sample 9600 falls in the
    // next block; it holds 48 + 10 = 58.
    s.run (0.8 * 12000 - 500);
    EXPECT_EQ (p.getPlayheadStep(), 9);
    s.run (500);
    EXPECT_EQ (p.getPlayheadStep(), 10);
    EXPECT_EQ (p.getSequencerNote(), 58);
}

TEST (SequencerProcessor, ArpeggiatorPlaysTheChordWithoutAllocating)
{
    SequencedProcessor s (2.0f);
    auto& p = s.host.processor;
    s.host.setParameter ("arpMode", 0.0f);
    s.host.setParameter ("arpGate", 1.0f);
    s.press (67);
    s.press (60);
    s.press (64);

    std::vector<int> notes;
    for (int step = 0; step < 6; ++step)
    {
        s.run (500);
        notes.push_back (p.getSequencerNote());
        s.run (11500);
    }

    // The keys went in as 67, 60, 64 but play ascending, so arpMode 0 orders by pitch, not by
    // press order.
    EXPECT_EQ (notes, (std::vector<int> { 60, 64, 67, 60, 64, 67 }));
    EXPECT_EQ (p.getEngine().getCurrentNote(), p.getSequencerNote()) << "the voice plays what the sequencer publishes";

    for (const auto note : { 60, 64, 67 })
        s.release (note);
    s.run (500);
    EXPECT_EQ (p.getSequencerNote(), -1);
}

TEST (SequencerProcessor, PreviewLoopPlaysWithoutKeysUntilPanic)
{
    SequencedProcessor s (0.0f);
    auto& p = s.host.processor;
    p.setStep (0, 55, false, false, 0.7f);
    p.setStepCount (1);
    p.setPreviewLoop (true);
    EXPECT_TRUE (p.isPreviewLoopOn());

    s.run (12000);
    EXPECT_EQ (p.getSequencerNote(), 55);

    // The panic takes effect in the next processed block, which turns the loop off and resets the
    // play head.
    p.queuePanic();
    s.run (500);
    EXPECT_FALSE (p.isPreviewLoopOn());
    EXPECT_EQ (p.getSequencerNote(), -1);
    EXPECT_EQ (p.getPlayheadStep(), -1);
}

TEST (SequencerProcessor, PatternEditsClampAndMarkThePresetModified)
{
    ProcessorHarness host;
    auto& p = host.processor;
    p.presetDirty = false;

    // Out-of-range indexes are ignored and leave the preset clean; reads out of range return -1, 0
    // and 0.72.
    p.setStep (200, 60, true, true, 0.5f);
    p.setStep (-1, 60, true, true, 0.5f);
    EXPECT_FALSE (p.presetDirty);
    EXPECT_EQ (p.getStepNote (200), -1);
    EXPECT_EQ (p.getStepFlags (-1), 0);
    EXPECT_FLOAT_EQ (p.getStepVelocity (128), 0.72f);

    p.setStep (4, 72, true, true, 1.5f);
    EXPECT_TRUE (p.presetDirty);
    EXPECT_EQ (p.getStepFlags (4), 3);
    EXPECT_FLOAT_EQ (p.getStepVelocity (4), 1.0f);

    // The step count is held between 1 and 128.
    p.setStepCount (0);
    EXPECT_EQ (p.getStepCount(), 1);
    p.setStepCount (999);
    EXPECT_EQ (p.getStepCount(), 128);

    p.clearPattern();
    EXPECT_EQ (p.getStepNote (4), -1);
    EXPECT_EQ (p.getStepCount(), 128) << "clearing keeps the length";
}
