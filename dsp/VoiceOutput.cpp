#include "dsp/VoiceOutput.h"

namespace lantern::dsp
{
namespace
{
// addSides over whole groups of four samples (numSamples a multiple of 4, at least 4). The two
// blockers and the side's low cut are one recursion each, y = (x + y1 - x1)·c: they share a
// register, the blockers of a group's samples in lanes 0 and 1 beside the low cut of the group
// before in lane 2, so that three recursions cost the latency of one.
void addSidesInLanes (std::array<OnePole, 2>& dcBlockers, OnePole& sideLowCut, float share, const float* left,
                      const float* right, float* outLeft, float* outRight, int numSamples) noexcept
{
    Float4 x1 (dcBlockers[0].previousInput, dcBlockers[1].previousInput, sideLowCut.previousInput, 0.0f);
    Float4 y1 (dcBlockers[0].previousOutput, dcBlockers[1].previousOutput, sideLowCut.previousOutput, 0.0f);
    const Float4 c (dcBlockers[0].coefficient, dcBlockers[1].coefficient, sideLowCut.coefficient, 0.0f);

    const auto step = [&x1, &y1, c] (Float4 x) noexcept
    {
        y1 = (x + y1 - x1) * c;
        x1 = x;
        return y1;
    };

    // The previous group's mid and side, waiting for the side's low cut.
    Float4 mid (0.0f), side (0.0f);
    const auto finish = [&] (int k, Float4 lowCut) noexcept
    {
        const auto s = side + (lowCut - side) * Float4 (share);
        if (outRight != nullptr)
        {
            (Float4::load (outLeft + k) + (mid + s)).store (outLeft + k);
            (Float4::load (outRight + k) + (mid - s)).store (outRight + k);
        }
        else
        {
            (Float4::load (outLeft + k) + Float4 (0.7071068f) * ((mid - s) + (mid + s))).store (outLeft + k);
        }
    };

    // The first group has no side behind it yet: its low-cut lane keeps its state.
    const auto lowCutLane = Float4 (0.0f, 0.0f, 1.0f, 0.0f) > Float4 (0.0f);
    const auto keptX1 = x1, keptY1 = y1;

    for (int k = 0; k < numSamples; k += 4)
    {
        const auto l = Float4::load (left + k), r = Float4::load (right + k);
        const auto first = interleaveLow (l, r), second = interleaveHigh (l, r);
        const auto y0 = step (Float4::pick<0, 1, 0, 0> (first, side));
        const auto y1Out = step (Float4::pick<2, 3, 1, 1> (first, side));
        const auto y2 = step (Float4::pick<0, 1, 2, 2> (second, side));
        const auto y3 = step (Float4::pick<2, 3, 3, 3> (second, side));

        if (k == 0)
        {
            x1 = laneSelect (lowCutLane, keptX1, x1);
            y1 = laneSelect (lowCutLane, keptY1, y1);
        }
        else
        {
            finish (k - 4, Float4::pick<0, 1, 0, 1> (interleaveHigh (y0, y1Out), interleaveHigh (y2, y3)));
        }

        const auto a = interleaveLow (y0, y1Out), b = interleaveLow (y2, y3);
        const auto blockedLeft = Float4::pick<0, 1, 0, 1> (a, b), blockedRight = Float4::pick<2, 3, 2, 3> (a, b);
        mid = (blockedLeft + blockedRight) * Float4 (0.5f);
        side = (blockedLeft - blockedRight) * Float4 (0.5f);
    }

    for (size_t i = 0; i < 2; ++i)
    {
        dcBlockers[i].previousInput = x1.lane ((int) i);
        dcBlockers[i].previousOutput = y1.lane ((int) i);
    }

    // The last group's low cut alone.
    float lowCut[4];
    auto lx1 = x1.lane (2), ly1 = y1.lane (2);
    for (int i = 0; i < 4; ++i)
    {
        const auto sideSample = side.lane (i);
        ly1 = (sideSample + ly1 - lx1) * sideLowCut.coefficient;
        lx1 = sideSample;
        lowCut[i] = ly1;
    }
    sideLowCut.previousInput = lx1;
    sideLowCut.previousOutput = ly1;
    finish (numSamples - 4, Float4::load (lowCut));
}
} // namespace

void addSides (std::array<OnePole, 2>& dcBlockers, OnePole& sideLowCut, float share, float* left, float* right,
              float* outLeft, float* outRight, int numSamples) noexcept
{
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
