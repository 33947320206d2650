#include "dsp/MonoVoice.h"

#include <algorithm>
#include <cmath>

// The voice's recursive core with both sides in lanes, in a unit of its own: the compiler's
// inlining budget is shared by a whole unit, and this loop's force-inlined models would otherwise
// take from what the other core loops in MonoVoice.cpp get.
namespace lantern::dsp
{
// Parted sides with feedback from `from` on, while both drive stages run the plain diode and both
// filters share lanes: the states of drive, filter and feedback stay in registers from sample to
// sample, each operation as renderBothSides and feedBack do it. Returns the sample it stopped at,
// at the latest the first one whose settings break those conditions.
int MonoVoice::renderBothSidesInLanes (float* upLeft, float* upRight, int from, int to, bool applyControls) noexcept
{
    const auto& c = segmentControls;
    const auto& s = segmentSignals;
    const auto serve = [this]
    {
        return ! drivePositionFade.running() && driveStages[0].runsPlainDiode() && driveStages[1].runsPlainDiode()
            && VoiceFilter::PairRun::serves (filters[0], filters[1]);
    };

    if (from >= to || (! sidesLinked && ! serve()))
        return from;

    // The first sample's settings, as renderCoreSamples hands them over; handing them over again
    // when the lanes do not serve changes nothing.
    if (applyControls && (from & 1) == 0)
        applyDriveFilterControls (segmentPosition + from / 2);
    if (sidesLinked)
        partSides();
    if (! serve())
        return from;

    const auto postFilter = drivePositionCurrent == (int) DrivePosition::postFilter;
    const auto pairOf = [] (const std::array<float, 2>& values) { return Float4::pair (values[0], values[1]); };
    auto tap = pairOf (feedbackTap), tone = pairOf (feedbackToneState);
    auto lastDriveIn = Float4 (0.0f), lastDriveOut = Float4 (0.0f);
    VoiceFilter::PairRun run (filters[0], filters[1]);

    auto at = from;
    while (at < to)
    {
        const auto index = segmentPosition + at / 2;
        const auto i = (size_t) index;
        if (applyControls && (at & 1) == 0 && at != from)
        {
            applyDriveFilterControls (index);
            if (! serve())
                break;
            run.refreshCoefficients();
        }

        const auto halfDrives = Float4::pair (driveStages[0].getHalfDrive(), driveStages[1].getHalfDrive());
        const auto driveScales = Float4::pair (driveStages[0].getDiodeOutputScale(), driveStages[1].getDiodeOutputScale());
        const Float4 makeup (c[cMakeup][i]), driveShare (c[cDriveMix][i]), filterShare (c[cFilterShare][i]);
        const Float4 gain (c[cFeedbackGain][i]), toneCoefficient (c[cTone][i]);
        const auto end = std::min (to, 2 * (at / 2) + 2);
        for (; at < end; ++at)
        {
            const auto a = (size_t) at;
            const Float4 post (s.postShare[a]);
            const auto x = gain * tap * (Float4 (1.0f) - post) + Float4 (s.sendSub[a]) + Float4::pair (s.mixed[0][a], s.mixed[1][a]);

            Float4 y (0.0f);
            if (postFilter)
            {
                const auto f = (run.process (x) - x) * filterShare + x;
                lastDriveIn = f;
                lastDriveOut = DriveStage::plainDiode (f, halfDrives, driveScales);
                y = (lastDriveOut * makeup - f) * driveShare + f;
            }
            else
            {
                lastDriveIn = x;
                lastDriveOut = DriveStage::plainDiode (x, halfDrives, driveScales);
                const auto d = (lastDriveOut * makeup - x) * driveShare + x;
                y = (run.process (d) - d) * filterShare + d;
            }

            y = y + gain * tap * post;
            tone = tone + (y - tone) * toneCoefficient;
            tap = tone;

            const auto left = y.lane0(), right = y.lane1();
            upLeft[a] = left;
            upRight[a] = right;

            // A loop gain above 1 grows without bound: as feedBack does, the tap starts again from 0.
            if (((Float4 (runawayLimit) >= laneAbs (tap)).maskBits() & 3) != 3)
            {
                float taps[4];
                tap.store (taps);
                runaway = true;
                for (auto& t : taps)
                    t = std::abs (t) <= runawayLimit ? t : 0.0f;
                tap = tone = Float4::pair (taps[0], taps[1]);
            }
        }
    }

    run.store();
    if (at > from)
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
    return at;
}

} // namespace lantern::dsp
