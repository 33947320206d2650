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
} // namespace lantern::test::mutated
