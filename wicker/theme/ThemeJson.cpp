#include "wicker/theme/ThemeJson.h"

namespace wicker::theme
{
namespace
{
// readDoubleValue gathers exponent digits in an int; nine of them cannot overflow it.
constexpr int maxExponentDigits = 9;

bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }
bool isSpace (char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }
} // namespace

juce::String themeJsonRefusal (const juce::String& jsonText)
{
    const auto size = jsonText.getNumBytesAsUTF8();

    if (size > (size_t) maxThemeJsonBytes)
        return juce::String ((juce::int64) size) + " bytes, over the limit of " + juce::String (maxThemeJsonBytes);

    // The scan works on the UTF-8 bytes: every character that matters to the parser is ASCII, and
    // no byte of a multi-byte character is.
    const auto* text = jsonText.toRawUTF8();
    int depth = 0;

    for (size_t i = 0; i < size;)
    {
        const auto c = text[i++];

        if (c == '"' || c == '\'')
        {
            while (i < size && text[i] != c)
                i += text[i] == '\\' ? 2 : 1;

            ++i;
        }
        else if (c == '{' || c == '[')
        {
            if (++depth > maxThemeJsonDepth)
                return "nested deeper than " + juce::String (maxThemeJsonDepth) + " levels";
        }
        else if (c == '}' || c == ']')
        {
            depth = juce::jmax (0, depth - 1);
        }
        else if (c == '-' || isDigit (c))
        {
            // After a minus sign the parser skips white space and takes the next character as the
            // first digit whatever it is, so anything else could overflow it too.
            if (c == '-')
            {
                while (i < size && isSpace (text[i]))
                    ++i;

                if (i >= size || ! isDigit (text[i]))
                    return "a minus sign without a number";
            }
            else
            {
                --i;
            }

            const auto integerStart = i;

            while (i < size && isDigit (text[i]))
                ++i;

            if (i - integerStart > (size_t) maxThemeJsonIntegerDigits)
                return "an integer of " + juce::String ((juce::int64) (i - integerStart)) + " digits";

            if (i < size && text[i] == '.')
                for (++i; i < size && isDigit (text[i]); ++i) {}

            if (i < size && (text[i] == 'e' || text[i] == 'E'))
            {
                if (++i < size && (text[i] == '+' || text[i] == '-'))
                    ++i;

                const auto exponentStart = i;

                while (i < size && isDigit (text[i]))
                    ++i;

                if (i - exponentStart > (size_t) maxExponentDigits)
                    return "an exponent of " + juce::String ((juce::int64) (i - exponentStart)) + " digits";
            }
        }
    }

    return {};
}

juce::var parseThemeJson (const juce::String& jsonText)
{
    if (const auto refusal = themeJsonRefusal (jsonText); refusal.isNotEmpty())
    {
        juce::Logger::writeToLog ("theme JSON refused: " + refusal);
        return {};
    }

    return juce::JSON::parse (jsonText);
}
} // namespace wicker::theme
