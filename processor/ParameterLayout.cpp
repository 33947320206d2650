/*
 * Builds the synth's whole parameter list in one fixed order and hands it to JUCE's value-tree
 * state as a layout. A small builder wraps the factories from ParameterClasses and checks each
 * default against its list or range in debug builds. createParameterList goes section by section:
 * oscillators, sub, noise, drive, filter, envelopes, voice, LFO, effects, sequencing, macros,
 * modulation matrix, macro targets and limiter. Loops generate the numbered families, and a final
 * assertion holds the total to numParameters. The string IDs are how JUCE and hosts tell
 * parameters apart, so renaming one, or changing its version hint, makes it a different parameter.
 */
#include "processor/ParameterLayout.h"

#include "processor/ChoiceLists.h"
#include "processor/ParameterText.h"

namespace
{
using Range = juce::NormalisableRange<float>;

// A continuous range with no step or skew.
Range linear (float start, float end)  { return { start, end }; }
// An interval of 1 snaps values to whole numbers, so a semitone or pattern root can only be an
// integer.
Range stepped (float start, float end) { return { start, end, 1.0f }; }

// Collects parameters in call order. parameters is public because addAdsrParameters appends to it
// directly, and those four envelope entries land between the builder's own calls.
class LayoutBuilder
{
public:
    // Switches and choices always get version hint 1. Only number lets a caller pick another hint.
    void toggle (const juce::String& id, const juce::String& name, bool defaultValue)
    {
        parameters.push_back (makeBoolParameter ({ id, 1 }, name, defaultValue));
    }

    void choice (const juce::String& id, const juce::String& name, const juce::StringArray& choices, int defaultIndex)
    {
        // The default must be a valid index into the list. The check runs only in debug builds, so
        // a release build passes a bad index on unchecked.
        jassert (juce::isPositiveAndBelow (defaultIndex, choices.size()));
        parameters.push_back (makeChoiceParameter ({ id, 1 }, name, choices, defaultIndex));
    }

    void number (const juce::String& id, const juce::String& name, Range range, float defaultValue, int versionHint = 1)
    {
        // The check covers only the range bounds. It does not test whether the default lies on a
        // step of a stepped range.
        jassert (defaultValue >= range.start && defaultValue <= range.end);
        // Every caller in this file takes the default hint of 1 except the four macro values,
        // which pass 2.
        parameters.push_back (makeFloatParameter ({ id, versionHint }, name, std::move (range), defaultValue));
    }

    ParameterList parameters;
};

// Macro target defaults: targets 1 to 4 of each macro; targets 5 to 8 are off at depth 0.
struct MacroTargetDefault
{
    // An index into modDestinationNames, passed as a choice default at the macro-target loop.
    int destination;
    // Target depth on the -1..1 range that every macro target depth uses.
    float depth;
};

// Row n-1 is macro n and column k-1 is target k. Only targets 1 to 4 read from this table. For
// example, macro 3 target 2 gets destination 6 at depth 0.35.
constexpr MacroTargetDefault macroTargetDefaults[4][4] = {
    { { 2, 0.35f },  { 15, 0.25f }, { 14, 0.18f }, { 30, 0.22f } },
    { { 16, 0.4f },  { 18, 0.25f }, { 17, 0.2f },  { 33, 0.22f } },
    { { 1, -0.4f },  { 6, 0.35f },  { 13, 0.2f },  { 29, 0.22f } },
    { { 20, 0.55f }, { 1, 0.18f },  { 4, 0.14f },  { 34, 0.18f } },
};

// Joins the two words with the single character 0x2192 and no spaces. It is used only for display
// names; the IDs stay plain.
juce::String arrowName (const char* from, const char* to)
{
    return juce::String (from) + juce::String::charToString ((juce::juce_wchar) 0x2192) + to;
}
} // namespace

ParameterList createParameterList()
{
    LayoutBuilder b;
    // Oscillator 1
    b.choice ("osc1Wave", "osc 1 wave", waveformIds, 0);
    b.number ("osc1DcwDepth", "osc 1 dcw", linear (0.0f, 1.0f), 0.0f);
    // The prefix "osc1Dcw" yields osc1DcwAttack, osc1DcwDecay, osc1DcwSustain and osc1DcwRelease.
    addAdsrParameters (b.parameters, "osc1Dcw", "osc 1 dcw", 0.005f, 0.5f, 0.8f, 0.3f);
    // The level range is -90..6. Oscillator 1 starts at 0, while oscillator 2 and the sub start at
    // the -90 floor.
    b.number ("osc1Level", "osc 1 level", linear (-90.0f, 6.0f), 0.0f);
    b.number ("osc1PulseWidth", "osc 1 pw", linear (0.05f, 0.95f), 0.5f);
    b.number ("osc1Semitone", "osc 1 semitone", stepped (-24.0f, 24.0f), 0.0f);
    b.number ("osc1Fine", "osc 1 fine", stepped (-50.0f, 50.0f), 0.0f);
    b.toggle ("syncOsc1", "osc 1 sync", false);

    // Oscillator 2
    b.choice ("osc2Wave", "osc 2 wave", waveformIds, 0);
    b.number ("osc2DcwDepth", "osc 2 dcw", linear (0.0f, 1.0f), 0.0f);
    addAdsrParameters (b.parameters, "osc2Dcw", "osc 2 dcw", 0.005f, 0.5f, 0.8f, 0.3f);
    b.number ("osc2Level", "osc 2 level", linear (-90.0f, 6.0f), -90.0f);
    b.number ("osc2Detune", "osc 2 detune", linear (-100.0f, 100.0f), 0.0f);
    // A detune in Hz, separate from the ±100 detune above. The detuneMode choice that follows sits
    // beside both.
    b.number ("osc2DetuneHz", "osc 2 detune hz", linear (-20.0f, 20.0f), 0.0f);
    b.choice ("detuneMode", "detune mode", detuneModeNames, 0);
    b.number ("osc2PhaseOffset", "osc 2 phase", linear (-180.0f, 180.0f), 0.0f);
    b.number ("osc2PulseWidth", "osc 2 pw", linear (0.05f, 0.95f), 0.5f);
    b.number ("osc2Semitone", "osc 2 semitone", stepped (-24.0f, 24.0f), 0.0f);
    b.number ("osc2Fine", "osc 2 fine", stepped (-50.0f, 50.0f), 0.0f);
    b.toggle ("syncOsc2", "osc 2 sync", false);
    b.choice ("oscRelation", "osc relation", oscRelationNames, 0);
    b.number ("oscDrift", "drift", linear (0.0f, 1.0f), 0.0f);

    // Sub oscillator
    b.choice ("subMode", "sub mode", subModeNames, 0);
    b.choice ("subWave", "sub wave", waveformIds, 0);
    // The default is index 1 of subOctaveNames, not its first entry.
    b.choice ("subOctave", "sub octave", subOctaveNames, 1);
    b.number ("subSemitone", "sub semitone", stepped (-12.0f, 12.0f), 0.0f);
    b.number ("subFine", "sub fine", stepped (-50.0f, 50.0f), 0.0f);
    b.number ("subDcwDepth", "sub dcw", linear (0.0f, 1.0f), 0.0f);
    // The sub level's range goes down to -120, below the -90 floor of the other levels, yet it
    // starts at -90.
    b.number ("subLevel", "sub", linear (-120.0f, 0.0f), -90.0f);
    b.number ("subDriveSend", "sub drive send", linear (0.0f, 1.0f), 1.0f);
    b.choice ("subRouting", "sub routing", subRoutingNames, 0);

    // Noise and oscillator mix
    b.number ("noiseLevel", "noise level", linear (-90.0f, 0.0f), -90.0f);
    b.choice ("noiseColour", "noise colour", noiseColourNames, 0);
    b.number ("noiseRouting", "noise routing", linear (0.0f, 1.0f), 0.0f);
    b.choice ("mode", "mode", oscMixModeNames, 0);

    // Drive and feedback
    b.number ("driveMix", "drive mix", linear (0.0f, 1.0f), 1.0f);
    b.number ("drive", "drive", linear (0.0f, 24.0f), 0.0f);
    b.number ("velToDrive", arrowName ("vel", "drive"), linear (0.0f, 1.0f), 0.0f);
    b.number ("driveGain", "drive makeup", linear (-12.0f, 24.0f), 0.0f);
    b.toggle ("driveAutoMakeup", "auto makeup", false);
    b.choice ("driveMode", "drive mode", driveModeNames, 0);
    b.choice ("drivePosition", "drive position", drivePositionNames, 0);
    b.number ("feedbackAmount", "feedback", linear (0.0f, 1.0f), 0.0f);
    // Frequency and time ranges throughout use centreSkewRange rather than linear.
    b.number ("feedbackTone", "feedback tone", centreSkewRange (80.0f, 12000.0f), 2500.0f);
    b.choice ("feedbackPosition", "feedback position", feedbackPositionNames, 0);

    // Filter and filter envelope
    b.toggle ("filterEnabled", "filter enabled", true);
    // The cutoff starts at the top of its range, 20000.
    b.number ("filterCutoff", "cutoff", centreSkewRange (20.0f, 20000.0f), 20000.0f);
    b.number ("filterReso", "resonance", linear (0.0f, 1.0f), 0.0f);
    b.number ("filterEnvAmount", "env amount", linear (-48.0f, 48.0f), 0.0f);
    b.number ("velToFilterEnv", arrowName ("vel", "filter"), linear (0.0f, 1.0f), 0.0f);
    b.choice ("filterModel", "filter model", filterModelNames, 0);
    b.number ("phaseMix", "phase mix", linear (0.0f, 1.0f), 0.5f);
    b.number ("phaseStereo", "phase stereo", linear (0.0f, 1.0f), 0.0f);
    b.number ("phaseNotch", "phase notch", linear (0.0f, 1.0f), 1.0f);
    // This gives filterAttack through filterRelease, and the next call gives ampAttack through
    // ampRelease.
    addAdsrParameters (b.parameters, "filter", "filter", 0.005f, 0.5f, 0.6f, 0.3f);

    // Amplitude envelope, glide, voice and output
    addAdsrParameters (b.parameters, "amp", "amp", 0.005f, 0.1f, 1.0f, 0.2f);
    // The glide range starts at exactly 0, so the skewed range must accept a zero start.
    b.number ("glideTime", "glide", centreSkewRange (0.0f, 2.0f), 0.0f);
    b.toggle ("legato", "legato", false);
    // The defaults here (index 2, then index 1, then index 2 for octave) point into the middle of
    // their lists rather than at the first entry.
    b.choice ("phaseMode", "phase", phaseModeNames, 2);
    b.choice ("stereoMode", "stereo", stereoModeNames, 1);
    b.number ("stereoWidth", "stereo width", linear (0.0f, 1.0f), 0.0f);
    b.choice ("octave", "octave", octaveNames, 2);
    b.number ("reeseBeat", "beat", linear (0.0f, 20.0f), 0.0f);
    b.number ("reeseSpread", "spread", linear (0.0f, 1.0f), 0.0f);
    b.toggle ("reeseLock", "lock", false);
    b.number ("pdMorphAmount", "pd morph", linear (0.0f, 1.0f), 0.0f);
    b.toggle ("monoLowEnabled", "mono low", true);
    b.number ("monoLowFreq", "mono low freq", centreSkewRange (40.0f, 300.0f), 120.0f);
    // Output starts at -6 on a -60..6 range.
    b.number ("outputGain", "output", linear (-60.0f, 6.0f), -6.0f);

    // LFO
    b.number ("lfo1Rate", "lfo 1 rate", centreSkewRange (0.05f, 20.0f), 1.0f);
    b.number ("lfo1Depth", "lfo 1 depth", linear (0.0f, 1.0f), 0.0f);
    b.choice ("lfo1Shape", "lfo 1 shape", lfoShapeNames, 0);
    b.choice ("lfo1Sync", "lfo 1 sync", lfoSyncNames, 0);
    b.number ("lfoSyncBpm", "sync bpm", linear (40.0f, 240.0f), 120.0f);
    b.number ("lfo1Phase", "lfo 1 phase", linear (-180.0f, 180.0f), 0.0f);
    b.choice ("lfo1Retrig", "lfo 1 retrig", lfoRetrigNames, 0);

    // Multiband drive
    b.toggle ("mbdEnable", "mb drive on", false);
    b.number ("mbdMix", "mb drive mix", linear (0.0f, 1.0f), 1.0f);
    b.number ("mbdLowAmount", "mb low", linear (0.0f, 24.0f), 0.0f);
    b.number ("mbdMidAmount", "mb mid", linear (0.0f, 24.0f), 0.0f);
    b.number ("mbdHighAmount", "mb high", linear (0.0f, 24.0f), 0.0f);
    b.number ("mbdLowCross", "mb low xover", centreSkewRange (60.0f, 600.0f), 200.0f);
    b.number ("mbdHighCross", "mb high xover", centreSkewRange (800.0f, 8000.0f), 2200.0f);
    b.choice ("mbdLowMode", "mb low mode", bandDriveModeNames, 0);
    b.choice ("mbdMidMode", "mb mid mode", bandDriveModeNames, 0);
    b.choice ("mbdHighMode", "mb high mode", bandDriveModeNames, 0);

    // Modulation effect
    b.toggle ("modFxEnable", "mod fx on", false);
    b.choice ("modFxMode", "mod fx mode", modFxModeNames, 0);
    b.number ("modFxRate", "mod fx rate", centreSkewRange (0.05f, 8.0f), 0.6f);
    b.number ("modFxDepth", "mod fx depth", linear (0.0f, 1.0f), 0.5f);
    b.number ("modFxFeedback", "mod fx fdbk", linear (0.0f, 0.95f), 0.0f);
    b.number ("modFxMix", "mod fx mix", linear (0.0f, 1.0f), 0.5f);

    // Post EQ
    b.toggle ("postEqEnable", "post eq on", false);
    b.number ("postEqTilt", "tilt", linear (-12.0f, 12.0f), 0.0f);
    b.number ("postEqNotchHz", "notch hz", centreSkewRange (80.0f, 8000.0f), 800.0f);
    b.number ("postEqNotchDepth", "notch depth", linear (0.0f, 1.0f), 0.0f);

    // Delay
    b.toggle ("delayEnable", "delay on", false);
    b.choice ("delayPingPong", "delay mode", delayModeNames, 0);
    b.number ("delayTimeMs", "delay time", centreSkewRange (1.0f, 1500.0f), 250.0f);
    b.number ("delayFeedback", "delay fdbk", linear (0.0f, 0.95f), 0.4f);
    b.number ("delayTone", "delay tone", centreSkewRange (200.0f, 20000.0f), 6000.0f);
    b.number ("delayMix", "delay mix", linear (0.0f, 1.0f), 0.3f);

    // Reverb
    b.toggle ("reverbEnable", "reverb on", false);
    b.number ("reverbPredelayMs", "reverb predelay", linear (0.0f, 200.0f), 10.0f);
    b.number ("reverbBandwidth", "reverb bandwidth", linear (0.0f, 1.0f), 0.7f);
    b.number ("reverbDecay", "reverb decay", linear (0.0f, 0.95f), 0.6f);
    b.number ("reverbDamping", "reverb damping", linear (0.0f, 1.0f), 0.4f);
    b.number ("reverbMix", "reverb mix", linear (0.0f, 1.0f), 0.25f);

    // Bit crusher
    b.toggle ("crushEnable", "crush on", false);
    b.number ("crushBits", "crush bits", linear (4.0f, 16.0f), 12.0f);
    b.number ("crushRateHz", "crush rate", centreSkewRange (100.0f, 96000.0f), 22050.0f);
    b.number ("crushJitter", "crush jitter", linear (0.0f, 1.0f), 0.0f);
    b.choice ("crushDither", "crush dither", ditherNames, 0);
    b.number ("crushMix", "crush mix", linear (0.0f, 1.0f), 0.5f);

    // Key, scale, pattern sequencer and arpeggiator
    b.choice ("keyRoot", "key", noteNames, 0);
    b.choice ("keyScale", "scale", scaleNames, 0);
    b.choice ("performMode", "perform mode", performModeNames, 0);
    b.choice ("holdReleaseMode", "hold release", holdReleaseNames, 0);
    b.toggle ("seqRetrigger", "seq retrigger", false);
    // A note number snapped to integers from 0 to 127, starting at 60.
    b.number ("patternRoot", "pattern root", stepped (0.0f, 127.0f), 60.0f);
    // The pattern division and the arp rate share syncDivisionNames and both start at index 4.
    b.choice ("patternSyncDiv", "pattern division", syncDivisionNames, 4);
    b.choice ("arpMode", "arp mode", arpModeNames, 0);
    b.choice ("arpRate", "arp rate", syncDivisionNames, 4);
    // Snapped to whole octaves from 1 to 4.
    b.number ("arpOctaves", "arp octaves", stepped (1.0f, 4.0f), 1.0f);
    b.number ("arpGate", "arp gate", linear (0.05f, 1.0f), 0.5f);
    b.number ("arpSwing", "arp swing", linear (0.0f, 0.75f), 0.0f);

    // Macro values carry version hint 2: they were added after the first release.
    for (int n = 1; n <= 4; ++n)
        b.number ("macro" + juce::String (n) + "Value", "macro " + juce::String (n) + " value", linear (0.0f, 1.0f), 0.0f, 2);

    // Modulation-matrix slots: mode and curve use the stem "matrix", everything else "mod".
    for (int j = 1; j <= 8; ++j)
    {
        // Slots are numbered 1 to 8. Their source and target IDs use mod1..mod8, and their display
        // names use "mod 1".."mod 8".
        const auto slotId = "mod" + juce::String (j);
        const auto slotName = "mod " + juce::String (j);

        // Only slot 1 starts on source index 1; all other slots start at index 0.
        b.choice (slotId + "Source", slotName + " src", modSourceNames, j == 1 ? 1 : 0);
        // Mode and curve IDs take the "matrix" stem, e.g. matrix3Mode, while the display name
        // stays "mod 3 mode".
        b.choice ("matrix" + juce::String (j) + "Mode", slotName + " mode", matrixModeNames, 0);
        b.choice ("matrix" + juce::String (j) + "Curve", slotName + " curve", matrixCurveNames, 0);

        for (int k = 1; k <= 8; ++k)
        {
            // For example, j = 2 and k = 5 give mod2Target5Dest and mod2Target5Depth, shown as
            // "mod 2 target 5 dst" and "mod 2 target 5 depth". Each slot adds 3 + 8 × 2 = 19
            // parameters, 152 across the eight slots.
            const auto targetId = slotId + "Target" + juce::String (k);
            const auto targetName = slotName + " target " + juce::String (k);
            // Only slot 1 target 1 starts routed, to destination index 3 at depth 0.5. Every other
            // target starts at index 0 with depth 0.
            const auto isDefaultRoute = j == 1 && k == 1;

            b.choice (targetId + "Dest", targetName + " dst", modDestinationNames, isDefaultRoute ? 3 : 0);
            b.number (targetId + "Depth", targetName + " depth", linear (-1.0f, 1.0f), isDefaultRoute ? 0.5f : 0.0f);
        }
    }

    // Macro targets
    for (int n = 1; n <= 4; ++n)
    {
        for (int k = 1; k <= 8; ++k)
        {
            const auto targetId = "macro" + juce::String (n) + "Target" + juce::String (k);
            const auto targetName = "macro " + juce::String (n) + " target " + juce::String (k);
            // Targets 5 to 8 fall outside the table and get {0, 0}. The four macros add 4 × 8 × 2
            // = 64 parameters.
            const auto preset = k <= 4 ? macroTargetDefaults[n - 1][k - 1] : MacroTargetDefault { 0, 0.0f };

            b.choice (targetId + "Dest", targetName + " dst", modDestinationNames, preset.destination);
            b.number (targetId + "Depth", targetName + " depth", linear (-1.0f, 1.0f), preset.depth);
        }
    }

    // Limiter
    b.toggle ("limiterEnable", "limiter on", true);
    // The ceiling is in dB, -12..0, starting at -0.3.
    b.number ("limiterCeilingDb", "limiter ceiling", linear (-12.0f, 0.0f), -0.3f);
    b.number ("limiterReleaseMs", "limiter release", linear (10.0f, 500.0f), 80.0f);

    // Adding or removing a parameter without updating numParameters trips this assertion in debug
    // builds; release builds skip it.
    jassert ((int) b.parameters.size() == numParameters);
    // Moves the builder's vector out, so the caller receives sole ownership of every parameter.
    return std::move (b.parameters);
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    auto parameters = createParameterList();
    // The layout is built from the iterator range and takes ownership of each unique_ptr, so the
    // local vector is left with empty pointers that are destroyed on return.
    return { parameters.begin(), parameters.end() };
}
