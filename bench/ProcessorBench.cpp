#include "bench/HeavyPatch.h"
#include "processor/LanternAudioProcessor.h"

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>


namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct Scenario
{
    const char* name;
    std::function<void (LanternAudioProcessor&)> setUp;
    std::function<void (LanternAudioProcessor&, int block, juce::MidiBuffer&)> perBlock;
};

double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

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

void setParameter (LanternAudioProcessor& p, const char* id, float plain)
{
    if (auto* parameter = p.getValueTreeState().getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;

    const Scenario scenarios[] = {
        { "init patch, held note",
          [] (LanternAudioProcessor&) {},
          [] (LanternAudioProcessor&, int block, juce::MidiBuffer& midi)
          {
              if (block == 0)
                  midi.addEvent (juce::MidiMessage::noteOn (1, 48, 0.8f), 0);
          } },
        { "busy voice: sync, morph, width, drift, legato",
          [] (LanternAudioProcessor& p)
          {
              const std::pair<const char*, float> settings[] = {
                  { "osc1Wave", 5 }, { "osc2Wave", 9 }, { "osc1DcwDepth", 0.8f }, { "osc2DcwDepth", 0.6f },
                  { "osc2Level", -3 }, { "osc2Detune", 12 }, { "syncOsc2", 1 }, { "pdMorphAmount", 0.4f },
                  { "stereoWidth", 0.8f }, { "oscDrift", 0.6f }, { "subLevel", -6 }, { "subMode", 1 },
                  { "subDcwDepth", 0.5f }, { "lfo1Rate", 12 }, { "lfo1Depth", 0.8f }, { "glideTime", 0.15f },
                  { "legato", 1 }, { "osc1PulseWidth", 0.3f }, { "reeseBeat", 1.5f }, { "mod2Source", 5 },
                  { "mod2Target1Dest", 1 }, { "mod2Target1Depth", 0.3f }, { "mod2Target2Dest", 4 },
                  { "mod2Target2Depth", 0.2f },
              };
              for (const auto& [id, value] : settings)
                  setParameter (p, id, value);
          },
          [] (LanternAudioProcessor&, int block, juce::MidiBuffer& midi)
          {
              // Overlapping notes every eighth of a second: legato steps that glide.
              static constexpr int notes[] = { 36, 43, 48, 39 };
              const auto step = block / 12;
              if (block % 12 == 0)
              {
                  midi.addEvent (juce::MidiMessage::noteOn (1, notes[step % 4], 0.9f), 0);
                  if (step > 0)
                      midi.addEvent (juce::MidiMessage::noteOff (1, notes[(step - 1) % 4]), 64);
              }
          } },
        { "heavy: every stage and effect on",
          [] (LanternAudioProcessor& p)
          {
              for (const auto& [id, value] : lantern::bench::heavyPatch)
                  setParameter (p, id, value);
          },
          [] (LanternAudioProcessor&, int block, juce::MidiBuffer& midi)
          {
              static constexpr int notes[] = { 36, 43, 48, 39 };
              const auto step = block / 24;
              if (block % 24 == 0)
              {
                  if (step > 0)
                      midi.addEvent (juce::MidiMessage::noteOff (1, notes[(step - 1) % 4]), 0);
                  midi.addEvent (juce::MidiMessage::noteOn (1, notes[step % 4], 0.9f), 32);
              }
          } },
        { "switching filter model, drive shape and position",
          [] (LanternAudioProcessor& p)
          {
              const std::pair<const char*, float> settings[] = {
                  { "osc1Wave", 5 }, { "osc1DcwDepth", 0.7f }, { "filterCutoff", 1500 }, { "filterReso", 0.5f },
                  { "drive", 10 }, { "feedbackAmount", 0.4f },
              };
              for (const auto& [id, value] : settings)
                  setParameter (p, id, value);
          },
          [] (LanternAudioProcessor& p, int block, juce::MidiBuffer& midi)
          {
              if (block == 0)
                  midi.addEvent (juce::MidiMessage::noteOn (1, 40, 0.9f), 0);

              // A change every fourth block (43 ms): each one runs a 5 ms crossfade.
              if (block % 4 == 0)
              {
                  const auto change = block / 4;
                  setParameter (p, "filterModel", (float) (change % 4));
                  setParameter (p, "driveMode", (float) ((change / 2) % 3));
                  setParameter (p, "drivePosition", (float) ((change / 3) % 2));
              }
          } },
    };

    std::printf ("Lantern render cost at %.0f Hz, %d-sample blocks (%% of one core in real time)\n", sampleRate, blockSize);
    // LANTERN_BENCH_SECONDS shortens the runs, for profilers that slow the program down.
    const auto seconds = juce::jmax (0.1, juce::SystemStats::getEnvironmentVariable ("LANTERN_BENCH_SECONDS", "10").getDoubleValue());

    // LANTERN_BENCH_SCENARIO picks one scenario by its number (from 1).
    const auto only = juce::SystemStats::getEnvironmentVariable ("LANTERN_BENCH_SCENARIO", "0").getIntValue();
    int number = 0;

    for (const auto& scenario : scenarios)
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
