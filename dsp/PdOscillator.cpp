#include "dsp/PdOscillator.h"

#include "dsp/DspTypes.h"
#include "dsp/FastTrig.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace lantern::dsp
{
namespace
{
constexpr float twoPi = 6.28318530717958647692f;
constexpr int pwmWaveform = static_cast<int> (Waveform::pwm);
constexpr int gainTablePoints = 4096;

// x - floor(x) without the library floor, which SSE2 code rounds in a dozen instructions: below
// 2^23 the conversion to int truncates exactly, and one step down turns truncation into floor.
float frac (float x) noexcept
{
    if (! (std::abs (x) < 8388608.0f))
        return x - std::floor (x);

    const auto t = (float) (int) x;
    return x - (t > x ? t - 1.0f : t);
}

std::array<float, numWaveforms> computeWaveformGains() noexcept
{
    // Reference loudness: the saw at full DCW (m = 0.01).
    const auto rising = 0.49f / 0.99f;
    const auto falling = 0.49f / 0.01f;
    double referenceSum = 0.0;

    for (int i = 0; i < gainTablePoints; ++i)
    {
        const auto q = (float) i / (float) gainTablePoints;
        const auto v = std::cos (twoPi * (q + std::min ((1.0f - q) * rising, q * falling)));
        referenceSum += (double) v * (double) v;
    }

    const auto reference = std::sqrt (referenceSum / gainTablePoints);
    std::array<float, numWaveforms> gains {};

    for (int w = 0; w < numWaveforms; ++w)
    {
        double sum = 0.0;

        for (int i = 0; i < gainTablePoints; ++i)
        {
            const auto v = pdWaveform (w, (float) i / (float) gainTablePoints, 1.0f, PdOscillator::maxResonance);
            sum += (double) v * (double) v;
        }

        const auto rms = std::sqrt (sum / gainTablePoints);
        gains[(size_t) w] = rms > 1.0e-6 ? (float) (reference / rms) : 1.0f;
    }

    return gains;
}
} // namespace

namespace
{
// The waveform formulas, inlined into the oscillator's per-sample path; pdWaveform is the
// out-of-line entry for everyone else.
forcedinline float waveformValue (int waveform, float p, float dcw, float maxResonance) noexcept
{
    const auto d = std::clamp (dcw, 0.0f, 1.0f);

    // The resonant shapes run r times the oscillator frequency; the cycle-domain cosine takes the
    // fraction of r·p itself.
    const auto resonantCycles = [&] { return std::max (1.0f + (maxResonance - 1.0f) * d, 1.0f) * p; };

    switch (waveform)
    {
        case 0: // saw: the warped phase reaches 0.5 at p = m
        {
            const auto m = std::clamp (0.5f - 0.5f * d, 0.01f, 0.5f);
            return cosCycles (p + std::min ((0.5f - m) / (1.0f - m) * (1.0f - p), (0.5f - m) / m * p));
        }
        case 1: // square
        {
            const auto k = std::clamp (std::pow (d, 0.25f), 0.0f, 0.999f);
            const auto l = frac (2.0f * p);
            const auto u = l - std::min (k / (1.0f - k) * (1.0f - l), l);
            return cosCycles (0.5f * (u + (p >= 0.5f ? 1.0f : 0.0f)));
        }
        case 2: // pulse
        {
            const auto t = std::clamp (d, 0.0f, 0.99f);
            return cosCycles (p - std::min (t / (1.0f - t) * (1.0f - p), p));
        }
        case 3: // sinepulse: two cycles, a floor of 0.5 - 0.49·d
        {
            const auto v = std::clamp (0.5f - 0.49f * d, 0.01f, 0.5f);
            return cosCycles (2.0f * (p + std::min ((0.5f - v) / (1.0f - v) * (1.0f - p), (0.5f - v) / v * p)));
        }
        case 4: // halfsine
        {
            if (p < 0.5f)
                return cosCycles (p);

            const auto m = std::clamp (0.5f - 0.5f * d, 0.01f, 0.5f);
            return cosCycles (std::min (0.5f + (p - 0.5f) * 0.5f / m, 1.0f));
        }
        case 5: // ressaw
        {
            const auto c = cosCycles (resonantCycles());
            return 1.0f - (0.5f - 0.5f * c) * 2.0f * (1.0f - p);
        }
        case 6: // restriangle
        {
            const auto c = cosCycles (resonantCycles());
            return (p < 0.5f ? 2.0f * p : 2.0f - 2.0f * p) * (0.5f * c + 0.5f) * 2.0f - 1.0f;
        }
        case 7: // restrapezoid
        {
            return sinCycles (resonantCycles()) * std::min (2.0f * (1.0f - p), 1.0f);
        }
        case 8: // pwm
            return p < 0.5f ? 1.0f : -1.0f;
        case 9: // respulse
        {
            const auto c = cosCycles (resonantCycles());
            return c * (p < 0.5f ? 1.0f - 2.0f * p : 2.0f * (p - 0.5f));
        }
        default:
            return 0.0f;
    }
}
} // namespace

float pdWaveform (int waveform, float p, float dcw, float maxResonance) noexcept
{
    return waveformValue (waveform, p, dcw, maxResonance);
}

const float* waveformGains() noexcept
{
    static const auto gains = computeWaveformGains();
    return gains.data();
}

float polyBlepResidual (float t, float dt) noexcept
{
    if (dt <= 0.0f)
        return 0.0f;

    if (t < dt)
    {
        const auto u = t / dt;
        return 2.0f * u - u * u - 1.0f;
    }

    if (t > 1.0f - dt)
    {
        const auto u = (t - 1.0f) / dt;
        return u * u + 2.0f * u + 1.0f;
    }

    return 0.0f;
}

//==============================================================================
PdOscillator::PdOscillator() noexcept : gains (waveformGains()) {}

void PdOscillator::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    inverseSampleRate = newSampleRate > 0.0 ? (float) (1.0 / newSampleRate) : 0.0f;
    phase = 0.0f;
    phaseIncrement = 0.0f;

    if (newSampleRate > 0.0)
        dcwEnvelope.setSampleRate (newSampleRate);

    wrapped = false;
    wrapFraction = 0.0f;
    fadeRemaining = 0;
    oldPhase = oldDcw = oldPhaseIncrement = 0.0f;
    fadeLength = std::max (1, (int) (newSampleRate * 0.005 + 0.5));
}

void PdOscillator::reset() noexcept
{
    phase = 0.0f;
    phaseIncrement = 0.0f;
    dcwEnvelope.reset();
    wrapped = false;
    wrapFraction = 0.0f;
    pendingBlep = 0.0f;
    fadeRemaining = 0;
}

void PdOscillator::setWaveform (int newWaveform) noexcept
{
    waveform = newWaveform;
    gain = newWaveform >= 0 && newWaveform < numWaveforms ? gains[newWaveform] : 1.0f;
}

forcedinline float PdOscillator::renderSampleInline (int w, float p, float d, float pw, float g, bool useBlep) const noexcept
{
    if (w != pwmWaveform)
    {
        if (pw != 0.5f)
            p = p < pw ? p * 0.5f / pw : (p - pw) * 0.5f / (1.0f - pw) + 0.5f;

        return waveformValue (w, p, d, maxResonance) * g;
    }

    const auto s = p < pw ? 1.0f : -1.0f;

    if (! useBlep)
        return s * g;

    const auto dt = phaseIncrement;
    auto q = p - pw;
    if (q < 0.0f)
        q += 1.0f;

    return (s - (1.0f - 2.0f * pw) + 2.0f * polyBlepResidual (p, dt) - 2.0f * polyBlepResidual (q, dt)) * g;
}

forcedinline float PdOscillator::morphSampleInline (float p, float d, const WaveSettings& s, bool useBlep) const noexcept
{
    auto y = renderSampleInline (s.waveform, p, d, s.pulseWidth, s.gain, useBlep);

    if (s.morph > 0.0f && s.waveform != pwmWaveform)
    {
        const auto next = (s.waveform + 1) % numWaveforms;
        const auto e = renderSampleInline (next, p, d, s.pulseWidth, gains[next], useBlep);
        y += (e - y) * s.morph;
    }

    return y;
}

float PdOscillator::renderSample (int w, float p, float d, float pw, float g, bool useBlep) const noexcept
{
    return renderSampleInline (w, p, d, pw, g, useBlep);
}

float PdOscillator::morphSample (float p, float d, const WaveSettings& s, bool useBlep) const noexcept
{
    return morphSampleInline (p, d, s, useBlep);
}

void PdOscillator::restartPhase (float newPhase) noexcept
{
    oldPhase = phase;
    oldDcw = lastDcw;
    oldPhaseIncrement = phaseIncrement;
    oldWaveform = waveform;
    oldGain = gain;
    oldPulseWidth = pulseWidth;
    oldMorph = morph;
    fadeRemaining = fadeLength;
    phase = newPhase;
}

void PdOscillator::advance() noexcept
{
    phaseIncrement = frequency * inverseSampleRate;

    if (syncEnabled && syncSource != nullptr && syncSource->wrapped)
    {
        const auto c = std::clamp (syncSource->wrapFraction, 0.0f, 1.0f);
        phase = (1.0f - c) * phaseIncrement;
        if (phase >= 1.0f)
            phase -= 1.0f;
    }

    const auto envelopeDcw = std::clamp (dcwEnvelope.getNextSample() * dcwDepth, 0.0f, 1.0f);
    const auto limit = std::clamp (1.0f - 60.0f * phaseIncrement, 0.0f, 1.0f);
    lastDcw = std::min (limit, envelopeDcw);
    pendingBlep = 0.0f;

    if (fadeRemaining > 0)
    {
        oldPhase += oldPhaseIncrement;
        if (oldPhase >= 1.0f)
            oldPhase -= std::floor (oldPhase);
        --fadeRemaining;
    }

    advancePhase();
}

// The wrap and where it fell inside the sample, which a synced oscillator restarts from.
void PdOscillator::advancePhase() noexcept
{
    phase += phaseIncrement;

    if (phase >= 1.0f)
    {
        wrapped = true;
        wrapFraction = phaseIncrement > 0.0f ? std::clamp (1.0f - (phase - 1.0f) / phaseIncrement, 0.0f, 1.0f) : 0.0f;
        phase -= std::floor (phase);
    }
    else
    {
        wrapped = false;
        wrapFraction = 0.0f;
    }
}

float PdOscillator::tick() noexcept
{
    phaseIncrement = frequency * inverseSampleRate;
    const auto settings = currentSettings();

    auto synced = false;
    auto step = 0.0f;

    if (syncEnabled && syncSource != nullptr && syncSource->wrapped)
    {
        const auto c = std::clamp (syncSource->wrapFraction, 0.0f, 1.0f);
        const auto before = morphSampleInline (phase, lastDcw, settings, true);
        phase = (1.0f - c) * phaseIncrement;
        if (phase >= 1.0f)
            phase -= 1.0f;
        step = morphSampleInline (phase, lastDcw, settings, true) - before;
        synced = true;
    }

    // High notes lose their DCW: from 1/60 cycle per sample on the oscillator is a pure cosine.
    const auto envelopeDcw = std::clamp (dcwEnvelope.getNextSample() * dcwDepth, 0.0f, 1.0f);
    const auto limit = std::clamp (1.0f - 60.0f * phaseIncrement, 0.0f, 1.0f);
    lastDcw = std::min (limit, envelopeDcw);

    auto y = morphSampleInline (phase, lastDcw, settings, true);

    if (synced && std::abs (step) > 1.0e-9f)
    {
        y += polyBlepResidual (phase, phaseIncrement) * step;
        pendingBlep = -step;
    }
    else if (pendingBlep != 0.0f)
    {
        y += polyBlepResidual (phase + 1.0f - phaseIncrement, phaseIncrement) * pendingBlep;
        pendingBlep = 0.0f;
    }

    if (fadeRemaining > 0)
    {
        const WaveSettings old { oldWaveform, oldGain, oldPulseWidth, oldMorph };
        const auto o = morphSampleInline (oldPhase, oldDcw, old, false);
        const auto r = 1.0f - (float) fadeRemaining / (float) fadeLength;
        const auto s = (3.0f - 2.0f * r) * r * r;
        y = (1.0f - s) * o + s * y;
        oldPhase += oldPhaseIncrement;
        if (oldPhase >= 1.0f)
            oldPhase -= std::floor (oldPhase);
        --fadeRemaining;
    }

    advancePhase();

    return y;
}
} // namespace lantern::dsp
