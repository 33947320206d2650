#include "VoiceTestRig.h"

using lantern::test::VoiceRig;
using lantern::test::sameBitsFrom;

namespace
{
constexpr double fedBackFs = 48000.0;
} // namespace

// With feedback, parted sides on the plain diode run drive, filter and feedback in lanes from
// wherever a host block starts until the settings leave the diode. Blocks of 1 and 3 samples start
// the lanes on odd samples and end them after one; the same notes must give the same bits as in
// long blocks, for the four-pole models and both drive positions, with the filter envelope sweeping
// and the drive ramping down to 0 dB (where the lanes give way) and back up.
TEST (FedBackCore, LanesGiveTheSameBitsWhateverTheRunLength)
{
    struct Case
    {
        const char* name;
        float model, position;
    };
    const Case cases[] = {
        { "ladder, drive first", 0.0f, 0.0f }, { "diode, drive first", 1.0f, 0.0f }, { "state, drive first", 2.0f, 0.0f },
        { "diode, filter first", 1.0f, 1.0f }, { "ladder, filter first", 0.0f, 1.0f },
    };

    constexpr int length = 24000, dropAt = 12000, riseAt = 18000;

    for (const auto& c : cases)
    {
        const auto renderInBlocks = [&c] (int blockSize)
        {
            VoiceRig rig (fedBackFs, blockSize);
            for (const auto& [id, value] : { std::pair<const char*, float> { "osc2Level", -4.0f }, { "osc2Detune", 14.0f },
                                             { "stereoWidth", 0.7f }, { "drive", 12.0f }, { "driveMode", 1.0f },
                                             { "feedbackAmount", 0.6f }, { "feedbackTone", 3000.0f },
                                             { "filterReso", 0.7f }, { "filterCutoff", 1200.0f }, { "filterEnvAmount", 24.0f },
                                             { "filterModel", c.model }, { "drivePosition", c.position } })
                rig.parameters.set (id, value);
            rig.prepare();
            rig.voice.noteOn (40, 0.9f, false);

            // The drive drops to 0 dB and rises again.
            const auto out = rig.renderChanging (length, { dropAt, riseAt }, [&rig] (int k)
                                                 { rig.parameters.set ("drive", k == 0 ? 0.0f : 12.0f); });
            EXPECT_GT (out.getMagnitude (0, length / 2), 1.0e-3f) << c.name;
            return out;
        };

        const auto reference = renderInBlocks (512);
        for (const auto blockSize : { 1, 3 })
            EXPECT_TRUE (sameBitsFrom (renderInBlocks (blockSize), reference, 64)) << c.name << ", blocks of " << blockSize;
    }
}
