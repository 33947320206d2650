#include "dsp/Lanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace lantern::dsp;

namespace
{
template <typename T>
class LaneRuns : public ::testing::Test
{
};

using Widths = ::testing::Types<float, Float4>;
TYPED_TEST_SUITE (LaneRuns, Widths);

// Every lane of f (x) as the scalar reference gives it, each input once in every lane position.
template <typename T, typename Lanes, typename Reference>
void expectLaneByLane (const std::vector<float>& inputs, Lanes lanes, Reference reference)
{
    constexpr auto width = laneWidth<T>;
    for (size_t start = 0; start + width <= inputs.size(); ++start)
    {
        alignas (16) float out[4];
        storeLanes (lanes (loadLanes<T> (inputs.data() + start)), out);
        for (int k = 0; k < width; ++k)
        {
            const auto expected = reference (inputs[start + (size_t) k]);
            EXPECT_EQ (std::memcmp (&expected, &out[k], sizeof (float)), 0)
                << "input " << inputs[start + (size_t) k] << ": " << out[k] << " against " << expected;
        }
    }
}
} // namespace

// The ring reads rest on floor and truncation at fractional, negative and whole positions; both
// must give the library's bits at every width, but for a zero's sign, which comes out +0.
TYPED_TEST (LaneRuns, FloorAndTruncationMatchTheLibrary)
{
    using T = TypeParam;
    const std::vector<float> inputs { 0.0f, -0.0f, 0.25f, -0.25f, 0.9999999f, -0.9999999f, 1.0f, -1.0f, 2.5f, -2.5f,
                                      -3.0f, 65535.5f, -65536.75f, 8388607.5f, -8388608.0f, 1.0e9f, -2.0e9f, 0.0f, -7.0f };

    expectLaneByLane<T> (inputs, [] (T x) { return laneFloor (x); }, [] (float x) { return std::floor (x) + 0.0f; });
    expectLaneByLane<T> (inputs, [] (T x) { return laneTruncate (x); }, [] (float x) { return std::trunc (x) + 0.0f; });
}

// A run is covered by the wide steps and then the narrow ones: every index exactly once, the wide
// steps only where a whole lane group fits, for every length around the width.
TYPED_TEST (LaneRuns, StepsCoverEveryIndexOnce)
{
    using T = TypeParam;
    for (int n = 0; n < 11; ++n)
    {
        std::vector<int> visits ((size_t) n, 0);
        const auto wideEnd = stepLanes<T> (0, n, [&] (auto lanes, int i)
        {
            static_assert (std::is_same_v<decltype (lanes), T>);
            for (int k = 0; k < laneWidth<T>; ++k)
                ++visits[(size_t) (i + k)];
        });
        EXPECT_EQ (wideEnd, n - n % laneWidth<T>);
        EXPECT_EQ (stepLanes<float> (wideEnd, n, [&] (float, int i) { ++visits[(size_t) i]; }), n);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ (visits[(size_t) i], 1) << "index " << i << " of " << n;
    }
}

// Interleaved pairs come apart into the two sides, and the largest lane is found wherever it lies.
TYPED_TEST (LaneRuns, UnzipAndLargest)
{
    using T = TypeParam;
    const float pairs[] { 1.0f, -1.0f, 2.0f, -2.0f, 3.0f, -3.0f, 4.0f, -4.0f };
    T even (0.0f), odd (0.0f);
    laneUnzip (pairs, even, odd);
    alignas (16) float evens[4], odds[4];
    storeLanes (even, evens);
    storeLanes (odd, odds);
    for (int k = 0; k < laneWidth<T>; ++k)
    {
        EXPECT_EQ (evens[k], (float) (k + 1));
        EXPECT_EQ (odds[k], -(float) (k + 1));
    }

    for (int at = 0; at < laneWidth<T>; ++at)
    {
        float values[4] { 0.5f, 0.25f, 0.125f, 0.0625f };
        values[at] = 7.0f;
        EXPECT_EQ (laneLargest (loadLanes<T> (values)), 7.0f) << "largest in lane " << at;
    }
}
