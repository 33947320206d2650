#pragma once

#include "dsp/FastMath.h"
#include "dsp/PlateReverb.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

namespace juce
{
class AudioProcessorValueTreeState;
}

namespace lantern::dsp
{
// Sample-and-hold rate reduction with jitter, and quantisation with optional high-passed
// triangular dither. Its noise comes from one xorshift32 generator so renders are repeatable.
struct BitCrusher
{
    static constexpr std::uint32_t noiseSeed = 0xC0FFEE;

    double crushSampleRate = 44100.0;
    bool crushEnabled = false;
    bool crushDither = false;
    float crushBits = 12.0f;
    float crushRateHz = 22050.0f;
    float crushJitter = 0.0f;
    float crushMix = 1.0f;
    float heldLeft = 0.0f;
    float heldRight = 0.0f;
    float crushPhase = 0.0f;
    float ditherLeft = 0.0f;
    float ditherRight = 0.0f;
    bool hasHeld = false;
    std::uint32_t noiseState = noiseSeed;

    // Cached from crushBits: 2^(bits - 1) levels per polarity may be fractional.
    float levels = 2048.0f;
    float step = 1.0f / 2048.0f;

    void setBits (float bits) noexcept;

    void clearState() noexcept
    {
        heldLeft = heldRight = 0.0f;
        crushPhase = 0.0f;
        ditherLeft = ditherRight = 0.0f;
        hasHeld = false;
        noiseState = noiseSeed;
    }

    // xorshift32 (Marsaglia 2003, shifts 13, 17, 5); the low 24 bits, and those as a value in 0..1.
    std::int32_t nextBits() noexcept
    {
        noiseState ^= noiseState << 13;
        noiseState ^= noiseState >> 17;
        noiseState ^= noiseState << 5;
        return (std::int32_t) (noiseState & 0xFFFFFFu);
    }
    static constexpr float uniformScale = 1.0f / 16777216.0f;
    float nextUniform() noexcept { return (float) nextBits() * uniformScale; }

    // std::round without the library call, in each lane: halves away from zero, exact for every
    // float (from 2^23 on every float is whole already; infinities and NaN pass through).
    template <typename T>
    static T roundHalfAway (T y) noexcept
    {
        const auto inRange = laneAbs (y) < T (8388608.0f);
        const auto whole = laneTruncate (laneSelect (inRange, y, T (0.0f)));
        const auto fraction = y - whole;
        const auto rounded = whole + laneSelect (fraction >= T (0.5f), T (1.0f), T (0.0f))
                           - laneSelect (fraction <= T (-0.5f), T (1.0f), T (0.0f));
        // A step up or down leaves the sign of y; otherwise the whole part takes it, as -0.4 gives -0.
        return laneSelect (inRange, laneWithSignOf (laneAbs (rounded), y), y);
    }

    // Left and right quantised in lanes 0 and 1, each with its dither state in the same lane of
    // ditherStates; the dither draws twice for the left, then twice for the right.
    Float4 quantisePair (Float4 x, Float4& ditherStates) noexcept
    {
        if (levels < 1.0f)
            return Float4 (0.0f);

        const auto steps = Float4 (step);
        if (crushDither)
        {
            const auto u1Left = nextBits(), u2Left = nextBits(), u1Right = nextBits(), u2Right = nextBits();
            const auto u = Int4 (u1Left, u1Right, u2Left, u2Right).toFloat() * Float4 (uniformScale);
            const auto d = (u + Float4::pick<2, 3, 2, 3> (u, u) - Float4 (1.0f)) * steps * Float4 (0.5f);
            x = x + d - ditherStates;
            ditherStates = d;
        }

        // std::clamp (v, -1, 1), a NaN handed through.
        const auto v = roundHalfAway (x / steps) * steps;
        return laneMin (Float4 (1.0f), laneMax (Float4 (-1.0f), v));
    }

    // Moves the hold phase on by a sample (increment, or a jittered step at rate fs); true when
    // the next input is to be held.
    template <bool jittered>
    bool holdsNext (float increment, float fs) noexcept
    {
        if constexpr (jittered)
            crushPhase += ((nextUniform() - 0.5f) * 1.5f * crushJitter + 1.0f) * crushRateHz / fs;
        else
            crushPhase += increment;

        if (! (crushPhase >= 1.0f) && hasHeld)
            return false;

        // The phase only grows from 0, so truncation is its floor while it fits an int.
        crushPhase -= crushPhase < 2147483648.0f ? (float) (std::int32_t) crushPhase : std::floor (crushPhase);
        hasHeld = true;
        return true;
    }

    // Holds the next pair of inputs where the phase says so.
    template <bool jittered>
    void holdNext (float left, float right, float increment, float fs, Float4& held, Float4& ditherStates) noexcept
    {
        if (holdsNext<jittered> (increment, fs))
            held = quantisePair (Float4::pair (left, right), ditherStates);
    }

    void process (float& left, float& right) noexcept
    {
        const auto fs = (float) crushSampleRate;
        auto held = Float4::pair (heldLeft, heldRight), ditherStates = Float4::pair (ditherLeft, ditherRight);
        if (crushJitter > 0.0f)
            holdNext<true> (left, right, 0.0f, fs, held, ditherStates);
        else
            holdNext<false> (left, right, crushRateHz / fs, fs, held, ditherStates);
        keep (held, ditherStates);

        left = mixTowards (left, heldLeft, crushMix);
        right = mixTowards (right, heldRight, crushMix);
    }

    // The same over a run of samples, on a copy held in locals: the stores into the buffers
    // could otherwise alias any of its floats and force them back to memory every sample.
    void process (float* left, float* right, int numSamples) noexcept
    {
        auto local = *this;
        if (crushJitter > 0.0f)
            local.runWith<true> (left, right, numSamples);
        else
            local.runWith<false> (left, right, numSamples);
        *this = local;
    }

private:
    void keep (Float4 held, Float4 ditherStates) noexcept
    {
        heldLeft = held.lane0();
        heldRight = held.lane1();
        ditherLeft = ditherStates.lane0();
        ditherRight = ditherStates.lane1();
    }

    // The held values come first, a piece at a time, then the mix over the piece.
    template <bool jittered>
    void runWith (float* left, float* right, int numSamples) noexcept
    {
        // With jitter the step keeps its division: m * (rate / fs) rounds differently, and one
        // sample held a step earlier or later is heard through the quantiser. Without it the
        // phase step is the same division every sample.
        const auto fs = (float) crushSampleRate;
        const auto increment = crushRateHz / fs;
        constexpr int piece = 64;
        // Both sides of a sample side by side; each store's upper lanes are overwritten by the next.
        alignas (16) float heldPairs[2 * piece + 2];
        auto held = Float4::pair (heldLeft, heldRight), ditherStates = Float4::pair (ditherLeft, ditherRight);

        for (int start = 0; start < numSamples; start += piece)
        {
            const auto count = std::min (piece, numSamples - start);
            auto* l = left + start;
            auto* r = right + start;

            for (int i = 0; i < count; ++i)
            {
                holdNext<jittered> (l[i], r[i], increment, fs, held, ditherStates);
                held.store (heldPairs + 2 * i);
            }

            const auto mixRun = [&, mix = crushMix] (auto lanes, int i) noexcept
            {
                using T = decltype (lanes);
                T heldLefts (0.0f), heldRights (0.0f);
                laneUnzip (heldPairs + 2 * i, heldLefts, heldRights);
                storeLanes (mixTowards (loadLanes<T> (l + i), heldLefts, T (mix)), l + i);
                storeLanes (mixTowards (loadLanes<T> (r + i), heldRights, T (mix)), r + i);
            };
            stepLanes<float> (stepLanes<Float4> (0, count, mixRun), count, mixRun);
        }

        keep (held, ditherStates);
    }
};

// The master effects over the whole host block after the voice: stereo or ping-pong delay, plate
// reverb, bit crusher, output gain, peak limiter and, for a one-channel buffer, the mono fold.
class MasterFxChain
{
public:
    enum ParameterIndex
    {
        delayEnableParam,
        delayPingPongParam,
        delayTimeMsParam,
        delayFeedbackParam,
        delayToneParam,
        delayMixParam,
        reverbEnableParam,
        reverbPredelayMsParam,
        reverbBandwidthParam,
        reverbDecayParam,
        reverbDampingParam,
        reverbMixParam,
        crushEnableParam,
        crushBitsParam,
        crushRateHzParam,
        crushJitterParam,
        crushDitherParam,
        crushMixParam,
        outputGainParam,
        limiterEnableParam,
        limiterCeilingDbParam,
        limiterReleaseMsParam,
        numParameters
    };

    static const std::array<const char*, numParameters> parameterIds;

    // Message thread, once, before audio starts. IDs the tree lacks stay null and use fallbacks.
    void bindParameters (juce::AudioProcessorValueTreeState& state);
    const std::atomic<float>* getParameterPointer (int index) const noexcept { return parameters[(size_t) index]; }

    void prepare (double newSampleRate);
    void reset() noexcept;

    // Once per block, before process.
    void updateParameters() noexcept;

    // In place over the first two channels; one channel is processed as L = R and folded back.
    // Returns the largest magnitude written to the two channels where the limiter's work gives it
    // for free, or -1 where it does not.
    float process (juce::AudioBuffer<float>& buffer) noexcept;

    void updateDelayFilters() noexcept;
    void resetDelay() noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    int getDelayRingSize() const noexcept { return (int) delayLeft.size(); }
    float getTargetDelayLeft() const noexcept { return targetDelayLeft; }
    float getCurrentDelayLeft() const noexcept { return currentDelayLeft; }
    float getCeilingGain() const noexcept { return ceilingGain; }
    float getReleaseCoefficient() const noexcept { return releaseCoefficient; }
    float getLimiterGain() const noexcept { return limiterGain; }
    // A switched-off delay whose tail has died and whose line has been cleared is not run.
    bool isDelayIdle() const noexcept { return delayIdle; }
    const PlateReverb& getReverb() const noexcept { return reverb; }
    const BitCrusher& getCrusher() const noexcept { return crusher; }

private:
    float valueOf (ParameterIndex index, float fallback) const noexcept
    {
        const auto* p = parameters[(size_t) index];
        return p != nullptr ? p->load (std::memory_order_relaxed) : fallback;
    }

    bool isOn (ParameterIndex index, float fallback) const noexcept { return valueOf (index, fallback) > 0.5f; }

    void updateDelayParameters() noexcept;
    void updateLimiterParameters() noexcept;
    void updateReleaseCoefficient() noexcept;
    float outputGainFor (float db) noexcept;

    // The stages, each over a run of at most chunkSize samples held in the chain's own buffers.
    static constexpr int chunkSize = 256;
    void glideDelayTimes (int numSamples) noexcept;
    void runDelay (float* left, float* right, int numSamples) noexcept;
    float applyOutputGain (float* left, float* right, int numSamples, bool inputMayBeNonFinite) noexcept;
    float limit (float* left, float* right, int numSamples, float peak) noexcept;

    // Delay
    double sampleRate = 44100.0;
    std::vector<float> delayLeft, delayRight;
    std::int32_t writeIndex = 0;
    std::int32_t mask = 0;
    bool delayEnabled = false;
    bool pingPong = false;
    float delayMix = 0.3f;
    float delayFeedback = 0.4f;
    float currentDelayLeft = 0.0f, currentDelayRight = 0.0f;
    float targetDelayLeft = 0.0f, targetDelayRight = 0.0f;
    float delayGlideCoefficient = 0.001f;
    float toneHz = 6000.0f;
    float toneCoefficient = 0.5f;
    float dcCoefficient = 0.99f;
    float toneLeft = 0.0f, toneRight = 0.0f;
    float dcInLeft = 0.0f, dcOutLeft = 0.0f, dcInRight = 0.0f, dcOutRight = 0.0f;
    // A switched-off delay whose tail has died is not run (cleared line, states at rest).
    bool delayIdle = true;
    std::int32_t delayQuietSamples = 0;

    PlateReverb reverb;
    BitCrusher crusher;

    // Limiter
    double limiterSampleRate = 44100.0;
    bool limiterEnabled = true;
    float ceilingDb = -0.3f;
    float ceilingGain = 0.96605088f;
    float releaseMs = 80.0f;
    float releaseCoefficient = 2.834065e-4f; // 1 - exp (-1 / (44100 * 0.08))
    float limiterGain = 1.0f;
    // What the ceiling gain and the release coefficient were last worked out for.
    bool ceilingCurrent = false;
    double releaseRate = 0.0;

    // The output gain is read every sample; its power is recomputed only when the value moves.
    float cachedGainDb = -6.0f;
    float cachedGain = 0.50118723f;

    std::array<std::atomic<float>*, numParameters> parameters {};

    alignas (16) std::array<float, chunkSize> chunkLeft {};
    alignas (16) std::array<float, chunkSize> chunkRight {};
};
} // namespace lantern::dsp
