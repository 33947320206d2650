#include "dsp/voice/VoiceCore.h"

#include <type_traits>

// The recursive core with both sides in lanes lives in VoiceCoreLanes.cpp.
namespace lantern::dsp
{
using namespace controls;

namespace
{
// A stage's output mixed with its input by the stage's share; the drive's after its make-up.
LANTERN_FORCE_INLINE float mixDrive (float dry, float driven, float makeup, float share) noexcept
{
    return (driven * makeup - dry) * share + dry;
}

LANTERN_FORCE_INLINE float mixFilter (float dry, float filtered, float share) noexcept
{
    return (filtered - dry) * share + dry;
}

// One sample of drive and filter in the drive position's order.
template <typename Drive, typename Filter>
LANTERN_FORCE_INLINE float driveAndFilter (Drive& drive, Filter& filter, int order, float x, float makeup, float driveMix, float filterShare) noexcept
{
    if (order == (int) DrivePosition::postFilter)
    {
        const auto f = mixFilter (x, filter.process (x), filterShare);
        return mixDrive (f, drive.process (f), makeup, driveMix);
    }

    const auto d = mixDrive (x, drive.process (x), makeup, driveMix);
    return mixFilter (d, filter.process (d), filterShare);
}
} // namespace

void VoiceCore::prepare (double rate2x, int maxSamples2x, int fadeLength2x)
{
    drivePositionFade = { 0, fadeLength2x };
    for (auto* stages : { &driveStages, &crossfadeDriveStages })
        for (auto& stage : *stages)
            stage.prepare (rate2x);
    for (auto* filterPair : { &filters, &crossfadeFilters })
        for (auto& filter : *filterPair)
            filter.prepare (rate2x);
    for (auto& coefficients : filterCoefficients)
        coefficients.prepare (rate2x);
    for (auto& band : multiband)
        band.prepare (rate2x);
    pendingCleanSub.assign ((size_t) maxSamples2x, 0.0f);
    multibandFrom = multibandTo = 0;

    // A new rate starts both sides from the left one's state.
    partSides();
    multiband[1] = multiband[0];
    sidesLinked = true;
}

void VoiceCore::reset() noexcept
{
    for (auto* stages : { &driveStages, &crossfadeDriveStages })
        for (auto& stage : *stages)
            stage.reset();
    silenceFiltersAndLoop();
    drivePositionFrom = drivePositionCurrent;
    drivePositionFade.remaining = 0;
    sidesLinked = true;
}

void VoiceCore::clearSignalState() noexcept
{
    for (auto* stages : { &driveStages, &crossfadeDriveStages })
        for (auto& stage : *stages)
            stage.clearSignalState();
    silenceFiltersAndLoop();
}

void VoiceCore::silenceFiltersAndLoop() noexcept
{
    for (auto* filterPair : { &filters, &crossfadeFilters })
        for (auto& filter : *filterPair)
            filter.reset();
    for (auto& band : multiband)
        band.reset();
    feedbackTap = {};
    feedbackToneState = {};
}

void VoiceCore::requestSettings (int driveMode, int filterModel, int drivePosition, bool settle) noexcept
{
    for (auto* stages : { &driveStages, &crossfadeDriveStages })
        for (auto& stage : *stages)
        {
            stage.requestMode (driveMode);
            if (settle)
                stage.finishCrossfade();
        }
    for (auto* filterPair : { &filters, &crossfadeFilters })
        for (auto& filter : *filterPair)
        {
            filter.requestModel (filterModel);
            if (settle)
                filter.finishCrossfade();
        }

    if (settle)
    {
        drivePositionCurrent = drivePositionFrom = drivePosition;
        drivePositionFade.remaining = 0;
    }
    else if (drivePosition != drivePositionCurrent)
    {
        if (drivePositionFade.running())
            takeCrossfadePair();

        drivePositionFrom = drivePositionCurrent;
        drivePositionFade.remaining = drivePositionFade.length;
        drivePositionCurrent = drivePosition;
    }
}

// The crossfade pair, which runs the new drive position, becomes the main one; the old main pair
// goes back to silence, ready for the next fade.
void VoiceCore::takeCrossfadePair() noexcept
{
    std::swap (driveStages, crossfadeDriveStages);
    std::swap (filters, crossfadeFilters);
    for (auto& stage : crossfadeDriveStages)
        stage.reset();
    for (auto& filter : crossfadeFilters)
        filter.reset();
}

// The multiband drive takes what the control unit worked out. A disabled one passes its input
// untouched, and enabling it applies every setting before its first sample, so its setters can
// wait until then; the samples it has yet to run over keep the settings they were made with.
void VoiceCore::applyMultiband (const MultibandSettings& settings) noexcept
{
    const auto enabled = settings.enabled;
    if (enabled != multiband[0].isEnabled() || enabled != multiband[1].isEnabled())
        flushMultiband();
    for (auto& band : multiband)
        band.setEnabled (enabled);
    if (! enabled || settings.sameBands (appliedMultiband))
        return;

    flushMultiband();
    for (auto& band : multiband)
    {
        band.setMix (settings.mix);
        band.setCrossovers (settings.lowCross, settings.highCross);
        band.setBandDrives (settings.drives[0], settings.drives[1], settings.drives[2]);
        band.setBandModes (settings.modes[0], settings.modes[1], settings.modes[2]);
    }
    appliedMultiband = settings;
}

void VoiceCore::beginSegment (const ControlSegment& newSegment) noexcept
{
    segment = &newSegment;
    if (newSegment.fresh)
        driveFilterSettingsStale = true;
    // A moving cutoff is handed over on every base sample of the segment.
    if (newSegment.moves (cCutoff))
        workOutSegmentCutoffs();
}

// The coefficient sets' cutoff parts for the segment's clamped cutoffs, worked out together.
LANTERN_NO_INLINE void VoiceCore::workOutSegmentCutoffs() noexcept
{
    float hz[controlInterval];
    for (size_t i = 0; i < (size_t) controlInterval; ++i)
        hz[i] = std::clamp (segment->controls[cCutoff][i], ControlSegment::lowestCutoffHz, ControlSegment::highestCutoffHz);
    const auto& left = filterCoefficients[0];
    left.workOutCutoffParts (hz, segmentCutoffs.parts);
    std::copy (std::begin (hz), std::end (hz), segmentCutoffs.hz.begin());
    segmentCutoffs.rate = left.getSampleRate();
}

//==============================================================================
// Drive, filter and feedback per side; recursive through the feedback, so sample by sample unless
// the feedback is silent. While the sides are linked the left is computed, up to where they part.
void VoiceCore::render (const ControlSegment& newSegment, const SegmentSignals& newSignals, float* chunkLeft, float* chunkRight,
                        int chunkOffset, int count, bool applyControls) noexcept
{
    segment = &newSegment;
    signals = &newSignals;
    chunkChannels = { chunkLeft, chunkRight };
    auto* upLeft = chunkLeft + 2 * chunkOffset;
    auto* upRight = chunkRight + 2 * chunkOffset;
    const auto startedLinked = sidesLinked;
    const auto end = 2 * count;
    const auto linkedEnd = startedLinked ? std::min (newSignals.firstParted, end) : 0;

    const auto fedBack = newSegment.anyNonZero (cFeedbackGain, count);
    if (fedBack || drivePositionFade.running())
    {
        renderReference<1> (upLeft, upRight, 0, linkedEnd, applyControls);
        renderFedBack (upLeft, upRight, linkedEnd, end, applyControls);
    }
    else
    {
        if (uses (linkedRuns))
            renderLinkedInPairs (upLeft, 0, linkedEnd, applyControls);
        else
            renderReference<1> (upLeft, upRight, 0, linkedEnd, applyControls);
        if (uses (pairRuns))
            renderBothSidesInPairs (upLeft, upRight, linkedEnd, end, applyControls);
        else
            renderReference<2> (upLeft, upRight, linkedEnd, end, applyControls);
    }

    renderMultiband (2 * chunkOffset, end, startedLinked);
}

// The core as written for reading: each sample, each side through drive and filter in the drive
// position's order (both orders crossfaded while it fades), the feedback joining before them and
// after them in the shares the feedback position gives, and the tap following the output. One
// side (numSides 1) while the sides are linked: the multiband stage copies it.
template <size_t numSides>
void VoiceCore::renderReference (float* upLeft, float* upRight, int from, int to, bool applyControls) noexcept
{
    for (int at = from; at < to; ++at)
        referenceSample<numSides> (upLeft, upRight, at, applyControls);
}

// Inline in the core loops: a call per sample costs more than the drive and filter of the init patch.
template <size_t numSides>
LANTERN_FORCE_INLINE void VoiceCore::referenceSample (float* upLeft, float* upRight, int at, bool applyControls) noexcept
{
    const auto index = segment->position + at / 2;
    const auto i = (size_t) index, a = (size_t) at;
    if (applyControls && (at & 1) == 0)
        applyDriveFilterControls (index);
    if (numSides == 2 && sidesLinked)
        partSides();

    const auto makeup = control (cMakeup, i), driveShare = control (cDriveMix, i), filterShare = control (cFilterShare, i);
    const auto gain = control (cFeedbackGain, i), tone = control (cTone, i), postShare = signals->postShare[a];
    float* const outs[] = { upLeft, upRight };
    for (size_t side = 0; side < numSides; ++side)
    {
        const auto x = gain * feedbackTap[side] * (1.0f - postShare) + signals->sendSub[a] + signals->mixed[side][a];
        auto y = drivePositionFade.running()
                     ? crossfadeDrivePosition (side, x, i)
                     : driveAndFilter (driveStages[side], filters[side], drivePositionCurrent, x, makeup, driveShare, filterShare);
        y += gain * feedbackTap[side] * postShare;
        followTap (feedbackToneState[side], feedbackTap[side], y, tone);
        outs[side][at] = y;
    }

    if (drivePositionFade.running() && --drivePositionFade.remaining == 0)
    {
        takeCrossfadePair();
        drivePositionFrom = drivePositionCurrent;
    }
}

// Both orders of drive and filter while the drive position fades from one to the other.
float VoiceCore::crossfadeDrivePosition (size_t side, float x, size_t i) noexcept
{
    const auto makeup = control (cMakeup, i), driveShare = control (cDriveMix, i), filterShare = control (cFilterShare, i);
    const auto outgoing = driveAndFilter (driveStages[side], filters[side], drivePositionFrom, x, makeup, driveShare, filterShare);
    const auto incoming = driveAndFilter (crossfadeDriveStages[side], crossfadeFilters[side], drivePositionCurrent,
                                          x, makeup, driveShare, filterShare);
    const auto theta = drivePositionFade.angle();
    return outgoing * std::cos (theta) + incoming * std::sin (theta);
}

// Parted sides with feedback: the lanes wherever they serve, the reference elsewhere. The lanes
// work their sums in another order, so which samples they take must not depend on where a call
// starts: every sample that could start them offers itself, whatever the host's blocks. A patch
// without the plain diode and a four-pole model does not even call them.
void VoiceCore::renderFedBack (float* upLeft, float* upRight, int from, int to, bool applyControls) noexcept
{
    for (auto at = from; at < to;)
    {
        if (uses (fedBackLanes) && lanesMayStart())
            at = renderBothSidesInLanes (upLeft, upRight, at, to, applyControls);
        if (at < to)
            referenceSample<2> (upLeft, upRight, at++, applyControls);
    }
}

// Calls run (preFilter, drive) once: preFilter is the drive position as a compile-time constant,
// and drive (side, x) gives that side's drive sample. Where every drive passes its input without
// a fade they are not even called; each then moves on to its last input, as processing each
// sample leaves it at 0 dB.
template <size_t numSides, typename Run>
LANTERN_FORCE_INLINE void VoiceCore::runStages (int count, Run run) noexcept
{
    float lastInputs[numSides] {};
    const auto preFilter = drivePositionCurrent != (int) DrivePosition::postFilter;
    const auto withDrive = [&] (auto open)
    {
        const auto drive = [&] (size_t side, float x)
        {
            lastInputs[side] = x;
            if constexpr (decltype (open)::value)
                return x;
            else
                return driveStages[side].process (x);
        };
        if (preFilter)
            run (std::true_type {}, drive);
        else
            run (std::false_type {}, drive);
    };

    auto open = true;
    for (size_t side = 0; side < numSides; ++side)
        open = open && driveIsOpen (side);

    if (! open)
    {
        withDrive (std::false_type {});
        return;
    }

    withDrive (std::true_type {});
    if (count > 0)
        for (size_t side = 0; side < numSides; ++side)
            driveStages[side].process (lastInputs[side]);
}

// The linked side's samples from..to in one pass per sample: the drive, its mix, the filter, its
// share and the tap follow each other in registers, so that one sample's drive (throughput: its
// antiderivatives and division) overlaps the previous sample's filter and tap (a chain of
// latencies) instead of the two running one after the other over a whole run. Each sample's
// operations are those of the reference without the feedback's terms, which are zeros here.
void VoiceCore::renderLinkedInOnePass (float* out, int from, int to) noexcept
{
    const auto& c = segment->controls;
    const auto& s = *signals;
    const auto count = to - from;
    auto toneState = feedbackToneState[0];
    auto tap = feedbackTap[0];

    runStages<1> (count, [&] (auto preFilter, auto drive)
    {
        filters[0].processEach (count, [&] (int k, auto filter)
        {
            const auto a = (size_t) (from + k);
            const auto i = (size_t) (segment->position + (from + k) / 2);
            const auto x = s.sendSub[a] + s.mixed[0][a];
            float y;
            // The filter's sample first, then the shares: read the other way round, this loop ran
            // about 5 % more instructions.
            if constexpr (decltype (preFilter)::value)
            {
                const auto driven = mixDrive (x, drive (0, x), c[cMakeup][i], c[cDriveMix][i]);
                const auto filtered = filter (driven);
                y = mixFilter (driven, filtered, c[cFilterShare][i]);
            }
            else
            {
                const auto filtered = filter (x);
                const auto mixed = mixFilter (x, filtered, c[cFilterShare][i]);
                y = mixDrive (mixed, drive (0, mixed), c[cMakeup][i], c[cDriveMix][i]);
            }
            out[a] = y;

            // The tap keeps following the output while the feedback is silent.
            followTap (toneState, tap, y, c[cTone][i]);
        });
    });

    feedbackToneState[0] = toneState;
    feedbackTap[0] = tap;
}

// Hands the settings over at sample at, and returns how many samples from there run on them: the
// rest of the range while the drive and filter settings stand still after their first hand-over,
// otherwise the base sample's two (one where the range starts or ends inside it), as the reference
// gives them one by one.
LANTERN_FORCE_INLINE int VoiceCore::handOverRun (int at, int to, bool applyControls) noexcept
{
    if (applyControls && (at & 1) == 0)
        applyDriveFilterControls (segment->position + at / 2);
    const auto still = ! applyControls || (segment->moving & driveFilterControlBits) == 0;
    return still ? to - at : (at & 1) == 0 && at + 1 < to ? 2 : 1;
}

// Linked sides without feedback or a drive-position fade: the left side alone, in one pass per
// sample, a base sample's two samples at a time while the settings move.
void VoiceCore::renderLinkedInPairs (float* upLeft, int from, int to, bool applyControls) noexcept
{
    for (int at = from, count = 0; at < to; at += count)
    {
        count = handOverRun (at, to, applyControls);
        renderLinkedInOnePass (upLeft, at, at + count);
    }
}

// Parted sides without feedback or a drive-position fade, in one pass per sample as the linked
// side is: each side's drive, both filters (in one register's lanes where they run the same
// four-pole model), the shares and both taps. While the settings stand still the whole range runs
// at once; otherwise in the runs handOverRun gives.
void VoiceCore::renderBothSidesInPairs (float* upLeft, float* upRight, int from, int to, bool applyControls) noexcept
{
    for (int at = from, count = 0; at < to; at += count)
    {
        count = handOverRun (at, to, applyControls);
        if (sidesLinked)
            partSides();
        renderPairInOnePass (upLeft, upRight, at, at + count);
    }
}

void VoiceCore::renderPairInOnePass (float* upLeft, float* upRight, int from, int to) noexcept
{
    const auto& c = segment->controls;
    const auto& s = *signals;
    const auto count = to - from;
    float* const outs[] = { upLeft, upRight };
    float toneState[] = { feedbackToneState[0], feedbackToneState[1] };
    float tap[] = { feedbackTap[0], feedbackTap[1] };

    runStages<2> (count, [&] (auto preFilter, auto drive)
    {
        VoiceFilter::processPairEach (filters[0], filters[1], count, [&] (int k, auto filterPair)
        {
            const auto a = (size_t) (from + k);
            const auto i = (size_t) (segment->position + (from + k) / 2);
            const auto makeup = c[cMakeup][i], driveShare = c[cDriveMix][i], filterShare = c[cFilterShare][i];
            const float x[] = { s.sendSub[a] + s.mixed[0][a], s.sendSub[a] + s.mixed[1][a] };
            float y[2];
            if constexpr (decltype (preFilter)::value)
            {
                const float driven[] = { mixDrive (x[0], drive (0, x[0]), makeup, driveShare),
                                         mixDrive (x[1], drive (1, x[1]), makeup, driveShare) };
                const auto filtered = filterPair (driven[0], driven[1]);
                for (size_t side = 0; side < 2; ++side)
                    y[side] = mixFilter (driven[side], filtered[side], filterShare);
            }
            else
            {
                const auto filtered = filterPair (x[0], x[1]);
                for (size_t side = 0; side < 2; ++side)
                {
                    const auto mixed = mixFilter (x[side], filtered[side], filterShare);
                    y[side] = mixDrive (mixed, drive (side, mixed), makeup, driveShare);
                }
            }
            for (size_t side = 0; side < 2; ++side)
            {
                outs[side][a] = y[side];
                followTap (toneState[side], tap[side], y[side], c[cTone][i]);
            }
        });
    });

    for (size_t side = 0; side < 2; ++side)
    {
        feedbackToneState[side] = toneState[side];
        feedbackTap[side] = tap[side];
    }
}

// The multiband drive sits after the feedback tap, outside the loop, so it runs over the core's
// samples at once, then the clean sub joins: the samples wait with their clean sub, to run with
// those of the segments after them. Linked samples wait apart from parted ones: only the left side
// was computed for them, so the left drive runs alone and the right copies its samples and state.
void VoiceCore::renderMultiband (int offset2x, int numSamples2x, bool startedLinked) noexcept
{
    const auto linkedEnd = startedLinked ? std::min (signals->firstParted, numSamples2x) : 0;
    deferMultiband (offset2x, signals->cleanSub.data(), linkedEnd, true);
    deferMultiband (offset2x + linkedEnd, signals->cleanSub.data() + linkedEnd, numSamples2x - linkedEnd, false);
    if (! uses (deferredMultiband))
        flushMultiband();
}

// Adds count samples of the chunk from offset2x, linked or parted, to those waiting for the
// multiband drive, running the waiting ones first where the new ones do not follow on from them.
void VoiceCore::deferMultiband (int offset2x, const float* cleanSub, int count, bool linked) noexcept
{
    if (count <= 0)
        return;
    if (offset2x != multibandTo || linked != multibandLinked)
        flushMultiband();
    if (multibandFrom == multibandTo)
    {
        multibandFrom = offset2x;
        multibandLinked = linked;
    }
    std::copy_n (cleanSub, count, pendingCleanSub.data() + offset2x);
    multibandTo = offset2x + count;
}

// Runs the multiband drive over what renderMultiband left pending, if anything; due before its
// settings or state change and before the chunk is read.
void VoiceCore::flushMultiband() noexcept
{
    if (multibandFrom == multibandTo)
        return;

    auto* upLeft = chunkChannels[0] + multibandFrom;
    auto* upRight = chunkChannels[1] + multibandFrom;
    const auto* cleanSub = pendingCleanSub.data() + multibandFrom;
    const auto count = multibandTo - multibandFrom;
    if (multibandLinked)
    {
        multiband[0].process (upLeft, count);
        multiband[1] = multiband[0];
        for (int at = 0; at < count; ++at)
            upRight[at] = upLeft[at] += cleanSub[at];
    }
    else
    {
        MultibandDrive::processPair (multiband[0], multiband[1], upLeft, upRight, count);
        for (int at = 0; at < count; ++at)
        {
            upLeft[at] += cleanSub[at];
            upRight[at] += cleanSub[at];
        }
    }
    multibandFrom = multibandTo = 0;
}

// Hands one sample's ramped settings to the drive and the filter. A value that did not move since
// the last hand-over is not passed again (the setters would ignore it); everything is passed at a
// chunk's first evaluation and after a note event, when anything may have changed around them.
void VoiceCore::handOverDriveFilterControls (int index) noexcept
{
    const auto& c = segment->controls;
    const auto i = (size_t) index;
    // The crossfade pair only runs while the drive position fades; it takes the settings then.
    const auto positionFadeRunning = drivePositionFade.running();

    // While nothing but the cutoff moves (a swept filter), only the cutoff part of the coefficient
    // sets changes: the other settings hold what was last handed over, their ramps being flat.
    constexpr auto cutoffBit = 1u << cCutoff;
    if (! driveFilterSettingsStale && ! positionFadeRunning && (segment->moving & driveFilterControlBits & ~cutoffBit) == 0
        && ! filters[0].runsPhaseModel() && ! filters[1].runsPhaseModel())
    {
        const auto cutoff = std::clamp (c[cCutoff][i], ControlSegment::lowestCutoffHz, ControlSegment::highestCutoffHz);
        if (cutoff == lastCutoff)
            return;

        lastCutoff = cutoff;
        handOverCutoff (cutoff, i);
        return;
    }

    handOverEveryDriveFilterControl (index);
}

// Both sets are given the same cutoffs (the right one is a copy of the left while the offset is 0),
// so their cutoff parts agree; they differ in their phase stages alone. Out of line, so that the
// hand-overs that find nothing moved stay small where they are inlined.
LANTERN_NO_INLINE void VoiceCore::handOverCutoff (float cutoff, size_t index) noexcept
{
    const auto& part = handCutoffTo (filterCoefficients[0], cutoff, index);
    filterCoefficients[1].takeCutoffPart (part);
    for (auto& filter : filters)
        filter.setCutoffCoefficients (part);
}

// Hands a cutoff to a set, as a copy of its part where the segment's were worked out ahead.
// Returns the part for the other sets to copy: one worked out ahead is handed on from where it
// lies, as the set's copy of it was just stored and a read straight after would wait for it.
const VoiceFilter::Coefficients::CutoffPart& VoiceCore::handCutoffTo (VoiceFilter::Coefficients& set, float cutoff,
                                                                       size_t index) noexcept
{
    if (cutoff == segmentCutoffs.hz[index] && set.getSampleRate() == segmentCutoffs.rate)
    {
        if (set.setCutoff (segmentCutoffs.parts[index]))
            return segmentCutoffs.parts[index];
    }
    else
    {
        set.setCutoff (cutoff);
    }
    return set.getCutoffPart();
}

void VoiceCore::handOverEveryDriveFilterControl (int index) noexcept
{
    const auto& c = segment->controls;
    const auto i = (size_t) index;
    const auto passAll = driveFilterSettingsStale;
    driveFilterSettingsStale = false;
    const auto stageDb = c[cDriveDb][i];
    if (passAll || stageDb != lastStageDb)
        for (auto& stage : driveStages)
            stage.setDriveDb (stageDb);
    lastStageDb = stageDb;
    if (drivePositionFade.running())
        for (auto& stage : crossfadeDriveStages)
            stage.setDriveDb (stageDb);

    const auto cutoff = std::clamp (c[cCutoff][i], ControlSegment::lowestCutoffHz, ControlSegment::highestCutoffHz), stereoOffset = c[cPhaseStereo][i];
    const auto resonance = c[cResonance][i], phaseBlend = c[cPhaseMix][i], notchAmount = c[cPhaseNotch][i];
    const auto offsetMoved = passAll || stereoOffset != lastPhaseStereo;
    const auto coefficientsMoved = offsetMoved || cutoff != lastCutoff;
    const auto settingsMoved = passAll || resonance != lastResonance || phaseBlend != lastPhaseMix || notchAmount != lastPhaseNotch;
    lastCutoff = cutoff;
    lastPhaseStereo = stereoOffset;
    lastResonance = resonance;
    lastPhaseMix = phaseBlend;
    lastPhaseNotch = notchAmount;

    if (coefficientsMoved)
        handOverCoefficientSets (cutoff, stereoOffset, offsetMoved, i);

    // The crossfade pair only runs while the drive position fades; it takes every setting then.
    for (auto* filterPair : { &filters, &crossfadeFilters })
    {
        const auto isMain = filterPair == &filters;
        if (! isMain && ! drivePositionFade.running())
            continue;

        for (size_t side = 0; side < 2; ++side)
        {
            auto& filter = (*filterPair)[side];
            if (coefficientsMoved || ! isMain)
                filter.setCoefficients (filterCoefficients[side]);
            if (settingsMoved || ! isMain)
            {
                filter.setResonance (resonance);
                filter.setPhaseMix (phaseBlend);
                filter.setPhaseNotch (notchAmount);
            }
        }
    }
}

// One coefficient set per side serves the main and the crossfade filter alike; the phase stages
// are worked out once here, and only while a filter runs the phase model. The sides' offsets are
// opposite, so without one the right set is a copy of the left.
void VoiceCore::handOverCoefficientSets (float cutoff, float stereoOffset, bool offsetMoved, size_t index) noexcept
{
    auto runsPhaseModel = filters[0].runsPhaseModel() || filters[1].runsPhaseModel();
    if (drivePositionFade.running())
        runsPhaseModel = runsPhaseModel || crossfadeFilters[0].runsPhaseModel() || crossfadeFilters[1].runsPhaseModel();

    for (size_t side = 0; side < 2; ++side)
    {
        auto& set = filterCoefficients[side];
        if (side == 1 && stereoOffset == 0.0f)
        {
            set = filterCoefficients[0];
            break;
        }
        handCutoffTo (set, cutoff, index);
        if (offsetMoved)
            set.setOctaveOffset (side == 0 ? -stereoOffset : stereoOffset);
        if (runsPhaseModel)
            set.refreshStages();
    }
}

void VoiceCore::partSides() noexcept
{
    static_assert (std::is_trivially_copyable_v<DriveStage> && std::is_trivially_copyable_v<VoiceFilter>
                   && std::is_trivially_copyable_v<MultibandDrive>,
                   "a side's state is handed over on the audio thread");

    driveStages[1] = driveStages[0];
    crossfadeDriveStages[1] = crossfadeDriveStages[0];
    filters[1] = filters[0];
    crossfadeFilters[1] = crossfadeFilters[0];
    filters[1].setCoefficients (filterCoefficients[1]);
    crossfadeFilters[1].setCoefficients (filterCoefficients[1]);
    feedbackTap[1] = feedbackTap[0];
    feedbackToneState[1] = feedbackToneState[0];
    sidesLinked = false;
}
} // namespace lantern::dsp
