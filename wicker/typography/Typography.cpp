/*
 * Maps the numbered text styles to fonts built from embedded typefaces, and draws styled text
 * through the reporting helpers. Each typeface is loaded once, on first use, into a function-local
 * static; a null typeface falls back to a default font of the same height. font() looks a style up
 * in the spec table by its number, applies its height and tracking, and slants the hint style.
 * drawText sets that font on the context and, for overline, turns the text to capitals while units
 * after numbers keep their case.
 */
#include "wicker/typography/Typography.h"

#include "compat/JuceCompat.h"
#include "wicker/typography/EmbeddedTypeface.h"
#include "wicker/typography/TextRecorder.h"

namespace wicker::typography
{
namespace
{
juce::Typeface::Ptr monoTypeface()
{
    // The face is loaded on the first call and kept for the program's life. It is null when the
    // resource is missing or unreadable, and withHeight turns null into a default font.
    static const juce::Typeface::Ptr typeface = typefaceFromResource ("SohneMonoBuch_woff2");
    return typeface;
}

// Only for JUCE 7, which cannot slant an embedded face (see compat::italicised).
juce::Typeface::Ptr italicTypeface()
{
    static const juce::Typeface::Ptr typeface = typefaceFromResource ("SohneBuchKursiv_otf");
    return typeface;
}

struct StyleSpec
{
    enum class Cut { book, semibold, mono };

    Cut cut;
    float size;
    float tracking;
};

// The table is indexed by TextStyle's numeric value, so its entries must stay in the enum's order.
constexpr StyleSpec styles[] = {
    { StyleSpec::Cut::semibold, 15.0f, 0.375f },
    { StyleSpec::Cut::semibold, 18.0f, 0.0f },
    { StyleSpec::Cut::semibold, 10.0f, 0.8f },
    { StyleSpec::Cut::semibold, 12.0f, 0.0f },
    { StyleSpec::Cut::book, 14.0f, 0.0f },
    { StyleSpec::Cut::book, 11.0f, 0.0f },
    { StyleSpec::Cut::semibold, 12.0f, 0.0f },
    { StyleSpec::Cut::semibold, 13.0f, 0.0f },
    { StyleSpec::Cut::book, 10.0f, 0.0f },
    { StyleSpec::Cut::semibold, 11.0f, 0.0f },
    { StyleSpec::Cut::mono, 11.0f, 0.0f },
    { StyleSpec::Cut::book, 10.0f, 0.0f },
    { StyleSpec::Cut::book, 11.0f, 0.0f },
    { StyleSpec::Cut::book, 11.0f, 0.0f },
    { StyleSpec::Cut::book, 10.0f, 0.0f },
    { StyleSpec::Cut::book, 30.0f, 0.0f },
};

constexpr int numStyles = (int) (sizeof (styles) / sizeof (styles[0]));
} // namespace

juce::Typeface::Ptr bookTypeface()
{
    static const juce::Typeface::Ptr typeface = typefaceFromResource ("SohneBuch_otf");
    return typeface;
}

juce::Typeface::Ptr semiboldTypeface()
{
    static const juce::Typeface::Ptr typeface = typefaceFromResource ("SohneHalbfett_otf");
    return typeface;
}

juce::Font withHeight (juce::Typeface::Ptr typeface, float height)
{
    if (typeface == nullptr)
        return juce::Font (juce::FontOptions (height));

    return juce::Font (juce::FontOptions (typeface).withHeight (height));
}

juce::Font withTracking (juce::Font font, float tracking)
{
    // Tracking is in pixels, while JUCE's extra kerning is a fraction of the height: 0.375 at
    // height 15 gives 0.025. Zero tracking, or a zero height that would divide by zero, leaves the
    // font as it is.
    if (tracking != 0.0f && font.getHeight() > 0.0f)
        font.setExtraKerningFactor (tracking / font.getHeight());

    return font;
}

juce::Font font (TextStyle style)
{
    auto index = (int) style;

    // An out-of-range number, such as a style cast from stored data, reads as body instead of
    // indexing past the table.
    if (index < 0 || index >= numStyles)
        index = (int) TextStyle::body;

    const auto& spec = styles[index];
    const auto typeface = spec.cut == StyleSpec::Cut::semibold ? semiboldTypeface()
                        : spec.cut == StyleSpec::Cut::mono     ? monoTypeface()
                                                               : bookTypeface();

    auto result = withTracking (withHeight (typeface, spec.size), spec.tracking);

    // Only hint is slanted; the separate italic face is handed to the compat helper.
    if (index == (int) TextStyle::hint)
        result = compat::italicised (result, italicTypeface());

    return result;
}

namespace
{
bool isUnit (const juce::String& token)
{
    for (const auto* unit : { "dB", "Hz", "kHz", "ms", "s", "sec", "st", "ct", "cents" })
        if (token == unit)
            return true;

    return false;
}

// A digit or infinity: the end of a number that a unit can follow.
bool endsANumber (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isDigit (c) || c == 0x221e;
}

// The length of a leading number ("+12", "-0.60", minus infinity), 0 when the token starts otherwise.
int leadingNumberLength (const juce::String& token)
{
    // Skips any run of leading sign characters, then takes digits, dots and commas. The length
    // counts only if a digit or infinity was seen, so "+12dB" gives 3 and "-." gives 0.
    int i = 0, digits = 0;
    const auto length = token.length();

    while (i < length && (token[i] == '+' || token[i] == '-' || token[i] == 0x2212))
        ++i;

    for (; i < length && (endsANumber (token[i]) || token[i] == '.' || token[i] == ','); ++i)
        digits += endsANumber (token[i]) ? 1 : 0;

    return digits > 0 ? i : 0;
}
} // namespace

juce::String upperCaseKeepingUnits (const juce::String& text)
{
    juce::String result;
    bool afterNumber = false;
    int start = 0;
    const auto length = text.length();

    // Walks whitespace-separated tokens and copies the whitespace between them unchanged, so the
    // spacing of the input is kept.
    while (start < length)
    {
        auto end = start;

        while (end < length && ! juce::CharacterFunctions::isWhitespace (text[end]))
            ++end;

        const auto token = text.substring (start, end);
        const auto number = leadingNumberLength (token);

        // A unit keeps its case after a token that ended in a digit ("48 kHz") or when glued to a
        // leading number ("250ms"). Otherwise it is capitalised: in "Mode dB", "Mode" ends in a
        // letter, giving "MODE DB".
        if (afterNumber && isUnit (token))
            result << token;
        else if (number > 0 && isUnit (token.substring (number)))
            result << token;
        else
            result << token.toUpperCase();

        // An empty token arises only from leading whitespace and leaves afterNumber unchanged.
        if (token.isNotEmpty())
            afterNumber = endsANumber (token.getLastCharacter());

        while (end < length && juce::CharacterFunctions::isWhitespace (text[end]))
            result << juce::String::charToString (text[end++]);

        start = end;
    }

    return result;
}

void drawText (juce::Graphics& g, TextStyle style, const juce::String& text, juce::Rectangle<int> area,
               juce::Colour colour, juce::Justification justification)
{
    g.setFont (font (style));
    // Capitals are applied before drawing, so the recorder sees the text as drawn. The text is
    // kept to a single line.
    drawFittedText (g, style == TextStyle::overline ? upperCaseKeepingUnits (text) : text, area, colour, justification, 1);
}

float glyphBoundsWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}
} // namespace wicker::typography
