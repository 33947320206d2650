#include "dsp/MasterFxChain.h"

#include "dsp/DspUtilities.h"
#include "dsp/FastMath.h"

#include "compat/JuceCompat.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <limits>
#include <type_traits>

namespace lantern::dsp
{
namespace
{
constexpr double twoPi = 6.283185307179586;

// Copies n samples, a value that is not finite (NaN fails the comparison) becoming 0.
inline void copyFinite (const float* source, float* destination, int n) noexcept
{
    int i = 0;
#if LANTERN_FAST_MATH_SSE2
    const auto magnitudeMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const auto largest = _mm_set1_ps (std::numeric_limits<float>::max());
    for (; i + 4 <= n; i += 4)
    {
        const auto x = _mm_loadu_ps (source + i);
        _mm_storeu_ps (destination + i, _mm_and_ps (x, _mm_cmple_ps (_mm_and_ps (x, magnitudeMask), largest)));
    }
#endif
    for (; i < n; ++i)
    {
        const auto x = source[i];
        destination[i] = std::abs (x) <= std::numeric_limits<float>::max() ? x : 0.0f;
    }
}

#if LANTERN_FAST_MATH_SSE2
// std::floor in each lane, exact for |x| < 2^31.
inline __m128 floorLanes (__m128 x) noexcept
{
    const auto truncated = _mm_cvtepi32_ps (_mm_cvttps_epi32 (x));
    return _mm_sub_ps (truncated, _mm_and_ps (_mm_cmpgt_ps (truncated, x), _mm_set1_ps (1.0f)));
}

inline float lane (__m128 x, int index) noexcept
{
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, x);
    return lanes[index];
}
#endif
} // namespace

const std::array<const char*, MasterFxChain::numParameters> MasterFxChain::parameterIds {
    "delayEnable", "delayPingPong", "delayTimeMs", "delayFeedback", "delayTone", "delayMix",
    "reverbEnable", "reverbPredelayMs", "reverbBandwidth", "reverbDecay", "reverbDamping", "reverbMix",
    "crushEnable", "crushBits", "crushRateHz", "crushJitter", "crushDither", "crushMix",
    "outputGain", "limiterEnable", "limiterCeilingDb", "limiterReleaseMs"
};

void BitCrusher::setBits (float bits) noexcept
{
    if (! std::isfinite (bits))
        bits = 12.0f;

    crushBits = std::clamp (bits, 4.0f, 16.0f);
    levels = std::pow (2.0f, crushBits - 1.0f);
    step = 1.0f / levels;
}

void MasterFxChain::bindParameters (juce::AudioProcessorValueTreeState& state)
{
    for (size_t i = 0; i < parameterIds.size(); ++i)
        parameters[i] = state.getRawParameterValue (parameterIds[i]);
}

void MasterFxChain::prepare (double newSampleRate)
{
    const auto r = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    sampleRate = r;

    // 1.5 s of delay plus the interpolation's headroom, masked as a power of two.
    const auto size = nextPowerOfTwo ((int) std::ceil (1.5 * r) + 4);
    delayLeft.assign ((size_t) size, 0.0f);
    delayRight.assign ((size_t) size, 0.0f);
    mask = size - 1;
    writeIndex = 0;

    updateDelayFilters();
    resetDelay();

    reverb.prepare (newSampleRate);

    crusher.crushSampleRate = r;
    crusher.clearState();

    limiterSampleRate = r;
    releaseRate = r;
    releaseCoefficient = (float) (1.0 - std::exp (-1.0 / std::max (limiterSampleRate * releaseMs * 0.001, 1.0)));
    limiterGain = 1.0f;
}

void MasterFxChain::reset() noexcept
{
    resetDelay();
    reverb.reset();
    crusher.clearState();
    limiterGain = 1.0f;
}

void MasterFxChain::resetDelay() noexcept
{
    std::fill (delayLeft.begin(), delayLeft.end(), 0.0f);
    std::fill (delayRight.begin(), delayRight.end(), 0.0f);
    currentDelayLeft = targetDelayLeft;
    currentDelayRight = targetDelayRight;
    toneLeft = toneRight = 0.0f;
    dcInLeft = dcOutLeft = dcInRight = dcOutRight = 0.0f;
    writeIndex = 0;
    delayIdle = true;
    delayQuietSamples = 0;
}

void MasterFxChain::updateDelayFilters() noexcept
{
    const auto r = sampleRate;

    if (r <= 0.0)
    {
        toneCoefficient = 0.5f;
        dcCoefficient = 0.99f;
        delayGlideCoefficient = 0.001f;
        return;
    }

    delayGlideCoefficient = (float) (1.0 - std::exp (-1.0 / (0.03 * r)));
    dcCoefficient = (float) std::exp (-twoPi * 120.0 / r);
    toneCoefficient = (float) (1.0 - std::exp (-twoPi * (double) toneHz / r));
}

void MasterFxChain::updateParameters() noexcept
{
    const auto r = sampleRate;

    delayEnabled = isOn (delayEnableParam, 0.0f);
    pingPong = isOn (delayPingPongParam, 0.0f);

    {
        const auto limit = std::min ((double) (getDelayRingSize() - 2) / r, 1.5);
        auto t = (double) valueOf (delayTimeMsParam, 250.0f) * 0.001;
        if (! std::isfinite (t))
            t = 0.25;
        t = std::max (0.001, std::min (t, limit));
        const auto samples = (float) (r * t);
        if (std::abs (samples - targetDelayLeft) >= 1.0e-6f)
            targetDelayLeft = samples;
        if (std::abs (samples - targetDelayRight) >= 1.0e-6f)
            targetDelayRight = samples;
    }

    storeIfMoved (delayFeedback, valueOf (delayFeedbackParam, 0.4f), 0.0f, 0.95f);

    {
        auto tone = valueOf (delayToneParam, 6000.0f);
        if (std::isfinite (tone))
        {
            tone = std::clamp (tone, 200.0f, 20000.0f);
            if (std::abs (tone - toneHz) >= 0.001f)
            {
                toneHz = tone;
                updateDelayFilters();
            }
        }
    }

    storeIfMoved (delayMix, valueOf (delayMixParam, 0.3f), 0.0f, 1.0f);

    reverb.setEnabled (isOn (reverbEnableParam, 0.0f));
    reverb.setPredelayMs (valueOf (reverbPredelayMsParam, 10.0f));
    reverb.setBandwidth (valueOf (reverbBandwidthParam, 0.7f));
    reverb.setDecay (valueOf (reverbDecayParam, 0.6f));
    reverb.setDamping (valueOf (reverbDampingParam, 0.4f));
    reverb.setMix (valueOf (reverbMixParam, 0.25f));

    const auto crushOn = isOn (crushEnableParam, 0.0f);
    if (crushOn != crusher.crushEnabled)
        crusher.clearState();
    crusher.crushEnabled = crushOn;

    crusher.setBits (valueOf (crushBitsParam, 12.0f));
    storeIfMoved (crusher.crushRateHz, valueOf (crushRateHzParam, 22050.0f), 100.0f, 96000.0f);
    storeIfMoved (crusher.crushJitter, valueOf (crushJitterParam, 0.0f), 0.0f, 1.0f);
    crusher.crushDither = isOn (crushDitherParam, 0.0f);
    storeIfMoved (crusher.crushMix, valueOf (crushMixParam, 0.5f), 0.0f, 1.0f);

    limiterEnabled = isOn (limiterEnableParam, 1.0f);

    auto ceiling = valueOf (limiterCeilingDbParam, -0.3f);
    if (! std::isfinite (ceiling))
        ceiling = -0.3f;
    // Both are worked out every block in principle; the power and the exponential only when their
    // setting moved, which gives the same values.
    ceiling = std::clamp (ceiling, -12.0f, 0.0f);
    if (ceiling != ceilingDb || ! ceilingCurrent)
    {
        ceilingDb = ceiling;
        ceilingGain = std::pow (10.0f, ceilingDb / 20.0f);
        ceilingCurrent = true;
    }

    auto release = valueOf (limiterReleaseMsParam, 80.0f);
    if (! std::isfinite (release))
        release = 80.0f;
    release = std::clamp (release, 10.0f, 500.0f);
    if (release != releaseMs || releaseRate != limiterSampleRate)
    {
        releaseMs = release;
        releaseRate = limiterSampleRate;
        releaseCoefficient = (float) (1.0 - std::exp (-1.0 / std::max (limiterSampleRate * releaseMs * 0.001, 1.0)));
    }
}

float MasterFxChain::outputGainFor (float db) noexcept
{
    if (db != cachedGainDb)
    {
        cachedGainDb = db;
        cachedGain = db > -90.0f ? std::pow (10.0f, 0.05f * db) : 0.0f;
    }

    return cachedGain;
}

void MasterFxChain::glideDelayTimes (int numSamples) noexcept
{
    // Once a glide stops moving in float it never moves again, so the rest of the run is skipped.
    for (int i = 0; i < numSamples; ++i)
    {
        const auto left = currentDelayLeft + (targetDelayLeft - currentDelayLeft) * delayGlideCoefficient;
        const auto right = currentDelayRight + (targetDelayRight - currentDelayRight) * delayGlideCoefficient;
        if (left == currentDelayLeft && right == currentDelayRight)
            return;
        currentDelayLeft = left;
        currentDelayRight = right;
    }
}

void MasterFxChain::runDelay (float* left, float* right, int numSamples) noexcept
{
    // Everything the loop touches is held in locals: the lines' stores could otherwise alias any
    // float member and force it back to memory every sample.
    auto* lineLeft = delayLeft.data();
    auto* lineRight = delayRight.data();
    const auto ringMask = mask;
    auto w = writeIndex;
    auto delayL = currentDelayLeft, delayR = currentDelayRight;
    const auto targetL = targetDelayLeft, targetR = targetDelayRight;
    const auto glide = delayGlideCoefficient, tone = toneCoefficient, dc = dcCoefficient;
    auto toneL = toneLeft, toneR = toneRight;
    auto dcInL = dcInLeft, dcOutL = dcOutLeft, dcInR = dcInRight, dcOutR = dcOutRight;
    const auto feedback = delayFeedback, mix = delayMix;
    const auto enabled = delayEnabled, crossed = pingPong;
    auto quiet = delayQuietSamples;
    auto cleared = false;

    int i = 0;
#if LANTERN_FAST_MATH_SSE2
    // Two samples at a time, the channels of both in the four lanes: where every delay on the glide
    // is at least 3 samples, no read of the second sample can reach a slot the first one writes.
    // Left and right take the same arithmetic in lanes 0 and 1 of one register.
    auto delays = _mm_setr_ps (delayL, delayR, 0.0f, 0.0f);
    const auto targets = _mm_setr_ps (targetL, targetR, 0.0f, 0.0f);
    auto tones = _mm_setr_ps (toneL, toneR, 0.0f, 0.0f);
    auto dcIns = _mm_setr_ps (dcInL, dcInR, 0.0f, 0.0f);
    auto dcOuts = _mm_setr_ps (dcOutL, dcOutR, 0.0f, 0.0f);
    const auto glides = _mm_set1_ps (glide), tones4 = _mm_set1_ps (tone), dcs = _mm_set1_ps (dc);
    const auto feedbacks = _mm_set1_ps (feedback), mixes = _mm_set1_ps (mix);
    const auto masks = _mm_set1_epi32 (ringMask);
    const auto magnitudeMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));

    // Ping-pong or not, and a delay that has arrived at its target, are settled before the loop:
    // an arrived glide adds (target - delay)·g = +0, which leaves a delay of at least 3 unchanged.
    const auto runPairs = [&] (auto crossedPairs, auto arrived) noexcept
    {
        const auto nextSlots = _mm_setr_epi32 (0, 0, 1, 1);
        // The write positions of both samples as floats, lanes 0 and 1 the first, 2 and 3 the second.
        auto slots = _mm_setr_epi32 (w, w, (w + 1) & ringMask, (w + 1) & ringMask);
        const auto two = _mm_set1_epi32 (2);
        for (; i + 2 <= numSamples; i += 2)
        {
            const auto next = (w + 1) & ringMask;
            __m128 first;
            if constexpr (decltype (arrived)::value)
            {
                first = delays;
            }
            else
            {
                first = _mm_add_ps (delays, _mm_mul_ps (_mm_sub_ps (targets, delays), glides));
                delays = _mm_add_ps (first, _mm_mul_ps (_mm_sub_ps (targets, first), glides));
            }
            const auto p = _mm_sub_ps (_mm_cvtepi32_ps (slots), _mm_movelh_ps (first, delays));
            slots = _mm_and_si128 (_mm_add_epi32 (slots, two), masks);
            const auto fi = floorLanes (p);
            const auto whole = _mm_cvttps_epi32 (fi);
            // Masking a two's-complement index equals (size + i mod size) mod size for a power-of-two size.
            const auto masked = _mm_and_si128 (whole, masks);
            __m128 a, b;
            // A delay that holds still or glides slowly reads the second sample one slot on from the
            // first: then a load of four slots per line serves both samples.
            const auto firstSlots = _mm_shuffle_epi32 (masked, _MM_SHUFFLE (1, 0, 1, 0));
            const auto jL = _mm_cvtsi128_si32 (masked), jR = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (masked, 0x55));
            if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (masked, _mm_add_epi32 (firstSlots, nextSlots))) == 0xffff
                && std::max (jL, jR) + 3 <= ringMask)
            {
                const auto l = _mm_loadu_ps (lineLeft + jL), r = _mm_loadu_ps (lineRight + jR);
                a = _mm_unpacklo_ps (l, r);
                b = _mm_shuffle_ps (a, _mm_unpackhi_ps (l, r), _MM_SHUFFLE (1, 0, 3, 2));
            }
            else
            {
                alignas (16) std::int32_t j[4], k[4];
                _mm_store_si128 (reinterpret_cast<__m128i*> (j), masked);
                _mm_store_si128 (reinterpret_cast<__m128i*> (k), _mm_and_si128 (_mm_add_epi32 (whole, _mm_set1_epi32 (1)), masks));
                a = _mm_setr_ps (lineLeft[j[0]], lineRight[j[1]], lineLeft[j[2]], lineRight[j[3]]);
                b = _mm_setr_ps (lineLeft[k[0]], lineRight[k[1]], lineLeft[k[2]], lineRight[k[3]]);
            }
            const auto read = _mm_add_ps (a, _mm_mul_ps (_mm_sub_ps (b, a), _mm_sub_ps (p, fi)));

            // The recursive low-pass and DC blocker one sample after the other, then tanh of both.
            tones = _mm_add_ps (tones, _mm_mul_ps (_mm_sub_ps (read, tones), tones4));
            const auto y = _mm_mul_ps (dcs, _mm_add_ps (_mm_sub_ps (tones, dcIns), dcOuts));
            dcIns = tones;
            tones = _mm_add_ps (tones, _mm_mul_ps (_mm_sub_ps (_mm_movehl_ps (read, read), tones), tones4));
            dcOuts = _mm_mul_ps (dcs, _mm_add_ps (_mm_sub_ps (tones, dcIns), y));
            dcIns = tones;

            const auto dry = _mm_unpacklo_ps (_mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (left + i)),
                                              _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (right + i)));
            auto written = _mm_add_ps (_mm_mul_ps (feedbacks, rationalTanh (Float4 (_mm_movelh_ps (y, dcOuts))).v), dry);
            // Ping-pong: each side's echo goes into the other side's line.
            if constexpr (decltype (crossedPairs)::value)
                written = _mm_shuffle_ps (written, written, _MM_SHUFFLE (2, 3, 0, 1));
            _mm_store_ss (lineLeft + w, written);
            _mm_store_ss (lineRight + w, _mm_shuffle_ps (written, written, 0x55));
            _mm_store_ss (lineLeft + next, _mm_movehl_ps (written, written));
            _mm_store_ss (lineRight + next, _mm_shuffle_ps (written, written, 0xff));
            w = (next + 1) & ringMask;

            const auto out = _mm_add_ps (dry, _mm_mul_ps (_mm_sub_ps (read, dry), mixes));
            const auto sides = _mm_shuffle_ps (out, out, _MM_SHUFFLE (3, 1, 2, 0));
            _mm_storel_pi (reinterpret_cast<__m64*> (left + i), sides);
            _mm_storeh_pi (reinterpret_cast<__m64*> (right + i), sides);
        }
    };

    if (enabled && std::min ({ delayL, delayR, targetL, targetR }) >= 3.0f)
    {
        using Yes = std::true_type;
        using No = std::false_type;
        const auto arrived = delayL == targetL && delayR == targetR;
        if (crossed)
            arrived ? runPairs (Yes {}, Yes {}) : runPairs (Yes {}, No {});
        else
            arrived ? runPairs (No {}, Yes {}) : runPairs (No {}, No {});
    }

    for (; i < numSamples; ++i)
    {
        delays = _mm_add_ps (delays, _mm_mul_ps (_mm_sub_ps (targets, delays), glides));
        const auto p = _mm_sub_ps (_mm_set1_ps ((float) w), delays);
        const auto fi = floorLanes (p);
        // Masking a two's-complement index equals (size + i mod size) mod size for a power-of-two size.
        const auto j = _mm_and_si128 (_mm_cvttps_epi32 (fi), masks);
        const auto jNext = _mm_and_si128 (_mm_add_epi32 (_mm_cvttps_epi32 (fi), _mm_set1_epi32 (1)), masks);
        const auto jL = _mm_cvtsi128_si32 (j), jR = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (j, 0x55));
        const auto nL = _mm_cvtsi128_si32 (jNext), nR = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (jNext, 0x55));
        const auto a = _mm_setr_ps (lineLeft[jL], lineRight[jR], 0.0f, 0.0f);
        const auto b = _mm_setr_ps (lineLeft[nL], lineRight[nR], 0.0f, 0.0f);
        const auto read = _mm_add_ps (a, _mm_mul_ps (_mm_sub_ps (b, a), _mm_sub_ps (p, fi)));

        // One-pole low-pass at the tone frequency, one-pole DC blocker at 120 Hz, then tanh.
        tones = _mm_add_ps (tones, _mm_mul_ps (_mm_sub_ps (read, tones), tones4));
        const auto y = _mm_mul_ps (dcs, _mm_add_ps (_mm_sub_ps (tones, dcIns), dcOuts));
        dcIns = tones;
        dcOuts = y;

        const auto dry = _mm_setr_ps (left[i], right[i], 0.0f, 0.0f);
        const auto written = _mm_add_ps (_mm_mul_ps (feedbacks, rationalTanh (Float4 (y)).v), enabled ? dry : _mm_setzero_ps());
        const auto writtenL = _mm_cvtss_f32 (written);
        const auto writtenR = _mm_cvtss_f32 (_mm_shuffle_ps (written, written, 0x55));
        lineLeft[w] = crossed ? writtenR : writtenL;
        lineRight[w] = crossed ? writtenL : writtenR;
        w = (w + 1) & ringMask;

        if (enabled)
        {
            const auto out = _mm_add_ps (dry, _mm_mul_ps (_mm_sub_ps (read, dry), mixes));
            left[i] = _mm_cvtss_f32 (out);
            right[i] = _mm_cvtss_f32 (_mm_shuffle_ps (out, out, 0x55));
            continue;
        }

        // Switched off, the line only carries its tail on. Once a whole line's length has
        // been written below -140 dB nothing in it can be heard again, so the line is cleared
        // and left alone until the delay is switched on.
        const auto magnitude = _mm_and_ps (written, magnitudeMask);
        if (std::max (_mm_cvtss_f32 (magnitude), lane (magnitude, 1)) > 1.0e-7f)
            quiet = 0;
        else if (++quiet > ringMask + 1)
        {
            cleared = true;
            ++i;
            break;
        }
    }

    delayL = _mm_cvtss_f32 (delays);
    delayR = lane (delays, 1);
    toneL = _mm_cvtss_f32 (tones);
    toneR = lane (tones, 1);
    dcInL = _mm_cvtss_f32 (dcIns);
    dcInR = lane (dcIns, 1);
    dcOutL = _mm_cvtss_f32 (dcOuts);
    dcOutR = lane (dcOuts, 1);
#else
    const auto read = [ringMask] (const float* ring, float p) noexcept
    {
        const auto fi = std::floor (p);
        // Masking a two's-complement index equals (size + i mod size) mod size for a power-of-two size.
        const auto j = (std::int32_t) fi & ringMask;
        const auto a = ring[j];
        return a + (ring[(j + 1) & ringMask] - a) * (p - fi);
    };

    for (; i < numSamples; ++i)
    {
        delayL += (targetL - delayL) * glide;
        delayR += (targetR - delayR) * glide;
        const auto h = read (lineLeft, (float) w - delayL);
        const auto k = read (lineRight, (float) w - delayR);

        // One-pole low-pass at the tone frequency, one-pole DC blocker at 120 Hz, then tanh.
        toneL += (h - toneL) * tone;
        const auto yL = dc * (toneL - dcInL + dcOutL);
        dcInL = toneL;
        dcOutL = yL;
        toneR += (k - toneR) * tone;
        const auto yR = dc * (toneR - dcInR + dcOutR);
        dcInR = toneR;
        dcOutR = yR;

        const auto L = left[i], R = right[i];
        const auto a = feedback * fastTanh (yL) + (enabled ? L : 0.0f);
        const auto b = feedback * fastTanh (yR) + (enabled ? R : 0.0f);
        lineLeft[w] = crossed ? b : a;
        lineRight[w] = crossed ? a : b;
        w = (w + 1) & ringMask;

        if (enabled)
        {
            left[i] = L + (h - L) * mix;
            right[i] = R + (k - R) * mix;
            continue;
        }

        // Switched off, the line only carries its tail on. Once a whole line's length has been
        // written below -140 dB nothing in it can be heard again, so the line is cleared and left
        // alone until the delay is switched on.
        if (std::max (std::abs (a), std::abs (b)) > 1.0e-7f)
            quiet = 0;
        else if (++quiet > ringMask + 1)
        {
            cleared = true;
            ++i;
            break;
        }
    }
#endif

    if (cleared)
    {
        resetDelay();
        return;
    }

    writeIndex = w;
    currentDelayLeft = delayL;
    currentDelayRight = delayR;
    toneLeft = toneL;
    toneRight = toneR;
    dcInLeft = dcInL;
    dcOutLeft = dcOutL;
    dcInRight = dcInR;
    dcOutRight = dcOutR;

    if (enabled)
    {
        delayIdle = false;
        quiet = 0;
    }
    delayQuietSamples = quiet;
}

namespace
{
// The output gain over a run at one gain: x := x·gain, where a sample that is not finite before
// (when asked) or after the multiplication becomes 0 for the limiter; returns the largest
// magnitude. Without the limiter only the multiplication, and the result is -1.
template <bool zeroNonFiniteInput, bool forLimiter>
float scaleRun (float* left, float* right, int numSamples, float gain) noexcept
{
    const auto finiteOrZero = [] (float x) noexcept { return std::abs (x) <= std::numeric_limits<float>::max() ? x : 0.0f; };
    auto peak = 0.0f;
    int i = 0;
#if LANTERN_FAST_MATH_SSE2
    const auto magnitudeMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const auto largest = _mm_set1_ps (std::numeric_limits<float>::max());
    const auto gains = _mm_set1_ps (gain);
    auto peaks = _mm_setzero_ps();
    const auto scale = [&] (float* p) noexcept
    {
        auto x = _mm_loadu_ps (p);
        if constexpr (zeroNonFiniteInput)
            x = _mm_and_ps (x, _mm_cmple_ps (_mm_and_ps (x, magnitudeMask), largest));
        auto y = _mm_mul_ps (x, gains);
        if constexpr (forLimiter)
        {
            const auto magnitude = _mm_and_ps (y, magnitudeMask);
            const auto finite = _mm_cmple_ps (magnitude, largest);
            y = _mm_and_ps (y, finite);
            peaks = _mm_max_ps (peaks, _mm_and_ps (magnitude, finite));
        }
        _mm_storeu_ps (p, y);
    };
    for (; i + 4 <= numSamples; i += 4)
    {
        scale (left + i);
        scale (right + i);
    }
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, peaks);
    peak = std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));
#endif
    for (; i < numSamples; ++i)
    {
        for (auto* p : { left + i, right + i })
        {
            auto x = *p;
            if constexpr (zeroNonFiniteInput)
                x = finiteOrZero (x);
            x *= gain;
            if constexpr (forLimiter)
            {
                x = finiteOrZero (x);
                peak = std::max (peak, std::abs (x));
            }
            *p = x;
        }
    }
    return forLimiter ? peak : -1.0f;
}
} // namespace

float MasterFxChain::applyOutputGain (float* left, float* right, int numSamples, bool inputMayBeNonFinite) noexcept
{
    // The gain parameter is read every sample, so that a change lands on the sample it arrives at.
    // While it holds still the gain is one constant for the run; the reads go four at a time.
    const auto db = cachedGainDb;
    const auto* parameter = parameters[(size_t) outputGainParam];
    auto same = 0;

    if (parameter == nullptr)
    {
        same = db == -6.0f ? numSamples : 0;
    }
    else
    {
#if LANTERN_FAST_MATH_SSE2
        const auto held = _mm_set1_ps (db);
        const auto four = [parameter] () noexcept
        {
            const auto a = parameter->load (std::memory_order_relaxed), b = parameter->load (std::memory_order_relaxed);
            const auto c = parameter->load (std::memory_order_relaxed), d = parameter->load (std::memory_order_relaxed);
            return _mm_setr_ps (a, b, c, d);
        };
        for (; same + 8 <= numSamples; same += 8)
        {
            const auto first = four();
            const auto second = four();
            if (_mm_movemask_ps (_mm_or_ps (_mm_cmpneq_ps (first, held), _mm_cmpneq_ps (second, held))) != 0)
                break;
        }
#endif
        while (same < numSamples && parameter->load (std::memory_order_relaxed) == db)
            ++same;
    }

    // For the limiter a sample that is not finite comes out of the multiplication as infinity or
    // NaN and is caught after it, just as it would have been as a 0 before it.
    const auto run = [this, inputMayBeNonFinite] (float* l, float* r, int n, float gain) noexcept
    {
        return limiterEnabled ? scaleRun<false, true> (l, r, n, gain)
                              : (inputMayBeNonFinite ? scaleRun<true, false> (l, r, n, gain) : scaleRun<false, false> (l, r, n, gain));
    };

    auto peak = run (left, right, same, outputGainFor (db));
    for (int i = same; i < numSamples; ++i)
        peak = std::max (peak, run (left + i, right + i, 1, outputGainFor (valueOf (outputGainParam, -6.0f))));

    return peak;
}

float MasterFxChain::limit (float* left, float* right, int numSamples, float peak) noexcept
{
    auto gain = limiterGain;
    const auto ceiling = ceilingGain;
    const auto release = releaseCoefficient;

    if (peak <= ceiling)
    {
        // No sample asks for reduction: the gain only recovers towards 1, and the clamp cannot
        // bite since |gain * x| <= |x| <= ceiling. Once the recovery stops moving in float, the
        // gain is a constant.
        const auto untouched = gain == 1.0f;
        int i = 0;
        for (; i < numSamples; ++i)
        {
            const auto next = gain + (1.0f - gain) * release;
            if (next == gain)
                break;
            gain = next;
            left[i] *= gain;
            right[i] *= gain;
        }

        if (gain != 1.0f)
            for (; i < numSamples; ++i)
            {
                left[i] *= gain;
                right[i] *= gain;
            }

        limiterGain = gain;
        return untouched ? peak : -1.0f;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto p = std::max (std::abs (left[i]), std::abs (right[i]));
        const auto target = (p > ceiling && p > 0.0f) ? ceiling / p : 1.0f;

        if (target < gain)
            gain = target;
        else
            gain += (target - gain) * release;

        left[i] = std::clamp (gain * left[i], -ceiling, ceiling);
        right[i] = std::clamp (gain * right[i], -ceiling, ceiling);
    }

    limiterGain = gain;
    return -1.0f;
}

float MasterFxChain::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    if (numChannels < 1 || delayLeft.empty())
        return -1.0f;

    auto* outLeft = buffer.getWritePointer (0);
    auto* outRight = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;
    auto blockPeak = 0.0f;

    // Each stage runs over a chunk before the next one starts: every stage keeps its own state, so
    // the order of operations per sample is what it would be one sample at a time.
    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const auto n = std::min (chunkSize, numSamples - start);
        const auto crushing = crusher.crushEnabled && crusher.crushMix > 0.0f;

        // With the delay, reverb and crusher passing the signal through untouched, a stereo chunk
        // is worked on where it lies, and its non-finite samples are caught by the gain stage.
        const auto inPlace = outRight != nullptr && ! delayEnabled && ! reverb.isEnabled() && ! crushing;
        auto* L = inPlace ? outLeft + start : chunkLeft.data();
        auto* R = inPlace ? outRight + start : chunkRight.data();

        if (! inPlace)
        {
            // A non-finite sample is silence: once inside a delay or reverb line it would never leave.
            const auto* inRight = outRight != nullptr ? outRight + start : outLeft + start;
            copyFinite (outLeft + start, L, n);
            copyFinite (inRight, R, n);
        }

        if (delayEnabled || ! delayIdle)
            runDelay (L, R, n);
        else
            glideDelayTimes (n);

        reverb.process (L, R, n);

        if (crushing)
            crusher.process (L, R, n);

        const auto peak = applyOutputGain (L, R, n, inPlace);
        const auto chunkPeak = limiterEnabled ? limit (L, R, n, peak) : -1.0f;
        blockPeak = outRight != nullptr && chunkPeak >= 0.0f && blockPeak >= 0.0f ? std::max (blockPeak, chunkPeak) : -1.0f;

        if (inPlace)
            continue;

        if (outRight != nullptr)
        {
            std::copy (L, L + n, outLeft + start);
            std::copy (R, R + n, outRight + start);
        }
        else
        {
            // Identical sides keep their level; sides made different by the reverb or ping-pong
            // fold at -3 dB.
            for (int i = 0; i < n; ++i)
                outLeft[start + i] = compat::approximatelyEqual (L[i], R[i]) ? L[i] : (L[i] + R[i]) * 0.70710683f;
        }
    }

    reverb.noteBlockEnd();
    return blockPeak;
}
} // namespace lantern::dsp
