/*
 * Converts float parameter values to text with units and turns typed or host-supplied text back
 * into values. formatParameterValue picks a unit by matching keywords in the parameter ID, and for
 * times in the display name, then formats the number with a classic-locale stream. floatAttrsFor
 * packs that formatter and floatTextToValue into the attributes a float parameter is built with.
 * All parsing goes through readTypedNumber, which strips and scales unit suffixes, and
 * readLeadingDecimal, which reads the number. hostValueForText adds a stricter check on top and
 * returns nothing where the parameter's own text function would salvage some value.
 */
#include "processor/ParameterText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <iomanip>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>

namespace
{
// Fixed-point with the given decimals, or for 0 decimals the stream's general form (six
// significant digits, no trailing zeros). The classic locale keeps "." as the decimal point
// whatever the host process set.
juce::String formatNumber (double x, int decimals)
{
    std::ostringstream out;
    out.imbue (std::locale::classic());

    // With 0 decimals the stream keeps its default general form, so 150.5 prints as "150.5" rather
    // than rounding, and 1234567 prints as "1.23457e+06".
    if (decimals > 0)
        out << std::fixed << std::setprecision (decimals);

    out << x;
    return juce::String (out.str());
}

bool containsAny (const juce::String& text, std::initializer_list<const char*> keywords)
{
    for (auto* keyword : keywords)
        if (text.contains (keyword))
            return true;

    return false;
}

// All of these except isMsId are case-sensitive substring tests. The formatter and the label code
// try them in a fixed order, so an ID that fits several families takes the first one checked.
bool isHzId (const juce::String& id)    { return containsAny (id, { "Hz", "Freq", "Cutoff", "Tone", "Cross" }); }
bool isMsId (const juce::String& id)    { return id.endsWithIgnoreCase ("Ms"); }
bool isPhaseId (const juce::String& id) { return id.contains ("Phase"); }
bool isCentsId (const juce::String& id) { return containsAny (id, { "Fine", "Detune" }); }

bool isDecibelId (const juce::String& id)
{
    // Only the exact ID "drive" counts here; an ID that merely contains "drive" does not.
    return containsAny (id, { "Db", "Gain", "Level" }) || id == "drive" || containsAny (id, { "Amount", "Tilt", "Ceiling" });
}

bool isUnitRange (const juce::NormalisableRange<float>& range)
{
    // True for any range inside 0..1, including one that reaches neither end, such as 0.2..0.8;
    // such values are shown as percentages.
    return range.start >= 0.0f && range.end <= 1.0f;
}

// Scans an optional sign, digits, an optional fraction and an optional exponent at the start of
// text. Returns false when no mantissa digit was found.
bool readLeadingDecimal (const std::string& text, double& result)
{
    size_t i = 0;
    const auto n = text.size();
    bool negative = false;

    // The sign is consumed here and put back at the end, so from_chars only ever sees the unsigned
    // run.
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';

    const auto numberStart = i;
    bool sawDigit = false;

    while (i < n && std::isdigit ((unsigned char) text[i])) { ++i; sawDigit = true; }

    if (i < n && text[i] == '.')
    {
        ++i;
        while (i < n && std::isdigit ((unsigned char) text[i])) { ++i; sawDigit = true; }
    }

    if (! sawDigit)
        return false;

    // The exponent is taken only when a digit follows the 'e' and its optional sign; otherwise i
    // stays before the 'e', so "2e" reads as 2.
    if (i < n && (text[i] == 'e' || text[i] == 'E'))
    {
        auto j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-'))
            ++j;

        if (j < n && std::isdigit ((unsigned char) text[j]))
        {
            while (j < n && std::isdigit ((unsigned char) text[j]))
                ++j;
            i = j;
        }
    }

    // from_chars is locale-independent and rejects a leading '+', which the scan above has eaten.
    double magnitude = 0.0;
    const auto [end, error] = std::from_chars (text.data() + numberStart, text.data() + i, magnitude);
    juce::ignoreUnused (end);

    if (error == std::errc::result_out_of_range)
    {
        // Overflow reads as infinity (clamped later); underflow as zero.
        const auto exponentNegative = text.find ("e-", numberStart) < i || text.find ("E-", numberStart) < i;
        magnitude = exponentNegative ? 0.0 : std::numeric_limits<double>::infinity();
    }
    else if (error != std::errc())
    {
        return false;
    }

    result = negative ? -magnitude : magnitude;
    return true;
}

bool removeSuffix (juce::String& text, const juce::String& suffix)
{
    if (! text.endsWith (suffix))
        return false;

    text = text.dropLastCharacters (suffix.length());
    return true;
}

// parseParameterText before its clamp: the typed number in the value's own units, or nothing when
// the text holds none.
std::optional<double> readTypedNumber (const juce::String& input, double minimum, double maximum)
{
    // Lower-casing first makes suffix matching ignore case. Every white-space character is
    // removed, not only the ends, so "1 0 k" reads as 10000.
    auto text = input.trim().toLowerCase()
                     .replace (juce::String::charToString ((juce::juce_wchar) 0x2212), "-")
                     .removeCharacters (" \t\r\n");

    if (text.isEmpty())
        return {};

    double scale = 1.0;

    // At most one unit suffix is stripped, tested in this order. "khz" comes before "hz" and "ms"
    // before "s" because the shorter suffixes are endings of the longer ones. Seconds and cents
    // keep a scale of 1.
    if (removeSuffix (text, "khz"))
        scale = 1000.0;
    else if (removeSuffix (text, "ms"))
        scale = 0.001;
    else if (removeSuffix (text, "hz") || removeSuffix (text, "db"))
        scale = 1.0;
    else
        for (const auto& suffix : { juce::String ("cents"), juce::String ("secs"), juce::String ("sec"), juce::String ("s"),
                                    juce::String::charToString ((juce::juce_wchar) 0xa2) })
            if (removeSuffix (text, suffix))
                break;

    // "%" is stripped after the unit and "k" after that, so "1.5khz" and "1.5k" both read as 1500.
    const auto percent = removeSuffix (text, "%");

    if (removeSuffix (text, "k"))
        scale *= 1000.0;

    if (text.isEmpty() || text == "+" || text == "-")
        return {};

    double number = 0.0;
    if (! readLeadingDecimal (text.toStdString(), number))
        return {};

    number *= scale;

    // A percent sign scales by 0.01 only when the range lies within -1..1; on a wider range "50%"
    // reads as 50.
    if (percent)
    {
        if (minimum >= -1.0 && maximum <= 1.0)
            number *= 0.01;
    }
    else if (std::abs (scale - 1.0) <= std::numeric_limits<double>::epsilon()
             && minimum >= 0.0 && maximum <= 1.0 && number > maximum && number <= 100.0)
    {
        // A bare "50" on a 0..1 value means 50 %.
        number *= 0.01;
    }

    return number;
}

// The "ms" a millisecond parameter writes in its own text is taken at face value; elsewhere the
// parser reads it as thousandths of a second.
std::optional<double> readFloatText (const juce::String& typed, const juce::NormalisableRange<float>& range,
                                     bool valueInMilliseconds)
{
    auto text = typed;

    // Only a trailing "ms" is dropped here, and the rest is parsed with a scale of 1, so "250ms"
    // on a millisecond parameter reads as 250 rather than 0.25.
    if (valueInMilliseconds)
    {
        const auto compact = typed.trim().toLowerCase().removeCharacters (" \t\r\n");
        if (compact.endsWith ("ms"))
            text = compact.dropLastCharacters (2);
    }

    return readTypedNumber (text, range.start, range.end);
}

float floatTextToValue (const juce::String& typed, const juce::NormalisableRange<float>& range, bool valueInMilliseconds)
{
    if (const auto number = readFloatText (typed, range, valueInMilliseconds))
        return (float) juce::jlimit ((double) range.start, (double) range.end, *number);

    // A host may hand over anything; salvage what looks like a number and let the range clamp it.
    double value = 0.0;
    // Keeps only digits, '.' and '-', so "abc12.5x" salvages 12.5 and text with no digits gives 0.
    // Here the result is limited only to what a float can hold, not to the range.
    if (! readLeadingDecimal (typed.retainCharacters ("0123456789.-").toStdString(), value))
        value = 0.0;

    return (float) juce::jlimit ((double) std::numeric_limits<float>::lowest(),
                                 (double) std::numeric_limits<float>::max(), value);
}

// Optional sign and decimal digits, nothing else.
std::optional<long long> wholeNumber (const juce::String& text)
{
    // At most 12 digits, so the value always fits a long long. "+7" reads as 7, while a lone sign
    // or "1.0" is rejected.
    const auto digits = text.startsWithChar ('-') || text.startsWithChar ('+') ? text.substring (1) : text;

    if (digits.isEmpty() || digits.length() > 12 || ! digits.containsOnly ("0123456789"))
        return std::nullopt;

    const auto magnitude = digits.getLargeIntValue();
    return text.startsWithChar ('-') ? -magnitude : magnitude;
}
} // namespace

juce::String truncateParameterText (const juce::String& text, int maximumLength)
{
    if (maximumLength < 1 || maximumLength >= text.length())
        return text;

    return text.substring (0, maximumLength);
}

int leadingParameterInteger (const juce::String& text) noexcept
{
    auto p = text.getCharPointer();

    while (! p.isEmpty() && p.isWhitespace())
        ++p;

    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }

    // The magnitude saturates at one past INT_MAX so that a negative run can reach INT_MIN
    // exactly; the final clamp brings the positive side back to INT_MAX. For example, "  +42abc"
    // gives 42 and "-99999999999" gives INT_MIN.
    constexpr auto limit = (long long) std::numeric_limits<int>::max() + 1;
    long long magnitude = 0;

    while (*p >= '0' && *p <= '9')
    {
        magnitude = std::min (limit, magnitude * 10 + (long long) (*p - '0'));
        ++p;
    }

    const auto value = negative ? -magnitude : magnitude;
    return (int) juce::jlimit ((long long) std::numeric_limits<int>::min(),
                               (long long) std::numeric_limits<int>::max(), value);
}

ParsedParameterValue parseParameterText (const juce::String& input, double minimum, double maximum)
{
    const auto number = readTypedNumber (input, minimum, maximum);

    if (! number.has_value())
        return {};

    // An exponent that overflows reads as infinity and lands on maximum.
    return { *number < minimum ? minimum : std::min (*number, maximum), true };
}

std::optional<float> hostValueForText (const juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return std::nullopt;

    const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&parameter);
    const auto isFloat = dynamic_cast<const juce::AudioParameterFloat*> (&parameter) != nullptr;
    const auto steps = parameter.getNumSteps();

    // Choice, boolean and stepped non-float parameters with at least two steps are first matched
    // against their own text at evenly spaced normalised values.
    if (! isFloat && (parameter.isDiscrete() || parameter.isBoolean()) && steps >= 2)
    {
        // Lists are short; a long run of whole numbers is read as numbers only.
        constexpr int longestList = 4096;

        // With 3 steps the candidates are 0, 0.5 and 1. Above 4096 steps the loop body never runs.
        for (int i = 0; steps <= longestList && i < steps; ++i)
        {
            const auto value = (float) i / (float) (steps - 1);

            if (parameter.getText (value, 0).trim().equalsIgnoreCase (trimmed))
                return value;
        }

        if (parameter.isBoolean() && (trimmed.equalsIgnoreCase ("true") || trimmed.equalsIgnoreCase ("false")))
            return trimmed.equalsIgnoreCase ("true") ? 1.0f : 0.0f;

        const auto number = wholeNumber (trimmed);
        // Without a ranged parameter, the assumed range is whole numbers from 0 to steps - 1.
        const auto range = ranged != nullptr ? ranged->getNormalisableRange()
                                             : juce::NormalisableRange<float> (0.0f, (float) (steps - 1), 1.0f);

        if (! number.has_value() || (double) *number < (double) range.start || (double) *number > (double) range.end)
            return std::nullopt;

        return ranged != nullptr ? ranged->convertTo0to1 ((float) *number) : (float) *number / (float) (steps - 1);
    }

    const auto range = ranged != nullptr ? ranged->getNormalisableRange() : juce::NormalisableRange<float> (0.0f, 1.0f);
    const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter);
    // The parsed number is used only to validate the text. The value returned comes from the
    // parameter's own getValueForText on the untrimmed text.
    const auto number = readFloatText (trimmed, range, withId != nullptr && isMsId (withId->paramID));

    // Texts round; one written at either end may read a hair outside it.
    const auto slack = 1.0e-4 * ((double) range.end - (double) range.start);

    if (! number.has_value() || ! std::isfinite (*number)
        || *number < (double) range.start - slack || *number > (double) range.end + slack)
        return std::nullopt;

    return parameter.getValueForText (text);
}

juce::String formatParameterValue (const juce::String& id, const juce::String& name,
                                   const juce::NormalisableRange<float>& range, float x, int maximumLength)
{
    const auto v = (double) x;
    juce::String text;

    // Branches are tried in a fixed order and the first match wins. Only the time branch looks at
    // the display name, and it matches lower-case keywords there.
    if (isHzId (id))
    {
        // For example, 12500 gives "12.5 kHz", 1500 gives "1.50 kHz", 440 gives "440 Hz" and 55.3
        // gives "55.3 Hz".
        if (std::abs (x) >= 1000.0f)
            text = formatNumber (v * 0.001, x >= 10000.0f ? 1 : 2) + " kHz";
        else
            text = formatNumber (v, x < 100.0f ? 1 : 0) + " Hz";
    }
    else if (isMsId (id))
    {
        text = formatNumber (v, x < 10.0f ? 1 : 0) + " ms";
    }
    else if (containsAny (name, { "attack", "decay", "release" }) || id == "glideTime")
    {
        // Values below 1 are treated as seconds and shown in ms: 0.005 gives "5.0 ms" and 0.25
        // gives "250 ms". Larger values stay in seconds: 1.5 gives "1.50 s" and 3 gives "3.0 s".
        if (x < 1.0f)
            text = formatNumber (v * 1000.0, x < 0.01f ? 1 : 0) + " ms";
        else
            text = formatNumber (v, x < 2.0f ? 2 : 1) + " s";
    }
    else if (isDecibelId (id))
    {
        text = formatNumber (v, std::abs (x) < 10.0f ? 2 : 1) + " dB";
    }
    else if (isPhaseId (id))
    {
        text = formatNumber (v, 0) + " deg";
    }
    else if (id.contains ("Semitone") || id == "patternRoot" || id == "arpOctaves")
    {
        text = formatNumber (v, 0);
    }
    else if (isCentsId (id))
    {
        text = formatNumber (v, 1) + " ct";
    }
    else if (isUnitRange (range))
    {
        // For example, 0.05 gives "5.0%", 0.5 gives "50%" and 0.95 gives "95.0%".
        text = formatNumber (v * 100.0, (x <= 0.1f || x >= 0.9f) ? 1 : 0) + "%";
    }
    else
    {
        text = formatNumber (v, 2);
    }

    return truncateParameterText (text, maximumLength);
}

juce::AudioParameterFloatAttributes floatAttrsFor (const juce::String& id, const juce::String& name,
                                                   const juce::NormalisableRange<float>& range)
{
    auto attributes = juce::AudioParameterFloatAttributes();

    if (id == "outputGain")
        attributes = attributes.withCategory (juce::AudioProcessorParameter::outputGain);

    if (id.startsWith ("macro") && id.endsWith ("Value"))
        attributes = attributes.withMeta (true);

    juce::String label;

    // Label tests check dB before ms, unlike the formatter. Time parameters recognised only by
    // display name, and "arpOctaves", get no label.
    if (isHzId (id))
        label = "Hz";
    else if (isDecibelId (id))
        label = "dB";
    else if (isMsId (id))
        label = "ms";
    else if (isPhaseId (id))
        label = "deg";
    else if (id.contains ("Semitone") || id == "patternRoot")
        label = "st";
    else if (isCentsId (id))
        label = "ct";
    else if (isUnitRange (range))
        label = "%";

    // Both lambdas capture by value, so the attributes stay valid after the arguments are gone.
    return attributes.withLabel (label)
                     .withStringFromValueFunction ([id, name, range] (float value, int maximumLength)
                                                   { return formatParameterValue (id, name, range, value, maximumLength); })
                     .withValueFromStringFunction ([range, inMs = isMsId (id)] (const juce::String& text)
                                                   { return floatTextToValue (text, range, inMs); });
}

juce::NormalisableRange<float> centreSkewRange (float start, float end)
{
    auto skew = 0.4f;

    // The start > 0 test keeps the square root and logarithms defined, and end > start avoids
    // dividing by zero.
    if (start > 0.0f && end > start)
    {
        const auto centre = std::sqrt (start * end);
        // Solves ((centre - start) / (end - start))^skew = 0.5. For 20..20000 the centre is about
        // 632 Hz, giving a skew of about 0.2.
        skew = std::log (0.5f) / std::log ((centre - start) / (end - start));
    }

    return { start, end, 0.0f, skew, false };
}
