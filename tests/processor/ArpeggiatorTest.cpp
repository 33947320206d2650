/*
 * Tests the sequencer in arpeggiator mode (performMode 2). Each test sets up a fresh SequencerRig,
 * holds keys, runs it for a given number of samples and reads back the note events it emitted. The
 * tests cover the note order of each mode and octave count, timing on a sixteenth grid with gate
 * and swing, the cap on held notes, the range of the random mode and scale snapping. They also
 * cover stopping on release and aligning to the host's song position. Mode numbers follow the case
 * table: 0 up, 1 down, 2 up-down, 3 random, 4 as played.
 */
#include "SequencerRig.h"

#include <set>

using lantern::test::SequencerRig;

namespace
{
// 48000 samples per second × 60 / 120 beats per minute gives 24000 samples per quarter note; a
// sixteenth is a quarter of that, 6000.
constexpr long long sixteenth = 6000; // 120 BPM at 48 kHz

struct ArpRig : SequencerRig
{
    explicit ArpRig (int mode, int octaves = 1)
    {
        sequencer.performMode = 2;
        sequencer.arpMode = mode;
        sequencer.arpOctaves = octaves;
    }
};
} // namespace

TEST (Arpeggiator, PlaysTheHeldNotesInEachOrder)
{
    // Notes are held in the order listed. A mode number outside the known ones repeats the lowest
    // held note.
    struct Case { const char* name; int mode, octaves; std::vector<int> held, expected; };
    const Case cases[] = {
        { "up, two octaves",      0, 2, { 64, 60, 67 }, { 60, 64, 67, 72, 76, 79, 60 } },
        { "down",                 1, 1, { 64, 60, 67 }, { 67, 64, 60, 67, 64 } },
        { "down, two octaves",    1, 2, { 64, 60, 67 }, { 67, 64, 60, 79, 76, 72, 67 } },
        { "up-down",              2, 1, { 64, 60, 67 }, { 60, 64, 67, 64, 60, 64, 67, 64 } },
        { "up-down, two octaves", 2, 2, { 64, 60, 67 }, { 60, 64, 67, 76, 72, 76, 79, 64, 60 } },
        { "up-down, one note",    2, 1, { 62 },         { 62, 62, 62 } },
        { "as played",            4, 1, { 64, 60, 67 }, { 64, 60, 67, 64 } },
        { "unknown mode",         9, 1, { 64, 60, 67 }, { 60, 60, 60 } },
    };

    for (const auto& c : cases)
    {
        ArpRig rig (c.mode, c.octaves);
        for (const auto note : c.held)
            rig.hold (note);

        // The first note plays as soon as keys are held and then one plays every sixteenth. So n −
        // 1 sixteenths plus one sample captures exactly n note-ons: seven notes need 36001
        // samples.
        rig.run (sixteenth * (long long) (c.expected.size() - 1) + 1);
        EXPECT_EQ (rig.noteOnPitches(), c.expected) << c.name;
    }
}

TEST (Arpeggiator, FirstNoteAtOnceThenOnTheGridWithGate)
{
    ArpRig rig (0);
    rig.sequencer.arpGate = 0.5f;
    // Running 1000 samples before any key is held shows that the first note starts at once, at
    // sample 1000, and that later notes are spaced a whole sixteenth from it.
    rig.run (1000);
    rig.hold (60, 0.9f);
    rig.hold (64, 0.01f);
    rig.run (sixteenth * 4 - 1, 256);

    const auto ons = rig.noteOns();
    const auto offs = rig.noteOffs();
    ASSERT_EQ (ons.size(), 4u);

    for (size_t k = 0; k < ons.size(); ++k)
    {
        EXPECT_EQ (ons[k].time, 1000 + sixteenth * (long long) k) << k;
        ASSERT_LT (k, offs.size());
        // A gate of 0.5 ends each note 3000 samples after it starts, within one sample.
        EXPECT_NEAR ((double) offs[k].time, (double) (ons[k].time + sixteenth / 2), 1.0) << "gate ends half-way";
    }

    EXPECT_FLOAT_EQ (ons[0].velocity, 0.9f);
    // A key struck at velocity 0.01 plays at 0.05: velocities below that are raised to it.
    EXPECT_FLOAT_EQ (ons[1].velocity, 0.05f) << "velocity floor";
}

TEST (Arpeggiator, SwingLengthensEveryOtherInterval)
{
    ArpRig rig (0);
    rig.sequencer.arpSwing = 0.5f;
    rig.hold (60);
    rig.hold (67);
    rig.run (sixteenth * 6);

    const auto ons = rig.noteOns();
    ASSERT_GE (ons.size(), 5u);
    for (size_t k = 1; k < ons.size(); ++k)
        EXPECT_EQ (ons[k].time - ons[k - 1].time, k % 2 == 1 ? 7500 : 6000) << k;
}

TEST (Arpeggiator, UsesTheSixteenNotesHeldLongest)
{
    ArpRig rig (0);
    // Twenty keys from 59 down to 40 are held. Only the sixteen held longest, 59 to 44, are kept,
    // so the up run starts at 44 and never plays 40 to 43.
    for (int note = 59; note >= 40; --note)   // 20 keys, newest lowest
        rig.hold (note);

    rig.run (sixteenth * 20);
    const auto notes = rig.noteOnPitches();
    ASSERT_EQ (notes.size(), 21u);
    EXPECT_EQ (notes.front(), 44);
    EXPECT_EQ (*std::max_element (notes.begin(), notes.end()), 59);
    EXPECT_EQ (*std::min_element (notes.begin(), notes.end()), 44);
}

TEST (Arpeggiator, RandomStaysWithinTheNotesAndOctaves)
{
    // Random mode over two octaves may only play the held notes and the same notes an octave up,
    // which gives the six allowed pitches below.
    ArpRig rig (3, 2);
    rig.sequencer.random.setSeed (1234);
    rig.hold (60);
    rig.hold (63);
    rig.hold (67);
    rig.run (sixteenth * 400, 4096);

    const std::set<int> allowed { 60, 63, 67, 72, 75, 79 };
    std::set<int> seen;
    for (const auto note : rig.noteOnPitches())
    {
        EXPECT_TRUE (allowed.count (note)) << note;
        seen.insert (note);
    }
    EXPECT_EQ (seen, allowed) << "400 random steps reach every note in both octaves";
}

TEST (Arpeggiator, SnapsToTheScaleAndAlwaysRetriggers)
{
    ArpRig rig (0);
    rig.sequencer.scaleMask = scaleMaskFor (1);
    rig.sequencer.arpGate = 1.0f;
    rig.hold (61);
    // Key 61 is snapped to 60. Even with a full gate, each repeat gets a note-off before it is
    // struck again: two sixteenths plus one sample give 3 note-ons and 2 note-offs.
    rig.run (sixteenth * 2 + 1);

    EXPECT_EQ (rig.noteOnPitches(), (std::vector<int> { 60, 60, 60 }));
    EXPECT_EQ (rig.noteOffs().size(), 2u) << "a repeated note is released and struck again";
}

TEST (Arpeggiator, ReleasingEveryKeyStopsAtOnceWhateverTheHoldMode)
{
    for (const auto holdMode : { 0, 1, 2 })
    {
        ArpRig rig (0);
        rig.sequencer.holdReleaseMode = holdMode;
        rig.sequencer.arpGate = 1.0f;
        rig.hold (60);
        rig.run (1000);
        rig.clearEvents();

        rig.release (60);
        // In every hold mode, releasing the last key gives exactly one note-off at the release
        // sample, 1000. No further note follows, and the sequencer becomes inactive.
        rig.run (sixteenth * 4);
        ASSERT_EQ (rig.events.size(), 1u) << holdMode;
        EXPECT_TRUE (rig.events[0].isNoteOff);
        EXPECT_EQ (rig.events[0].time, 1000);
        EXPECT_FALSE (rig.sequencer.active);
    }
}

TEST (Arpeggiator, HostStartAlignsToTheArpRate)
{
    ArpRig rig (0);
    rig.sequencer.arpRate = 2;   // 1/8
    rig.hold (60);
    rig.run (512);
    rig.clearEvents();

    rig.sequencer.hostPlaying = true;
    // At 1/8 the step is 12000 samples. A position of 4.25 quarters is half an eighth past a
    // boundary, so the next eighth starts 6000 samples later, at 512 + 6000. It is the only note
    // within 12001 samples.
    rig.sequencer.songPosition = 4.25;   // half-way through an eighth
    rig.run (12000 + 1);
    const auto ons = rig.noteOns();
    ASSERT_EQ (ons.size(), 1u);
    EXPECT_EQ (ons[0].time, 512 + 6000);
}
