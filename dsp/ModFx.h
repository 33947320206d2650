#pragma once

#include "dsp/DspUtilities.h"
#include "dsp/FastMath.h"
#include "dsp/FastTrig.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace lantern::dsp
{
// The voice's modulation effect: chorus, flanger or phaser with its own sine LFO. The voice holds
// a left and a right instance, the right one's LFO a quarter cycle ahead.
class ModFx
{
public:
    static constexpr std::int32_t chorus = 0;
    static constexpr std::int32_t flanger = 1;
    static constexpr std::int32_t phaser = 2;

    void prepare (double newSampleRate);
    void reset() noexcept;

    // Switching off clears the line and the LFO at once, so switching on again starts from silence.
    void setEnabled (bool shouldBeEnabled) noexcept;
    void setMode (std::int32_t newMode) noexcept { mode = newMode; }
    void setRate (float hz) noexcept
    {
        if (setIfChanged (rateHz, hz, 0.05f, 8.0f, 1.0e-6f))
            updateLfoIncrement();
    }
    void setDepth (float newDepth) noexcept { setIfChanged (depth, newDepth, 0.0f, 1.0f, 1.0e-6f); }
    void setFeedback (float newFeedback) noexcept { setIfChanged (feedback, newFeedback, 0.0f, 0.95f, 1.0e-6f); }
    void setMix (float newMix) noexcept { setIfChanged (mix, newMix, 0.0f, 1.0f, 1.0e-6f); }
    void setLfoPhaseOffset (float radians) noexcept { lfoPhaseOffset = radians; }

    bool isEnabled() const noexcept { return enabled; }
    std::int32_t getMode() const noexcept { return mode; }
    float getRate() const noexcept { return rateHz; }
    float getDepth() const noexcept { return depth; }
    float getFeedback() const noexcept { return feedback; }
    float getMix() const noexcept { return mix; }
    double getSampleRate() const noexcept { return sampleRate; }

    // Decaying peak of the output; the voice keeps rendering while it is audible.
    float getTailLevel() const noexcept { return running.tailLevel; }

    float process (float x) noexcept;

    // A run of samples in place, each exactly as the per-sample call makes it; the settings hold
    // for the run.
    void process (float* samples, int numSamples) noexcept;

    // Linear interpolation at a fractional delay of delaySamples behind the next write position.
    float readDelay (float delaySamples) const noexcept { return readDelay (running, delaySamples); }

    // Four first-order allpasses around a feedback path; the result already holds the dry input.
    float processPhaser (float x, float lfo) noexcept { return processPhaser (running, x, lfo); }

    // Both sides at once, each sample exactly as the per-sample calls make it. Where both run the
    // phaser, the LFOs, centre frequencies and stage coefficients come first, left and right of two
    // samples in the four lanes, and left and right then share one register through the allpasses;
    // otherwise each side takes its own block call.
    static void processPair (ModFx& left, ModFx& right, float* leftSamples, float* rightSamples, int numSamples) noexcept;

private:
    static constexpr float twoPi = 6.283185307179586f;

    struct Allpass
    {
        float x1 = 0.0f;
        float y1 = 0.0f;
    };

    // What a sample moves on. The block call keeps a copy in locals, where the line's stores
    // cannot alias it and force it back to memory every sample.
    struct Running
    {
        float lfoPhase = 0.0f;
        float phaserFeedback = 0.0f;
        float chorusSmooth = 0.0f;
        float tailLevel = 0.0f;
        std::int32_t writeIndex = 0;
        std::array<Allpass, 4> allpasses {};
    };

    // Both sides of the phaser in the lanes of one register (ModFx.cpp).
    struct PhaserPair;

    static float advancedPhase (float phase, float increment) noexcept
    {
        phase += increment;
        return phase >= twoPi ? phase - twoPi : phase;
    }

    // The allpass (z^-1 - a)/(1 - a z^-1) has its 90 degree point at f for a = (1 - t)/(1 + t) with
    // t = tan(pi f / fs), which is tan(pi/4 - pi f / fs): within +-pi/4 for 20 Hz .. fs/4 and
    // down to -pi/5 at the 0.45 fs ceiling. Four stages' or four samples' coefficients at once.
    static Float4 allpassCoefficients (Float4 hz, Float4 ceilings, Float4 radiansPerHz) noexcept
    {
        const auto clamped = laneMin (laneMax (hz, Float4 (20.0f)), ceilings);
        return fastTanQuarter (Float4 (0.785398163f) - clamped * radiansPerHz);
    }

    // One allpass stage. What the previous sample left comes first, so that u, which waits on the
    // stage before, meets one multiplication and one subtraction on its way through.
    template <typename T>
    static T allpassStep (T& x1, T& y1, T a, T u) noexcept
    {
        const auto y = (x1 + a * y1) - a * u;
        x1 = u;
        y1 = y;
        return y;
    }

    float tick (Running& state, float x) noexcept;
    float readDelay (const Running& state, float delaySamples) const noexcept;
    float processPhaser (Running& state, float x, float lfo) const noexcept;
    float runPhaser (Running& state, float x, float centre) const noexcept;
    void processPhaserRun (Running& state, float* samples, int numSamples) const noexcept;
    bool isPhasing() const noexcept { return enabled && mix > 0.0f && ! ring.empty() && mode == phaser; }
    static void processPhaserPair (ModFx& left, ModFx& right, float* leftSamples, float* rightSamples, int numSamples) noexcept;
    void updateLfoIncrement() noexcept { lfoIncrement = twoPi * rateHz / (float) sampleRate; }

    double sampleRate = 0.0;
    bool enabled = false;
    std::int32_t mode = chorus;
    float rateHz = 0.0f;
    float depth = 0.0f;
    float feedback = 0.0f;
    float mix = 0.0f;
    float lfoPhaseOffset = 0.0f;
    Running running;
    float chorusSmoothCoefficient = 0.0f;

    float phaserMaxHz = 20.0f;
    float phaserRadiansPerHz = 0.0f;

    double delayRate = 0.0;
    // Per-sample constants, computed when the rate or the sample rate moves.
    float lfoIncrement = 0.0f;
    float msToSamples = 0.0f;
    float longestDelay = 0.0f;
    std::vector<float> ring;
    std::int32_t mask = 0;
};

inline float ModFx::readDelay (const Running& state, float delaySamples) const noexcept
{
    if (ring.empty())
        return 0.0f;

    const auto d = std::clamp (delaySamples, 0.0f, longestDelay);
    const auto p = (float) state.writeIndex - d;
    const auto i = std::floor (p);
    // Masking a two's-complement index equals (size + i mod size) mod size for a power-of-two size.
    const auto j = (std::int32_t) i & mask;
    const auto a = ring[(size_t) j];
    const auto b = ring[(size_t) ((j + 1) & mask)];
    return a + (b - a) * (p - i);
}

inline float ModFx::processPhaser (Running& state, float x, float lfo) const noexcept
{
    // Centre 867 Hz at rest, swept 249.6 .. 3010.9 Hz at full depth.
    return runPhaser (state, x, fastExp (1.245f * depth * lfo + 6.765f));
}

inline float ModFx::runPhaser (Running& state, float x, float centre) const noexcept
{
    static constexpr float spread[] { 0.5f, 0.85f, 1.2f, 1.6f };
    float coefficients[4];
    allpassCoefficients (Float4 (centre) * Float4::load (spread), Float4 (phaserMaxHz), Float4 (phaserRadiansPerHz)).store (coefficients);

    auto u = feedback * state.phaserFeedback + x;
    for (size_t stage = 0; stage < state.allpasses.size(); ++stage)
        u = allpassStep (state.allpasses[stage].x1, state.allpasses[stage].y1, coefficients[stage], u);

    state.phaserFeedback = u;
    return u + x;
}

inline float ModFx::tick (Running& state, float x) noexcept
{
    // Nothing non-finite may enter the line or the allpass states, where it would stay for good.
    if (! std::isfinite (x))
        x = 0.0f;

    state.tailLevel = std::max (0.995f * state.tailLevel, std::abs (x));

    const auto e = sinCycles ((state.lfoPhase + lfoPhaseOffset) * (1.0f / twoPi));
    state.lfoPhase = advancedPhase (state.lfoPhase, lfoIncrement);

    const auto write = [this, &state] (float value) noexcept
    {
        ring[(size_t) state.writeIndex] = value;
        state.writeIndex = (state.writeIndex + 1) & mask;
    };

    float wet = 0.0f;

    switch (mode)
    {
        case chorus:
            wet = readDelay (state, (18.0f + 8.0f * depth * e) * msToSamples);
            write (x);
            state.chorusSmooth += (wet - state.chorusSmooth) * chorusSmoothCoefficient;
            wet = 0.85f * fastTanh (1.2f * state.chorusSmooth);
            break;

        case flanger:
            wet = readDelay (state, (4.0f + 3.5f * depth * e) * msToSamples);
            write (fastTanh (wet * feedback) + x);
            break;

        case phaser:
            wet = processPhaser (state, x, e);
            break;

        default:
            break;
    }

    const auto out = x + (wet - x) * mix;
    state.tailLevel = std::max (state.tailLevel, std::abs (out));
    return out;
}

inline float ModFx::process (float x) noexcept
{
    if (! enabled || mix <= 0.0f || ring.empty())
    {
        running.tailLevel *= 0.995f;
        return x;
    }

    return tick (running, x);
}

inline void ModFx::process (float* samples, int numSamples) noexcept
{
    if (! enabled || mix <= 0.0f || ring.empty())
    {
        // A tail at zero stays there (switching off clears it).
        if (running.tailLevel != 0.0f)
            for (int i = 0; i < numSamples; ++i)
                running.tailLevel *= 0.995f;
        return;
    }

    auto state = running;
    if (mode == phaser)
        processPhaserRun (state, samples, numSamples);
    else
        for (int i = 0; i < numSamples; ++i)
            samples[i] = tick (state, samples[i]);
    running = state;
}

inline void ModFx::processPhaserRun (Running& state, float* samples, int numSamples) const noexcept
{
    constexpr int stretch = 16;
    alignas (16) float centres[stretch];

    for (int start = 0; start < numSamples; start += stretch)
    {
        const auto count = std::min (stretch, numSamples - start);

        // The LFO moves on by itself, so a stretch's centre frequencies come first, four at a time.
        for (int i = 0; i < count; ++i)
        {
            centres[i] = sinCycles ((state.lfoPhase + lfoPhaseOffset) * (1.0f / twoPi));
            state.lfoPhase = advancedPhase (state.lfoPhase, lfoIncrement);
        }

        const auto sweep = 1.245f * depth;
        int i = 0;
        for (; i + 4 <= count; i += 4)
            fastExp (Float4 (sweep) * Float4::load (centres + i) + Float4 (6.765f)).store (centres + i);
        for (; i < count; ++i)
            centres[i] = fastExp (sweep * centres[i] + 6.765f);

        for (i = 0; i < count; ++i)
        {
            auto x = samples[start + i];
            if (! std::isfinite (x))
                x = 0.0f;

            state.tailLevel = std::max (0.995f * state.tailLevel, std::abs (x));
            const auto out = x + (runPhaser (state, x, centres[i]) - x) * mix;
            state.tailLevel = std::max (state.tailLevel, std::abs (out));
            samples[start + i] = out;
        }
    }
}
} // namespace lantern::dsp
