#include "VoiceTestRig.h"

using lantern::test::VoiceRig;
using lantern::test::sameBitsFrom;

namespace
{
constexpr double corePathFs = 48000.0;
} // namespace

// Without feedback the drive and filter of parted sides run over as many samples at once as the
// settings allow: a whole control segment while they stand still, a base sample's two samples
// while they ramp. Host blocks of 1 and 3 samples cut the segments into pieces of every length, so
// the same notes rendered in them must give the same bits as in long blocks, for every filter
// model, both drive positions, a cutoff the filter envelope sweeps (ramps, then still at its
// sustain) and one held beyond the clamp, the way a route sweeping an open filter leaves it; the
// drive's make-up and mix then ramp while the filter stands still. A drive at 0 dB passes its
// input, and the stages then run sample by sample in one pass, a filter without resonance
// through its cascade alone; linked sides (no width) run the left alone, a base sample's two
// samples at a time while the settings move.
TEST (VoiceCorePath, NoFeedbackCoreGivesTheSameBitsWhateverTheRunLength)
{
    struct Case
    {
        const char* name;
        float model, position, cutoff, envAmount, drive, resonance;
        bool linked = false;
    };

    const Case cases[] = {
        { "ladder, drive first", 0.0f, 0.0f, 900.0f, 24.0f, 14.0f, 0.6f },
        { "diode, drive first", 1.0f, 0.0f, 900.0f, 24.0f, 14.0f, 0.6f },
        { "state, drive first", 2.0f, 0.0f, 900.0f, 24.0f, 14.0f, 0.6f },
        { "phase, drive first", 3.0f, 0.0f, 900.0f, 24.0f, 14.0f, 0.6f },
        { "ladder, filter first", 0.0f, 1.0f, 900.0f, 24.0f, 14.0f, 0.6f },
        { "diode, filter first", 1.0f, 1.0f, 900.0f, 24.0f, 14.0f, 0.6f },
        { "diode, open beyond the clamp", 1.0f, 0.0f, 20000.0f, 36.0f, 14.0f, 0.6f },
        { "ladder without resonance, 0 dB drive first", 0.0f, 0.0f, 900.0f, 24.0f, 0.0f, 0.0f },
        { "ladder, 0 dB drive first", 0.0f, 0.0f, 900.0f, 24.0f, 0.0f, 0.6f },
        { "diode, 0 dB filter first", 1.0f, 1.0f, 900.0f, 24.0f, 0.0f, 0.6f },
        { "state without resonance, 0 dB filter first", 2.0f, 1.0f, 900.0f, 24.0f, 0.0f, 0.0f },
        { "phase, 0 dB drive first", 3.0f, 0.0f, 900.0f, 24.0f, 0.0f, 0.6f },
        { "linked ladder without resonance, 0 dB drive first", 0.0f, 0.0f, 900.0f, 24.0f, 0.0f, 0.0f, true },
        { "linked diode, 0 dB filter first", 1.0f, 1.0f, 900.0f, 24.0f, 0.0f, 0.6f, true },
        { "linked state, drive first", 2.0f, 0.0f, 900.0f, 24.0f, 14.0f, 0.6f, true },
    };

    constexpr int length = 30000, changeAt = 27000;

    for (const auto& c : cases)
    {
        const auto renderInBlocks = [&c] (int blockSize)
        {
            VoiceRig rig (corePathFs, blockSize);
            for (const auto& [id, value] : { std::pair<const char*, float> { "osc2Level", -6.0f }, { "osc2Detune", 9.0f },
                                             { "stereoWidth", c.linked ? 0.0f : 0.7f },
                                             { "phaseStereo", c.linked ? 0.0f : 0.3f }, { "drive", c.drive },
                                             { "filterReso", c.resonance }, { "osc1DcwDepth", 0.7f }, { "filterModel", c.model },
                                             { "drivePosition", c.position }, { "filterCutoff", c.cutoff },
                                             { "filterEnvAmount", c.envAmount } })
                rig.parameters.set (id, value);
            rig.prepare();
            rig.voice.noteOn (45, 0.9f, false);
            const auto out = rig.renderChanging (length, { changeAt }, [&rig] (int)
            {
                rig.parameters.set ("driveGain", -4.0f);
                rig.parameters.set ("driveMix", 0.6f);
            });
            EXPECT_GT (out.getMagnitude (0, length / 2), 1.0e-3f) << c.name;
            if (c.linked)
                EXPECT_EQ (std::memcmp (out.getReadPointer (0), out.getReadPointer (1), sizeof (float) * (size_t) length), 0)
                    << c.name << ": linked sides must stay one";
            return out;
        };

        const auto reference = renderInBlocks (512);
        for (const auto blockSize : { 1, 3 })
            EXPECT_TRUE (sameBitsFrom (renderInBlocks (blockSize), reference, 64)) << c.name << ", blocks of " << blockSize;
    }
}
