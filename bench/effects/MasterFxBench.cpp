// The master effects alone over a stereo signal, each setting in thread time: what the chain costs
// per stereo sample, apart from the voice in front of it.
#include "bench/ThreadTime.h"
#include "dsp/MasterFxChain.h"
#include "processor/LanternAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace
{
using lantern::dsp::MasterFxChain;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// values are applied on top of the chain's defaults; perBlock is left empty for fixed settings.
struct Setting
{
    const char* name;
    std::vector<std::pair<const char*, float>> values;
    // Called before each block, for settings that move.
    std::function<void (LanternAudioProcessor&, int block)> perBlock;
};

// Same conversion as setParameter in Scenarios.h: plain units to 0..1, and unknown ids are
// skipped.
void set (LanternAudioProcessor& p, const char* id, float plain)
{
    if (auto* parameter = p.getValueTreeState().getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// Nanoseconds per stereo sample, the best of five runs of the given seconds.
double measure (const Setting& setting, double seconds)
{
    // A fresh processor for each setting. Only its parameter state is used, which is why
    // prepareToPlay is not called; the chain below is prepared on its own.
    std::unique_ptr<juce::AudioProcessor> owned (createPluginFilter());
    auto& processor = *dynamic_cast<LanternAudioProcessor*> (owned.get());
    // Puts every chain parameter at its default, so that among them only the setting's values
    // differ.
    for (const auto* id : MasterFxChain::parameterIds)
        if (auto* parameter = processor.getValueTreeState().getParameter (id))
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
    for (const auto& [id, value] : setting.values)
        set (processor, id, value);

    auto best = 1.0e30;
    for (int run = 0; run < 5; ++run)
    {
        // A new chain each run, so no delay or reverb tail from the previous run carries over.
        MasterFxChain chain;
        chain.bindParameters (processor.getValueTreeState());
        chain.prepare (sampleRate);
        chain.updateParameters();
        chain.reset();

        juce::AudioBuffer<float> buffer (2, blockSize);
        // 4 s by default gives 375 blocks.
        const auto blocks = (int) (seconds * sampleRate / blockSize);
        auto phase = 0.0f;
        auto sink = 0.0f;
        double elapsed = 0.0;

        for (int b = 0; b < blocks; ++b)
        {
            // A decaying tone burst every quarter second, so that tails ring and die away.
            for (int i = 0; i < blockSize; ++i)
            {
                // t restarts every 12000 samples, which is a quarter second at 48 kHz. The
                // envelope halves about every 866 samples and falls to about 7e-5 at the end of
                // the cycle. The phase step of 0.0317 rad per sample is roughly a 242 Hz tone.
                const auto t = (float) ((b * blockSize + i) % 12000);
                phase += 0.0317f;
                const auto envelope = std::exp (-t * 0.0008f);
                buffer.setSample (0, i, 0.8f * envelope * std::sin (phase));
                buffer.setSample (1, i, 0.8f * envelope * std::sin (phase * 1.01f + 0.3f));
            }
            // Outside the timed part. The moved value reaches the chain through updateParameters,
            // which is timed.
            if (setting.perBlock)
                setting.perBlock (processor, b);

            // Only parameter reading and processing are timed; building the input is off the
            // clock.
            const auto start = lantern::bench::threadSeconds();
            chain.updateParameters();
            chain.process (buffer);
            elapsed += lantern::bench::threadSeconds() - start;
            // The samples read into sink keep the output in use. A run whose sink is not finite is
            // left out of best.
            sink += buffer.getSample (0, 7) + buffer.getSample (1, blockSize - 1);
        }

        // If no run stays finite, the 1e30 sentinel is what gets returned and printed.
        if (std::isfinite (sink))
            best = std::min (best, elapsed / (blocks * blockSize) * 1.0e9);
    }
    return best;
}
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto seconds = juce::jmax (0.1, juce::SystemStats::getEnvironmentVariable ("LANTERN_BENCH_SECONDS", "4").getDoubleValue());

    // In the moving delay setting, delayTimeMs switches between 120 and 333 ms every 20 blocks
    // (10240 samples, about 213 ms).
    const std::vector<Setting> settings {
        { "output gain and limiter", { { "limiterEnable", 1 } }, {} },
        { "delay", { { "delayEnable", 1 }, { "delayTimeMs", 180 }, { "delayFeedback", 0.5f } }, {} },
        { "ping-pong delay, time moving", { { "delayEnable", 1 }, { "delayPingPong", 1 }, { "delayFeedback", 0.6f } },
          [] (LanternAudioProcessor& p, int block) { set (p, "delayTimeMs", block % 40 < 20 ? 120.0f : 333.0f); } },
        { "reverb", { { "reverbEnable", 1 }, { "reverbMix", 0.35f } }, {} },
        { "crusher, jitter and dither", { { "crushEnable", 1 }, { "crushBits", 10 }, { "crushJitter", 0.3f }, { "crushDither", 1 } }, {} },
        { "every effect, as the heavy patch",
          { { "delayEnable", 1 }, { "delayTimeMs", 180 }, { "delayFeedback", 0.5f }, { "reverbEnable", 1 }, { "reverbMix", 0.35f },
            { "crushEnable", 1 }, { "crushBits", 10 }, { "crushJitter", 0.3f }, { "crushDither", 1 }, { "limiterEnable", 1 } },
          {} },
    };

    std::printf ("Master effects at %.0f Hz, %d-sample blocks (ns per stereo sample)\n", sampleRate, blockSize);
    for (const auto& setting : settings)
        std::printf ("  %-40s %7.2f\n", setting.name, measure (setting, seconds));

    return 0;
}
