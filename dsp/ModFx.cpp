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
    constexpr int stretch = 16;
    constexpr int stages = 4;

    ModFx* const effects[] { &left, &right };
    Running states[] { left.running, right.running };

    // Left and right of a sample side by side: the LFO's sine, then the centre frequency, then per
    // stage the coefficients, each side with its own settings in its lanes.
    alignas (16) float centres[2 * stretch];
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

    for (int start = 0; start < numSamples; start += stretch)
    {
        const auto count = std::min (stretch, numSamples - start);

        // The two LFOs mostly run in step, a fixed offset apart: then one phase run serves both.
        const auto inStep = std::memcmp (&states[0].lfoPhase, &states[1].lfoPhase, sizeof (float)) == 0
                            && std::memcmp (&left.lfoIncrement, &right.lfoIncrement, sizeof (float)) == 0;
        if (inStep)
        {
            auto phase = states[0].lfoPhase;
            const auto offsetLeft = left.lfoPhaseOffset, offsetRight = right.lfoPhaseOffset;
            for (int i = 0; i < count; ++i)
            {
                centres[2 * i] = (phase + offsetLeft) * (1.0f / twoPi);
                centres[2 * i + 1] = (phase + offsetRight) * (1.0f / twoPi);
                phase += left.lfoIncrement;
                if (phase >= twoPi)
                    phase -= twoPi;
            }
            states[0].lfoPhase = states[1].lfoPhase = phase;
        }
        else
        {
            for (size_t side = 0; side < 2; ++side)
            {
                const auto& fx = *effects[side];
                auto& state = states[side];
                for (int i = 0; i < count; ++i)
                {
                    centres[2 * i + (int) side] = (state.lfoPhase + fx.lfoPhaseOffset) * (1.0f / twoPi);
                    state.lfoPhase += fx.lfoIncrement;
                    if (state.lfoPhase >= twoPi)
                        state.lfoPhase -= twoPi;
                }
            }
        }

        // An odd count leaves half a register, filled with a harmless phase.
        const auto pairs = 2 * count;
        const auto padded = (pairs + 3) & ~3;
        std::fill (centres + pairs, centres + padded, 0.0f);

        for (int i = 0; i < padded; i += 4)
            fastExp (sweeps * Float4 (sinCyclesLanes (_mm_load_ps (centres + i))) + Float4 (6.765f)).store (centres + i);

        for (int stage = 0; stage < stages; ++stage)
            for (int i = 0; i < padded; i += 4)
            {
                const auto hz = laneMin (laneMax (Float4::load (centres + i) * Float4 (spread[stage]), Float4 (20.0f)), ceilings);
                fastTanQuarter (Float4 (0.785398163f) - hz * radiansPerHz).store (coefficients[stage] + i);
            }

        for (int i = 0; i < count; ++i)
        {
            auto* l = leftSamples + start + i;
            auto* r = rightSamples + start + i;
            auto x = _mm_unpacklo_ps (_mm_load_ss (l), _mm_load_ss (r));
            // Nothing non-finite may enter the allpass states, where it would stay for good.
            x = _mm_and_ps (x, _mm_cmple_ps (_mm_and_ps (x, magnitudeMask), largest));
            tail = _mm_max_ps (_mm_mul_ps (decay, tail), _mm_and_ps (x, magnitudeMask));

            auto u = _mm_add_ps (_mm_mul_ps (feedbacks, feedbackState), x);
            for (int stage = 0; stage < stages; ++stage)
            {
                const auto a = _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (coefficients[stage] + 2 * i));
                const auto y = _mm_add_ps (_mm_sub_ps (x1[stage], _mm_mul_ps (a, u)), _mm_mul_ps (a, y1[stage]));
                x1[stage] = u;
                y1[stage] = y;
                u = y;
            }
            feedbackState = u;

            const auto wet = _mm_add_ps (u, x);
            const auto out = _mm_add_ps (x, _mm_mul_ps (_mm_sub_ps (wet, x), mixes));
            tail = _mm_max_ps (tail, _mm_and_ps (out, magnitudeMask));
            _mm_store_ss (l, out);
            _mm_store_ss (r, _mm_shuffle_ps (out, out, 0x55));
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
