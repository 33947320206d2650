#include "dsp/PdOscillator.h"

#include "dsp/DspTypes.h"
#include "dsp/FastTrig.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace lantern::dsp
{
using namespace pdwave;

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
    if (pendingBlep == 0.0f)
        pending &= (std::uint8_t) ~samplesToFade;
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
    pending &= (std::uint8_t) ~samplesToFade;
}

void PdOscillator::setWaveform (int newWaveform) noexcept
{
    waveform = newWaveform;
    gain = newWaveform >= 0 && newWaveform < numWaveforms ? gains[newWaveform] : 1.0f;
}

forcedinline float PdOscillator::pwmSample (float p, float pw, float g, bool useBlep) const noexcept
{
    const auto s = p < pw ? 1.0f : -1.0f;

    if (! useBlep)
        return s * g;

    const auto dt = phaseIncrement;
    auto q = p - pw;
    if (q < 0.0f)
        q += 1.0f;

    return (s - (1.0f - 2.0f * pw) + 2.0f * polyBlepResidual (p, dt) - 2.0f * polyBlepResidual (q, dt)) * g;
}

forcedinline float PdOscillator::renderSampleInline (int w, float p, float d, float pw, float g, bool useBlep) const noexcept
{
    if (w == pwmWaveform)
        return pwmSample (p, pw, g, useBlep);

    if (pw != 0.5f)
        p = warpPhase (p, pw);

    return waveformValue (w, p, d, maxResonance) * g;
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

float PdOscillator::morphSample (float p, float d, const WaveSettings& s, bool useBlep) const noexcept
{
    return morphSampleInline (p, d, s, useBlep);
}

// A new waveform: its morph target and that one's gain, the constants to be worked out anew.
void PdOscillator::takeWaveform() noexcept
{
    const auto next = (waveform + 1) % numWaveforms;
    shape.waveform = waveform;
    nextShape.waveform = next;
    nextGain = next >= 0 && next < numWaveforms ? gains[next] : 0.0f;
    shapeDcw = nextShapeDcw = std::numeric_limits<float>::quiet_NaN();
}

template <int w>
forcedinline void PdOscillator::refreshShape() noexcept
{
    if (shapeDcw != lastDcw)
    {
        shape = makeShapeOf<w> (lastDcw, maxResonance);
        shapeDcw = lastDcw;
    }
}

template <int next>
forcedinline void PdOscillator::refreshNextShape() noexcept
{
    if (nextShapeDcw != lastDcw)
    {
        nextShape = makeShapeOf<next> (lastDcw, maxResonance);
        nextShapeDcw = lastDcw;
    }
}

// morphSample of one waveform's current settings at lastDcw, with the band-limited pwm step; the
// pulse-width warp is worked out once for both waveforms of a morph.
template <int w>
forcedinline float PdOscillator::currentSampleOf (float p) noexcept
{
    constexpr auto next = (w + 1) % numWaveforms;
    refreshShape<w>();

    const auto pw = pulseWidth;
    const auto q = pw != 0.5f ? warpPhase (p, pw) : p;

    if (! (morph > 0.0f))
        return valueOf<w> (shape, q) * gain;

    refreshNextShape<next>();

    float y, e;
    if constexpr (next == pwmWaveform)
    {
        y = valueOf<w> (shape, q) * gain;
        e = pwmSample (p, pw, nextGain, true);
    }
    else
    {
        float c, d;
        cyclesPair<readsSine<w>, readsSine<next>> (trigArgument<w> (shape, q), trigArgument<next> (nextShape, q), c, d);
        y = finishValue<w> (q, c) * gain;
        e = finishValue<next> (q, d) * nextGain;
    }

    return y + (e - y) * morph;
}

// currentSampleOf for both oscillators of a pair that morph alike, their cosines in one register.
template <int w>
forcedinline std::array<float, 2> PdOscillator::pairSampleOf (PdOscillator& a, PdOscillator& b) noexcept
{
    constexpr auto next = (w + 1) % numWaveforms;
    if constexpr (next == pwmWaveform)
    {
        if (a.morph > 0.0f)
            return { a.currentSampleOf<w> (a.phase), b.currentSampleOf<w> (b.phase) };
    }

    a.refreshShape<w>();
    b.refreshShape<w>();
    const auto qa = a.pulseWidth != 0.5f ? warpPhase (a.phase, a.pulseWidth) : a.phase;
    const auto qb = b.pulseWidth != 0.5f ? warpPhase (b.phase, b.pulseWidth) : b.phase;

    if (! (a.morph > 0.0f))
    {
        float ca, cb;
        cyclesPair<readsSine<w>, readsSine<w>> (trigArgument<w> (a.shape, qa), trigArgument<w> (b.shape, qb), ca, cb);
        return { finishValue<w> (qa, ca) * a.gain, finishValue<w> (qb, cb) * b.gain };
    }

    if constexpr (next != pwmWaveform)
    {
        a.refreshNextShape<next>();
        b.refreshNextShape<next>();
        float c[4];
        cyclesQuad<readsSine<w>, readsSine<next>, readsSine<w>, readsSine<next>> (
            trigArgument<w> (a.shape, qa), trigArgument<next> (a.nextShape, qa), trigArgument<w> (b.shape, qb),
            trigArgument<next> (b.nextShape, qb), c);
        const auto ya = finishValue<w> (qa, c[0]) * a.gain, ea = finishValue<next> (qa, c[1]) * a.nextGain;
        const auto yb = finishValue<w> (qb, c[2]) * b.gain, eb = finishValue<next> (qb, c[3]) * b.nextGain;
        return { ya + (ea - ya) * a.morph, yb + (eb - yb) * b.morph };
    }

    return {};
}

forcedinline float PdOscillator::currentSample (float p) noexcept
{
    if (shape.waveform != waveform)
        takeWaveform();

    auto y = 0.0f;
    if (withCosineWaveform (waveform, [this, p, &y] (auto w) { y = currentSampleOf<decltype (w)::value> (p); }))
        return y;

    return morphSampleInline (p, lastDcw, { waveform, gain, pulseWidth, morph }, true);
}

void PdOscillator::restartPhase (float newPhase) noexcept
{
    settleDcw();
    oldPhase = phase;
    oldDcw = lastDcw;
    oldPhaseIncrement = phaseIncrement;
    oldWaveform = waveform;
    oldGain = gain;
    oldPulseWidth = pulseWidth;
    oldMorph = morph;
    fadeRemaining = fadeLength;
    phase = newPhase;
    pending |= samplesToFade;
}

// High notes lose their DCW: from 1/60 cycle per sample on the oscillator is a pure cosine.
forcedinline float PdOscillator::dcwFor (float envelopeTimesDepth, float increment) noexcept
{
    const auto envelopeDcw = fasttrig::clampOrdered (envelopeTimesDepth, 0.0f, 1.0f);
    const auto limit = fasttrig::clampOrdered (1.0f - 60.0f * increment, 0.0f, 1.0f);
    return std::min (limit, envelopeDcw);
}

forcedinline void PdOscillator::updateDcw() noexcept
{
    lastDcw = dcwFor (dcwEnvelope.getNextSample() * dcwDepth, phaseIncrement);
}

forcedinline void PdOscillator::settleDcw() noexcept
{
    if ((pending & dcwUnsettled) != 0)
    {
        lastDcw = dcwFor (unsettledDcw, phaseIncrement);
        pending &= (std::uint8_t) ~dcwUnsettled;
    }
}

float PdOscillator::currentDcw() const noexcept
{
    return (pending & dcwUnsettled) != 0 ? dcwFor (unsettledDcw, phaseIncrement) : lastDcw;
}

// Nobody hears this sample: the DCW amount is only needed again by a sync step or a phase reset
// (or the next tick, which works out its own), so its clamps wait for those.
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

    unsettledDcw = dcwEnvelope.getNextSample() * dcwDepth;

    if ((pending & samplesToFade) != 0)
    {
        pendingBlep = 0.0f;

        if (fadeRemaining > 0)
        {
            oldPhase += oldPhaseIncrement;
            if (oldPhase >= 1.0f)
                oldPhase -= std::floor (oldPhase);
            --fadeRemaining;
        }

        if (fadeRemaining <= 0)
            pending &= (std::uint8_t) ~samplesToFade;
    }

    pending |= dcwUnsettled;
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

forcedinline float PdOscillator::quietTick() noexcept
{
    updateDcw();
    const auto y = currentSample (phase);
    advancePhase();
    return y;
}

forcedinline bool PdOscillator::syncsNow() const noexcept
{
    return syncEnabled && syncSource != nullptr && syncSource->wrapped;
}

// Never inlined, so never split either: the compiler would otherwise cut the quiet path out into
// a second function, and every sample would pay for two calls.
LANTERN_NO_INLINE
float PdOscillator::tick() noexcept
{
    // Most samples have no sync step to correct, no reset to fade and a DCW amount of their own.
    if (pending != 0 || syncsNow())
        return tickWithEvents();

    phaseIncrement = frequency * inverseSampleRate;
    return quietTick();
}

float PdOscillator::tickWithEvents() noexcept
{
    // A sync step reads the previous sample's DCW amount, worked out with the previous increment.
    settleDcw();
    phaseIncrement = frequency * inverseSampleRate;
    const auto synced = syncEnabled && syncSource != nullptr && syncSource->wrapped;
    const auto y = eventsTick (synced, synced ? syncSource->wrapFraction : 0.0f);
    pending = pendingBlep != 0.0f || fadeRemaining > 0 ? samplesToFade : 0;
    return y;
}

std::array<float, 2> PdOscillator::tickBoth (PdOscillator& left, PdOscillator& right) noexcept
{
    auto& a = left;
    auto& b = right;
    const auto w = a.waveform;

    // Each takes its own path unless both are plain samples of one waveform that morph alike (and
    // the right one does not sync to the left, which would have to tick first).
    if (w != b.waveform || (a.pending | b.pending) != 0 || (a.morph > 0.0f) != (b.morph > 0.0f) || a.syncsNow()
        || b.syncsNow() || b.syncSource == &a)
    {
        const auto y = a.tick();
        return { y, b.tick() };
    }

    a.phaseIncrement = a.frequency * a.inverseSampleRate;
    b.phaseIncrement = b.frequency * b.inverseSampleRate;
    a.updateDcw();
    b.updateDcw();
    if (a.shape.waveform != w)
        a.takeWaveform();
    if (b.shape.waveform != w)
        b.takeWaveform();

    std::array<float, 2> y;
    if (! withCosineWaveform (w, [&a, &b, &y] (auto v) { y = pairSampleOf<decltype (v)::value> (a, b); }))
        y = { a.currentSample (a.phase), b.currentSample (b.phase) };

    a.advancePhase();
    b.advancePhase();
    return y;
}

// The phases of the next n samples, the phase moved on past them as advancePhase moves it; the
// wrap flags are left to the last sample of the run.
forcedinline void PdOscillator::runPhases (float* p, int n) noexcept
{
    auto x = phase;
    const auto increment = phaseIncrement;

    for (int i = 0; i < n; ++i)
    {
        p[i] = x;
        x += increment;
        if (x >= 1.0f)
            x -= std::floor (x);
    }

    phase = x;
}

// currentSampleOf at four phases of a run, whose DCW amount, and with it the shapes, holds.
template <int w>
forcedinline Float4 PdOscillator::fourSamplesOf (Float4 p, bool warped, bool morphing) noexcept
{
    constexpr auto next = (w + 1) % numWaveforms;
    const auto q = warped ? warpPhase (p, Float4 (pulseWidth)) : p;
    const auto y = valueOf<w> (shape, q) * Float4 (gain);

    if (! morphing)
        return y;

    if constexpr (next == pwmWaveform)
    {
        alignas (16) float phases[4], e[4];
        p.store (phases);
        for (int i = 0; i < 4; ++i)
            e[i] = pwmSample (phases[i], pulseWidth, nextGain, true);
        return y + (Float4::load (e) - y) * Float4 (morph);
    }
    else
    {
        const auto e = valueOf<next> (nextShape, q) * Float4 (nextGain);
        return y + (e - y) * Float4 (morph);
    }
}

template <int w>
void PdOscillator::steadyRunOf (float* out, int count) noexcept
{
    constexpr auto next = (w + 1) % numWaveforms;
    refreshShape<w>();
    const auto morphing = morph > 0.0f;
    if (morphing)
        refreshNextShape<next>();

    const auto warped = pulseWidth != 0.5f;
    alignas (16) float p[4] = {};
    auto last = phase;
    auto start = 0;

    // Whole groups of four build their phases in registers: stored one by one and loaded as a
    // vector they would wait for the stores to retire.
    for (; start + 4 <= count; start += 4)
    {
        const auto step = [increment = phaseIncrement] (float x) noexcept
        {
            x += increment;
            return x >= 1.0f ? x - std::floor (x) : x;
        };
        const auto p0 = phase, p1 = step (p0), p2 = step (p1), p3 = step (p2);
        phase = step (p3);
        last = p3;
        fourSamplesOf<w> (Float4 (p0, p1, p2, p3), warped, morphing).store (out + start);
    }

    // Lanes past the end read phase 0 and are dropped.
    if (const auto n = count - start; n > 0)
    {
        alignas (16) float y[4];
        p[1] = p[2] = p[3] = 0.0f;
        runPhases (p, n);
        last = p[n - 1];
        fourSamplesOf<w> (Float4::load (p), warped, morphing).store (y);
        std::copy_n (y, n, out + start);
    }

    // The last sample's step once more, now with its wrap flags.
    phase = last;
    advancePhase();
}

void PdOscillator::steadyRun (float* out, int count) noexcept
{
    if (shape.waveform != waveform)
        takeWaveform();

    if (withCosineWaveform (waveform, [this, out, count] (auto w) { steadyRunOf<decltype (w)::value> (out, count); }))
        return;

    // The pwm reads no cosine.
    for (int i = 0; i < count; ++i)
    {
        out[i] = currentSample (phase);
        advancePhase();
    }
}

void PdOscillator::tickRun (float* out, int count) noexcept
{
    // A sync step or a fading reset changes something from sample to sample.
    if ((pending & samplesToFade) != 0 || syncsNow())
    {
        for (int i = 0; i < count; ++i)
            out[i] = tick();
        return;
    }

    // A moving DCW envelope moves the amount and the waveform constants with it: a moving run
    // whose settings hold, a few samples at a time.
    if (! dcwEnvelope.isSteady())
    {
        constexpr int pieceLength = 8;
        const float frequencies[] = { frequency, frequency, frequency, frequency }, depths[] = { dcwDepth, dcwDepth, dcwDepth, dcwDepth },
                    morphs[] = { morph, morph, morph, morph }, widths[] = { pulseWidth, pulseWidth, pulseWidth, pulseWidth };
        static_assert (std::size (frequencies) * 2 == pieceLength);
        for (int start = 0; start < count; start += pieceLength)
            tickMovingRun (out + start, std::min (pieceLength, count - start), { frequencies, depths, morphs, widths });
        return;
    }

    if (count <= 0)
        return;

    // A steady envelope gives its value again at every call: the run's first sample works out the
    // DCW amount of all of them (and replaces one advance() left unsettled, as tick() would).
    pending = 0;
    phaseIncrement = frequency * inverseSampleRate;
    updateDcw();
    steadyRun (out, count);
}

void PdOscillator::advanceRun (int count) noexcept
{
    if ((pending & samplesToFade) != 0 || syncsNow())
    {
        for (int i = 0; i < count; ++i)
            advance();
        return;
    }

    if (count <= 0)
        return;

    phaseIncrement = frequency * inverseSampleRate;

    // Only the last envelope value is kept. A steady one gives it at the first call; one that
    // arrives at its sustain on the way may still jump there (an attack without decay), so it steps.
    const auto steady = dcwEnvelope.isSteady();
    auto level = dcwEnvelope.getNextSample();
    if (! steady)
        for (int i = 1; i < count; ++i)
            level = dcwEnvelope.getNextSample();

    unsettledDcw = level * dcwDepth;
    pending |= dcwUnsettled;

    auto x = phase;
    for (int i = 1; i < count; ++i)
    {
        x += phaseIncrement;
        if (x >= 1.0f)
            x -= std::floor (x);
    }
    phase = x;
    advancePhase();
}

forcedinline void PdOscillator::takeSettings (const MovingSettings& m, int index) noexcept
{
    frequency = m.frequency[index];
    dcwDepth = m.dcwDepth[index];
    morph = m.morph[index];
    pulseWidth = m.pulseWidth[index];
}

void PdOscillator::advanceMovingRun (int count, const MovingSettings& m) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        if ((i & 1) == 0)
            takeSettings (m, i / 2);
        advance();
    }
}

void PdOscillator::tickMovingRun (float* out, int count, const MovingSettings& m) noexcept
{
    // A sync partner's wraps and the pwm's steps go sample by sample; so do samples with a
    // correction or a fade pending, which only a sync or a reset starts, up to a pair's start.
    auto i = 0;
    const auto lanes = ! syncEnabled && waveform != pwmWaveform && (std::uint32_t) waveform < (std::uint32_t) numWaveforms;
    for (; i < count && (pending != 0 || ! lanes || (i & 1) != 0); ++i)
    {
        if ((i & 1) == 0)
            takeSettings (m, i / 2);
        out[i] = tick();
    }

    if (i >= count)
        return;

    withCosineWaveform (waveform, [this, out, i, count, &m] (auto w) { movingRunOf<decltype (w)::value> (out, i, count, m); });
}

// A run's phase before the step, x moved on by increment past which 1 takes the fraction.
forcedinline float PdOscillator::stepRunPhase (float& x, float increment) noexcept
{
    const auto p = x;
    x += increment;
    if (x >= 1.0f)
        x -= std::floor (x);
    return p;
}

// The pwm a restrapezoid morphs towards reads the phase and increment of its own sample.
forcedinline float PdOscillator::pwmTargetAt (float p, float increment, float pw) noexcept
{
    phaseIncrement = increment;
    return pwmSample (p, pw, nextGain, true);
}

// Four samples of a moving run in lanes. warped, morphing: whether any of the four warps or
// morphs; the others pass through as they would alone.
template <int w>
forcedinline Float4 PdOscillator::movingFourOf (Float4 p, Float4 level, Float4 increment, Float4 pw, Float4 amount, Float4 pwm,
                                               bool warped, bool morphing) noexcept
{
    constexpr auto next = (w + 1) % numWaveforms;
    const auto limit = clampLanes (Float4 (1.0f) - Float4 (60.0f) * increment, 0.0f, 1.0f);
    const auto dcw = laneMin (clampLanes (level, 0.0f, 1.0f), limit);

    Float4 a (0.0f), b (0.0f);
    makeShape<w> (dcw, a, b, maxResonance);
    const auto q = warped ? laneSelect (pw == Float4 (0.5f), p, warpPhase (p, pw)) : p;
    const auto y = valueOf<w> (a, b, q) * Float4 (gain);
    if (! morphing)
        return y;

    Float4 e (0.0f);
    if constexpr (next == pwmWaveform)
    {
        e = pwm;
    }
    else
    {
        Float4 nextA (0.0f), nextB (0.0f);
        makeShape<next> (dcw, nextA, nextB, maxResonance);
        e = valueOf<next> (nextA, nextB, q) * Float4 (nextGain);
    }

    return laneSelect (Float4 (0.0f) < amount, y + (e - y) * amount, y);
}

// Plain ticks from an even sample on, four at a time: what quietTick does to the state sample by
// sample (increment, envelope, phase), then the DCW amounts, waveform constants, warp, cosines and
// morph of the four in lanes, each lane with the scalar operations in their order.
template <int w>
void PdOscillator::movingRunOf (float* out, int start, int count, const MovingSettings& m) noexcept
{
    constexpr auto next = (w + 1) % numWaveforms;
    if (shape.waveform != waveform)
        takeWaveform();

    const auto lastPair = (count - 1) / 2;
    auto x = phase;
    const auto step = [&x] (float increment) noexcept { return stepRunPhase (x, increment); };
    const auto pwmAt = [this] (float p, float increment, float pw) noexcept { return pwmTargetAt (p, increment, pw); };

    auto i = start;
    MovingEnd end;
    for (; i + 4 <= count; i += 4)
    {
        const auto k = i / 2;
        const auto increment0 = m.frequency[k] * inverseSampleRate, increment1 = m.frequency[k + 1] * inverseSampleRate;
        const auto depth0 = m.dcwDepth[k], depth1 = m.dcwDepth[k + 1];
        // The envelope's four steps with its level and stage in registers.
        float envelope[4];
        dcwEnvelope.advance (4, [&envelope] (int j, float value) noexcept { envelope[j] = value; });
        const auto level0 = envelope[0] * depth0, level1 = envelope[1] * depth0;
        const auto level2 = envelope[2] * depth1, level3 = envelope[3] * depth1;
        const auto p0 = step (increment0);
        const auto p1 = step (increment0);
        const auto p2 = step (increment1);
        const auto p3 = step (increment1);

        const auto pw0 = m.pulseWidth[k], pw1 = m.pulseWidth[k + 1];
        const auto morph0 = m.morph[k], morph1 = m.morph[k + 1];
        const auto morphing = (morph0 > 0.0f) | (morph1 > 0.0f);
        Float4 pwm (0.0f);
        if constexpr (next == pwmWaveform)
            if (morphing)
                pwm = Float4 (pwmAt (p0, increment0, pw0), pwmAt (p1, increment0, pw0), pwmAt (p2, increment1, pw1),
                              pwmAt (p3, increment1, pw1));

        movingFourOf<w> (Float4 (p0, p1, p2, p3), Float4 (level0, level1, level2, level3),
                         Float4 (increment0, increment0, increment1, increment1), Float4 (pw0, pw0, pw1, pw1),
                         Float4 (morph0, morph0, morph1, morph1), pwm, (pw0 != 0.5f) | (pw1 != 0.5f), morphing)
            .store (out + i);
        end = { level3, increment1, p3 };
    }

    if (i < count)
        end = movingTailOf<w> (out, i, count, m, x);

    // The settings of the last sample, its DCW amount and its step once more, now with its wrap flags.
    takeSettings (m, lastPair);
    phaseIncrement = end.increment;
    lastDcw = dcwFor (end.level, end.increment);
    phase = end.phase;
    advancePhase();
}

// The last one to three samples of a moving run from i on, x the phase; lanes past the end
// repeat the last sample and are dropped.
template <int w>
PdOscillator::MovingEnd PdOscillator::movingTailOf (float* out, int i, int count, const MovingSettings& m, float& x) noexcept
{
    constexpr auto next = (w + 1) % numWaveforms;
    const auto n = count - i;
    alignas (16) float p[4], level[4], increment[4], pw[4], amount[4], pwm[4] = {};
    auto warped = false, morphing = false;
    for (int j = 0; j < 4; ++j)
    {
        const auto k = (i + std::min (j, n - 1)) / 2;
        increment[j] = m.frequency[k] * inverseSampleRate;
        pw[j] = m.pulseWidth[k];
        amount[j] = m.morph[k];
        warped = warped || pw[j] != 0.5f;
        morphing = morphing || amount[j] > 0.0f;
        if (j < n)
        {
            level[j] = dcwEnvelope.getNextSample() * m.dcwDepth[k];
            p[j] = stepRunPhase (x, increment[j]);
            if constexpr (next == pwmWaveform)
                if (morphing)
                    pwm[j] = pwmTargetAt (p[j], increment[j], pw[j]);
        }
        else
        {
            level[j] = level[n - 1];
            p[j] = p[n - 1];
        }
    }

    alignas (16) float y[4];
    movingFourOf<w> (Float4::load (p), Float4::load (level), Float4::load (increment), Float4::load (pw),
                     Float4::load (amount), Float4::load (pwm), warped, morphing)
        .store (y);
    std::copy_n (y, n, out + i);
    return { level[n - 1], increment[n - 1], p[n - 1] };
}

float PdOscillator::eventsTick (bool synced, float sourceWrapFraction) noexcept
{
    auto step = 0.0f;

    if (synced)
    {
        const auto c = std::clamp (sourceWrapFraction, 0.0f, 1.0f);
        const auto before = currentSample (phase);
        phase = (1.0f - c) * phaseIncrement;
        if (phase >= 1.0f)
            phase -= 1.0f;
        step = currentSample (phase) - before;
    }

    updateDcw();
    auto y = currentSample (phase);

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
