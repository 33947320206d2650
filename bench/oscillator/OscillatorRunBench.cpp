// One oscillator on a held note, segments of eight samples at twice the base rate: tick() per
// sample against tickRun, advance() per sample against advanceRun, and, with settings that move
// from one base sample to the next, tick() per sample against tickMovingRun, in thread time. The render
// functions stay out of line so that callgrind's inclusive counts divide into instructions per sample.
#include "bench/ThreadTime.h"
#include "dsp/PdOscillator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
using lantern::bench::threadSeconds;
using lantern::dsp::PdOscillator;

constexpr double sampleRate = 96000.0;
constexpr int segment = 8;

struct Setting
{
    const char* name;
    int waveform;
    float morph, pulseWidth;
};

const Setting settings[] = {
    { "saw", 0, 0.0f, 0.5f },
    { "ressaw, morph, width", 5, 0.4f, 0.3f },
    { "respulse, morph", 9, 0.4f, 0.5f },
};

// Past the attack and decay, as the held note finds it.
void setUp (PdOscillator& o, const Setting& s)
{
    o.prepare (sampleRate);
    o.setWaveform (s.waveform);
    o.morph = s.morph;
    o.pulseWidth = s.pulseWidth;
    o.dcwDepth = 0.7f;
    o.frequency = 130.81f;
    o.dcwEnvelope.setParameters ({ 0.01f, 0.2f, 0.6f, 0.3f });
    o.dcwEnvelope.noteOn();
    for (int i = 0; i < 48000; ++i)
        o.tick();
}

LANTERN_NO_INLINE float renderTicks (PdOscillator& o, int segments)
{
    float out[segment];
    auto sink = 0.0f;
    for (int s = 0; s < segments; ++s)
    {
        for (auto& y : out)
            y = o.tick();
        sink += out[s % segment];
    }
    return sink;
}

LANTERN_NO_INLINE float renderRuns (PdOscillator& o, int segments)
{
    float out[segment];
    auto sink = 0.0f;
    for (int s = 0; s < segments; ++s)
    {
        o.tickRun (out, segment);
        sink += out[s % segment];
    }
    return sink;
}

// Settings of a segment's four base samples, as ramps and an LFO move them.
struct Moving
{
    float frequency[segment / 2] = { 130.81f, 130.93f, 131.05f, 131.17f };
    float depth[segment / 2] = { 0.70f, 0.69f, 0.68f, 0.67f };
    float morph[segment / 2], width[segment / 2];

    explicit Moving (const PdOscillator& o)
    {
        for (int k = 0; k < segment / 2; ++k)
        {
            morph[k] = o.morph;
            width[k] = o.pulseWidth;
        }
    }
};

LANTERN_NO_INLINE float renderMovingTicks (PdOscillator& o, int segments)
{
    const Moving m (o);
    float out[segment];
    auto sink = 0.0f;
    for (int s = 0; s < segments; ++s)
    {
        for (int i = 0; i < segment; ++i)
        {
            o.frequency = m.frequency[i / 2];
            o.dcwDepth = m.depth[i / 2];
            o.morph = m.morph[i / 2];
            o.pulseWidth = m.width[i / 2];
            out[i] = o.tick();
        }
        sink += out[s % segment];
    }
    return sink;
}

LANTERN_NO_INLINE float renderMovingRuns (PdOscillator& o, int segments)
{
    const Moving m (o);
    float out[segment];
    auto sink = 0.0f;
    for (int s = 0; s < segments; ++s)
    {
        o.tickMovingRun (out, segment, { m.frequency, m.depth, m.morph, m.width });
        sink += out[s % segment];
    }
    return sink;
}

LANTERN_NO_INLINE float advanceSingly (PdOscillator& o, int segments)
{
    for (int s = 0; s < segments; ++s)
        for (int i = 0; i < segment; ++i)
            o.advance();
    return o.phase;
}

LANTERN_NO_INLINE float advanceRuns (PdOscillator& o, int segments)
{
    for (int s = 0; s < segments; ++s)
        o.advanceRun (segment);
    return o.phase;
}

// Nanoseconds per sample, the best of three.
double measure (const Setting& setting, int segments, float (*render) (PdOscillator&, int))
{
    auto best = 1.0e30;
    for (int run = 0; run < 3; ++run)
    {
        PdOscillator o;
        setUp (o, setting);
        const auto start = threadSeconds();
        const auto sink = render (o, segments);
        const auto elapsed = threadSeconds() - start;
        if (std::isfinite (sink))
            best = std::min (best, elapsed / (segments * segment) * 1.0e9);
    }
    return best;
}
} // namespace

int main()
{
    const auto* seconds = std::getenv ("LANTERN_BENCH_SECONDS");
    const auto segments = (int) ((seconds != nullptr ? std::atof (seconds) : 2.0) * sampleRate / segment);

    // LANTERN_OSCILLATOR_SETTING=n measures only the nth setting, for callgrind.
    const auto* only = std::getenv ("LANTERN_OSCILLATOR_SETTING");
    const auto chosen = only != nullptr ? std::atoi (only) : -1;

    std::printf ("ns per sample, runs of %d samples          ticks   runs  advances  advance runs  moving ticks  moving runs\n", segment);
    for (const auto& s : settings)
        if (chosen < 0 || &s == settings + chosen)
            std::printf ("%-40s %6.2f %6.2f %9.2f %13.2f %13.2f %12.2f\n", s.name, measure (s, segments, renderTicks),
                         measure (s, segments, renderRuns), measure (s, segments, advanceSingly), measure (s, segments, advanceRuns),
                         measure (s, segments, renderMovingTicks), measure (s, segments, renderMovingRuns));
    return 0;
}
