#include "dsp/MultibandDrive.h"

#include <utility>

namespace lantern::dsp
{
void MultibandDrive::prepare (double newSampleRate) noexcept
{
    wideLanes = hasFloat8();

    // The splits restart from the stored settings, fitted to the new rate.
    lowSplit.prepare (newSampleRate);
    lowSplit.setFrequency (lowCrossover);
    highSplit.prepare (newSampleRate);
    highSplit.setFrequency (highCrossover);

    for (auto* stage : stages())
        stage->prepare (newSampleRate);
}

void MultibandDrive::reset() noexcept
{
    lowSplit.reset();
    highSplit.reset();
    for (auto* stage : stages())
        stage->reset();
}

// The splits sample by sample, then each band's drive over a run, then the band sum mixed into
// the dry signal.
void MultibandDrive::process (float* samples, int count) noexcept
{
    if (! isActive())
        return;

    constexpr auto maxRun = 16;
    float low[maxRun], mid[maxRun], high[maxRun];

    for (int start = 0; start < count; start += maxRun)
    {
        const auto n = std::min (maxRun, count - start);
        auto* x = samples + start;
        for (int i = 0; i < n; ++i)
        {
            float rest = 0.0f;
            lowSplit.split (x[i], low[i], rest);
            // The low band is not phase-compensated for the second split.
            highSplit.split (rest, mid[i], high[i]);
        }

        lowStage.processRun (low, n);
        midStage.processRun (mid, n);
        highStage.processRun (high, n);
        for (int i = 0; i < n; ++i)
            x[i] += (low[i] + mid[i] + high[i] - x[i]) * mix;
    }
}

void MultibandDrive::processPair (MultibandDrive& first, MultibandDrive& second, float* samplesFirst, float* samplesSecond,
                                  int count) noexcept
{
    if (first.isActive() && second.isActive() && first.bandsRunPlainDiode() && second.bandsRunPlainDiode())
    {
        if (first.wideLanes && second.wideLanes)
            processPlainDiodesWide (first, second, samplesFirst, samplesSecond, count);
        else
            processPlainDiodesNarrow (first, second, samplesFirst, samplesSecond, count);
        return;
    }

    first.process (samplesFirst, count);
    second.process (samplesSecond, count);
}

// Both splits chained in eight lanes, the low pair in lanes 0 to 3 and the high pair in 4 to 7 a
// sample behind, on the low one's previous rest; the diodes two samples' upper bands or four
// samples' low bands at a time, a turn behind the splits, in their loop. The same operations per lane as process() on every sample of each instance,
// so the results are equal bit for bit.
template <typename Eight>
struct MultibandDrive::PlainDiodePair
{
    // The voice hands over a block at a time: long runs keep the splits' hand-overs between their
    // lane layouts rare.
    static constexpr int maxRun = 64;
    using Splits = LinkwitzRileyCrossover::Sections<Eight>;

    MultibandDrive& first;
    MultibandDrive& second;
    LinkwitzRileyCrossover::PairLanes lows { first.lowSplit, second.lowSplit }, highs { first.highSplit, second.highSplit };
    // Lanes of the low bands: first's and second's, twice; of the upper bands: first's mid and
    // high, then second's.
    const Eight lowDrives = lowLanes (&DriveStage::getHalfDrive), lowScales = lowLanes (&DriveStage::getDiodeOutputScale);
    const Eight upperDrives = upperLanes (&DriveStage::getHalfDrive), upperScales = upperLanes (&DriveStage::getDiodeOutputScale);
    // A run's bands in the lanes' order, sample by sample, with room to fill the last eight lanes.
    alignas (32) float upperIn[4 * maxRun + 4], upperOut[4 * maxRun + 4];
    alignas (32) float lowIn[2 * maxRun + 6], lowOut[2 * maxRun + 6];

    PlainDiodePair (MultibandDrive& firstDrive, MultibandDrive& secondDrive) noexcept
        : first (firstDrive), second (secondDrive)
    {
    }

    Eight lowLanes (float (DriveStage::*get)() const noexcept) const noexcept
    {
        const auto a = (first.lowStage.*get)(), b = (second.lowStage.*get)();
        return Eight::twice (Float4 (a, b, a, b));
    }

    Eight upperLanes (float (DriveStage::*get)() const noexcept) const noexcept
    {
        return Eight::twice (Float4 ((first.midStage.*get)(), (first.highStage.*get)(), (second.midStage.*get)(),
                                     (second.highStage.*get)()));
    }

    void process (float* x, float* y, int count) noexcept
    {
        auto n = 0;
        for (int start = 0; start < count; start += maxRun)
        {
            n = std::min (maxRun, count - start);
            const auto [upperDone, lowDone] = split (x + start, y + start, n);
            shape (upperDone, lowDone, n);
            mix (x + start, y + start, n);
        }
        lows.store();
        highs.store();

        if (n == 0)
            return;

        // The stages' last input and output, where a later shape fade starts from.
        const auto last = n - 1;
        first.lowStage.endPlainDiodeRun (lowIn[2 * last], lowOut[2 * last]);
        second.lowStage.endPlainDiodeRun (lowIn[2 * last + 1], lowOut[2 * last + 1]);
        first.midStage.endPlainDiodeRun (upperIn[4 * last], upperOut[4 * last]);
        first.highStage.endPlainDiodeRun (upperIn[4 * last + 1], upperOut[4 * last + 1]);
        second.midStage.endPlainDiodeRun (upperIn[4 * last + 2], upperOut[4 * last + 2]);
        second.highStage.endPlainDiodeRun (upperIn[4 * last + 3], upperOut[4 * last + 3]);
    }

    // Sample i's low bands from the low split's output (first's low and rest, second's).
    void storeLows (int i, Float4 lowSplit) noexcept { Float4::pick<0, 2, 0, 2> (lowSplit, lowSplit).storeLow (lowIn + 2 * i); }

    // The splits over n samples; returns up to which sample the upper and the low bands went
    // through the diodes on the way.
    std::pair<int, int> split (const float* x, const float* y, int n) noexcept;

    static Splits chain (const LinkwitzRileyCrossover::Sections<Float4>& lead, const LinkwitzRileyCrossover::Sections<Float4>& follow) noexcept
    {
        return { Eight::join (lead.b0, follow.b0), Eight::join (lead.b1, follow.b1), Eight::join (lead.b2, follow.b2),
                 Eight::join (lead.a1, follow.a1), Eight::join (lead.a2, follow.a2), Eight::join (lead.x1, follow.x1),
                 Eight::join (lead.x2, follow.x2), Eight::join (lead.m1, follow.m1), Eight::join (lead.m2, follow.m2),
                 Eight::join (lead.y1, follow.y1), Eight::join (lead.y2, follow.y2) };
    }

    void unchain (const Splits& s) noexcept
    {
        const auto part = [] (Eight v, Float4& low, Float4& high) noexcept
        {
            low = v.lowHalf();
            high = v.highHalf();
        };
        part (s.x1, lows.lanes.x1, highs.lanes.x1);
        part (s.x2, lows.lanes.x2, highs.lanes.x2);
        part (s.m1, lows.lanes.m1, highs.lanes.m1);
        part (s.m2, lows.lanes.m2, highs.lanes.m2);
        part (s.y1, lows.lanes.y1, highs.lanes.y1);
        part (s.y2, lows.lanes.y2, highs.lanes.y2);
    }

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

    // Each sample's band sums mixed into the dry signal.
    void mix (float* x, float* y, int n) const noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            x[i] += (lowOut[2 * i] + upperOut[4 * i] + upperOut[4 * i + 1] - x[i]) * first.mix;
            y[i] += (lowOut[2 * i + 1] + upperOut[4 * i + 2] + upperOut[4 * i + 3] - y[i]) * second.mix;
        }
    }
};

template <typename Eight>
std::pair<int, int> MultibandDrive::PlainDiodePair<Eight>::split (const float* x, const float* y, int n) noexcept
{
    // The high split runs a sample behind the low one, on the low one's previous rest.
    auto rest = lows.split (Float4 (x[0], x[0], y[0], y[0]));
    storeLows (0, rest);
    auto splits = chain (lows.lanes, highs.lanes);
    const auto step = [&] (int i)
    {
        const auto both = splits.process (Eight::join (Eight::pairsOf (x + i, y + i), Float4::pick<1, 1, 3, 3> (rest, rest)));
        rest = both.lowHalf();
        storeLows (i, rest);
        both.highHalf().store (upperIn + 4 * i - 4);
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
            shapeUpperPair (upperDone);
            shapeUpperPair (upperDone + 2);
            shapeLowFour (lowDone);
            upperDone += 4;
            lowDone += 4;
        }
    }
    for (; i < n; ++i)
        step (i);
    unchain (splits);
    highs.split (Float4::pick<1, 1, 3, 3> (rest, rest)).store (upperIn + 4 * n - 4);
    return { upperDone, lowDone };
}

LANTERN_WIDE_FUNCTION void MultibandDrive::processPlainDiodesWide (MultibandDrive& first, MultibandDrive& second, float* x,
                                                                  float* y, int count) noexcept
{
    PlainDiodePair<Float8> (first, second).process (x, y, count);
}

LANTERN_FLATTEN void MultibandDrive::processPlainDiodesNarrow (MultibandDrive& first, MultibandDrive& second, float* x,
                                                              float* y, int count) noexcept
{
    PlainDiodePair<Float4x2> (first, second).process (x, y, count);
}
} // namespace lantern::dsp
