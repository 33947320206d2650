#include "processor/BoundedXml.h"

#include <cstring>

namespace lantern
{
namespace
{
using Text = juce::String::CharPointerType;

// The characters juce::XmlDocument takes for names: ASCII letters, digits and "_-:.", and letters
// or digits beyond the Latin-1 controls.
bool isNameCharacter (juce::juce_wchar c) noexcept
{
    if (c < 160)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == ':' || c == '.';

    return juce::CharacterFunctions::isLetterOrDigit (c);
}

bool startsWith (Text p, const char* literal) noexcept
{
    for (; *literal != 0; ++literal, ++p)
        if (*p != (juce::juce_wchar) (unsigned char) *literal)
            return false;

    return true;
}

// Moves past the next terminator, searched from p as the parser searches it.
bool skipPast (Text& p, const char* terminator) noexcept
{
    const auto index = p.indexOf (juce::CharPointer_ASCII (terminator));

    if (index < 0)
        return false;

    p += index + (int) std::strlen (terminator);
    return true;
}

// Whitespace, comments and processing instructions: what the parser skips between tokens.
bool skipGap (Text& p) noexcept
{
    for (;;)
    {
        p.incrementToEndOfWhitespace();

        if (startsWith (p, "<!--"))
        {
            p += 4;

            if (! skipPast (p, "-->"))
                return false;
        }
        else if (startsWith (p, "<?"))
        {
            p += 2;

            if (! skipPast (p, "?>"))
                return false;
        }
        else
        {
            return true;
        }
    }
}

// Only entities the parser consumes exactly as far as the scan does: numeric ones and plain names
// (the predefined five, or unknown names that stay text without a document type).
bool skipEntity (Text& p) noexcept
{
    ++p;
    int length = 0;

    if (*p == '#')
    {
        ++p;
        const auto hex = *p == 'x' || *p == 'X';

        if (hex)
            ++p;

        for (; hex ? juce::CharacterFunctions::getHexDigitValue (*p) >= 0 : (*p >= '0' && *p <= '9'); ++p)
            ++length;

        if (length == 0 || length > (hex ? 8 : 12))
            return false;
    }
    else
    {
        for (; isNameCharacter (*p); ++p)
            ++length;

        if (length == 0)
            return false;
    }

    if (*p != ';')
        return false;

    ++p;
    return true;
}

// What the scan has counted so far, against the limits of the header.
struct Counts
{
    juce::int64 entityWork = 0;
    int elements = 0;
    int attributes = 0;
};

bool skipQuoted (Text& p, juce::int64& work) noexcept
{
    const auto quote = *p;
    ++p;
    const auto* const start = p.getAddress();

    for (;;)
    {
        const auto c = *p;

        if (c == 0)
            return false;

        if (c == quote)
        {
            ++p;
            return true;
        }

        if (c == '&')
        {
            work += p.getAddress() - start;

            if (work > maxEntityWork || ! skipEntity (p))
                return false;
        }
        else
        {
            ++p;
        }
    }
}

enum class Tag { opened, closedAtOnce, refused };

// Reads a start tag from just after its '<' up to and including its '>'.
Tag readStartTag (Text& p, Counts& counts) noexcept
{
    if (! isNameCharacter (*p) && (! skipGap (p) || ! isNameCharacter (*p)))
        return Tag::refused;

    if (++counts.elements > maxDocumentElements)
        return Tag::refused;

    int attributes = 0;

    while (isNameCharacter (*p))
        ++p;

    for (;;)
    {
        if (! skipGap (p))
            return Tag::refused;

        if (*p == '/' && p[1] == '>')
        {
            p += 2;
            return Tag::closedAtOnce;
        }

        if (*p == '>')
        {
            ++p;
            return Tag::opened;
        }

        if (! isNameCharacter (*p) || ++attributes > maxElementAttributes || ++counts.attributes > maxDocumentAttributes)
            return Tag::refused;

        while (isNameCharacter (*p))
            ++p;

        if (! skipGap (p) || *p != '=')
            return Tag::refused;

        ++p;

        if (! skipGap (p) || (*p != '"' && *p != '\'') || ! skipQuoted (p, counts.entityWork))
            return Tag::refused;
    }
}

// Moves to the next '<' through character data, checking its entities.
bool skipCharacterData (Text& p) noexcept
{
    for (;;)
    {
        const auto c = *p;

        if (c == 0)
            return false;

        if (c == '<')
            return true;

        if (c == '&')
        {
            if (! skipEntity (p))
                return false;
        }
        else
        {
            ++p;
        }
    }
}
} // namespace

bool isBoundedXml (const juce::String& text, int maxDepth)
{
    // Text made from raw bytes keeps malformed UTF-8, whose decoding runs past the terminator.
    const auto* raw = text.toRawUTF8();

    if (! juce::CharPointer_UTF8::isValidString (raw, (int) std::strlen (raw)))
        return false;

    auto p = text.getCharPointer();
    int depth = 0;
    Counts counts;

    for (;;)
    {
        // Before the root only whitespace, comments and processing instructions may stand.
        if (depth == 0 ? (! skipGap (p) || *p != '<') : ! skipCharacterData (p))
            return false;

        if (startsWith (p, "<!--"))
        {
            p += 4;

            if (! skipPast (p, "-->"))
                return false;
        }
        else if (startsWith (p, "<?"))
        {
            // Inside an element the parser loops for ever on an instruction followed by text.
            return false;
        }
        else if (startsWith (p, "<![CDATA["))
        {
            p += 9;

            if (depth == 0 || ! skipPast (p, "]]>"))
                return false;
        }
        else if (p[1] == '/')
        {
            // The parser closes the innermost element at any end tag, whatever its name.
            if (depth == 0 || ! skipPast (p, ">"))
                return false;

            // The parser stops reading once the root is closed; what follows is never parsed.
            if (--depth == 0)
                return true;
        }
        else
        {
            ++p;

            switch (readStartTag (p, counts))
            {
                case Tag::refused:
                    return false;

                case Tag::closedAtOnce:
                    // A leaf still adds a level to the tree built from the document.
                    if (depth + 1 > maxDepth)
                        return false;

                    if (depth == 0)
                        return true;

                    break;

                case Tag::opened:
                    if (++depth > maxDepth)
                        return false;
                    break;
            }
        }
    }
}

std::unique_ptr<juce::XmlElement> parseBoundedXml (const juce::String& text, int maxDepth)
{
    if (! isBoundedXml (text, maxDepth))
        return nullptr;

    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> parseBoundedXml (const juce::File& file, int maxDepth)
{
    return parseBoundedXml (file.loadFileAsString(), maxDepth);
}
} // namespace lantern
