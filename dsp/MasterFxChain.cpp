#include "dsp/MasterFxChain.h"

#include "dsp/DspUtilities.h"

#include "compat/JuceCompat.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace lantern::dsp
{
namespace
{
constexpr double twoPi = 6.283185307179586;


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
    ceilingDb = std::clamp (ceiling, -12.0f, 0.0f);
    ceilingGain = std::pow (10.0f, ceilingDb / 20.0f);

    auto release = valueOf (limiterReleaseMsParam, 80.0f);
    if (! std::isfinite (release))
        release = 80.0f;
    releaseMs = std::clamp (release, 10.0f, 500.0f);
    releaseCoefficient = (float) (1.0 - std::exp (-1.0 / std::max (limiterSampleRate * releaseMs * 0.001, 1.0)));
}

float MasterFxChain::readDelay (const std::vector<float>& ring, float delaySamples) const noexcept
{
    if (ring.empty())
        return 0.0f;

    const auto p = (float) writeIndex - delaySamples;
    const auto fi = std::floor (p);
    // Masking a two's-complement index equals (size + i mod size) mod size for a power-of-two size.
    const auto j = (std::int32_t) fi & mask;
    const auto a = ring[(size_t) j];
    return a + (ring[(size_t) ((j + 1) & mask)] - a) * (p - fi);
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

void MasterFxChain::runDelay (float& L, float& R) noexcept
{
    const auto h = readDelay (delayLeft, currentDelayLeft);
    const auto k = readDelay (delayRight, currentDelayRight);

    // One-pole low-pass at the tone frequency, one-pole DC blocker at 120 Hz, then tanh.
    toneLeft += (h - toneLeft) * toneCoefficient;
    const auto yL = dcCoefficient * (toneLeft - dcInLeft + dcOutLeft);
    dcInLeft = toneLeft;
    dcOutLeft = yL;
    const auto fL = fastTanh (yL);

    toneRight += (k - toneRight) * toneCoefficient;
    const auto yR = dcCoefficient * (toneRight - dcInRight + dcOutRight);
    dcInRight = toneRight;
    dcOutRight = yR;
    const auto fR = fastTanh (yR);

    const auto a = delayFeedback * fL + (delayEnabled ? L : 0.0f);
    const auto b = delayFeedback * fR + (delayEnabled ? R : 0.0f);
    delayLeft[(size_t) writeIndex] = pingPong ? b : a;
    delayRight[(size_t) writeIndex] = pingPong ? a : b;
    writeIndex = (writeIndex + 1) & mask;

    if (delayEnabled)
    {
        L += (h - L) * delayMix;
        R += (k - R) * delayMix;
        delayIdle = false;
        delayQuietSamples = 0;
        return;
    }

    // Switched off, the line only carries its tail on. Once a whole line's length has been written
    // below -140 dB nothing in it can be heard again, so the line is cleared and left alone until
    // the delay is switched on.
    if (std::max (std::abs (a), std::abs (b)) > 1.0e-7f)
        delayQuietSamples = 0;
    else if (++delayQuietSamples > mask + 1)
        resetDelay();
}

void MasterFxChain::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    if (numChannels < 1 || delayLeft.empty())
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    for (int n = 0; n < numSamples; ++n)
    {
        auto L = left[n];
        auto R = right != nullptr ? right[n] : L;

        // A non-finite sample is silence: once inside a delay or reverb line it would never leave.
        if (! std::isfinite (L))
            L = 0.0f;
        if (! std::isfinite (R))
            R = 0.0f;

        currentDelayLeft += (targetDelayLeft - currentDelayLeft) * delayGlideCoefficient;
        currentDelayRight += (targetDelayRight - currentDelayRight) * delayGlideCoefficient;

        if (delayEnabled || ! delayIdle)
            runDelay (L, R);

        reverb.process (L, R);

        if (crusher.crushEnabled && crusher.crushMix > 0.0f)
            crusher.process (L, R);

        const auto gain = outputGainFor (valueOf (outputGainParam, -6.0f));
        L *= gain;
        R *= gain;

        if (limiterEnabled)
        {
            if (! std::isfinite (L))
                L = 0.0f;
            if (! std::isfinite (R))
                R = 0.0f;

            const auto peak = std::max (std::abs (L), std::abs (R));
            const auto target = (peak > ceilingGain && peak > 0.0f) ? ceilingGain / peak : 1.0f;

            if (target < limiterGain)
                limiterGain = target;
            else
                limiterGain += (target - limiterGain) * releaseCoefficient;

            L = std::clamp (limiterGain * L, -ceilingGain, ceilingGain);
            R = std::clamp (limiterGain * R, -ceilingGain, ceilingGain);
        }

        if (right != nullptr)
        {
            left[n] = L;
            right[n] = R;
        }
        else
        {
            // Identical sides keep their level; sides made different by the reverb or ping-pong
            // fold at -3 dB.
            left[n] = compat::approximatelyEqual (L, R) ? L : (L + R) * 0.70710683f;
        }
    }

    reverb.noteBlockEnd();
}
} // namespace lantern::dsp
