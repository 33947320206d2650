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
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

template <bool firstIsSine, bool secondIsSine>
void expectLanesMatchTheScalarFunctions (const std::vector<float>& inputs)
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

// The morph reads two waveforms through one two-lane evaluation; every lane must give the very
// bits of the scalar function, so that the oscillator's output does not depend on which path ran.
TEST (FastTrigPair, EveryLaneGivesTheScalarFunctionsBits)
{
    struct Range
    {
        float from, to;
    };

    const Range ranges[] = {
        { 0.0f, 1.0f },            // a phase
        { -0.5f, 0.5f },           // the reduced argument, across the folds at ±1/4 and ±1/2
        { 0.0f, 16.0f },           // the resonant shapes' cycles
        { -3000.0f, 3000.0f },
        { 4.0e6f, 1.7e7f },        // past the exact reduction, where the clamp of the fraction acts
    };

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

    expectLanesMatchTheScalarFunctions<false, false> (inputs);
    expectLanesMatchTheScalarFunctions<false, true> (inputs);
    expectLanesMatchTheScalarFunctions<true, false> (inputs);
    expectLanesMatchTheScalarFunctions<true, true> (inputs);
}
