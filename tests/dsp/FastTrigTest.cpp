#include "dsp/FastTrig.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using namespace lantern::dsp;

namespace
{
constexpr double twoPi = 6.283185307179586476925;
constexpr double statedError = 1.6e-7;
}

TEST (FastTrig, StaysWithinItsStatedErrorOfTheExactFunctions)
{
    struct Range
    {
        float from, to;
    };

    const Range ranges[] = {
        { 0.0f, 1.0f },             // a phase
        { -0.5f, 0.5f },            // the reduced argument, across the folds at ±1/4 and ±1/2
        { 0.0f, 16.0f },            // the resonant shapes' cycles
        { -3000.0f, 3000.0f },
        { 4.0e6f, 4194303.0f },     // the top of the exact reduction, 2^22
    };
    constexpr int points = 1 << 18;

    for (const auto& range : ranges)
    {
        double worstCos = 0.0, worstSin = 0.0;

        for (int i = 0; i <= points; ++i)
        {
            const auto x = range.from + (range.to - range.from) * ((float) i / (float) points);
            worstCos = std::max (worstCos, std::abs ((double) cosCycles (x) - std::cos (twoPi * (double) x)));
            worstSin = std::max (worstSin, std::abs ((double) sinCycles (x) - std::sin (twoPi * (double) x)));
        }

        EXPECT_LE (worstCos, statedError) << range.from << " .. " << range.to;
        EXPECT_LE (worstSin, statedError) << range.from << " .. " << range.to;
    }
}

TEST (FastTrig, GivesABoundedValueForEveryFiniteInput)
{
    const float inputs[] = { FLT_MAX, -FLT_MAX, 1.0e30f, -1.0e30f, 8388607.5f, -8388607.5f, 4194304.5f,
                             5.0e6f, FLT_TRUE_MIN, -FLT_TRUE_MIN, FLT_MIN, 0.0f, -0.0f };

    for (const auto x : inputs)
        for (const auto y : { cosCycles (x), sinCycles (x) })
        {
            EXPECT_TRUE (std::isfinite (y)) << x;
            EXPECT_LE (std::abs (y), 1.0f) << x;
        }
}
