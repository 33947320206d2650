#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace lantern
{
// Lantern's documents (state chunk, presets, manifest, learning) nest at most five elements deep;
// the limit leaves room for later versions and stays far below what any thread's stack holds.
constexpr int maxDocumentDepth = 16;

// JUCE's XML parser recurses once per nested element (and ValueTree::fromXml once more), so a
// crafted document a few thousand levels deep overflows the stack of whichever thread loads it,
// often a host thread with a small stack. This scan walks the text the way that parser tokenises
// it, without recursion and in linear time, and accepts only one complete root element nested no
// deeper than maxDepth. What the scan cannot vouch for is refused too: a document type declaration
// (its entities expand into markup the scan never sees), processing instructions inside elements
// (the parser never returns from one followed by text), entities other than predefined, numeric or
// plain named ones, malformed tags, and unterminated comments, sections, quotes or elements.
bool isBoundedXml (const juce::String& text, int maxDepth = maxDocumentDepth);

// Parses the text only when isBoundedXml accepts it; null when refused or unparsable.
std::unique_ptr<juce::XmlElement> parseBoundedXml (const juce::String& text, int maxDepth = maxDocumentDepth);
std::unique_ptr<juce::XmlElement> parseBoundedXml (const juce::File& file, int maxDepth = maxDocumentDepth);
} // namespace lantern
