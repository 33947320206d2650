#include "dsp/MasterFxChain.h"

#include "dsp/DspUtilities.h"
#include "dsp/FastMath.h"

#include "compat/JuceCompat.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <limits>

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

float finiteOr (float x, float fallback) noexcept { return std::isfinite (x) ? x : fallback; }

// Copies n samples, a value that is not finite becoming 0; source and destination may be one.
inline void copyFinite (const float* source, float* destination, int n) noexcept
{
    const auto step = [source, destination] (auto lanes, int i) noexcept
    {
        using T = decltype (lanes);
        storeLanes (finiteOrZero (loadLanes<T> (source + i)), destination + i);
    };
    stepLanes<float> (stepLanes<Float4> (0, n, step), n, step);
}
} // namespace

void BitCrusher::setBits (float bits) noexcept
{
    const auto clamped = std::clamp (finiteOr (bits, 12.0f), 4.0f, 16.0f);
    step = 1.0f / std::pow (2.0f, clamped - 1.0f);
}

Float4 BitCrusher::quantisePair (Float4 x, Float4& dither) noexcept
{
    // Left and right in lanes 0 and 1, each with its dither state in the same lane of dither;
    // the dither draws twice for the left, then twice for the right.
    const auto steps = Float4 (step);
    if (crushDither)
    {
        const auto u1Left = nextBits(), u2Left = nextBits(), u1Right = nextBits(), u2Right = nextBits();
        const auto u = signedToFloat (Int4 (u1Left, u1Right, u2Left, u2Right)) * Float4 (uniformScale);
        const auto d = (u + Float4::pick<2, 3, 2, 3> (u, u) - Float4 (1.0f)) * steps * Float4 (0.5f);
        x = x + d - dither;
        dither = d;
    }

    // std::clamp (v, -1, 1), a NaN handed through.
    const auto v = roundHalfAway (x / steps) * steps;
    return laneMin (Float4 (1.0f), laneMax (Float4 (-1.0f), v));
}

bool BitCrusher::holdsNext (float increment, float fs) noexcept
{
    // With jitter the step keeps its division: m * (rate / fs) rounds differently, and one sample
    // held a step earlier or later is heard through the quantiser.
    if (crushJitter > 0.0f)
        state.phase += ((nextUniform() - 0.5f) * 1.5f * crushJitter + 1.0f) * crushRateHz / fs;
    else
        state.phase += increment;

    if (! (state.phase >= 1.0f) && state.hasHeld)
        return false;

    // The phase only grows from 0, so truncation is its floor while it fits an int.
    state.phase -= state.phase < 2147483648.0f ? (float) (std::int32_t) state.phase : std::floor (state.phase);
    state.hasHeld = true;
    return true;
}

void BitCrusher::run (float* left, float* right, int numSamples) noexcept
{
    const auto fs = (float) crushSampleRate;
    const auto increment = crushRateHz / fs;
    const auto mix = Float4 (crushMix);
    auto heldPair = Float4::loadLow (state.held), dither = Float4::loadLow (state.dither);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto in = Float4::pair (left[i], right[i]);
        if (holdsNext (increment, fs))
            heldPair = quantisePair (in, dither);
        const auto out = mixTowards (in, heldPair, mix);
        left[i] = out.lane0();
        right[i] = out.lane1();
    }

    heldPair.storeLow (state.held);
    dither.storeLow (state.dither);
}

void BitCrusher::process (float* left, float* right, int numSamples) noexcept
{
    // On a copy held in locals: the stores into the buffers could otherwise alias any of its
    // floats and force them back to memory every sample.
    auto local = *this;
    local.run (left, right, numSamples);
    *this = local;
}

void MasterFxChain::bindParameters (juce::AudioProcessorValueTreeState& state)
{
    for (size_t i = 0; i < parameterIds.size(); ++i)
        parameters[i] = state.getRawParameterValue (parameterIds[i]);
}

void MasterFxChain::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;

    // 1.5 s of delay plus the interpolation's headroom, masked as a power of two.
    const auto size = nextPowerOfTwo ((int) std::ceil (1.5 * sampleRate) + 4);
    delayLeft.assign ((size_t) size, 0.0f);
    delayRight.assign ((size_t) size, 0.0f);
    mask = size - 1;

    updateDelayFilters();
    reverb.prepare (sampleRate);
    crusher.crushSampleRate = sampleRate;
    reset();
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
    currentDelay = targetDelay;
    for (auto* states : { toneStates, dcInStates, dcOutStates })
        states[0] = states[1] = 0.0f;
    writeIndex = 0;
    delayIdle = true;
    delayQuietSamples = 0;
}

void MasterFxChain::updateDelayFilters() noexcept
{
    delayGlideCoefficient = (float) (1.0 - std::exp (-1.0 / (0.03 * sampleRate)));
    dcCoefficient = (float) std::exp (-twoPi * 120.0 / sampleRate);
    toneCoefficient = (float) (1.0 - std::exp (-twoPi * (double) toneHz / sampleRate));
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
    delayEnabled = isOn (delayEnableParam, 0.0f);
    pingPong = isOn (delayPingPongParam, 0.0f);

    const auto t = std::clamp ((double) finiteOr (valueOf (delayTimeMsParam, 250.0f), 250.0f) * 0.001, 0.001, 1.5);
    targetDelay = (float) (sampleRate * t);

    storeIfMoved (delayFeedback, valueOf (delayFeedbackParam, 0.4f), 0.0f, 0.95f);

    const auto tone = valueOf (delayToneParam, 6000.0f);
    if (std::isfinite (tone) && setIfChanged (toneHz, tone, 200.0f, 20000.0f, 0.001f))
        updateDelayFilters();

    storeIfMoved (delayMix, valueOf (delayMixParam, 0.3f), 0.0f, 1.0f);
}

void MasterFxChain::updateLimiterParameters() noexcept
{
    limiterEnabled = isOn (limiterEnableParam, 1.0f);

    const auto ceilingDb = std::clamp (finiteOr (valueOf (limiterCeilingDbParam, -0.3f), -0.3f), -12.0f, 0.0f);
    ceilingGain = std::pow (10.0f, ceilingDb / 20.0f);

    const auto releaseMs = std::clamp (finiteOr (valueOf (limiterReleaseMsParam, 80.0f), 80.0f), 10.0f, 500.0f);
    releaseCoefficient = (float) (1.0 - std::exp (-1.0 / std::max (sampleRate * releaseMs * 0.001, 1.0)));
}

void MasterFxChain::glideDelayTime (int numSamples) noexcept
{
    // Once a glide stops moving in float it never moves again, so the rest of the run is skipped.
    for (int i = 0; i < numSamples; ++i)
    {
        const auto next = mixTowards (currentDelay, targetDelay, delayGlideCoefficient);
        if (next == currentDelay)
            return;
        currentDelay = next;
    }
}

void MasterFxChain::runDelay (float* left, float* right, int numSamples) noexcept
{
    // In pieces shorter than the shortest delay on the glide, so that no sample of a piece reads
    // what another of the same piece writes: the taps and filters run first, sample by sample,
    // then the saturated feedback and the wet mix, in lanes.
    const auto shortest = std::min (currentDelay, targetDelay);
    const auto piece = std::max (1, (int) shortest - 1);
    alignas (16) float reads[2 * chunkSize], filtered[2 * chunkSize];

    for (int start = 0; start < numSamples; start += piece)
    {
        const auto n = std::min (piece, numSamples - start);
        readDelayLines (reads, filtered, n);
        if (! writeDelayLines (left + start, right + start, reads, filtered, n))
            return;
    }
}

void MasterFxChain::readDelayLines (float* reads, float* filtered, int numSamples) noexcept
{
    // Held in locals: the stores could otherwise alias any float member and force it back to
    // memory every sample. Left and right take the same arithmetic in lanes 0 and 1, and are
    // stored side by side.
    const auto* lineLeft = delayLeft.data();
    const auto* lineRight = delayRight.data();
    const auto ringMask = mask, w = writeIndex;
    const auto target = targetDelay, glide = delayGlideCoefficient;
    const auto tone = Float4 (toneCoefficient), dc = Float4 (dcCoefficient);
    auto delay = currentDelay;
    auto tones = Float4::loadLow (toneStates), dcIns = Float4::loadLow (dcInStates), dcOuts = Float4::loadLow (dcOutStates);

    for (int i = 0; i < numSamples; ++i)
    {
        // Between slots; masking a two's-complement index equals (size + i mod size) mod size for
        // a power-of-two size.
        delay = mixTowards (delay, target, glide);
        const auto position = (float) ((w + i) & ringMask) - delay;
        const auto below = laneFloor (position);
        const auto j = (std::int32_t) below & ringMask, next = (j + 1) & ringMask;
        const auto read = mixTowards (Float4::pair (lineLeft[j], lineRight[j]), Float4::pair (lineLeft[next], lineRight[next]),
                                      Float4 (position - below));

        // One-pole low-pass at the tone frequency, then a one-pole DC blocker at 120 Hz.
        tones = mixTowards (tones, read, tone);
        dcOuts = dc * (tones - dcIns + dcOuts);
        dcIns = tones;
        read.storeLow (reads + 2 * i);
        dcOuts.storeLow (filtered + 2 * i);
    }

    currentDelay = delay;
    tones.storeLow (toneStates);
    dcIns.storeLow (dcInStates);
    dcOuts.storeLow (dcOutStates);
}

bool MasterFxChain::writeDelayLines (float* left, float* right, const float* reads, const float* filtered, int numSamples) noexcept
{
    // The filtered taps saturate into the lines, crossed for ping-pong: each side's echo goes into
    // the other side's line.
    auto* fromLeft = (pingPong ? delayRight : delayLeft).data();
    auto* fromRight = (pingPong ? delayLeft : delayRight).data();
    const auto enabled = delayEnabled;

    for (int done = 0; done < numSamples;)
    {
        const auto w = writeIndex;
        const auto count = std::min (numSamples - done, mask + 1 - w);
        const auto step = [&, feedback = delayFeedback, wet = delayMix] (auto lanes, int j) noexcept
        {
            using T = decltype (lanes);
            const auto i = done + j;
            T readLeft (0.0f), readRight (0.0f), yLeft (0.0f), yRight (0.0f);
            laneUnzip (reads + 2 * i, readLeft, readRight);
            laneUnzip (filtered + 2 * i, yLeft, yRight);
            const auto dryLeft = loadLanes<T> (left + i), dryRight = loadLanes<T> (right + i);
            storeLanes (T (feedback) * rationalTanh (yLeft) + (enabled ? dryLeft : T (0.0f)), fromLeft + w + j);
            storeLanes (T (feedback) * rationalTanh (yRight) + (enabled ? dryRight : T (0.0f)), fromRight + w + j);
            if (enabled)
            {
                storeLanes (mixTowards (dryLeft, readLeft, T (wet)), left + i);
                storeLanes (mixTowards (dryRight, readRight, T (wet)), right + i);
            }
        };
        stepLanes<float> (stepLanes<Float4> (0, count, step), count, step);

        // Switched off, the lines only carry their tail on: once a whole line's length has been
        // written below -140 dB nothing in it can be heard again, and the lines are cleared and
        // left alone until the delay is switched on.
        for (int j = 0; j < count && ! enabled; ++j)
        {
            if (std::max (std::abs (fromLeft[w + j]), std::abs (fromRight[w + j])) > 1.0e-7f)
                delayQuietSamples = 0;
            else if (++delayQuietSamples > mask + 1)
            {
                resetDelay();
                return false;
            }
        }

        done += count;
        writeIndex = (w + count) & mask;
    }

    delayIdle = delayIdle && ! enabled;
    delayQuietSamples = enabled ? 0 : delayQuietSamples;
    return true;
}

namespace
{
// x := x·gain over a run, where a sample that is not finite before or after the multiplication
// becomes 0; returns the largest magnitude.
float scaleRun (float* left, float* right, int numSamples, float gain) noexcept
{
    auto peaks = Float4 (0.0f);
    const auto step = [&peaks, left, right, gain] (auto lanes, int i) noexcept
    {
        using T = decltype (lanes);
        for (auto* p : { left + i, right + i })
        {
            const auto x = finiteOrZero (loadLanes<T> (p) * T (gain));
            peaks = laneMax (peaks, Float4 (laneAbs (x)));
            storeLanes (x, p);
        }
    };
    stepLanes<float> (stepLanes<Float4> (0, numSamples, step), numSamples, step);
    return laneLargest (peaks);
}
} // namespace

float MasterFxChain::applyOutputGain (float* left, float* right, int numSamples) noexcept
{
    // The gain parameter is read every sample, so that a change lands on the sample it arrives at;
    // each run over which it holds still takes one constant.
    const auto* parameter = parameters[(size_t) outputGainParam];
    const auto gainDb = [parameter] { return parameter != nullptr ? parameter->load (std::memory_order_relaxed) : -6.0f; };
    auto peak = 0.0f;

    for (int start = 0; start < numSamples;)
    {
        const auto db = gainDb();
        auto end = start + 1;
        while (end < numSamples && gainDb() == db)
            ++end;

        const auto gain = db > -90.0f ? std::pow (10.0f, 0.05f * db) : 0.0f;
        peak = std::max (peak, scaleRun (left + start, right + start, end - start, gain));
        start = end;
    }
    return peak;
}

void MasterFxChain::limit (float* left, float* right, int numSamples, float peak) noexcept
{
    auto gain = limiterGain;
    const auto ceiling = ceilingGain;
    const auto release = releaseCoefficient;

    // At rest, with no sample asking for reduction, the limiter leaves the chunk as it is.
    if (peak <= ceiling && gain == 1.0f)
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto p = std::max (std::abs (left[i]), std::abs (right[i]));
        const auto target = p > ceiling ? ceiling / p : 1.0f;

        if (target < gain)
            gain = target;
        else
            gain = mixTowards (gain, target, release);

        left[i] = std::clamp (gain * left[i], -ceiling, ceiling);
        right[i] = std::clamp (gain * right[i], -ceiling, ceiling);
    }

    limiterGain = gain;
}

void MasterFxChain::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    if (numChannels < 1 || delayLeft.empty())
        return;

    auto* outLeft = buffer.getWritePointer (0);
    auto* outRight = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const auto n = std::min (chunkSize, numSamples - start);
        const auto crushing = crusher.crushEnabled && crusher.crushMix > 0.0f;
        auto* left = outLeft + start;
        auto* right = outRight != nullptr ? outRight + start : nullptr;

        // A non-finite sample is silence: once inside a delay or reverb line it would never leave.
        // With those and the crusher passing the signal through, the gain stage catches it.
        if (right != nullptr)
        {
            if (delayEnabled || reverb.isEnabled() || crushing)
            {
                copyFinite (left, left, n);
                copyFinite (right, right, n);
            }
            runStages (left, right, n, crushing);
            continue;
        }

        // One channel runs as two equal sides. Identical sides keep their level; sides made
        // different by the reverb or ping-pong fold at -3 dB.
        copyFinite (left, chunkLeft.data(), n);
        copyFinite (left, chunkRight.data(), n);
        runStages (chunkLeft.data(), chunkRight.data(), n, crushing);
        for (int i = 0; i < n; ++i)
        {
            const auto l = chunkLeft[(size_t) i], r = chunkRight[(size_t) i];
            left[i] = compat::approximatelyEqual (l, r) ? l : (l + r) * 0.70710683f;
        }
    }

    reverb.noteBlockEnd();
}

void MasterFxChain::runStages (float* left, float* right, int numSamples, bool crushing) noexcept
{
    // Each stage runs over the chunk before the next one starts: every stage keeps its own state,
    // so the order of operations per sample is what it would be one sample at a time.
    if (delayEnabled || ! delayIdle)
        runDelay (left, right, numSamples);
    else
        glideDelayTime (numSamples);

    reverb.process (left, right, numSamples);

    if (crushing)
        crusher.process (left, right, numSamples);

    const auto peak = applyOutputGain (left, right, numSamples);
    if (limiterEnabled)
        limit (left, right, numSamples, peak);
}
} // namespace lantern::dsp
