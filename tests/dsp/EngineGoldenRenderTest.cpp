#include "bench/HeavyPatch.h"
#include "support/ProcessorHarness.h"

#include <cstdint>
#include <cstring>
#include <functional>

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

void setHeavyPatch (ProcessorHarness& host)
{
    for (const auto& [id, value] : lantern::bench::heavyPatch)
        host.setParameter (id, value);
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
