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

    // xorshift32 (Marsaglia 2003, shifts 13, 17, 5); the low 24 bits as a value in 0..1.
    float nextUniform() noexcept
    {
        noiseState ^= noiseState << 13;
        noiseState ^= noiseState >> 17;
        noiseState ^= noiseState << 5;
        return (float) (noiseState & 0xFFFFFFu) * (1.0f / 16777216.0f);
    }

    float quantise (float x, float& ditherState) noexcept
    {
        if (levels < 1.0f)
            return 0.0f;

        if (crushDither)
        {
            const auto u1 = nextUniform();
            const auto u2 = nextUniform();
            const auto d = (u1 + u2 - 1.0f) * step * 0.5f;
            x = x + d - ditherState;
            ditherState = d;
        }

        return std::clamp (roundHalfAway (x / step) * step, -1.0f, 1.0f);
    }

    // std::round without the library call: halves away from zero, exact for every float (from
    // 2^23 on every float is whole already; infinities and NaN pass through).
    static float roundHalfAway (float y) noexcept
    {
        if (! (std::abs (y) < 8388608.0f))
            return y;

        const auto whole = (float) (std::int32_t) y;
        const auto fraction = y - whole;
        if (fraction >= 0.5f)
            return whole + 1.0f;
        if (fraction <= -0.5f)
            return whole - 1.0f;
        return std::copysign (whole, y); // -0.4 rounds to -0, as std::round gives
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

    void process (float& left, float& right) noexcept
    {
        const auto fs = (float) crushSampleRate;
        if (crushJitter > 0.0f ? holdsNext<true> (0.0f, fs) : holdsNext<false> (crushRateHz / fs, fs))
        {
            heldLeft = quantise (left, ditherLeft);
            heldRight = quantise (right, ditherRight);
        }

        left += (heldLeft - left) * crushMix;
        right += (heldRight - right) * crushMix;
    }

    // The same over a run of samples, on a copy held in locals: the stores into the buffers
    // could otherwise alias any of its floats and force them back to memory every sample.
    void process (float* left, float* right, int numSamples) noexcept
    {
        auto local = *this;
        local.run (left, right, numSamples);
        *this = local;
    }

private:
    void run (float* left, float* right, int numSamples) noexcept
    {
        if (crushJitter > 0.0f)
            runWith<true> (left, right, numSamples);
        else
            runWith<false> (left, right, numSamples);
    }

#if LANTERN_FAST_MATH_SSE2
public:
    // roundHalfAway in each lane, to the bit, without a branch.
    static __m128 roundHalfAwayLanes (__m128 y) noexcept
    {
        const auto signBit = _mm_set1_ps (-0.0f), one = _mm_set1_ps (1.0f);
        // False for NaN and from 2^23 on, where y is handed through as it is.
        const auto inRange = _mm_cmplt_ps (_mm_andnot_ps (signBit, y), _mm_set1_ps (8388608.0f));
        const auto whole = _mm_cvtepi32_ps (_mm_cvttps_epi32 (y));
        const auto fraction = _mm_sub_ps (y, whole);
        const auto up = _mm_and_ps (_mm_cmpge_ps (fraction, _mm_set1_ps (0.5f)), one);
        const auto down = _mm_and_ps (_mm_cmple_ps (fraction, _mm_set1_ps (-0.5f)), one);
        // A step up or down leaves the sign of y; otherwise the whole part takes it, as -0.4 gives -0.
        const auto rounded = _mm_sub_ps (_mm_add_ps (whole, up), down);
        const auto signedRounded = _mm_or_ps (_mm_andnot_ps (signBit, rounded), _mm_and_ps (signBit, y));
        return _mm_or_ps (_mm_and_ps (inRange, signedRounded), _mm_andnot_ps (inRange, y));
    }

private:
    // quantise of left and right in lanes 0 and 1, each with its dither state in the same lane of
    // ditherStates: the same operations, and the dither's four draws in the order the two calls take them.
    __m128 quantisePair (__m128 x, __m128& ditherStates) noexcept
    {
        if (levels < 1.0f)
            return _mm_setzero_ps();

        const auto steps = _mm_set1_ps (step);
        if (crushDither)
        {
            const auto draw = [this] () noexcept
            {
                noiseState ^= noiseState << 13;
                noiseState ^= noiseState >> 17;
                noiseState ^= noiseState << 5;
                return (std::int32_t) (noiseState & 0xFFFFFFu);
            };
            const auto u1Left = draw(), u2Left = draw(), u1Right = draw(), u2Right = draw();
            const auto u = _mm_mul_ps (_mm_cvtepi32_ps (_mm_setr_epi32 (u1Left, u1Right, u2Left, u2Right)),
                                       _mm_set1_ps (1.0f / 16777216.0f));
            const auto d = _mm_mul_ps (_mm_mul_ps (_mm_sub_ps (_mm_add_ps (u, _mm_movehl_ps (u, u)), _mm_set1_ps (1.0f)), steps),
                                       _mm_set1_ps (0.5f));
            x = _mm_sub_ps (_mm_add_ps (x, d), ditherStates);
            ditherStates = d;
        }

        // std::clamp (v, -1, 1) as maxps (-1, v), then minps (1, ·), NaN handed through.
        const auto v = _mm_mul_ps (roundHalfAwayLanes (_mm_div_ps (x, steps)), steps);
        return _mm_min_ps (_mm_set1_ps (1.0f), _mm_max_ps (_mm_set1_ps (-1.0f), v));
    }

    // The held values come first, a piece at a time, both sides of a sample side by side, then the
    // mix over the piece.
    template <bool jittered>
    void runWith (float* left, float* right, int numSamples) noexcept
    {
        // With jitter the step keeps its division: m * (rate / fs) rounds differently, and one
        // sample held a step earlier or later is heard through the quantiser. Without it the
        // phase step is the same division every sample.
        const auto fs = (float) crushSampleRate;
        const auto increment = crushRateHz / fs;
        constexpr int piece = 64;
        alignas (16) float heldPairs[2 * piece];
        auto held = _mm_unpacklo_ps (_mm_set_ss (heldLeft), _mm_set_ss (heldRight));
        auto ditherStates = _mm_unpacklo_ps (_mm_set_ss (ditherLeft), _mm_set_ss (ditherRight));
        const auto mixes = _mm_set1_ps (crushMix);

        for (int start = 0; start < numSamples; start += piece)
        {
            const auto count = std::min (piece, numSamples - start);
            auto* l = left + start;
            auto* r = right + start;

            for (int i = 0; i < count; ++i)
            {
                if (holdsNext<jittered> (increment, fs))
                    held = quantisePair (_mm_unpacklo_ps (_mm_load_ss (l + i), _mm_load_ss (r + i)), ditherStates);

                _mm_storel_pi (reinterpret_cast<__m64*> (heldPairs + 2 * i), held);
            }

            int i = 0;
            for (; i + 4 <= count; i += 4)
            {
                const auto first = _mm_load_ps (heldPairs + 2 * i), second = _mm_load_ps (heldPairs + 2 * i + 4);
                const auto heldLefts = _mm_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0));
                const auto heldRights = _mm_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1));
                const auto dryLeft = _mm_loadu_ps (l + i), dryRight = _mm_loadu_ps (r + i);
                _mm_storeu_ps (l + i, _mm_add_ps (dryLeft, _mm_mul_ps (_mm_sub_ps (heldLefts, dryLeft), mixes)));
                _mm_storeu_ps (r + i, _mm_add_ps (dryRight, _mm_mul_ps (_mm_sub_ps (heldRights, dryRight), mixes)));
            }
            for (; i < count; ++i)
            {
                l[i] += (heldPairs[2 * i] - l[i]) * crushMix;
                r[i] += (heldPairs[2 * i + 1] - r[i]) * crushMix;
            }
        }

        heldLeft = _mm_cvtss_f32 (held);
        heldRight = _mm_cvtss_f32 (_mm_shuffle_ps (held, held, 0x55));
        ditherLeft = _mm_cvtss_f32 (ditherStates);
        ditherRight = _mm_cvtss_f32 (_mm_shuffle_ps (ditherStates, ditherStates, 0x55));
    }
#else
    // The held values come first, a piece at a time, then the mix over the piece, where the
    // vector unit takes it.
    template <bool jittered>
    void runWith (float* left, float* right, int numSamples) noexcept
    {
        const auto fs = (float) crushSampleRate;
        const auto increment = crushRateHz / fs;
        constexpr int piece = 64;
        float heldLefts[piece], heldRights[piece];

        for (int start = 0; start < numSamples; start += piece)
        {
            const auto count = std::min (piece, numSamples - start);
            auto* l = left + start;
            auto* r = right + start;

            for (int i = 0; i < count; ++i)
            {
                if (holdsNext<jittered> (increment, fs))
                {
                    heldLeft = quantise (l[i], ditherLeft);
                    heldRight = quantise (r[i], ditherRight);
                }

                heldLefts[i] = heldLeft;
                heldRights[i] = heldRight;
            }

            const auto mix = crushMix;
            for (int i = 0; i < count; ++i)
            {
                l[i] += (heldLefts[i] - l[i]) * mix;
                r[i] += (heldRights[i] - r[i]) * mix;
            }
        }
    }
#endif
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
