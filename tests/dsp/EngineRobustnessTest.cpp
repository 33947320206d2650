#include "support/ProcessorHarness.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using lantern::test::ProcessorHarness;

namespace
{
float ceilingGainOf (ProcessorHarness& host)
{
    const auto db = host.processor.getValueTreeState().getRawParameterValue ("limiterCeilingDb")->load();
    return std::pow (10.0f, db / 20.0f);
}

bool limiterOn (ProcessorHarness& host)
{
    return host.processor.getValueTreeState().getRawParameterValue ("limiterEnable")->load() > 0.5f;
}

// Every parameter to a random normalised value, as a host randomiser or a corrupt automation lane
// would leave it.
void randomisePatch (ProcessorHarness& host, juce::Random& random)
{
    for (auto* parameter : host.processor.getParameters())
        parameter->setValueNotifyingHost (random.nextFloat());
}

// A busy but stable patch: every stage and effect on, with modulation moving the filter.
void setBusyPatch (ProcessorHarness& host)
{
    const std::pair<const char*, float> settings[] = {
        { "osc1Wave", 5.0f }, { "osc1DcwDepth", 0.7f }, { "osc2Wave", 0.0f }, { "osc2Level", -6.0f },
        { "osc2DcwDepth", 0.9f }, { "osc2Detune", 9.0f }, { "stereoWidth", 0.6f }, { "oscDrift", 0.4f },
        { "subLevel", -12.0f }, { "noiseLevel", -30.0f }, { "noiseColour", 1.0f },
        { "drive", 9.0f }, { "driveMode", 1.0f }, { "feedbackAmount", 0.5f },
        { "filterModel", 1.0f }, { "filterCutoff", 900.0f }, { "filterReso", 0.6f }, { "filterEnvAmount", 24.0f },
        { "mbdEnable", 1.0f }, { "mbdMidAmount", 8.0f },
        { "lfo1Depth", 1.0f }, { "lfo1Rate", 3.0f },
        { "mod2Source", 5.0f }, { "mod2Target1Dest", 1.0f }, { "mod2Target1Depth", 0.3f },
        { "mod3Source", 11.0f }, { "mod3Target1Dest", 23.0f }, { "mod3Target1Depth", 0.5f },
        { "modFxEnable", 1.0f }, { "modFxMode", 2.0f }, { "modFxFeedback", 0.6f },
        { "postEqEnable", 1.0f }, { "postEqTilt", 3.0f }, { "postEqNotchDepth", 0.5f },
        { "delayEnable", 1.0f }, { "delayTimeMs", 120.0f }, { "reverbEnable", 1.0f }, { "reverbMix", 0.4f },
        { "crushEnable", 1.0f }, { "crushBits", 8.0f }, { "crushJitter", 0.5f }, { "crushDither", 1.0f },
    };

    for (const auto& [id, value] : settings)
        host.setParameter (id, value);
}

// A phrase of overlapping notes, a bend and a controller sweep, rendered in blocks of blockSize.
std::vector<float> renderPhrase (ProcessorHarness& host, int numSamples, int blockSize)
{
    std::vector<float> out;
    out.reserve ((size_t) numSamples * 2);
    const int notes[] = { 45, 52, 57, 48 };

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto length = std::min (blockSize, numSamples - start);
        juce::MidiBuffer midi;

        for (int i = 0; i < length; ++i)
        {
            const auto t = start + i;
            if (t == 0)
                midi.addEvent (juce::MidiMessage::pitchWheel (1, 8192), i);
            if (t % 2400 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, notes[(t / 2400) % 4], (uint8_t) (40 + (t / 2400) * 11 % 87)), i);
            if (t % 2400 == 1800 && (t / 2400) % 2 == 1)
                midi.addEvent (juce::MidiMessage::noteOff (1, notes[(t / 2400 - 1) % 4]), i);
            if (t % 1000 == 500)
                midi.addEvent (juce::MidiMessage::pitchWheel (1, (t * 37) % 16384), i);
        }

        const auto& block = host.process (length, midi);
        for (int i = 0; i < length; ++i)
        {
            out.push_back (block.getSample (0, i));
            out.push_back (block.getSample (1, i));
        }
    }

    return out;
}
} // namespace

TEST (EngineRobustness, RandomPatchesStayFiniteAndUnderTheLimiterCeiling)
{
    struct Case { double rate; int blockSize; int rounds; int samplesPerRound; };
    const Case cases[] = {
        { 44100.0, 1, 3, 2205 }, { 48000.0, 31, 8, 6000 }, { 96000.0, 512, 10, 12000 },
        { 44100.0, 2048, 10, 8192 }, { 48000.0, 512, 40, 6000 },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness host (c.rate, c.blockSize);
        juce::Random random ((juce::int64) c.rate * 7919 + c.blockSize);

        for (int round = 0; round < c.rounds; ++round)
        {
            randomisePatch (host, random);

            // Most fully random patches are silent (low levels, slow attacks, an empty pattern);
            // three rounds in four keep the voice audible so the stages are exercised with signal.
            if (round % 4 != 3)
            {
                host.setParameter ("performMode", 0.0f);
                host.setParameter ("outputGain", random.nextFloat() * 12.0f - 6.0f);
                host.setParameter ("osc1Level", random.nextFloat() * -12.0f);
                host.setParameter ("ampAttack", random.nextFloat() * 0.02f);
                host.setParameter ("ampSustain", 0.5f + random.nextFloat() * 0.5f);
                host.setParameter ("filterCutoff", 500.0f + random.nextFloat() * 15000.0f);
            }
            // Half the rounds with the limiter on, so the ceiling is checked as often as the raw path.
            host.setParameter ("limiterEnable", round % 2 == 0 ? 1.0f : 0.0f);
            const auto ceiling = ceilingGainOf (host);
            const auto limited = limiterOn (host);

            int held[3] = { random.nextInt ({ 24, 100 }), random.nextInt ({ 24, 100 }), random.nextInt ({ 24, 100 }) };
            juce::MidiBuffer midi;
            for (int n = 0; n < 3; ++n)
                midi.addEvent (juce::MidiMessage::noteOn (1, held[n], (uint8_t) random.nextInt ({ 1, 128 })),
                               std::min (n * 7, c.blockSize - 1));

            for (int start = 0; start < c.samplesPerRound; start += c.blockSize)
            {
                const auto length = std::min (c.blockSize, c.samplesPerRound - start);

                // A moving note sequence over the held chord, with the wheels and pressure moving too.
                if (start > 0 && (start / c.blockSize) % std::max (1, 1500 / c.blockSize) == 0)
                {
                    const auto n = random.nextInt (3);
                    midi.addEvent (juce::MidiMessage::noteOff (1, held[n]), 0);
                    held[n] = random.nextInt ({ 0, 128 });
                    midi.addEvent (juce::MidiMessage::noteOn (1, held[n], (uint8_t) random.nextInt ({ 1, 128 })), length - 1);
                    midi.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), length / 2);
                    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, random.nextInt (128)), length / 2);
                    midi.addEvent (juce::MidiMessage::channelPressureChange (1, random.nextInt (128)), length / 2);
                }

                const auto& out = host.process (length, midi);
                midi.clear();

                for (int ch = 0; ch < out.getNumChannels(); ++ch)
                {
                    for (int i = 0; i < length; ++i)
                    {
                        const auto x = out.getSample (ch, i);
                        ASSERT_TRUE (std::isfinite (x)) << c.rate << " Hz, block " << c.blockSize << ", round " << round << ", sample " << start + i;
                        if (limited)
                        {
                            ASSERT_LE (std::abs (x), ceiling) << c.rate << " Hz, block " << c.blockSize << ", round " << round << ", sample " << start + i;
                        }
                    }
                }
            }

            ASSERT_TRUE (std::isfinite (host.processor.getEngine().getOutputLevelDb())) << c.rate << " " << c.blockSize;
        }

        // Whatever the sweep did, no state may hold a non-finite value afterwards: without a reset,
        // the init patch plays its note at its usual level (a full-scale cosine less 6 dB).
        host.processor.loadInitPreset();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
        float peak = 0.0f;
        for (int start = 0; start < (int) c.rate / 2; start += c.blockSize)
        {
            const auto length = std::min (c.blockSize, (int) c.rate / 2 - start);
            const auto& out = host.process (length, midi);
            midi.clear();
            if (start >= (int) c.rate / 4)
                peak = std::max (peak, out.getMagnitude (0, length));
        }
        EXPECT_NEAR (peak, 0.5f, 0.02f) << c.rate << " Hz, block " << c.blockSize;
    }
}

TEST (EngineRobustness, BusyPatchRendersIdenticallyAfterPrepare)
{
    // The first render leaves settings behind (waveforms, modes) that a prepare keeps on purpose;
    // from then on every render after a prepare must be the same, so no signal state survives it.
    ProcessorHarness host (48000.0, 512);
    setBusyPatch (host);
    renderPhrase (host, 24000, 512);

    host.prepare (48000.0, 512);
    const auto first = renderPhrase (host, 24000, 512);
    host.prepare (48000.0, 512);
    const auto second = renderPhrase (host, 24000, 512);
    EXPECT_TRUE (first == second) << "a render after prepare depends on the one before";

    // Where the host cuts its blocks changes only where chunks start, so the same phrase in other
    // block sizes stays within rounding of the smoothers' per-chunk targets.
    host.prepare (48000.0, 512);
    const auto third = renderPhrase (host, 24000, 300);
    ASSERT_EQ (first.size(), third.size());
    double largest = 0.0;
    for (size_t i = 0; i < first.size(); ++i)
        largest = std::max (largest, (double) std::abs (first[i] - third[i]));
    EXPECT_LT (largest, 1.0e-4) << "block size changed the render";
}

TEST (EngineRobustness, AnyHostRateRendersFiniteOutput)
{
    // A host may prepare with a rate of 0 (or worse) before it knows better, or with extreme rates;
    // every stage must then run without dividing by zero or inverting a range.
    for (const auto rate : { 0.0, -48000.0, 1.0, 500.0, 8000.0, 384000.0 })
    {
        ProcessorHarness host (rate, 256);
        for (const auto* id : { "mbdEnable", "modFxEnable", "postEqEnable", "delayEnable", "reverbEnable", "crushEnable" })
            host.setParameter (id, 1.0f);
        host.setParameter ("feedbackAmount", 0.5f);
        host.setParameter ("drive", 12.0f);
        host.setParameter ("postEqNotchDepth", 1.0f);
        host.processor.queueNoteOn (60, 1.0f);

        for (int block = 0; block < 40; ++block)
        {
            const auto& out = host.process (256);
            for (int ch = 0; ch < out.getNumChannels(); ++ch)
                for (int i = 0; i < 256; ++i)
                    ASSERT_TRUE (std::isfinite (out.getSample (ch, i))) << rate << " Hz, block " << block;
        }

        EXPECT_TRUE (std::isfinite (host.processor.getEngine().getOutputLevelDb())) << rate;
    }
}
