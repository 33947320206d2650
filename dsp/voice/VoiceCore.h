#pragma once

#include "dsp/DriveStage.h"
#include "dsp/MultibandDrive.h"
#include "dsp/VoiceFilter.h"
#include "dsp/voice/ControlSegment.h"
#include "dsp/voice/RoutingFade.h"
#include "dsp/voice/SegmentSignals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace lantern::dsp
{
// The voice's core at twice the rate: drive and filter in either order, the feedback loop round
// them, and the multiband drive after it, for both sides. It reads a segment's controls and the
// sources' signals and writes the oversampled output; it shares no state with the other units.
//
// renderReference is the core written for reading, sample by sample. The strategies are faster
// ways to the same samples, each used only where its conditions hold; every one of them is tested
// against the reference path.
class VoiceCore
{
public:
    enum Strategy : std::uint32_t
    {
        // Linked sides without feedback: the left alone, every stage in one pass per sample.
        linkedRuns = 1u << 0,
        // Parted sides without feedback, both in one pass per sample, the filters in one
        // register's lanes.
        pairRuns = 1u << 1,
        // Parted sides with feedback round the plain diode, in lanes with the sums reordered.
        fedBackLanes = 1u << 2,
        // The multiband drive runs once over many segments while its settings hold.
        deferredMultiband = 1u << 3,
        allStrategies = (1u << 4) - 1
    };

    // The feedback tap passes unchanged up to the knee, +36 dB over full scale: the factory
    // programs give it at most about 3, the heavy patch with its stages toggled about 54. Beyond
    // the knee it approaches the ceiling, so that no make-up can grow the loop without bound.
    static constexpr float tapKnee = 64.0f;
    static constexpr float tapCeiling = 128.0f;

    // Slope 1 at the knee, then a rational curve towards the ceiling: the knee plus w·u/(u + w),
    // u the distance over the knee and w the ceiling's. Within the knee the clamp returns the tap
    // itself, bit for bit.
    static float boundTap (float tap) noexcept
    {
        constexpr auto width = tapCeiling - tapKnee;
        const auto over = std::max (std::abs (tap) - tapKnee, 0.0f);
        const auto limit = tapKnee + over * width / (over + width);
        return std::clamp (tap, -limit, limit);
    }

    // Far beyond any level a stable patch reaches inside the voice (about +100 dB over full scale).
    static constexpr float runawayLimit = 1.0e5f;

    void prepare (double rate2x, int maxSamples2x, int fadeLength2x);
    void reset() noexcept;
    // Every signal state back to silence, the settings kept: after a runaway loop.
    void clearSignalState() noexcept;

    // The drive shape, filter model and drive position asked for; a change is faded (settle: at a
    // note, where it is taken at once).
    void requestSettings (int driveMode, int filterModel, int drivePosition, bool settle) noexcept;
    void applyMultiband (const MultibandSettings& settings) noexcept;
    int getDriveMode() const noexcept { return driveStages[0].getMode(); }
    bool isPositionFading() const noexcept { return drivePositionFade.running(); }
    void setStrategies (std::uint32_t mask) noexcept { strategies = mask; }

    // At each segment's start, before its samples are rendered.
    void beginSegment (const ControlSegment& segment) noexcept;
    // The segment's count base samples into chunkLeft and chunkRight (the chunk's oversampled
    // channels) from base sample chunkOffset; applyControls: settings are handed over per sample.
    void render (const ControlSegment& segment, const SegmentSignals& signals, float* chunkLeft, float* chunkRight,
                 int chunkOffset, int count, bool applyControls) noexcept;
    // Due before the chunk's oversampled samples are read.
    void finishChunk() noexcept { flushMultiband(); }
    // Whether the loop ran away since the last call; it starts from silence then.
    bool takeRunaway() noexcept { return std::exchange (runaway, false); }

private:
    // The filters, the multiband and the fed-back loop back to silence.
    void silenceFiltersAndLoop() noexcept;

    static constexpr int controlInterval = ControlSegment::length;
    static constexpr std::uint32_t driveFilterControlBits = controls::bits ({ controls::cDriveDb, controls::cCutoff, controls::cPhaseStereo,
                                                                           controls::cResonance, controls::cPhaseMix, controls::cPhaseNotch });

    bool uses (std::uint32_t strategy) const noexcept { return (strategies & strategy) != 0; }
    float control (controls::Control c, size_t i) const noexcept { return segment->controls[(size_t) c][i]; }

    template <size_t numSides>
    void renderReference (float* upLeft, float* upRight, int from, int to, bool applyControls) noexcept;
    template <size_t numSides>
    void referenceSample (float* upLeft, float* upRight, int at, bool applyControls) noexcept;
    void renderFedBack (float* upLeft, float* upRight, int from, int to, bool applyControls) noexcept;
    int renderBothSidesInLanes (float* upLeft, float* upRight, int from, int to, bool applyControls) noexcept;
    bool lanesServe() const noexcept;
    bool lanesMayStart() const noexcept;
    bool startLanes (int from, bool applyControls) noexcept;
    Float4 settleLaneTaps (Float4 tap) noexcept;
    void endLanes (Float4 lastDriveIn, Float4 lastDriveOut, Float4 tap, Float4 tone) noexcept;
    // Whether a side's drive passes its input and does not fade: then it need not be called.
    bool driveIsOpen (size_t side) const noexcept { return ! driveStages[side].isCrossfading() && driveStages[side].passesInput(); }
    template <size_t numSides, typename Run>
    void runStages (int count, Run run) noexcept;
    void renderLinkedInOnePass (float* out, int from, int to) noexcept;
    int handOverRun (int at, int to, bool applyControls) noexcept;
    void renderLinkedInPairs (float* upLeft, int from, int to, bool applyControls) noexcept;
    void renderBothSidesInPairs (float* upLeft, float* upRight, int from, int to, bool applyControls) noexcept;
    void renderPairInOnePass (float* upLeft, float* upRight, int from, int to) noexcept;
    float crossfadeDrivePosition (size_t side, float x, size_t i) noexcept;
    void renderMultiband (int offset2x, int numSamples2x, bool startedLinked) noexcept;
    void deferMultiband (int offset2x, const float* cleanSub, int count, bool linked) noexcept;
    void flushMultiband() noexcept;
    void partSides() noexcept;
    void takeCrossfadePair() noexcept;

    // Within a segment flat ramps repeat what its first sample handed over; a drive-position fade
    // hands the drive and filter settings to its crossfade pair on every sample.
    void applyDriveFilterControls (int index) noexcept
    {
        if (index == 0 || (segment->moving & driveFilterControlBits) != 0 || drivePositionFade.running())
            handOverDriveFilterControls (index);
    }
    void handOverDriveFilterControls (int index) noexcept;
    void handOverEveryDriveFilterControl (int index) noexcept;
    void handOverCoefficientSets (float cutoff, float stereoOffset, bool offsetMoved, size_t index) noexcept;
    void handOverCutoff (float cutoff, size_t index) noexcept;
    void workOutSegmentCutoffs() noexcept;
    const VoiceFilter::Coefficients::CutoffPart& handCutoffTo (VoiceFilter::Coefficients& set, float cutoff, size_t index) noexcept;

    // The feedback tap follows the output y through its tone filter. The loop's gain is above 1
    // wherever the make-up outweighs the feedback's 0.35 (the drive shapes pass large signals at
    // up to 0.9 of their input), so beyond the knee the tap bends (boundTap): such a loop settles
    // at a level instead of growing.
    LANTERN_FORCE_INLINE void followTap (float& toneState, float& tap, float y, float tone) noexcept
    {
        toneState += (y - toneState) * tone;
        tap = toneState;
        if (! (std::abs (tap) <= tapKnee))
            tap = toneState = settleTap (tap);
    }

    // A tap beyond the knee, bent (boundTap); one that is no longer finite (or beyond the runaway
    // limit, which the bent loop never reaches) starts again from silence.
    float settleTap (float tap) noexcept
    {
        if (std::abs (tap) <= runawayLimit)
            return boundTap (tap);
        runaway = true;
        return 0.0f;
    }

    // The segment being rendered, for the duration of render.
    const ControlSegment* segment = nullptr;
    const SegmentSignals* signals = nullptr;
    // The chunk's oversampled channels, where the pending multiband samples lie.
    std::array<float*, 2> chunkChannels {};
    std::uint32_t strategies = allStrategies;

    std::array<DriveStage, 2> driveStages, crossfadeDriveStages;
    std::array<VoiceFilter, 2> filters, crossfadeFilters;
    std::array<VoiceFilter::Coefficients, 2> filterCoefficients;   // left, right: shared by both pairs
    std::array<float, 2> feedbackTap {}, feedbackToneState {};
    std::int32_t drivePositionCurrent = 0, drivePositionFrom = 0;
    RoutingFade drivePositionFade;
    // While the two sides have had identical input since the last reset only the left one runs.
    bool sidesLinked = true;
    bool runaway = false;

    // The settings last handed to the drive and filter; stale: all are handed over at the next
    // hand-over, not only those that moved.
    float lastStageDb = 0.0f, lastResonance = 0.0f, lastPhaseMix = 0.0f, lastPhaseNotch = 0.0f, lastPhaseStereo = 0.0f;
    float lastCutoff = -1.0f;
    bool driveFilterSettingsStale = true;

    // The coefficient sets' cutoff parts for the segment's clamped cutoffs, worked out together when
    // the cutoff ramp is made, at the given rate; a hand-over of a cutoff found here copies its part.
    struct SegmentCutoffs
    {
        std::array<float, controlInterval> hz;
        VoiceFilter::Coefficients::CutoffPart parts[controlInterval];
        double rate = 0.0;
    };
    SegmentCutoffs segmentCutoffs {};

    std::array<MultibandDrive, 2> multiband;
    // Samples at twice the rate that the multiband drive has yet to run over, [from, to) of the
    // chunk, all linked (the left side's alone) or all parted, and the clean sub that joins them
    // after it: while its settings hold, one run over many segments costs less than a run per segment.
    int multibandFrom = 0, multibandTo = 0;
    bool multibandLinked = false;
    std::vector<float> pendingCleanSub;
    // The multiband drive's settings as last handed to both bands.
    MultibandSettings appliedMultiband;
};
} // namespace lantern::dsp
