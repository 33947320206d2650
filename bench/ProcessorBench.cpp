#include "processor/LanternAudioProcessor.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>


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

    const auto start = std::chrono::steady_clock::now();
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        scenario.perBlock (processor, b, midi);
        processor.processBlock (buffer, midi);
    }
    const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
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
    };

    std::printf ("Lantern render cost at %.0f Hz, %d-sample blocks (%% of one core in real time)\n", sampleRate, blockSize);
    for (const auto& scenario : scenarios)
        std::printf ("  %-40s %7.3f %%\n", scenario.name, measure (scenario, 10.0));

    juce::ignoreUnused (setParameter);
    return 0;
}
