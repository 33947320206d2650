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
    const auto pairOf = [] (const std::array<float, 2>& values) { return Float4::pair (values[0], values[1]); };
    auto tap = pairOf (feedbackTap), tone = pairOf (feedbackToneState);
    auto lastDriveIn = Float4 (0.0f), lastDriveOut = Float4 (0.0f);
    VoiceFilter::PairRun run (filters[0], filters[1]);

    auto at = from;
    while (at < to)
    {
        const auto index = segment->position + at / 2;
        const auto i = (size_t) index;
        if (applyControls && (at & 1) == 0 && at != from)
        {
            applyDriveFilterControls (index);
            if (! lanesServe())
                break;
            run.refreshCoefficients();
        }

        const auto [halfDrives, driveScales, filterShare, gain, toneCoefficient, wetDrive, dryDrive, filtered, toneKept, toneOfCurve,
                    dryDriveFiltered] = laneFactors (driveStages, *segment, i, run.through(), postFilter);
        const auto end = std::min (to, 2 * (at / 2) + 2);
        for (; at < end; ++at)
        {
            const auto a = (size_t) at;
            const Float4 post (s.postShare[a]);
            const auto tapIn = gain * (Float4 (1.0f) - post), tapOut = gain * post;
            const auto in = Float4 (s.sendSub[a]) + Float4::pair (s.mixed[0][a], s.mixed[1][a]);
            const auto x = tap * tapIn + in;
            const auto filter = run.next();

            // The tone follows y, worked out from the diode's curve directly.
            Float4 y (0.0f);
            if (postFilter)
            {
                const auto offset = filter.offset * filterShare;
                const auto f = x * filtered + offset;
                run.take (filter, x);
                const auto curve = DriveStage::plainDiodeCurve (tap * (tapIn * filtered * halfDrives) + (in * filtered + offset) * halfDrives);
                lastDriveIn = f;
                lastDriveOut = driveScales * curve * Float4 (DriveStage::diodeOutputLevel);
                const auto others = f * dryDrive + tap * tapOut;
                y = curve * wetDrive + others;
                tone = curve * toneOfCurve + (others * toneCoefficient + tone * toneKept);
            }
            else
            {
                const auto curve = DriveStage::plainDiodeCurve (tap * (tapIn * halfDrives) + in * halfDrives);
                lastDriveIn = x;
                lastDriveOut = driveScales * curve * Float4 (DriveStage::diodeOutputLevel);
                const auto d = curve * wetDrive + x * dryDrive;
                run.take (filter, d);
                const auto others = filter.offset * filterShare + tap * tapOut;
                y = d * filtered + others;
                tone = curve * toneOfCurve + ((x * dryDriveFiltered + others) * toneCoefficient + tone * toneKept);
            }
            tap = tone;

            const auto left = y.lane0(), right = y.lane1();
            upLeft[a] = left;
            upRight[a] = right;

            // Beyond the knee the tap bends as followTap bends it.
            if (((Float4 (tapKnee) >= laneAbs (tap)).maskBits() & 3) != 3)
                tap = tone = settleLaneTaps (tap);
        }
    }

    run.store();
    if (at > from)
        endLanes (lastDriveIn, lastDriveOut, tap, tone);
    return at;
}

bool VoiceCore::lanesServe() const noexcept
{
    return ! drivePositionFade.running() && driveStages[0].runsPlainDiode() && driveStages[1].runsPlainDiode()
        && VoiceFilter::PairRun::serves (filters[0], filters[1]);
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
    float taps[4];
    tap.store (taps);
    for (size_t side = 0; side < 2; ++side)
        if (! (std::abs (taps[side]) <= tapKnee))
            taps[side] = settleTap (taps[side]);
    return Float4::pair (taps[0], taps[1]);
}

// The lanes' states back to the sides: each drive stage takes its last input and output.
void VoiceCore::endLanes (Float4 lastDriveIn, Float4 lastDriveOut, Float4 tap, Float4 tone) noexcept
{
    float in[4], out[4], taps[4], tones[4];
    lastDriveIn.store (in);
    lastDriveOut.store (out);
    tap.store (taps);
    tone.store (tones);
    for (size_t side = 0; side < 2; ++side)
    {
        driveStages[side].endPlainDiodeRun (in[side], out[side]);
        feedbackTap[side] = taps[side];
        feedbackToneState[side] = tones[side];
    }
}

} // namespace lantern::dsp
