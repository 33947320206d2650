#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <utility>
#include <vector>

namespace lantern::presets
{
struct Entry
{
    juce::String xml;
    juce::String displayName;
    bool flagship = false;
    juce::String description;
    juce::StringArray tryThis;
    juce::StringArray tags;
    std::vector<std::pair<juce::String, juce::String>> signature;
    juce::String preview;
    bool available = false;
};

struct Category
{
    juce::String id;
    juce::String name;
    int displayCount = 0;
    std::vector<Entry> entries;
};

// The factory presets as the embedded manifest arranges them. Problems are written to the
// application log with the prefix "preset manifest: " and never stop the reading of the rest.
class Catalogue
{
public:
    Catalogue();

    // Reads a manifest held in memory; used for the embedded one and by tests.
    explicit Catalogue (const juce::String& manifestText);

    const std::vector<Category>& getCategories() const noexcept { return categories; }
    std::vector<const Entry*> allEntries() const;
    const Entry* findByXml (const juce::String& fileName) const;
    int totalEntryCount() const noexcept;

private:
    void read (const juce::XmlElement& root);
    static Category readCategory (const juce::XmlElement& element);
    static Entry readEntry (const juce::XmlElement& element);

    std::vector<Category> categories;
};

// Adds the comma- or semicolon-separated tags of a text to a list, skipping empty and repeated ones.
void addTags (juce::StringArray& tags, const juce::String& text);

// Parses an embedded preset document by its file name; null when it is missing, empty or not XML.
std::unique_ptr<juce::XmlElement> loadEmbeddedPreset (const juce::String& fileName);
} // namespace lantern::presets
