/*
 * Reads the preset manifest, either the embedded "manifest_xml" resource or a text handed in, into
 * a list of categories, each holding its preset entries. The text must pass isBoundedXml and parse
 * without error; the root must be "presetManifest", and each of its "category" children is read by
 * readCategory, which reads each "preset" child through readEntry. Every problem is logged and
 * skipped, so a faulty entry or category still appears, with empty or default fields. An entry
 * counts as available only when its xml file is among the embedded resources. The lookups walk
 * categories and entries in document order and hand out pointers into vectors that only the
 * constructors fill.
 */
#include "processor/Catalogue.h"

#include "processor/BoundedXml.h"
#include "processor/ResourceIndex.h"

#include <cmath>
#include <limits>

namespace lantern::presets
{
namespace
{
void logProblem (const juce::String& message)
{
    juce::Logger::writeToLog ("preset manifest: " + message);
}

// Through a double: an integer text out of range must not overflow.
int readCount (const juce::XmlElement& element, const char* name)
{
    const auto value = element.getDoubleAttribute (name, 0.0);
    return std::isfinite (value) ? (int) juce::jlimit ((double) std::numeric_limits<int>::min(),
                                                      (double) std::numeric_limits<int>::max(), value)
                                 : 0;
}

std::unique_ptr<juce::XmlElement> parseManifest (const juce::String& text)
{
    // The parser hands back a truncated document's outer element; only a clean parse counts.
    juce::XmlDocument document (text);
    auto root = isBoundedXml (text) ? document.getDocumentElement() : nullptr;

    if (root == nullptr || document.getLastParseError().isNotEmpty())
    {
        logProblem ("failed to parse embedded manifest_xml");
        return nullptr;
    }

    return root;
}
} // namespace

void addTags (juce::StringArray& tags, const juce::String& text)
{
    // Semicolons become commas so that both separators split the text. For example, "a; b,,a"
    // yields "a", "b", "", "a"; trimming, the empty check and the case-sensitive contains() leave
    // "a" and "b".
    for (auto piece : juce::StringArray::fromTokens (text.replaceCharacter (';', ','), ",", {}))
    {
        piece = piece.trim();

        if (piece.isNotEmpty() && ! tags.contains (piece))
            tags.add (piece);
    }
}

//==============================================================================
Catalogue::Catalogue()
{
    int size = 0;
    const auto* data = resources::getNamedResource ("manifest_xml", size);

    // A missing or empty resource leaves the catalogue with no categories.
    if (data == nullptr || size < 1)
    {
        logProblem ("manifest_xml not embedded in BinaryData");
        return;
    }

    if (auto root = parseManifest (juce::String::fromUTF8 (data, size)))
        read (*root);
}

Catalogue::Catalogue (const juce::String& manifestText)
{
    if (auto root = parseManifest (manifestText))
        read (*root);
}

void Catalogue::read (const juce::XmlElement& root)
{
    // A wrong root is logged and leaves the catalogue empty; nothing below it is read.
    if (! root.hasTagName ("presetManifest"))
    {
        logProblem ("root element is '" + root.getTagName() + "', expected 'presetManifest'");
        return;
    }

    for (auto* element : root.getChildWithTagNameIterator ("category"))
        categories.push_back (readCategory (*element));
}

Category Catalogue::readCategory (const juce::XmlElement& element)
{
    Category category;
    category.id = element.getStringAttribute ("id");
    category.name = element.getStringAttribute ("name");
    category.displayCount = readCount (element, "displayCount");

    // A category lacking id or name is still kept, with the empty text.
    if (category.id.isEmpty())
        logProblem ("category missing id");

    if (category.name.isEmpty())
        logProblem ("category '" + category.id + "' missing name");

    for (auto* child : element.getChildWithTagNameIterator ("preset"))
        category.entries.push_back (readEntry (*child));

    return category;
}

Entry Catalogue::readEntry (const juce::XmlElement& element)
{
    Entry entry;
    // Attributes that are absent come back empty or false, and the entry is still kept and logged.
    entry.xml = element.getStringAttribute ("xml");
    entry.displayName = element.getStringAttribute ("displayName");
    entry.flagship = element.getBoolAttribute ("flagship", false);

    if (entry.xml.isEmpty())
        logProblem ("entry '" + entry.displayName + "' missing xml attribute");

    if (entry.displayName.isEmpty())
        logProblem ("entry with xml='" + entry.xml + "' missing displayName attribute");

    // Only the first description child counts, and its nested text is joined and trimmed.
    if (auto* description = element.getChildByName ("description"))
        entry.description = description->getAllSubText().trim();

    if (auto* tryThis = element.getChildByName ("tryThis"))
        for (auto* action : tryThis->getChildWithTagNameIterator ("action"))
            if (const auto text = action->getAllSubText().trim(); text.isNotEmpty())
                entry.tryThis.add (text);

    // The tags attribute goes first, so its tags keep their place ahead of those from a tags
    // child, and a repeat from the child is skipped.
    addTags (entry.tags, element.getStringAttribute ("tags"));

    if (auto* tags = element.getChildByName ("tags"))
    {
        // With tag children, each gives one tag, its name attribute if it has one, otherwise its
        // text; without tag children, the child's whole text is split like the attribute.
        if (tags->getChildByName ("tag") != nullptr)
        {
            for (auto* tag : tags->getChildWithTagNameIterator ("tag"))
            {
                const auto text = (tag->hasAttribute ("name") ? tag->getStringAttribute ("name")
                                                               : tag->getAllSubText()).trim();

                if (text.isNotEmpty() && ! entry.tags.contains (text))
                    entry.tags.add (text);
            }
        }
        else
        {
            addTags (entry.tags, tags->getAllSubText());
        }
    }

    if (auto* signature = element.getChildByName ("signature"))
    {
        for (auto* pair : signature->getChildWithTagNameIterator ("pair"))
            entry.signature.emplace_back (pair->getStringAttribute ("label"), pair->getStringAttribute ("value"));

        // The check runs only when a signature element exists; an entry with none is never logged,
        // and any other count is kept as read.
        if (const auto count = (int) entry.signature.size(); count != 0 && count != 6)
            logProblem ("'" + entry.displayName + "' has " + juce::String (count)
                        + " signature pairs (expected 0 or " + juce::String (6) + ")");
    }

    if (auto* preview = element.getChildByName ("preview"))
        entry.preview = preview->getStringAttribute ("src");

    int size = 0;
    // Availability needs a non-empty xml name, a matching embedded resource and a positive size;
    // an entry failing any of these stays in its category but is marked unavailable.
    entry.available = entry.xml.isNotEmpty()
                   && resources::getResourceForFile (entry.xml, size) != nullptr
                   && size > 0;

    if (! entry.available)
        logProblem ("referenced xml '" + entry.xml + "' not available " + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94"))
                    + " entry '" + entry.displayName + "' marked unavailable");

    return entry;
}

// The pointers stay valid only while this Catalogue lives, and they come in category order, then
// entry order within each category.
std::vector<const Entry*> Catalogue::allEntries() const
{
    std::vector<const Entry*> result;

    for (const auto& category : categories)
        for (const auto& entry : category.entries)
            result.push_back (&entry);

    return result;
}

const Entry* Catalogue::findByXml (const juce::String& fileName) const
{
    // The first entry, in category order, whose xml equals the name exactly and case-sensitively
    // wins.
    for (const auto& category : categories)
        for (const auto& entry : category.entries)
            if (entry.xml == fileName)
                return &entry;

    return nullptr;
}

int Catalogue::totalEntryCount() const noexcept
{
    int count = 0;

    for (const auto& category : categories)
        count += (int) category.entries.size();

    return count;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> loadEmbeddedPreset (const juce::String& fileName)
{
    if (fileName.isEmpty())
        return nullptr;

    int size = 0;
    const auto* data = resources::getResourceForFile (fileName, size);

    if (data == nullptr || size < 1)
        return nullptr;

    // Goes through the bounded parser, so a preset that passes the resource checks can still
    // return null when the scan refuses it or the parse fails.
    return parseBoundedXml (juce::String::fromUTF8 (data, size));
}
} // namespace lantern::presets
