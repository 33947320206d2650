/*
 * Checks the modulation matrix at two levels: ModulationTargets alone, fed destination indices
 * directly, and whole routes built through VoiceRig parameters and read back from the voice's
 * pitch, level and published live values. Every route test uses slot 2 only, through route, so
 * slot 1 keeps its default route and can be checked alongside it.
 */
#include "VoiceTestRig.h"

#include "dsp/Modulation.h"

using lantern::dsp::ModulationTargets;
using lantern::test::VoiceRig;

namespace
{
constexpr double matrixFs = 48000.0;

// Converts the measured frequency of channel 0 into a fractional note number: 440 Hz gives 69 and
// 880 Hz gives 81.
double noteOfLeft (const juce::AudioBuffer<float>& out, int start, int length)
{
    return 69.0 + 12.0 * std::log2 (lantern::test::measureFrequency (out.getReadPointer (0), start, length, matrixFs) / 440.0);
}

// Routes slot 2 from a source to one destination.
void route (VoiceRig& rig, float source, float mode, float destination, float depth, float curve = 0.0f)
{
    // Only target 1 of slot 2 is set. Curve 0 leaves the amount unshaped.
    rig.parameters.set ("mod2Source", source);
    rig.parameters.set ("matrix2Mode", mode);
    rig.parameters.set ("matrix2Curve", curve);
    rig.parameters.set ("mod2Target1Dest", destination);
    rig.parameters.set ("mod2Target1Depth", depth);
}
} // namespace

TEST (ModulationTargets, AbsoluteValuesOnlyWhereTheDestinationTakesOne)
{
    ModulationTargets targets;
    targets.clear();

    // Runs past both ends of the accepted ranges, so -1, 0, 7, 12 and 35 to 60 must all be
    // refused.
    for (int d = -1; d <= 60; ++d)
    {
        const auto takes = (d >= 1 && d <= 6) || (d >= 8 && d <= 11) || (d >= 13 && d <= 34);
        EXPECT_EQ (targets.setAbsolute (d, 1.7f), takes) << d;
    }

    // The 1.7 written in the loop reads back as 1.0, so stored absolute values are capped.
    EXPECT_EQ (targets.absolute (lantern::dsp::ModDestination::cutoff), 1.0f);
    EXPECT_FALSE (targets.setAbsolute (7, 0.5f));
}

TEST (ModulationTargets, AmpRouteDipsAndTransposeRoutesShareTheirSums)
{
    struct Case { float amount; float source; float factor; };
    // Amp env at depth ±1: 1 - v + v² (0.75 at v = 0.5) or 1 - v + v·(1 - v).
    const Case cases[] = { { 0.5f, 0.5f, 0.75f }, { -0.5f, 0.5f, 0.75f }, { 1.0f, 1.0f, 1.0f }, { 0.25f, 0.5f, 0.875f }, { 2.0f, 0.2f, 0.2f } };

    // For the non-negative amounts the table fits 1 - a + a·s with a capped at 1. For example, a =
    // 0.25 and s = 0.5 give 0.875, and a = 2 and s = 0.2 give 0.2.
    for (const auto& c : cases)
    {
        ModulationTargets targets;
        targets.clear();
        targets.add ((int) lantern::dsp::ModDestination::amp, c.amount, c.source);
        EXPECT_FLOAT_EQ (targets.ampFactor, c.factor) << c.amount << " " << c.source;
    }

    ModulationTargets targets;
    targets.clear();
    // Destinations 55 and 56 both land in osc1Semi's sum, and the expected 6.5 combines them.
    targets.add (55, 0.5f, 1.0f);
    targets.add (56, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ (targets.sum (lantern::dsp::ModDestination::osc1Semi), 6.5f);
    // Indices the amp route does not use, including a negative one, must leave ampFactor at
    // exactly 1.
    for (const auto d : { 0, 51, 54, 59, -3 })
        targets.add (d, 1.0f, 1.0f);
    EXPECT_EQ (targets.ampFactor, 1.0f);
}

TEST (ModulationMatrix, ModeAndPolarityShapeThePitchRoute)
{
    struct Case { float wheel; float mode; double expectedOffset; };
    const Case cases[] = {
        { 1.0f, 0.0f, 1.0 },    // up
        { 1.0f, 1.0f, -1.0 },   // down
        { 0.5f, 2.0f, 0.0 },    // bidir: unipolar 0.5 maps to 0
        { 0.0f, 2.0f, -1.0 },
        { 0.5f, 3.0f, 0.5 },    // abs: pitch takes no absolute value and adds like up
    };

    for (const auto& c : cases)
    {
        VoiceRig rig;
        // Source 3 follows the wheel set below. As the cases show, depth 1/48 on destination 7
        // gives one semitone at full source in up mode.
        route (rig, 3.0f, c.mode, 7.0f, 1.0f / 48.0f);
        rig.voice.modWheel.store (c.wheel);
        rig.voice.noteOn (69, 1.0f, false);
        const auto out = rig.render (36000);
        // Measures from 0.2 s to 0.7 s, after the note has settled, and allows 0.002 of a
        // semitone.
        EXPECT_NEAR (noteOfLeft (out, 9600, 24000), 69.0 + c.expectedOffset, 0.002) << c.wheel << " mode " << c.mode;
    }
}

TEST (ModulationMatrix, AbsoluteModeReplacesTheLevel)
{
    struct Case { float wheel; float expectedPeak; };
    // Absolute oscillator level: 96·x - 90 dB.
    const Case cases[] = { { 90.0f / 96.0f, 1.0f }, { 1.0f, 1.9953f }, { 84.0f / 96.0f, 0.5012f } };

    for (const auto& c : cases)
    {
        VoiceRig rig;
        rig.parameters.set ("osc1Level", -40.0f);
        // Absolute mode on destination 8 overrides osc1Level's -40 dB. Wheel 1 gives 96 - 90 = 6
        // dB, a peak of about 1.995, and 84/96 gives -6 dB, about 0.501.
        route (rig, 3.0f, 3.0f, 8.0f, 0.3f);
        rig.voice.modWheel.store (c.wheel);
        rig.voice.noteOn (69, 1.0f, false);
        const auto out = rig.render (24000);
        EXPECT_NEAR (out.getMagnitude (0, 9600, 9600), c.expectedPeak, c.expectedPeak * 0.01f) << c.wheel;
    }
}

TEST (ModulationMatrix, PublishesSourcesAndCurvedSlotAmounts)
{
    struct Case { float mode; float curve; };
    for (const auto c : { Case { 2.0f, 1.0f }, Case { 0.0f, 1.0f }, Case { 2.0f, 0.0f } })
    {
        VoiceRig rig;
        route (rig, 10.0f, c.mode, 23.0f, 0.5f, c.curve);
        rig.voice.noteOn (60, 0.7f, false);
        rig.render (512);

        const auto& live = rig.voice.getLiveModulation();
        // Source 10 is read back rather than predicted, because its value comes from the note. The
        // expected amount is rebuilt from it: raw in mode 2, halved and raised by 0.5 otherwise,
        // and signed-squared when the curve is 1.
        const auto noteRandom = live.source (10);
        auto v = c.mode == 2.0f ? noteRandom : 0.5f * noteRandom + 0.5f;
        if (c.curve == 1.0f)
            v *= std::abs (v);

        EXPECT_FLOAT_EQ (live.source (1), 0.7f);
        // Slot 1 still carries its default velocity route at depth 0.5, so velocity 0.7 gives
        // 0.35.
        EXPECT_FLOAT_EQ (live.slotAmounts[0].load(), 0.5f * 0.7f);
        EXPECT_FLOAT_EQ (live.slotAmounts[1].load(), 0.5f * v) << c.mode << " " << c.curve;
        // A zero draw would let the slot 2 check pass without testing the mapping.
        EXPECT_NE (noteRandom, 0.0f);
    }
}
