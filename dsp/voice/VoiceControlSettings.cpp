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

namespace
{
// The auto make-up's dB per dB of drive: each shape's loudness grows at its own rate with the drive.
// No default, so that a new shape without its slope stops the build (-Wswitch). A number that is no
// shape leaves the stage's input unchanged and takes the soft shape's slope.
constexpr float makeupSlopeFor (std::int32_t mode) noexcept
{
    switch ((DriveMode) mode)
    {
        case DriveMode::soft:  return 0.5f;
        case DriveMode::diode: return 0.55f;
        case DriveMode::fold:  return 0.4f;
    }
    return 0.5f;
}

// A band's mode choice: the drive shapes behind "follow" (choice 0), which takes the main drive's
// shape, as does any number past the shapes.
constexpr std::int32_t bandShapeFor (std::int32_t choice, std::int32_t mainShape) noexcept
{
    return choice >= 1 && choice <= numDriveModes ? choice - 1 : mainShape;
}
} // namespace

// Settings the evaluations read directly, taken once per chunk (and at a fresh segment).
void VoiceControl::readChunkSettings() noexcept
{
    reeseLocked = readSwitch (reeseLock);
    subOctaves = read (subSemitone) / 12.0f + (float) (readInt (subOctave) - 2) + read (subFine) / 1200.0f;
    multibandEnabled = readSwitch (mbdEnable);
    multibandModeChoices = { readInt (mbdLowMode), readInt (mbdMidMode), readInt (mbdHighMode) };
}

void VoiceControl::evaluateControl (ControlValues& out, bool held) noexcept
{
    updateLfoRate();

    gatherSources();
    applyMatrix();
    pitchControls (out, held);
    toneControls (out, held);
    driveAndFilterControls (out, held);
    multibandControls (held);
    effectControlsPending = true;
}

void VoiceControl::gatherSources() noexcept
{
    const auto depth = std::clamp (smoothers[sLfoDepth].getCurrentValue() + lfoDepthOffset, 0.0f, 1.0f);
    const auto set = [this] (ModSource s, float value) { sources[(size_t) toInt (s)] = value; };

    set (ModSource::velocity, velocity);
    set (ModSource::key, keyValue);
    set (ModSource::modWheel, smoothers[sModWheel].getCurrentValue());
    set (ModSource::aftertouch, smoothers[sAftertouch].getCurrentValue());
    set (ModSource::lfo1, depth * lfoReading());
    set (ModSource::dcwEnvOsc1, dcwEnvelope1.getLevel());
    set (ModSource::dcwEnvOsc2, dcwEnvelope2.getLevel());
    set (ModSource::filterEnv, filterEnvelope.getLevel());
    set (ModSource::ampEnv, ampEnvelope.getLevel());
    set (ModSource::noteRandom, noteRandom);
    set (ModSource::smoothRandom, smoothRandom.value);
    set (ModSource::beatPhase, std::sin (twoPi * periodicReading.beatPhase));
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
    lfoRateOffset = routedOffset (D::lfo1Rate, sLfoRate, [] (float a) { return 0.05f * std::pow (400.0f, a); });
    lfoDepthOffset = routedOffset (D::lfo1Depth, sLfoDepth, [] (float a) { return a; });
}

// The note's and the second pair's frequencies before the drift and the transpositions.
void VoiceControl::updateNoteFrequencies() noexcept
{
    using D = ModDestination;
    const auto& t = matrix.getTargets();
    const auto bend = smoothed (sPitchBend) + t.sum (D::pitch);
    const auto f0 = 440.0f * std::exp2 ((glidedNote - 69.0f) * (1.0f / 12.0f)) * semitoneRatio (bend);

    // The second pair: detuned in cents or Hz, beating apart, its right side mirrored by the spread.
    const auto spread = std::clamp (smoothed (sStereoWidth) + smoothed (sReeseSpread) + t.sum (D::reeseSpread), 0.0f, 1.0f);
    const auto mirror = 1.0f - 2.0f * spread;
    const auto beat = std::clamp (smoothed (sReeseBeat) + t.sum (D::reeseBeat), 0.0f, 40.0f);
    float f2a, f2b;
    if (hzDetune)
    {
        const auto d = routed (D::osc2DetuneHz, sOsc2DetuneHz, [] (float a) { return 40.0f * a - 20.0f; }) + beat;
        f2a = f0 + d;
        f2b = f0 + mirror * d;
    }
    else
    {
        const auto c = routed (D::osc2Detune, sOsc2Detune, [] (float a) { return 200.0f * a - 100.0f; }) / 1200.0f;
        f2a = f0 * std::exp2 (c) + beat;
        f2b = f0 * std::exp2 (mirror * c) + mirror * beat;
    }
    beatIncrement = std::abs (f2a - f2b) * inverseRate;
    noteFrequencies = { glidedNote, f0, f2a, f2b };
}

void VoiceControl::pitchControls (ControlValues& out, bool held) noexcept
{
    using D = ModDestination;
    const auto& t = matrix.getTargets();
    constexpr auto frequencyRoutes = destinationBits ({ D::pitch, D::reeseSpread, D::reeseBeat, D::osc2Detune, D::osc2DetuneHz });
    if (! held || ! (glidedNote == noteFrequencies.glidedNote) || matrix.routesAny (frequencyRoutes))
        updateNoteFrequencies();
    const auto f0 = noteFrequencies.f0, f2a = noteFrequencies.f2a, f2b = noteFrequencies.f2b;

    const auto driftAmount = updateDriftRunning();
    const auto driftRatio = driftRunning ? std::exp2 (drift.value * std::min (driftAmount, 1.0f) * (60.0f / 1200.0f)) : 1.0f;

    const auto r1 = semitoneRatio (smoothed (sOsc1Pitch) + t.sum (D::osc1Semi));
    const auto r2 = semitoneRatio (smoothed (sOsc2Pitch) + t.sum (D::osc2Semi));
    out[cOsc1Hz] = r1 * f0 / driftRatio;
    // Detune, beat and the mirror may push the second pair below 0 Hz; an oscillator's phase runs
    // forwards only (a backwards one would leave its cycle and its shapes' windows would grow
    // without bound), so such an oscillator stands still at 0 Hz.
    out[cOsc2aHz] = r2 * std::max (f2a, 0.0f) * driftRatio;
    out[cOsc2bHz] = r2 * std::max (f2b, 0.0f) * driftRatio;
    out[cSubIncrement] = std::exp2 (subOctaves) * f0 * (0.5f * inverseRate);
}

// The drift moves only while its amount is above 0.
float VoiceControl::updateDriftRunning() noexcept
{
    const auto amount = routed (ModDestination::drift, sDrift, [] (float a) { return a; });
    driftRunning = amount > 0.0f;
    return amount;
}

// A route adds up to 60 dB; the sum may not lift a level above its parameter's maximum (scale +
// offset dB), or one route would make a level dangerous. Downwards a route keeps its full range.
float VoiceControl::routedLevel (ModDestination d, Smoother s, float scale, float offset) const noexcept
{
    const auto& t = matrix.getTargets();
    const auto base = t.hasAbsolute (d) ? gainFromDb (scale * t.absolute (d) + offset) : smoothed (s);
    const auto sum = t.sum (d);
    return sum != 0.0f ? std::min (base * gainFromDb (sum), gainFromDb (scale + offset)) : base;
}

float VoiceControl::routedUnit (ModDestination d, Smoother s) const noexcept
{
    return std::clamp (routed (d, s, [] (float a) { return a; }), 0.0f, 1.0f);
}

void VoiceControl::toneControls (ControlValues& out, bool held) noexcept
{
    using D = ModDestination;
    // A held evaluation repeats the last one's inputs but for the routes: what no route reaches
    // would come out as it did.
    const auto redo = [this, held] (std::initializer_list<D> destinations) { return ! held || matrix.routesAny (destinationBits (destinations)); };

    const auto locked = reeseLocked;
    if (redo ({ D::osc1Dcw, D::osc2Dcw, D::pdMorph, D::subDcw }))
    {
        out[cDcw1] = routedUnit (D::osc1Dcw, sOsc1Dcw);
        out[cDcw2] = routedUnit (D::osc2Dcw, locked ? sOsc1Dcw : sOsc2Dcw);
        out[cMorph] = routedUnit (D::pdMorph, sPdMorph);
        out[cSubDcw] = routedUnit (D::subDcw, sSubDcw);
    }

    if (redo ({ D::osc1Pw, D::osc2Pw }))
    {
        const auto width = [] (float a) { return 0.05f + 0.9f * a; };
        out[cPw1] = std::clamp (routed (D::osc1Pw, sOsc1Pw, width), 0.05f, 0.95f);
        out[cPw2] = std::clamp (routed (D::osc2Pw, sOsc2Pw, width, locked ? &out[cPw1] : nullptr), 0.05f, 0.95f);
    }

    if (redo ({ D::osc1Level, D::osc2Level, D::subLevel, D::noiseLevel }))
    {
        out[cLevel1] = routedLevel (D::osc1Level, sOsc1Level, 96.0f, -90.0f);
        out[cLevel2] = routedLevel (D::osc2Level, sOsc2Level, 96.0f, -90.0f);
        out[cLevelSub] = routedLevel (D::subLevel, sSubLevel, 120.0f, -120.0f);
        const auto noiseShare = std::clamp (smoothed (sNoiseRouting), 0.0f, 1.0f);
        const auto noiseGain = routedLevel (D::noiseLevel, sNoiseLevel, 90.0f, -90.0f);
        out[cPreNoise] = (1.0f - noiseShare) * noiseGain;
        out[cPostNoise] = noiseGain * noiseShare;
    }

    if (redo ({ D::feedback }))
        out[cFeedbackGain] = 0.35f * routedUnit (D::feedback, sFeedbackAmount);
    if (! held)
    {
        out[cSubSend] = std::clamp (smoothed (sSubDriveSend), 0.0f, 1.0f);
        out[cTone] = 1.0f - std::exp (-twoPi * smoothed (sFeedbackTone) * (0.5f * inverseRate));
    }

    if (redo ({ D::output, D::amp }))
    {
        // As with the levels, routes may not lift the output above the loudest setting its
        // absolute form reaches, the output parameter's maximum (66 - 60 dB).
        constexpr auto maxOutputRouteDb = 6.0f;
        const auto& t = matrix.getTargets();
        const auto outputDb = std::min ((t.hasAbsolute (D::output) ? 66.0f * t.absolute (D::output) - 60.0f : 0.0f) + t.sum (D::output),
                                        maxOutputRouteDb);
        const auto ampAbsolute = t.hasAbsolute (D::amp) ? t.absolute (D::amp) : 1.0f;
        out[cOutput] = gainFromDb (outputDb) * ampAbsolute * t.ampFactor;
    }
}

void VoiceControl::driveAndFilterControls (ControlValues& out, bool held) noexcept
{
    using D = ModDestination;
    const auto& t = matrix.getTargets();

    // The auto make-up answers the drive the stages get (routes that push the drive past its 24 dB
    // would otherwise lift the make-up without limit), and follows the drive's shape, which may
    // change when a shape crossfade ends.
    if (! held || matrix.routesAny (destinationBits ({ D::drive })) || mainDriveMode != makeupDriveMode)
    {
        makeupDriveMode = mainDriveMode;
        const auto driveDb = (t.hasAbsolute (D::drive) ? 24.0f * t.absolute (D::drive) : smoothed (sDrive)) * velocityDriveScale + t.sum (D::drive);
        const auto makeupSlope = makeupSlopeFor (mainDriveMode);
        out[cDriveDb] = std::clamp (driveDb, 0.0f, 24.0f);
        out[cMakeup] = (autoMakeupOn && driveDb > 0.01f ? std::exp (makeupSlope * out[cDriveDb] * ln10Over20) : 1.0f) * smoothed (sDriveGain);
    }
    if (! held)
    {
        out[cDriveMix] = std::clamp (smoothed (sDriveMix), 0.0f, 1.0f);
        out[cFilterShare] = std::clamp (smoothed (sFilterEnable), 0.0f, 1.0f);
        out[cPhaseStereo] = std::clamp (smoothed (sPhaseStereo), 0.0f, 1.0f);
    }

    // The filter envelope moves the cutoff on its own. Clamped per sample: a ramp across the
    // clamp's corner would cut it.
    const auto cutoffBase = t.hasAbsolute (D::cutoff) ? 20.0f * std::pow (1000.0f, t.absolute (D::cutoff))
                                                      : multiplicativeSmoothers[mCutoff].getCurrentValue();
    const auto envAmount = t.hasAbsolute (D::filterEnv) ? 96.0f * t.absolute (D::filterEnv) - 48.0f : smoothed (sFilterEnvAmount);
    const auto cutoffOctaves = ((envAmount * velocityFilterEnvScale + t.sum (D::filterEnv)) * filterEnvelope.getLevel() + t.sum (D::cutoff)) / 12.0f;
    out[cCutoff] = cutoffOctaves != 0.0f ? cutoffBase * std::exp2 (cutoffOctaves) : cutoffBase;
    if (! held || matrix.routesAny (destinationBits ({ D::resonance, D::phaseMix, D::phaseNotch })))
    {
        out[cResonance] = routedUnit (D::resonance, sResonance);
        out[cPhaseMix] = routedUnit (D::phaseMix, sPhaseMix);
        out[cPhaseNotch] = routedUnit (D::phaseNotch, sPhaseNotch);
    }
}

// Settings that move slowly and are not ramped: the multiband drive's.
void VoiceControl::multibandControls (bool held) noexcept
{
    using D = ModDestination;
    // A held evaluation would find what the last one found, unless a route reaches a band or the
    // main drive's shape changed (a shape crossfade ends within a chunk).
    if (held && ! matrix.routesAny (destinationBits ({ D::mbdLow, D::mbdMid, D::mbdHigh })) && mainDriveMode == multibandMainMode)
        return;
    multibandMainMode = mainDriveMode;

    auto& settings = multibandSettings[(size_t) multibandUpdateCount++];
    settings.enabled = multibandEnabled;
    if (! multibandEnabled)
        return;

    const auto bandAmount = [this] (D d, Smoother s) { return std::clamp (routed (d, s, [] (float a) { return 24.0f * a; }), 0.0f, 24.0f); };
    const auto bandMode = [this] (size_t band) { return bandShapeFor (multibandModeChoices[band], mainDriveMode); };
    settings.mix = std::clamp (smoothed (sMbdMix), 0.0f, 1.0f);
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
    const auto& t = matrix.getTargets();
    effectControlsPending = false;

    auto& e = effectSettings;
    e.modFxOn = readSwitch (modFxEnable);
    e.modFxMode = readInt (modFxMode);
    e.rate = std::clamp (routed (D::modFxRate, sModFxRate, [] (float a) { return 0.05f * std::pow (160.0f, a); }), 0.05f, 8.0f);
    e.depth = routedUnit (D::modFxDepth, sModFxDepth);
    e.feedback = std::clamp (smoothed (sModFxFeedback), 0.0f, 0.95f);
    e.mix = std::clamp (smoothed (sModFxMix), 0.0f, 1.0f);
    e.eqOn = readSwitch (postEqEnable);
    e.tilt = std::clamp (smoothed (sPostEqTilt), -12.0f, 12.0f);
    const auto notchBase = t.hasAbsolute (D::eqNotchHz) ? 80.0f * std::pow (100.0f, t.absolute (D::eqNotchHz))
                                                        : multiplicativeSmoothers[mNotchHz].getCurrentValue();
    e.notchHz = std::clamp (notchBase * semitoneRatio (t.sum (D::eqNotchHz)), 50.0f, 12000.0f);
    e.notchDepth = std::clamp (smoothed (sNotchDepth), 0.0f, 1.0f);
}
} // namespace lantern::dsp
