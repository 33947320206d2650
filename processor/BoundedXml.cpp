#include "processor/BoundedXml.h"

#include <cstring>
#include <utility>
#include <vector>

namespace lantern
{
namespace
{
using Text = juce::String::CharPointerType;

// Names are judged by XML's own ranges, the same in every host, where JUCE's parser asks the process's
// locale about letters beyond Latin-1 (see parseWithNamesPutBack).
bool isNameStartCharacter (juce::juce_wchar c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'
        || (c >= 0xc0 && c <= 0xd6) || (c >= 0xd8 && c <= 0xf6) || (c >= 0xf8 && c <= 0x2ff)
        || (c >= 0x370 && c <= 0x37d) || (c >= 0x37f && c <= 0x1fff) || (c >= 0x200c && c <= 0x200d)
        || (c >= 0x2070 && c <= 0x218f) || (c >= 0x2c00 && c <= 0x2fef) || (c >= 0x3001 && c <= 0xd7ff)
        || (c >= 0xf900 && c <= 0xfdcf) || (c >= 0xfdf0 && c <= 0xfffd) || (c >= 0x10000 && c <= 0xeffff);
}

bool isNameCharacter (juce::juce_wchar c) noexcept
{
    return isNameStartCharacter (c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xb7
        || (c >= 0x300 && c <= 0x36f) || (c >= 0x203f && c <= 0x2040);
}

// XML's four, where JUCE's parser asks the locale again.
bool isSpace (juce::juce_wchar c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// What ends a name in a tag. Up to there a name is read whole, whatever XML makes of it.
bool endsName (juce::juce_wchar c) noexcept
{
    return c == 0 || isSpace (c) || c == '<' || c == '>' || c == '/' || c == '=' || c == '"' || c == '\'';
}

// XML's Char: a control character or a noncharacter is damage, not a name.
bool isDocumentCharacter (juce::juce_wchar c) noexcept
{
    return c >= 0x20 ? (c <= 0xd7ff || (c >= 0xe000 && c <= 0xfffd) || (c >= 0x10000 && c <= 0x10ffff)) : isSpace (c);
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
        while (isSpace (*p))
            ++p;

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
        if (! isNameStartCharacter (*p))
            return false;

        while (isNameCharacter (*p))
            ++p;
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
    bool nameBeyondAscii = false;
    bool nameRefused = false;
};

// Where a name of a start tag stands in the text, and whether XML refuses it.
struct Span
{
    Text start, end;
    bool refused;
};

// What stands where a name should: one XML takes, one it refuses, or no name at all (nothing, or a
// character no document holds).
enum class Name { taken, refused, unreadable };

// Reads an element's or an attribute's name, noting where it stands when names is given. A name
// XML refuses (a digit, '-', '.' or a combining mark first, a character no name holds inside) is
// read as far as a name goes, so that the parse can leave out what it names: JUCE's parser took
// some of them, and a document carrying one would otherwise be lost whole.
Name readName (Text& p, Counts& counts, std::vector<Span>* names)
{
    const auto start = p;
    auto refused = ! isNameStartCharacter (*p);

    for (; ! endsName (*p); ++p)
    {
        if (! isDocumentCharacter (*p))
            return Name::unreadable;

        refused = refused || ! isNameCharacter (*p);
        counts.nameBeyondAscii = counts.nameBeyondAscii || *p > 0x7f;
    }

    if (p == start)
        return Name::unreadable;

    counts.nameRefused = counts.nameRefused || refused;

    if (names != nullptr)
        names->push_back ({ start, p, refused });

    return refused ? Name::refused : Name::taken;
}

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
Tag readStartTag (Text& p, bool isRoot, Counts& counts, std::vector<Span>* names)
{
    if (endsName (*p) && ! skipGap (p))
        return Tag::refused;

    // A declaration or an instruction where an element's name would stand is markup, not a name.
    if (*p == '!' || *p == '?' || ++counts.elements > maxDocumentElements)
        return Tag::refused;

    // Leaving out the root would leave no document.
    if (const auto name = readName (p, counts, names); name == Name::unreadable || (isRoot && name == Name::refused))
        return Tag::refused;

    int attributes = 0;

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

        if (++attributes > maxElementAttributes || ++counts.attributes > maxDocumentAttributes
            || readName (p, counts, names) == Name::unreadable)
            return Tag::refused;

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

// The scan of isBoundedXml; names, when given, receives where every name of a start tag stands.
bool scan (const juce::String& text, int maxDepth, Counts& counts, std::vector<Span>* names)
{
    // Text made from raw bytes keeps malformed UTF-8, whose decoding runs past the terminator.
    const auto* raw = text.toRawUTF8();

    if (! juce::CharPointer_UTF8::isValidString (raw, (int) std::strlen (raw)))
        return false;

    auto p = text.getCharPointer();
    int depth = 0;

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

            switch (readStartTag (p, depth == 0, counts, names))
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

// JUCE's parser takes a letter beyond Latin-1 into a name only where the process's locale calls it a
// letter, and takes some names XML refuses and not others. A document with a name beyond ASCII or
// one XML refuses is parsed with every name of its start tags replaced by a stand-in of ASCII
// letters and digits, which the parser reads alike in every locale; the names are put back on the
// parsed tree, and an element or attribute whose name XML refuses is left out, with what it holds.
// Every name is replaced, so that no stand-in can meet a name of the document.
std::unique_ptr<juce::XmlElement> parseWithNamesPutBack (const juce::String& text, int maxDepth)
{
    Counts counts;
    std::vector<Span> spans;

    if (! scan (text, maxDepth, counts, &spans))
        return nullptr;

    // A name XML refuses stays empty here: no name the scan takes is.
    juce::StringArray names;
    juce::String standIns;
    standIns.preallocateBytes (text.getNumBytesAsUTF8() + spans.size() * 8);
    auto from = text.getCharPointer();

    for (const auto& span : spans)
    {
        standIns.appendCharPointer (from, span.start);
        standIns << "n" << names.size();
        names.add (span.refused ? juce::String() : juce::String (span.start, span.end));
        from = span.end;
    }

    standIns.appendCharPointer (from);
    auto root = juce::parseXML (standIns);
    const auto nameOf = [&names] (const juce::String& standIn) { return names[standIn.getTrailingIntValue()]; };
    juce::Array<juce::XmlElement*> pending { root.get() };

    while (root != nullptr && ! pending.isEmpty())
    {
        auto* element = pending.removeAndReturn (pending.size() - 1);
        element->setTagName (nameOf (element->getTagName()));
        std::vector<std::pair<juce::String, juce::String>> attributes;

        for (int i = 0; i < element->getNumAttributes(); ++i)
            attributes.emplace_back (nameOf (element->getAttributeName (i)), element->getAttributeValue (i));

        element->removeAllAttributes();

        // The parser keeps every copy of a repeated attribute, and reads see the first.
        for (const auto& [name, value] : attributes)
            if (name.isNotEmpty() && ! element->hasAttribute (name))
                element->setAttribute (name, value);

        for (auto* child = element->getFirstChildElement(); child != nullptr;)
        {
            auto* const next = child->getNextElement();

            if (! child->isTextElement())
            {
                if (nameOf (child->getTagName()).isEmpty())
                    element->removeChildElement (child, true);
                else
                    pending.add (child);
            }

            child = next;
        }
    }

    return root;
}
} // namespace

bool isBoundedXml (const juce::String& text, int maxDepth)
{
    Counts counts;
    return scan (text, maxDepth, counts, nullptr);
}

std::unique_ptr<juce::XmlElement> parseBoundedXml (const juce::String& text, int maxDepth)
{
    Counts counts;

    if (! scan (text, maxDepth, counts, nullptr))
        return nullptr;

    return counts.nameBeyondAscii || counts.nameRefused ? parseWithNamesPutBack (text, maxDepth) : juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> parseBoundedXml (const juce::File& file, int maxDepth)
{
    return parseBoundedXml (file.loadFileAsString(), maxDepth);
}
} // namespace lantern
