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

// x where it is finite, else 0 (NaN fails the comparison).
template <typename T>
LANTERN_FORCE_INLINE T finiteOrZero (T x) noexcept
{
    return laneSelect (laneAbs (x) <= T (std::numeric_limits<float>::max()), x, T (0.0f));
}

// Copies n samples, a value that is not finite becoming 0.
inline void copyFinite (const float* source, float* destination, int n) noexcept
{
    const auto step = [source, destination] (auto lanes, int i) noexcept
    {
        using T = decltype (lanes);
        storeLanes (finiteOrZero (loadLanes<T> (source + i)), destination + i);
    };
    stepLanes<float> (stepLanes<Float4> (0, n, step), n, step);
}

// The delay's state over a run, held in locals: the lines' stores could otherwise alias any
// float member and force it back to memory every sample. Left and right take the same
// arithmetic in lanes 0 and 1.
struct DelayRun
{
    float* lineLeft;
    float* lineRight;
    std::int32_t ringMask;
    std::int32_t w;
    Float4 delays, targets, tones, dcIns, dcOuts;
    Float4 glide, tone, dc, feedback, mix;

    // One-pole low-pass at the tone frequency, then a one-pole DC blocker at 120 Hz.
    LANTERN_FORCE_INLINE Float4 filter (Float4 read) noexcept
    {
        tones = mixTowards (tones, read, tone);
        dcOuts = dc * (tones - dcIns + dcOuts);
        dcIns = tones;
        return dcOuts;
    }

    // Both lines read between slots at positions (lanes 0 and 1).
    LANTERN_FORCE_INLINE Float4 readPair (Float4 positions) const noexcept
    {
        const auto fi = laneFloor (positions);
        // Masking a two's-complement index equals (size + i mod size) mod size for a power-of-two size.
        const auto jL = (std::int32_t) fi.lane0() & ringMask, jR = (std::int32_t) fi.lane1() & ringMask;
        return mixTowards (Float4::pair (lineLeft[jL], lineRight[jR]),
                           Float4::pair (lineLeft[(jL + 1) & ringMask], lineRight[(jR + 1) & ringMask]), positions - fi);
    }

    // Two samples' reads, the first's sides in lanes 0 and 1, the second's in lanes 2 and 3.
    LANTERN_FORCE_INLINE Float4 readTwoPairs (Float4 positions) const noexcept
    {
        const auto fi = laneFloor (positions);
        const auto jL = (std::int32_t) laneAt<0> (fi) & ringMask, jR = (std::int32_t) laneAt<1> (fi) & ringMask;
        // A delay that holds still or glides slowly reads the second sample one slot on from the
        // first: then one load of four slots per line serves both samples.
        if ((fi == Float4::pick<0, 1, 0, 1> (fi, fi) + Float4 (0.0f, 0.0f, 1.0f, 1.0f)).maskBits() == 0xf
            && std::max (jL, jR) + 3 <= ringMask)
        {
            const auto l = Float4::load (lineLeft + jL), r = Float4::load (lineRight + jR);
            const auto a = interleaveLow (l, r);
            return mixTowards (a, Float4::pick<2, 3, 0, 1> (a, interleaveHigh (l, r)), positions - fi);
        }

        alignas (16) float at[4];
        fi.store (at);
        std::int32_t j[4], k[4];
        for (int n = 0; n < 4; ++n)
        {
            j[n] = (std::int32_t) at[n] & ringMask;
            k[n] = ((std::int32_t) at[n] + 1) & ringMask;
        }
        return mixTowards (Float4 (lineLeft[j[0]], lineRight[j[1]], lineLeft[j[2]], lineRight[j[3]]),
                           Float4 (lineLeft[k[0]], lineRight[k[1]], lineLeft[k[2]], lineRight[k[3]]), positions - fi);
    }

    // Lanes 0 and 1 into the lines at slot, crossed for ping-pong: each side's echo goes into the
    // other side's line.
    LANTERN_FORCE_INLINE void write (std::int32_t slot, float left, float right, bool crossed) noexcept
    {
        lineLeft[slot] = crossed ? right : left;
        lineRight[slot] = crossed ? left : right;
    }
};

// Two samples at a time, the channels of both in the four lanes: where every delay on the glide is
// at least 3 samples, no read of the second sample can reach a slot the first one writes. A delay
// that has arrived at its target stays: its glide adds (target - delay)·g = +0.
template <bool crossed, bool arrived>
int runDelayPairs (DelayRun& run, float* left, float* right, int i, int numSamples) noexcept
{
    const auto mask = run.ringMask;
    for (; i + 2 <= numSamples; i += 2)
    {
        const auto w = run.w, next = (w + 1) & mask;
        auto first = run.delays;
        if constexpr (! arrived)
        {
            first = mixTowards (run.delays, run.targets, run.glide);
            run.delays = mixTowards (first, run.targets, run.glide);
        }
        const auto ends = Float4::pair ((float) w, (float) next);
        const auto slots = Float4::pick<0, 0, 1, 1> (ends, ends);
        const auto read = run.readTwoPairs (slots - Float4::pick<0, 1, 0, 1> (first, run.delays));

        // The recursive filters one sample after the other, then tanh of both.
        const auto y = run.filter (read);
        const auto y2 = run.filter (Float4::pick<2, 3, 2, 3> (read, read));
        const auto pairs = Float4::loadPairs (left + i, right + i);
        const auto dry = Float4::pick<0, 2, 1, 3> (pairs, pairs);
        const auto written = run.feedback * rationalTanh (Float4::pick<0, 1, 0, 1> (y, y2)) + dry;
        run.write (w, laneAt<0> (written), laneAt<1> (written), crossed);
        run.write (next, laneAt<2> (written), laneAt<3> (written), crossed);
        run.w = (next + 1) & mask;

        const auto out = mixTowards (dry, read, run.mix);
        Float4::pick<0, 2, 1, 3> (out, out).storePairs (left + i, right + i);
    }
    return i;
}

// One sample at a time, from i on. Switched off, the line only carries its tail on: once a whole
// line's length has been written below -140 dB nothing in it can be heard again, and the run
// stops there with true, for the line to be cleared and left alone until the delay is switched on.
bool runDelaySingles (DelayRun& run, float* left, float* right, int i, int numSamples, bool enabled, bool crossed,
                      std::int32_t& quiet) noexcept
{
    for (; i < numSamples; ++i)
    {
        run.delays = mixTowards (run.delays, run.targets, run.glide);
        const auto read = run.readPair (Float4 ((float) run.w) - run.delays);
        const auto y = run.filter (read);
        const auto dry = Float4::pair (left[i], right[i]);
        const auto written = run.feedback * rationalTanh (y) + (enabled ? dry : Float4 (0.0f));
        run.write (run.w, written.lane0(), written.lane1(), crossed);
        run.w = (run.w + 1) & run.ringMask;

        if (enabled)
        {
            const auto out = mixTowards (dry, read, run.mix);
            left[i] = out.lane0();
            right[i] = out.lane1();
        }
        else if (std::max (std::abs (written.lane0()), std::abs (written.lane1())) > 1.0e-7f)
            quiet = 0;
        else if (++quiet > run.ringMask + 1)
            return true;
    }
    return false;
}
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
    updateReleaseCoefficient();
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
    updateDelayParameters();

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

    updateLimiterParameters();
}

void MasterFxChain::updateDelayParameters() noexcept
{
    const auto r = sampleRate;

    delayEnabled = isOn (delayEnableParam, 0.0f);
    pingPong = isOn (delayPingPongParam, 0.0f);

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

    storeIfMoved (delayFeedback, valueOf (delayFeedbackParam, 0.4f), 0.0f, 0.95f);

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

    storeIfMoved (delayMix, valueOf (delayMixParam, 0.3f), 0.0f, 1.0f);
}

void MasterFxChain::updateLimiterParameters() noexcept
{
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
        updateReleaseCoefficient();
    }
}

void MasterFxChain::updateReleaseCoefficient() noexcept
{
    releaseRate = limiterSampleRate;
    releaseCoefficient = (float) (1.0 - std::exp (-1.0 / std::max (limiterSampleRate * releaseMs * 0.001, 1.0)));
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
        const auto left = mixTowards (currentDelayLeft, targetDelayLeft, delayGlideCoefficient);
        const auto right = mixTowards (currentDelayRight, targetDelayRight, delayGlideCoefficient);
        if (left == currentDelayLeft && right == currentDelayRight)
            return;
        currentDelayLeft = left;
        currentDelayRight = right;
    }
}

void MasterFxChain::runDelay (float* left, float* right, int numSamples) noexcept
{
    DelayRun run { delayLeft.data(), delayRight.data(), mask, writeIndex,
                   Float4::pair (currentDelayLeft, currentDelayRight), Float4::pair (targetDelayLeft, targetDelayRight),
                   Float4::pair (toneLeft, toneRight), Float4::pair (dcInLeft, dcInRight), Float4::pair (dcOutLeft, dcOutRight),
                   Float4 (delayGlideCoefficient), Float4 (toneCoefficient), Float4 (dcCoefficient), Float4 (delayFeedback),
                   Float4 (delayMix) };
    const auto enabled = delayEnabled;
    auto quiet = delayQuietSamples;

    // Ping-pong or not, and a delay that has arrived at its target, are settled before the loop.
    int i = 0;
    if (enabled && std::min ({ currentDelayLeft, currentDelayRight, targetDelayLeft, targetDelayRight }) >= 3.0f)
    {
        const auto arrived = currentDelayLeft == targetDelayLeft && currentDelayRight == targetDelayRight;
        if (pingPong)
            i = arrived ? runDelayPairs<true, true> (run, left, right, 0, numSamples) : runDelayPairs<true, false> (run, left, right, 0, numSamples);
        else
            i = arrived ? runDelayPairs<false, true> (run, left, right, 0, numSamples) : runDelayPairs<false, false> (run, left, right, 0, numSamples);
    }

    if (runDelaySingles (run, left, right, i, numSamples, enabled, pingPong, quiet))
    {
        resetDelay();
        return;
    }

    writeIndex = run.w;
    currentDelayLeft = run.delays.lane0();
    currentDelayRight = run.delays.lane1();
    toneLeft = run.tones.lane0();
    toneRight = run.tones.lane1();
    dcInLeft = run.dcIns.lane0();
    dcInRight = run.dcIns.lane1();
    dcOutLeft = run.dcOuts.lane0();
    dcOutRight = run.dcOuts.lane1();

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
    auto peaks = Float4 (0.0f);
    const auto step = [&peaks, left, right, gain] (auto lanes, int i) noexcept
    {
        using T = decltype (lanes);
        for (auto* p : { left + i, right + i })
        {
            auto x = loadLanes<T> (p);
            if constexpr (zeroNonFiniteInput)
                x = finiteOrZero (x);
            x = x * T (gain);
            if constexpr (forLimiter)
            {
                x = finiteOrZero (x);
                peaks = laneMax (peaks, Float4 (laneAbs (x)));
            }
            storeLanes (x, p);
        }
    };
    stepLanes<float> (stepLanes<Float4> (0, numSamples, step), numSamples, step);
    return forLimiter ? laneLargest (peaks) : -1.0f;
}
} // namespace

float MasterFxChain::applyOutputGain (float* left, float* right, int numSamples, bool inputMayBeNonFinite) noexcept
{
    // The gain parameter is read every sample, so that a change lands on the sample it arrives at.
    // While it holds still the gain is one constant for the run.
    const auto db = cachedGainDb;
    const auto* parameter = parameters[(size_t) outputGainParam];
    auto same = 0;

    if (parameter == nullptr)
    {
        same = db == -6.0f ? numSamples : 0;
    }
    else
    {
        // Eight reads to a test, four in the lanes of each side of it.
        const auto four = [parameter] () noexcept
        {
            const auto a = parameter->load (std::memory_order_relaxed), b = parameter->load (std::memory_order_relaxed);
            const auto c = parameter->load (std::memory_order_relaxed), d = parameter->load (std::memory_order_relaxed);
            return Float4 (a, b, c, d);
        };
        const auto held = Float4 (db);
        for (; same + 8 <= numSamples; same += 8)
            if (((four() == held) & (four() == held)).maskBits() != 0xf)
                break;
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
            const auto next = mixTowards (gain, 1.0f, release);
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
            gain = mixTowards (gain, target, release);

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
