#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace lantern
{
// Lantern's documents (state chunk, presets, manifest, learning) nest at most five elements deep;
// the limit leaves room for later versions and stays far below what any thread's stack holds.
constexpr int maxDocumentDepth = 16;

// JUCE's parser appends each entity of an attribute value to the text read so far, copying it
// whole: a value made of entities costs the square of its length, minutes for a few megabytes.
// The scan charges each entity the bytes of its value before it and refuses a document whose
// charges add up past this, about a twentieth of a second of parsing; what Lantern writes stays
// far below it.
constexpr juce::int64 maxEntityWork = juce::int64 (1) << 33;

// Lantern's largest document, a state chunk, holds about 650 elements and 1,700 attributes, none
// more than seven on one element. Every element becomes a node of the parsed tree and again of the
// ValueTree made from it, and every distinct attribute name is inserted into JUCE's sorted pool of
// identifiers, which moves the names after it: a flood of either costs seconds to minutes before
// any reader sees the tree. The limits leave room for later versions and for what travels along
// from them, and keep the parse and every pass over its result within milliseconds.
constexpr int maxDocumentElements = 4096;
constexpr int maxDocumentAttributes = 8192;
constexpr int maxElementAttributes = 64;

// The longest texts a document may give Lantern: a name the editor shows (preset, macro, parameter
// ID), and a preset's source, which holds a full path. Longer texts are cut where they are read or
// set, so that nothing a document brings grows what the plug-in writes back.
constexpr int maxNameLength = 128;
constexpr int maxSourceLength = 4096;

// A document from a later version keeps what this one does not know (parameter entries, elements,
// and attributes on the root and on known parameter entries), without effect, so that a save here
// loses none of it. What travels is bounded, so that every document the plug-in writes reopens as
// fast as its own: this many elements in all, nested ones included, each with its first
// maxForeignAttributes unknown attributes, every value cut to maxNameLength and no name longer than
// maxNameLength bytes. Unknown attributes on the root and on known entries have a bound of their
// own, room for four on each of Lantern's 361 entries, so that a version adding a few to every
// entry leaves the elements their whole bound; past it, the first ones in document order travel.
// With every name and value at its longest and its most costly to write, the largest save stays
// within the limits above and below half the longest state a processor reads.
constexpr int maxForeignElements = 256;
constexpr int maxForeignAttributes = 16;
constexpr int maxForeignEntryAttributes = 1536;

// JUCE's XML parser recurses once per nested element (and ValueTree::fromXml once more), so a
// crafted document a few thousand levels deep overflows the stack of whichever thread loads it,
// often a host thread with a small stack. This scan walks the text the way that parser tokenises
// it, without recursion and in linear time, and accepts only one complete root element nested no
// deeper than maxDepth. Names and the whitespace between tokens are judged by XML's own rules, the
// same in every locale; a name XML refuses costs only what it names (see parseBoundedXml), unless
// it is the root's. What the scan cannot vouch for is refused too: a document type declaration (its
// entities expand into markup the scan never sees), processing instructions inside elements (the
// parser never returns from one followed by text), entities other than predefined, numeric or plain
// named ones, malformed tags, unterminated comments, sections, quotes or elements, attribute values
// whose entities would cost more than maxEntityWork to parse, and more elements or attributes than
// the limits above. The scan stops at the first thing it refuses.
bool isBoundedXml (const juce::String& text, int maxDepth = maxDocumentDepth);

// Parses the text only when isBoundedXml accepts it; null when refused or unparsable. Names beyond
// ASCII come out the same whatever the process's locale. An element whose name XML refuses is left
// out with all it holds, an attribute with its value, and the rest of the document is read.
std::unique_ptr<juce::XmlElement> parseBoundedXml (const juce::String& text, int maxDepth = maxDocumentDepth);
std::unique_ptr<juce::XmlElement> parseBoundedXml (const juce::File& file, int maxDepth = maxDocumentDepth);
} // namespace lantern
