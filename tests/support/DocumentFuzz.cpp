/*
 * Builds the broken inputs that reader fuzz tests feed in, all from one valid file or XML element.
 * damagedCopies works on raw bytes with a juce::Random seeded by the caller, so one seed always
 * gives the same files. hostileDocuments works on copies of the element tree: setNumbers rewrites
 * numeric attributes, and appendCopies floods one parent with copies of a child. Every result is a
 * FuzzedFile tagged with its Damage kind, so a test can run one kind at a time.
 */
#include "support/DocumentFuzz.h"

#include <algorithm>
#include <set>

namespace lantern::test
{
namespace
{
bool isNumber (const juce::String& text)
{
    // Only the character set is checked, so "1e5" counts and "--" would count too, while "0x1f" or
    // "" do not.
    return text.isNotEmpty() && text.containsOnly ("0123456789.-+eE");
}

void setNumbers (juce::XmlElement& element, const juce::String& value)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (isNumber (element.getAttributeValue (i)))
            element.setAttribute (element.getAttributeName (i), value);

    for (auto* child : element.getChildIterator())
        setNumbers (*child, value);
}

// Adds `count` copies of `element` after the children of `parent`. XmlElement appends by walking
// its list of children, fifty million steps for ten thousand copies: the copies go in front
// instead, and the children that were there before go back in front of them.
void appendCopies (juce::XmlElement& parent, const juce::XmlElement& element, int count)
{
    // removeChildElement with false detaches without deleting, so this vector holds the original
    // children until they are put back below.
    std::vector<juce::XmlElement*> before;

    while (auto* child = parent.getFirstChildElement())
    {
        parent.removeChildElement (child, false);
        before.push_back (child);
    }

    for (int i = 0; i < count; ++i)
        parent.prependChildElement (new juce::XmlElement (element));

    // Prepending in reverse restores the original order: for children A, B, prepending B then A
    // gives A, B, copy, copy, and so on.
    for (auto it = before.rbegin(); it != before.rend(); ++it)
        parent.prependChildElement (*it);
}

// Pre-order and without the root itself; the line that looks up the twin relies on two copies of
// one tree listing their elements in the same order.
void collectElements (juce::XmlElement& element, std::vector<juce::XmlElement*>& elements)
{
    for (auto* child : element.getChildIterator())
    {
        elements.push_back (child);
        collectElements (*child, elements);
    }
}
} // namespace

juce::MemoryBlock utf8Bytes (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

std::vector<FuzzedFile> damagedCopies (const juce::MemoryBlock& valid, juce::int64 seed)
{
    std::vector<FuzzedFile> files;
    juce::Random random (seed);

    for (int i = 0; i < 40; ++i)
    {
        // Lengths run from 0 to 2047, so an empty file is among them.
        juce::MemoryBlock noise ((size_t) random.nextInt (2048));
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        files.push_back ({ "random bytes " + juce::String (i), noise, -1, Damage::randomBytes });
    }

    // A file of n bytes gives n truncations, from empty up to n - 1 bytes; the whole file is never
    // among them.
    for (size_t length = 0; length < valid.getSize(); ++length)
        files.push_back ({ "cut to " + juce::String ((int) length) + " bytes", juce::MemoryBlock (valid.getData(), length), (int) length,
                          Damage::truncation });

    for (int i = 0; i < 300; ++i)
    {
        juce::MemoryBlock flipped (valid);
        auto* bytes = static_cast<juce::uint8*> (flipped.getData());
        juce::String what ("bits flipped at");

        for (int k = 0; k < 1 + random.nextInt (3); ++k)
        {
            // A bit index spans the whole block: bit 13 flips bit 5 of byte 1.
            const auto bit = random.nextInt ((int) flipped.getSize() * 8);
            bytes[bit / 8] ^= (juce::uint8) (1u << (bit % 8));
            what << " " << bit;
        }

        files.push_back ({ what, flipped, -1, Damage::bitFlips });
    }

    return files;
}

std::vector<FuzzedFile> hostileDocuments (const juce::XmlElement& valid)
{
    std::vector<FuzzedFile> files;

    // Each value replaces every numeric attribute of its copy at the same time, giving one file
    // per value.
    for (const auto* number : { "1e308", "-1e308", "3.5e38", "1e39", "inf", "-inf", "nan", "1e-320", "-1", "-2147483648",
                                "2147483647", "4294967296", "99999999999999999999", "128", "1000000000000" })
    {
        juce::XmlElement copy (valid);
        setNumbers (copy, number);
        files.push_back ({ juce::String ("every number ") + number, utf8Bytes (copy.toString()), -1, Damage::hostile });
    }

    juce::XmlElement source (valid);
    std::vector<juce::XmlElement*> elements;
    collectElements (source, elements);
    std::set<juce::String> seen;

    for (auto* element : elements)
    {
        auto* parent = source.findParentElementOf (element);
        const auto key = parent->getTagName() + "/" + element->getTagName();

        // Only the first element for each parent-tag/child-tag pair is repeated, so two PARAM
        // entries under PARAMS give a single "PARAMS/PARAM" file.
        if (! seen.insert (key).second)
            continue;

        juce::XmlElement copy (valid);
        std::vector<juce::XmlElement*> copyElements;
        collectElements (copy, copyElements);
        // The same index in a fresh copy finds the element that matches this one.
        auto* twin = copyElements[(size_t) (std::find (elements.begin(), elements.end(), element) - elements.begin())];
        auto* twinParent = copy.findParentElementOf (twin);

        appendCopies (*twinParent, *twin, 10000);

        files.push_back ({ key + " repeated 10 000 times", utf8Bytes (copy.toString()), -1, Damage::hostile });
    }

    return files;
}

juce::String deeplyNestedDocument (const juce::String& root, const juce::String& element, int depth)
{
    juce::MemoryOutputStream out;
    out << "<" << root << ">";

    // With root "a", element "b" and depth 2 this gives <a><b ...><b ...></b></b></a>.
    for (int i = 0; i < depth; ++i)
        out << "<" << element << " id=\"filterCutoff\" value=\"100\">";

    for (int i = 0; i < depth; ++i)
        out << "</" << element << ">";

    out << "</" << root << ">";
    return out.toString();
}
} // namespace lantern::test
