/*
 * Each choice parameter stores its index into one of these enumerations, so every value and
 * position is part of the saved state. The static_asserts below pin chosen indices and the two
 * hand-written counts, so an insertion in the middle or a count left behind stops the build.
 * DriveStage's shape constants are cast directly from DriveMode.
 */
#pragma once

#include <cstdint>

// The engine's enumerations. Their numeric order is the order of the matching parameter choice
// lists: a choice parameter stores the index, so these values are part of the state format. A
// list's count follows its last value: a new value goes last and becomes the one the count names.
namespace lantern::dsp
{
enum class Waveform : std::int32_t
{
    saw, square, pulse, sinepulse, halfsine, ressaw, restriangle, restrapezoid, pwm, respulse
};
// Ten waveforms, from saw at 0 to respulse at 9.
constexpr int numWaveforms = (int) Waveform::respulse + 1;

enum class OscMixMode : std::int32_t { mix, ring };
enum class SubMode : std::int32_t { sine, pd };
enum class SubRouting : std::int32_t { driveBlend, cleanPost };
enum class DriveMode : std::int32_t { soft, diode, fold };
// Three shapes; DriveStage passes the signal through for any other number.
constexpr int numDriveModes = (int) DriveMode::fold + 1;
enum class DrivePosition : std::int32_t { preFilter, postFilter };
enum class FilterModel : std::int32_t { ladder, diode, state, phase };
constexpr int numFilterModels = (int) FilterModel::phase + 1;
enum class PhaseMode : std::int32_t { free, first, per };
enum class LfoShape : std::int32_t { sine, triangle, square, sampleAndHold };
constexpr int numLfoShapes = (int) LfoShape::sampleAndHold + 1;
enum class LfoRetrig : std::int32_t { free, retrig };
enum class MatrixMode : std::int32_t { up, down, bidir, absolute };
enum class MatrixCurve : std::int32_t { linear, exponential };

enum class ModSource : std::int32_t
{
    off, velocity, key, modWheel, aftertouch, lfo1, dcwEnvOsc1, dcwEnvOsc2, filterEnv, ampEnv,
    noteRandom, smoothRandom, beatPhase, macro1, macro2, macro3, macro4
};
// Written as a literal; the assert on macro4 checks that it equals the last source's index plus
// one.
constexpr int numModSources = 17;

enum class ModDestination : std::int32_t
{
    off, cutoff, drive, amp, osc1Dcw, osc2Dcw, subLevel, pitch, osc1Level, osc2Level,
    osc2Detune, osc2DetuneHz, osc2Phase, subDcw, resonance, filterEnv, drift, lfo1Rate, lfo1Depth, output,
    noiseLevel, osc1Pw, osc2Pw, pdMorph, reeseBeat, reeseSpread, phaseMix, phaseNotch, feedback, mbdLow,
    mbdMid, mbdHigh, modFxRate, modFxDepth, eqNotchHz,
    osc1DcwAttack, osc1DcwDecay, osc1DcwSustain, osc1DcwRelease,
    osc2DcwAttack, osc2DcwDecay, osc2DcwSustain, osc2DcwRelease,
    ampAttack, ampDecay, ampSustain, ampRelease,
    filterAttack, filterDecay, filterSustain, filterRelease,
    macro1, macro2, macro3, macro4,
    osc1Semi, osc1Fine, osc2Semi, osc2Fine
};
// A literal as well, held to osc2Fine's index plus one by the assert below.
constexpr int numModDestinations = 59;

// Gives constexpr indices, usable in static_assert and in array indexing.
constexpr int toInt (ModDestination d) noexcept { return static_cast<int> (d); }
constexpr int toInt (ModSource s) noexcept { return static_cast<int> (s); }

// A new destination inserted before any of these pinned ones shifts its index and fails here.
static_assert (toInt (ModDestination::output) == 19);
static_assert (toInt (ModDestination::eqNotchHz) == 34);
static_assert (toInt (ModDestination::ampAttack) == 43);
static_assert (toInt (ModDestination::macro4) == 54);
static_assert (toInt (ModDestination::osc2Fine) == numModDestinations - 1);
static_assert (toInt (ModSource::macro4) == numModSources - 1);
} // namespace lantern::dsp
