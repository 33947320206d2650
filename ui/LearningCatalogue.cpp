/*
 * Fills the catalogue's three lists from one XML help document. A constructor hands the bytes to
 * load, which turns away missing, empty or oversized input, parses the text and passes the root to
 * read. read checks the root tag, then runs readList once per section, with a reader function that
 * turns one element into a record. Every text read is trimmed, and records or topic references
 * without an id are dropped. Each failure is logged and returns early, so the lists stay empty
 * from construction. findPage and findTutorial are linear scans that return the first match.
 */
#include "ui/LearningCatalogue.h"

#include "processor/BoundedXml.h"
#include "processor/ResourceIndex.h"
#include "ui/FileLimits.h"

namespace lantern::learning
{
namespace
{
void logProblem (const juce::String& message)
{
    juce::Logger::writeToLog ("learning catalogue: " + message);
}

// A missing attribute gives an empty string, so every id read through here can be tested with
// isNotEmpty.
juce::String attribute (const juce::XmlElement& element, const char* name)
{
    return element.getStringAttribute (name).trim();
}

// The whole text of a named child, trimmed; empty when the child is absent.
juce::String childText (const juce::XmlElement& parent, const char* name)
{
    if (const auto* child = parent.getChildByName (name))
        return child->getAllSubText().trim();

    return {};
}

// The non-empty texts of the itemName children of the listName child, in order.
juce::StringArray textList (const juce::XmlElement& parent, const char* listName, const char* itemName)
{
    // Items whose text is only whitespace are skipped, so "<action> </action>" adds nothing.
    juce::StringArray texts;

    if (const auto* list = parent.getChildByName (listName))
        for (const auto* item : list->getChildWithTagNameIterator (itemName))
            if (auto text = item->getAllSubText().trim(); text.isNotEmpty())
                texts.add (text);

    return texts;
}

Page readPage (const juce::XmlElement& element)
{
    Page page;
    page.id = attribute (element, "id");
    page.title = attribute (element, "title");
    page.summary = childText (element, "summary");
    page.tutorial = attribute (element, "tutorial");
    page.tryThis = textList (element, "tryThis", "action");

    if (const auto* related = element.getChildByName ("related"))
    {
        for (const auto* topic : related->getChildWithTagNameIterator ("topic"))
        {
            TopicRef ref;
            ref.id = attribute (*topic, "id");
            // A title attribute wins even when it is empty; only a topic without the attribute
            // falls back to its element text.
            ref.title = topic->hasAttribute ("title") ? attribute (*topic, "title")
                                                      : topic->getAllSubText().trim();

            // References without an id are dropped, since nothing could be looked up from them.
            if (ref.id.isNotEmpty())
                page.related.push_back (std::move (ref));
        }
    }

    return page;
}

Topic readTopic (const juce::XmlElement& element)
{
    // The braces fill Topic in member order, so id, title and body must stay in this order here
    // and in the struct.
    return { attribute (element, "id"), attribute (element, "title"), childText (element, "body") };
}

Tutorial readTutorial (const juce::XmlElement& element)
{
    Tutorial tutorial;
    tutorial.id = attribute (element, "id");
    tutorial.title = attribute (element, "title");
    tutorial.summary = childText (element, "summary");
    tutorial.steps = textList (element, "steps", "step");
    return tutorial;
}

// Reads every listName/itemName element into records, dropping those without an id.
template <typename Record, typename Reader>
void readList (const juce::XmlElement& root, const char* listName, const char* itemName,
               std::vector<Record>& records, Reader reader)
{
    // Duplicate ids are kept; the find methods return the earliest one.
    if (const auto* list = root.getChildByName (listName))
        for (const auto* element : list->getChildWithTagNameIterator (itemName))
            if (auto record = reader (*element); record.id.isNotEmpty())
                records.push_back (std::move (record));
}
} // namespace

Catalogue::Catalogue()
{
    int size = 0;
    // size is set by the lookup; load handles a null pointer or a size below 1.
    const auto* data = resources::getNamedResource ("learning_xml", size);
    load (data, size);
}

Catalogue::Catalogue (const char* data, int size)
{
    load (data, size);
}

void Catalogue::load (const char* data, int size)
{
    if (data == nullptr || size < 1)
    {
        logProblem ("learning_xml not embedded in BinaryData");
        return;
    }

    // The size limit is checked before any decoding or parsing work.
    if (size > ui::maxLearningDocumentBytes)
    {
        logProblem ("learning_xml skipped, larger than " + juce::String (ui::maxLearningDocumentBytes) + " bytes");
        return;
    }

    // The byte count bounds the decode, so the embedded data need not end in a null byte.
    const auto root = parseBoundedXml (juce::String::fromUTF8 (data, size));

    if (root == nullptr)
    {
        logProblem ("failed to parse embedded learning_xml");
        return;
    }

    read (*root);
}

void Catalogue::read (const juce::XmlElement& root)
{
    // With a wrong root, all three lists stay empty.
    if (! root.hasTagName ("learning"))
    {
        logProblem ("root element is '" + root.getTagName() + "', expected 'learning'");
        return;
    }

    // A section missing from the document leaves only that list empty.
    readList (root, "pages", "page", pages, readPage);
    readList (root, "topics", "topic", topics, readTopic);
    readList (root, "tutorials", "tutorial", tutorials, readTutorial);
}

const Page* Catalogue::findPage (const juce::String& id) const
{
    // The returned pointer points into the vector and stays valid only while pages is not resized.
    for (const auto& page : pages)
        if (page.id == id)
            return &page;

    return nullptr;
}

const Tutorial* Catalogue::findTutorial (const juce::String& id) const
{
    for (const auto& tutorial : tutorials)
        if (tutorial.id == id)
            return &tutorial;

    return nullptr;
}
} // namespace lantern::learning
