#include "bench/ThreadTime.h"
#include "bench/Scenarios.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace
{
using lantern::bench::Scenario;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

using lantern::bench::threadSeconds;

// Renders seconds of audio through processBlock and returns render time / audio time in percent.
double measure (const Scenario& scenario, double seconds)
{
    std::unique_ptr<juce::AudioProcessor> owned (createPluginFilter());
    auto& processor = *dynamic_cast<LanternAudioProcessor*> (owned.get());
    processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    scenario.setUp (processor);

    juce::AudioBuffer<float> buffer (2, blockSize);
    const auto blocks = (int) (seconds * sampleRate / blockSize);

    // Warm up so that first-block work does not count.
    for (int b = 0; b < 16; ++b)
    {
        juce::MidiBuffer midi;
        scenario.perBlock (processor, b, midi);
        processor.processBlock (buffer, midi);
    }

    // Thread CPU time, so that other processes on a busy machine do not count as render cost.
    const auto start = threadSeconds();
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        scenario.perBlock (processor, b, midi);
        processor.processBlock (buffer, midi);
    }
    const auto elapsed = threadSeconds() - start;
    return elapsed / (blocks * blockSize / sampleRate) * 100.0;
}
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;

    std::printf ("Lantern render cost at %.0f Hz, %d-sample blocks (%% of one core in real time)\n", sampleRate, blockSize);
    // LANTERN_BENCH_SECONDS shortens the runs, for profilers that slow the program down.
    const auto seconds = juce::jmax (0.1, juce::SystemStats::getEnvironmentVariable ("LANTERN_BENCH_SECONDS", "10").getDoubleValue());

    // LANTERN_BENCH_SCENARIO picks one scenario by its number (from 1).
    const auto only = juce::SystemStats::getEnvironmentVariable ("LANTERN_BENCH_SCENARIO", "0").getIntValue();
    int number = 0;

    for (const auto& scenario : lantern::bench::scenarios())
    {
        if (++number != only && only > 0)
            continue;

        // The best of three runs: the least disturbed one.
        auto best = measure (scenario, seconds);
        for (int run = 0; run < 2; ++run)
            best = std::min (best, measure (scenario, seconds));
        std::printf ("  %-48s %7.3f %%\n", scenario.name, best);
    }

    return 0;
}
