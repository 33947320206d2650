#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace lantern::test
{
// Seeded damage to a valid text document, for the fuzz tests of its readers. Bytes are decoded as
// juce::File::loadFileAsString decodes a file (UTF-8 when valid, else Windows-1252), so every
// case is something a file on disk could hold.
class TextFuzz
{
public:
    explicit TextFuzz (juce::int64 seed) : random (seed) {}

    static juce::String decode (const std::vector<char>& bytes)
    {
        return juce::String::createStringFromData (bytes.data(), (int) bytes.size());
    }

    static std::vector<char> bytesOf (const juce::String& text)
    {
        return { text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8() };
    }

    // Every prefix of the text, cut at each byte.
    static std::vector<juce::String> truncations (const juce::String& text)
    {
        const auto bytes = bytesOf (text);
        std::vector<juce::String> cases;

        for (size_t length = 0; length < bytes.size(); ++length)
            cases.push_back (decode ({ bytes.begin(), bytes.begin() + (std::ptrdiff_t) length }));

        return cases;
    }

    // Copies of the text with one to maxFlips bits flipped at random.
    std::vector<juce::String> bitFlips (const juce::String& text, int count, int maxFlips = 3)
    {
        const auto original = bytesOf (text);
        std::vector<juce::String> cases;

        for (int i = 0; i < count && ! original.empty(); ++i)
        {
            auto bytes = original;

            for (int flips = 1 + random.nextInt (maxFlips); --flips >= 0;)
                bytes[(size_t) random.nextInt ((int) bytes.size())] ^= (char) (1 << random.nextInt (8));

            cases.push_back (decode (bytes));
        }

        return cases;
    }

    // Texts of up to maxLength characters drawn from the alphabet, or from every byte but 0 when it
    // is empty.
    std::vector<juce::String> randomTexts (int count, int maxLength, const juce::String& alphabet = {})
    {
        std::vector<juce::String> cases;

        for (int i = 0; i < count; ++i)
        {
            std::vector<char> bytes ((size_t) random.nextInt (maxLength + 1));

            for (auto& b : bytes)
                b = alphabet.isEmpty() ? (char) (1 + random.nextInt (255))
                                       : (char) alphabet[random.nextInt (alphabet.length())];

            cases.push_back (decode (bytes));
        }

        return cases;
    }

    juce::Random random;
};
} // namespace lantern::test
