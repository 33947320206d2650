/*
 * Tests the learning catalogue: a default-built Catalogue reads the embedded document, and the
 * (bytes, size) constructor reads any text it is given into pages, topics and tutorials, which are
 * looked up by id. LogCapture replaces the application logger for its lifetime, so each test can
 * assert exactly which lines were logged, or that none were. Failed documents must leave every
 * list empty and log a single line saying why.
 */
#include "support/DocumentFuzz.h"
#include "ui/LearningCatalogue.h"

#include <gtest/gtest.h>

using lantern::learning::Catalogue;

namespace
{
// Collects the application log while it lives.
struct LogCapture final : juce::Logger
{
    // The constructor installs this capture and the destructor restores the logger it replaced, so
    // captures must end in reverse order of creation, which block scoping gives.
    LogCapture() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (previous); }

    void logMessage (const juce::String& message) override { lines.add (message); }

    juce::Logger* previous;
    juce::StringArray lines;
};

Catalogue parse (const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    // sizeInBytes counts the terminating null, so one is subtracted; "<a/>" has 5 bytes and 4 are
    // passed.
    return Catalogue (utf8.getAddress(), (int) utf8.sizeInBytes() - 1);
}

bool isEmpty (const Catalogue& catalogue)
{
    // Failed documents must leave all three lists empty, not only the one that was being read.
    return catalogue.pages.empty() && catalogue.topics.empty() && catalogue.tutorials.empty();
}

juce::StringArray relatedTitles (const lantern::learning::Page& page)
{
    juce::StringArray titles;

    // Writing each reference as "id=title" lets a single string comparison check order, ids and
    // titles together.
    for (const auto& ref : page.related)
        titles.add (ref.id + "=" + ref.title);

    return titles;
}
} // namespace

TEST (LearningCatalogue, EmbeddedDocumentHoldsFivePagesSixTopicsAndTwoTutorials)
{
    // The capture starts before the catalogue is built, so any warning while reading the embedded
    // document fails the test and prints the logged lines.
    LogCapture log;
    const Catalogue catalogue;

    EXPECT_TRUE (log.lines.isEmpty()) << log.lines.joinIntoString ("\n");

    struct Case { const char* id; const char* title; const char* tutorial; int actions; const char* related; };
    // Case i is compared with pages[i], so this table also fixes the order in which pages appear.
    const Case cases[] = {
        { "sound", "Sound", "modulate-filter-cutoff", 2, "phase-distortion=Phase distortion,shape-dcw=Shape and DCW" },
        { "macros", "Perform", "", 2, "macros=Macros,modulation=Modulation" },
        { "pattern", "Pattern", "", 2, "performance=Performance" },
        { "fx", "Effects", "", 2, "preset-tweaking=Tweaking presets" },
        { "matrix", "Matrix", "modulate-filter-cutoff", 2, "modulation=Modulation,shape-dcw=Shape and DCW" },
    };

    // This is an ASSERT so that the loop never indexes past the end of pages.
    ASSERT_EQ (catalogue.pages.size(), std::size (cases));

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        const auto& page = catalogue.pages[i];
        SCOPED_TRACE (c.id);

        EXPECT_EQ (page.id, c.id);
        EXPECT_EQ (page.title, c.title);
        EXPECT_EQ (page.tutorial, c.tutorial);
        EXPECT_EQ (page.tryThis.size(), c.actions);
        EXPECT_EQ (relatedTitles (page).joinIntoString (","), c.related);
        EXPECT_TRUE (page.summary.isNotEmpty());
        // findPage must return the address of the element in pages, not a copy of it.
        EXPECT_EQ (catalogue.findPage (c.id), &page);

        // Every reference leads somewhere: the tutorial exists and every related topic has a body.
        if (page.tutorial.isNotEmpty())
        {
            EXPECT_NE (catalogue.findTutorial (page.tutorial), nullptr);
        }

        for (const auto& ref : page.related)
        {
            const auto topic = std::find_if (catalogue.topics.begin(), catalogue.topics.end(),
                                             [&] (const auto& t) { return t.id == ref.id; });
            // This stops before topic is dereferenced at end().
            ASSERT_NE (topic, catalogue.topics.end()) << ref.id;
            EXPECT_EQ (topic->title, ref.title);
            EXPECT_TRUE (topic->body.isNotEmpty());
        }
    }

    EXPECT_EQ (catalogue.pages[0].summary,
               "Shape the oscillator, filter, envelope, and drive first. In Lantern, the fastest route to "
               "character is usually Shape or DCW before the filter, then drive for weight.");
    EXPECT_EQ (catalogue.topics.size(), 6u);

    const auto* route = catalogue.findTutorial ("modulate-filter-cutoff");
    ASSERT_NE (route, nullptr);
    EXPECT_EQ (route->title, "Create a modulation route");
    EXPECT_EQ (route->summary, "Connect LFO 1 to Filter Cutoff so the sound moves on its own.");
    EXPECT_EQ (route->steps, juce::StringArray ("Start with LFO 1.", "Drag LFO 1 onto Filter Cutoff."));

    // A tutorial that no page points to is still found by id.
    const auto* own = catalogue.findTutorial ("make-this-preset-yours");
    ASSERT_NE (own, nullptr);
    EXPECT_EQ (own->title, "Make This Preset Yours");
    EXPECT_EQ (own->steps.size(), 5);

    // The tutorial found above is reached only through its id, because no page names it.
    for (const auto& page : catalogue.pages)
        EXPECT_NE (page.tutorial, own->id);
}

TEST (LearningCatalogue, LookupsCompareIdsExactly)
{
    const Catalogue catalogue;

    EXPECT_NE (catalogue.findPage ("sound"), nullptr);

    // Case, a trailing space, an empty id and a lowercased page title ("perform" for "Perform")
    // all miss, so ids are matched exactly.
    for (auto* id : { "Sound", "sound ", "", "perform" })
        EXPECT_EQ (catalogue.findPage (id), nullptr) << id;

    // "sound" is a page id, so each lookup searches only its own list.
    for (auto* id : { "Modulate-Filter-Cutoff", "", "sound" })
        EXPECT_EQ (catalogue.findTutorial (id), nullptr) << id;
}

TEST (LearningCatalogue, ReadsTrimmedTextsAndDropsEmptyEntries)
{
    LogCapture log;
    // Ids, titles and texts are trimmed. The summary keeps the text of inline markup. Blank
    // actions and steps are dropped, and so are elements with other names and entries with no id
    // or an empty id. A page with no title or content is kept.
    const auto catalogue = parse (R"(<?xml version="1.0" encoding="UTF-8"?>
<learning version="1">
  <pages>
    <page id="  a  " title=" Alpha " tutorial=" t1 ">
      <summary>
        Two <b>parts</b> of text.
      </summary>
      <tryThis>
        <action>  first  </action>
        <action>   </action>
        <note>not an action</note>
        <action>second</action>
      </tryThis>
      <related>
        <topic id="x"> Text title </topic>
        <topic id="y" title="Attribute title">ignored text</topic>
        <topic title="no id"/>
        <other id="z"/>
      </related>
    </page>
    <page id="" title="dropped"/>
    <page id="bare"/>
    <notAPage id="c"/>
  </pages>
  <topics>
    <topic id="x" title="X"><body> Body of x. </body></topic>
    <topic title="no id"><body>dropped</body></topic>
    <topic id="nobody" title="No body"/>
  </topics>
  <tutorials>
    <tutorial id="t1" title="One">
      <summary>Sum</summary>
      <steps><step>s1</step><step> </step><step>s2</step></steps>
    </tutorial>
    <tutorial title="no id"/>
  </tutorials>
</learning>)");

    EXPECT_TRUE (log.lines.isEmpty()) << log.lines.joinIntoString ("\n");

    // Two pages remain, "a" and "bare". The empty-id page and the notAPage element are dropped.
    ASSERT_EQ (catalogue.pages.size(), 2u);
    const auto& a = catalogue.pages[0];
    EXPECT_EQ (a.id, "a");
    EXPECT_EQ (a.title, "Alpha");
    EXPECT_EQ (a.tutorial, "t1");
    EXPECT_EQ (a.summary, "Two parts of text.");
    EXPECT_EQ (a.tryThis, juce::StringArray ("first", "second"));
    // Topic x takes its title from its text. For y the title attribute wins over the text. The
    // topic without an id and the <other> element are left out.
    EXPECT_EQ (relatedTitles (a).joinIntoString (","), "x=Text title,y=Attribute title");

    const auto& bare = catalogue.pages[1];
    EXPECT_EQ (bare.id, "bare");
    EXPECT_TRUE (bare.summary.isEmpty() && bare.tutorial.isEmpty());
    EXPECT_TRUE (bare.tryThis.isEmpty() && bare.related.empty());

    // The topic without a body is kept, with an empty body. The topic without an id is dropped.
    ASSERT_EQ (catalogue.topics.size(), 2u);
    EXPECT_EQ (catalogue.topics[0].body, "Body of x.");
    EXPECT_TRUE (catalogue.topics[1].body.isEmpty());

    ASSERT_EQ (catalogue.tutorials.size(), 1u);
    EXPECT_EQ (catalogue.tutorials[0].summary, "Sum");
    EXPECT_EQ (catalogue.tutorials[0].steps, juce::StringArray ("s1", "s2"));
}

TEST (LearningCatalogue, MissingSectionsLeaveOnlyTheirListEmpty)
{
    // Only topics are present, and the missing pages and tutorials sections are not treated as a
    // failure.
    const auto catalogue = parse (R"(<learning><topics><topic id="only"/></topics></learning>)");

    EXPECT_TRUE (catalogue.pages.empty());
    EXPECT_EQ (catalogue.topics.size(), 1u);
    EXPECT_TRUE (catalogue.tutorials.empty());
}

TEST (LearningCatalogue, UnusableDocumentsLeaveEveryListEmptyAndSayWhy)
{
    const juce::String wellFormedPages = R"(<pages><page id="sound" title="Sound"/></pages>)";
    // Pads a well-formed document with trailing spaces to exactly the given length. Its length in
    // characters equals its length in bytes because the text is ASCII.
    const auto padded = [&] (int bytes)
    {
        const auto document = "<learning>" + wellFormedPages + "</learning>";
        return document + juce::String::repeatedString (" ", bytes - document.length());
    };

    struct Case { const char* name; juce::String text; const char* message; };
    // Each case must log exactly its own message, and only that one.
    const Case cases[] = {
        { "empty", {}, "learning catalogue: learning_xml not embedded in BinaryData" },
        { "not xml", "just some words", "learning catalogue: failed to parse embedded learning_xml" },
        { "truncated", "<learning>" + wellFormedPages, "learning catalogue: failed to parse embedded learning_xml" },
        { "nested 5 000 deep", lantern::test::deeplyNestedDocument ("learning", "pages", 5000),
          "learning catalogue: failed to parse embedded learning_xml" },
        { "nested 50 000 deep", lantern::test::deeplyNestedDocument ("learning", "pages", 50000),
          "learning catalogue: failed to parse embedded learning_xml" },
        { "wrong root", "<help>" + wellFormedPages + "</help>",
          "learning catalogue: root element is 'help', expected 'learning'" },
        { "one byte too large", padded (4 * 1024 * 1024 + 1), "learning catalogue: learning_xml skipped, larger than 4194304 bytes" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh capture for each case keeps the messages of earlier cases out of the comparison.
        LogCapture log;
        const auto catalogue = parse (c.text);

        EXPECT_TRUE (isEmpty (catalogue));
        EXPECT_EQ (log.lines, juce::StringArray (c.message));
        EXPECT_EQ (catalogue.findPage ("sound"), nullptr);
    }

    LogCapture log;
    // A null pointer with a non-zero size is reported the same way as empty text.
    const Catalogue missing (nullptr, 100);
    EXPECT_TRUE (isEmpty (missing));
    EXPECT_EQ (log.lines, juce::StringArray ("learning catalogue: learning_xml not embedded in BinaryData"));

    // 4194304 bytes loads while 4194305 is skipped, so the limit is inclusive.
    EXPECT_EQ (parse (padded (4 * 1024 * 1024)).pages.size(), 1u) << "the limit itself still loads";
}
