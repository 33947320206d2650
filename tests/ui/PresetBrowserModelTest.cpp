/*
 * Checks the preset browser model and the free functions behind it, over a catalogue parsed from
 * the inline manifest, user preset files written per test into a scratch home, and an XML settings
 * file. The model builds a rail of categories (all, favourites, user, then each manifest category)
 * and narrows results by category, search text or tag chip. It keeps a selected candidate and
 * loads presets into the processor, reporting through onStopAudition, onPresetLoaded and onClose.
 * Other tests cover reading user files into entries and details, the limits on oversized files,
 * and when refresh reads the user folder again.
 */
#include "processor/BoundedXml.h"
#include "processor/MutatedStates.h"
#include "support/ProcessorHarness.h"
#include "support/ScratchHome.h"
#include "ui/UserPresetFiles.h"
#include "ui/views/PresetBrowserModel.h"

#include <functional>

namespace
{
using lantern::test::ProcessorHarness;
using lantern::test::ScratchHome;
using lantern::ui::views::PresetBrowserModel;
using lantern::ui::views::PresetDetail;

// A small catalogue over real embedded presets, plus one whose document does not exist.
const char* const manifest = R"(<presetManifest version="1">
  <category id="init" name="INIT">
    <preset xml="init_clean.xml" displayName="init clean" tags="init, clean"><description>neutral start</description></preset>
    <preset xml="init_reese.xml" displayName="init reese" tags="init, reese, detune"/>
  </category>
  <category id="bass" name="BASS">
    <preset xml="formant_growl.xml" displayName="vowel furnace" tags="reese, growl">
      <tryThis><action>Sweep the notch slowly</action></tryThis>
    </preset>
    <preset xml="no_such_preset.xml" displayName="ghost" tags="lost"/>
  </category>
</presetManifest>)";

// Returns a fresh properties object over folder/Lantern.settings; a second call on the same folder
// gives an independent object, which the favourites test uses to read back what the first one
// stored.
std::unique_ptr<juce::PropertiesFile> openSettings (const juce::File& folder)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Lantern";
    options.filenameSuffix = "settings";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return std::make_unique<juce::PropertiesFile> (folder.getChildFile ("Lantern.settings"), options);
}

class PresetBrowserModelTest : public testing::Test
{
protected:
    // Writes text to the named file in the user preset folder, creating the folder first and
    // replacing any earlier file; a name with a subfolder, as nested/deep.xml, needs that
    // subfolder made beforehand.
    juce::File writeUserPreset (const juce::String& fileName, const juce::String& text) const
    {
        const auto folder = lantern::ui::userPresetFolder();
        folder.createDirectory();
        const auto file = folder.getChildFile (fileName);
        file.replaceWithText (text);
        return file;
    }

    static juce::StringArray names (const std::vector<const lantern::presets::Entry*>& entries)
    {
        juce::StringArray result;
        for (const auto* entry : entries)
            result.add (entry->displayName);
        return result;
    }

    // Position of the rail row with this id, or -1 when there is none.
    int categoryIndex (const PresetBrowserModel& model, const juce::String& id) const
    {
        const auto& items = model.getCategories();
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].id == id)
                return (int) i;
        return -1;
    }

    ScratchHome home;
    ProcessorHarness host;
    // Built from the manifest above, so the factory side holds four entries in two categories.
    const lantern::presets::Catalogue catalogue { manifest };
    std::unique_ptr<juce::PropertiesFile> settings = openSettings (home.settings());
};

// ALL counts 7: the four catalogue presets plus the three .xml files directly in the user folder,
// leaving out ignored.txt and nested/deep.xml. A file without displayName shows its file name, so
// Bass 2.xml becomes Bass 2; catalogue entries keep manifest order, ghost after vowel furnace, and
// user entries follow.
TEST_F (PresetBrowserModelTest, RailListsAllFavouritesUserAndEveryCategoryWithCounts)
{
    writeUserPreset ("b.xml", "<PARAMS displayName=\"Pad 10\"/>");
    writeUserPreset ("a.xml", "<PARAMS displayName=\"pad 9\"/>");
    writeUserPreset ("Bass 2.xml", "<PARAMS/>");
    writeUserPreset ("ignored.txt", "<PARAMS/>");
    lantern::ui::userPresetFolder().getChildFile ("nested").createDirectory();
    writeUserPreset ("nested/deep.xml", "<PARAMS/>");

    PresetBrowserModel model (host.processor, catalogue, settings.get());

    struct Row { const char* id; const char* label; int count; };
    const Row expected[] = { { "__all__", "ALL", 7 }, { "__favourites__", "FAVOURITES", 0 }, { "__user__", "USER", 3 },
                             { "init", "INIT", 2 }, { "bass", "BASS", 2 } };
    const auto& items = model.getCategories();
    ASSERT_EQ (items.size(), std::size (expected));
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ (items[i].id, expected[i].id);
        EXPECT_EQ (items[i].label, expected[i].label);
        EXPECT_EQ (items[i].count, expected[i].count) << expected[i].label;
    }

    // Natural order ignoring case: digits compare by value.
    EXPECT_EQ (names (model.getResults()),
               juce::StringArray ({ "init clean", "init reese", "vowel furnace", "ghost", "Bass 2", "pad 9", "Pad 10" }));
    EXPECT_EQ (model.getSelectedResult(), 0);
    EXPECT_EQ (model.getCandidate()->displayName, "init clean");
    EXPECT_EQ (model.getCandidateCategory(), "INIT");
    // The header is the selected category's label, a separator and the result count.
    EXPECT_EQ (model.getResultsHeader(), juce::String (juce::CharPointer_UTF8 ("ALL \xc2\xb7 7")));

    model.selectCategory (categoryIndex (model, "bass"));
    EXPECT_EQ (names (model.getResults()), juce::StringArray ({ "vowel furnace", "ghost" }));
    model.selectCategory (categoryIndex (model, "__user__"));
    EXPECT_EQ (names (model.getResults()), juce::StringArray ({ "Bass 2", "pad 9", "Pad 10" }));
    EXPECT_EQ (model.getCandidateCategory(), "USER");

    // An index past the rail gives no results, no candidate and the generic RESULTS header.
    model.selectCategory (99);
    EXPECT_TRUE (model.getResults().empty());
    EXPECT_EQ (model.getCandidate(), nullptr);
    EXPECT_EQ (model.getResultsHeader(), juce::String (juce::CharPointer_UTF8 ("RESULTS \xc2\xb7 0")));
}

// The query is trimmed and matched case-insensitively as one substring, so bell bright finds
// nothing although both words are in the description. Matching also reaches the key and texts only
// the detail holds, such as routes, try-this actions and the UNAVAILABLE tag; the selection goes
// to the first result, or -1 when none match.
TEST_F (PresetBrowserModelTest, SearchMatchesOneSubstringOverEntryAndDetailTexts)
{
    writeUserPreset ("Glass Keys.xml", "<PARAMS><description>bright bell</description></PARAMS>");
    PresetBrowserModel model (host.processor, catalogue, settings.get());

    struct Case { const char* query; juce::StringArray expected; };
    const Case cases[] = {
        { "", { "init clean", "init reese", "vowel furnace", "ghost", "Glass Keys" } },
        { "   ", { "init clean", "init reese", "vowel furnace", "ghost", "Glass Keys" } },
        { "  REESE ", { "init reese", "vowel furnace" } },
        { "init_clean", { "init clean" } },          // by key
        { "lfo1", { "vowel furnace" } },             // by an LFO 1 route of the document
        { "sweep the notch", { "vowel furnace" } },  // by a try-this action
        { "unavailable", { "ghost" } },              // by the detail tag of a missing document
        { "bright bell", { "Glass Keys" } },
        { "bell bright", {} },
        { "lantern", { "Glass Keys" } },             // a user key is its full path
    };

    for (const auto& c : cases)
    {
        model.setSearchText (c.query);
        EXPECT_EQ (names (model.getResults()), c.expected) << "query '" << c.query << "'";
        EXPECT_EQ (model.getSelectedResult(), c.expected.isEmpty() ? -1 : 0);
    }

    // With a search the header adds the match count and the number of entries in the category; a
    // blank search falls back to the plain count.
    model.setSearchText ("  REESE ");
    EXPECT_EQ (model.getResultsHeader(), juce::String (juce::CharPointer_UTF8 ("ALL \xc2\xb7 2 MATCHES \xc2\xb7 5 IN SCOPE")));
    model.setSearchText ("   ");
    EXPECT_EQ (model.getResultsHeader(), juce::String (juce::CharPointer_UTF8 ("ALL \xc2\xb7 5")));
}

// Each of the four calls before the count check changes the candidate and raises one notice:
// selectResult (2) to vowel furnace, the search e back to init clean at index 0, selectResult (1)
// to init reese, and selectCategory (0) back to init clean. A result index past the list leaves no
// candidate.
TEST_F (PresetBrowserModelTest, EditingTheSearchOrCategorySelectsTheFirstResultAgain)
{
    PresetBrowserModel model (host.processor, catalogue, settings.get());
    int candidateNotices = 0;
    model.onCandidateChanged = [&] { ++candidateNotices; };

    model.selectResult (2);
    EXPECT_EQ (model.getCandidate()->displayName, "vowel furnace");
    EXPECT_EQ (model.getCandidateCategory(), "BASS");

    model.setSearchText ("e");
    EXPECT_EQ (model.getSelectedResult(), 0);
    EXPECT_EQ (model.getCandidate()->displayName, "init clean");

    model.selectResult (1);
    model.selectCategory (0);
    EXPECT_EQ (model.getSelectedResult(), 0);
    EXPECT_EQ (candidateNotices, 4);

    model.selectResult (17);
    EXPECT_EQ (model.getCandidate(), nullptr);
}

// The chip is trimmed and uppercased, while the text handed to onSearchTextReplaced is lowercased
// but keeps its spaces. Chip filtering looks at tags only, here split on semicolon and comma, so
// Darkish, which says dark only in its description, is left out until typing clears the chip and
// the substring search takes over.
TEST_F (PresetBrowserModelTest, TagChipFiltersByTagUntilTheSearchIsEdited)
{
    writeUserPreset ("Dark One.xml", "<PARAMS tags=\"dark; wide, sub\"/>");
    writeUserPreset ("Darkish.xml", "<PARAMS><description>dark but untagged</description></PARAMS>");
    PresetBrowserModel model (host.processor, catalogue, settings.get());

    juce::String shown;
    model.onSearchTextReplaced = [&] (const juce::String& text) { shown = text; };

    model.filterByChip (" Dark ");
    EXPECT_EQ (model.getChipFilter(), "DARK");
    EXPECT_EQ (shown, " dark ");
    EXPECT_EQ (names (model.getResults()), juce::StringArray ({ "Dark One" }));
    EXPECT_TRUE (model.getResultsHeader().contains ("1 MATCHES"));

    model.setSearchText ("dark");
    EXPECT_TRUE (model.getChipFilter().isEmpty());
    EXPECT_EQ (names (model.getResults()), juce::StringArray ({ "Dark One", "Darkish" }));
}

// Tags come from the tags attribute split on semicolon and comma, then from each tag element's
// name attribute or text, all trimmed, in that order. A file that is not XML still lists by its
// file name and counts as available, its detail tagged UNAVAILABLE; only a missing file reads as
// unavailable. Detail tags are the entry tags uppercased.
TEST_F (PresetBrowserModelTest, UserFilesGiveTheirNameDescriptionTagsAndPreview)
{
    const auto file = writeUserPreset ("Wide.xml",
        "<PARAMS displayName=\"Wide Sub\" tags=\"dark; wide,sub\">"
        "<description>  low and wide  </description>"
        "<tags><tag name=\" air \"/><tag>grit</tag></tags>"
        "<preview src=\"wide.ogg\"/></PARAMS>");
    const auto plain = writeUserPreset ("Plain Tags.xml", "<PARAMS><tags>one;two</tags></PARAMS>");
    const auto broken = writeUserPreset ("Broken File.xml", "{ \"looks\": \"like json\" }");

    const auto entry = lantern::ui::views::readUserPresetEntry (file);
    EXPECT_EQ (entry.xml, file.getFullPathName());
    EXPECT_EQ (entry.displayName, "Wide Sub");
    EXPECT_EQ (entry.description, "low and wide");
    EXPECT_EQ (entry.tags, juce::StringArray ({ "dark", "wide", "sub", "air", "grit" }));
    EXPECT_EQ (entry.preview, "wide.ogg");
    EXPECT_TRUE (entry.available);

    EXPECT_EQ (lantern::ui::views::readUserPresetEntry (plain).tags, juce::StringArray ({ "one", "two" }));
    const auto detail = lantern::ui::views::buildPresetDetail (&entry);
    EXPECT_EQ (detail.tags, (std::vector<juce::String> { "DARK", "WIDE", "SUB", "AIR", "GRIT" }));

    const auto unreadable = lantern::ui::views::readUserPresetEntry (broken);
    EXPECT_EQ (unreadable.displayName, "Broken File");
    EXPECT_TRUE (unreadable.available);
    EXPECT_EQ (lantern::ui::views::buildPresetDetail (&unreadable).tags, std::vector<juce::String> { "UNAVAILABLE" });
    broken.deleteFile();
    EXPECT_FALSE (lantern::ui::views::readUserPresetEntry (broken).available);
}

TEST_F (PresetBrowserModelTest, DetailReadsFlowRoutesMacrosAndMetadataFromTheDocument)
{
    juce::String document = "<PARAMS author=\"Ada\" pack=\"Night\"><modified>  2026-01-02 </modified>"
                            "<PARAM id=\"osc1Level\" value=\"-85\"/><PARAM id=\"osc2Level\" value=\"-6\"/>"
                            "<PARAM id=\"filterEnabled\" value=\"0\"/><PARAM id=\"filterCutoff\" value=\"20000\"/>"
                            "<PARAM id=\"drive\" value=\"0\"/><PARAM id=\"mbdEnable\" value=\"1\"/>"
                            "<PARAM id=\"reverbEnable\" value=\"1\"/>";

    // Slot 1 from LFO 1 with four live targets, one dead one; slot 2 from a source beyond the list.
    document << "<PARAM id=\"mod1Source\" value=\"5\"/>";
    // Slot 1 (source 5, shown as LFO1) is expected to give three routes: dest 0 and the 0.0005
    // depth give none, and dest 60, which has no name, shows as DEST 60. Slot 2's source 17 shows
    // as SRC 17 and its dest 2 as DRIVE.
    const int dests[] = { 1, 0, 14, 60, 58 };
    const float depths[] = { 0.5f, 0.9f, -0.25f, 0.3f, 0.0005f };
    for (int t = 0; t < 5; ++t)
        document << "<PARAM id=\"mod1Target" << (t + 1) << "Dest\" value=\"" << dests[t] << "\"/>"
                 << "<PARAM id=\"mod1Target" << (t + 1) << "Depth\" value=\"" << depths[t] << "\"/>";
    document << "<PARAM id=\"mod2Source\" value=\"17\"/>";
    for (int t = 1; t <= 3; ++t)
        document << "<PARAM id=\"mod2Target" << t << "Dest\" value=\"2\"/><PARAM id=\"mod2Target" << t << "Depth\" value=\"0.1\"/>";

    // The macro checks below expect the MACRO without index in slot 1, names uppercased, the 1.7
    // value held to 1.0, a blank dest left unassigned, and index 9 in none of the four shown
    // slots, whose untouched names stay WEIGHT and AIR.
    document << "<MACROS><MACRO index=\"0\" name=\"Bite\" dest=\"filterCutoff\" depth=\"0.4\" value=\"1.7\"/>"
                "<MACRO dest=\"osc1Level\"/><MACRO index=\"3\" dest=\" \"/><MACRO index=\"9\" name=\"x\"/></MACROS></PARAMS>";

    const auto file = writeUserPreset ("Detail.xml", document);
    const auto entry = lantern::ui::views::readUserPresetEntry (file);
    const auto detail = lantern::ui::views::buildPresetDetail (&entry);

    // The osc1 level of -85 and filterEnabled 0 leave no OSC 1 or filter stage in the flow; the
    // modified text is read trimmed.
    EXPECT_EQ (detail.flow, (std::vector<juce::String> { "OSC 2", "DRIVE", "FX" }));
    EXPECT_EQ (detail.author, "Ada");
    EXPECT_EQ (detail.date, "2026-01-02");
    EXPECT_EQ (detail.pack, "Night");

    struct Route { const char* source; const char* destination; float depth; };
    const Route routes[] = { { "LFO1", "CUTOFF", 0.5f }, { "LFO1", "RESONANCE", -0.25f }, { "LFO1", "DEST 60", 0.3f },
                             { "SRC 17", "DRIVE", 0.1f }, { "SRC 17", "DRIVE", 0.1f } };
    ASSERT_EQ (detail.routes.size(), std::size (routes));
    for (size_t i = 0; i < std::size (routes); ++i)
    {
        EXPECT_EQ (detail.routes[i].source, routes[i].source) << i;
        EXPECT_EQ (detail.routes[i].destination, routes[i].destination) << i;
        EXPECT_FLOAT_EQ (detail.routes[i].depth, routes[i].depth) << i;
    }

    struct Macro { const char* name; const char* destination; float value; bool assigned; };
    const Macro macros[] = { { "BITE", "FILTER CUTOFF", 1.0f, true }, { "MOTION", "OSC1 LEVEL", 0.0f, true },
                             { "WEIGHT", "UNASSIGNED", 0.0f, false }, { "AIR", "UNASSIGNED", 0.0f, false } };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (detail.macros[i].name, macros[i].name) << i;
        EXPECT_EQ (detail.macros[i].destination, macros[i].destination) << i;
        EXPECT_FLOAT_EQ (detail.macros[i].value, macros[i].value) << i;
        EXPECT_EQ (detail.macros[i].assigned, macros[i].assigned) << i;
    }
    EXPECT_FLOAT_EQ (detail.macros[0].depth, 0.4f);

    // With no entry the detail has no tags and keeps the default macro names.
    const auto defaults = lantern::ui::views::buildPresetDetail (nullptr);
    EXPECT_TRUE (defaults.tags.empty());
    EXPECT_EQ (defaults.macros[3].name, "AIR");
}

// The stored key is fav_ followed by the preset key, here the catalogue document name
// init_reese.xml, with 1 for marked.
TEST_F (PresetBrowserModelTest, FavouritesPersistInTheSettingsFile)
{
    PresetBrowserModel model (host.processor, catalogue, settings.get());
    const auto favourites = categoryIndex (model, "__favourites__");

    model.selectResult (1);
    model.toggleFavourite();
    EXPECT_TRUE (model.isCandidateFavourite());
    // The FAVOURITES rail count follows the toggle at once, without a rebuild.
    EXPECT_EQ (model.getCategories()[(size_t) favourites].count, 1);
    EXPECT_EQ (settings->getValue ("fav_init_reese.xml"), "1");

    // A second object on the same file sees the stored flag: it reached the disk.
    auto reopened = openSettings (home.settings());
    EXPECT_TRUE (reopened->getBoolValue ("fav_init_reese.xml"));
    PresetBrowserModel again (host.processor, catalogue, reopened.get());
    again.selectCategory (favourites);
    EXPECT_EQ (names (again.getResults()), juce::StringArray ({ "init reese" }));

    // Unmarking while FAVOURITES is shown removes the entry at once; the key stays as "0".
    again.toggleFavourite();
    EXPECT_TRUE (again.getResults().empty());
    EXPECT_EQ (again.getCategories()[(size_t) favourites].count, 0);
    EXPECT_EQ (reopened->getValue ("fav_init_reese.xml"), "0");
}

// Without a settings file the flag shown for the candidate flips, but nothing is stored: the
// FAVOURITES count stays 0 and isFavourite with no settings says false.
TEST_F (PresetBrowserModelTest, WithoutSettingsFavouritesOnlyChangeTheShownFlag)
{
    PresetBrowserModel model (host.processor, catalogue, nullptr);
    model.toggleFavourite();
    EXPECT_TRUE (model.isCandidateFavourite());
    EXPECT_EQ (model.getCategories()[1].count, 0);
    EXPECT_FALSE (lantern::ui::views::isFavourite (nullptr, *model.getCandidate()));
}

// Loading calls onStopAudition, applies the document, then onPresetLoaded with the key and
// onClose, in that order; the cutoff is compared with the value read from the same embedded
// document. Setting the identity to factory: plus the key makes index 2 count as already loaded;
// index 3 is the missing ghost, and -1 and 4 fall outside the four results.
TEST_F (PresetBrowserModelTest, LoadingAppliesTheDocumentThenReportsAndCloses)
{
    host.processor.setPresetIdentity ("elsewhere", "user:/nowhere.xml");
    PresetBrowserModel model (host.processor, catalogue, settings.get());

    juce::StringArray calls;
    model.onStopAudition = [&] { calls.add ("stop"); };
    model.onPresetLoaded = [&] (const juce::String& key) { calls.add ("loaded " + key); };
    model.onClose = [&] { calls.add ("close"); };

    const auto growl = lantern::presets::loadEmbeddedPreset ("formant_growl.xml");
    ASSERT_NE (growl, nullptr);
    const auto cutoff = lantern::ui::views::readParamValue (*growl, "filterCutoff", -1.0f);

    model.loadResult (2);
    EXPECT_EQ (calls, juce::StringArray ({ "stop", "loaded formant_growl.xml", "close" }));
    EXPECT_NEAR (host.processor.getValueTreeState().getRawParameterValue ("filterCutoff")->load(), cutoff, 0.5f);
    EXPECT_EQ (model.getListCurrentKey(), "formant_growl.xml");

    // Already loaded, unavailable, or out of range: nothing happens and the browser stays open.
    host.processor.setPresetIdentity ("vowel furnace", "factory:formant_growl.xml");
    calls.clear();
    for (int index : { 2, 3, -1, 4 })
        model.loadResult (index);
    EXPECT_TRUE (calls.isEmpty());
}

// The audition is stopped before the file is read, so stop fires even though the load fails; no
// loaded or close follows and the dirty flag stays as set.
TEST_F (PresetBrowserModelTest, AnUnreadableUserFileLoadsNothing)
{
    writeUserPreset ("Broken.xml", "not xml at all");
    PresetBrowserModel model (host.processor, catalogue, settings.get());
    model.selectCategory (categoryIndex (model, "__user__"));
    ASSERT_EQ (names (model.getResults()), juce::StringArray ({ "Broken" }));

    juce::StringArray calls;
    model.onStopAudition = [&] { calls.add ("stop"); };
    model.onPresetLoaded = [&] (const juce::String& key) { calls.add ("loaded " + key); };
    model.onClose = [&] { calls.add ("close"); };

    host.processor.presetDirty = true;
    model.loadSelected();
    EXPECT_EQ (calls, juce::StringArray ({ "stop" }));
    EXPECT_TRUE (host.processor.presetDirty.load());
}

// Each file exceeds a limit in its own way. Tag lists, from the attribute or from elements, keep
// the first maxPresetTags in order. A document with maxDocumentElements tag elements is refused
// whole and listed by file name, and the attribute flood cannot be loaded. Description, author and
// macro name are cut to their maximum lengths, and a macro destination stays within twice
// maxNameLength.
TEST_F (PresetBrowserModelTest, FloodedUserFilesGiveOnlyWhatTheBrowserShows)
{
    namespace mutated = lantern::test::mutated;
    using lantern::ui::views::maxPresetTags;

    const auto tagElements = [] (int count)
    {
        juce::MemoryOutputStream text;
        text << "<tags>";
        for (int i = 0; i < count; ++i)
            text << "<tag>t" << i << "</tag>";
        text << "</tags>";
        return text.toString();
    };
    // One million characters, past every name-length limit checked below.
    const auto huge = juce::String::repeatedString ("aB", 500000);

    // Each of these once kept the editor from opening, or a load from returning, for seconds to
    // minutes: every filter pass reads every user file.
    writeUserPreset ("Tags.xml", "<PARAMS displayName=\"Tags\" tags=\"" + mutated::tagList (40000) + "\"/>");
    writeUserPreset ("More Tags.xml", "<PARAMS displayName=\"More Tags\" tags=\"" + mutated::tagList (536000) + "\"/>");
    writeUserPreset ("Tag Elements.xml", "<PARAMS displayName=\"Tag Elements\">" + tagElements (3000) + "</PARAMS>");
    writeUserPreset ("Too Many Tag Elements.xml", "<PARAMS>" + tagElements (lantern::maxDocumentElements) + "</PARAMS>");
    const auto attributes = writeUserPreset ("Attributes.xml", "<PARAMS>" + mutated::elementWithAttributes ("PARAM", 100000) + "</PARAMS>");
    writeUserPreset ("Described.xml", "<PARAMS displayName=\"Described\"><description>"
                                      + juce::String::repeatedString ("d", 4000000) + "</description></PARAMS>");
    writeUserPreset ("Detailed.xml", "<PARAMS displayName=\"Detailed\" author=\"" + huge + "\"><MACROS><MACRO index=\"0\" name=\""
                                     + huge + "\" dest=\"" + huge + "\"/></MACROS></PARAMS>");

    PresetBrowserModel model (host.processor, catalogue, settings.get());
    model.selectCategory (categoryIndex (model, "__user__"));
    ASSERT_EQ (names (model.getResults()), juce::StringArray ({ "Attributes", "Described", "Detailed", "More Tags", "Tag Elements",
                                                                "Tags", "Too Many Tag Elements" }));

    // Copies the user entry with this display name; the find result is dereferenced unchecked, so
    // the name must exist.
    const auto entry = [&] (const juce::String& name)
    {
        const auto& entries = model.getUserEntries();
        return *std::find_if (entries.begin(), entries.end(), [&] (const auto& e) { return e.displayName == name; });
    };

    for (const auto* name : { "Tags", "More Tags", "Tag Elements" })
    {
        const auto tagged = entry (name);
        ASSERT_EQ (tagged.tags.size(), maxPresetTags) << name;
        EXPECT_EQ (tagged.tags[0], "t0") << name;
        EXPECT_EQ (tagged.tags[maxPresetTags - 1], "t" + juce::String (maxPresetTags - 1)) << name;
        EXPECT_EQ (lantern::ui::views::buildPresetDetail (&tagged).tags.size(), (size_t) maxPresetTags) << name;
    }

    // Refused before any tree is built: listed by file name, without tags, never loaded.
    EXPECT_TRUE (entry ("Too Many Tag Elements").tags.isEmpty());
    EXPECT_EQ (lantern::ui::views::loadPresetDocument (attributes.getFullPathName()), nullptr);

    EXPECT_EQ (entry ("Described").description, juce::String::repeatedString ("d", lantern::ui::views::maxDescriptionLength));

    const auto detailed = entry ("Detailed");
    const auto detail = lantern::ui::views::buildPresetDetail (&detailed);
    EXPECT_EQ (detail.author, huge.substring (0, lantern::maxNameLength));
    EXPECT_EQ (detail.macros[0].name, huge.substring (0, lantern::maxNameLength).toUpperCase());
    EXPECT_LE (detail.macros[0].destination.length(), 2 * lantern::maxNameLength);

    // Attributes sorts first and cannot be parsed, so loading it leaves the preset source as
    // before.
    const auto before = host.processor.getPresetSource();
    model.selectResult (0);
    model.loadSelected();
    EXPECT_EQ (host.processor.getPresetSource(), before);
}

// After refresh the selected category is found again by id rather than position, the new file is
// listed, and an identity of user: plus its full path marks it current, with that path as the
// list's current key.
TEST_F (PresetBrowserModelTest, RefreshRescansAndKeepsTheCategoryById)
{
    PresetBrowserModel model (host.processor, catalogue, settings.get());
    model.selectCategory (categoryIndex (model, "__user__"));
    EXPECT_TRUE (model.getResults().empty());

    const auto file = writeUserPreset ("New One.xml", "<PARAMS displayName=\"Fresh\"/>");
    host.processor.setPresetIdentity ("Fresh", "user:" + file.getFullPathName());
    model.refresh();

    EXPECT_EQ (model.getCategories()[(size_t) model.getSelectedCategory()].id, "__user__");
    EXPECT_EQ (names (model.getResults()), juce::StringArray ({ "Fresh" }));
    ASSERT_NE (model.getCandidate(), nullptr);
    EXPECT_EQ (model.getCandidate()->xml, file.getFullPathName());
    EXPECT_TRUE (model.isCandidateCurrent());
    EXPECT_EQ (model.getListCurrentKey(), file.getFullPathName());
}
} // namespace

namespace
{
// Opening the browser again over a user folder nobody touched reads no preset again: the entries
// stay the very same objects. Any change is still seen at once: a file added, removed, or
// rewritten within the same second at the same size.
TEST_F (PresetBrowserModelTest, RefreshRereadsTheUserFolderOnlyWhenAFileChanged)
{
    const auto pad = writeUserPreset ("pad.xml", "<PARAMS displayName=\"Pad A\"/>");
    writeUserPreset ("lead.xml", "<PARAMS displayName=\"Lead\"/>");
    PresetBrowserModel model (host.processor, catalogue, settings.get());
    model.selectCategory (categoryIndex (model, "__user__"));
    ASSERT_EQ (names (model.getResults()), juce::StringArray ({ "Lead", "Pad A" }));

    // The address of the entries' storage is kept; the same address after refresh is taken to mean
    // the folder was not read again.
    const auto* untouched = model.getUserEntries().data();
    model.refresh();
    EXPECT_EQ (model.getUserEntries().data(), untouched) << "the unchanged folder was read again";
    EXPECT_EQ (names (model.getResults()), juce::StringArray ({ "Lead", "Pad A" }));

    struct Case
    {
        const char* change;
        std::function<void()> make;
        juce::StringArray results;
    };

    // The cases run in order on one model, each starting from the state the last one left. Pad A
    // to Pad B keeps the byte length, so the change has to be seen even where size and a
    // one-second timestamp both match.
    const Case cases[] = {
        { "rewritten at the same size", [&] { pad.replaceWithText ("<PARAMS displayName=\"Pad B\"/>"); }, { "Lead", "Pad B" } },
        { "added", [&] { writeUserPreset ("bass.xml", "<PARAMS displayName=\"Bass\"/>"); }, { "Bass", "Lead", "Pad B" } },
        { "removed", [&] { pad.deleteFile(); }, { "Bass", "Lead" } },
    };

    for (const auto& c : cases)
    {
        c.make();
        model.refresh();
        EXPECT_EQ (names (model.getResults()), c.results) << c.change;
    }
}
} // namespace
