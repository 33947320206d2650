#include "bench/ThreadTime.h"
#include "processor/LanternAudioProcessor.h"

#include <algorithm>
#include <cstdio>
#include <memory>

// Every factory program played the same way: a held note and its release at a low and a middle
// key. Each program's cost is printed on its own line, so that one program growing slower cannot
// hide behind the others in an average; the total follows. The lines are tab-separated for
// compare-programs.py, which alternates two builds on one core (see README.md).
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int keys[] = { 36, 60 };

struct Phrase
{
    int heldBlocks, releaseBlocks;
};

// Plays the phrase once: every key held, then released and left to ring.
void play (LanternAudioProcessor& processor, juce::AudioBuffer<float>& buffer, const Phrase& phrase)
{
    for (const auto key : keys)
    {
        for (int b = 0; b < phrase.heldBlocks + phrase.releaseBlocks; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, key, 0.8f), 0);
            if (b == phrase.heldBlocks)
                midi.addEvent (juce::MidiMessage::noteOff (1, key), 0);
            processor.processBlock (buffer, midi);
        }
    }
}

// The thread's CPU seconds for the phrase on the given program: the least of runs rounds, after
// one untimed round that takes first-block work and cold caches out of the count.
double measure (int program, const Phrase& phrase, int runs)
{
    std::unique_ptr<juce::AudioProcessor> owned (createPluginFilter());
    auto& processor = *dynamic_cast<LanternAudioProcessor*> (owned.get());
    processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    processor.setCurrentProgram (program);

    juce::AudioBuffer<float> buffer (2, blockSize);
    play (processor, buffer, phrase);

    auto best = 1.0e30;
    for (int run = 0; run < runs; ++run)
    {
        const auto start = lantern::bench::threadSeconds();
        play (processor, buffer, phrase);
        best = std::min (best, lantern::bench::threadSeconds() - start);
    }
    return best;
}
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto setting = [] (const char* name, const char* fallback)
    { return juce::SystemStats::getEnvironmentVariable (name, fallback).getDoubleValue(); };

    // LANTERN_BENCH_SECONDS: how long each key is held and then rings after its release.
    const auto seconds = juce::jmax (0.05, setting ("LANTERN_BENCH_SECONDS", "1"));
    const auto runs = juce::jmax (1, (int) setting ("LANTERN_BENCH_RUNS", "3"));
    const auto blocks = juce::jmax (1, (int) (seconds * sampleRate / blockSize));
    const Phrase phrase { blocks, blocks };
    const auto audioSeconds = (double) (2 * blocks * blockSize) * (double) std::size (keys) / sampleRate;
    // LANTERN_BENCH_PROGRAMS: only the programs whose names contain this text.
    const auto only = juce::SystemStats::getEnvironmentVariable ("LANTERN_BENCH_PROGRAMS", {});

    std::unique_ptr<juce::AudioProcessor> names (createPluginFilter());
    std::printf ("# factory programs at %.0f Hz, %d-sample blocks: keys %d and %d held %.2f s, then %.2f s of release\n",
                 sampleRate, blockSize, keys[0], keys[1], blocks * blockSize / sampleRate, blocks * blockSize / sampleRate);
    std::printf ("# program\tname\tCPU ms\t%% of one core\n");

    auto total = 0.0;
    for (int program = 0; program < names->getNumPrograms(); ++program)
    {
        const auto name = names->getProgramName (program);
        if (only.isNotEmpty() && ! name.containsIgnoreCase (only))
            continue;

        const auto cost = measure (program, phrase, runs);
        total += cost;
        std::printf ("%d\t%s\t%.3f\t%.3f\n", program, name.toRawUTF8(), cost * 1000.0, cost / audioSeconds * 100.0);
        std::fflush (stdout);
    }
    std::printf ("total\tall programs\t%.3f\n", total * 1000.0);
    return 0;
}
