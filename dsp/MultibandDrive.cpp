#include "dsp/MultibandDrive.h"

#if LANTERN_MULTIBAND_WIDE_LANES
 #include <immintrin.h>
#endif

namespace lantern::dsp
{
#if LANTERN_MULTIBAND_WIDE_LANES
 #define LANTERN_WIDE_LANES __attribute__ ((target ("avx")))

namespace
{
// Eight floats in one AVX register, with the operations the shared lane templates use; each lane
// takes the same IEEE operation as in Float4, so the results are equal bit for bit. AVX has no
// eight-lane integer operations, so exp2Whole builds its halves in SSE2.
struct Float8
{
    __m256 v;

    LANTERN_WIDE_LANES Float8 (float x) noexcept : v (_mm256_set1_ps (x)) {}
    LANTERN_WIDE_LANES explicit Float8 (__m256 x) noexcept : v (x) {}

    LANTERN_WIDE_LANES static Float8 load (const float* p) noexcept { return Float8 (_mm256_load_ps (p)); }
    LANTERN_WIDE_LANES void store (float* p) const noexcept { _mm256_store_ps (p, v); }

    // The same four floats twice.
    LANTERN_WIDE_LANES static Float8 twice (float a, float b, float c, float d) noexcept
    {
        return Float8 (_mm256_setr_ps (a, b, c, d, a, b, c, d));
    }

    LANTERN_WIDE_LANES friend Float8 operator+ (Float8 a, Float8 b) noexcept { return Float8 (_mm256_add_ps (a.v, b.v)); }
    LANTERN_WIDE_LANES friend Float8 operator- (Float8 a, Float8 b) noexcept { return Float8 (_mm256_sub_ps (a.v, b.v)); }
    LANTERN_WIDE_LANES friend Float8 operator* (Float8 a, Float8 b) noexcept { return Float8 (_mm256_mul_ps (a.v, b.v)); }
    LANTERN_WIDE_LANES friend Float8 operator/ (Float8 a, Float8 b) noexcept { return Float8 (_mm256_div_ps (a.v, b.v)); }
    LANTERN_WIDE_LANES friend Float8 laneMax (Float8 a, Float8 b) noexcept { return Float8 (_mm256_max_ps (a.v, b.v)); }
    LANTERN_WIDE_LANES friend Float8 laneMin (Float8 a, Float8 b) noexcept { return Float8 (_mm256_min_ps (a.v, b.v)); }

    LANTERN_WIDE_LANES friend Float8 exp2Whole (Float8 n) noexcept
    {
        const auto whole = _mm256_cvttps_epi32 (n.v);
        const auto bias = _mm_set1_epi32 (127);
        const auto low = _mm_slli_epi32 (_mm_add_epi32 (_mm256_castsi256_si128 (whole), bias), 23);
        const auto high = _mm_slli_epi32 (_mm_add_epi32 (_mm256_extractf128_si256 (whole, 1), bias), 23);
        return Float8 (_mm256_castsi256_ps (_mm256_insertf128_si256 (_mm256_castsi128_si256 (low), high, 1)));
    }
};
} // namespace

// flatten: the lane templates are compiled for SSE2 where they stand; only inlined here do they
// take the AVX operations.
LANTERN_WIDE_LANES __attribute__ ((flatten)) void MultibandDrive::processPairOfPlainDiodesWide (
    MultibandDrive& first, MultibandDrive& second, float* samplesFirst, float* samplesSecond, int count) noexcept
{
    constexpr auto maxRun = 32;

    const auto lowDrives = Float8::twice (first.lowStage.getHalfDrive(), second.lowStage.getHalfDrive(),
                                          first.lowStage.getHalfDrive(), second.lowStage.getHalfDrive());
    const auto lowScales = Float8::twice (first.lowStage.getDiodeOutputScale(), second.lowStage.getDiodeOutputScale(),
                                          first.lowStage.getDiodeOutputScale(), second.lowStage.getDiodeOutputScale());
    const auto upperDrives = Float8::twice (first.midStage.getHalfDrive(), first.highStage.getHalfDrive(),
                                            second.midStage.getHalfDrive(), second.highStage.getHalfDrive());
    const auto upperScales = Float8::twice (first.midStage.getDiodeOutputScale(), first.highStage.getDiodeOutputScale(),
                                            second.midStage.getDiodeOutputScale(), second.highStage.getDiodeOutputScale());

    // upper: first's mid and high, second's mid and high, sample by sample; low: first's and
    // second's low. Room to fill the last eight lanes.
    alignas (32) float upperIn[4 * maxRun + 4], upperOut[4 * maxRun + 4];
    alignas (32) float lowIn[2 * maxRun + 6], lowOut[2 * maxRun + 6];
    LinkwitzRileyCrossover::PairLanes lows (first.lowSplit, second.lowSplit), highs (first.highSplit, second.highSplit);
    const Float4 mixFirst (first.mix), mixSecond (second.mix);
    auto n = 0;
    for (int start = 0; start < count; start += maxRun)
    {
        n = std::min (maxRun, count - start);
        auto* x = samplesFirst + start;
        auto* y = samplesSecond + start;

        for (int i = 0; i < n; ++i)
        {
            const auto rest = lows.split (Float4 (x[i], x[i], y[i], y[i]));
            highs.split (pick<1, 1, 3, 3> (rest, rest)).store (upperIn + 4 * i);
            _mm_storel_pi (reinterpret_cast<__m64*> (lowIn + 2 * i), pick<0, 2, 0, 2> (rest, rest).v);
        }

        for (int i = 4 * n; i % 8 != 0; ++i)
            upperIn[i] = 0.0f;
        for (int i = 2 * n; i % 8 != 0; ++i)
            lowIn[i] = 0.0f;

        for (int i = 0; i < 4 * n; i += 8)
            DriveStage::plainDiodeLanes (Float8::load (upperIn + i), upperDrives, upperScales).store (upperOut + i);
        for (int i = 0; i < 2 * n; i += 8)
            DriveStage::plainDiodeLanes (Float8::load (lowIn + i), lowDrives, lowScales).store (lowOut + i);

        // Four samples' sums at a time, the bands turned from rows per sample into lanes per band;
        // the same additions in the same order as one sample at a time.
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            auto midsFirst = _mm_load_ps (upperOut + 4 * i), highsFirst = _mm_load_ps (upperOut + 4 * i + 4);
            auto midsSecond = _mm_load_ps (upperOut + 4 * i + 8), highsSecond = _mm_load_ps (upperOut + 4 * i + 12);
            _MM_TRANSPOSE4_PS (midsFirst, highsFirst, midsSecond, highsSecond);
            const auto lowPairs = Float4 (_mm_load_ps (lowOut + 2 * i)), nextLowPairs = Float4 (_mm_load_ps (lowOut + 2 * i + 4));
            const auto sumFirst = pick<0, 2, 0, 2> (lowPairs, nextLowPairs) + Float4 (midsFirst) + Float4 (highsFirst);
            const auto sumSecond = pick<1, 3, 1, 3> (lowPairs, nextLowPairs) + Float4 (midsSecond) + Float4 (highsSecond);
            const auto dryFirst = Float4::load (x + i), drySecond = Float4::load (y + i);
            (dryFirst + (sumFirst - dryFirst) * mixFirst).store (x + i);
            (drySecond + (sumSecond - drySecond) * mixSecond).store (y + i);
        }

        for (; i < n; ++i)
        {
            const auto sumFirst = lowOut[2 * i] + upperOut[4 * i] + upperOut[4 * i + 1];
            const auto sumSecond = lowOut[2 * i + 1] + upperOut[4 * i + 2] + upperOut[4 * i + 3];
            x[i] += (sumFirst - x[i]) * first.mix;
            y[i] += (sumSecond - y[i]) * second.mix;
        }
    }
    lows.store();
    highs.store();

    if (n == 0)
        return;

    const auto last = n - 1;
    first.lowStage.endPlainDiodeRun (lowIn[2 * last], lowOut[2 * last]);
    second.lowStage.endPlainDiodeRun (lowIn[2 * last + 1], lowOut[2 * last + 1]);
    first.midStage.endPlainDiodeRun (upperIn[4 * last], upperOut[4 * last]);
    first.highStage.endPlainDiodeRun (upperIn[4 * last + 1], upperOut[4 * last + 1]);
    second.midStage.endPlainDiodeRun (upperIn[4 * last + 2], upperOut[4 * last + 2]);
    second.highStage.endPlainDiodeRun (upperIn[4 * last + 3], upperOut[4 * last + 3]);
}

 #undef LANTERN_WIDE_LANES
#endif

bool MultibandDrive::cpuHasWideLanes() noexcept
{
#if LANTERN_MULTIBAND_WIDE_LANES
    // Also checks that the system saves the wide registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx");
#else
    return false;
#endif
}

void MultibandDrive::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    wideLanes = cpuHasWideLanes();

    // The splits restart from the stored settings, fitted to the new rate.
    lowSplit.prepare (sampleRate);
    lowSplit.setFrequency (lowCrossover);
    highSplit.prepare (sampleRate);
    highSplit.setFrequency (highCrossover);

    lowStage.prepare (sampleRate);
    midStage.prepare (sampleRate);
    highStage.prepare (sampleRate);
    reset();
}

void MultibandDrive::reset() noexcept
{
    lowSplit.reset();
    highSplit.reset();
    lowStage.reset();
    midStage.reset();
    highStage.reset();
}

bool MultibandDrive::hasUnstableState (float limit) const noexcept
{
    return lowSplit.hasUnstableState (limit) || highSplit.hasUnstableState (limit)
        || lowStage.hasUnstableState (limit) || midStage.hasUnstableState (limit)
        || highStage.hasUnstableState (limit);
}

bool MultibandDrive::clearIfUnstable (float limit) noexcept
{
    if (! hasUnstableState (limit))
        return false;

    lowSplit.reset();
    highSplit.reset();
    lowStage.clearSignalState();
    midStage.clearSignalState();
    highStage.clearSignalState();
    return true;
}
} // namespace lantern::dsp
