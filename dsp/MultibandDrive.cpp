#include "dsp/MultibandDrive.h"

namespace lantern::dsp
{
namespace
{
// Two crossover pairs chained in eight lanes, the first in lanes 0 to 3, the second in 4 to 7
// one sample behind, so that the second takes the first's previous output while both recursions
// run side by side: the same operations per lane as PairLanes::split.
template <typename Eight>
struct ChainedSplits
{
    LinkwitzRileyCrossover::Lanes<Eight> lanes;

    ChainedSplits (const LinkwitzRileyCrossover::Lanes<Float4>& lead, const LinkwitzRileyCrossover::Lanes<Float4>& follow) noexcept
        : lanes { Eight::join (lead.b0, follow.b0), Eight::join (lead.b1, follow.b1), Eight::join (lead.b2, follow.b2),
                  Eight::join (lead.a1, follow.a1), Eight::join (lead.a2, follow.a2), Eight::join (lead.x1, follow.x1),
                  Eight::join (lead.x2, follow.x2), Eight::join (lead.m1, follow.m1), Eight::join (lead.m2, follow.m2),
                  Eight::join (lead.y1, follow.y1), Eight::join (lead.y2, follow.y2) }
    {
    }

    Eight split (Eight x) noexcept { return lanes.split (x); }

    void handBack (LinkwitzRileyCrossover::PairLanes& lead, LinkwitzRileyCrossover::PairLanes& follow) const noexcept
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
template <typename Eight>
struct PlainDiodeBands
{
    static constexpr int maxRun = 64;

    Eight lowDrives, lowScales, upperDrives, upperScales;
    float mixFirst, mixSecond;
    alignas (32) float upperIn[4 * maxRun + 4], upperOut[4 * maxRun + 4];
    alignas (32) float lowIn[2 * maxRun + 6], lowOut[2 * maxRun + 6];

    PlainDiodeBands (const MultibandDrive& first, const MultibandDrive& second) noexcept
        : lowDrives (Eight::twice (Float4 (first.getLowStage().getHalfDrive(), second.getLowStage().getHalfDrive(),
                                           first.getLowStage().getHalfDrive(), second.getLowStage().getHalfDrive()))),
          lowScales (Eight::twice (Float4 (first.getLowStage().getDiodeOutputScale(), second.getLowStage().getDiodeOutputScale(),
                                           first.getLowStage().getDiodeOutputScale(), second.getLowStage().getDiodeOutputScale()))),
          upperDrives (Eight::twice (Float4 (first.getMidStage().getHalfDrive(), first.getHighStage().getHalfDrive(),
                                             second.getMidStage().getHalfDrive(), second.getHighStage().getHalfDrive()))),
          upperScales (Eight::twice (Float4 (first.getMidStage().getDiodeOutputScale(), first.getHighStage().getDiodeOutputScale(),
                                             second.getMidStage().getDiodeOutputScale(), second.getHighStage().getDiodeOutputScale()))),
          mixFirst (first.getMix()), mixSecond (second.getMix())
    {
    }

    // Sample i's low bands from the low split's output (first's low and rest, second's).
    void storeLows (int i, Float4 lowSplit) noexcept { Float4::pick<0, 2, 0, 2> (lowSplit, lowSplit).storeLow (lowIn + 2 * i); }

    // The upper bands from sample upperFrom and the low ones from lowFrom up to sample n - 1
    // through the diodes, the last evaluations filled with silence.
    void shape (int upperFrom, int lowFrom, int n) noexcept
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

    void shapeUpperPair (int from) noexcept
    {
        DriveStage::plainDiode (Eight::load (upperIn + 4 * from), upperDrives, upperScales).store (upperOut + 4 * from);
    }

    void shapeLowFour (int from) noexcept
    {
        DriveStage::plainDiode (Eight::load (lowIn + 2 * from), lowDrives, lowScales).store (lowOut + 2 * from);
    }

    // Each sample's band sums mixed into the dry signal: four samples at a time with the bands
    // turned from rows per sample into lanes per band, the same additions in the same order.
    void mix (float* x, float* y, int n) const noexcept
    {
        int i = 0;
        for (; i + 4 <= n; i += 4)
            mixFour (x, y, i);
        for (; i < n; ++i)
        {
            const auto sumFirst = lowOut[2 * i] + upperOut[4 * i] + upperOut[4 * i + 1];
            const auto sumSecond = lowOut[2 * i + 1] + upperOut[4 * i + 2] + upperOut[4 * i + 3];
            x[i] += (sumFirst - x[i]) * mixFirst;
            y[i] += (sumSecond - y[i]) * mixSecond;
        }
    }

    void mixFour (float* x, float* y, int from) const noexcept
    {
        auto midsFirst = Float4::load (upperOut + 4 * from), highsFirst = Float4::load (upperOut + 4 * from + 4);
        auto midsSecond = Float4::load (upperOut + 4 * from + 8), highsSecond = Float4::load (upperOut + 4 * from + 12);
        Float4::transpose (midsFirst, highsFirst, midsSecond, highsSecond);
        const auto lowPairs = Float4::load (lowOut + 2 * from), nextLowPairs = Float4::load (lowOut + 2 * from + 4);
        const auto sumFirst = Float4::pick<0, 2, 0, 2> (lowPairs, nextLowPairs) + midsFirst + highsFirst;
        const auto sumSecond = Float4::pick<1, 3, 1, 3> (lowPairs, nextLowPairs) + midsSecond + highsSecond;
        const auto dryFirst = Float4::load (x + from), drySecond = Float4::load (y + from);
        (dryFirst + (sumFirst - dryFirst) * Float4 (mixFirst)).store (x + from);
        (drySecond + (sumSecond - drySecond) * Float4 (mixSecond)).store (y + from);
    }
};
} // namespace

template <typename Eight>
void MultibandDrive::processPairOfPlainDiodes (MultibandDrive& first, MultibandDrive& second, float* samplesFirst,
                                               float* samplesSecond, int count) noexcept
{
    using Bands = PlainDiodeBands<Eight>;
    Bands bands (first, second);
    LinkwitzRileyCrossover::PairLanes lows (first.lowSplit, second.lowSplit), highs (first.highSplit, second.highSplit);
    auto n = 0;
    for (int start = 0; start < count; start += Bands::maxRun)
    {
        n = std::min (Bands::maxRun, count - start);
        auto* x = samplesFirst + start;
        auto* y = samplesSecond + start;

        // The high split runs a sample behind the low one, on the low one's previous rest.
        auto rest = lows.split (Float4 (x[0], x[0], y[0], y[0]));
        bands.storeLows (0, rest);
        ChainedSplits<Eight> splits (lows.lanes(), highs.lanes());
        const auto step = [&] (int i)
        {
            const auto both = splits.split (Eight::join (Eight::pairsOf (x + i, y + i), Float4::pick<1, 1, 3, 3> (rest, rest)));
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
        bands.mix (x, y, n);
    }
    lows.store();
    highs.store();

    if (n == 0)
        return;

    // The stages' last input and output, where a later shape fade starts from.
    const auto last = n - 1;
    first.lowStage.endPlainDiodeRun (bands.lowIn[2 * last], bands.lowOut[2 * last]);
    second.lowStage.endPlainDiodeRun (bands.lowIn[2 * last + 1], bands.lowOut[2 * last + 1]);
    first.midStage.endPlainDiodeRun (bands.upperIn[4 * last], bands.upperOut[4 * last]);
    first.highStage.endPlainDiodeRun (bands.upperIn[4 * last + 1], bands.upperOut[4 * last + 1]);
    second.midStage.endPlainDiodeRun (bands.upperIn[4 * last + 2], bands.upperOut[4 * last + 2]);
    second.highStage.endPlainDiodeRun (bands.upperIn[4 * last + 3], bands.upperOut[4 * last + 3]);
}

LANTERN_WIDE_FUNCTION void MultibandDrive::processPairOfPlainDiodesWide (MultibandDrive& first, MultibandDrive& second,
                                                                        float* samplesFirst, float* samplesSecond, int count) noexcept
{
    processPairOfPlainDiodes<Float8> (first, second, samplesFirst, samplesSecond, count);
}

LANTERN_FLATTEN void MultibandDrive::processPairOfPlainDiodesNarrow (MultibandDrive& first, MultibandDrive& second,
                                                                    float* samplesFirst, float* samplesSecond, int count) noexcept
{
    processPairOfPlainDiodes<Float4x2> (first, second, samplesFirst, samplesSecond, count);
}

void MultibandDrive::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    wideLanes = hasFloat8();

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
