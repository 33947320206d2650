/*
 * Unit tests of PhraseSequencer and its free helpers divisionToBeats, scaleMaskFor and
 * snapToScale, mostly through SequencerRig at 48 kHz and 120 BPM. Each test sets public fields
 * such as performMode, patternSyncDiv, patternRoot, scaleMask, holdReleaseMode or the host
 * transport, then holds keys and runs blocks. It then checks recorded event times, pitches and
 * velocities, or the published playheadStep and publishedNote. With the default sixteenth of 6000
 * samples, a started pattern's first note-on lands at 6000 and the next at 12000.
 */
#include "SequencerRig.h"

#include <cmath>

using lantern::test::SequencerRig;

namespace
{
// 120 BPM at 48 kHz: one beat is 24000 samples, a sixteenth 6000.
constexpr double beatSamples = 24000.0;
} // namespace

TEST (Sequencer, DivisionsAndScaleTablesMatchTheChoiceLists)
{
    const double beats[] = { 1.0, 2.0 / 3.0, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125 };
    for (int i = 0; i < 7; ++i)
        EXPECT_DOUBLE_EQ (divisionToBeats (i), beats[i]) << i;
    // Any index outside 0 to 6 falls back to 0.25, the value of index 4.
    EXPECT_DOUBLE_EQ (divisionToBeats (-1), 0.25);
    EXPECT_DOUBLE_EQ (divisionToBeats (7), 0.25);

    const std::uint16_t masks[] = { 4095, 2741, 1453, 2477, 1709, 1451, 2773, 1717, 1387, 661, 1193, 1257 };
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (scaleMaskFor (i), masks[i]) << i;
    // Out-of-range scale indexes give 4095, the same mask as index 0.
    EXPECT_EQ (scaleMaskFor (12), 4095);
    EXPECT_EQ (scaleMaskFor (-3), 4095);
}

TEST (Sequencer, SnapsToTheNearestScaleNoteWithTheLowerOneWinningTies)
{
    struct Case { int note, root, scale, expected; };
    const Case cases[] = {
        { 61, 0, 1, 60 },      // major: 60 and 62 are both one away
        { 66, 0, 1, 65 },
        { 64, 0, 1, 64 },
        { 63, 0, 2, 63 },      // minor has the minor third
        { 64, 0, 2, 63 },
        { 62, 2, 1, 62 },      // D major: D is the root
        { 61, 2, 1, 61 },      // C# is D major's seventh
        { 200, 0, 0, 127 },    // chromatic only clamps
        { -5, 0, 0, 0 },
        { -5, 0, 1, 0 },
        { 127, 0, 1, 127 },
        { 127, 1, 1, 126 },    // C# major: G is not allowed, F# is
    };

    // Whatever the scale, the result stays within 0 to 127: 200 becomes 127 and -5 becomes 0.
    for (const auto& c : cases)
        EXPECT_EQ (snapToScale (c.note, c.root, scaleMaskFor (c.scale)), c.expected)
            << "note " << c.note << " root " << c.root << " scale " << c.scale;
}

TEST (Sequencer, PatternStepsFallOnTheDivisionGridOneStepAfterTheStart)
{
    for (int division = 0; division < 7; ++division)
    {
        SequencerRig rig;
        rig.sequencer.performMode = 1;
        rig.sequencer.patternSyncDiv = division;
        rig.setPattern ({ 60, 62, 64, 65 });
        rig.hold (60);

        // Division 4 gives 0.25 × 24000 = 6000 samples and division 1 gives 16000; 480-sample
        // blocks divide only some of these, so many steps land inside a block.
        const auto stepLength = divisionToBeats (division) * beatSamples;
        // 6.5 step lengths hold six note-ons, at 1 to 6 step lengths; the seventh would fall at 7.
        rig.run ((long long) (stepLength * 6.5), 480);

        const auto ons = rig.noteOns();
        ASSERT_EQ (ons.size(), 6u) << division;

        for (size_t k = 0; k < ons.size(); ++k)
            EXPECT_NEAR ((double) ons[k].time, stepLength * (double) (k + 1), 1.0) << "division " << division << " step " << k;

        EXPECT_EQ (ons[0].note, 60);
        EXPECT_EQ (ons[4].note, 60) << "four steps wrap";
    }
}

TEST (Sequencer, FractionalStepLengthsDoNotDrift)
{
    SequencerRig rig (44100.0, 133.0f);
    rig.sequencer.performMode = 1;
    rig.setPattern ({ 60, 61 });
    rig.hold (60);
    rig.run (44100 * 20, 333);

    // About 4973.68 samples, not a whole number; over 20 seconds in 333-sample blocks, each
    // note-on must stay within one sample of its exact time, so rounding cannot accumulate.
    const auto stepLength = 0.25 * 44100.0 * 60.0 / 133.0;
    const auto ons = rig.noteOns();
    // 882000 / 4973.68 gives about 177 steps.
    ASSERT_GT (ons.size(), 150u);

    for (size_t k = 0; k < ons.size(); ++k)
        ASSERT_NEAR ((double) ons[k].time, stepLength * (double) (k + 1), 1.0) << k;
}

TEST (Sequencer, TransposesAccentsAndClampsVelocities)
{
    SequencerRig rig;
    rig.sequencer.performMode = 1;
    rig.sequencer.patternRoot = 60;
    rig.sequencer.setStep (0, { 60, PatternStep::accentFlag, 0.8f });
    rig.sequencer.setStep (1, { 67, 0, 0.01f });
    rig.sequencer.setStep (2, { 120, 0, 0.5f });
    rig.sequencer.setStep (3, { 2000000000, 0, 0.5f });   // a hostile stored note cannot overflow
    rig.sequencer.setStepCount (4);
    // With patternRoot 60, key 65 shifts every step by +5: 60 becomes 65, 67 becomes 72, 120
    // becomes 125, and the huge note clamps to 127.
    rig.hold (65, 1.0f);
    // The extra 10 samples take in the fourth step, at 24000.
    rig.run (6000 * 4 + 10);

    const auto ons = rig.noteOns();
    ASSERT_EQ (ons.size(), 4u);
    EXPECT_EQ (ons[0].note, 65);
    EXPECT_FLOAT_EQ (ons[0].velocity, 1.0f) << "accent 1.5 x 0.8 x 1.0 clamps to 1";
    EXPECT_EQ (ons[1].note, 72);
    // 0.01 × 1.0 is raised to the 0.05 floor.
    EXPECT_FLOAT_EQ (ons[1].velocity, 0.05f);
    EXPECT_EQ (ons[2].note, 125);
    EXPECT_FLOAT_EQ (ons[2].velocity, 0.5f);
    EXPECT_EQ (ons[3].note, 127);
}

TEST (Sequencer, RestsReleaseAndTiesHoldTheNote)
{
    SequencerRig rig;
    rig.sequencer.performMode = 1;
    rig.sequencer.setStep (0, { 60, 0, 1.0f });
    rig.sequencer.setStep (1, { 60, PatternStep::tieFlag, 1.0f });   // same note, tied: continues
    rig.sequencer.setStep (2, { 62, PatternStep::tieFlag, 1.0f });   // different note: retriggers
    rig.sequencer.setStep (3, {});                                    // rest
    rig.sequencer.setStepCount (4);
    rig.hold (60);
    rig.run (6000 * 4 + 10);

    // On 60 at 6000; the tied 60 at 12000 emits nothing; at 18000, off then on 62; the rest at
    // 24000 releases 62.
    ASSERT_EQ (rig.events.size(), 4u);
    EXPECT_FALSE (rig.events[0].isNoteOff);
    EXPECT_EQ (rig.events[0].time, 6000);
    EXPECT_TRUE (rig.events[1].isNoteOff);
    EXPECT_EQ (rig.events[1].time, 18000);
    EXPECT_FALSE (rig.events[2].isNoteOff);
    EXPECT_EQ (rig.events[2].note, 62);
    EXPECT_TRUE (rig.events[3].isNoteOff);
    EXPECT_EQ (rig.events[3].time, 24000);
    EXPECT_EQ (rig.sequencer.publishedNote.load(), -1);
}

TEST (Sequencer, ScaleSnapsPatternNotes)
{
    SequencerRig rig;
    rig.sequencer.performMode = 1;
    rig.sequencer.scaleMask = scaleMaskFor (1);
    rig.setPattern ({ 61, 66 });
    rig.hold (60);
    rig.run (6000 * 2 + 10);
    // The downward tie rule from the snapToScale cases holds for pattern steps: 61 becomes 60 and
    // 66 becomes 65.
    EXPECT_EQ (rig.noteOnPitches(), (std::vector<int> { 60, 65 }));
}

TEST (Sequencer, RetriggerRestartsOnANewKeyButNotOnRelease)
{
    SequencerRig rig;
    rig.sequencer.performMode = 1;
    rig.sequencer.seqRetrigger = true;
    rig.setPattern ({ 60, 62, 64, 65 });
    rig.hold (60);
    // Steps 0 and 1 sound at 6000 and 12000, and the run stops at 12100.
    rig.run (6000 * 2 + 100);                 // steps 0 and 1 played
    rig.clearEvents();

    const auto pressed = rig.now;
    // With retrigger on, the new key restarts at step 0 in the same block; step 0's 60, shifted by
    // key 67, plays 67.
    rig.hold (67);
    rig.run (512);
    auto ons = rig.noteOns();
    ASSERT_EQ (ons.size(), 1u);
    EXPECT_EQ (ons[0].note, 67) << "step 0 at once, transposed by the new key";
    EXPECT_EQ (ons[0].time, pressed);
    EXPECT_EQ (rig.sequencer.playheadStep.load(), 0);

    rig.clearEvents();
    // Key 60 is still held, so this only changes the held set and must not restart the pattern.
    rig.release (67);
    rig.run (512);
    EXPECT_TRUE (rig.noteOns().empty()) << "releasing a key does not restart";
    EXPECT_EQ (rig.sequencer.playheadStep.load(), 0);
}

TEST (Sequencer, HoldReleaseModes)
{
    struct Case { int mode; int stepsAfterRelease; bool stillActive; };
    // Released after step 1 of 4 has sounded: stop ends at once, finish loop plays steps 2 and 3
    // and stops at the wrap, latch keeps going.
    const Case cases[] = { { 0, 0, false }, { 1, 2, false }, { 2, 8, true } };

    for (const auto& c : cases)
    {
        SequencerRig rig;
        rig.sequencer.performMode = 1;
        rig.sequencer.holdReleaseMode = c.mode;
        rig.setPattern ({ 60, 62, 64, 65 });
        rig.hold (62, 0.5f);
        // 100-sample blocks to 12100 cover steps 0 and 1, at 6000 and 12000; the release is first
        // seen in the block at 12100.
        rig.run (12000 + 100, 100);
        ASSERT_EQ (rig.noteOns().size(), 2u);
        rig.clearEvents();

        rig.release (62);
        // 48000 more samples; latched, that is the eight steps from 18000 to 60000.
        rig.run (6000 * 8, 100);

        const auto ons = rig.noteOns();
        EXPECT_EQ ((int) ons.size(), c.stepsAfterRelease) << "mode " << c.mode;
        EXPECT_EQ (rig.sequencer.active, c.stillActive) << "mode " << c.mode;

        if (c.mode == 0)
        {
            ASSERT_FALSE (rig.events.empty());
            EXPECT_TRUE (rig.events[0].isNoteOff);
            EXPECT_EQ (rig.events[0].time, 12100) << "stop releases at offset 0 of the next block";
        }

        if (c.mode == 1)
        {
            // Nothing is held any more, so the rest of the loop plays untransposed.
            EXPECT_EQ (ons[0].note, 64);
            EXPECT_EQ (ons[1].note, 65);
            EXPECT_TRUE (rig.events.back().isNoteOff);
            EXPECT_EQ (rig.events.back().time, 30000) << "stops where the pattern wraps";
        }

        if (c.mode == 2)
        {
            // Latched: written pitch, velocity x 0.85.
            EXPECT_EQ (ons[0].note, 64);
            EXPECT_NEAR (ons[0].velocity, 0.85f, 1e-6f);
        }
    }
}

TEST (Sequencer, PressingAgainDuringAFinishLoopDoesNotCancelIt)
{
    SequencerRig rig;
    rig.sequencer.performMode = 1;
    rig.sequencer.holdReleaseMode = 1;
    rig.setPattern ({ 60, 62, 64, 65 });
    rig.hold (60);
    rig.run (6000 + 100, 100);       // step 0
    rig.release (60);
    rig.run (100, 100);              // finishing begins
    // The key goes down again at 6200, while finishing is already under way.
    rig.hold (60);
    rig.run (30000 - 6200, 100);     // steps 1..3, then the wrap at 30000 stops it
    EXPECT_FALSE (rig.sequencer.active);
    EXPECT_EQ (rig.noteOns().size(), 4u);
    rig.clearEvents();

    rig.run (100, 100);              // still held: starts again
    EXPECT_TRUE (rig.sequencer.active);
    rig.run (6000, 100);
    const auto ons = rig.noteOns();
    ASSERT_EQ (ons.size(), 1u);
    EXPECT_EQ (ons[0].time, 30000 + 6000) << "restarted one step after the new start";
}

TEST (Sequencer, PreviewLoopPlaysWrittenPatternWithoutKeys)
{
    SequencerRig rig;
    rig.sequencer.previewLoop = true;
    // No key is held and performMode is left as constructed; only previewLoop starts playback.
    rig.setPattern ({ 50, 55 });
    rig.run (6000 * 2 + 10);
    const auto ons = rig.noteOns();
    ASSERT_EQ (ons.size(), 2u);
    EXPECT_EQ (ons[0].note, 50);
    EXPECT_NEAR (ons[0].velocity, 0.85f, 1e-6f);
    // The second step at 12000 has sounded, so its written pitch 55 is published.
    EXPECT_EQ (rig.sequencer.publishedNote.load(), 55);

    rig.clearEvents();
    rig.sequencer.previewLoop = false;
    rig.run (512);
    ASSERT_EQ (rig.events.size(), 1u);
    EXPECT_TRUE (rig.events[0].isNoteOff) << "leaving the mode releases the sounding note";
    EXPECT_EQ (rig.sequencer.playheadStep.load(), -1);
    EXPECT_EQ (rig.sequencer.publishedNote.load(), -1);
}

TEST (Sequencer, HostStartAlignsToTheSongPosition)
{
    SequencerRig rig;
    rig.sequencer.performMode = 1;
    rig.setPattern ({ 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 61, 60, 60, 60, 60, 60 });
    rig.hold (60);
    rig.run (512);

    rig.clearEvents();
    rig.sequencer.hostPlaying = true;
    // 2.3 beats is 9.2 sixteenths at 0.25 beat each: step 9, with 0.8 × 6000 = 4800 samples to
    // step 10, the only step holding 61.
    rig.sequencer.songPosition = 2.3;
    rig.run (1);
    EXPECT_EQ (rig.sequencer.currentStep, 9);
    EXPECT_EQ (rig.sequencer.playheadStep.load(), 9);

    rig.run (6000);
    const auto ons = rig.noteOns();
    ASSERT_EQ (ons.size(), 1u);
    EXPECT_EQ (ons[0].note, 61);
    EXPECT_NEAR ((double) (ons[0].time - 512), 0.8 * 6000.0, 1.0) << "next step on the next sixteenth";
}

TEST (Sequencer, HostStartIgnoresUnusableSongPositions)
{
    // A negative, NaN or infinite position leaves the pattern on its own clock, first step at 6000
    // as without a host.
    for (const auto position : { -1.0, std::nan (""), HUGE_VAL })
    {
        SequencerRig rig;
        rig.sequencer.performMode = 1;
        rig.setPattern ({ 60, 62 });
        rig.hold (60);
        rig.sequencer.hostPlaying = true;
        rig.sequencer.songPosition = position;
        rig.run (6000 + 10);
        ASSERT_EQ (rig.noteOns().size(), 1u);
        EXPECT_EQ (rig.noteOns()[0].time, 6000);
    }
}

TEST (Sequencer, CapsEventsAtSixtyFourWhileTheClockRunsOn)
{
    SequencerRig rig (48000.0, 1000.0f);
    rig.sequencer.performMode = 1;
    // A beat is 48000 × 60 / 1000 = 2880 samples and a 1/32 is 0.125 of it, so 36000 samples hold
    // 100 steps: one note-on, then an off and an on for each later step.
    rig.sequencer.patternSyncDiv = 6;                 // 1/32 at 1000 BPM: 360 samples
    rig.setPattern ({ 60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 77, 79, 81, 83, 84, 86 });
    rig.hold (60);

    const auto count = rig.run (36000, 36000);        // 100 steps: 199 events wanted
    EXPECT_EQ (count, PhraseSequencer::maxEventsPerBlock);
    // The clock keeps counting past the cap: step 99 of 16 steps is index 3, whose note 65 is
    // sounding.
    EXPECT_EQ (rig.sequencer.currentStep, 99 % 16);
    EXPECT_EQ (rig.sequencer.soundingNote, 65) << "the last step played was step 3";
}

TEST (Sequencer, EmptyBlocksAndExtremeTemposEmitNothing)
{
    SequencerRig rig;
    rig.sequencer.performMode = 1;
    rig.setPattern ({ 60 });
    rig.hold (60);

    SequencerEvent events[PhraseSequencer::maxEventsPerBlock];
    // Even with a key held, a zero-length block returns 0 and leaves the sequencer inactive.
    EXPECT_EQ (rig.sequencer.generateBlockEvents (0, rig.held.data(), 1, events), 0);
    EXPECT_FALSE (rig.sequencer.active) << "an empty block changes nothing";

    rig.sequencer.sampleRate = 1.0;                   // a step shorter than one sample
    // A beat is 60 / 1e6 samples, so a sixteenth lasts far less than one sample.
    rig.sequencer.tempo = 1.0e6f;
    rig.run (4096);
    EXPECT_TRUE (rig.noteOns().empty());
}

TEST (Sequencer, ModeChangeReleasesAndResetsTheClock)
{
    SequencerRig rig;
    rig.sequencer.performMode = 1;
    rig.setPattern ({ 60, 62 });
    rig.hold (60);
    rig.run (6000 + 10);
    ASSERT_EQ (rig.sequencer.soundingNote, 60);
    rig.clearEvents();

    // The change is seen in the next block: 60 is released and the arpeggiator's first note
    // follows at the same sample.
    rig.sequencer.performMode = 2;
    rig.run (512);
    ASSERT_GE (rig.events.size(), 2u);
    EXPECT_TRUE (rig.events[0].isNoteOff);
    EXPECT_EQ (rig.events[0].note, 60);
    EXPECT_FALSE (rig.events[1].isNoteOff) << "the arpeggiator's first note sounds at once";
    EXPECT_EQ (rig.events[1].time, rig.events[0].time);
}
