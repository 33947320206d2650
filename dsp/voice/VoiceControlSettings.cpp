#include "dsp/voice/VoiceControl.h"

#include "dsp/voice/ControlMath.h"

#include <algorithm>
#include <cmath>

// What each evaluation of the control unit works out from the sources, the matrix and the
// smoothers: the segment's end values, the multiband drive's and the voice effects' settings.
namespace lantern::dsp
{
using namespace controls;
using namespace params;
using namespace controlMath;

// Settings the evaluations read directly, taken once per chunk (and at a fresh segment).
void VoiceControl::readChunkSettings() noexcept
{
    reeseLocked = readSwitch (reeseLock);
    subOctaves = read (subSemitone) / 12.0f + (float) (readInt (subOctave) - 2) + read (subFine) / 1200.0f;
    multibandEnabled = readSwitch (mbdEnable);
    multibandModeChoices = { readInt (mbdLowMode), readInt (mbdMidMode), readInt (mbdHighMode) };
    inverseRate = sampleRate > 0.0 ? (float) (1.0 / sampleRate) : 0.0f;
    inverseRate2x = sampleRate > 0.0 ? (float) (0.5 / sampleRate) : 0.0f;
}

void VoiceControl::evaluateControl (ControlValues& out, bool held) noexcept
{
    const auto rateKnob = smoothers[sLfoRate].getCurrentValue();
    updateLfoRate (std::clamp (rateKnob + lfoRateOffset, 0.001f, 200.0f), rateKnob, smoothers[sLfoPhase].getCurrentValue());

    gatherSources (false);
    applyMatrix();
    pitchControls (out, held);
    toneControls (out, held);
    driveAndFilterControls (out, held);
    multibandControls (held);
    effectControlsPending = true;
}

// Every source, or (during an evaluation) those whose value may be read: the LFO's and the beat's
// sines only when a route reads them.
void VoiceControl::gatherSources (bool everySource) noexcept
{
    const auto depth = std::clamp (smoothers[sLfoDepth].getCurrentValue() + lfoDepthOffset, 0.0f, 1.0f);
    const auto set = [this] (ModSource s, float value) { sources[(size_t) toInt (s)] = value; };

    set (ModSource::velocity, velocity);
    set (ModSource::key, keyValue);
    set (ModSource::modWheel, smoothers[sModWheel].getCurrentValue());
    set (ModSource::aftertouch, smoothers[sAftertouch].getCurrentValue());
    if (everySource || matrix.readsLfo())
        set (ModSource::lfo1, depth * lfoReading());
    set (ModSource::dcwEnvOsc1, dcwEnvelope1.getLevel());
    set (ModSource::dcwEnvOsc2, dcwEnvelope2.getLevel());
    set (ModSource::filterEnv, filterEnvelope.getLevel());
    set (ModSource::ampEnv, ampEnvelope.getLevel());
    set (ModSource::noteRandom, noteRandom);
    set (ModSource::smoothRandom, smoothRandom);
    if (everySource || matrix.readsBeat())
        set (ModSource::beatPhase, beatReading());
}

void VoiceControl::applyMatrix() noexcept
{
    using D = ModDestination;
    matrix.run (sources);
    const auto& t = matrix.getTargets();

    if (followMode)
        matrix.copyFollowRoutes();

    osc2PhaseOffsetMod = t.sum (D::osc2Phase);
    std::copy_n (t.sums.begin() + toInt (D::osc1DcwAttack), envelopeOffsets.size(), envelopeOffsets.begin());

    // The LFO takes its rate and depth offsets into the next evaluation.
    const auto rateKnob = smoothers[sLfoRate].getCurrentValue();
    const auto depthKnob = smoothers[sLfoDepth].getCurrentValue();
    lfoRateOffset = (t.hasAbsolute (D::lfo1Rate) ? 0.05f * std::pow (400.0f, t.absolute (D::lfo1Rate)) - rateKnob : 0.0f) + t.sum (D::lfo1Rate);
    lfoDepthOffset = (t.hasAbsolute (D::lfo1Depth) ? t.absolute (D::lfo1Depth) - depthKnob : 0.0f) + t.sum (D::lfo1Depth);
}

void VoiceControl::pitchControls (ControlValues& out, bool held) noexcept
{
    using D = ModDestination;
    auto& sm = smoothers;
    const auto& t = matrix.getTargets();
    const auto inverseFs = inverseRate;
    const auto exp2Of = [] (float x) { return std::exp2 (x); };

    // The note's and the second oscillator's frequencies stand in a held evaluation while the glide
    // has arrived and no route reaches them; the drift and the transpositions are applied afresh.
    constexpr auto frequencyRoutes = std::uint64_t { 1 } << toInt (D::pitch) | std::uint64_t { 1 } << toInt (D::reeseSpread)
                                   | std::uint64_t { 1 } << toInt (D::reeseBeat) | std::uint64_t { 1 } << toInt (D::osc2Detune)
                                   | std::uint64_t { 1 } << toInt (D::osc2DetuneHz);
    if (! held || ! (glidedNote == noteFrequencies.glidedNote) || matrix.routesAny (frequencyRoutes))
    {
        const auto bend = sm[sPitchBend].getCurrentValue() + t.sum (D::pitch);
        const auto f0 = 440.0f * noteRatioMemo ((glidedNote - 69.0f) * (1.0f / 12.0f), exp2Of)
                      * bendRatioMemo (bend, [] (float x) { return semitoneRatio (x); });

        const auto spread = std::clamp (sm[sStereoWidth].getCurrentValue() + sm[sReeseSpread].getCurrentValue() + t.sum (D::reeseSpread), 0.0f, 1.0f);
        const auto mirror = 1.0f - 2.0f * spread;
        const auto beat = std::clamp (sm[sReeseBeat].getCurrentValue() + t.sum (D::reeseBeat), 0.0f, 40.0f);
        float f2a, f2b;

        if (hzDetune)
        {
            const auto d = (t.hasAbsolute (D::osc2DetuneHz) ? 40.0f * t.absolute (D::osc2DetuneHz) - 20.0f : sm[sOsc2DetuneHz].getCurrentValue())
                         + t.sum (D::osc2DetuneHz) + beat;
            f2a = f0 + d;
            f2b = f0 + mirror * d;
        }
        else
        {
            const auto c = ((t.hasAbsolute (D::osc2Detune) ? 200.0f * t.absolute (D::osc2Detune) - 100.0f : sm[sOsc2Detune].getCurrentValue())
                            + t.sum (D::osc2Detune)) / 1200.0f;
            f2a = f0 * detuneRatioMemo (c, exp2Of) + beat;
            f2b = f0 * mirrorRatioMemo (mirror * c, exp2Of) + mirror * beat;
        }

        beatIncrement = std::abs (f2a - f2b) * inverseFs;
        noteFrequencies = { glidedNote, f0, f2a, f2b };
    }

    const auto f0 = noteFrequencies.f0, f2a = noteFrequencies.f2a, f2b = noteFrequencies.f2b;

    const auto driftAmount = updateDriftRunning();
    const auto driftRatio = driftRunning ? std::exp2 (driftValue * std::min (driftAmount, 1.0f) * (60.0f / 1200.0f)) : 1.0f;

    const auto r1 = semitoneRatio (sm[sOsc1Pitch].getCurrentValue() + t.sum (D::osc1Semi));
    const auto r2 = semitoneRatio (sm[sOsc2Pitch].getCurrentValue() + t.sum (D::osc2Semi));
    out[cOsc1Hz] = r1 * f0 / driftRatio;
    // Detune, beat and the mirror may push the second pair below 0 Hz; an oscillator's phase runs
    // forwards only (a backwards one would leave its cycle and its shapes' windows would grow
    // without bound), so such an oscillator stands still at 0 Hz.
    out[cOsc2aHz] = r2 * std::max (f2a, 0.0f) * driftRatio;
    out[cOsc2bHz] = r2 * std::max (f2b, 0.0f) * driftRatio;

    const auto subRatio = subRatioMemo (subOctaves, exp2Of);
    out[cSubIncrement] = subRatio * f0 * (0.5f * inverseFs);
}

// The drift moves only while its amount is above 0.
float VoiceControl::updateDriftRunning() noexcept
{
    using D = ModDestination;
    const auto& t = matrix.getTargets();
    const auto amount = (t.hasAbsolute (D::drift) ? t.absolute (D::drift) : smoothers[sDrift].getCurrentValue()) + t.sum (D::drift);
    driftRunning = ! (amount < 0.0f || std::min (amount, 1.0f) == 0.0f);
    return amount;
}

// A route adds up to 60 dB; the sum may not lift a level above its parameter's maximum (scale +
// offset dB), or one route would make a level dangerous. Downwards a route keeps its full range.
float VoiceControl::routedLevel (ModDestination d, Smoother s, float scale, float offset) const noexcept
{
    const auto& t = matrix.getTargets();
    const auto base = t.hasAbsolute (d) ? gainFromDb (scale * t.absolute (d) + offset) : smoothers[(size_t) s].getCurrentValue();
    const auto sum = t.sum (d);
    return sum != 0.0f ? std::min (base * gainFromDb (sum), gainFromDb (scale + offset)) : base;
}

float VoiceControl::routedUnit (ModDestination d, Smoother s) const noexcept
{
    const auto& t = matrix.getTargets();
    return std::clamp ((t.hasAbsolute (d) ? t.absolute (d) : smoothers[(size_t) s].getCurrentValue()) + t.sum (d), 0.0f, 1.0f);
}

void VoiceControl::toneControls (ControlValues& out, bool held) noexcept
{
    using D = ModDestination;
    auto& sm = smoothers;
    const auto& t = matrix.getTargets();
    // A held evaluation repeats the last one's inputs but for the routes: what no route reaches
    // would come out as it did.
    const auto redo = [this, held] (D d) { return ! held || matrix.routed (d); };

    const auto locked = reeseLocked;
    if (redo (D::osc1Dcw))
        out[cDcw1] = routedUnit (D::osc1Dcw, sOsc1Dcw);
    if (redo (D::osc2Dcw))
        out[cDcw2] = routedUnit (D::osc2Dcw, locked ? sOsc1Dcw : sOsc2Dcw);
    if (redo (D::pdMorph))
        out[cMorph] = routedUnit (D::pdMorph, sPdMorph);
    if (redo (D::subDcw))
        out[cSubDcw] = routedUnit (D::subDcw, sSubDcw);

    if (redo (D::osc1Pw) || redo (D::osc2Pw))
    {
        const auto w1 = std::clamp ((t.hasAbsolute (D::osc1Pw) ? 0.05f + 0.9f * t.absolute (D::osc1Pw) : sm[sOsc1Pw].getCurrentValue())
                                        + t.sum (D::osc1Pw), 0.05f, 0.95f);
        out[cPw1] = w1;
        out[cPw2] = std::clamp ((t.hasAbsolute (D::osc2Pw) ? 0.05f + 0.9f * t.absolute (D::osc2Pw)
                                                           : locked ? w1 : sm[sOsc2Pw].getCurrentValue())
                                    + t.sum (D::osc2Pw), 0.05f, 0.95f);
    }

    if (redo (D::osc1Level))
        out[cLevel1] = routedLevel (D::osc1Level, sOsc1Level, 96.0f, -90.0f);
    if (redo (D::osc2Level))
        out[cLevel2] = routedLevel (D::osc2Level, sOsc2Level, 96.0f, -90.0f);
    if (redo (D::subLevel))
        out[cLevelSub] = routedLevel (D::subLevel, sSubLevel, 120.0f, -120.0f);

    if (redo (D::noiseLevel))
    {
        const auto noiseShare = std::clamp (sm[sNoiseRouting].getCurrentValue(), 0.0f, 1.0f);
        const auto noiseGain = routedLevel (D::noiseLevel, sNoiseLevel, 90.0f, -90.0f);
        out[cPreNoise] = (1.0f - noiseShare) * noiseGain;
        out[cPostNoise] = noiseGain * noiseShare;
    }

    if (redo (D::feedback))
        out[cFeedbackGain] = 0.35f * routedUnit (D::feedback, sFeedbackAmount);

    if (! held)
    {
        out[cSubSend] = std::clamp (sm[sSubDriveSend].getCurrentValue(), 0.0f, 1.0f);
        const auto inverse2Fs = inverseRate2x;
        out[cTone] = toneMemo (sm[sFeedbackTone].getCurrentValue(), [inverse2Fs] (float hz) { return 1.0f - std::exp (-twoPi * hz * inverse2Fs); });
    }

    if (redo (D::output) || redo (D::amp))
    {
        // As with the levels, routes may not lift the output above the loudest setting its
        // absolute form reaches, the output parameter's maximum (66 - 60 dB).
        const auto outputDb = std::min ((t.hasAbsolute (D::output) ? 66.0f * t.absolute (D::output) - 60.0f : 0.0f) + t.sum (D::output),
                                        maxOutputRouteDb);
        const auto ampAbsolute = t.hasAbsolute (D::amp) ? t.absolute (D::amp) : 1.0f;
        out[cOutput] = gainFromDb (outputDb) * ampAbsolute * t.ampFactor;
    }
}

void VoiceControl::driveAndFilterControls (ControlValues& out, bool held) noexcept
{
    using D = ModDestination;
    auto& sm = smoothers;
    const auto& t = matrix.getTargets();
    const auto redo = [this, held] (D d) { return ! held || matrix.routed (d); };

    // The make-up follows the drive's shape, which may change when a shape crossfade ends.
    const auto mainMode = mainDriveMode;
    if (redo (D::drive) || mainMode != makeupDriveMode)
    {
        makeupDriveMode = mainMode;
        const auto driveDb = (t.hasAbsolute (D::drive) ? 24.0f * t.absolute (D::drive) : sm[sDrive].getCurrentValue()) * velocityDriveScale
                           + t.sum (D::drive);
        const auto makeupSlope = mainMode == (int) DriveMode::diode ? 0.55f : mainMode == (int) DriveMode::fold ? 0.4f : 0.5f;
        out[cDriveDb] = std::clamp (driveDb, 0.0f, 24.0f);
        // The auto make-up answers the drive the stages get: routes that push the drive past its
        // 24 dB would otherwise lift the make-up without limit.
        out[cMakeup] = (autoMakeupOn && driveDb > 0.01f ? makeupMemo (makeupSlope * out[cDriveDb] * ln10Over20, [] (float x) { return std::exp (x); }) : 1.0f)
                     * sm[sDriveGain].getCurrentValue();
    }
    if (! held)
    {
        out[cDriveMix] = std::clamp (sm[sDriveMix].getCurrentValue(), 0.0f, 1.0f);
        out[cFilterShare] = std::clamp (sm[sFilterEnable].getCurrentValue(), 0.0f, 1.0f);
        out[cPhaseStereo] = std::clamp (sm[sPhaseStereo].getCurrentValue(), 0.0f, 1.0f);
    }

    // The filter envelope moves the cutoff on its own.
    const auto cutoffBase = t.hasAbsolute (D::cutoff) ? 20.0f * std::pow (1000.0f, t.absolute (D::cutoff))
                                                      : multiplicativeSmoothers[mCutoff].getCurrentValue();
    const auto envAmount = t.hasAbsolute (D::filterEnv) ? 96.0f * t.absolute (D::filterEnv) - 48.0f : sm[sFilterEnvAmount].getCurrentValue();
    const auto cutoffOctaves = ((envAmount * velocityFilterEnvScale + t.sum (D::filterEnv)) * filterEnvelope.getLevel() + t.sum (D::cutoff)) / 12.0f;
    // Clamped per sample: a ramp across the clamp's corner would cut it.
    out[cCutoff] = cutoffOctaves != 0.0f ? cutoffBase * std::exp2 (cutoffOctaves) : cutoffBase;
    if (redo (D::resonance))
        out[cResonance] = routedUnit (D::resonance, sResonance);
    if (redo (D::phaseMix))
        out[cPhaseMix] = routedUnit (D::phaseMix, sPhaseMix);
    if (redo (D::phaseNotch))
        out[cPhaseNotch] = routedUnit (D::phaseNotch, sPhaseNotch);
}

// Settings that move slowly and are not ramped: the multiband drive's.
void VoiceControl::multibandControls (bool held) noexcept
{
    using D = ModDestination;
    auto& sm = smoothers;
    const auto& t = matrix.getTargets();

    // A held evaluation would find what the last one found, unless a route reaches a band or the
    // main drive's shape changed (a shape crossfade ends within a chunk).
    constexpr auto bandRoutes = std::uint64_t { 1 } << toInt (D::mbdLow) | std::uint64_t { 1 } << toInt (D::mbdMid)
                              | std::uint64_t { 1 } << toInt (D::mbdHigh);
    const auto mainMode = mainDriveMode;
    if (held && ! matrix.routesAny (bandRoutes) && mainMode == multibandMainMode)
        return;
    multibandMainMode = mainMode;

    const auto bandAmount = [&] (D d, Smoother s)
    {
        return std::clamp ((t.hasAbsolute (d) ? 24.0f * t.absolute (d) : sm[s].getCurrentValue()) + t.sum (d), 0.0f, 24.0f);
    };
    const auto bandMode = [&] (size_t band)
    {
        const auto m = multibandModeChoices[band];
        return m >= 1 && m <= 3 ? m - 1 : mainMode;
    };

    auto& settings = multibandSettings[(size_t) multibandUpdateCount++];
    settings.enabled = multibandEnabled;
    if (! multibandEnabled)
        return;

    settings.mix = std::clamp (sm[sMbdMix].getCurrentValue(), 0.0f, 1.0f);
    settings.lowCross = std::clamp (multiplicativeSmoothers[mLowCross].getCurrentValue(), 60.0f, 600.0f);
    settings.highCross = std::clamp (multiplicativeSmoothers[mHighCross].getCurrentValue(), 800.0f, 8000.0f);
    settings.drives = { bandAmount (D::mbdLow, sMbdLow), bandAmount (D::mbdMid, sMbdMid), bandAmount (D::mbdHigh, sMbdHigh) };
    settings.modes = { bandMode (0), bandMode (1), bandMode (2) };
}

// The voice effects run after the chunk with the settings of its last evaluation; the targets and
// smoothers still hold them when the chunk's segments are done.
void VoiceControl::effectControls() noexcept
{
    using D = ModDestination;
    auto& sm = smoothers;
    const auto& t = matrix.getTargets();
    effectControlsPending = false;

    auto& e = effectSettings;
    e.modFxOn = readSwitch (modFxEnable);
    e.modFxMode = readInt (modFxMode);
    e.rate = std::clamp ((t.hasAbsolute (D::modFxRate) ? 0.05f * std::pow (160.0f, t.absolute (D::modFxRate)) : sm[sModFxRate].getCurrentValue())
                             + t.sum (D::modFxRate), 0.05f, 8.0f);
    e.depth = routedUnit (D::modFxDepth, sModFxDepth);
    e.feedback = std::clamp (sm[sModFxFeedback].getCurrentValue(), 0.0f, 0.95f);
    e.mix = std::clamp (sm[sModFxMix].getCurrentValue(), 0.0f, 1.0f);
    e.eqOn = readSwitch (postEqEnable);
    e.tilt = std::clamp (sm[sPostEqTilt].getCurrentValue(), -12.0f, 12.0f);
    const auto notchBase = t.hasAbsolute (D::eqNotchHz) ? 80.0f * std::pow (100.0f, t.absolute (D::eqNotchHz))
                                                        : multiplicativeSmoothers[mNotchHz].getCurrentValue();
    e.notchHz = std::clamp (notchBase * semitoneRatio (t.sum (D::eqNotchHz)), 50.0f, 12000.0f);
    e.notchDepth = std::clamp (sm[sNotchDepth].getCurrentValue(), 0.0f, 1.0f);
}
} // namespace lantern::dsp
