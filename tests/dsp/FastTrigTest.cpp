#include "dsp/FastTrig.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace lantern::dsp;

namespace
{
constexpr double twoPi = 6.283185307179586476925;
constexpr double statedError = 1.6e-7;
constexpr float exactReductionLimit = 4194304.0f;   // 2^22

struct Range
{
    float from, to;
};

const Range ranges[] = {
    { 0.0f, 1.0f },             // a phase
    { -0.5f, 0.5f },            // the reduced argument, across the folds at ±1/4 and ±1/2
    { 0.0f, 16.0f },            // the resonant shapes' cycles
    { -3000.0f, 3000.0f },
    { 4.0e6f, 4194303.0f },     // the top of the exact reduction
    { exactReductionLimit, 1.7e7f },   // past it, where the clamp of the fraction acts
};

// The same bits, or NaN both: C++ leaves a NaN's sign and payload to the compiler, which may swap
// the operands of an addition in plain code.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0 || (std::isnan (a) && std::isnan (b));
}

template <bool firstIsSine, bool secondIsSine>
void expectPairLanesMatchTheScalarFunctions (const std::vector<float>& inputs)
{
    const auto scalar = [] (bool sine, float x) { return sine ? sinCycles (x) : cosCycles (x); };

    for (size_t i = 0; i < inputs.size(); ++i)
    {
        // Each input in each lane, beside a different partner.
        const auto x0 = inputs[i], x1 = inputs[(i * 7 + 3) % inputs.size()];
        float y0 = 0.0f, y1 = 0.0f;
        cyclesPair<firstIsSine, secondIsSine> (x0, x1, y0, y1);
        ASSERT_TRUE (sameBits (y0, scalar (firstIsSine, x0))) << firstIsSine << secondIsSine << " first lane at " << x0;
        ASSERT_TRUE (sameBits (y1, scalar (secondIsSine, x1))) << firstIsSine << secondIsSine << " second lane at " << x1;
    }
}
} // namespace

TEST (FastTrig, StaysWithinItsStatedErrorOfTheExactFunctions)
{
    constexpr int points = 1 << 18;

    for (const auto& range : ranges)
    {
        if (range.to > exactReductionLimit)
            continue;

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

// The morph reads two waveforms through one two-lane evaluation and the reverb its LFO through four
// lanes; every lane must give the very bits of the scalar function, so that the output does not
// depend on which path ran.
TEST (FastTrig, EveryLaneGivesTheScalarFunctionsBits)
{
    std::vector<float> inputs;
    constexpr int points = 1 << 15;
    for (const auto& range : ranges)
        for (int i = 0; i <= points; ++i)
            inputs.push_back (range.from + (range.to - range.from) * (float) i / (float) points);

    for (const auto x : { 0.25f, -0.25f, 0.5f, -0.5f, 0.75f, 1.0e-30f, FLT_MIN / 4.0f, 3.0e38f, -3.0e38f })
        inputs.push_back (x);

    for (const auto x : { 0.0f, -0.0f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN() })
        inputs.push_back (x);

    expectPairLanesMatchTheScalarFunctions<false, false> (inputs);
    expectPairLanesMatchTheScalarFunctions<false, true> (inputs);
    expectPairLanesMatchTheScalarFunctions<true, false> (inputs);
    expectPairLanesMatchTheScalarFunctions<true, true> (inputs);

    while (inputs.size() % 4 != 0)
        inputs.push_back (0.125f);

    for (size_t i = 0; i < inputs.size(); i += 4)
    {
        float out[4];
        cyclesOfFour<true> (Float4::load (inputs.data() + i)).store (out);
        for (size_t lane = 0; lane < 4; ++lane)
            ASSERT_TRUE (sameBits (out[lane], sinCycles (inputs[i + lane]))) << "four lanes at " << inputs[i + lane];
    }
}
