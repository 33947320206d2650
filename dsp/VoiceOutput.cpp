#include "dsp/VoiceOutput.h"

namespace lantern::dsp
{
namespace
{
#if LANTERN_FAST_MATH_SSE2
// addSides over whole groups of four samples (numSamples a multiple of 4, at least 4). The two
// blockers and the side's low cut are one recursion each, y = (x + y1 - x1)·c: they share a
// register, the blockers of a group's samples in lanes 0 and 1 beside the low cut of the group
// before in lane 2, so that three recursions cost the latency of one.
void addSidesInLanes (std::array<OnePole, 2>& dcBlockers, OnePole& sideLowCut, float share, const float* left,
                      const float* right, float* outLeft, float* outRight, int numSamples) noexcept
{
    auto x1 = _mm_setr_ps (dcBlockers[0].previousInput, dcBlockers[1].previousInput, sideLowCut.previousInput, 0.0f);
    auto y1 = _mm_setr_ps (dcBlockers[0].previousOutput, dcBlockers[1].previousOutput, sideLowCut.previousOutput, 0.0f);
    const auto c = _mm_setr_ps (dcBlockers[0].coefficient, dcBlockers[1].coefficient, sideLowCut.coefficient, 0.0f);
    const auto half = _mm_set1_ps (0.5f), shares = _mm_set1_ps (share), fold = _mm_set1_ps (0.7071068f);

    const auto step = [&x1, &y1, c] (__m128 x) noexcept
    {
        y1 = _mm_mul_ps (_mm_sub_ps (_mm_add_ps (x, y1), x1), c);
        x1 = x;
        return y1;
    };

    // The previous group's mid and side, waiting for the side's low cut.
    auto mid = _mm_setzero_ps(), side = _mm_setzero_ps();
    const auto finish = [&] (int k, __m128 lowCut) noexcept
    {
        const auto s = _mm_add_ps (side, _mm_mul_ps (_mm_sub_ps (lowCut, side), shares));
        if (outRight != nullptr)
        {
            _mm_storeu_ps (outLeft + k, _mm_add_ps (_mm_loadu_ps (outLeft + k), _mm_add_ps (mid, s)));
            _mm_storeu_ps (outRight + k, _mm_add_ps (_mm_loadu_ps (outRight + k), _mm_sub_ps (mid, s)));
        }
        else
        {
            const auto folded = _mm_mul_ps (fold, _mm_add_ps (_mm_sub_ps (mid, s), _mm_add_ps (mid, s)));
            _mm_storeu_ps (outLeft + k, _mm_add_ps (_mm_loadu_ps (outLeft + k), folded));
        }
    };

    // The first group has no side behind it yet: its low-cut lane keeps its state.
    const auto lowCutLane = _mm_castsi128_ps (_mm_setr_epi32 (0, 0, -1, 0));
    const auto keptX1 = _mm_and_ps (lowCutLane, x1), keptY1 = _mm_and_ps (lowCutLane, y1);

    for (int k = 0; k < numSamples; k += 4)
    {
        const auto l = _mm_loadu_ps (left + k), r = _mm_loadu_ps (right + k);
        const auto first = _mm_unpacklo_ps (l, r), second = _mm_unpackhi_ps (l, r);
        const auto y0 = step (_mm_shuffle_ps (first, side, _MM_SHUFFLE (0, 0, 1, 0)));
        const auto y1Out = step (_mm_shuffle_ps (first, side, _MM_SHUFFLE (1, 1, 3, 2)));
        const auto y2 = step (_mm_shuffle_ps (second, side, _MM_SHUFFLE (2, 2, 1, 0)));
        const auto y3 = step (_mm_shuffle_ps (second, side, _MM_SHUFFLE (3, 3, 3, 2)));

        if (k == 0)
        {
            x1 = _mm_or_ps (_mm_andnot_ps (lowCutLane, x1), keptX1);
            y1 = _mm_or_ps (_mm_andnot_ps (lowCutLane, y1), keptY1);
        }
        else
        {
            finish (k - 4, _mm_movelh_ps (_mm_unpackhi_ps (y0, y1Out), _mm_unpackhi_ps (y2, y3)));
        }

        const auto a = _mm_unpacklo_ps (y0, y1Out), b = _mm_unpacklo_ps (y2, y3);
        const auto blockedLeft = _mm_movelh_ps (a, b), blockedRight = _mm_movehl_ps (b, a);
        mid = _mm_mul_ps (_mm_add_ps (blockedLeft, blockedRight), half);
        side = _mm_mul_ps (_mm_sub_ps (blockedLeft, blockedRight), half);
    }

    alignas (16) float states[2][4];
    _mm_store_ps (states[0], x1);
    _mm_store_ps (states[1], y1);
    for (size_t i = 0; i < 2; ++i)
    {
        dcBlockers[i].previousInput = states[0][i];
        dcBlockers[i].previousOutput = states[1][i];
    }

    // The last group's low cut alone.
    alignas (16) float sides[4], lowCut[4];
    _mm_store_ps (sides, side);
    auto lx1 = states[0][2], ly1 = states[1][2];
    for (int i = 0; i < 4; ++i)
    {
        ly1 = (sides[i] + ly1 - lx1) * sideLowCut.coefficient;
        lx1 = sides[i];
        lowCut[i] = ly1;
    }
    sideLowCut.previousInput = lx1;
    sideLowCut.previousOutput = ly1;
    finish (numSamples - 4, _mm_load_ps (lowCut));
}
#endif

} // namespace

void addSides (std::array<OnePole, 2>& dcBlockers, OnePole& sideLowCut, float share, float* left, float* right,
              float* outLeft, float* outRight, int numSamples) noexcept
{
#if LANTERN_FAST_MATH_SSE2
    if (const auto grouped = numSamples & ~3; grouped > 0)
    {
        addSidesInLanes (dcBlockers, sideLowCut, share, left, right, outLeft, outRight, grouped);
        left += grouped;
        right += grouped;
        outLeft += grouped;
        if (outRight != nullptr)
            outRight += grouped;
        numSamples -= grouped;
    }
#endif

    dcBlockers[0].process (left, numSamples);
    dcBlockers[1].process (right, numSamples);

    for (int k = 0; k < numSamples; ++k)
    {
        const auto l = left[k], r = right[k];
        left[k] = (l + r) * 0.5f;
        right[k] = (l - r) * 0.5f;
    }

    {
        auto x1 = sideLowCut.previousInput, y1 = sideLowCut.previousOutput;
        const auto c = sideLowCut.coefficient;
        for (int k = 0; k < numSamples; ++k)
        {
            const auto side = right[k];
            y1 = (side + y1 - x1) * c;
            x1 = side;
            right[k] = side + (y1 - side) * share;
        }
        sideLowCut.previousInput = x1;
        sideLowCut.previousOutput = y1;
    }

    for (int k = 0; k < numSamples; ++k)
    {
        const auto mid = left[k], side = right[k];
        if (outRight != nullptr)
        {
            outLeft[k] += mid + side;
            outRight[k] += mid - side;
        }
        else
        {
            outLeft[k] += 0.7071068f * ((mid - side) + (mid + side));
        }
    }
}
} // namespace lantern::dsp
