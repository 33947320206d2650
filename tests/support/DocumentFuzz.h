#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace lantern::test
{
// The kinds of damage below, by which a reader's fuzz test can be run in parts.
enum class Damage
{
    randomBytes,
    truncation,
    bitFlips,
    hostile
};

// Seeded damage to the files Lantern reads, shared by the fuzz tests of each reader.
struct FuzzedFile
{
    juce::String what;
    juce::MemoryBlock bytes;
    int cutLength = -1;   // for truncated copies: how many bytes of the valid file are left
    Damage damage;
};

// What a disk, a network or a careless edit does to a file: random bytes, every truncation of the
// valid file, and bit flips.
std::vector<FuzzedFile> damagedCopies (const juce::MemoryBlock& valid, juce::int64 seed);

// Well-formed documents a hostile author writes from a valid one: every numeric attribute at once
// set to a huge, non-finite, negative or out-of-range number (indices included), and each kind of
// element repeated 10 000 times in its parent.
std::vector<FuzzedFile> hostileDocuments (const juce::XmlElement& valid);

// An element nested `depth` levels deep inside `root`, written without recursion.
juce::String deeplyNestedDocument (const juce::String& root, const juce::String& element, int depth);

juce::MemoryBlock utf8Bytes (const juce::String& text);
} // namespace lantern::test
