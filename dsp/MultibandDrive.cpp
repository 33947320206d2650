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
// takes the same IEEE operation as in Float4, so the results are equal bit for bit.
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

    // lowHalf in lanes 0 to 3, highHalf in 4 to 7.
    LANTERN_WIDE_LANES static Float8 join (Float4 lowHalf, Float4 highHalf) noexcept
    {
        return Float8 (_mm256_insertf128_ps (_mm256_castps128_ps256 (lowHalf.v), highHalf.v, 1));
    }

    LANTERN_WIDE_LANES Float4 lowHalf() const noexcept { return Float4 (_mm256_castps256_ps128 (v)); }
    LANTERN_WIDE_LANES Float4 highHalf() const noexcept { return Float4 (_mm256_extractf128_ps (v, 1)); }

    // (n + 127) * 2^23 is exact for every whole n in -126 .. 127 and below 2^31, so converting it
    // gives the exponent field directly: the bits Float4's integer shift builds, in the float
    // operations AVX has eight lanes for.
    LANTERN_WIDE_LANES friend Float8 exp2Whole (Float8 n) noexcept
    {
        const auto field = _mm256_mul_ps (_mm256_add_ps (n.v, _mm256_set1_ps (127.0f)), _mm256_set1_ps (8388608.0f));
        return Float8 (_mm256_castsi256_ps (_mm256_cvttps_epi32 (field)));
    }
};

// Two crossover pairs chained in one register, the first in lanes 0 to 3, the second in 4 to 7
// one sample behind, so that the second takes the first's previous output while both recursions
// run side by side: the same operations per lane as PairLanes::split.
struct ChainedSplits
{
    LinkwitzRileyCrossover::Lanes<Float8> lanes;

    LANTERN_WIDE_LANES ChainedSplits (const LinkwitzRileyCrossover::Lanes<Float4>& lead,
                                      const LinkwitzRileyCrossover::Lanes<Float4>& follow) noexcept
        : lanes { Float8::join (lead.b0, follow.b0), Float8::join (lead.b1, follow.b1), Float8::join (lead.b2, follow.b2),
                  Float8::join (lead.a1, follow.a1), Float8::join (lead.a2, follow.a2), Float8::join (lead.x1, follow.x1),
                  Float8::join (lead.x2, follow.x2), Float8::join (lead.m1, follow.m1), Float8::join (lead.m2, follow.m2),
                  Float8::join (lead.y1, follow.y1), Float8::join (lead.y2, follow.y2) }
    {
    }

    LANTERN_WIDE_LANES Float8 split (Float8 x) noexcept { return lanes.split (x); }

    LANTERN_WIDE_LANES void handBack (LinkwitzRileyCrossover::PairLanes& lead, LinkwitzRileyCrossover::PairLanes& follow) const noexcept
    {
        const auto& l = lanes;
        lead.setHistories (l.x1.lowHalf(), l.x2.lowHalf(), l.m1.lowHalf(), l.m2.lowHalf(), l.y1.lowHalf(), l.y2.lowHalf());
        follow.setHistories (l.x1.highHalf(), l.x2.highHalf(), l.m1.highHalf(), l.m2.highHalf(), l.y1.highHalf(), l.y2.highHalf());
    }
};

// A run's bands around the pair's plain diodes. upper: first's mid and high, second's mid and
// high, sample by sample; low: first's and second's low. Room to fill the last eight lanes. The
// voice hands over a block at a time: long runs keep the splits' hand-overs between their lane
// layouts rare.
struct WideBands
{
    static constexpr int maxRun = 64;

    Float8 lowDrives { 0.0f }, lowScales { 0.0f }, upperDrives { 0.0f }, upperScales { 0.0f };
    Float4 mixFirst { 0.0f }, mixSecond { 0.0f };
    alignas (32) float upperIn[4 * maxRun + 4], upperOut[4 * maxRun + 4];
    alignas (32) float lowIn[2 * maxRun + 6], lowOut[2 * maxRun + 6];

    // Sample i's low bands from the low split's output (first's low and rest, second's).
    LANTERN_WIDE_LANES LANTERN_FORCE_INLINE void storeLows (int i, Float4 lowSplit) noexcept
    {
        _mm_storel_pi (reinterpret_cast<__m64*> (lowIn + 2 * i), _mm_shuffle_ps (lowSplit.v, lowSplit.v, _MM_SHUFFLE (2, 0, 2, 0)));
    }

    // The upper bands from sample upperFrom and the low ones from lowFrom up to sample n - 1
    // through the diodes, the last evaluations filled with silence.
    LANTERN_WIDE_LANES LANTERN_FORCE_INLINE void shape (int upperFrom, int lowFrom, int n) noexcept
    {
        for (int i = 4 * n; i % 8 != 0; ++i)
            upperIn[i] = 0.0f;
        for (int i = 2 * n; i % 8 != 0; ++i)
            lowIn[i] = 0.0f;

        for (int i = upperFrom; i < n; i += 2)
            shapeUpperPair (i);
        for (int i = lowFrom; i < n; i += 4)
            shapeLowFour (i);
    }

    LANTERN_WIDE_LANES LANTERN_FORCE_INLINE void shapeUpperPair (int from) noexcept
    {
        DriveStage::plainDiode (Float8::load (upperIn + 4 * from), upperDrives, upperScales).store (upperOut + 4 * from);
    }

    LANTERN_WIDE_LANES LANTERN_FORCE_INLINE void shapeLowFour (int from) noexcept
    {
        DriveStage::plainDiode (Float8::load (lowIn + 2 * from), lowDrives, lowScales).store (lowOut + 2 * from);
    }

    // Four samples' band sums mixed into the dry signal, the bands turned from rows per sample
    // into lanes per band: the same additions in the same order as mixOne.
    LANTERN_WIDE_LANES LANTERN_FORCE_INLINE void mixFour (float* x, float* y, int from) const noexcept
    {
        auto midsFirst = _mm_load_ps (upperOut + 4 * from), highsFirst = _mm_load_ps (upperOut + 4 * from + 4);
        auto midsSecond = _mm_load_ps (upperOut + 4 * from + 8), highsSecond = _mm_load_ps (upperOut + 4 * from + 12);
        _MM_TRANSPOSE4_PS (midsFirst, highsFirst, midsSecond, highsSecond);
        const auto lowPairs = _mm_load_ps (lowOut + 2 * from), nextLowPairs = _mm_load_ps (lowOut + 2 * from + 4);
        const auto lowsFirst = Float4 (_mm_shuffle_ps (lowPairs, nextLowPairs, _MM_SHUFFLE (2, 0, 2, 0)));
        const auto lowsSecond = Float4 (_mm_shuffle_ps (lowPairs, nextLowPairs, _MM_SHUFFLE (3, 1, 3, 1)));
        const auto sumFirst = lowsFirst + Float4 (midsFirst) + Float4 (highsFirst);
        const auto sumSecond = lowsSecond + Float4 (midsSecond) + Float4 (highsSecond);
        const auto dryFirst = Float4::load (x + from), drySecond = Float4::load (y + from);
        (dryFirst + (sumFirst - dryFirst) * mixFirst).store (x + from);
        (drySecond + (sumSecond - drySecond) * mixSecond).store (y + from);
    }

    LANTERN_WIDE_LANES LANTERN_FORCE_INLINE void mixOne (float* x, float* y, int i) const noexcept
    {
        const auto sumFirst = lowOut[2 * i] + upperOut[4 * i] + upperOut[4 * i + 1];
        const auto sumSecond = lowOut[2 * i + 1] + upperOut[4 * i + 2] + upperOut[4 * i + 3];
        x[i] += (sumFirst - x[i]) * _mm_cvtss_f32 (mixFirst.v);
        y[i] += (sumSecond - y[i]) * _mm_cvtss_f32 (mixSecond.v);
    }
};
} // namespace

// flatten: the lane templates are compiled for SSE2 where they stand; only inlined here do they
// take the AVX operations.
LANTERN_WIDE_LANES __attribute__ ((flatten)) void MultibandDrive::processPairOfPlainDiodesWide (
    MultibandDrive& first, MultibandDrive& second, float* samplesFirst, float* samplesSecond, int count) noexcept
{
    constexpr auto maxRun = WideBands::maxRun;

    WideBands bands;
    bands.lowDrives = Float8::twice (first.lowStage.getHalfDrive(), second.lowStage.getHalfDrive(),
                                     first.lowStage.getHalfDrive(), second.lowStage.getHalfDrive());
    bands.lowScales = Float8::twice (first.lowStage.getDiodeOutputScale(), second.lowStage.getDiodeOutputScale(),
                                     first.lowStage.getDiodeOutputScale(), second.lowStage.getDiodeOutputScale());
    bands.upperDrives = Float8::twice (first.midStage.getHalfDrive(), first.highStage.getHalfDrive(),
                                       second.midStage.getHalfDrive(), second.highStage.getHalfDrive());
    bands.upperScales = Float8::twice (first.midStage.getDiodeOutputScale(), first.highStage.getDiodeOutputScale(),
                                       second.midStage.getDiodeOutputScale(), second.highStage.getDiodeOutputScale());
    bands.mixFirst = first.mix;
    bands.mixSecond = second.mix;

    LinkwitzRileyCrossover::PairLanes lows (first.lowSplit, second.lowSplit), highs (first.highSplit, second.highSplit);
    auto n = 0;
    for (int start = 0; start < count; start += maxRun)
    {
        n = std::min (maxRun, count - start);
        auto* x = samplesFirst + start;
        auto* y = samplesSecond + start;

        // The high split runs a sample behind the low one, on the low one's previous rest.
        auto rest = lows.split (Float4 (x[0], x[0], y[0], y[0]));
        bands.storeLows (0, rest);
        ChainedSplits splits (lows.lanes(), highs.lanes());
        const auto step = [&] (int i) LANTERN_WIDE_LANES
        {
            const auto input = Float4 (_mm_blend_ps (_mm_broadcast_ss (x + i), _mm_broadcast_ss (y + i), 0xc));
            const auto both = splits.split (Float8::join (input, Float4::pick<1, 1, 3, 3> (rest, rest)));
            rest = both.lowHalf();
            bands.storeLows (i, rest);
            both.highHalf().store (bands.upperIn + 4 * i - 4);
        };
        // Four samples a turn, so that the histories swap places instead of moving. The splits wait
        // on their recursions: the diodes of the four samples a turn behind fill the wait.
        auto i = 1, upperDone = 0, lowDone = 0;
        for (; i + 3 < n; i += 4)
        {
            step (i);
            step (i + 1);
            step (i + 2);
            step (i + 3);
            if (i >= 5)
            {
                bands.shapeUpperPair (upperDone);
                bands.shapeUpperPair (upperDone + 2);
                bands.shapeLowFour (lowDone);
                upperDone += 4;
                lowDone += 4;
            }
        }
        for (; i < n; ++i)
            step (i);
        splits.handBack (lows, highs);
        highs.split (Float4::pick<1, 1, 3, 3> (rest, rest)).store (bands.upperIn + 4 * n - 4);

        bands.shape (upperDone, lowDone, n);
        i = 0;
        for (; i + 4 <= n; i += 4)
            bands.mixFour (x, y, i);
        for (; i < n; ++i)
            bands.mixOne (x, y, i);
    }
    lows.store();
    highs.store();

    if (n == 0)
        return;

    const auto last = n - 1;
    first.lowStage.endPlainDiodeRun (bands.lowIn[2 * last], bands.lowOut[2 * last]);
    second.lowStage.endPlainDiodeRun (bands.lowIn[2 * last + 1], bands.lowOut[2 * last + 1]);
    first.midStage.endPlainDiodeRun (bands.upperIn[4 * last], bands.upperOut[4 * last]);
    first.highStage.endPlainDiodeRun (bands.upperIn[4 * last + 1], bands.upperOut[4 * last + 1]);
    second.midStage.endPlainDiodeRun (bands.upperIn[4 * last + 2], bands.upperOut[4 * last + 2]);
    second.highStage.endPlainDiodeRun (bands.upperIn[4 * last + 3], bands.upperOut[4 * last + 3]);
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
