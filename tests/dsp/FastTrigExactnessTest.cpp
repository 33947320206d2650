#include "dsp/FastTrig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

using namespace lantern::dsp;

// The oscillators swap std::clamp for this one and promise the same bits, so every input class
// std::clamp treats in its own way is checked: inside, on and beyond the bounds, signed zeros,
// infinities and NaN.
TEST (OrderedClamp, GivesStdClampsBitsForEveryKindOfInput)
{
    constexpr auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = { 0.3f, 0.0f, -0.0f, 1.0f, -1.0f, 1.0000001f, -0.5f, 0.5f, 2.0f, -7.0f, inf, -inf, nan, 1.0e-40f };
    const std::pair<float, float> bounds[] = { { 0.0f, 1.0f }, { -0.5f, 0.5f }, { -1.0f, 1.0f }, { 0.01f, 0.5f }, { 1.0f, inf } };

    for (const auto& [lo, hi] : bounds)
        for (const auto v : values)
        {
            const auto expected = std::clamp (v, lo, hi), got = fasttrig::clampOrdered (v, lo, hi);
            EXPECT_EQ (std::memcmp (&expected, &got, sizeof (float)), 0) << v << " in " << lo << ".." << hi << ": " << got;
            if (hi == inf)
            {
                // With no upper bound it stands in for std::max (v, lo).
                const auto larger = std::max (v, lo);
                EXPECT_EQ (std::memcmp (&larger, &got, sizeof (float)), 0) << v << " against " << lo;
            }
        }
}

// The four-lane cosine and sine, for a stereo pair's morph: every lane gives the scalar function's
// bits, whatever it reads and whichever lanes are sines.
TEST (CyclesQuad, EachLaneGivesTheScalarFunctionsBits)
{
    const float inputs[] = { 0.0f, 0.1f, 0.25f, -0.25f, 0.5f, 0.7499f, -3.3f, 15.9f, 1000.123f, 4194303.5f, 1.0e7f, -0.0f, 1.0e-30f };
    constexpr auto count = sizeof (inputs) / sizeof (inputs[0]);

    const auto check = [&] (auto lanes, const bool (&sine)[4])
    {
        for (size_t i = 0; i < count; ++i)
        {
            const float x[] = { inputs[i], inputs[(i + 3) % count], inputs[(i + 7) % count], inputs[(i + 11) % count] };
            float y[4];
            lanes (x, y);
            for (int k = 0; k < 4; ++k)
            {
                const auto expected = sine[k] ? sinCycles (x[k]) : cosCycles (x[k]);
                EXPECT_EQ (std::memcmp (&expected, &y[k], sizeof (float)), 0) << "lane " << k << " at " << x[k] << ": " << y[k];
            }
        }
    };

    check ([] (const float (&x)[4], float (&y)[4]) { cyclesQuad<false, false, false, false> (x[0], x[1], x[2], x[3], y); },
           { false, false, false, false });
    check ([] (const float (&x)[4], float (&y)[4]) { cyclesQuad<true, false, true, false> (x[0], x[1], x[2], x[3], y); },
           { true, false, true, false });
    check ([] (const float (&x)[4], float (&y)[4]) { cyclesQuad<false, true, false, true> (x[0], x[1], x[2], x[3], y); },
           { false, true, false, true });
}
