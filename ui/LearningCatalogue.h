#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace lantern::learning
{
struct TopicRef
{
    juce::String id;
    juce::String title;
};

struct Page
{
    juce::String id;
    juce::String title;
    juce::String summary;
    juce::String tutorial; // id of a tutorial; empty when the page has none
    juce::StringArray tryThis;
    std::vector<TopicRef> related;
};

struct Topic
{
    juce::String id;
    juce::String title;
    juce::String body;
};

struct Tutorial
{
    juce::String id;
    juce::String title;
    juce::String summary;
    juce::StringArray steps;
};

// The editor's built-in help: one page per workspace page, background topics and guided
// tutorials, read once from the embedded "learning_xml" and read-only afterwards. Problems are
// logged with the prefix "learning catalogue: " and leave the lists empty; the help panel then
// shows its not-available text.
class Catalogue
{
public:
    Catalogue();

    // Reads a document held in memory (the bytes may be null); the embedded one goes through here.
    Catalogue (const char* data, int size);

    const Page* findPage (const juce::String& id) const;
    const Tutorial* findTutorial (const juce::String& id) const;

    std::vector<Page> pages;
    std::vector<Topic> topics;
    std::vector<Tutorial> tutorials;

private:
    void load (const char* data, int size);
    void read (const juce::XmlElement& root);
};
} // namespace lantern::learning
