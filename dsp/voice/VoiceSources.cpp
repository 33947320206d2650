#include "dsp/voice/VoiceSources.h"

#include "dsp/FastTrig.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <type_traits>

namespace lantern::dsp
{
using namespace controls;
using namespace params;
using namespace pdwave;

namespace
{
// Smoothstep of the progress 1 - remaining/length, in floating point throughout.
float smoothstepProgress (int remaining, int length) noexcept
{
    const auto w = 1.0f - (float) remaining / (float) length;
    return w * w * (3.0f - 2.0f * w);
}

// The phase-distortion constants of the sub's waveform at its DCW amount.
LANTERN_FORCE_INLINE void refreshSubShape (SubOscillator& sub) noexcept
{
    if (sub.shape.waveform != sub.waveform || sub.shapeDcw != sub.dcw)
    {
        sub.shape = makeShape (sub.waveform, sub.dcw, PdOscillator::maxResonance);
        sub.shapeDcw = sub.dcw;
    }
}

// The sub's sample now, faded from the old shape after a change.
LANTERN_FORCE_INLINE float subShape (SubOscillator& sub) noexcept
{
    const auto pd = sub.mode == (int) SubMode::pd;
    if (pd)
        refreshSubShape (sub);

    const auto s = pd ? shapeValue (sub.shape, sub.phase) * sub.gain : sinCycles (sub.phase);

    if (sub.fadeRemaining <= 0)
        return s;

    const auto old = sub.oldMode == (int) SubMode::pd
                         ? pdWaveform (sub.oldWaveform, sub.oldPhase, sub.oldDcw, PdOscillator::maxResonance) * sub.oldGain
                         : sinCycles (sub.oldPhase);
    const auto w = smoothstepProgress (sub.fadeRemaining, sub.fadeLength);
    return (1.0f - w) * old + w * s;
}

// The sub's phases move on by a sample, heard or not.
LANTERN_FORCE_INLINE void advanceSub (SubOscillator& sub) noexcept
{
    if (sub.fadeRemaining > 0)
    {
        sub.oldPhase = stepPhase (sub.oldPhase, sub.oldPhaseIncrement);
        --sub.fadeRemaining;
    }

    sub.phase = stepPhase (sub.phase, sub.phaseIncrement);
}

// The sub's samples four at a time while it has no fade to run, as advanceSub and values (of four
// phases, at the levels of two base samples) give them; returns how many it rendered. The phase
// stays in a register, and the phases are gathered in registers too: a vector load of four fresh
// scalar stores would wait for them to leave the store buffer.
template <typename Values>
LANTERN_FORCE_INLINE int renderSubLanes (SubOscillator& sub, const float* level, const float* increment, float* signal, int count,
                                         Values values) noexcept
{
    auto x = sub.phase;
    const auto step = [&x] (float by) noexcept { return takeStep (x, by); };

    int at = 0;
    for (; at + 4 <= 2 * count; at += 4)
    {
        const auto n = (size_t) (at / 2);
        const auto p0 = step (increment[n]), p1 = step (increment[n]), p2 = step (increment[n + 1]), p3 = step (increment[n + 1]);
        const auto levels = Float4 (level[n], level[n], level[n + 1], level[n + 1]);
        (levels * values (Float4 (p0, p1, p2, p3))).store (signal + at);
    }
    sub.phase = x;
    sub.phaseIncrement = increment[count - 1];
    return at;
}
} // namespace

//==============================================================================
VoiceSources::VoiceSources() noexcept : gains (waveformGains()) {}

void VoiceSources::prepare (double rate2x, int fadeLength2x) noexcept
{
    for (auto& oscillator : oscillators)
        oscillator.prepare (rate2x);

    // The right oscillators' partners follow the pairs' linking.
    oscillators[0].syncSource = &oscillators[2];
    oscillators[2].syncSource = &oscillators[0];
    linkPairsAndStopSub();
    subOscillator.fadeLength = fadeLength2x;

    for (auto* fade : { &subRoutingFade, &feedbackPositionFade })
        *fade = { 0, fadeLength2x };

    // The noise is drawn three times per base sample, its colour filters tuned to the base rate.
    noise[0].prepare (0.5 * rate2x, 0xA1B2C3D4u);
    noise[1].prepare (0.5 * rate2x, 0xD4C3B2A1u);

    for (auto& blocker : dcBlockers2x)
        blocker.prepare (rate2x, 15.0f);
    sidesLinked = true;
}

// Each pair's second oscillator starts as a copy of its first, and the sub stands still.
void VoiceSources::linkPairsAndStopSub() noexcept
{
    oscillators[1].copyStateFrom (oscillators[0]);
    oscillators[3].copyStateFrom (oscillators[2]);
    oscillatorPairLinked = { true, true };
    updateSyncSources();

    auto& sub = subOscillator;
    sub.phase = sub.phaseIncrement = 0.0f;
    sub.fadeRemaining = 0;
    sub.oldPhase = sub.oldPhaseIncrement = 0.0f;
}

void VoiceSources::reset() noexcept
{
    for (auto& oscillator : oscillators)
        oscillator.reset();
    linkPairsAndStopSub();

    for (auto& generator : noise)
        generator.reset();
    clearSignalState();

    subRoutingFrom = subRoutingCurrent;
    feedbackPostFrom = feedbackPostCurrent;
    subRoutingFade.remaining = feedbackPositionFade.remaining = 0;
    sidesLinked = true;
}

void VoiceSources::clearSignalState() noexcept
{
    for (auto& blocker : dcBlockers2x)
        blocker.reset();
}

//==============================================================================
void VoiceSources::applyWaveforms (const VoiceParameters& parameters) noexcept
{
    const auto w1 = parameters.readInt (osc1Wave);
    const auto w2 = parameters.isFollow() || parameters.readSwitch (reeseLock) ? w1 : parameters.readInt (osc2Wave);

    oscillators[0].setWaveform (w1);
    oscillators[1].setWaveform (w1);
    oscillators[2].setWaveform (w2);
    oscillators[3].setWaveform (w2);

    const auto subWaveform = parameters.readInt (subWave);
    auto& sub = subOscillator;
    sub.mode = parameters.readInt (subMode);
    sub.waveform = subWaveform;
    sub.gain = subWaveform >= 0 && subWaveform < numWaveforms ? gains[subWaveform] : 1.0f;
}

void VoiceSources::takeSettings (const VoiceParameters& parameters, bool fresh) noexcept
{
    applyWaveforms (parameters);

    for (auto& generator : noise)
        generator.setColour (parameters.readInt (noiseColour));

    const auto routing = parameters.readInt (subRouting);
    const auto post = parameters.readSwitch (feedbackPosition);
    if (fresh)
    {
        const auto sync1 = parameters.readSwitch (syncOsc1);
        const auto sync2 = parameters.readSwitch (syncOsc2);
        oscillators[0].syncEnabled = oscillators[1].syncEnabled = sync1;
        oscillators[2].syncEnabled = oscillators[3].syncEnabled = sync2;

        subRoutingCurrent = subRoutingFrom = routing;
        feedbackPostCurrent = feedbackPostFrom = post;
        subRoutingFade.remaining = feedbackPositionFade.remaining = 0;
        return;
    }

    ringMode = parameters.readInt (mode) == (int) OscMixMode::ring;

    if (routing != subRoutingCurrent)
    {
        subRoutingFrom = subRoutingCurrent;
        subRoutingCurrent = routing;
        subRoutingFade.remaining = subRoutingFade.length;
    }

    if (post != feedbackPostCurrent)
    {
        feedbackPostFrom = feedbackPostCurrent;
        feedbackPostCurrent = post;
        feedbackPositionFade.remaining = feedbackPositionFade.length;
    }
}

void VoiceSources::setDcwEnvelope (int pair, const Envelope::Parameters& adsr) noexcept
{
    oscillators[(size_t) (2 * pair)].dcwEnvelope.setParameters (adsr);
    oscillators[(size_t) (2 * pair + 1)].dcwEnvelope.setParameters (adsr);
}

void VoiceSources::noteOn() noexcept
{
    for (auto& oscillator : oscillators)
        oscillator.dcwEnvelope.noteOn();
}

void VoiceSources::noteOff() noexcept
{
    for (auto& oscillator : oscillators)
        oscillator.dcwEnvelope.noteOff();
}

void VoiceSources::restartPhases (float osc2PhaseCycles) noexcept
{
    const auto osc2Phase = osc2PhaseCycles - std::floor (osc2PhaseCycles);
    oscillators[0].restartPhase (0.0f);
    oscillators[1].restartPhase (0.0f);
    oscillators[2].restartPhase (osc2Phase);
    oscillators[3].restartPhase (osc2Phase);

    auto& sub = subOscillator;
    sub.oldPhase = sub.phase;
    sub.oldPhaseIncrement = sub.phaseIncrement;
    sub.oldMode = sub.mode;
    sub.oldWaveform = sub.waveform;
    sub.oldDcw = sub.dcw;
    sub.oldGain = sub.gain;
    sub.fadeRemaining = sub.fadeLength;
    sub.phase = 0.0f;
}

std::array<bool, 2> VoiceSources::heardPairs (size_t i) const noexcept
{
    const auto level1 = segment->controls[cLevel1][i], level2 = segment->controls[cLevel2][i];
    return { level1 != 0.0f && (! ringMode || level2 != 0.0f), level2 != 0.0f && (! ringMode || level1 != 0.0f) };
}

// Noise nobody hears (both its levels 0 all through) is not drawn; the generators move on.
LANTERN_FORCE_INLINE void VoiceSources::drawNoise (int count) noexcept
{
    if (! segment->anyNonZero (cPreNoise, count) && ! segment->anyNonZero (cPostNoise, count))
    {
        for (size_t side = 0; side < 2; ++side)
        {
            noise[side].discard (3 * count);
            out.postNoise[side].fill (0.0f);
            out.noise[side].fill (0.0f);
        }
        return;
    }

    // Each base sample's first draw is heard after the VCA, the other two go into the drive.
    std::array<std::array<float, 3 * controlInterval>, 2> noiseRun;
    NoiseGenerator::fillPair (noise[0], noise[1], noiseRun[0].data(), noiseRun[1].data(), 3 * count);
    for (size_t side = 0; side < 2; ++side)
    {
        for (size_t n = 0; n < (size_t) count; ++n)
        {
            out.postNoise[side][n] = noiseRun[side][3 * n];
            out.noise[side][2 * n] = noiseRun[side][3 * n + 1];
            out.noise[side][2 * n + 1] = noiseRun[side][3 * n + 2];
        }
    }
}

// While a pair is linked only its left oscillator runs, so a right oscillator that syncs to a
// linked pair reads that pair's left one.
void VoiceSources::updateSyncSources() noexcept
{
    for (size_t pair = 0; pair < 2; ++pair)
        oscillators[2 * pair + 1].syncSource = &oscillators[2 * (1 - pair) + (oscillatorPairLinked[1 - pair] ? 0 : 1)];
}

// The right oscillator stood still while linked: it takes over the state it would have, at its
// own frequency.
void VoiceSources::partPair (size_t pair, float rightFrequency) noexcept
{
    auto& right = oscillators[2 * pair + 1];
    right.copyStateFrom (oscillators[2 * pair]);
    right.frequency = rightFrequency;
    oscillatorPairLinked[pair] = false;
    updateSyncSources();
}

std::array<float, 2> VoiceSources::tickPair (int pair, bool heard) noexcept
{
    auto& left = oscillators[(size_t) (2 * pair)];
    auto& right = oscillators[(size_t) (2 * pair + 1)];
    auto& linked = oscillatorPairLinked[(size_t) pair];

    // A linked pair parts where its frequencies differ, or where it syncs to a pair that parted.
    if (linked && (left.frequency != right.frequency || (left.syncEnabled && ! oscillatorPairLinked[(size_t) (1 - pair)])))
        partPair ((size_t) pair, right.frequency);

    if (! heard)
    {
        left.advance();
        if (! linked)
            right.advance();
        return { 0.0f, 0.0f };
    }

    if (linked)
    {
        const auto y = left.tick();
        return { y, y };
    }
    return PdOscillator::tickBoth (left, right);
}

// Every oscillator sample by sample, as a synced one needs: it reads its partner's wrap of the
// same sample.
void VoiceSources::renderTicks (int count, bool applyControls, std::array<int, 2>& partedAt) noexcept
{
    for (int n = 0; n < count; ++n)
    {
        const auto i = (size_t) (segment->position + n);
        if (applyControls)
            applyOscillatorControls (i);

        const auto [heard1, heard2] = heardPairs (i);
        for (int j = 0; j < 2; ++j)
        {
            const auto at = (size_t) (2 * n + j);
            const auto a1 = tickPair (0, heard1);
            const auto a2 = tickPair (1, heard2);
            out.osc1[0][at] = a1[0];
            out.osc1[1][at] = a1[1];
            out.osc2[0][at] = a2[0];
            out.osc2[1][at] = a2[1];
            for (size_t pair = 0; pair < 2; ++pair)
                if (oscillatorPairLinked[pair])
                    partedAt[pair] = (int) at + 1;
        }
    }
}

// Whether the segment's settings can stand for all its samples: both pairs linked on one frequency
// (one oscillator each runs) and nothing synced.
bool VoiceSources::sourcesRunAlone() const noexcept
{
    for (size_t pair = 0; pair < 2; ++pair)
    {
        const auto& left = oscillators[2 * pair];
        if (! oscillatorPairLinked[pair] || left.frequency != oscillators[2 * pair + 1].frequency || left.syncEnabled)
            return false;
    }
    return true;
}

// The oscillators and the sub over a segment whose settings, already handed over, hold and whose
// pairs run alone: the lean form of renderRuns, renderSub and findWhereSidesPart, which a held
// note spends most of its time in.
void VoiceSources::renderSteady (int count) noexcept
{
    const auto& c = segment->controls;
    const auto first = (size_t) segment->position;
    const auto end = 2 * count;
    const auto heard = heardPairs (first);
    for (size_t pair = 0; pair < 2; ++pair)
    {
        auto& into = pair == 0 ? out.osc1 : out.osc2;
        runOscillator (oscillators[2 * pair], into[0].data(), 0, end, heard[pair], nullptr);
        into[1] = into[0];
    }

    // The sub at one level; a sine goes four samples at a time.
    auto& sub = subOscillator;
    const auto level = c[cLevelSub][first];
    auto at = 0;
    if (level != 0.0f && sub.mode == (int) SubMode::sine && sub.fadeRemaining <= 0)
    {
        const auto increment = sub.phaseIncrement;
        const float increments[] = { increment, increment, increment, increment };
        static_assert (std::size (increments) == controlInterval);
        at = renderSubLanes (sub, c[cLevelSub].data() + first, increments, out.subSignal.data(), count,
                             [] (Float4 p) { return cyclesOfFour<true> (p); });
    }
    for (; at < end; ++at)
    {
        out.subSignal[(size_t) at] = level != 0.0f ? level * subShape (sub) : 0.0f;
        advanceSub (sub);
    }

    // Linked pairs give both sides one value: only a panned or noisy patch tells them apart.
    const auto sameNoise = c[cPreNoise][first] == 0.0f, centred = c[cPhaseStereo][first] == 0.0f;
    if (! (centred && sameNoise))
        findWhereSidesPart (count, { end, end });
}

// Whether each oscillator can run over the segment on its own: none syncs (so none reads
// another's wraps on the way), and each pair is heard throughout or not at all.
bool VoiceSources::oscillatorsRunApart (int count) const noexcept
{
    for (const auto& oscillator : oscillators)
        if (oscillator.syncEnabled)
            return false;

    // Which levels are 0 decides who is heard.
    const auto& c = segment->controls;
    const auto* level1 = c[cLevel1].data() + segment->position;
    const auto* level2 = c[cLevel2].data() + segment->position;
    const auto silent1 = level1[0] == 0.0f, silent2 = level2[0] == 0.0f;
    for (int n = 1; n < count; ++n)
        if ((level1[n] == 0.0f) != silent1 || (level2[n] == 0.0f) != silent2)
            return false;
    return true;
}

// Samples [from, to) of one oscillator's run; moving: its settings per base sample of the segment
// (null: they hold). Nobody hears it: it only moves on, and gives silence.
LANTERN_FORCE_INLINE void VoiceSources::runOscillator (PdOscillator& oscillator, float* into, int from, int to, bool heard, const RunSettings* moving) noexcept
{
    const auto samples = to - from;
    if (moving != nullptr)
    {
        const auto k = from / 2;
        const RunSettings its { moving->frequency + k, moving->dcwDepth + k, moving->morph + k, moving->pulseWidth + k };
        if (heard)
            oscillator.tickMovingRun (into + from, samples, its);
        else
            oscillator.advanceMovingRun (samples, its);
    }
    else if (heard)
    {
        oscillator.tickRun (into + from, samples);
    }
    else
    {
        oscillator.advanceRun (samples);
    }

    if (! heard)
        std::fill_n (into + from, samples, 0.0f);
}

// Each oscillator over the segment in turn, with the values ticking them sample by sample gives.
// Moving settings are read where the ramps hold them, and only the last base sample's are handed
// over: each hand-over replaces every setting, and the runs take each sample's from the ramps.
// Settings that hold are handed over at the segment's first sample at most, and the runs keep them.
void VoiceSources::renderRuns (int count, bool applyControls, std::array<int, 2>& partedAt) noexcept
{
    const auto first = (size_t) segment->position;
    const auto heard = heardPairs (first);
    if ((segment->moving & oscillatorControlBits) == 0)
    {
        if (applyControls)
            applyOscillatorControls (first);
        for (size_t pair = 0; pair < 2; ++pair)
            partedAt[pair] = runPair (pair, count, heard[pair], nullptr);
        return;
    }

    handOverOscillatorControls (first + (size_t) (count - 1));
    const auto at = [c = &segment->controls, first] (Control which) { return (*c)[which].data() + first; };
    const RunSettings settings[] = { { at (cOsc1Hz), at (cDcw1), at (cMorph), at (cPw1) },
                                     { at (cOsc1Hz), at (cDcw1), at (cMorph), at (cPw1) },
                                     { at (cOsc2aHz), at (cDcw2), at (cMorph), at (cPw2) },
                                     { at (cOsc2bHz), at (cDcw2), at (cMorph), at (cPw2) } };
    for (size_t pair = 0; pair < 2; ++pair)
        partedAt[pair] = runPair (pair, count, heard[pair], settings + 2 * pair);
}

// One pair over the segment, its left and right oscillator's settings moving (null: they hold).
// A linked pair parts at the first base sample where its frequencies differ, as ticking parts it.
// Returns how many samples the pair stayed linked for.
int VoiceSources::runPair (size_t pair, int count, bool heard, const RunSettings* moving) noexcept
{
    auto& left = oscillators[2 * pair];
    const auto frequencyAt = [&] (size_t side, int n)
    { return moving != nullptr ? moving[side].frequency[n] : oscillators[2 * pair + side].frequency; };

    auto linkedFor = 0;
    if (oscillatorPairLinked[pair])
        while (linkedFor < count && frequencyAt (0, linkedFor) == frequencyAt (1, linkedFor))
            ++linkedFor;

    auto& into = pair == 0 ? out.osc1 : out.osc2;
    if (linkedFor > 0)
    {
        runOscillator (left, into[0].data(), 0, 2 * linkedFor, heard, moving);
        into[1] = into[0];
    }

    if (linkedFor < count)
    {
        if (oscillatorPairLinked[pair])
            partPair (pair, frequencyAt (1, linkedFor));
        for (size_t side = 0; side < 2; ++side)
            runOscillator (oscillators[2 * pair + side], into[side].data(), 2 * linkedFor, 2 * count, heard,
                           moving != nullptr ? moving + side : nullptr);
    }
    return 2 * linkedFor;
}

// Identical input into identical states (a centred patch) gives identical sides: one is computed
// until the first sample that tells them apart. While both pairs are linked they give both sides
// one value. partedAt: the samples each pair was linked for.
LANTERN_FORCE_INLINE void VoiceSources::findWhereSidesPart (int count, std::array<int, 2> partedAt) noexcept
{
    // Linked pairs, centred and without noise: nothing tells the sides apart.
    if (std::min (partedAt[0], partedAt[1]) >= 2 * count && ! segment->anyNonZero (cPreNoise, count)
        && ! segment->anyNonZero (cPhaseStereo, count))
        return;

    const auto& c = segment->controls;
    auto& s = out;
    for (int at = 0; at < std::min (s.firstParted, 2 * count); ++at)
    {
        const auto a = (size_t) at;
        const auto i = (size_t) segment->position + a / 2;
        const auto sameNoise = c[cPreNoise][i] == 0.0f, centred = c[cPhaseStereo][i] == 0.0f;
        const auto surelySame = centred && sameNoise && at < partedAt[0] && at < partedAt[1];
        if (! surelySame
            && ! (s.osc1[0][a] == s.osc1[1][a] && s.osc2[0][a] == s.osc2[1][a] && (sameNoise || s.noise[0][a] == s.noise[1][a]) && centred))
        {
            s.firstParted = at;
            break;
        }
    }
}

// The sub over the segment, its increment and DCW amount taking the ramps' k-th values for the
// samples 2k and 2k + 1 (within a segment that repeats the last, the values handed over before),
// as subShape and advanceSub give it sample by sample. Heard throughout, without a fade and with
// a DCW amount that holds, it reads one shape at all its phases, four at a time.
void VoiceSources::renderSub (int count) noexcept
{
    const auto* subIncrement = segment->controls[cSubIncrement].data() + segment->position;
    const auto* subDcw = segment->controls[cSubDcw].data() + segment->position;
    const auto* level = segment->controls[cLevelSub].data() + segment->position;
    auto& sub = subOscillator;
    auto* signal = out.subSignal.data();

    // A silent sub only moves on. Its silence is written as whole registers, which the lanes of
    // the mix read back.
    if (! segment->anyNonZero (cLevelSub, count))
    {
        out.subSignal.fill (0.0f);
        for (int at = 0; at < 2 * count; ++at)
        {
            sub.phaseIncrement = subIncrement[at / 2];
            advanceSub (sub);
        }
        sub.dcw = subDcw[count - 1];
        return;
    }

    auto lanes = sub.fadeRemaining <= 0;
    for (int n = 0; n < count; ++n)
        lanes = lanes && level[n] != 0.0f && subDcw[n] == subDcw[0];

    int at = 0;
    if (lanes && sub.mode == (int) SubMode::sine)
    {
        at = renderSubLanes (sub, level, subIncrement, signal, count, [] (Float4 p) { return cyclesOfFour<true> (p); });
    }
    else if (lanes && sub.mode == (int) SubMode::pd)
    {
        sub.dcw = subDcw[0];
        refreshSubShape (sub);
        withCosineWaveform (sub.waveform, [&] (auto w)
        {
            const auto gain = Float4 (sub.gain);
            at = renderSubLanes (sub, level, subIncrement, signal, count,
                                 [&shape = sub.shape, gain] (Float4 p) { return valueOf<decltype (w)::value> (shape, p) * gain; });
        });
    }

    for (; at < 2 * count; ++at)
    {
        const auto n = at / 2;
        sub.phaseIncrement = subIncrement[n];
        sub.dcw = subDcw[n];
        signal[at] = level[n] != 0.0f ? level[n] * subShape (sub) : 0.0f;
        advanceSub (sub);
    }
    sub.dcw = subDcw[count - 1];
}

// The sub split between the drive and the clean path, and the feedback's share after the filter,
// with the routing fades.
LANTERN_FORCE_INLINE void VoiceSources::splitSub (int count) noexcept
{
    const auto& c = segment->controls;
    auto& s = out;
    int at = 0;
    if (! subRoutingFade.running() && ! feedbackPositionFade.running())
    {
        // Four samples (two base samples) at a time in lanes.
        const auto* send = c[cSubSend].data() + segment->position;
        const auto clean = subRoutingCurrent == (int) SubRouting::cleanPost;
        const auto postShare = Float4 (feedbackPostCurrent ? 1.0f : 0.0f);
        for (; at + 4 <= 2 * count; at += 4)
        {
            const auto sendNow = clean ? Float4 (0.0f) : Float4 (send[at / 2], send[at / 2], send[at / 2 + 1], send[at / 2 + 1]);
            const auto sub = Float4::load (s.subSignal.data() + at);
            (sendNow * sub).store (s.sendSub.data() + at);
            (sub * (Float4 (1.0f) - sendNow)).store (s.cleanSub.data() + at);
            postShare.store (s.postShare.data() + at);
        }
    }

    for (; at < 2 * count; ++at)
    {
        const auto i = (size_t) (segment->position + at / 2);
        const auto a = (size_t) at;

        const auto sendRaw = c[cSubSend][i];
        auto sendNow = subRoutingCurrent == (int) SubRouting::cleanPost ? 0.0f : sendRaw;
        auto cleanNow = 1.0f - sendNow;
        if (subRoutingFade.running())
        {
            const auto theta = subRoutingFade.angle();
            const auto sendOld = subRoutingFrom == (int) SubRouting::cleanPost ? 0.0f : sendRaw;
            cleanNow = (1.0f - sendOld) * std::cos (theta) + cleanNow * std::sin (theta);
            sendNow = sendNow * std::sin (theta) + sendOld * std::cos (theta);
            --subRoutingFade.remaining;
        }

        auto postShare = feedbackPostCurrent ? 1.0f : 0.0f;
        if (feedbackPositionFade.running())
        {
            const auto theta = feedbackPositionFade.angle();
            postShare = (feedbackPostFrom ? 1.0f : 0.0f) * std::cos (theta) + postShare * std::sin (theta);
            if (--feedbackPositionFade.remaining == 0)
                feedbackPostFrom = feedbackPostCurrent;
        }

        s.sendSub[a] = sendNow * s.subSignal[a];
        s.cleanSub[a] = s.subSignal[a] * cleanNow;
        s.postShare[a] = postShare;
    }
}

// Noise and oscillators mixed per side at their levels (ring: the oscillators multiplied), four
// samples (two base samples) at a time in lanes, each lane with the operations of one sample and
// both sides with the same level lanes.
LANTERN_FORCE_INLINE void VoiceSources::mixSides (int count) noexcept
{
    const auto first = (size_t) segment->position;
    const auto& c = segment->controls;
    const auto* level1 = c[cLevel1].data() + first;
    const auto* level2 = c[cLevel2].data() + first;
    const auto* preNoise = c[cPreNoise].data() + first;
    const auto end = (size_t) (2 * count);

    const auto mix = [this] (auto p, auto l1, auto l2, auto n, auto x1, auto x2) noexcept
    { return ringMode ? p * n + (l2 * x2) * (l1 * x1) : p * n + (l2 * x2 + l1 * x1); };
    const auto lanesOf = [] (const float* values, size_t at)
    { return Float4 (values[at / 2], values[at / 2], values[at / 2 + 1], values[at / 2 + 1]); };

    size_t at = 0;
    for (; at + 4 <= end; at += 4)
    {
        const auto l1 = lanesOf (level1, at), l2 = lanesOf (level2, at), p = lanesOf (preNoise, at);
        for (size_t side = 0; side < 2; ++side)
            mix (p, l1, l2, Float4::load (out.noise[side].data() + at), Float4::load (out.osc1[side].data() + at),
                 Float4::load (out.osc2[side].data() + at))
                .store (out.mixed[side].data() + at);
    }
    for (; at < end; ++at)
        for (size_t side = 0; side < 2; ++side)
            out.mixed[side][at] = mix (preNoise[at / 2], level1[at / 2], level2[at / 2], out.noise[side][at], out.osc1[side][at], out.osc2[side][at]);
}

// The DC blockers over the mix, their states in registers. The right side's stands still while
// the sides are one; it takes over the left's state where they part.
LANTERN_FORCE_INLINE void VoiceSources::blockDc (int count) noexcept
{
    const auto end = 2 * count;
    const auto linkedEnd = sidesLinked ? std::min (out.firstParted, end) : 0;
    dcBlockers2x[0].process (out.mixed[0].data(), linkedEnd);
    if (linkedEnd < end)
    {
        static_assert (std::is_trivially_copyable_v<OnePole>, "a side's state is handed over on the audio thread");
        if (sidesLinked)
            dcBlockers2x[1] = dcBlockers2x[0];
        sidesLinked = false;

        dcBlockers2x[0].process (out.mixed[0].data() + linkedEnd, end - linkedEnd);
        dcBlockers2x[1].process (out.mixed[1].data() + linkedEnd, end - linkedEnd);
    }
}

// Hands one sample's ramped settings to the oscillators and the sub.
void VoiceSources::handOverOscillatorControls (size_t i) noexcept
{
    const auto& c = segment->controls;
    oscillators[0].frequency = oscillators[1].frequency = c[cOsc1Hz][i];
    oscillators[2].frequency = c[cOsc2aHz][i];
    oscillators[3].frequency = c[cOsc2bHz][i];
    subOscillator.phaseIncrement = c[cSubIncrement][i];
    oscillators[0].dcwDepth = oscillators[1].dcwDepth = c[cDcw1][i];
    oscillators[2].dcwDepth = oscillators[3].dcwDepth = c[cDcw2][i];
    for (auto& oscillator : oscillators)
        oscillator.morph = c[cMorph][i];
    subOscillator.dcw = c[cSubDcw][i];
    oscillators[0].pulseWidth = oscillators[1].pulseWidth = c[cPw1][i];
    oscillators[2].pulseWidth = oscillators[3].pulseWidth = c[cPw2][i];
}

void VoiceSources::render (const ControlSegment& controlSegment, int count, bool applyControls) noexcept
{
    segment = &controlSegment;
    out.firstParted = sidesLinked ? 2 * count : 0;
    drawNoise (count);

    // The sub runs on its own after the oscillators, from its ramps.
    if (! applyControls && sourcesRunAlone())
    {
        renderSteady (count);
    }
    else
    {
        std::array<int, 2> partedAt {};
        if (oscillatorsRunApart (count))
            renderRuns (count, applyControls, partedAt);
        else
            renderTicks (count, applyControls, partedAt);
        renderSub (count);
        findWhereSidesPart (count, partedAt);
    }

    splitSub (count);
    mixSides (count);
    blockDc (count);
}

} // namespace lantern::dsp
