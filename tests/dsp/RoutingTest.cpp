#include "RenderedOutput.h"

#include <cmath>
#include <vector>

using lantern::test::frequencyOf;
using lantern::test::peak;
using lantern::test::ProcessorHarness;
using lantern::test::renderChannel;

namespace
{
constexpr double routingFs = 48000.0;
constexpr int routingBlockSize = 512;

// Energy above splitHz in consecutive Hann-windowed frames of 1024 samples, in dB.
std::vector<double> highBandEnergyDb (const std::vector<float>& x, int start, int end, double splitHz)
{
    constexpr int order = 10, size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> frame (2 * size);
    std::vector<double> result;
    const auto firstBin = (int) std::ceil (splitHz * size / routingFs);

    for (int at = start; at + size <= end; at += size / 2)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        for (int i = 0; i < size; ++i)
            frame[(size_t) i] = x[(size_t) (at + i)] * 0.5f * (1.0f - std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / size));
        fft.performFrequencyOnlyForwardTransform (frame.data());

        double energy = 1.0e-20;
        for (int bin = firstBin; bin < size / 2; ++bin)
            energy += (double) frame[(size_t) bin] * frame[(size_t) bin];
        result.push_back (10.0 * std::log10 (energy));
    }
    return result;
}

void clearMacroTargets (ProcessorHarness& host)
{
    for (int m = 1; m <= 4; ++m)
        for (int t = 1; t <= 8; ++t)
            host.setParameter ("macro" + juce::String (m) + "Target" + juce::String (t) + "Dest", 0.0f);
}
} // namespace

TEST (Routing, DefaultVelocityRouteScalesTheAmplitude)
{
    // Slot 1 routes velocity to amp at depth 0.5: the gain factor is 1 - m + m·v with m = 0.5·v.
    struct Case { float velocity; float expectedGain; };
    const Case cases[] = { { 1.0f, 1.0f }, { 0.5f, 0.875f }, { 0.2f, 0.92f } };

    ProcessorHarness reference (routingFs, routingBlockSize);
    reference.processor.queueNoteOn (69, 1.0f);
    const auto full = peak (renderChannel (reference, 9600), 4800, 4800);
    ASSERT_GT (full, 0.4f);

    for (const auto& c : cases)
    {
        ProcessorHarness host (routingFs, routingBlockSize);
        host.processor.queueNoteOn (69, c.velocity);
        const auto out = renderChannel (host, 9600);
        EXPECT_NEAR (peak (out, 4800, 4800) / full, c.expectedGain, 0.002f) << c.velocity;
    }
}

TEST (Routing, LfoOnCutoffMovesTheSpectrum)
{
    // A bright resonant saw behind a low cutoff; the LFO sweeps the cutoff up by up to four octaves.
    auto renderWithDepth = [] (float routeDepth)
    {
        ProcessorHarness host (routingFs, routingBlockSize);
        host.setParameter ("osc1Wave", 5.0f);
        host.setParameter ("osc1DcwDepth", 1.0f);
        host.setParameter ("osc1DcwSustain", 1.0f);
        host.setParameter ("filterCutoff", 300.0f);
        host.setParameter ("lfo1Rate", 2.0f);
        host.setParameter ("lfo1Depth", 1.0f);
        host.setParameter ("mod2Source", 5.0f);
        host.setParameter ("mod2Target1Dest", 1.0f);
        host.setParameter ("mod2Target1Depth", routeDepth);
        host.processor.queueNoteOn (45, 1.0f);
        return highBandEnergyDb (renderChannel (host, 48000), 4800, 48000, 2000.0);
    };

    const auto still = renderWithDepth (0.0f);
    const auto [stillMin, stillMax] = std::minmax_element (still.begin(), still.end());
    // Without the route only the frames' phase against the waveform moves the figure.
    EXPECT_LT (*stillMax - *stillMin, 3.0) << "without the route the spectrum stands still";

    const auto swept = renderWithDepth (1.0f);
    const auto [sweptMin, sweptMax] = std::minmax_element (swept.begin(), swept.end());
    EXPECT_GT (*sweptMax - *sweptMin, 20.0);
    EXPECT_GT (*sweptMax, *stillMax + 15.0);

    // Two LFO cycles in 0.9 s: the high band rises and falls at least three times between its extremes.
    const auto middle = 0.5 * (*sweptMax + *sweptMin);
    int crossings = 0;
    for (size_t i = 1; i < swept.size(); ++i)
        if ((swept[i - 1] < middle) != (swept[i] < middle))
            ++crossings;
    EXPECT_GE (crossings, 3);
    EXPECT_LE (crossings, 5);
}

TEST (Routing, MacroMovesItsTargets)
{
    // Macro 2 takes the output down 6 dB and the pitch up an octave over its travel.
    struct Case { float macro; float gainDb; double semitones; };
    const Case cases[] = { { 0.0f, 0.0f, 0.0 }, { 0.5f, -3.0f, 6.0 }, { 1.0f, -6.0f, 12.0 } };

    float reference = 0.0f;
    double referenceHz = 0.0;

    for (const auto& c : cases)
    {
        ProcessorHarness host (routingFs, routingBlockSize);
        clearMacroTargets (host);
        host.setParameter ("macro2Target1Dest", 19.0f);
        host.setParameter ("macro2Target1Depth", -0.25f);
        host.setParameter ("macro2Target2Dest", 7.0f);
        host.setParameter ("macro2Target2Depth", 0.25f);
        host.processor.setMacroValue (1, c.macro, 1);
        host.processor.queueNoteOn (57, 1.0f);
        const auto out = renderChannel (host, 14400);

        const auto level = peak (out, 4800, 9600);
        const auto hz = frequencyOf (out, 4800, 9600);
        if (c.macro == 0.0f)
        {
            reference = level;
            referenceHz = hz;
            EXPECT_NEAR (hz, 220.0, 0.05);
            continue;
        }

        EXPECT_NEAR (20.0f * std::log10 (level / reference), c.gainDb, 0.05f) << c.macro;
        EXPECT_NEAR (12.0 * std::log2 (hz / referenceHz), c.semitones, 0.01) << c.macro;
    }
}

// A route to a level adds up to 60 dB; a level may still not rise above its parameter's maximum,
// while a route downwards keeps its whole range (tremolo). The limiter is off, so nothing else
// would catch it.
TEST (Routing, RoutedLevelsStopAtTheirParameterMaximum)
{
    struct Case { const char* parameter; lantern::dsp::ModDestination destination; float maximumDb; };
    const Case cases[] = {
        { "osc1Level", lantern::dsp::ModDestination::osc1Level, 6.0f },
        { "osc2Level", lantern::dsp::ModDestination::osc2Level, 6.0f },
        { "subLevel", lantern::dsp::ModDestination::subLevel, 0.0f },
        { "noiseLevel", lantern::dsp::ModDestination::noiseLevel, 0.0f },
    };

    const auto render = [] (const Case& c, float levelDb, float depth)
    {
        ProcessorHarness host (routingFs, routingBlockSize);
        clearMacroTargets (host);
        host.setParameter ("limiterEnable", 0.0f);
        host.setParameter ("osc1Level", -90.0f);
        host.setParameter (c.parameter, levelDb);
        host.setParameter ("mod2Source", (float) lantern::dsp::ModSource::velocity);
        host.setParameter ("mod2Target1Dest", (float) c.destination);
        host.setParameter ("mod2Target1Depth", depth);
        host.processor.queueNoteOn (57, 1.0f);
        return peak (renderChannel (host, 9600), 4800, 4800);
    };

    for (const auto& c : cases)
    {
        const auto atMaximum = render (c, c.maximumDb, 0.0f);
        ASSERT_GT (atMaximum, 0.05f) << c.parameter;
        const auto toDb = [atMaximum] (float level) { return 20.0f * std::log10 (std::max (level, 1.0e-9f) / atMaximum); };

        EXPECT_NEAR (toDb (render (c, c.maximumDb - 30.0f, 1.0f)), 0.0f, 0.1f) << c.parameter << " lifted from 30 dB below";
        EXPECT_NEAR (toDb (render (c, c.maximumDb, 1.0f)), 0.0f, 0.1f) << c.parameter << " lifted from its maximum";
        EXPECT_LT (toDb (render (c, c.maximumDb, -1.0f)), -55.0f) << c.parameter << " lowered";
    }
}
