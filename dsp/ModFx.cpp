#include "dsp/ModFx.h"

#include <limits>

namespace lantern::dsp
{
void ModFx::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;

    // 40 ms covers the chorus's 26 ms peak delay with room for the interpolation's second tap.
    const auto size = nextPowerOfTwo ((int) std::ceil (sampleRate * 0.04) + 4);
    ring.assign ((size_t) size, 0.0f);
    mask = size - 1;
    msToSamples = (float) (0.001 * sampleRate);
    updateLfoIncrement();

    phaserMaxHz = std::max (20.0f, (float) (0.45 * sampleRate));
    phaserRadiansPerHz = (float) (3.141592653589793 / sampleRate);

    chorusSmoothCoefficient = (float) (1.0 - std::exp (-2.0 * 3.141592653589793 * 4000.0 / sampleRate));
    reset();
}

void ModFx::reset() noexcept
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    running = {};
}

void ModFx::setEnabled (bool shouldBeEnabled) noexcept
{
    if (enabled && ! shouldBeEnabled)
        reset();

    enabled = shouldBeEnabled;
}

LANTERN_FORCE_INLINE float ModFx::readDelay (const Running& state, float delaySamples) const noexcept
{
    const auto p = (float) state.writeIndex - delaySamples;
    const auto i = std::floor (p);
    // Masking a two's-complement index equals (size + i mod size) mod size for a power-of-two size.
    const auto j = (std::int32_t) i & mask;
    const auto a = ring[(size_t) j];
    const auto b = ring[(size_t) ((j + 1) & mask)];
    return a + (b - a) * (p - i);
}

float ModFx::tick (Running& state, float x) noexcept
{
    // Nothing non-finite may enter the line, where it would stay for good.
    if (! std::isfinite (x))
        x = 0.0f;

    state.tailLevel = std::max (0.995f * state.tailLevel, std::abs (x));
    const auto e = sinCycles (nextLfoCycles (state.lfoPhase));

    const auto write = [this, &state] (float value) noexcept
    {
        ring[(size_t) state.writeIndex] = value;
        state.writeIndex = (state.writeIndex + 1) & mask;
    };

    auto wet = 0.0f;
    if (mode == chorus)
    {
        wet = readDelay (state, (18.0f + 8.0f * depth * e) * msToSamples);
        write (x);
        state.chorusSmooth += (wet - state.chorusSmooth) * chorusSmoothCoefficient;
        wet = 0.85f * fastTanh (1.2f * state.chorusSmooth);
    }
    else if (mode == flanger)
    {
        wet = readDelay (state, (4.0f + 3.5f * depth * e) * msToSamples);
        write (fastTanh (wet * feedback) + x);
    }

    const auto out = x + (wet - x) * mix;
    state.tailLevel = std::max (state.tailLevel, std::abs (out));
    return out;
}

// Four first-order allpasses around a feedback path, their 90 degree points spread around a
// centre that the LFO sweeps; the output holds the dry input as well. The left and right side run
// in lanes 0 and 1 of a register (one side alone runs as both). The LFOs move on by themselves,
// so a stretch's stage coefficients come first, two samples of both sides at a time; the allpass
// chain then waits on itself alone.
struct ModFx::PhaserRun
{
    static constexpr int stretch = 16;

    ModFx* const* sides;
    const ModFx& left = *sides[0];
    const ModFx& right = *sides[1];
    float phases[2] { left.running.lfoPhase, right.running.lfoPhase };
    Float4 x1[stages] { Float4 (0.0f), Float4 (0.0f), Float4 (0.0f), Float4 (0.0f) };
    Float4 y1[stages] { Float4 (0.0f), Float4 (0.0f), Float4 (0.0f), Float4 (0.0f) };
    Float4 fed = Float4::pair (left.running.phaserFeedback, right.running.phaserFeedback);
    Float4 tail = Float4::pair (left.running.tailLevel, right.running.tailLevel);
    const Float4 feedbacks = Float4::pair (left.feedback, right.feedback);
    const Float4 mixes = Float4::pair (left.mix, right.mix);
    // The coefficient pass's settings per lane: left, right, left, right.
    const Float4 sweeps { 1.245f * left.depth, 1.245f * right.depth, 1.245f * left.depth, 1.245f * right.depth };
    const Float4 ceilings { left.phaserMaxHz, right.phaserMaxHz, left.phaserMaxHz, right.phaserMaxHz };
    const Float4 radiansPerHz { left.phaserRadiansPerHz, right.phaserRadiansPerHz, left.phaserRadiansPerHz, right.phaserRadiansPerHz };
    alignas (16) float cycles[2 * stretch];
    alignas (16) float coefficients[stages][2 * stretch];

    explicit PhaserRun (ModFx* const* fx) noexcept
        : sides (fx)
    {
        for (int stage = 0; stage < stages; ++stage)
        {
            x1[stage] = Float4::pair (left.running.x1[stage], right.running.x1[stage]);
            y1[stage] = Float4::pair (left.running.y1[stage], right.running.y1[stage]);
        }
    }

    // Nothing non-finite may enter the allpass states, where it would stay for good.
    static Float4 finite (Float4 x) noexcept { return laneKeep (laneAbs (x) <= Float4 (std::numeric_limits<float>::max()), x); }

    // The LFOs' phases and from them the stage coefficients of count samples.
    void stageCoefficients (int count) noexcept
    {
        static constexpr float spread[stages] { 0.5f, 0.85f, 1.2f, 1.6f };
        for (int i = 0; i < count; ++i)
            for (int side = 0; side < 2; ++side)
                cycles[2 * i + side] = sides[side]->nextLfoCycles (phases[side]);

        // A part-filled register takes a harmless phase.
        const auto used = 2 * count;
        std::fill (cycles + used, cycles + ((used + 3) & ~3), 0.0f);

        for (int i = 0; i < used; i += 4)
        {
            // Centre 867 Hz at rest, swept 249.6 .. 3010.9 Hz at full depth; the exponent stays
            // within 6.765 +- 1.245, where fastExp needs no clamp.
            const auto centres = fastExpInRange (sweeps * cyclesOfFour<true> (Float4::load (cycles + i)) + Float4 (6.765f));
            for (int stage = 0; stage < stages; ++stage)
                allpassCoefficients (centres * Float4 (spread[stage]), ceilings, radiansPerHz).store (coefficients[stage] + i);
        }
    }

    // The allpass (z^-1 - a)/(1 - a z^-1) has its 90 degree point at f for a = (1 - t)/(1 + t) with
    // t = tan(pi f / fs), which is tan(pi/4 - pi f / fs): within +-pi/4 for 20 Hz .. fs/4 and down
    // to -pi/5 at the 0.45 fs ceiling.
    static Float4 allpassCoefficients (Float4 hz, Float4 ceiling, Float4 perHz) noexcept
    {
        const auto clamped = laneMin (laneMax (hz, Float4 (20.0f)), ceiling);
        return fastTanQuarter (Float4 (0.785398163f) - clamped * perHz);
    }

    // Sample index of the stretch through the chain, x already finite.
    Float4 step (Float4 x, int index) noexcept
    {
        tail = laneMax (Float4 (0.995f) * tail, laneAbs (x));

        auto u = feedbacks * fed + x;
        for (int stage = 0; stage < stages; ++stage)
        {
            const auto a = Float4::loadLow (coefficients[stage] + 2 * index);

            // What the previous sample left comes first, so that u, which waits on the stage
            // before, meets one multiplication and one subtraction on its way through.
            const auto y = (x1[stage] + a * y1[stage]) - a * u;
            x1[stage] = u;
            y1[stage] = y;
            u = y;
        }
        fed = u;

        const auto out = x + ((u + x) - x) * mixes;
        tail = laneMax (tail, laneAbs (out));
        return out;
    }

    void run (float* const* samples, int numSamples) noexcept
    {
        for (int start = 0; start < numSamples; start += stretch)
        {
            const auto count = std::min (stretch, numSamples - start);
            stageCoefficients (count);
            for (int i = 0; i < count; ++i)
            {
                const auto out = step (finite (Float4::pair (samples[0][start + i], samples[1][start + i])), i);
                samples[0][start + i] = out.lane0();
                samples[1][start + i] = out.lane1();
            }
        }

        for (int side = 0; side < 2; ++side)
        {
            auto& state = sides[side]->running;
            state.lfoPhase = phases[side];
            state.phaserFeedback = fed.lane (side);
            state.tailLevel = tail.lane (side);
            for (int stage = 0; stage < stages; ++stage)
            {
                state.x1[stage] = x1[stage].lane (side);
                state.y1[stage] = y1[stage].lane (side);
            }
        }
    }
};

void ModFx::process (float* samples, int numSamples) noexcept
{
    if (! isRunning())
    {
        // A tail at zero stays there (switching off clears it).
        if (running.tailLevel != 0.0f)
            for (int i = 0; i < numSamples; ++i)
                running.tailLevel *= 0.995f;
        return;
    }

    if (mode == phaser)
    {
        ModFx* const self[] { this, this };
        float* const runs[] { samples, samples };
        PhaserRun (self).run (runs, numSamples);
        return;
    }

    auto state = running;
    if (mode == chorus && numSamples > 1)
        chorusRun (state, samples, numSamples);
    else
        for (int i = 0; i < numSamples; ++i)
            samples[i] = tick (state, samples[i]);
    running = state;
}

// The chorus over a run, each sample what tick makes. The line and the smoothing wait on the
// sample before and go one by one; the LFO's sines before them and the saturation and the mix
// after them go four at a time. A stretch reads nothing it writes: the delays stay 10 ms or more
// behind the write position, and a stretch is far shorter.
void ModFx::chorusRun (Running& state, float* samples, int numSamples) noexcept
{
    constexpr int stretch = 16;
    alignas (16) float delays[stretch], inputs[stretch], outputs[stretch];
    const Float4 swing (8.0f * depth), toSamples (msToSamples), mixes (mix);

    for (int start = 0; start < numSamples; start += stretch)
    {
        const auto count = std::min (stretch, numSamples - start);
        // A part-filled register takes harmless values.
        const auto filled = (count + 3) & ~3;
        for (int i = 0; i < count; ++i)
            delays[i] = nextLfoCycles (state.lfoPhase);
        std::fill (delays + count, delays + filled, 0.0f);
        for (int i = 0; i < filled; i += 4)
            ((Float4 (18.0f) + swing * cyclesOfFour<true> (Float4::load (delays + i))) * toSamples).store (delays + i);

        for (int i = 0; i < count; ++i)
        {
            auto x = samples[start + i];
            // Nothing non-finite may enter the line, where it would stay for good.
            if (! std::isfinite (x))
                x = 0.0f;
            inputs[i] = x;
            const auto wet = readDelay (state, delays[i]);
            ring[(size_t) state.writeIndex] = x;
            state.writeIndex = (state.writeIndex + 1) & mask;
            state.chorusSmooth += (wet - state.chorusSmooth) * chorusSmoothCoefficient;
            outputs[i] = state.chorusSmooth;
        }
        std::fill (inputs + count, inputs + filled, 0.0f);
        std::fill (outputs + count, outputs + filled, 0.0f);

        for (int i = 0; i < filled; i += 4)
        {
            const auto x = Float4::load (inputs + i);
            const auto wet = Float4 (0.85f) * rationalTanh (Float4 (1.2f) * Float4::load (outputs + i));
            (x + (wet - x) * mixes).store (outputs + i);
        }

        for (int i = 0; i < count; ++i)
        {
            state.tailLevel = std::max (std::max (0.995f * state.tailLevel, std::abs (inputs[i])), std::abs (outputs[i]));
            samples[start + i] = outputs[i];
        }
    }
}

void ModFx::processPair (ModFx& left, ModFx& right, float* leftSamples, float* rightSamples, int numSamples) noexcept
{
    if (left.isRunning() && right.isRunning() && left.mode == phaser && right.mode == phaser)
    {
        ModFx* const sides[] { &left, &right };
        float* const runs[] { leftSamples, rightSamples };
        PhaserRun (sides).run (runs, numSamples);
        return;
    }

    left.process (leftSamples, numSamples);
    right.process (rightSamples, numSamples);
}
} // namespace lantern::dsp
