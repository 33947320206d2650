#include "dsp/voice/VoiceCore.h"

#include <algorithm>
#include <cmath>

// The voice's recursive core with both sides in lanes, in a unit of its own: the compiler's
// inlining budget is shared by a whole unit, and this loop's force-inlined models would otherwise
// take from what the other core loops in VoiceCore.cpp get.
namespace lantern::dsp
{
using namespace controls;

namespace
{
// One base sample's settings for both sides as the lanes take them. Each stage's mix is wet times
// one factor plus dry times another, the drive's output scale and make-up folded into its factor,
// and the filter's output its input times one factor plus what its states give (PairRun::next):
// the tap's path round the loop is as short as the diode allows.
struct LaneFactors
{
    Float4 halfDrives, driveScales, filterShare, gain, toneCoefficient;
    Float4 wetDrive, dryDrive, filtered, toneKept, toneOfCurve, dryDriveFiltered;
};

LANTERN_FORCE_INLINE LaneFactors laneFactors (const std::array<DriveStage, 2>& stages, const ControlSegment& segment, size_t i,
                                              Float4 filterThrough, bool postFilter) noexcept
{
    const auto halfDrives = Float4::pair (stages[0].getHalfDrive(), stages[1].getHalfDrive());
    const auto driveScales = Float4::pair (stages[0].getDiodeOutputScale(), stages[1].getDiodeOutputScale());
    const Float4 makeup (segment.at (cMakeup, i)), driveShare (segment.at (cDriveMix, i)), filterShare (segment.at (cFilterShare, i));
    const Float4 gain (segment.at (cFeedbackGain, i)), toneCoefficient (segment.at (cTone, i));
    const auto wetDrive = driveScales * Float4 (DriveStage::diodeOutputLevel) * makeup * driveShare, dryDrive = Float4 (1.0f) - driveShare;
    const auto filtered = filterThrough * filterShare + (Float4 (1.0f) - filterShare);
    const auto toneKept = Float4 (1.0f) - toneCoefficient;
    const auto toneOfCurve = wetDrive * (postFilter ? toneCoefficient : filtered * toneCoefficient);
    return { halfDrives, driveScales, filterShare, gain, toneCoefficient, wetDrive, dryDrive, filtered, toneKept, toneOfCurve, dryDrive * filtered };
}

// What the lanes carry from sample to sample besides the filters' states.
struct LaneLoop
{
    Float4 tap, tone;
    Float4 lastDriveIn { 0.0f }, lastDriveOut { 0.0f };
};

// One sample of both sides, its input in and the feedback's shares of the tap given: the tone
// follows y, worked out from the diode's curve directly.
LANTERN_FORCE_INLINE Float4 laneSample (VoiceFilter::PairRun& run, const LaneFactors& f, LaneLoop& loop, Float4 in, Float4 tapIn,
                                        Float4 tapOut, bool postFilter) noexcept
{
    const auto x = loop.tap * tapIn + in;
    const auto filter = run.next();
    const Float4 level (DriveStage::diodeOutputLevel);
    if (postFilter)
    {
        const auto offset = filter.offset * f.filterShare;
        const auto filtered = x * f.filtered + offset;
        run.take (filter, x);
        const auto curve = DriveStage::plainDiodeCurve (loop.tap * (tapIn * f.filtered * f.halfDrives) + (in * f.filtered + offset) * f.halfDrives);
        loop.lastDriveIn = filtered;
        loop.lastDriveOut = f.driveScales * curve * level;
        const auto others = filtered * f.dryDrive + loop.tap * tapOut;
        loop.tone = curve * f.toneOfCurve + (others * f.toneCoefficient + loop.tone * f.toneKept);
        loop.tap = loop.tone;
        return curve * f.wetDrive + others;
    }

    const auto curve = DriveStage::plainDiodeCurve (loop.tap * (tapIn * f.halfDrives) + in * f.halfDrives);
    loop.lastDriveIn = x;
    loop.lastDriveOut = f.driveScales * curve * level;
    const auto d = curve * f.wetDrive + x * f.dryDrive;
    run.take (filter, d);
    const auto others = filter.offset * f.filterShare + loop.tap * tapOut;
    loop.tone = curve * f.toneOfCurve + ((x * f.dryDriveFiltered + others) * f.toneCoefficient + loop.tone * f.toneKept);
    loop.tap = loop.tone;
    return d * f.filtered + others;
}
} // namespace

// Parted sides with feedback from `from` on, while both drive stages run the plain diode and both
// filters share lanes: the states of drive, filter and feedback stay in registers from sample to
// sample. The result is the reference's within the last digits, its sums ordered
// for the shortest path round the loop. Returns the sample it stopped at, at the latest the first
// one whose settings break those conditions.
int VoiceCore::renderBothSidesInLanes (float* upLeft, float* upRight, int from, int to, bool applyControls) noexcept
{
    const auto& s = *signals;
    if (from >= to || ! startLanes (from, applyControls))
        return from;

    const auto postFilter = drivePositionCurrent == (int) DrivePosition::postFilter;
    LaneLoop loop { Float4::pair (feedbackTap[0], feedbackTap[1]), Float4::pair (feedbackToneState[0], feedbackToneState[1]) };
    VoiceFilter::PairRun run (filters[0], filters[1]);

    auto at = from;
    while (at < to)
    {
        const auto index = segment->position + at / 2;
        if (applyControls && (at & 1) == 0 && at != from)
        {
            applyDriveFilterControls (index);
            if (! lanesServe())
                break;
            run.refreshCoefficients();
        }

        const auto factors = laneFactors (driveStages, *segment, (size_t) index, run.through(), postFilter);
        const auto end = std::min (to, 2 * (at / 2) + 2);
        for (; at < end; ++at)
        {
            const auto a = (size_t) at;
            const Float4 post (s.postShare[a]);
            const auto in = Float4 (s.sendSub[a]) + Float4::pair (s.mixed[0][a], s.mixed[1][a]);
            const auto y = laneSample (run, factors, loop, in, factors.gain * (Float4 (1.0f) - post), factors.gain * post, postFilter);
            upLeft[a] = y.lane0();
            upRight[a] = y.lane1();

            // Beyond the knee the tap bends as followTap bends it.
            if (((Float4 (tapKnee) >= laneAbs (loop.tap)).maskBits() & 3) != 3)
                loop.tap = loop.tone = settleLaneTaps (loop.tap);
        }
    }

    run.store();
    if (at > from)
        endLanes (loop.lastDriveIn, loop.lastDriveOut, loop.tap, loop.tone);
    return at;
}

bool VoiceCore::lanesServe() const noexcept
{
    return ! drivePositionFade.running() && driveStages[0].runsPlainDiode() && driveStages[1].runsPlainDiode()
        && VoiceFilter::PairRun::serves (filters[0], filters[1]);
}

// Whether the lanes could start here, judged on the left side alone: while the sides are linked
// only the left one runs, and the right one takes the left one's stages when they part.
bool VoiceCore::lanesMayStart() const noexcept
{
    return driveStages[0].runsPlainDiode() && VoiceFilter::PairRun::serves (filters[0], filters[0]);
}

// Whether the lanes serve from sample from on, with its settings handed over as the reference
// hands them over (handing them over again when the lanes do not serve changes nothing).
bool VoiceCore::startLanes (int from, bool applyControls) noexcept
{
    if (! sidesLinked && ! lanesServe())
        return false;
    if (applyControls && (from & 1) == 0)
        applyDriveFilterControls (segment->position + from / 2);
    if (sidesLinked)
        partSides();
    return lanesServe();
}

Float4 VoiceCore::settleLaneTaps (Float4 tap) noexcept
{
    float taps[] { tap.lane0(), tap.lane1() };
    for (auto& side : taps)
        if (! (std::abs (side) <= tapKnee))
            side = settleTap (side);
    return Float4::pair (taps[0], taps[1]);
}

// The lanes' states back to the sides: each drive stage takes its last input and output.
void VoiceCore::endLanes (Float4 lastDriveIn, Float4 lastDriveOut, Float4 tap, Float4 tone) noexcept
{
    for (int side = 0; side < 2; ++side)
    {
        driveStages[(size_t) side].endPlainDiodeRun (lastDriveIn.lane (side), lastDriveOut.lane (side));
        feedbackTap[(size_t) side] = tap.lane (side);
        feedbackToneState[(size_t) side] = tone.lane (side);
    }
}

} // namespace lantern::dsp
