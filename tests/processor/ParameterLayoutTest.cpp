/*
 * Checks the parameter list that createParameterList builds. The tests cover the total count and
 * the split by kind, the host index at each family boundary, display names, plain-unit defaults,
 * ranges and skews, version hints, and categories. A final test checks that the hosted processor
 * publishes the parameters in the same order. The helpers search one shared static list linearly
 * by ID.
 */
#include "processor/ChoiceLists.h"
#include "processor/ParameterLayout.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
// Built once: the list is immutable and 361 parameters with their text functions are not free.
const ParameterList& layout()
{
    // The function-local static is built on the first call, and every later call returns that same
    // list.
    static const ParameterList parameters = createParameterList();
    return parameters;
}

// Returns null for an unknown ID, which is why each caller asserts non-null before dereferencing.
const juce::RangedAudioParameter* find (const juce::String& id)
{
    for (const auto& p : layout())
        if (p->getParameterID() == id)
            return p.get();

    return nullptr;
}

// Gives -1 when the ID is absent. The final test uses it to check the search agrees with the index
// table.
int indexOf (const juce::String& id)
{
    for (size_t i = 0; i < layout().size(); ++i)
        if (layout()[i]->getParameterID() == id)
            return (int) i;

    return -1;
}

// getDefaultValue is normalised to 0..1, so it is mapped back through the parameter's range to
// plain units.
float defaultOf (const juce::RangedAudioParameter& p)
{
    return p.convertFrom0to1 (p.getDefaultValue());
}
} // namespace

TEST (ParameterLayout, HoldsAll361ParametersOfThreeKindsWithDistinctIds)
{
    // This is an ASSERT, so a wrong count stops the test before the per-kind totals are compared.
    ASSERT_EQ ((int) layout().size(), numParameters);

    int bools = 0, choices = 0, floats = 0;
    std::set<juce::String> ids;

    for (const auto& p : layout())
    {
        // Each parameter is counted once for every kind its dynamic_cast matches. The expected
        // totals, 15 + 153 + 193 = 361, therefore also show that every parameter is exactly one of
        // the three kinds.
        bools += dynamic_cast<juce::AudioParameterBool*> (p.get()) != nullptr;
        choices += dynamic_cast<juce::AudioParameterChoice*> (p.get()) != nullptr;
        floats += dynamic_cast<juce::AudioParameterFloat*> (p.get()) != nullptr;
        ids.insert (p->getParameterID());
    }

    EXPECT_EQ (bools, 15);
    EXPECT_EQ (choices, 153);
    EXPECT_EQ (floats, 193);
    // A set as large as the list proves that no ID appears twice.
    EXPECT_EQ ((int) ids.size(), numParameters);
}

TEST (ParameterLayout, PlacesEveryFamilyBoundaryAtItsHostIndex)
{
    struct Case { int index; const char* id; const char* name; };
    // Each modulation slot takes 19 entries: a source, a mode, a curve, and eight dest/depth
    // pairs. So mod8Source is at 142 + 7 × 19 = 275, and mod3Target5Depth is at 180 + 3 + 4 × 2 +
    // 1 = 192. Each macro target block takes 16 entries, which puts macro4Target8Depth at 294 + 3
    // × 16 + 15 = 357, followed by the three limiter parameters.
    const Case cases[] = {
        { 0, "osc1Wave", "osc 1 wave" },
        { 2, "osc1DcwAttack", "osc 1 dcw attack" },
        { 10, "syncOsc1", "osc 1 sync" },
        { 11, "osc2Wave", "osc 2 wave" },
        { 27, "oscDrift", "drift" },
        { 28, "subMode", "sub mode" },
        { 40, "mode", "mode" },
        { 50, "feedbackPosition", "feedback position" },
        { 60, "filterAttack", "filter attack" },
        { 63, "filterRelease", "filter release" },
        { 64, "ampAttack", "amp attack" },
        { 80, "outputGain", "output" },
        { 81, "lfo1Rate", "lfo 1 rate" },
        { 88, "mbdEnable", "mb drive on" },
        { 98, "modFxEnable", "mod fx on" },
        { 104, "postEqEnable", "post eq on" },
        { 108, "delayEnable", "delay on" },
        { 114, "reverbEnable", "reverb on" },
        { 120, "crushEnable", "crush on" },
        { 126, "keyRoot", "key" },
        { 137, "arpSwing", "arp swing" },
        { 138, "macro1Value", "macro 1 value" },
        { 141, "macro4Value", "macro 4 value" },
        { 142, "mod1Source", "mod 1 src" },
        { 143, "matrix1Mode", "mod 1 mode" },
        { 144, "matrix1Curve", "mod 1 curve" },
        { 145, "mod1Target1Dest", "mod 1 target 1 dst" },
        { 146, "mod1Target1Depth", "mod 1 target 1 depth" },
        { 160, "mod1Target8Depth", "mod 1 target 8 depth" },
        { 161, "mod2Source", "mod 2 src" },
        { 163, "matrix2Curve", "mod 2 curve" },
        { 192, "mod3Target5Depth", "mod 3 target 5 depth" },
        { 275, "mod8Source", "mod 8 src" },
        { 293, "mod8Target8Depth", "mod 8 target 8 depth" },
        { 294, "macro1Target1Dest", "macro 1 target 1 dst" },
        { 310, "macro2Target1Dest", "macro 2 target 1 dst" },
        { 357, "macro4Target8Depth", "macro 4 target 8 depth" },
        { 358, "limiterEnable", "limiter on" },
        { 360, "limiterReleaseMs", "limiter release" },
    };

    for (const auto& c : cases)
    {
        // The bounds assert guards the index before the list is dereferenced.
        ASSERT_LT (c.index, (int) layout().size());
        const auto& p = *layout()[(size_t) c.index];
        EXPECT_EQ (p.getParameterID(), c.id) << "index " << c.index;
        // A length limit of 100 is long enough that no name is truncated.
        EXPECT_EQ (p.getName (100), juce::String (c.name)) << c.id;
    }
}

TEST (ParameterLayout, DisplayNamesThatDoNotFollowTheirIds)
{
    // The two velocity names join "vel" and their target with this single non-ASCII character, so
    // they cannot be written as plain ASCII literals.
    const auto arrow = juce::String::charToString ((juce::juce_wchar) 0x2192);

    struct Case { const char* id; juce::String name; };
    const Case cases[] = {
        { "subLevel", "sub" },
        { "filterReso", "resonance" },
        { "delayPingPong", "delay mode" },
        { "velToDrive", "vel" + arrow + "drive" },
        { "velToFilterEnv", "vel" + arrow + "filter" },
        { "driveGain", "drive makeup" },
        { "driveAutoMakeup", "auto makeup" },
        { "feedbackAmount", "feedback" },
        { "filterCutoff", "cutoff" },
        { "filterEnvAmount", "env amount" },
        { "glideTime", "glide" },
        { "phaseMode", "phase" },
        { "stereoMode", "stereo" },
        { "reeseBeat", "beat" },
        { "reeseSpread", "spread" },
        { "reeseLock", "lock" },
        { "pdMorphAmount", "pd morph" },
        { "monoLowEnabled", "mono low" },
        { "lfoSyncBpm", "sync bpm" },
        { "mbdLowCross", "mb low xover" },
        { "modFxFeedback", "mod fx fdbk" },
        { "postEqTilt", "tilt" },
        { "postEqNotchHz", "notch hz" },
        { "delayTimeMs", "delay time" },
        { "crushRateHz", "crush rate" },
        { "keyRoot", "key" },
        { "keyScale", "scale" },
        { "holdReleaseMode", "hold release" },
        { "patternSyncDiv", "pattern division" },
        { "limiterCeilingDb", "limiter ceiling" },
        { "osc1PulseWidth", "osc 1 pw" },
        { "osc2PhaseOffset", "osc 2 phase" },
        { "syncOsc2", "osc 2 sync" },
        { "matrix5Mode", "mod 5 mode" },
        { "osc2DcwSustain", "osc 2 dcw sustain" },
    };

    for (const auto& c : cases)
    {
        const auto* p = find (c.id);
        ASSERT_NE (p, nullptr) << c.id;
        EXPECT_EQ (p->getName (100), c.name) << c.id;
    }
}

TEST (ParameterLayout, DefaultsInPlainUnits)
{
    struct Case { const char* id; float value; };
    const Case cases[] = {
        { "osc1Level", 0.0f },        { "osc2Level", -90.0f },      { "subLevel", -90.0f },
        { "noiseLevel", -90.0f },     { "subDriveSend", 1.0f },     { "filterCutoff", 20000.0f },
        { "feedbackTone", 2500.0f },  { "phaseMix", 0.5f },         { "phaseNotch", 1.0f },
        { "osc1DcwAttack", 0.005f },  { "osc2DcwDecay", 0.5f },     { "osc1DcwSustain", 0.8f },
        { "osc2DcwRelease", 0.3f },   { "filterSustain", 0.6f },    { "ampDecay", 0.1f },
        { "ampSustain", 1.0f },       { "ampRelease", 0.2f },       { "glideTime", 0.0f },
        { "monoLowFreq", 120.0f },    { "outputGain", -6.0f },      { "lfo1Rate", 1.0f },
        { "lfoSyncBpm", 120.0f },     { "mbdLowCross", 200.0f },    { "mbdHighCross", 2200.0f },
        { "modFxRate", 0.6f },        { "postEqNotchHz", 800.0f },  { "delayTimeMs", 250.0f },
        { "delayFeedback", 0.4f },    { "delayTone", 6000.0f },     { "delayMix", 0.3f },
        { "reverbPredelayMs", 10.0f },{ "reverbBandwidth", 0.7f },  { "reverbDecay", 0.6f },
        { "reverbDamping", 0.4f },    { "reverbMix", 0.25f },       { "crushBits", 12.0f },
        { "crushRateHz", 22050.0f },  { "crushMix", 0.5f },         { "patternRoot", 60.0f },
        { "arpOctaves", 1.0f },       { "arpGate", 0.5f },          { "limiterCeilingDb", -0.3f },
        { "limiterReleaseMs", 80.0f }, { "mod1Target1Depth", 0.5f }, { "mod1Target2Depth", 0.0f },
        { "mod2Target1Depth", 0.0f },  { "macro1Target1Depth", 0.35f }, { "macro3Target1Depth", -0.4f },
        { "macro4Target1Depth", 0.55f }, { "macro4Target4Depth", 0.18f }, { "macro2Target5Depth", 0.0f },
    };

    for (const auto& c : cases)
    {
        const auto* p = find (c.id);
        ASSERT_NE (p, nullptr) << c.id;
        // The tolerance is relative plus a small absolute floor, so zero defaults still get a
        // band. For example, 20000 may be off by 2.00001, and 0 by 1e-5.
        EXPECT_NEAR (defaultOf (*p), c.value, std::abs (c.value) * 1.0e-4f + 1.0e-5f) << c.id;
    }
}

TEST (ParameterLayout, ChoiceDefaultsAndSwitchDefaults)
{
    struct Case { const char* id; int index; const char* text; };
    const Case cases[] = {
        { "osc1Wave", 0, "saw" },            { "subOctave", 1, "-1" },          { "octave", 2, "0" },
        { "phaseMode", 2, "per" },           { "stereoMode", 1, "mono" },       { "patternSyncDiv", 4, "1/16" },
        { "arpRate", 4, "1/16" },            { "mod1Source", 1, "velocity" },   { "mod2Source", 0, "off" },
        { "mod1Target1Dest", 3, "amp" },     { "mod1Target2Dest", 0, "off" },   { "mod8Target1Dest", 0, "off" },
        { "macro1Target1Dest", 2, "drive" }, { "macro1Target2Dest", 15, "filter env" },
        { "macro1Target4Dest", 30, "mbd mid" }, { "macro2Target1Dest", 16, "drift" },
        { "macro2Target3Dest", 17, "lfo1 rate" }, { "macro3Target1Dest", 1, "cutoff" },
        { "macro3Target3Dest", 13, "sub dcw" }, { "macro4Target1Dest", 20, "noise level" },
        { "macro4Target4Dest", 34, "eq notch hz" }, { "macro4Target5Dest", 0, "off" },
        { "subRouting", 0, "drive blend" },  { "keyScale", 0, "chromatic" },
    };

    for (const auto& c : cases)
    {
        // The list is freshly built, so getIndex and getCurrentValueAsText report the default
        // choice.
        const auto* p = dynamic_cast<const juce::AudioParameterChoice*> (find (c.id));
        ASSERT_NE (p, nullptr) << c.id;
        EXPECT_EQ (p->getIndex(), c.index) << c.id;
        EXPECT_EQ (p->getCurrentValueAsText(), c.text) << c.id;
    }

    std::set<juce::String> onByDefault;
    // A toggle's current value equals its default here, so this collects the switches that start
    // on.
    for (const auto& p : layout())
        if (auto* toggle = dynamic_cast<juce::AudioParameterBool*> (p.get()); toggle != nullptr && toggle->get())
            onByDefault.insert (toggle->getParameterID());

    // Exactly three switches may start on; any other toggle defaulting to on fails this check.
    EXPECT_EQ (onByDefault, (std::set<juce::String> { "filterEnabled", "monoLowEnabled", "limiterEnable" }));
}

TEST (ParameterLayout, RangesAndIntervals)
{
    struct Case { const char* id; float start, end, interval; };
    const Case cases[] = {
        { "osc1Level", -90.0f, 6.0f, 0.0f },   { "subLevel", -120.0f, 0.0f, 0.0f },
        { "noiseLevel", -90.0f, 0.0f, 0.0f },  { "osc1Semitone", -24.0f, 24.0f, 1.0f },
        { "subSemitone", -12.0f, 12.0f, 1.0f }, { "osc2Fine", -50.0f, 50.0f, 1.0f },
        { "subFine", -50.0f, 50.0f, 1.0f },    { "patternRoot", 0.0f, 127.0f, 1.0f },
        { "arpOctaves", 1.0f, 4.0f, 1.0f },    { "osc2Detune", -100.0f, 100.0f, 0.0f },
        { "filterEnvAmount", -48.0f, 48.0f, 0.0f }, { "driveGain", -12.0f, 24.0f, 0.0f },
        { "crushRateHz", 100.0f, 96000.0f, 0.0f }, { "arpSwing", 0.0f, 0.75f, 0.0f },
        { "mod4Target3Depth", -1.0f, 1.0f, 0.0f }, { "macro3Target8Depth", -1.0f, 1.0f, 0.0f },
    };

    // An interval of 0 means continuous and 1 means whole steps. No listed range may use a
    // symmetric skew.
    for (const auto& c : cases)
    {
        const auto* p = find (c.id);
        ASSERT_NE (p, nullptr) << c.id;
        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, c.start) << c.id;
        EXPECT_FLOAT_EQ (range.end, c.end) << c.id;
        EXPECT_FLOAT_EQ (range.interval, c.interval) << c.id;
        EXPECT_FALSE (range.symmetricSkew) << c.id;
    }

    // Stepped ranges snap values between whole numbers.
    auto* semitone = find ("osc1Semitone");
    // With interval 1 from a start of -24, a value snaps to the nearest whole step. 3.4 is 27.4
    // steps from the start and rounds to 27, giving 3. -3.6 is 20.4 steps and rounds to 20, giving
    // -4.
    EXPECT_FLOAT_EQ (semitone->convertFrom0to1 (semitone->convertTo0to1 (3.4f)), 3.0f);
    EXPECT_FLOAT_EQ (semitone->convertFrom0to1 (semitone->convertTo0to1 (-3.6f)), -4.0f);
}

TEST (ParameterLayout, CentreSkewedRangesPutTheGeometricMeanAtTheMiddle)
{
    const char* centred[] = { "osc1DcwAttack", "ampRelease", "filterDecay", "feedbackTone", "filterCutoff",
                              "monoLowFreq", "lfo1Rate", "mbdLowCross", "mbdHighCross", "modFxRate",
                              "postEqNotchHz", "delayTimeMs", "delayTone", "crushRateHz" };

    for (auto* id : centred)
    {
        const auto& range = find (id)->getNormalisableRange();
        // The geometric mean of 20 and 20000 is about 632.5, and a centre-skewed cutoff range must
        // map that value to 0.5.
        const auto mean = std::sqrt (range.start * range.end);
        EXPECT_NEAR (range.convertTo0to1 (mean), 0.5f, 1.0e-4f) << id;
        // A skew below 1 gives more of the control's travel to the low end of the range.
        EXPECT_LT (range.skew, 1.0f) << id;
    }

    // glideTime uses the fixed skew of 0.4, not one derived from its endpoints.
    EXPECT_FLOAT_EQ (find ("glideTime")->getNormalisableRange().skew, 0.4f);

    // A skew of exactly 1 keeps these ranges linear.
    for (auto* id : { "osc1Level", "outputGain", "arpGate", "mod2Target2Depth", "reverbPredelayMs" })
        EXPECT_FLOAT_EQ (find (id)->getNormalisableRange().skew, 1.0f) << id;
}

TEST (ParameterLayout, OnlyTheMacroValuesCarryVersionHintTwo)
{
    std::set<juce::String> versionTwo;

    for (const auto& p : layout())
    {
        const auto hint = p->getVersionHint();
        // Every parameter must carry hint 1 or hint 2; any other value fails for that ID.
        EXPECT_TRUE (hint == 1 || hint == 2) << p->getParameterID();
        if (hint == 2)
            versionTwo.insert (p->getParameterID());
    }

    EXPECT_EQ (versionTwo, (std::set<juce::String> { "macro1Value", "macro2Value", "macro3Value", "macro4Value" }));
}

TEST (ParameterLayout, OutputGainIsTheHostsOutputGainAndMacroValuesAreMeta)
{
    for (const auto& p : layout())
    {
        const auto id = p->getParameterID();
        // The prefix and suffix together pick out macroNValue only, because the macro target IDs
        // end in Dest or Depth.
        const auto isMacroValue = id.startsWith ("macro") && id.endsWith ("Value");

        EXPECT_EQ (p->isMetaParameter(), isMacroValue) << id;
        // Exactly one parameter, outputGain, may report the host's output-gain category.
        EXPECT_EQ (p->getCategory() == juce::AudioProcessorParameter::outputGain, id == "outputGain") << id;
        EXPECT_TRUE (p->isAutomatable()) << id;
    }
}

TEST (ParameterLayout, TheProcessorPublishesTheLayoutInOrder)
{
    lantern::test::ProcessorHarness host;
    const auto& hosted = host.processor.getParameters();
    ASSERT_EQ (hosted.size(), numParameters);

    for (int i = 0; i < numParameters; ++i)
    {
        // Every hosted parameter must be a RangedAudioParameter for its ID to be compared with the
        // list.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (hosted[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), layout()[(size_t) i]->getParameterID()) << i;
    }

    // This cross-checks the linear search against the index 192 from the family-boundary table.
    EXPECT_EQ (indexOf ("mod3Target5Depth"), 192);
}
