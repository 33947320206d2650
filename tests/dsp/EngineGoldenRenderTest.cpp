#include "support/ProcessorHarness.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>

using lantern::test::ProcessorHarness;

namespace
{
// FNV-1a over the raw bits of every output sample: any change in any sample, however small,
// moves the hash. Guards optimisations that must leave the sound bit for bit as it was.
struct BitHash
{
    void add (float x)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        for (int byte = 0; byte < 4; ++byte)
        {
            value ^= (bits >> (8 * byte)) & 0xffu;
            value *= 0x100000001b3ull;
        }
    }

    std::uint64_t value = 0xcbf29ce484222325ull;
};

void apply (ProcessorHarness& host, std::initializer_list<std::pair<const char*, float>> settings)
{
    for (const auto& [id, value] : settings)
        host.setParameter (id, value);
}

// Every stage and effect on, the diode filter resonating and swept by envelope and LFO.
void setHeavyPatch (ProcessorHarness& host)
{
    apply (host, {
        { "osc1Wave", 5 }, { "osc2Wave", 0 }, { "osc1DcwDepth", 0.7f }, { "osc2DcwDepth", 0.5f },
        { "osc2Level", -4 }, { "osc2Detune", 14 }, { "stereoWidth", 0.7f }, { "oscDrift", 0.3f },
        { "subLevel", -8 }, { "subMode", 1 }, { "noiseLevel", -24 }, { "noiseColour", 1 }, { "noiseRouting", 0.5f },
        { "filterModel", 1 }, { "filterCutoff", 1200 }, { "filterReso", 0.7f }, { "filterEnvAmount", 24 },
        { "drive", 12 }, { "driveMode", 1 }, { "drivePosition", 0 }, { "driveAutoMakeup", 1 },
        { "feedbackAmount", 0.6f }, { "feedbackTone", 3000 },
        { "mbdEnable", 1 }, { "mbdLowAmount", 6 }, { "mbdMidAmount", 10 }, { "mbdHighAmount", 4 },
        { "modFxEnable", 1 }, { "modFxMode", 2 }, { "modFxDepth", 0.7f }, { "modFxFeedback", 0.5f },
        { "postEqEnable", 1 }, { "postEqTilt", 3 }, { "postEqNotchDepth", 0.6f },
        { "delayEnable", 1 }, { "delayTimeMs", 180 }, { "delayFeedback", 0.5f },
        { "reverbEnable", 1 }, { "reverbMix", 0.35f },
        { "crushEnable", 1 }, { "crushBits", 10 }, { "crushJitter", 0.3f }, { "crushDither", 1 },
        { "limiterEnable", 1 },
        { "lfo1Rate", 4 }, { "lfo1Depth", 0.8f }, { "mod2Source", 5 }, { "mod2Target1Dest", 1 }, { "mod2Target1Depth", 0.3f },
    });
}

// Renders numBlocks blocks of 512 with a stepping phrase; perBlock may change parameters between blocks.
std::uint64_t renderHash (ProcessorHarness& host, int numBlocks, const std::function<void (int)>& perBlock = {})
{
    static constexpr int notes[] = { 36, 43, 48, 39 };
    BitHash hash;

    for (int block = 0; block < numBlocks; ++block)
    {
        if (perBlock)
            perBlock (block);

        juce::MidiBuffer midi;
        const auto step = block / 12;
        if (block % 12 == 0)
        {
            if (step > 0)
                midi.addEvent (juce::MidiMessage::noteOff (1, notes[(step - 1) % 4]), 100);
            midi.addEvent (juce::MidiMessage::noteOn (1, notes[step % 4], 0.9f), 32);
        }

        const auto& out = host.process (512, midi);
        for (int i = 0; i < 512; ++i)
            for (int ch = 0; ch < out.getNumChannels(); ++ch)
                hash.add (out.getSample (ch, i));
    }

    return hash.value;
}
} // namespace

TEST (EngineGoldenRender, HeavyPatchMatchesItsBitExactHash)
{
    ProcessorHarness host (48000.0, 512);
    setHeavyPatch (host);
    EXPECT_EQ (renderHash (host, 94), 394792453670636912ull) << "heavy patch";
}

TEST (EngineGoldenRender, InitPatchMatchesItsBitExactHash)
{
    ProcessorHarness host (48000.0, 512);
    EXPECT_EQ (renderHash (host, 94), 7203316577326777361ull) << "init patch";
}

TEST (EngineGoldenRender, StagesSwitchedOnAndOffMatchTheirBitExactHash)
{
    // Effects, resonance and the multiband stage toggled while the phrase plays: a stage that is
    // off must come back exactly as it would have without any shortcut taken while it was off.
    ProcessorHarness host (48000.0, 512);
    setHeavyPatch (host);
    const auto hash = renderHash (host, 120, [&host] (int block)
    {
        const auto on = [block] (int period, int phase) { return ((block + phase) / period) % 2 == 0 ? 1.0f : 0.0f; };
        host.setParameter ("reverbEnable", on (7, 0));
        host.setParameter ("delayEnable", on (9, 3));
        host.setParameter ("modFxEnable", on (5, 1));
        host.setParameter ("postEqEnable", on (11, 2));
        host.setParameter ("crushEnable", on (6, 4));
        host.setParameter ("mbdEnable", on (8, 5));
        host.setParameter ("limiterEnable", on (10, 0));
        host.setParameter ("filterReso", on (4, 1) * 0.7f);
        host.setParameter ("filterModel", (float) ((block / 13) % 4));
        host.setParameter ("drive", on (6, 2) * 12.0f);
        host.setParameter ("noiseLevel", on (5, 3) > 0.0f ? -24.0f : -100.0f);
    });
    EXPECT_EQ (hash, 15002702013215199606ull) << "toggled stages";
}

TEST (EngineGoldenRender, InitPatchWithReverbSwitchedOnLateMatchesItsBitExactHash)
{
    // The reverb sits switched off through the first second, then comes in on a playing phrase.
    ProcessorHarness host (48000.0, 512);
    const auto hash = renderHash (host, 140, [&host] (int block)
    {
        if (block == 100)
            host.setParameter ("reverbEnable", 1.0f);
    });
    EXPECT_EQ (hash, 6768785605631650325ull) << "reverb switched on late";
}
