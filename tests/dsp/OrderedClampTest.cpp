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
    const std::pair<float, float> bounds[] = { { 0.0f, 1.0f }, { -0.5f, 0.5f }, { -1.0f, 1.0f }, { 0.01f, 0.5f } };

    for (const auto& [lo, hi] : bounds)
        for (const auto v : values)
        {
            const auto expected = std::clamp (v, lo, hi), got = fasttrig::clampOrdered (v, lo, hi);
            EXPECT_EQ (std::memcmp (&expected, &got, sizeof (float)), 0) << v << " in " << lo << ".." << hi << ": " << got;
        }
}
