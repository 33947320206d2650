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

forcedinline float PdOscillator::pwmSample (float p, float pw, float g, float dt, bool useBlep) noexcept
{
    const auto s = p < pw ? 1.0f : -1.0f;

    if (! useBlep)
        return s * g;

    auto q = p - pw;
    if (q < 0.0f)
        q += 1.0f;

    return (s - (1.0f - 2.0f * pw) + 2.0f * polyBlepResidual (p, dt) - 2.0f * polyBlepResidual (q, dt)) * g;
}

// The pwm a morph reads, lane by lane at each lane's increment: it has no lane form.
Float4 PdOscillator::pwmTargets (Float4 p, Float4 increment, Float4 pw) const noexcept
{
    alignas (16) float phases[4], increments[4], widths[4], e[4];
    p.store (phases);
    increment.store (increments);
    pw.store (widths);
    for (int i = 0; i < 4; ++i)
        e[i] = pwmSample (phases[i], widths[i], nextGain, increments[i], true);
    return Float4::load (e);
}

// One sample of waveform w at phase p, morphing towards the next waveform, in each lane. warped,
// morphing: whether any lane warps or morphs. The others need no select: the warp at width 0.5
// gives the phase back exactly, and a mix at morph 0 gives the waveform's own value (a -0 may
// come out +0). One sample's two cosines share a register; in lanes the waveform's value is
// finished before the target's constants are read, which keeps fewer registers live across them.
template <int w, typename T, typename Shapes>
forcedinline T PdOscillator::sampleOf (T p, const SampleSettings<T, Shapes>& s, T pwmTarget, bool warped, bool morphing) noexcept
{
    constexpr auto next = (w + 1) % numWaveforms;
    const auto q = warped ? warpPhase (p, s.pulseWidth) : p;
    T a (0.0f), b (0.0f), nextA (0.0f), nextB (0.0f);
    s.shapes.template constants<w, false> (a, b);
    if (! morphing)
        return valueOf<w> (a, b, q) * s.gain;

    T y (0.0f), e = pwmTarget;
    if constexpr (next == pwmWaveform)
    {
        y = valueOf<w> (a, b, q);
    }
    else if constexpr (std::is_same_v<T, float>)
    {
        s.shapes.template constants<next, true> (nextA, nextB);
        auto c = trigArgument<w> (a, b, q), d = trigArgument<next> (nextA, nextB, q);
        cyclesPair<readsSine<w>, readsSine<next>> (c, d, c, d);
        y = finishValue<w> (q, c);
        e = finishValue<next> (q, d) * s.nextGain;
    }
    else
    {
        y = valueOf<w> (a, b, q);
        s.shapes.template constants<next, true> (nextA, nextB);
        e = valueOf<next> (nextA, nextB, q) * s.nextGain;
    }
    y = y * s.gain;
    return y + (e - y) * s.morph;
}

// Lanes 0 and 2 take x's settings, lanes 1 and 3 y's.
PdOscillator::SampleSettings<Float4> PdOscillator::interleaved (const SampleSettings<float>& x, const SampleSettings<float>& y) noexcept
{
    const auto both = [] (float u, float v) noexcept { return Float4 (u, v, u, v); };
    return { { both (x.shapes.a, y.shapes.a), both (x.shapes.b, y.shapes.b), both (x.shapes.nextA, y.shapes.nextA),
               both (x.shapes.nextB, y.shapes.nextB) },
             both (x.pulseWidth, y.pulseWidth), both (x.morph, y.morph), both (x.gain, y.gain), both (x.nextGain, y.nextGain) };
}

float PdOscillator::morphSample (float p, float d, const WaveSettings& s, bool useBlep) const noexcept
{
    if (s.waveform == pwmWaveform)
        return pwmSample (p, s.pulseWidth, s.gain, phaseIncrement, useBlep);

    // A number that is no waveform gives silence.
    auto y = 0.0f;
    withCosineWaveform (s.waveform, [&] (auto v)
    {
        constexpr auto w = decltype (v)::value, next = (w + 1) % numWaveforms;
        const auto morphing = s.morph > 0.0f;
        const SampleSettings<float, ShapesAt<float>> settings { { d }, s.pulseWidth, s.morph, s.gain, gains[next] };
        const auto pwm = next == pwmWaveform && morphing ? pwmSample (p, s.pulseWidth, gains[next], phaseIncrement, useBlep) : 0.0f;
        y = sampleOf<w> (p, settings, pwm, s.pulseWidth != 0.5f, morphing);
    });
    return y;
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

// The constants of waveform w, and with morphing those of the next one, at lastDcw.
template <int w>
forcedinline void PdOscillator::refreshShapes (bool morphing) noexcept
{
    constexpr auto next = (w + 1) % numWaveforms;
    if (shapeDcw != lastDcw)
    {
        shape = makeShapeOf<w> (lastDcw, maxResonance);
        shapeDcw = lastDcw;
    }

    if (morphing && nextShapeDcw != lastDcw)
    {
        nextShape = makeShapeOf<next> (lastDcw, maxResonance);
        nextShapeDcw = lastDcw;
    }
}

// morphSample of waveform w's current settings at lastDcw, with the band-limited pwm step.
template <int w>
forcedinline float PdOscillator::currentSampleOf (float p) noexcept
{
    constexpr auto next = (w + 1) % numWaveforms;
    const auto morphing = morph > 0.0f;
    refreshShapes<w> (morphing);

    auto pwm = 0.0f;
    if constexpr (next == pwmWaveform)
        if (morphing)
            pwm = pwmSample (p, pulseWidth, nextGain, phaseIncrement, true);
    return sampleOf<w> (p, heldSettings(), pwm, pulseWidth != 0.5f, morphing);
}

// currentSampleOf for both oscillators of a pair, in the lanes of one register; morphing, the
// four cosines of both waveforms of both.
template <int w>
forcedinline std::array<float, 2> PdOscillator::pairSampleOf (PdOscillator& a, PdOscillator& b) noexcept
{
    constexpr auto next = (w + 1) % numWaveforms;
    const auto morphing = a.morph > 0.0f || b.morph > 0.0f;
    a.refreshShapes<w> (morphing);
    b.refreshShapes<w> (morphing);
    if (! morphing)
    {
        const auto y = sampleOf<w> (Float4 (a.phase, b.phase, a.phase, b.phase), interleaved (a.heldSettings(), b.heldSettings()),
                                    Float4 (0.0f), a.pulseWidth != 0.5f || b.pulseWidth != 0.5f, false);
        return { y.lane0(), y.lane1() };
    }

    if constexpr (next == pwmWaveform)
    {
        return { a.currentSampleOf<w> (a.phase), b.currentSampleOf<w> (b.phase) };
    }
    else
    {
        const auto qa = a.pulseWidth != 0.5f ? warpPhase (a.phase, a.pulseWidth) : a.phase;
        const auto qb = b.pulseWidth != 0.5f ? warpPhase (b.phase, b.pulseWidth) : b.phase;
        float c[4];
        cyclesQuad<readsSine<w>, readsSine<next>, readsSine<w>, readsSine<next>> (
            trigArgument<w> (a.shape, qa), trigArgument<next> (a.nextShape, qa), trigArgument<w> (b.shape, qb),
            trigArgument<next> (b.nextShape, qb), c);
        const auto mix = [] (float y, float e, float amount) noexcept { return amount > 0.0f ? y + (e - y) * amount : y; };
        return { mix (finishValue<w> (qa, c[0]) * a.gain, finishValue<next> (qa, c[1]) * a.nextGain, a.morph),
                 mix (finishValue<w> (qb, c[2]) * b.gain, finishValue<next> (qb, c[3]) * b.nextGain, b.morph) };
    }
}

forcedinline float PdOscillator::currentSample (float p) noexcept
{
    if (shape.waveform != waveform)
        takeWaveform();

    auto y = 0.0f;
    if (withCosineWaveform (waveform, [this, p, &y] (auto w) { y = currentSampleOf<decltype (w)::value> (p); }))
        return y;

    // The pwm ignores its morph: inline here, as morphSample would give it.
    if (waveform == pwmWaveform)
        return pwmSample (p, pulseWidth, gain, phaseIncrement, true);

    // A number that is no waveform gives silence.
    return 0.0f;
}

void PdOscillator::restartPhase (float newPhase) noexcept
{
    settleDcw();
    oldPhase = phase;
    oldDcw = lastDcw;
    oldPhaseIncrement = phaseIncrement;
    oldSettings = { waveform, gain, pulseWidth, morph };
    fadeRemaining = fadeLength;
    phase = newPhase;
    pending |= samplesToFade;
}

// High notes lose their DCW: from 1/60 cycle per sample on the oscillator is a pure cosine.
template <typename T>
forcedinline T PdOscillator::dcwFor (T envelopeTimesDepth, T increment) noexcept
{
    const auto envelopeDcw = clampLanes (envelopeTimesDepth, 0.0f, 1.0f);
    const auto limit = clampLanes (T (1.0f) - T (60.0f) * increment, 0.0f, 1.0f);
    return laneMin (envelopeDcw, limit);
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
    if (syncsNow())
        restartAtSync (syncSource->wrapFraction);

    unsettledDcw = dcwEnvelope.getNextSample() * dcwDepth;

    if ((pending & samplesToFade) != 0)
    {
        pendingBlep = 0.0f;

        if (fadeRemaining > 0)
        {
            oldPhase = stepPhase (oldPhase, oldPhaseIncrement);
            --fadeRemaining;
        }

        if (fadeRemaining <= 0)
            pending &= (std::uint8_t) ~samplesToFade;
    }

    pending |= dcwUnsettled;
    advancePhase();
}

// The phase a sync restarts from: where the partner's wrap fell inside the sample, moved on by the
// rest of it.
forcedinline void PdOscillator::restartAtSync (float sourceWrapFraction) noexcept
{
    const auto c = std::clamp (sourceWrapFraction, 0.0f, 1.0f);
    phase = (1.0f - c) * phaseIncrement;
    if (phase >= 1.0f)
        phase -= 1.0f;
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
    const auto synced = syncsNow();
    const auto y = eventsTick (synced, synced ? syncSource->wrapFraction : 0.0f);
    pending = pendingBlep != 0.0f || fadeRemaining > 0 ? samplesToFade : 0;
    return y;
}

std::array<float, 2> PdOscillator::tickBoth (PdOscillator& a, PdOscillator& b) noexcept
{
    const auto w = a.waveform;

    // Each takes its own path unless both are plain samples of one waveform (and the right one
    // does not sync to the left, which would have to tick first).
    if (w != b.waveform || (a.pending | b.pending) != 0 || a.syncsNow() || b.syncsNow() || b.syncSource == &a)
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

// Whole groups of four samples of a run whose DCW amount, and with it the shapes, holds; returns
// how many it rendered.
template <int w>
int PdOscillator::steadyRunOf (float* out, int count) noexcept
{
    constexpr auto next = (w + 1) % numWaveforms;
    const auto morphing = morph > 0.0f;
    refreshShapes<w> (morphing);
    const auto held = heldSettings();
    const auto settings = interleaved (held, held);
    const auto warped = pulseWidth != 0.5f;
    const auto increment = phaseIncrement;
    const auto step = [increment] (float x) noexcept { return stepPhase (x, increment); };

    // The phases are built in registers: stored one by one and loaded as a vector they would wait
    // for the stores to retire.
    auto last = phase;
    auto i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const auto p0 = phase, p1 = step (p0), p2 = step (p1), p3 = step (p2);
        phase = step (p3);
        last = p3;
        const auto p = Float4 (p0, p1, p2, p3);
        auto pwm = Float4 (0.0f);
        if constexpr (next == pwmWaveform)
            if (morphing)
                pwm = pwmTargets (p, Float4 (increment), settings.pulseWidth);
        sampleOf<w> (p, settings, pwm, warped, morphing).store (out + i);
    }

    // The last sample's step once more, now with its wrap flags.
    phase = last;
    advancePhase();
    return i;
}

void PdOscillator::tickRun (float* out, int count) noexcept
{
    // A sync step or a fading reset changes something from sample to sample; the pwm reads no
    // cosine, and the last few samples fill no register: they tick.
    auto i = 0;
    if ((pending & samplesToFade) == 0 && ! syncsNow() && count >= 4)
    {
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

        // A steady envelope gives its value again at every call: the run's first sample works out
        // the DCW amount of all of them (and replaces one advance() left unsettled, as tick() would).
        pending = 0;
        phaseIncrement = frequency * inverseSampleRate;
        updateDcw();
        if (shape.waveform != waveform)
            takeWaveform();
        withCosineWaveform (waveform, [this, out, count, &i] (auto w) { i = steadyRunOf<decltype (w)::value> (out, count); });
    }

    for (; i < count; ++i)
        out[i] = tick();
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

    for (int i = 1; i < count; ++i)
        phase = stepPhase (phase, phaseIncrement);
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
    // correction or a fade pending, which only a sync or a reset starts, up to a pair's start,
    // and the last few, which fill no register.
    const auto lanes = ! syncEnabled && waveform != pwmWaveform && (std::uint32_t) waveform < (std::uint32_t) numWaveforms;
    for (int i = 0; i < count;)
    {
        if (lanes && pending == 0 && (i & 1) == 0 && count - i >= 4)
        {
            const auto end = i + (count - i) / 4 * 4;
            withCosineWaveform (waveform, [this, out, i, end, &m] (auto w) { movingRunOf<decltype (w)::value> (out, i, end, m); });
            i = end;
            continue;
        }

        if ((i & 1) == 0)
            takeSettings (m, i / 2);
        out[i++] = tick();
    }
}

// Plain ticks from an even sample on to end, four at a time: what quietTick does to the state
// sample by sample (increment, envelope, phase), then the DCW amounts, waveform constants, warp,
// cosines and morph of the four in lanes, each lane with the scalar operations in their order.
template <int w>
void PdOscillator::movingRunOf (float* out, int start, int end, const MovingSettings& m) noexcept
{
    constexpr auto next = (w + 1) % numWaveforms;
    if (shape.waveform != waveform)
        takeWaveform();

    auto x = phase;
    const auto step = [&x] (float increment) noexcept { return takeStep (x, increment); };

    float lastLevel = 0.0f, lastIncrement = 0.0f, lastPhase = 0.0f;
    for (auto i = start; i < end; i += 4)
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
        const auto p = Float4 (p0, p1, p2, p3), increment = Float4 (increment0, increment0, increment1, increment1);
        const auto dcw = dcwFor (Float4 (level0, level1, level2, level3), increment);

        const SampleSettings<Float4, ShapesAt<Float4>> settings { { dcw }, Float4 (pw0, pw0, pw1, pw1), Float4 (morph0, morph0, morph1, morph1),
                                                                  gain, nextGain };
        auto pwm = Float4 (0.0f);
        if constexpr (next == pwmWaveform)
            if (morphing)
                pwm = pwmTargets (p, increment, settings.pulseWidth);

        sampleOf<w> (p, settings, pwm, (pw0 != 0.5f) | (pw1 != 0.5f), morphing).store (out + i);
        lastLevel = level3;
        lastIncrement = increment1;
        lastPhase = p3;
    }

    // The settings of the last sample, its DCW amount and its step once more, now with its wrap flags.
    takeSettings (m, (end - 1) / 2);
    phaseIncrement = lastIncrement;
    lastDcw = dcwFor (lastLevel, lastIncrement);
    phase = lastPhase;
    advancePhase();
}

float PdOscillator::eventsTick (bool synced, float sourceWrapFraction) noexcept
{
    auto step = 0.0f;

    if (synced)
    {
        const auto before = currentSample (phase);
        restartAtSync (sourceWrapFraction);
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
        const auto o = morphSample (oldPhase, oldDcw, oldSettings, false);
        const auto r = 1.0f - (float) fadeRemaining / (float) fadeLength;
        const auto s = (3.0f - 2.0f * r) * r * r;
        y = (1.0f - s) * o + s * y;
        oldPhase = stepPhase (oldPhase, oldPhaseIncrement);
        --fadeRemaining;
    }

    advancePhase();

    return y;
}
} // namespace lantern::dsp
