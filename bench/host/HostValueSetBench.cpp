// What a validator's rounds of random values cost on its message thread, through the built VST3
// bundle in JUCE's own host: every automatable parameter but the bypass set to a random value, once
// as drawn (stepped parameters left between their steps) and once with the same values moved onto
// their steps. A value the plug-in answers with a values-changed restart makes the host re-read
// every parameter it has, so the two should cost about the same only when such answers are rare.
#include "bench/ThreadTime.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace juce
{
// JUCE's own message-queue step (juce_events, platform messaging); not in its public headers.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using lantern::bench::threadSeconds;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr juce::int64 seed = 0x1a27e4;

// What the host hears back while the values are set: a restart ends in updateHostDisplay with the
// parameter info changed, and every parameter it re-reads calls its value-changed listeners.
struct HostSideCounts final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++valueCallbacks; }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.parameterInfoChanged)
            ++restarts;
    }

    long long valueCallbacks = 0;
    long long restarts = 0;
};

struct Run
{
    double seconds = 0.0;
    long long valueCallbacks = 0;
    long long restarts = 0;
    // The parameters whose value the plug-in answered with a restart at least once.
    juce::StringArray answeredWithRestart;
};

// The value on the parameter's nearest step; continuous parameters keep theirs.
float ontoStep (const juce::AudioProcessorParameter& parameter, float value)
{
    const auto steps = parameter.getNumSteps();
    if (! parameter.isDiscrete() || steps < 2)
        return value;

    const auto last = (float) (steps - 1);
    return std::round (value * last) / last;
}

std::unique_ptr<juce::AudioPluginInstance> loadLantern (juce::VST3PluginFormat& format)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, LANTERN_VST3_BUNDLE);
    if (types.isEmpty())
        return {};

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    if (instance == nullptr)
        std::fprintf (stderr, "%s\n", error.toRawUTF8());
    return instance;
}

class Bench
{
public:
    explicit Bench (juce::AudioPluginInstance& p) : plugin (p)
    {
        for (auto* parameter : plugin.getParameters())
            if (parameter != plugin.getBypassParameter() && parameter->isAutomatable())
                parameters.add (parameter);

        answeredWithRestart.resize ((size_t) parameters.size());
        plugin.getStateInformation (startState);
        plugin.addListener (&counts);
    }

    ~Bench() { plugin.removeListener (&counts); }

    const juce::Array<juce::AudioProcessorParameter*>& set() const { return parameters; }

    // Every run starts from the same state and draws the same values.
    Run run (int rounds, bool onSteps)
    {
        plugin.setStateInformation (startState.getData(), (int) startState.getSize());
        juce::Random random (seed);
        counts = {};

        std::fill (answeredWithRestart.begin(), answeredWithRestart.end(), false);

        const auto start = threadSeconds();
        for (int round = 0; round < rounds; ++round)
        {
            for (int i = 0; i < parameters.size(); ++i)
            {
                auto* parameter = parameters.getUnchecked (i);
                const auto value = random.nextFloat();
                const auto restartsBefore = counts.restarts;
                // On the message thread the host hands the value to the controller inside this call,
                // so the plug-in's answer lands in the timed part; from any other thread it would wait
                // in the host's parameter dispatcher for its 60 Hz timer, and no restart would show.
                parameter->setValueNotifyingHost (onSteps ? ontoStep (*parameter, value) : value);
                answeredWithRestart[(size_t) i] = answeredWithRestart[(size_t) i] || counts.restarts != restartsBefore;
            }

            // A turn of the host's loop between rounds: answers the plug-in leaves for it land here.
            juce::dispatchNextMessageOnSystemQueue (true);
        }
        const auto elapsed = threadSeconds() - start;

        Run result { elapsed, counts.valueCallbacks, counts.restarts, {} };
        for (int i = 0; i < parameters.size(); ++i)
            if (answeredWithRestart[(size_t) i])
                result.answeredWithRestart.add (parameters[i]->getName (64));
        return result;
    }

private:
    juce::AudioPluginInstance& plugin;
    juce::Array<juce::AudioProcessorParameter*> parameters;
    juce::MemoryBlock startState;
    HostSideCounts counts;
    std::vector<bool> answeredWithRestart;
};
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;

    // LANTERN_BENCH_ROUNDS sets the rounds per run, LANTERN_BENCH_RUNS the runs of each case.
    const auto rounds = juce::jmax (1, juce::SystemStats::getEnvironmentVariable ("LANTERN_BENCH_ROUNDS", "500").getIntValue());
    const auto runs = juce::jmax (1, juce::SystemStats::getEnvironmentVariable ("LANTERN_BENCH_RUNS", "3").getIntValue());

    juce::VST3PluginFormat format;
    auto plugin = loadLantern (format);
    if (plugin == nullptr)
    {
        std::fprintf (stderr, "could not load %s\n", LANTERN_VST3_BUNDLE);
        return 1;
    }

    // A validator prepares the plug-in before its tests; no audio runs meanwhile here.
    plugin->prepareToPlay (sampleRate, blockSize);

    Bench bench (*plugin);
    const auto& parameters = bench.set();
    const auto stepped = std::count_if (parameters.begin(), parameters.end(), [] (auto* p) { return p->isDiscrete(); });

    std::printf ("Host value sets through the VST3 bundle, %d rounds of %d parameters (%d stepped) of the host's %d,\n"
                 "on the host's message thread; thread time, the best of %d runs\n",
                 rounds, parameters.size(), (int) stepped, plugin->getParameters().size(), runs);

    struct Case
    {
        const char* name;
        bool onSteps;
        Run best {};
    };
    Case cases[] = { { "between steps", false }, { "on steps", true } };

    // The cases alternate, so that a change of the machine's load falls on both alike.
    for (int r = 0; r < runs; ++r)
        for (auto& c : cases)
            if (const auto run = bench.run (rounds, c.onSteps); r == 0 || run.seconds < c.best.seconds)
                c.best = run;

    for (const auto& c : cases)
        std::printf ("  %-14s %8.3f ms a round   %7.2f restarts a round   %9.1f value callbacks a round\n", c.name,
                     c.best.seconds * 1000.0 / rounds, (double) c.best.restarts / rounds, (double) c.best.valueCallbacks / rounds);

    std::printf ("  between / on steps: %.2f\n", cases[0].best.seconds / cases[1].best.seconds);
    // Values already on their steps that still draw a restart: the program, and parameters that round
    // their values without telling the host of steps.
    std::printf ("  answered with a restart on steps: %s\n", cases[1].best.answeredWithRestart.joinIntoString (", ").toRawUTF8());

    plugin->releaseResources();
    return 0;
}
