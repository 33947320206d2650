#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Mutations of a saved state as a fuzzer makes them from real projects, for the tests of every
// reader of a state chunk: elements renamed or repeated, and texts far longer than any name.
namespace lantern::test::mutated
{
// A chunk laid out as copyXmlToBinary does it, from any text, well-formed or not.
inline juce::MemoryBlock chunkOf (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock chunkOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

// The document inside a chunk, or null.
inline std::unique_ptr<juce::XmlElement> documentOf (const juce::MemoryBlock& chunk)
{
    return juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
}

// The document's text inside a chunk as copyXmlToBinary lays it out.
inline juce::String textOf (const juce::MemoryBlock& chunk)
{
    if (chunk.getSize() <= 8)
        return {};

    return juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + 8,
                                   (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (chunk.getData(), 4)));
}

// A copy in which every element named `from`, at any depth, is named `to`.
inline std::unique_ptr<juce::XmlElement> withElementsRenamed (const juce::XmlElement& document, const juce::String& from,
                                                              const juce::String& to)
{
    auto copy = std::make_unique<juce::XmlElement> (document);
    juce::Array<juce::XmlElement*> pending { copy.get() };

    while (! pending.isEmpty())
    {
        auto* element = pending.removeAndReturn (pending.size() - 1);

        if (element->hasTagName (from))
            element->setTagName (to);

        for (auto* child : element->getChildIterator())
            pending.add (child);
    }

    return copy;
}

// `length` characters beyond ASCII (two, three and four bytes in UTF-8), each of which JUCE's
// writer turns into a numeric entity.
inline juce::String nonAsciiText (int length)
{
    const juce::juce_wchar cycle[] = { 0xe9, 0x2014, 0x65e5, 0x1d11e, 0 };
    const auto four = juce::String (juce::CharPointer_UTF32 (cycle));
    return juce::String::repeatedString (four, length / 4 + 1).substring (0, length);
}

//==============================================================================
// The shapes that kept a host or the editor busy for seconds to minutes, made from a document's
// text: building them through juce::XmlElement, whose attribute lookups are linear, would itself
// take that long. States and presets share the format, so the preset tests use them too.

// The text with `insert` placed just before the root's end tag.
inline juce::String beforeRootEnd (const juce::String& document, const juce::String& insert)
{
    const auto end = document.lastIndexOf ("</");
    return document.substring (0, end) + insert + document.substring (end);
}

// An element with `count` distinct attributes besides an ID and a value.
inline juce::String elementWithAttributes (const juce::String& name, int count)
{
    juce::MemoryOutputStream text;
    text << "<" << name << " id=\"drive\" value=\"3\"";

    for (int i = 0; i < count; ++i)
        text << " a" << i << "=\"" << i << "\"";

    text << "/>";
    return text.toString();
}

// The document with its first `name` element, children and all, standing `times` times in a row.
inline juce::String withElementRepeated (const juce::String& document, const juce::String& name, int times)
{
    const auto start = document.indexOf ("<" + name);
    const auto endTag = "</" + name + ">";
    const auto close = document.indexOf (start, endTag);
    const auto end = close >= 0 ? close + endTag.length() : document.indexOf (start, "/>") + 2;
    const auto element = document.substring (start, end);

    juce::MemoryOutputStream text;
    text << document.substring (0, start);

    for (int i = 0; i < times; ++i)
        text << element;

    text << document.substring (end);
    return text.toString();
}

// `count` distinct tags separated by commas and semicolons, as a preset's "tags" attribute holds them.
inline juce::String tagList (int count)
{
    juce::MemoryOutputStream text;

    for (int i = 0; i < count; ++i)
        text << (i == 0 ? "" : (i % 2 == 0 ? ";" : ",")) << "t" << i;

    return text.toString();
}
} // namespace lantern::test::mutated
