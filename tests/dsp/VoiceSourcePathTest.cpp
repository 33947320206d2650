#include "VoiceTestRig.h"

#include <initializer_list>
#include <utility>

using lantern::test::VoiceRig;
using lantern::test::sameBitsFrom;

namespace
{
constexpr double sourcePathFs = 48000.0;
using Settings = std::initializer_list<std::pair<const char*, float>>;
} // namespace

// While an LFO moves the pitch and the DCW envelopes move, every segment hands the oscillators new
// settings: without sync each oscillator then runs over the segment on its own, and the sub after
// them. Host blocks of 1 and 3 samples cut the segments into runs of every length, so the same
// notes rendered in them must give the same bits as in long blocks: a parted pair with a
// phase-distortion sub and noise, linked pairs that morph and warp over a sine sub, a pair that
// parts in the middle of a note, a pair nobody hears that becomes heard, ring modulation, the
// waveforms without a lane form of their constants or morph target, and sync switched on and off
// so that the sample-by-sample path hands over to the runs and back. A second note glides there
// while the first is held.
TEST (VoiceSourcePath, MovingSettingsGiveTheSameBitsWhateverTheBlockSize)
{
    struct Case
    {
        const char* name;
        Settings settings, later;
    };

    const Case cases[] = {
        { "parted pair, pd sub, noise",
          { { "osc1Wave", 5 }, { "osc2Wave", 0 }, { "osc2Level", -4 }, { "osc2Detune", 14 }, { "stereoWidth", 0.7f },
            { "subLevel", -8 }, { "subMode", 1 }, { "subDcwDepth", 0.4f }, { "noiseLevel", -24 }, { "noiseColour", 1 } },
          {} },
        { "linked pairs, morph and width, sine sub",
          { { "osc1Wave", 3 }, { "osc2Wave", 6 }, { "pdMorphAmount", 0.5f }, { "osc1PulseWidth", 0.3f },
            { "osc2PulseWidth", 0.7f }, { "osc2Level", -6 }, { "subLevel", -10 }, { "subMode", 0 } },
          {} },
        { "pair parts mid-note",
          { { "osc1Wave", 0 }, { "osc2Wave", 4 }, { "osc2Level", -4 }, { "osc2Detune", 9 }, { "subLevel", -8 }, { "subMode", 1 } },
          { { "stereoWidth", 0.6f } } },
        { "silent pair becomes heard", { { "osc1Wave", 9 }, { "osc2Wave", 2 }, { "stereoWidth", 0.5f } }, { { "osc2Level", -6 } } },
        { "ring modulation", { { "mode", 1 }, { "osc1Wave", 5 }, { "osc2Wave", 0 }, { "osc2Level", -3 }, { "stereoWidth", 0.5f } }, {} },
        { "square and restrapezoid into pwm",
          { { "osc1Wave", 1 }, { "osc2Wave", 7 }, { "pdMorphAmount", 0.4f }, { "osc2Level", -6 }, { "stereoWidth", 0.4f },
            { "osc2PulseWidth", 0.35f } },
          {} },
        { "sync switched off",
          { { "osc1Wave", 5 }, { "osc2Wave", 9 }, { "syncOsc2", 1 }, { "osc2Level", -4 }, { "osc2Detune", 12 },
            { "stereoWidth", 0.6f }, { "subLevel", -8 }, { "subMode", 1 } },
          { { "syncOsc2", 0 } } },
    };

    constexpr int length = 24000, changeAt = 9000, secondNoteAt = 16000;

    for (const auto& c : cases)
    {
        const auto renderInBlocks = [&c] (int blockSize)
        {
            VoiceRig rig (sourcePathFs, blockSize);
            for (const auto& [id, value] : Settings { { "glideTime", 0.1f }, { "lfo1Rate", 4 }, { "lfo1Depth", 0.8f }, { "mod2Source", 5 },
                                                      { "mod2Target1Dest", 1 }, { "mod2Target1Depth", 0.3f } })
                rig.parameters.set (id, value);
            for (const auto& [id, value] : c.settings)
                rig.parameters.set (id, value);
            rig.prepare();
            rig.voice.noteOn (45, 0.9f, false);

            const auto out = rig.renderChanging (length, { changeAt, secondNoteAt }, [&] (int k)
            {
                if (k == 0)
                    for (const auto& [id, value] : c.later)
                        rig.parameters.set (id, value);
                else
                    rig.voice.noteOn (52, 0.7f, false);
            });

            EXPECT_GT (out.getMagnitude (0, length / 2), 1.0e-3f) << c.name;
            return out;
        };

        const auto reference = renderInBlocks (512);
        for (const auto blockSize : { 1, 3 })
            EXPECT_TRUE (sameBitsFrom (renderInBlocks (blockSize), reference, 64)) << c.name << ", blocks of " << blockSize;
    }
}
