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

void ModFx::processPair (ModFx& left, ModFx& right, float* leftSamples, float* rightSamples, int numSamples) noexcept
{
#if LANTERN_FAST_MATH_SSE2
    if (left.isPhasing() && right.isPhasing())
    {
        processPhaserPair (left, right, leftSamples, rightSamples, numSamples);
        return;
    }
#endif
    left.process (leftSamples, numSamples);
    right.process (rightSamples, numSamples);
}

#if LANTERN_FAST_MATH_SSE2
void ModFx::processPhaserPair (ModFx& left, ModFx& right, float* leftSamples, float* rightSamples, int numSamples) noexcept
{
    static constexpr float spread[] { 0.5f, 0.85f, 1.2f, 1.6f };
    constexpr int stretch = 32;
    constexpr int stages = 4;

    ModFx* const effects[] { &left, &right };
    Running states[] { left.running, right.running };

    // Left and right of a sample side by side: the LFO's phase in cycles, then per stage the
    // coefficients, each side with its own settings in its lanes.
    alignas (16) float cycles[2 * stretch];
    alignas (16) float coefficients[stages][2 * stretch];

    // Lanes 0 and 1 hold left and right.
    const auto pair = [] (float l, float r) noexcept { return _mm_unpacklo_ps (_mm_set_ss (l), _mm_set_ss (r)); };
    __m128 x1[stages], y1[stages];
    for (int stage = 0; stage < stages; ++stage)
    {
        x1[stage] = pair (states[0].allpasses[(size_t) stage].x1, states[1].allpasses[(size_t) stage].x1);
        y1[stage] = pair (states[0].allpasses[(size_t) stage].y1, states[1].allpasses[(size_t) stage].y1);
    }
    auto feedbackState = pair (states[0].phaserFeedback, states[1].phaserFeedback);
    auto tail = pair (states[0].tailLevel, states[1].tailLevel);
    const auto feedbacks = pair (left.feedback, right.feedback);
    const auto mixes = pair (left.mix, right.mix);
    const auto magnitudeMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const auto largest = _mm_set1_ps (std::numeric_limits<float>::max());
    const auto decay = _mm_set1_ps (0.995f);

    const auto sidesTwice = [] (float l, float r) noexcept { return Float4 (l, r, l, r); };
    const auto sweeps = sidesTwice (1.245f * left.depth, 1.245f * right.depth);
    const auto ceilings = sidesTwice (left.phaserMaxHz, right.phaserMaxHz);
    const auto radiansPerHz = sidesTwice (left.phaserRadiansPerHz, right.phaserRadiansPerHz);
    const auto offsets = _mm_setr_ps (left.lfoPhaseOffset, right.lfoPhaseOffset, left.lfoPhaseOffset, right.lfoPhaseOffset);
    const auto toCycles = _mm_set1_ps (1.0f / twoPi);

    // Nothing non-finite may enter the allpass states, where it would stay for good.
    const auto finite = [magnitudeMask, largest] (__m128 x) noexcept
    { return _mm_and_ps (x, _mm_cmple_ps (_mm_and_ps (x, magnitudeMask), largest)); };

    // One sample of both sides through the allpasses; x in lanes 0 and 1, already finite.
    const auto step = [&] (__m128 x, int index) noexcept
    {
        tail = _mm_max_ps (_mm_mul_ps (decay, tail), _mm_and_ps (x, magnitudeMask));

        auto u = _mm_add_ps (_mm_mul_ps (feedbacks, feedbackState), x);
        for (int stage = 0; stage < stages; ++stage)
        {
            const auto a = _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (coefficients[stage] + 2 * index));
            const auto y = _mm_sub_ps (_mm_add_ps (x1[stage], _mm_mul_ps (a, y1[stage])), _mm_mul_ps (a, u));
            x1[stage] = u;
            y1[stage] = y;
            u = y;
        }
        feedbackState = u;

        const auto wet = _mm_add_ps (u, x);
        const auto out = _mm_add_ps (x, _mm_mul_ps (_mm_sub_ps (wet, x), mixes));
        tail = _mm_max_ps (tail, _mm_and_ps (out, magnitudeMask));
        return out;
    };

    for (int start = 0; start < numSamples; start += stretch)
    {
        const auto count = std::min (stretch, numSamples - start);
        // An odd count leaves half a register, filled with a harmless phase.
        const auto padded = (2 * count + 3) & ~3;

        // The two LFOs mostly run in step, a fixed offset apart: then one phase run serves both,
        // and the offsets go on four lanes at a time.
        const auto inStep = std::memcmp (&states[0].lfoPhase, &states[1].lfoPhase, sizeof (float)) == 0
                            && std::memcmp (&left.lfoIncrement, &right.lfoIncrement, sizeof (float)) == 0;
        if (inStep)
        {
            alignas (16) float phases[stretch + 1];
            auto phase = states[0].lfoPhase;
            const auto increment = left.lfoIncrement;
            for (int i = 0; i < count; ++i)
            {
                phases[i] = phase;
                phase += increment;
                if (phase >= twoPi)
                    phase -= twoPi;
            }
            phases[count] = 0.0f;
            states[0].lfoPhase = states[1].lfoPhase = phase;

            for (int i = 0; i < padded; i += 4)
            {
                const auto two = _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (phases + i / 2)));
                _mm_store_ps (cycles + i, _mm_mul_ps (_mm_add_ps (_mm_unpacklo_ps (two, two), offsets), toCycles));
            }
        }
        else
        {
            for (size_t side = 0; side < 2; ++side)
            {
                const auto& fx = *effects[side];
                auto& state = states[side];
                for (int i = 0; i < count; ++i)
                {
                    cycles[2 * i + (int) side] = (state.lfoPhase + fx.lfoPhaseOffset) * (1.0f / twoPi);
                    state.lfoPhase += fx.lfoIncrement;
                    if (state.lfoPhase >= twoPi)
                        state.lfoPhase -= twoPi;
                }
            }
            std::fill (cycles + 2 * count, cycles + padded, 0.0f);
        }

        // The centre frequencies and from them the stage coefficients, two samples of both sides
        // in each register.
        for (int i = 0; i < padded; i += 4)
        {
            // cyclesOfFour loads its constants whole, where sinCyclesLanes has each rebuilt from a
            // scalar; the exponent stays within 6.765 +- 1.245, where fastExp needs no clamp.
            const auto centres = fastExpInRange (sweeps * cyclesOfFour<true> (Float4 (_mm_load_ps (cycles + i))) + Float4 (6.765f));
            for (int stage = 0; stage < stages; ++stage)
            {
                const auto hz = laneMin (laneMax (centres * Float4 (spread[stage]), Float4 (20.0f)), ceilings);
                _mm_store_ps (coefficients[stage] + i, fastTanQuarter (Float4 (0.785398163f) - hz * radiansPerHz).v);
            }
        }

        // Four samples of both sides are loaded, made finite and stored at once.
        auto* l = leftSamples + start;
        auto* r = rightSamples + start;
        int i = 0;
        for (; i + 4 <= count; i += 4)
        {
            const auto lefts = finite (_mm_loadu_ps (l + i)), rights = finite (_mm_loadu_ps (r + i));
            const auto first = _mm_unpacklo_ps (lefts, rights), second = _mm_unpackhi_ps (lefts, rights);
            const auto out0 = step (first, i);
            const auto out1 = step (_mm_movehl_ps (first, first), i + 1);
            const auto out2 = step (second, i + 2);
            const auto out3 = step (_mm_movehl_ps (second, second), i + 3);
            const auto low = _mm_unpacklo_ps (out0, out1), high = _mm_unpacklo_ps (out2, out3);
            _mm_storeu_ps (l + i, _mm_shuffle_ps (low, high, _MM_SHUFFLE (1, 0, 1, 0)));
            _mm_storeu_ps (r + i, _mm_shuffle_ps (low, high, _MM_SHUFFLE (3, 2, 3, 2)));
        }
        for (; i < count; ++i)
        {
            const auto out = step (finite (_mm_unpacklo_ps (_mm_load_ss (l + i), _mm_load_ss (r + i))), i);
            _mm_store_ss (l + i, out);
            _mm_store_ss (r + i, _mm_shuffle_ps (out, out, 0x55));
        }
    }

    const auto lane = [] (__m128 v, int index) noexcept
    {
        alignas (16) float lanes[4];
        _mm_store_ps (lanes, v);
        return lanes[index];
    };
    for (size_t side = 0; side < 2; ++side)
    {
        auto& state = states[side];
        for (size_t stage = 0; stage < (size_t) stages; ++stage)
        {
            state.allpasses[stage].x1 = lane (x1[stage], (int) side);
            state.allpasses[stage].y1 = lane (y1[stage], (int) side);
        }
        state.phaserFeedback = lane (feedbackState, (int) side);
        state.tailLevel = lane (tail, (int) side);
        effects[side]->running = state;
    }
}
#endif
} // namespace lantern::dsp
