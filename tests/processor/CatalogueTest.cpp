/*
 * Checks Catalogue. Catalogue reads a preset manifest into categories of entries: the shipped
 * manifest when built with no argument, or the text it is given. It logs each problem it finds
 * through juce::Logger, with the prefix "preset manifest:". LogCapture takes over the application
 * logger so that tests can compare the exact lines logged. The file also checks loading embedded
 * presets by file name and the two resource lookups. It ends by building catalogues from damaged
 * and hostile copies of a small manifest and checking that the valid text still loads afterwards.
 */
#include "processor/Catalogue.h"
#include "processor/ResourceIndex.h"
#include "support/DocumentFuzz.h"

#include <gtest/gtest.h>

using lantern::presets::Catalogue;

namespace
{
// Collects the application log while it lives.
struct LogCapture final : juce::Logger
{
    // Saves the current logger and installs this one; the destructor puts the saved one back.
    // Captures must therefore end in the reverse order they began, as scoped locals do.
    LogCapture() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (previous); }

    // Keeps each message as one line, so a test can compare the full list, order and count
    // included.
    void logMessage (const juce::String& message) override { lines.add (message); }

    bool contains (const juce::String& line) const { return lines.contains (line); }

    juce::Logger* previous;
    juce::StringArray lines;
};

// Wraps category markup in a version-1 presetManifest root, the root name Catalogue expects.
juce::String manifestWith (const juce::String& categories)
{
    return "<presetManifest version=\"1\">" + categories + "</presetManifest>";
}
} // namespace

TEST (Catalogue, ShippedManifestHoldsTwelveCategoriesAndEveryPreset)
{
    LogCapture log;
    const Catalogue catalogue;

    struct Case { const char* id; const char* name; int count; const char* first; };
    const Case cases[] = {
        { "init", "INIT", 6, "init_clean.xml" },
        { "bass-reese", "BASS \xc2\xb7 REESE", 8, "reese_classic.xml" },
        { "bass-sub", "BASS \xc2\xb7 SUB", 8, "dub_glacier.xml" },
        { "bass-mid", "BASS \xc2\xb7 MID", 9, "rave_supersaw.xml" },
        { "bass-motion", "BASS \xc2\xb7 MOTION", 9, "wobble_lfo.xml" },
        { "bass-resonant", "BASS \xc2\xb7 RESONANT", 7, "acid_diode_squelch.xml" },
        { "leads", "LEADS", 16, "widescreen_lead.xml" },
        { "plucks", "PLUCKS", 14, "tine_ep.xml" },
        { "textures", "TEXTURES \xc2\xb7 PADS", 18, "pwm_sequencer.xml" },
        { "percussion", "PERCUSSION", 8, "snare_pd.xml" },
        { "fx", "FX", 12, "riser_tension.xml" },
        { "performance", "PERFORMANCE", 13, "acid_seq_303.xml" },
    };

    const auto& categories = catalogue.getCategories();
    // Sizes are compared first, so that indexing the case table below cannot go past its end.
    ASSERT_EQ (categories.size(), std::size (cases));

    for (size_t i = 0; i < categories.size(); ++i)
    {
        const auto& category = categories[i];
        EXPECT_EQ (category.id, cases[i].id);
        // Names are read from UTF-8 bytes before comparing, so characters beyond ASCII match as
        // text.
        EXPECT_EQ (category.name, juce::String (juce::CharPointer_UTF8 (cases[i].name)));
        // In the shipped manifest each category's displayCount equals its real number of entries.
        EXPECT_EQ (category.displayCount, cases[i].count);
        ASSERT_EQ ((int) category.entries.size(), cases[i].count) << cases[i].id;
        EXPECT_EQ (category.entries.front().xml, cases[i].first);
    }

    // 6+8+8+9+9+7+16+14+18+8+12+13 = 128, the per-category counts above added up.
    EXPECT_EQ (catalogue.totalEntryCount(), 128);
    // The shipped manifest must load without a single log line.
    EXPECT_TRUE (log.lines.isEmpty()) << log.lines.joinIntoString ("\n");

    juce::StringArray names, withActions, flagships;
    for (const auto* entry : catalogue.allEntries())
    {
        EXPECT_TRUE (entry->available) << entry->xml;
        EXPECT_TRUE (entry->description.isNotEmpty()) << entry->xml;
        EXPECT_FALSE (entry->tags.isEmpty()) << entry->xml;
        // Try-this actions come as none or exactly two per entry. The xml names are checked to be
        // unique across all categories.
        EXPECT_TRUE (entry->tryThis.isEmpty() || entry->tryThis.size() == 2) << entry->xml;
        EXPECT_FALSE (names.contains (entry->xml)) << "listed twice: " << entry->xml;
        names.add (entry->xml);
        if (entry->tryThis.size() == 2)
            withActions.add (entry->xml);
        if (entry->flagship)
            flagships.add (entry->xml);
    }

    // StringArray equality is order-sensitive, so these lists also fix the manifest order of the
    // entries that have actions and of the flagship entries.
    EXPECT_EQ (withActions, juce::StringArray ({ "init_clean.xml", "reese_classic.xml", "dub_glacier.xml", "hoover_classic.xml",
                                                "wobble_lfo.xml", "acid_diode_squelch.xml", "bass_impact.xml", "acid_seq_303.xml",
                                                "arp_tine_cascade.xml" }));
    EXPECT_EQ (flagships, juce::StringArray ({ "reese_classic.xml", "dub_glacier.xml", "hoover_classic.xml", "wobble_lfo.xml",
                                              "acid_diode_squelch.xml", "widescreen_lead.xml", "pd_resonant.xml", "tine_ep.xml",
                                              "bell_cosmic.xml", "tape_warble.xml", "pure_drone.xml", "snare_pd.xml",
                                              "bass_impact.xml", "acid_seq_303.xml", "arp_tine_cascade.xml" }));

    const auto* init = catalogue.findByXml ("init_clean.xml");
    ASSERT_NE (init, nullptr);
    EXPECT_EQ (init->displayName, "init clean");
    EXPECT_FALSE (init->flagship);
    EXPECT_EQ (init->tags, juce::StringArray ({ "init", "clean", "neutral" }));
    EXPECT_EQ (init->description, juce::String (juce::CharPointer_UTF8 ("single saw, open filter, fast amp \xc2\xb7 neutral starting point")));
    EXPECT_EQ (init->tryThis[0], "Raise Shape until the saw starts to bite, then pull the filter down to place it.");
    EXPECT_EQ (init->tryThis[1], "Add a little drive after the filter if the bass needs more midrange weight.");

    EXPECT_EQ (catalogue.findByXml ("reese_classic.xml")->displayName, "warm twin drift");
    // Lookup by xml name is case-sensitive.
    EXPECT_EQ (catalogue.findByXml ("Init_clean.xml"), nullptr) << "names compare exactly";
}

TEST (Catalogue, BrokenManifestsAreReportedWithThePrefix)
{
    struct Case { const char* name; juce::String text; juce::StringArray expectedLines; int categories; };
    // The last number is how many categories are kept. A text that fails to parse (the deep
    // nestings included) or has the wrong root yields none. A category with missing fields is
    // still kept. An entry without an xml is still checked for availability, under an empty name.
    // A signature must have 0 or 6 pairs.
    const Case cases[] = {
        { "not xml", "plain text, no markup", { "preset manifest: failed to parse embedded manifest_xml" }, 0 },
        { "nested 5 000 deep", lantern::test::deeplyNestedDocument ("presetManifest", "category", 5000),
          { "preset manifest: failed to parse embedded manifest_xml" }, 0 },
        { "nested 50 000 deep", lantern::test::deeplyNestedDocument ("presetManifest", "category", 50000),
          { "preset manifest: failed to parse embedded manifest_xml" }, 0 },
        { "wrong root", "<presets/>", { "preset manifest: root element is 'presets', expected 'presetManifest'" }, 0 },
        { "missing category fields", manifestWith ("<category/>"),
          { "preset manifest: category missing id", "preset manifest: category '' missing name" }, 1 },
        { "entry without xml or name",
          manifestWith ("<category id=\"c\" name=\"C\"><preset displayName=\"lost\"/><preset xml=\"init_clean.xml\"/></category>"),
          { "preset manifest: entry 'lost' missing xml attribute",
            juce::String (juce::CharPointer_UTF8 ("preset manifest: referenced xml '' not available \xe2\x80\x94 entry 'lost' marked unavailable")),
            "preset manifest: entry with xml='init_clean.xml' missing displayName attribute" }, 1 },
        { "unavailable document",
          manifestWith ("<category id=\"c\" name=\"C\"><preset xml=\"nowhere.xml\" displayName=\"ghost\"/></category>"),
          { juce::String (juce::CharPointer_UTF8 ("preset manifest: referenced xml 'nowhere.xml' not available \xe2\x80\x94 entry 'ghost' marked unavailable")) }, 1 },
        { "three signature pairs",
          manifestWith ("<category id=\"c\" name=\"C\"><preset xml=\"init_clean.xml\" displayName=\"sig\"><signature>"
                        "<pair label=\"a\" value=\"1\"/><pair label=\"b\" value=\"2\"/><pair label=\"c\" value=\"3\"/>"
                        "</signature></preset></category>"),
          { "preset manifest: 'sig' has 3 signature pairs (expected 0 or 6)" }, 1 },
    };

    for (const auto& c : cases)
    {
        LogCapture log;
        const Catalogue catalogue (c.text);
        // The whole list of lines is compared, so a missing, extra or reordered message fails the
        // case.
        EXPECT_EQ (log.lines, c.expectedLines) << c.name << ": " << log.lines.joinIntoString (" | ");
        EXPECT_EQ ((int) catalogue.getCategories().size(), c.categories) << c.name;
    }
}

TEST (Catalogue, DuplicateAndUnavailableEntriesStayListed)
{
    LogCapture log;
    // Both entries for init_clean.xml are kept, and the duplicate is not logged. The entry whose
    // document is missing is kept as well, marked unavailable, and it keeps its flagship flag.
    const Catalogue catalogue (manifestWith (
        "<category id=\"a\" name=\"A\" displayCount=\"3\">"
        "  <preset xml=\"init_clean.xml\" displayName=\"first\"/>"
        "  <preset xml=\"init_clean.xml\" displayName=\"second\"/>"
        "  <preset xml=\"missing_one.xml\" displayName=\"gone\" flagship=\"true\"/>"
        "</category>"));

    const auto entries = catalogue.allEntries();
    ASSERT_EQ (entries.size(), 3u);
    // With a duplicate xml, lookup returns the first entry in manifest order.
    EXPECT_EQ (catalogue.findByXml ("init_clean.xml")->displayName, "first");
    EXPECT_TRUE (entries[1]->available);
    EXPECT_FALSE (entries[2]->available);
    EXPECT_TRUE (entries[2]->flagship);
    EXPECT_EQ (log.lines.size(), 1);
    EXPECT_TRUE (log.lines[0].startsWith ("preset manifest: referenced xml 'missing_one.xml' not available"));
}

TEST (Catalogue, ReadsTagsActionsSignatureAndPreview)
{
    LogCapture log;
    // The tags attribute is split on ';' and ','. Each part is trimmed, and empty parts and
    // repeats are dropped. Tags given as children are then appended, from a name attribute or from
    // trimmed text, skipping any tag already present: "reese" appears once. Description and
    // actions are trimmed, and blank actions are dropped.
    const Catalogue catalogue (manifestWith (
        "<category id=\"a\" name=\"A\">"
        "  <preset xml=\"init_clean.xml\" displayName=\"one\" tags=\"bass; reese,  bass , \">"
        "    <description>\n   low and wide \n</description>"
        "    <tryThis><action> first </action><action>  </action><action>second</action></tryThis>"
        "    <tags><tag name=\"wide\"/><tag> reese </tag><tag>dark</tag></tags>"
        "    <signature><pair label=\"l1\" value=\"v1\"/><pair label=\"l2\" value=\"v2\"/><pair label=\"l3\" value=\"v3\"/>"
        "      <pair label=\"l4\" value=\"v4\"/><pair label=\"l5\" value=\"v5\"/><pair label=\"l6\" value=\"v6\"/></signature>"
        "    <preview src=\"init_clean_preview.png\"/>"
        "  </preset>"
        "  <preset xml=\"init_sub.xml\" displayName=\"two\" tags=\"sub\"><tags>deep; sub, round</tags></preset>"
        "</category>"));

    EXPECT_TRUE (log.lines.isEmpty()) << log.lines.joinIntoString ("\n");
    const auto entries = catalogue.allEntries();
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (entries[0]->tags, juce::StringArray ({ "bass", "reese", "wide", "dark" }));
    EXPECT_EQ (entries[0]->description, "low and wide");
    EXPECT_EQ (entries[0]->tryThis, juce::StringArray ({ "first", "second" }));
    ASSERT_EQ (entries[0]->signature.size(), 6u);
    EXPECT_EQ (entries[0]->signature[5].first, "l6");
    EXPECT_EQ (entries[0]->signature[5].second, "v6");
    EXPECT_EQ (entries[0]->preview, "init_clean_preview.png");
    // For the second entry, the attribute tags come first and the child text is split the same
    // way: "sub" is not repeated.
    EXPECT_EQ (entries[1]->tags, juce::StringArray ({ "sub", "deep", "round" }));
}

TEST (Catalogue, LoadsEmbeddedDocumentsByFileName)
{
    // Embedded documents are found by their file name with its dot. An empty or unknown name gives
    // null. Any embedded XML can be loaded this way, the SVG icon included.
    auto init = lantern::presets::loadEmbeddedPreset ("init_clean.xml");
    ASSERT_NE (init, nullptr);
    EXPECT_TRUE (init->hasTagName ("PARAMS"));
    EXPECT_FALSE (init->hasAttribute ("lanternStateVersion")) << "factory presets are unversioned";

    EXPECT_EQ (lantern::presets::loadEmbeddedPreset (""), nullptr);
    EXPECT_EQ (lantern::presets::loadEmbeddedPreset ("nowhere.xml"), nullptr);
    EXPECT_EQ (lantern::presets::loadEmbeddedPreset ("icon.svg")->getTagName(), "svg");
}

TEST (Catalogue, ResourceIndexFindsNamesWithUnderscoresOnly)
{
    struct Case { const char* name; bool found; };
    // getNamedResource takes the underscore form of a file name; the dotted form and the empty
    // name are not found. Size is positive exactly when data is returned.
    const Case cases[] = {
        { "manifest_xml", true }, { "manifest.xml", false }, { "", false }, { "init_clean_xml", true },
        { "icon_svg", true }, { "acid_runner_preview_png", true }, { "wood_key_preview_png", true }, { "nothing_here", false },
    };

    for (const auto& c : cases)
    {
        int size = -1;
        const auto* data = lantern::resources::getNamedResource (c.name, size);
        EXPECT_EQ (data != nullptr, c.found) << c.name;
        EXPECT_EQ (size > 0, c.found) << c.name;
    }

    int size = 0;
    // getResourceForFile accepts the dotted file name. The PNG file signature has "PNG" in bytes 1
    // to 3, after its first byte.
    const auto* png = lantern::resources::getResourceForFile ("init_clean_preview.png", size);
    ASSERT_NE (png, nullptr);
    ASSERT_GT (size, 8);
    EXPECT_EQ (juce::String (png + 1, 3), "PNG");
}

TEST (Catalogue, FuzzedManifestsAreReadOrRefusedWhole)
{
    // The valid manifest holds exactly one entry. Every damaged or hostile copy of it must either
    // be read or be refused without a crash.
    const juce::String valid =
        "<presetManifest version=\"1\">"
        "<category id=\"bass\" name=\"BASS\" displayCount=\"2\">"
        "<preset xml=\"init_clean.xml\" displayName=\"init clean\" flagship=\"true\" tags=\"bass; warm\">"
        "<description>Plain.</description><tryThis><action>Turn it.</action></tryThis>"
        "<tags><tag name=\"sub\"/></tags><signature><pair label=\"a\" value=\"1\"/></signature><preview src=\"x.png\"/>"
        "</preset></category></presetManifest>";
    const auto validBytes = lantern::test::utf8Bytes (valid);
    const auto document = juce::parseXML (valid);
    ASSERT_NE (document, nullptr);

    auto files = lantern::test::damagedCopies (validBytes, 1108);
    for (auto& file : lantern::test::hostileDocuments (*document))
        files.push_back (std::move (file));

    // Silences the log, since broken copies log many lines that this test does not check.
    LogCapture quiet;

    for (const auto& file : files)
    {
        // The bytes are turned into text and handed to Catalogue. No exception or crash may come
        // out of any copy.
        const Catalogue catalogue (file.bytes.toString());

        // A cut manifest ends before its root closes: nothing of it is taken.
        if (file.cutLength >= 0)
        {
            EXPECT_TRUE (catalogue.getCategories().empty()) << file.what;
        }

        // Absurd numbers are read, not refused, and do not overflow.
        if (file.what.startsWith ("every number"))
        {
            EXPECT_EQ (catalogue.totalEntryCount(), 1) << file.what;
        }

        // A fresh catalogue from the valid text must still hold one entry after every broken copy,
        // so nothing carries over from one Catalogue to the next.
        const Catalogue again (valid);
        ASSERT_EQ (again.totalEntryCount(), 1) << "after " << file.what;
    }
}
