#include "dsp/voice/VoiceSources.h"

#include "dsp/FastTrig.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace lantern::dsp
{
using namespace controls;
using namespace params;

namespace
{
// Smoothstep of the progress 1 - remaining/length, in floating point throughout.
float smoothstepProgress (int remaining, int length) noexcept
{
    const auto w = 1.0f - (float) remaining / (float) length;
    return w * w * (3.0f - 2.0f * w);
}

// The sub's sample now, faded from the old shape after a change.
LANTERN_FORCE_INLINE float subShape (SubOscillator& sub) noexcept
{
    const auto pd = sub.mode == (int) SubMode::pd;
    if (pd && (sub.shape.waveform != sub.waveform || sub.shapeDcw != sub.dcw))
    {
        sub.shape = pdWaveShape (sub.waveform, sub.dcw, PdOscillator::maxResonance);
        sub.shapeDcw = sub.dcw;
    }

    const auto s = pd ? pdWaveShapeValue (sub.shape, sub.phase) * sub.gain : sinCycles (sub.phase);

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
        sub.oldPhase += sub.oldPhaseIncrement;
        if (sub.oldPhase >= 1.0f)
            sub.oldPhase -= std::floor (sub.oldPhase);
        --sub.fadeRemaining;
    }

    sub.phase += sub.phaseIncrement;
    if (sub.phase >= 1.0f)
        sub.phase -= std::floor (sub.phase);
}

// count samples of the sub at level (0: silent), as subShape and advanceSub give them in turn; a
// sine without a fade runs four samples at a time.
void renderSub (SubOscillator& sub, float level, float* out, int count) noexcept
{
    int at = 0;
    if (level != 0.0f && sub.mode == (int) SubMode::sine && sub.fadeRemaining <= 0)
    {
        for (; at + 4 <= count; at += 4)
        {
            // The phases gathered in registers: a vector load of four fresh scalar stores would
            // wait for them to leave the store buffer.
            float phases[4];
            for (auto& phase : phases)
            {
                phase = sub.phase;
                advanceSub (sub);
            }
            (Float4 (level) * cyclesOfFour<true> (Float4 (phases[0], phases[1], phases[2], phases[3]))).store (out + at);
        }
    }
    for (; at < count; ++at)
    {
        out[at] = level != 0.0f ? level * subShape (sub) : 0.0f;
        advanceSub (sub);
    }
}

} // namespace

//==============================================================================
VoiceSources::VoiceSources() noexcept : gains (waveformGains()) {}

void VoiceSources::prepare (double rate2x, int fadeLength2x) noexcept
{
    for (auto& oscillator : oscillators)
        oscillator.prepare (rate2x);

    oscillators[0].syncSource = &oscillators[2];
    oscillators[2].syncSource = &oscillators[0];
    oscillators[1].syncSource = &oscillators[3];
    oscillators[3].syncSource = &oscillators[1];
    oscillators[1].copyStateFrom (oscillators[0]);
    oscillators[3].copyStateFrom (oscillators[2]);
    oscillatorPairLinked = { true, true };
    updateSyncSources();

    auto& sub = subOscillator;
    sub.sampleRate = rate2x;
    sub.inverseSampleRate = rate2x > 0.0 ? (float) (1.0 / rate2x) : 0.0f;
    sub.phase = sub.phaseIncrement = 0.0f;
    sub.fadeRemaining = 0;
    sub.oldPhase = sub.oldPhaseIncrement = 0.0f;
    sub.fadeLength = fadeLength2x;

    for (auto* fade : { &subRoutingFade, &feedbackPositionFade })
        *fade = { 0, fadeLength2x };

    // The noise is drawn three times per base sample, its colour filters tuned to the base rate.
    noise[0].prepare (0.5 * rate2x, 0xA1B2C3D4u);
    noise[1].prepare (0.5 * rate2x, 0xD4C3B2A1u);

    for (auto& blocker : dcBlockers2x)
        blocker.prepare (rate2x, 15.0f);
    sidesLinked = true;
}

void VoiceSources::reset() noexcept
{
    for (auto& oscillator : oscillators)
        oscillator.reset();
    oscillators[1].copyStateFrom (oscillators[0]);
    oscillators[3].copyStateFrom (oscillators[2]);
    oscillatorPairLinked = { true, true };
    updateSyncSources();

    auto& sub = subOscillator;
    sub.phase = sub.phaseIncrement = 0.0f;
    sub.fadeRemaining = 0;
    sub.oldPhase = sub.oldPhaseIncrement = 0.0f;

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

// Base sample n of the segment: its noise after the filter, and its two samples of noise into the filter.
LANTERN_FORCE_INLINE void VoiceSources::takeNoise (int n, const NoiseRuns& noiseRun) noexcept
{
    for (size_t side = 0; side < 2; ++side)
    {
        out.postNoise[side][(size_t) n] = noiseRun[side][(size_t) (3 * n)];
        out.noise[side][(size_t) (2 * n)] = noiseRun[side][(size_t) (3 * n + 1)];
        out.noise[side][(size_t) (2 * n + 1)] = noiseRun[side][(size_t) (3 * n + 2)];
    }
}

std::array<bool, 2> VoiceSources::heardPairs (size_t i) const noexcept
{
    const auto level1 = segment->controls[cLevel1][i], level2 = segment->controls[cLevel2][i];
    return { level1 != 0.0f && (! ringMode || level2 != 0.0f), level2 != 0.0f && (! ringMode || level1 != 0.0f) };
}

void VoiceSources::render (const ControlSegment& controlSegment, int count, bool applyControls) noexcept
{
    segment = &controlSegment;
    renderSources (count, applyControls);
    mixSources (count, ! applyControls);
}

// While a pair is linked only its left oscillator runs, so a right oscillator that syncs to a
// linked pair reads that pair's left one.
void VoiceSources::updateSyncSources() noexcept
{
    for (size_t pair = 0; pair < 2; ++pair)
        oscillators[2 * pair + 1].syncSource = &oscillators[2 * (1 - pair) + (oscillatorPairLinked[1 - pair] ? 0 : 1)];
}

std::array<float, 2> VoiceSources::tickPair (int pair, bool heard) noexcept
{
    auto& left = oscillators[(size_t) (2 * pair)];
    auto& right = oscillators[(size_t) (2 * pair + 1)];
    auto& linked = oscillatorPairLinked[(size_t) pair];

    if (linked)
    {
        if (left.frequency == right.frequency && (! left.syncEnabled || oscillatorPairLinked[(size_t) (1 - pair)]))
        {
            if (! heard)
            {
                left.advance();
                return { 0.0f, 0.0f };
            }

            const auto y = left.tick();
            return { y, y };
        }

        // The right oscillator stood still while linked: it takes over the state it would have.
        const auto frequency = right.frequency;
        right.copyStateFrom (left);
        right.frequency = frequency;
        linked = false;
        updateSyncSources();
    }

    if (! heard)
    {
        left.advance();
        right.advance();
        return { 0.0f, 0.0f };
    }

    return PdOscillator::tickBoth (left, right);
}

// Oscillators, sub and noise for count base samples: twice as many samples of each.
void VoiceSources::renderSources (int count, bool applyControls) noexcept
{
    const auto& c = segment->controls;
    auto& s = out;
    s.firstParted = sidesLinked ? 2 * count : 0;

    // Noise nobody hears (both its levels 0 all through) is not drawn; the generators move on.
    NoiseRuns noiseRun;
    const auto noiseHeard = segment->anyNonZero (cPreNoise, count) || segment->anyNonZero (cPostNoise, count);
    if (noiseHeard)
    {
        NoiseGenerator::fillPair (noise[0], noise[1], noiseRun[0].data(), noiseRun[1].data(), 3 * count);
    }
    else
    {
        NoiseGenerator::discardPair (noise[0], noise[1], 3 * count);
        for (auto& run : noiseRun)
            std::fill_n (run.data(), 3 * count, 0.0f);
    }

    if (! applyControls && sourcesRunAlone())
    {
        renderSteadySources (count, noiseRun);
        return;
    }

    if (applyControls && sourcesRunApart (count))
    {
        renderMovingSources (count, noiseRun);
        return;
    }

    // The sub runs on its own after the oscillators, with the settings each base sample handed it.
    std::array<float, controlInterval> subIncrement, subDcw;
    for (int n = 0; n < count; ++n)
    {
        const auto i = (size_t) (segment->position + n);
        if (applyControls)
            applyOscillatorControls (i);
        subIncrement[(size_t) n] = subOscillator.phaseIncrement;
        subDcw[(size_t) n] = subOscillator.dcw;

        takeNoise (n, noiseRun);
        const auto [heard1, heard2] = heardPairs (i);
        const auto sameNoise = c[cPreNoise][i] == 0.0f, centred = c[cPhaseStereo][i] == 0.0f;

        for (int j = 0; j < 2; ++j)
        {
            const auto at = (size_t) (2 * n + j);
            const auto a1 = tickPair (0, heard1);
            const auto a2 = tickPair (1, heard2);
            s.osc1[0][at] = a1[0];
            s.osc1[1][at] = a1[1];
            s.osc2[0][at] = a2[0];
            s.osc2[1][at] = a2[1];

            // Identical input into identical states (a centred patch) gives identical sides: one is
            // computed until the first sample that tells them apart. Linked pairs give both sides one value.
            const auto surelySame = centred && sameNoise && oscillatorPairLinked[0] && oscillatorPairLinked[1];
            if ((int) at < s.firstParted && ! surelySame
                && ! (a1[0] == a1[1] && a2[0] == a2[1] && (sameNoise || s.noise[0][at] == s.noise[1][at]) && centred))
                s.firstParted = (int) at;
        }
    }

    renderMovingSub (count, subIncrement.data(), subDcw.data());
}

// Whether each source can run over the segment on its own: both oscillator pairs linked on one
// frequency (one oscillator each ticks) and nothing synced to a wrap another one makes meanwhile.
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

// renderSources for a segment whose settings hold and whose sources run alone: each source over
// the segment in turn, the same values the sample-by-sample loop gives. Out of line, so the loop
// keeps its own code.
LANTERN_NO_INLINE
void VoiceSources::renderSteadySources (int count, const NoiseRuns& noiseRun) noexcept
{
    const auto& c = segment->controls;
    auto& s = out;
    const auto first = (size_t) segment->position;
    const auto end = 2 * count;

    for (int n = 0; n < count; ++n)
        takeNoise (n, noiseRun);

    const auto levelSub = c[cLevelSub][first];
    const auto heard = heardPairs (first);
    std::array<std::array<float, SegmentSignals::size>, 2>* outputs[] = { &s.osc1, &s.osc2 };
    for (size_t pair = 0; pair < 2; ++pair)
    {
        auto& oscillator = oscillators[2 * pair];
        auto& out = *outputs[pair];
        if (heard[pair])
        {
            oscillator.tickRun (out[0].data(), end);
        }
        else
        {
            oscillator.advanceRun (end);
            std::fill_n (out[0].data(), end, 0.0f);
        }
        std::copy_n (out[0].data(), end, out[1].data());
    }

    renderSub (subOscillator, levelSub, s.subSignal.data(), end);

    // The sides part where they first differ, as the loop finds it.
    const auto sameNoise = c[cPreNoise][first] == 0.0f, centred = c[cPhaseStereo][first] == 0.0f;
    if (! (centred && sameNoise))
    {
        for (int at = 0; at < std::min (s.firstParted, end); ++at)
        {
            const auto a = (size_t) at;
            if (! (s.osc1[0][a] == s.osc1[1][a] && s.osc2[0][a] == s.osc2[1][a]
                   && (sameNoise || s.noise[0][a] == s.noise[1][a]) && centred))
            {
                s.firstParted = at;
                break;
            }
        }
    }
}

// Whether each oscillator can run over the segment on its own while its settings move: none syncs
// (so none reads another's wraps on the way), and each pair is heard throughout or not at all.
bool VoiceSources::sourcesRunApart (int count) const noexcept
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

// renderSources for a segment whose oscillator settings move but whose oscillators run apart:
// each source over the segment in turn, taking the settings of each base sample, with the same
// values the sample-by-sample loop gives. A linked pair parts at the first base sample where its
// frequencies differ, as the loop parts it. Out of line, so the loop keeps its own code.
LANTERN_NO_INLINE
void VoiceSources::renderMovingSources (int count, const NoiseRuns& noiseRun) noexcept
{
    const auto& c = segment->controls;
    auto& s = out;
    const auto first = (size_t) segment->position;
    const auto end = 2 * count;

    // Moving settings are read where the ramps hold them, and only the last base sample's are
    // handed over: each hand-over replaces every setting, and the runs take each sample's from the
    // ramps. Settings that hold are handed over at the segment's first sample at most, so they are
    // gathered from the oscillators.
    using Settings = PdOscillator::MovingSettings;
    std::array<Settings, 4> settings;
    const float* subIncrement;
    const float* subDcw;
    struct Held
    {
        std::array<float, controlInterval> frequency, dcwDepth, morph, pulseWidth;
    };
    std::array<Held, 4> held;
    std::array<float, controlInterval> heldSubIncrement, heldSubDcw;

    if ((segment->moving & oscillatorControlBits) != 0)
    {
        handOverOscillatorControls (first + (size_t) (count - 1));
        const auto at = [&c, first] (Control which) { return c[which].data() + first; };
        settings[0] = { at (cOsc1Hz), at (cDcw1), at (cMorph), at (cPw1) };
        settings[1] = settings[0];
        settings[2] = { at (cOsc2aHz), at (cDcw2), at (cMorph), at (cPw2) };
        settings[3] = { at (cOsc2bHz), at (cDcw2), at (cMorph), at (cPw2) };
        subIncrement = at (cSubIncrement);
        subDcw = at (cSubDcw);
    }
    else
    {
        applyOscillatorControls (first);
        for (size_t o = 0; o < 4; ++o)
        {
            const auto& oscillator = oscillators[o];
            held[o].frequency.fill (oscillator.frequency);
            held[o].dcwDepth.fill (oscillator.dcwDepth);
            held[o].morph.fill (oscillator.morph);
            held[o].pulseWidth.fill (oscillator.pulseWidth);
            settings[o] = { held[o].frequency.data(), held[o].dcwDepth.data(), held[o].morph.data(), held[o].pulseWidth.data() };
        }
        heldSubIncrement.fill (subOscillator.phaseIncrement);
        heldSubDcw.fill (subOscillator.dcw);
        subIncrement = heldSubIncrement.data();
        subDcw = heldSubDcw.data();
    }

    for (int n = 0; n < count; ++n)
        takeNoise (n, noiseRun);

    const auto heard = heardPairs (first);
    std::array<std::array<float, SegmentSignals::size>, 2>* outputs[] = { &s.osc1, &s.osc2 };
    std::array<int, 2> partedAt {};
    for (size_t pair = 0; pair < 2; ++pair)
    {
        auto& left = oscillators[2 * pair];
        auto& right = oscillators[2 * pair + 1];
        const auto& leftSettings = settings[2 * pair];
        const auto& rightSettings = settings[2 * pair + 1];
        auto& out = *outputs[pair];

        auto linkedFor = 0;
        if (oscillatorPairLinked[pair])
            while (linkedFor < count && leftSettings.frequency[linkedFor] == rightSettings.frequency[linkedFor])
                ++linkedFor;
        partedAt[pair] = 2 * linkedFor;

        const auto from = [] (const Settings& its, int n) -> Settings
        { return { its.frequency + n, its.dcwDepth + n, its.morph + n, its.pulseWidth + n }; };
        const auto run = [&] (PdOscillator& oscillator, float* into, int start, const Settings& its)
        {
            if (heard[pair])
                oscillator.tickMovingRun (into + 2 * start, 2 * (count - start), from (its, start));
            else
                oscillator.advanceMovingRun (2 * (count - start), from (its, start));
        };

        if (linkedFor > 0)
        {
            if (heard[pair])
                left.tickMovingRun (out[0].data(), 2 * linkedFor, leftSettings);
            else
                left.advanceMovingRun (2 * linkedFor, leftSettings);
            std::copy_n (out[0].data(), 2 * linkedFor, out[1].data());
        }

        if (linkedFor < count)
        {
            if (oscillatorPairLinked[pair])
            {
                // The right oscillator stood still while linked: it takes over the state it would have.
                right.copyStateFrom (left);
                right.frequency = rightSettings.frequency[linkedFor];
                oscillatorPairLinked[pair] = false;
                updateSyncSources();
            }
            run (left, out[0].data(), linkedFor, leftSettings);
            run (right, out[1].data(), linkedFor, rightSettings);
        }

        if (! heard[pair])
            for (auto& side : out)
                std::fill_n (side.data(), end, 0.0f);
    }

    renderMovingSub (count, subIncrement, subDcw);

    // The sides part where they first differ, as the loop finds it.
    for (int at = 0; at < std::min (s.firstParted, end); ++at)
    {
        const auto a = (size_t) at;
        const auto i = first + a / 2;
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

// The sub over the segment, its increment and DCW amount taking the k-th values for the samples 2k
// and 2k + 1, as subShape and advanceSub give it sample by sample. Without a fade and with a DCW
// amount that holds it reads one shape at all its phases, four at a time.
void VoiceSources::renderMovingSub (int count, const float* subIncrement, const float* subDcw) noexcept
{
    const auto& c = segment->controls;
    auto& s = out;
    const auto first = (size_t) segment->position;
    const auto end = 2 * count;

    auto& sub = subOscillator;
    if (! segment->anyNonZero (cLevelSub, count))
    {
        for (int at = 0; at < end; ++at)
        {
            sub.phaseIncrement = subIncrement[(size_t) (at / 2)];
            sub.dcw = subDcw[(size_t) (at / 2)];
            s.subSignal[(size_t) at] = 0.0f;
            advanceSub (sub);
        }
        return;
    }

    // The values at each base sample's level, as subShape's value (its gain in the pd mode) times
    // the level gives them; four at a time in lanes, so that the mix reads whole registers back.
    const auto storeSubSignal = [&] (const float* values, bool pd)
    {
        const auto gain = sub.gain;
        const auto* level = c[cLevelSub].data() + first;
        int at = 0;
        for (; at + 4 <= end; at += 4)
        {
            const Float4 levels (level[at / 2], level[at / 2], level[at / 2 + 1], level[at / 2 + 1]);
            const auto v = Float4::load (values + at);
            laneSelect (levels == Float4 (0.0f), Float4 (0.0f), levels * (pd ? v * Float4 (gain) : v))
                .store (s.subSignal.data() + at);
        }
        for (; at < end; ++at)
        {
            const auto levelSub = level[at / 2];
            s.subSignal[(size_t) at] = levelSub != 0.0f ? levelSub * (pd ? values[at] * gain : values[at]) : 0.0f;
        }
    };

    const auto pd = sub.mode == (int) SubMode::pd;
    auto shapeHolds = sub.fadeRemaining <= 0;
    for (int n = 1; n < count && shapeHolds && pd; ++n)
        shapeHolds = subDcw[(size_t) n] == subDcw[0];

    if (! shapeHolds)
    {
        for (int at = 0; at < end; ++at)
        {
            const auto n = (size_t) (at / 2);
            sub.phaseIncrement = subIncrement[n];
            sub.dcw = subDcw[n];
            const auto levelSub = c[cLevelSub][first + n];
            s.subSignal[(size_t) at] = levelSub != 0.0f ? levelSub * subShape (sub) : 0.0f;
            advanceSub (sub);
        }
        return;
    }

    sub.dcw = subDcw[(size_t) (count - 1)];
    if (pd && (sub.shape.waveform != sub.waveform || sub.shapeDcw != sub.dcw))
    {
        sub.shape = pdWaveShape (sub.waveform, sub.dcw, PdOscillator::maxResonance);
        sub.shapeDcw = sub.dcw;
    }

    alignas (16) std::array<float, SegmentSignals::size> values;
    sub.phaseIncrement = subIncrement[(size_t) (count - 1)];
    if (pd)
    {
        pdWaveShapeRun (sub.shape, sub.phase, subIncrement, values.data(), end);
        storeSubSignal (values.data(), true);
        return;
    }

    // advanceSub without a fade, the phase in a register.
    alignas (16) std::array<float, SegmentSignals::size> phases {};
    auto x = sub.phase;
    for (int at = 0; at < end; ++at)
    {
        phases[(size_t) at] = x;
        x += subIncrement[(size_t) (at / 2)];
        if (x >= 1.0f)
            x -= std::floor (x);
    }
    sub.phase = x;

    for (size_t at = 0; at < SegmentSignals::size; at += 4)
        cyclesOfFour<true> (Float4::load (phases.data() + at)).store (values.data() + at);
    storeSubSignal (values.data(), false);
}

// Noise, oscillators and sub mixed per side, with the routing fades of the sub and the feedback.
void VoiceSources::mixSources (int count, bool flat) noexcept
{
    const auto& c = segment->controls;
    auto& s = out;
    if (! subRoutingFade.running() && ! feedbackPositionFade.running())
    {
        if (flat)
            mixSourcesWithoutFades<true> (count);
        else
            mixSourcesWithoutFades<false> (count);
    }
    else
    {
        for (int at = 0; at < 2 * count; ++at)
        {
            const auto i = (size_t) (segment->position + at / 2);
            const auto a = (size_t) at;
            const auto level1 = c[cLevel1][i], level2 = c[cLevel2][i], preNoise = c[cPreNoise][i];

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

            for (size_t side = 0; side < (at < s.firstParted ? 1u : 2u); ++side)
                s.mixed[side][a] = preNoise * s.noise[side][a]
                                 + (ringMode ? (level2 * s.osc2[side][a]) * (level1 * s.osc1[side][a])
                                             : level2 * s.osc2[side][a] + level1 * s.osc1[side][a]);
        }
    }

    // The DC blockers over the runs, their states in registers. The right side's stands still
    // while the sides are one; it takes over the left's state where they part.
    const auto end = 2 * count;
    const auto linkedEnd = sidesLinked ? std::min (s.firstParted, end) : 0;
    dcBlockers2x[0].process (s.mixed[0].data(), linkedEnd);
    if (linkedEnd < end)
    {
        static_assert (std::is_trivially_copyable_v<OnePole>, "a side's state is handed over on the audio thread");
        if (sidesLinked)
            dcBlockers2x[1] = dcBlockers2x[0];
        sidesLinked = false;

        dcBlockers2x[0].process (s.mixed[0].data() + linkedEnd, end - linkedEnd);
        dcBlockers2x[1].process (s.mixed[1].data() + linkedEnd, end - linkedEnd);
    }
}

// mixSources with no routing fade running: each array in one pass, a base sample's settings
// serving its two samples (flat: the segment's first settings serving all).
template <bool flat>
void VoiceSources::mixSourcesWithoutFades (int count) noexcept
{
    const auto base = [] (size_t a) { return flat ? 0 : a / 2; };
    const auto& c = segment->controls;
    auto& s = out;
    const auto first = (size_t) segment->position;
    // Flat settings run the whole arrays, a trip count the compiler knows; what lies past the
    // segment is never read.
    const auto end = flat ? SegmentSignals::size : (size_t) (2 * count);
    const auto postShare = feedbackPostCurrent ? 1.0f : 0.0f;
    const auto clean = subRoutingCurrent == (int) SubRouting::cleanPost;

    const auto* send = c[cSubSend].data() + first;
    const auto* level1 = c[cLevel1].data() + first;
    const auto* level2 = c[cLevel2].data() + first;
    const auto* preNoise = c[cPreNoise].data() + first;

    // Moving settings: four samples (two base samples) at a time in lanes, each lane with the
    // operations of one sample; a base sample's values fill two lanes.
    const auto lanesOf = [] (const float* values, size_t a) { return Float4 (values[a / 2], values[a / 2], values[a / 2 + 1], values[a / 2 + 1]); };
    const auto parted = (size_t) std::clamp (s.firstParted, 0, 2 * count);
    size_t a = 0, mixedUpTo = 0;
    if constexpr (! flat)
    {
        const auto splitSubFour = [&] (size_t at)
        {
            const auto sendNow = clean ? Float4 (0.0f) : lanesOf (send, at);
            const auto sub = Float4::load (s.subSignal.data() + at);
            (sendNow * sub).store (s.sendSub.data() + at);
            (sub * (Float4 (1.0f) - sendNow)).store (s.cleanSub.data() + at);
            Float4 (postShare).store (s.postShare.data() + at);
        };

        // Sides parted from the start: both in one pass, each group's settings in lanes once.
        if (parted == 0)
        {
            for (; a + 4 <= end; a += 4)
            {
                splitSubFour (a);
                const auto l1 = lanesOf (level1, a), l2 = lanesOf (level2, a), p = lanesOf (preNoise, a);
                for (size_t side = 0; side < 2; ++side)
                {
                    const auto n = Float4::load (s.noise[side].data() + a);
                    const auto x1 = Float4::load (s.osc1[side].data() + a), x2 = Float4::load (s.osc2[side].data() + a);
                    const auto y = ringMode ? p * n + (l2 * x2) * (l1 * x1) : p * n + (l2 * x2 + l1 * x1);
                    y.store (s.mixed[side].data() + a);
                }
            }
            if (a == end)
                return;
            mixedUpTo = a;
        }

        for (; a + 4 <= end; a += 4)
            splitSubFour (a);
    }
    for (; a < end; ++a)
    {
        const auto sendNow = clean ? 0.0f : send[base (a)];
        s.sendSub[a] = sendNow * s.subSignal[a];
        s.cleanSub[a] = s.subSignal[a] * (1.0f - sendNow);
        s.postShare[a] = postShare;
    }

    // Whatever the joint pass left: a tail, or sides that are one up to where they part.
    for (size_t side = 0; side < (parted < (size_t) (2 * count) ? 2u : 1u); ++side)
    {
        const auto* noiseIn = s.noise[side].data();
        const auto* osc1 = s.osc1[side].data();
        const auto* osc2 = s.osc2[side].data();
        auto* mixed = s.mixed[side].data();
        const auto start = flat ? 0 : side == 0 ? mixedUpTo : std::max (parted, mixedUpTo);
        const auto one = [&] (size_t at)
        {
            mixed[at] = ringMode ? preNoise[base (at)] * noiseIn[at] + (level2[base (at)] * osc2[at]) * (level1[base (at)] * osc1[at])
                                 : preNoise[base (at)] * noiseIn[at] + (level2[base (at)] * osc2[at] + level1[base (at)] * osc1[at]);
        };

        if constexpr (flat)
        {
            if (ringMode)
                for (auto at = start; at < end; ++at)
                    mixed[at] = preNoise[0] * noiseIn[at] + (level2[0] * osc2[at]) * (level1[0] * osc1[at]);
            else
                for (auto at = start; at < end; ++at)
                    mixed[at] = preNoise[0] * noiseIn[at] + (level2[0] * osc2[at] + level1[0] * osc1[at]);
        }
        else
        {
            auto at = start;
            for (; at < end && (at & 3) != 0; ++at)
                one (at);
            for (; at + 4 <= end; at += 4)
            {
                const auto n = Float4::load (noiseIn + at), x1 = Float4::load (osc1 + at), x2 = Float4::load (osc2 + at);
                const auto l1 = lanesOf (level1, at), l2 = lanesOf (level2, at), p = lanesOf (preNoise, at);
                const auto y = ringMode ? p * n + (l2 * x2) * (l1 * x1) : p * n + (l2 * x2 + l1 * x1);
                y.store (mixed + at);
            }
            for (; at < end; ++at)
                one (at);
        }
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
} // namespace lantern::dsp
