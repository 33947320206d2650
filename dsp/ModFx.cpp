#include "dsp/ModFx.h"

#include "dsp/DspUtilities.h"

#include <cstring>
#include <limits>

namespace lantern::dsp
{
void ModFx::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    delayRate = sampleRate;

    // 40 ms covers the chorus's 26 ms peak delay with room for the interpolation's second tap.
    const auto size = nextPowerOfTwo ((int) std::ceil (sampleRate * 0.04) + 4);
    ring.assign ((size_t) size, 0.0f);
    mask = size - 1;
    longestDelay = (float) size - 1.0f;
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

// Left and right of a sample side by side in lanes 0 and 1; the LFO phases in cycles and the
// stage coefficients of a stretch of samples come first, two samples of both sides a register.
struct ModFx::PhaserPair
{
    static constexpr int stretch = 32;
    static constexpr int stages = 4;

    ModFx* const effects[2];
    Running states[2];
    Float4 x1[stages] { 0.0f, 0.0f, 0.0f, 0.0f }, y1[stages] { 0.0f, 0.0f, 0.0f, 0.0f };
    Float4 feedbackState, tail;
    const Float4 feedbacks, mixes, sweeps, ceilings, radiansPerHz, offsets;
    alignas (16) float cycles[2 * stretch];
    alignas (16) float coefficients[stages][2 * stretch];

    PhaserPair (ModFx& left, ModFx& right) noexcept
        : effects { &left, &right }, states { left.running, right.running },
          feedbackState (Float4::pair (left.running.phaserFeedback, right.running.phaserFeedback)),
          tail (Float4::pair (left.running.tailLevel, right.running.tailLevel)),
          feedbacks (Float4::pair (left.feedback, right.feedback)), mixes (Float4::pair (left.mix, right.mix)),
          sweeps (sidesTwice (1.245f * left.depth, 1.245f * right.depth)),
          ceilings (sidesTwice (left.phaserMaxHz, right.phaserMaxHz)),
          radiansPerHz (sidesTwice (left.phaserRadiansPerHz, right.phaserRadiansPerHz)),
          offsets (sidesTwice (left.lfoPhaseOffset, right.lfoPhaseOffset))
    {
        for (size_t stage = 0; stage < (size_t) stages; ++stage)
        {
            x1[stage] = Float4::pair (states[0].allpasses[stage].x1, states[1].allpasses[stage].x1);
            y1[stage] = Float4::pair (states[0].allpasses[stage].y1, states[1].allpasses[stage].y1);
        }
    }

    static Float4 sidesTwice (float l, float r) noexcept { return Float4 (l, r, l, r); }

    // Nothing non-finite may enter the allpass states, where it would stay for good.
    static Float4 finite (Float4 x) noexcept { return laneKeep (laneAbs (x) <= Float4 (std::numeric_limits<float>::max()), x); }

    // The LFOs' phases in cycles for count samples, padded with a harmless phase.
    void lfoCycles (int count, int padded) noexcept
    {
        // The two LFOs mostly run in step, a fixed offset apart: then one phase run serves both,
        // and the offsets go on four lanes at a time.
        const auto& left = *effects[0];
        const auto inStep = std::memcmp (&states[0].lfoPhase, &states[1].lfoPhase, sizeof (float)) == 0
                            && std::memcmp (&left.lfoIncrement, &effects[1]->lfoIncrement, sizeof (float)) == 0;
        if (inStep)
        {
            alignas (16) float phases[stretch + 1];
            auto phase = states[0].lfoPhase;
            for (int i = 0; i < count; ++i)
            {
                phases[i] = phase;
                phase = advancedPhase (phase, left.lfoIncrement);
            }
            phases[count] = 0.0f;
            states[0].lfoPhase = states[1].lfoPhase = phase;

            for (int i = 0; i < padded; i += 4)
            {
                const auto two = Float4::loadLow (phases + i / 2);
                ((interleaveLow (two, two) + offsets) * Float4 (1.0f / twoPi)).store (cycles + i);
            }
            return;
        }

        for (size_t side = 0; side < 2; ++side)
        {
            const auto& fx = *effects[side];
            auto& state = states[side];
            for (int i = 0; i < count; ++i)
            {
                cycles[2 * i + (int) side] = (state.lfoPhase + fx.lfoPhaseOffset) * (1.0f / twoPi);
                state.lfoPhase = advancedPhase (state.lfoPhase, fx.lfoIncrement);
            }
        }
        std::fill (cycles + 2 * count, cycles + padded, 0.0f);
    }

    // The centre frequencies and from them the stage coefficients.
    void stageCoefficients (int padded) noexcept
    {
        static constexpr float spread[] { 0.5f, 0.85f, 1.2f, 1.6f };
        for (int i = 0; i < padded; i += 4)
        {
            // cyclesOfFour loads its constants whole, where sinCyclesLanes has each rebuilt from a
            // scalar; the exponent stays within 6.765 +- 1.245, where fastExp needs no clamp.
            const auto centres = fastExpInRange (sweeps * cyclesOfFour<true> (Float4::load (cycles + i)) + Float4 (6.765f));
            for (int stage = 0; stage < stages; ++stage)
                allpassCoefficients (centres * Float4 (spread[stage]), ceilings, radiansPerHz).store (coefficients[stage] + i);
        }
    }

    // One sample of both sides through the allpasses; x in lanes 0 and 1, already finite.
    Float4 step (Float4 x, int index) noexcept
    {
        tail = laneMax (Float4 (0.995f) * tail, laneAbs (x));

        auto u = feedbacks * feedbackState + x;
        for (int stage = 0; stage < stages; ++stage)
            u = allpassStep (x1[stage], y1[stage], Float4::loadLow (coefficients[stage] + 2 * index), u);
        feedbackState = u;

        const auto out = x + ((u + x) - x) * mixes;
        tail = laneMax (tail, laneAbs (out));
        return out;
    }

    // Four samples of both sides are loaded, made finite and stored at once.
    void run (float* l, float* r, int count) noexcept
    {
        int i = 0;
        for (; i + 4 <= count; i += 4)
        {
            const auto lefts = finite (Float4::load (l + i)), rights = finite (Float4::load (r + i));
            const auto first = interleaveLow (lefts, rights), second = interleaveHigh (lefts, rights);
            const auto out0 = step (first, i);
            const auto out1 = step (Float4::pick<2, 3, 2, 3> (first, first), i + 1);
            const auto out2 = step (second, i + 2);
            const auto out3 = step (Float4::pick<2, 3, 2, 3> (second, second), i + 3);
            const auto low = interleaveLow (out0, out1), high = interleaveLow (out2, out3);
            Float4::pick<0, 1, 0, 1> (low, high).store (l + i);
            Float4::pick<2, 3, 2, 3> (low, high).store (r + i);
        }
        for (; i < count; ++i)
        {
            const auto out = step (finite (Float4::pair (l[i], r[i])), i);
            l[i] = out.lane0();
            r[i] = out.lane1();
        }
    }

    void handBack() noexcept
    {
        for (int side = 0; side < 2; ++side)
        {
            auto& state = states[side];
            for (size_t stage = 0; stage < (size_t) stages; ++stage)
            {
                state.allpasses[stage].x1 = x1[stage].lane (side);
                state.allpasses[stage].y1 = y1[stage].lane (side);
            }
            state.phaserFeedback = feedbackState.lane (side);
            state.tailLevel = tail.lane (side);
            effects[side]->running = state;
        }
    }
};

void ModFx::processPair (ModFx& left, ModFx& right, float* leftSamples, float* rightSamples, int numSamples) noexcept
{
    if (left.isPhasing() && right.isPhasing())
    {
        processPhaserPair (left, right, leftSamples, rightSamples, numSamples);
        return;
    }

    left.process (leftSamples, numSamples);
    right.process (rightSamples, numSamples);
}

void ModFx::processPhaserPair (ModFx& left, ModFx& right, float* leftSamples, float* rightSamples, int numSamples) noexcept
{
    PhaserPair pair (left, right);
    for (int start = 0; start < numSamples; start += PhaserPair::stretch)
    {
        const auto count = std::min (PhaserPair::stretch, numSamples - start);
        // An odd count leaves half a register, filled with a harmless phase.
        const auto padded = (2 * count + 3) & ~3;
        pair.lfoCycles (count, padded);
        pair.stageCoefficients (padded);
        pair.run (leftSamples + start, rightSamples + start, count);
    }
    pair.handBack();
}
} // namespace lantern::dsp
