/*
 * Checks how parameter values become text and how text becomes values again. The tests cover
 * formatted float texts and their unit labels, truncation to a host's length limit, switch and
 * choice parsing, and parseParameterText with its units, clamping and rejections. They also cover
 * round trips through the host path, the centreSkewRange formula, the parameters addAdsrParameters
 * builds, and that numbers ignore the process locale. The helpers reach the parameters through
 * getText and getValueForText on normalised values, which is the same path a host takes.
 */
#include "processor/ParameterClasses.h"
#include "processor/ParameterLayout.h"
#include "processor/ParameterText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>

namespace
{
const ParameterList& parameterListForText()
{
    // Built once on the first call and shared by every test in this file.
    static const ParameterList parameters = createParameterList();
    return parameters;
}

juce::RangedAudioParameter& parameter (const juce::String& id)
{
    for (const auto& p : parameterListForText())
        if (p->getParameterID() == id)
            return *p;

    // A missing ID records a non-fatal failure and returns the first parameter, so the caller
    // still gets a valid reference and the test can go on.
    ADD_FAILURE() << "no parameter " << id;
    return *parameterListForText().front();
}

// The text a host sees for a plain value.
juce::String textFor (const juce::String& id, float plain, int maximumLength = 100)
{
    auto& p = parameter (id);
    // The plain value is normalised through the parameter's range first, just as a host would hold
    // it.
    return p.getText (p.convertTo0to1 (plain), maximumLength);
}

// The plain value a host's typed text arrives as.
float valueFor (const juce::String& id, const juce::String& text)
{
    auto& p = parameter (id);
    // The result is mapped back to plain units, so callers can compare it directly with values
    // like 500 ms.
    return p.convertFrom0to1 (p.getValueForText (text));
}

// A single non-ASCII character that the parser must accept as a minus sign in place of '-'.
const juce::String minus = juce::String::charToString ((juce::juce_wchar) 0x2212);
} // namespace

TEST (ParameterText, FloatValuesReadInTheirUnits)
{
    struct Case { const char* id; float value; const char* text; };
    // The cases show the expected switches between units. Frequencies from 1000 Hz up are shown in
    // kHz, such as 1000 → 1.00 kHz and 22050 → 22.1 kHz. Times below one second are shown in ms,
    // such as 0.005 s → 5.0 ms. Fractions are shown as percentages, such as 0.05 → 5.0%.
    const Case cases[] = {
        { "filterCutoff", 20000.0f, "20.0 kHz" },  { "filterCutoff", 1000.0f, "1.00 kHz" },
        { "filterCutoff", 999.5f, "999.5 Hz" },    { "filterCutoff", 50.0f, "50.0 Hz" },
        { "filterCutoff", 440.0f, "440 Hz" },      { "osc2DetuneHz", -20.0f, "-20.0 Hz" },
        { "crushRateHz", 22050.0f, "22.1 kHz" },   { "mbdLowCross", 200.0f, "200 Hz" },
        { "delayTimeMs", 250.0f, "250 ms" },       { "delayTimeMs", 5.0f, "5.0 ms" },
        { "limiterReleaseMs", 80.0f, "80 ms" },
        { "ampAttack", 0.005f, "5.0 ms" },         { "ampAttack", 0.5f, "500 ms" },
        { "ampAttack", 1.5f, "1.50 s" },           { "ampAttack", 8.0f, "8.0 s" },
        { "glideTime", 0.0f, "0.0 ms" },           { "reverbDecay", 0.6f, "600 ms" },
        { "osc1DcwRelease", 2.0f, "2.0 s" },
        { "outputGain", -6.0f, "-6.00 dB" },       { "osc2Level", -90.0f, "-90.0 dB" },
        { "feedbackAmount", 0.5f, "0.50 dB" },     { "drive", 12.0f, "12.0 dB" },
        { "limiterCeilingDb", -0.3f, "-0.30 dB" }, { "postEqTilt", -3.0f, "-3.00 dB" },
        { "osc2PhaseOffset", 90.0f, "90 deg" },    { "lfo1Phase", -180.0f, "-180 deg" },
        { "osc1Semitone", -24.0f, "-24" },         { "arpOctaves", 2.0f, "2" },
        { "patternRoot", 60.0f, "60" },
        { "osc1Fine", -12.0f, "-12.0 ct" },        { "osc2Detune", 25.0f, "25.0 ct" },
        { "osc1PulseWidth", 0.5f, "50%" },         { "osc1PulseWidth", 0.05f, "5.0%" },
        { "osc1PulseWidth", 0.95f, "95.0%" },      { "stereoWidth", 0.1f, "10.0%" },
        { "phaseMix", 0.5f, "50%" },               { "delayFeedback", 0.4f, "40%" },
        { "macro1Value", 0.0f, "0.0%" },
        { "lfo1Rate", 1.0f, "1.00" },              { "lfoSyncBpm", 120.0f, "120.00" },
        { "mod1Target1Depth", 0.5f, "0.50" },      { "macro2Target3Depth", -0.25f, "-0.25" },
        { "crushBits", 12.0f, "12.00" },
    };

    for (const auto& c : cases)
    {
        auto& p = parameter (c.id);
        EXPECT_EQ (formatParameterValue (c.id, p.getName (100), p.getNormalisableRange(), c.value, 0), juce::String (c.text))
            << c.id << " at " << c.value;
    }

    // Hosts reach the same function through the normalised value.
    EXPECT_EQ (textFor ("filterCutoff", 20000.0f), "20.0 kHz");
    // reverbDecay reads as a time here even though its label, checked below, is "%".
    EXPECT_EQ (textFor ("reverbDecay", 0.6f), "600 ms");
}

TEST (ParameterText, UnitLabelsCanDifferFromTheValueText)
{
    struct Case { const char* id; const char* label; };
    // The label is tested on its own because it need not match the text. ampAttack has an empty
    // label although its text carries ms or s.
    const Case cases[] = {
        { "osc1Semitone", "st" },  { "patternRoot", "st" },      { "arpOctaves", "" },
        { "phaseMix", "%" },       { "delayFeedback", "%" },     { "reverbDecay", "%" },
        { "feedbackAmount", "dB" }, { "pdMorphAmount", "dB" },   { "drive", "dB" },
        { "limiterCeilingDb", "dB" }, { "outputGain", "dB" },   { "filterCutoff", "Hz" },
        { "osc2DetuneHz", "Hz" },  { "feedbackTone", "Hz" },     { "mbdHighCross", "Hz" },
        { "delayTimeMs", "ms" },   { "osc2PhaseOffset", "deg" }, { "lfo1Phase", "deg" },
        { "osc1Fine", "ct" },      { "osc2Detune", "ct" },       { "ampAttack", "" },
        { "glideTime", "" },       { "lfo1Rate", "" },           { "mod1Target1Depth", "" },
        { "osc1Wave", "" },        { "legato", "" },          { "macro1Value", "%" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parameter (c.id).getLabel(), juce::String (c.label)) << c.id;
}

TEST (ParameterText, HostLengthLimitTruncatesEveryKind)
{
    // A limit of 3 cuts "20.0 kHz" to "20.". A limit of 0 leaves the text whole, and 8 is exactly
    // the text's length.
    EXPECT_EQ (textFor ("filterCutoff", 20000.0f, 3), "20.");
    EXPECT_EQ (textFor ("filterCutoff", 20000.0f, 0), "20.0 kHz");
    EXPECT_EQ (textFor ("filterCutoff", 20000.0f, 8), "20.0 kHz");
    EXPECT_EQ (textFor ("osc1Wave", 9.0f, 3), "res");
    EXPECT_EQ (textFor ("legato", 0.0f, 2), "of");
    // A negative limit returns the text unchanged, just as zero does.
    EXPECT_EQ (truncateParameterText ("abc", -5), "abc");
}

TEST (ParameterText, SwitchesReadOnAndOff)
{
    auto& legato = parameter ("legato");
    EXPECT_EQ (legato.getText (1.0f, 0), "on");
    EXPECT_EQ (legato.getText (0.0f, 0), "off");

    struct Case { const char* text; bool on; };
    // From the cases, "on" and "true" match in any case, and so does any text that reads as a
    // nonzero number, including "  -3x" and an oversized number. "yes" and empty text read as off.
    const Case cases[] = {
        { "on", true }, { "ON", true }, { "True", true }, { "1", true }, { "  -3x", true },
        { "off", false }, { "yes", false }, { "0", false }, { "", false }, { "false", false },
        { "99999999999999999999", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (legato.getValueForText (c.text) > 0.5f, c.on) << c.text;
}

TEST (ParameterText, ChoicesReadTheirOwnTexts)
{
    auto& wave = parameter ("osc1Wave");
    EXPECT_EQ (textFor ("osc1Wave", 9.0f), "respulse");
    EXPECT_EQ (textFor ("subOctave", 1.0f), "-1");
    EXPECT_EQ (textFor ("octave", 2.0f), "0");
    // Out-of-range indices clamp to the list: -4 gives the first entry and 40 gives the last,
    // "respulse" at index 9. An empty list gives empty text.
    EXPECT_EQ (choiceValueToText (wave.getAllValueStrings(), -4, 0), "saw");
    EXPECT_EQ (choiceValueToText (wave.getAllValueStrings(), 40, 0), "respulse");
    EXPECT_EQ (choiceValueToText ({}, 3, 0), "");

    struct Case { const char* text; int index; };
    // Trimmed, case-insensitive choice texts match first, and any other number is clamped into
    // 0..9. Text that matches nothing and is not a number falls back to index 0.
    const Case cases[] = {
        { "saw", 0 }, { "  saw  ", 0 }, { "SAW", 0 }, { "RESPULSE", 9 }, { "3", 3 }, { "-1", 0 },
        { "99", 9 }, { "nothing", 0 }, { "99999999999999999999", 9 },
    };

    for (const auto& c : cases)
        EXPECT_EQ ((int) wave.convertFrom0to1 (wave.getValueForText (c.text)), c.index) << c.text;

    // Choice texts match before numbers: the octave list's "+1" is index 3, not the number 1.
    EXPECT_EQ ((int) valueFor ("octave", "+1"), 3);
    // "F#" resolves as a choice text, not a number, and lands at index 6.
    EXPECT_EQ ((int) valueFor ("keyRoot", "F#"), 6);
    // A one-entry list can only return 0, and an empty list returns 0 as well.
    EXPECT_EQ (choiceTextToValue ({ "only" }, "5"), 0);
    EXPECT_EQ (choiceTextToValue ({}, "5"), 0);
}

TEST (ParameterText, ParsesTypedValuesWithUnits)
{
    struct Case { juce::String text; double minimum, maximum, value; };
    // Results are clamped to the minimum and maximum, so "5" on 20..20000 gives 20, and "1e999"
    // gives 8. A k suffix multiplies by 1000, and ms divides by 1000 on a seconds range. A bare
    // number above 1 on a 0..1 range reads as a percentage ("50" gives 0.5), but on -1..1 it only
    // clamps ("50" gives 1). A percent sign scales only on the two narrow ranges, so "50%" on
    // 0..200 gives 50. Trailing junk after the number, as in "3abc", is ignored.
    const Case cases[] = {
        { "2.5 kHz", 20, 20000, 2500 },   { "2.5k", 20, 20000, 2500 },    { "20 kHz", 20, 20000, 20000 },
        { "30 kHz", 20, 20000, 20000 },   { "440hz", 20, 20000, 440 },    { "5", 20, 20000, 20 },
        { minus + "6 dB", -60, 6, -6 },   { "-6db", -60, 6, -6 },         { " -6 DB ", -60, 6, -6 },
        { "250ms", 0.001, 8, 0.25 },      { "1.5 s", 0.001, 8, 1.5 },     { "1.5sec", 0.001, 8, 1.5 },
        { "2 secs", 0.001, 8, 2 },        { "50", 0, 1, 0.5 },            { "50%", 0, 1, 0.5 },
        { "0.5", 0, 1, 0.5 },             { "150", 0, 1, 1 },             { "1", 0, 1, 1 },
        { "50%", -1, 1, 0.5 },            { "50", -1, 1, 1 },             { "50%", 0, 200, 50 },
        { "0", 0, 1, 0 },                 { "-0", -1, 1, 0 },             { "12 cents", -50, 50, 12 },
        { juce::String ("12") + juce::String::charToString ((juce::juce_wchar) 0xa2), -50, 50, 12 },
        { "1e3", 0, 20000, 1000 },        { "+3", -12, 12, 3 },           { "3abc", -12, 12, 3 },
        { ".5", 0, 1, 0.5 },              { "1e999", 0, 8, 8 },           { "-1e999", 0, 8, 0 },
        { "0.5k", 0, 20000, 500 },        { "\t7\r\n", 0, 10, 7 },
    };

    for (const auto& c : cases)
    {
        const auto parsed = parseParameterText (c.text, c.minimum, c.maximum);
        EXPECT_TRUE (parsed.ok) << c.text;
        EXPECT_NEAR (parsed.value, c.value, 1.0e-9) << c.text;
    }
}

TEST (ParameterText, RejectsTextWithoutANumber)
{
    // Text with no digits fails, and so do "inf", "nan" and "e5". Text whose digits come after
    // leading letters, such as "x10", also fails here, although float parameters still salvage
    // such text through getValueForText.
    for (auto* text : { "", "   ", "+", "-", "abc", "k", "%", "ms", "hz", "db", "s", ".", "-.", "e5", "inf", "nan",
                        "abc0", "x10" })
    {
        const auto parsed = parseParameterText (text, 0.0, 1.0);
        EXPECT_FALSE (parsed.ok) << text;
    }
}

TEST (ParameterText, FloatParametersSalvageUnparsableHostText)
{
    // Hosts expect a value for any text: the digits are kept and the range clamps them.
    EXPECT_FLOAT_EQ (valueFor ("drive", "abc"), 0.0f);
    EXPECT_FLOAT_EQ (valueFor ("drive", "x12y"), 12.0f);
    // The minus sign is kept even though it comes after a leading word.
    EXPECT_FLOAT_EQ (valueFor ("outputGain", "level -3"), -3.0f);
    EXPECT_FLOAT_EQ (valueFor ("filterCutoff", "2.5 kHz"), 2500.0f);
    EXPECT_FLOAT_EQ (valueFor ("ampAttack", "250 ms"), 0.25f);
    EXPECT_FLOAT_EQ (valueFor ("phaseMix", "40"), 0.4f);
}

TEST (ParameterText, MillisecondParametersTakeTheirOwnTextBack)
{
    for (auto* id : { "delayTimeMs", "reverbPredelayMs", "limiterReleaseMs" })
    {
        auto& p = parameter (id);
        const auto plain = p.convertFrom0to1 (p.getDefaultValue());
        // Each millisecond parameter's default must survive the trip to text and back to within
        // 1e-3.
        EXPECT_NEAR (valueFor (id, textFor (id, plain)), plain, 1.0e-3f) << id;
    }

    EXPECT_FLOAT_EQ (valueFor ("delayTimeMs", "500ms"), 500.0f);
    // A bare number on a millisecond parameter reads as milliseconds, not seconds.
    EXPECT_FLOAT_EQ (valueFor ("delayTimeMs", "500"), 500.0f);
}

TEST (ParameterText, EveryFloatTextRoundTripsThroughItsParser)
{
    // What a host shows must read back close to the value it came from (within the rounding of
    // the text). Frequencies above 1 kHz keep three significant digits, so the tolerance is relative.
    for (const auto& p : parameterListForText())
    {
        if (dynamic_cast<juce::AudioParameterFloat*> (p.get()) == nullptr)
            continue;

        const juce::RangedAudioParameter* f = p.get();

        // The test checks both ends of each range and two interior points.
        for (auto normalised : { 0.0f, 0.3f, 0.77f, 1.0f })
        {
            const auto plain = f->convertFrom0to1 (normalised);
            const auto text = f->getText (normalised, 0);
            const auto back = f->convertFrom0to1 (f->getValueForText (text));
            const auto span = f->getNormalisableRange().end - f->getNormalisableRange().start;
            // The tolerance is the larger of 1% of the value and 0.6% of the span. For
            // filterCutoff at 20000, that is 200, not 119.88.
            EXPECT_NEAR (back, plain, std::max (std::abs (plain) * 0.01f, span * 0.006f))
                << f->getParameterID() << " text " << text;
        }
    }
}

TEST (ParameterText, CentreSkewRangeMatchesItsFormula)
{
    struct Case { float start, end, skew; };
    // The expected skews follow skew = ln 0.5 / ln((√(start·end) − start) / (end − start)). For
    // 20..20000 this gives ln 0.5 / ln(612.5 / 19980) ≈ 0.1989. With a start of 0 the geometric
    // mean is 0 and the formula would give 0, so that case expects the fixed 0.4 instead.
    const Case cases[] = {
        { 0.001f, 8.0f, 0.1539f }, { 20.0f, 20000.0f, 0.1989f }, { 40.0f, 300.0f, 0.5256f }, { 0.0f, 2.0f, 0.4f },
    };

    for (const auto& c : cases)
    {
        const auto range = centreSkewRange (c.start, c.end);
        EXPECT_NEAR (range.skew, c.skew, 1.0e-4f) << c.start << ".." << c.end;
        EXPECT_FLOAT_EQ (range.interval, 0.0f);
        EXPECT_FALSE (range.symmetricSkew);
    }

    // A degenerate or reversed span falls back to the fixed skew instead of a NaN.
    EXPECT_FLOAT_EQ (centreSkewRange (5.0f, 5.0f).skew, 0.4f);
}

TEST (ParameterText, AdsrParametersComeInOrderWithTheirUnits)
{
    ParameterList list;
    // The arguments are the ID prefix, the name prefix, and the attack, decay, sustain and release
    // defaults, in that order.
    addAdsrParameters (list, "test", "test env", 0.005f, 0.2f, 0.7f, 1.2f);
    ASSERT_EQ (list.size(), 4u);

    struct Case { const char* id; const char* name; float value; const char* label; const char* text; };
    const Case cases[] = {
        { "testAttack", "test env attack", 0.005f, "", "5.0 ms" },
        { "testDecay", "test env decay", 0.2f, "", "200 ms" },
        { "testSustain", "test env sustain", 0.7f, "%", "70%" },
        { "testRelease", "test env release", 1.2f, "", "1.20 s" },
    };

    for (size_t i = 0; i < 4; ++i)
    {
        const auto& c = cases[i];
        auto& p = *list[i];
        EXPECT_EQ (p.getParameterID(), c.id);
        EXPECT_EQ (p.getName (100), c.name);
        // ADSR parameters carry hint 1, unlike the macro values that carry hint 2.
        EXPECT_EQ (p.getVersionHint(), 1);
        EXPECT_NEAR (p.convertFrom0to1 (p.getDefaultValue()), c.value, 1.0e-5f) << c.id;
        EXPECT_EQ (p.getLabel(), c.label) << c.id;
        EXPECT_EQ (p.getCurrentValueAsText(), c.text) << c.id;
    }
}

TEST (ParameterText, NumbersIgnoreTheProcessLocale)
{
    // A host that installs a global locale with a decimal comma must still see points.
    struct CommaDecimal final : std::numpunct<char>
    {
        // This facet uses a comma for decimals and a point to group every three digits, the
        // opposite of the classic locale.
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };

    // std::locale takes ownership of the new facet. std::locale::global returns the old locale so
    // it can be put back.
    const auto previous = std::locale::global (std::locale (std::locale::classic(), new CommaDecimal));

    EXPECT_EQ (textFor ("outputGain", -6.0f), "-6.00 dB");
    // Both the kHz text and the 1500 ms text must use a decimal point and no grouping separator.
    EXPECT_EQ (formatParameterValue ("crushRateHz", "crush rate", { 100.0f, 96000.0f }, 96000.0f, 0), "96.0 kHz");
    EXPECT_EQ (formatParameterValue ("delayTimeMs", "delay time", { 1.0f, 1500.0f }, 1500.0f, 0), "1500 ms");
    EXPECT_NEAR (parseParameterText ("2.5k", 0, 20000).value, 2500.0, 1.0e-9);

    // EXPECT failures do not return early, so this restore always runs and later tests see the old
    // locale.
    std::locale::global (previous);
}
