/*
 * Defines the choice vocabularies the header declares. The four engine tables are constexpr, and
 * static_asserts check them row by row, so the string lists built from them with idsOf follow the
 * same row order; a list's index i is therefore engine value i. The remaining lists are plain
 * literals whose order the stored parameter indices depend on. modDestinationTable maps a
 * parameter ID to a position in modDestinationNames, and modDestinationIndexFor looks a parameter
 * ID up in it.
 */
#include "processor/ChoiceLists.h"

namespace
{
using W = lantern::dsp::Waveform;
using F = lantern::dsp::FilterModel;
using D = lantern::dsp::DriveMode;
using L = lantern::dsp::LfoShape;

// Every row at its value, none left empty: std::array fills rows its initialiser leaves out with
// value 0 and no id.
template <typename Value, std::size_t size>
constexpr bool rowsAtTheirValues (const std::array<ChoiceInfo<Value>, size>& table)
{
    // A row the initialiser left out has value 0 and null pointers, so it fails here: with eleven
    // slots and ten rows, slot 10 holds value 0, not 10, and the static_assert below stops the
    // build.
    for (std::size_t i = 0; i < size; ++i)
        if ((std::size_t) table[i].value != i || table[i].id == nullptr || table[i].shortLabel == nullptr
            || table[i].longName == nullptr)
            return false;
    return true;
}

// Ids come out in table order, so position i of the resulting list holds the id of engine value i.
template <typename Value, std::size_t size>
juce::StringArray idsOf (const std::array<ChoiceInfo<Value>, size>& table)
{
    juce::StringArray ids;
    for (const auto& row : table)
        ids.add (row.id);
    return ids;
}
} // namespace

// constexpr definitions of the constants the header declares extern, so that the checks below can
// read them.
constexpr std::array<WaveformInfo, lantern::dsp::numWaveforms> waveformTable { {
    { W::saw,          "saw",          "SAW",  "Sawtooth" },
    { W::square,       "square",       "SQR",  "Square" },
    { W::pulse,        "pulse",        "PLS",  "Pulse" },
    { W::sinepulse,    "sinepulse",    "SPLS", "Short pulse" },
    { W::halfsine,     "halfsine",     "HALF", "Half sine" },
    { W::ressaw,       "ressaw",       "RSAW", "Resonant saw" },
    { W::restriangle,  "restriangle",  "RTRI", "Resonant triangle" },
    { W::restrapezoid, "restrapezoid", "RTRP", "Resonant trapezoid" },
    { W::pwm,          "pwm",          "PWM",  "Pulse-width modulation" },
    { W::respulse,     "respulse",     "RPLS", "Resonant pulse" },
} };

// The same rule holds here: each row sits at the index equal to its enum value, so a reordering
// breaks the build through the checks below.
constexpr std::array<FilterModelInfo, lantern::dsp::numFilterModels> filterModelTable { {
    { F::ladder, "ladder", "LADDER", "Ladder low-pass" },
    { F::diode,  "diode",  "DIODE",  "Diode low-pass" },
    { F::state,  "state",  "STATE",  "State low-pass" },
    { F::phase,  "phase",  "PHASE",  "Phase notches" },
} };

constexpr std::array<DriveModeInfo, lantern::dsp::numDriveModes> driveModeTable { {
    { D::soft,  "soft",  "SOFT",  "Soft saturation" },
    { D::diode, "diode", "DIODE", "Diode clipper" },
    { D::fold,  "fold",  "FOLD",  "Wavefolder" },
} };

// The "s&h" id stands as written, and it is what the lfoShapeNames list and the stored choice text
// hold.
constexpr std::array<LfoShapeInfo, lantern::dsp::numLfoShapes> lfoShapeTable { {
    { L::sine,          "sine", "SINE", "Sine" },
    { L::triangle,      "tri",  "TRI",  "Triangle" },
    { L::square,        "sqr",  "SQR",  "Square" },
    { L::sampleAndHold, "s&h",  "S&H",  "Sample and hold" },
} };

// Each check runs at compile time on the constexpr definitions above; the header's extern
// declarations alone could not be evaluated.
static_assert (rowsAtTheirValues (waveformTable));
static_assert (rowsAtTheirValues (filterModelTable));
static_assert (rowsAtTheirValues (driveModeTable));
static_assert (rowsAtTheirValues (lfoShapeTable));

const WaveformInfo& waveformInfoFor (int value) noexcept
{
    // isPositiveAndBelow rejects negatives and values at or past the size, so -1 and 10 both give
    // row 0.
    return waveformTable[juce::isPositiveAndBelow (value, (int) waveformTable.size()) ? (size_t) value : 0];
}

// The tables are constant-initialised, before any list built from them.
const juce::StringArray waveformIds = idsOf (waveformTable);

// Each literal list below is stored by index, so only appending keeps saved states and presets
// meaning the same.
const juce::StringArray oscMixModeNames { "mix", "ring" };
const juce::StringArray detuneModeNames { "ct", "hz" };
const juce::StringArray oscRelationNames { "free", "edit", "follow" };
const juce::StringArray subModeNames { "sine", "pd" };
// The middle entry "0" sits at index 2, so the index minus 2 gives the shift: index 4 is "+2".
const juce::StringArray subOctaveNames { "-2", "-1", "0", "+1", "+2" };
const juce::StringArray subRoutingNames { "drive blend", "clean post" };
const juce::StringArray noiseColourNames { "white", "pink", "brown" };
const juce::StringArray driveModeNames = idsOf (driveModeTable);
const juce::StringArray drivePositionNames { "pre filter", "post filter" };
const juce::StringArray feedbackPositionNames { "pre drive", "post filter" };
const juce::StringArray filterModelNames = idsOf (filterModelTable);
const juce::StringArray phaseModeNames { "free", "1st", "per" };
const juce::StringArray stereoModeNames { "wide", "mono" };
const juce::StringArray octaveNames { "-2", "-1", "0", "+1", "+2" };
const juce::StringArray lfoShapeNames = idsOf (lfoShapeTable);
const juce::StringArray lfoSyncNames { "free", "sync" };
const juce::StringArray lfoRetrigNames { "free", "retrig" };
// "follow" takes the global drive mode, so band mode i > 0 is drive mode i - 1.
const juce::StringArray bandDriveModeNames = [] { auto names = idsOf (driveModeTable); names.insert (0, "follow"); return names; }();
const juce::StringArray modFxModeNames { "chorus", "flanger", "phaser" };
const juce::StringArray delayModeNames { "stereo", "ping-pong" };
const juce::StringArray ditherNames { "off", "tpdf" };
const juce::StringArray noteNames { "c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b" };
const juce::StringArray scaleNames { "chromatic", "major", "minor", "harm minor", "dorian", "phrygian",
                                     "lydian", "mixolydian", "locrian", "pent major", "pent minor", "blues" };
const juce::StringArray performModeNames { "off", "sequencer", "arp" };
const juce::StringArray holdReleaseNames { "stop", "finish loop", "latch" };
const juce::StringArray syncDivisionNames { "1/4", "1/4t", "1/8", "1/8t", "1/16", "1/16t", "1/32" };
const juce::StringArray arpModeNames { "up", "down", "up-down", "random", "as played" };
const juce::StringArray matrixModeNames { "up", "down", "bidir", "abs" };
const juce::StringArray matrixCurveNames { "lin", "exp" };

// Seventeen sources; the four macros sit at indices 13 to 16.
const juce::StringArray modSourceNames {
    "off", "velocity", "key", "mod wheel", "aftertouch", "lfo 1", "dcw env osc 1", "dcw env osc 2",
    "filter env", "amp env", "note random", "smooth random", "beat phase",
    "macro 1", "macro 2", "macro 3", "macro 4"
};

// Fifty-nine names, indices 0 to 58; the destination numbers in modDestinationTable are positions
// in this list.
const juce::StringArray modDestinationNames {
    "off", "cutoff", "drive", "amp", "osc1 dcw", "osc2 dcw", "sub level", "pitch",
    "osc1 level", "osc2 level", "osc2 detune", "osc2 detune hz", "osc2 phase", "sub dcw",
    "resonance", "filter env", "drift", "lfo1 rate", "lfo1 depth", "output", "noise level",
    "osc1 pw", "osc2 pw", "pd morph", "reese beat", "reese spread", "phase mix", "phase notch",
    "feedback", "mbd low", "mbd mid", "mbd high", "modfx rate", "modfx depth", "eq notch hz",
    "osc1 dcw atk", "osc1 dcw dec", "osc1 dcw sus", "osc1 dcw rel",
    "osc2 dcw atk", "osc2 dcw dec", "osc2 dcw sus", "osc2 dcw rel",
    "amp atk", "amp dec", "amp sus", "amp rel",
    "filter atk", "filter dec", "filter sus", "filter rel",
    "macro 1", "macro 2", "macro 3", "macro 4",
    "osc1 semi", "osc1 fine", "osc2 semi", "osc2 fine"
};

// Fifty-six rows, one for each name other than 0 ("off"), 3 ("amp") and 7 ("pitch"). Rows are not
// sorted by destination: the four pitch rows (55 to 58) sit after osc2PulseWidth (22). For
// example, "osc1Semitone" maps to 55, which is "osc1 semi" above.
const std::array<ModDestinationEntry, 56> modDestinationTable { {
    { "filterCutoff", 1 },     { "drive", 2 },            { "osc1DcwDepth", 4 },    { "osc2DcwDepth", 5 },
    { "subLevel", 6 },         { "osc1Level", 8 },        { "osc2Level", 9 },       { "osc2Detune", 10 },
    { "osc2DetuneHz", 11 },    { "osc2PhaseOffset", 12 }, { "subDcwDepth", 13 },    { "filterReso", 14 },
    { "filterEnvAmount", 15 }, { "oscDrift", 16 },        { "lfo1Rate", 17 },       { "lfo1Depth", 18 },
    { "outputGain", 19 },      { "noiseLevel", 20 },      { "osc1PulseWidth", 21 }, { "osc2PulseWidth", 22 },
    { "osc1Semitone", 55 },    { "osc1Fine", 56 },        { "osc2Semitone", 57 },   { "osc2Fine", 58 },
    { "pdMorphAmount", 23 },   { "reeseBeat", 24 },       { "reeseSpread", 25 },    { "phaseMix", 26 },
    { "phaseNotch", 27 },      { "feedbackAmount", 28 },  { "mbdLowAmount", 29 },   { "mbdMidAmount", 30 },
    { "mbdHighAmount", 31 },   { "modFxRate", 32 },       { "modFxDepth", 33 },     { "postEqNotchHz", 34 },
    { "osc1DcwAttack", 35 },   { "osc1DcwDecay", 36 },    { "osc1DcwSustain", 37 }, { "osc1DcwRelease", 38 },
    { "osc2DcwAttack", 39 },   { "osc2DcwDecay", 40 },    { "osc2DcwSustain", 41 }, { "osc2DcwRelease", 42 },
    { "ampAttack", 43 },       { "ampDecay", 44 },        { "ampSustain", 45 },     { "ampRelease", 46 },
    { "filterAttack", 47 },    { "filterDecay", 48 },     { "filterSustain", 49 },  { "filterRelease", 50 },
    { "macro1Value", 51 },     { "macro2Value", 52 },     { "macro3Value", 53 },    { "macro4Value", 54 },
} };

// A linear scan over 56 rows; the first exact match wins, and a miss returns 0, the same index as
// "off".
int modDestinationIndexFor (const juce::String& parameterId)
{
    for (const auto& row : modDestinationTable)
        if (parameterId == row.parameterId)
            return row.destination;

    return 0;
}
