/*
 * Tests how the editor chooses, loads, imports and persists its theme, with each fixture test
 * using settings kept in a new scratch folder that HOME and WICKER_SETTINGS_HOME point at. A test
 * writes the settings a previous session would have left with storeSettings, opens a processor and
 * an editor, and then checks three shared places: the palette colours, the published widget theme,
 * and the stored settings values read back through stored. A failed import is seen through the
 * modal alert window, whose title and message messageBox splits apart, and closeMessageBoxes must
 * clear it before the next case runs. The guard member puts palette and widget theme back when
 * each test ends.
 */
#include "ui/Editor.h"

#include "processor/LanternAudioProcessor.h"
#include "support/IgnoreXErrors.h"
#include "support/LogCapture.h"
#include "support/TextFuzz.h"
#include "ui/ThemeSelection.h"
#include "ui/ThemeStateGuard.h"
#include "ui/theme/BuiltInThemes.h"
#include "ui/theme/Palette.h"
#include "wicker/MessagePump.h"
#include "wicker/theme/Theme.h"
#include "wicker/widgets/Dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace
{
using namespace lantern::ui;

// Theme documents that would load but for what they would do to the JSON parser.
namespace hostile
{
// Nests sixty thousand arrays inside one value, so the text is well formed but far deeper than any
// theme document.
juce::String deep()
{
    return R"({"accent": {"primary": "#ff8800"}, "x": )" + juce::String::repeatedString ("[", 60000)
         + juce::String::repeatedString ("]", 60000) + "}";
}

// A valid object whose extra value is an integer literal of nineteen digits.
juce::String longInteger() { return R"({"accent": {"primary": "#ff8800"}, "x": 9223372036854775808})"; }

juce::String oversized()
{
    // One string value of 1024 * 1024 characters, which puts the whole text a little over one
    // megabyte.
    return R"({"accent": {"primary": "#ff8800"}, "x": ")" + juce::String::repeatedString ("x", 1024 * 1024) + "\"}";
}
} // namespace hostile

// Copies every palette colour in table order, so that two snapshots taken before and after an
// import compare entry by entry.
std::vector<juce::Colour> paletteNow()
{
    std::vector<juce::Colour> colours;

    for (const auto& entry : paletteEntries())
        colours.push_back (*entry.colour);

    return colours;
}

// The disabled text colour is the record's, moved as far as the theme needs to keep it readable,
// and the same in the palette and the published widget theme.
bool paletteHoldsRecord (const PaletteRecord& record)
{
    // Walks the record by index, relying on the record and paletteEntries() sharing one order; any
    // entry that is not text must equal the record's value made opaque, so the record's own alpha
    // is ignored.
    for (size_t i = 0; i < record.size(); ++i)
    {
        const auto* entry = paletteEntries()[i].colour;

        // Publishing makes the text colours readable on the pixels; the published theme holds them.
        if (entry == &palette::textPrimary || entry == &palette::textSecondary || entry == &palette::textTertiary
            || entry == &palette::textDisabled)
        {
            const auto& current = wicker::theme::current();
            // Primary, disabled and tertiary text are compared with the widget theme's roles, with
            // tertiary matched against textMuted.
            const auto published = entry == &palette::textPrimary ? current.colour (wicker::theme::ColourRole::textPrimary)
                                 : entry == &palette::textDisabled ? current.colour (wicker::theme::ColourRole::textDisabled)
                                 : entry == &palette::textTertiary ? current.colour (wicker::theme::ColourRole::textMuted)
                                                                   : *entry;

            if (*entry != published)
                return false;
        }
        else if (*entry != juce::Colour (record[i]).withAlpha (1.0f))
        {
            return false;
        }
    }

    return true;
}

// HOME and WICKER_SETTINGS_HOME point at a scratch folder; the settings file is written there
// before the editor opens, as a previous session would have left it.
struct ThemeSelection : testing::Test
{
    // Runs before any editor exists, so the editor's settings lookup sees the scratch paths; the
    // old HOME is kept for the destructor, while WICKER_SETTINGS_HOME is only unset there.
    ThemeSelection()
    {
        lantern::test::ignoreXErrors();
        scratch.createDirectory();
        oldHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        setenv ("HOME", scratch.getFullPathName().toRawUTF8(), 1);
        setenv ("WICKER_SETTINGS_HOME", scratch.getChildFile ("settings").getFullPathName().toRawUTF8(), 1);
        scratch.getChildFile ("settings").createDirectory();
    }

    // The editor goes before the processor it was built on, and message boxes are closed once the
    // editor is gone; only then are the environment and scratch folder put back. The guard,
    // declared first, is destroyed last, after this body has run.
    ~ThemeSelection() override
    {
        editor.reset();
        closeMessageBoxes();
        processor.reset();
        setenv ("HOME", oldHome.toRawUTF8(), 1);
        unsetenv ("WICKER_SETTINGS_HOME");
        scratch.deleteRecursively();
    }

    juce::File settingsFile() const { return scratch.getChildFile ("settings").getChildFile ("Lantern.settings"); }

    // Writes through the same settings file the editor reads, and saves so that the values are on
    // disk before openEditor.
    void storeSettings (std::initializer_list<std::pair<const char*, juce::String>> values)
    {
        auto file = openSettingsFile ("Lantern", "settings");
        for (const auto& [key, value] : values)
            file->setValue (key, value);
        file->saveIfNeeded();
    }

    juce::String stored (const char* key) const
    {
        // Opens the file again on each call, so it reads what is on disk now; a missing key reads
        // as "<absent>".
        return openSettingsFile ("Lantern", "settings")->getValue (key, "<absent>");
    }

    Editor& openEditor()
    {
        // Replacing the processor deletes the previous one, so any earlier editor must already be
        // reset, as the loops do before reopening; the cast assumes createPluginFilter returns a
        // LanternAudioProcessor.
        processor.reset (createPluginFilter());
        editor = std::make_unique<Editor> (*dynamic_cast<LanternAudioProcessor*> (processor.get()));
        return *editor;
    }

    // The title and text of the message box now showing, or empties.
    std::pair<juce::String, juce::String> messageBox() const
    {
        // The message is the description after the title and a full stop: "Theme import failed.
        // Theme JSON must be an object." gives "Theme JSON must be an object.", and a description
        // without that prefix gives an empty message.
        if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()))
            return { box->getName(), box->getDescription().fromFirstOccurrenceOf (box->getName() + ". ", false, false) };

        return {};
    }

    static void closeMessageBoxes()
    {
        // Exits up to five stacked alert windows, one per pass, then runs the message pump for 20
        // rounds before returning.
        for (int i = 0; i < 5; ++i)
            if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()))
                box->exitModalState (0);

        lantern::test::pumpMessages (20);
    }

    // Declared first, so its snapshot is taken before the constructor changes anything, and it is
    // destroyed after every other member.
    lantern::test::ThemeStateGuard guard;
    // Unique per process: ctest runs the tests of this fixture side by side.
    juce::File scratch { juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("lantern-theme-" + juce::Uuid().toString()) };
    juce::String oldHome;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<Editor> editor;
};

TEST_F (ThemeSelection, SettingsLiveInTheFolderNamedByTheEnvironment)
{
    storeSettings ({ { "themeName", "candyShell" } });
    // storeSettings wrote to the path the environment names, before any editor existed.
    EXPECT_TRUE (settingsFile().existsAsFile());

    auto& e = openEditor();
    ASSERT_NE (e.getSettingsFile(), nullptr);
    EXPECT_EQ (e.getSettingsFile()->getFile(), settingsFile());
    // A stored theme name comes through unchanged, and with no appearance stored the editor uses
    // "auto".
    EXPECT_EQ (e.themeName, "candyShell");
    EXPECT_EQ (e.appearanceMode, "auto");

    // Nothing was written under HOME.
    EXPECT_EQ (juce::File (scratch).findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1);
}

TEST_F (ThemeSelection, BuiltInThemesApplyInTheStoredAppearance)
{
    struct Case
    {
        const char* theme;
        const char* appearance;
        size_t row;
        bool dark;
        int choice; // the settings panel's entry; "untitled" is no entry of its own
    };

    // Each case gives the stored name, the appearance, the built-in row and which half of it the
    // palette should hold, and the panel's entry. "untitled" names no built-in theme: it keeps its
    // name, paints with row 0 in light, and leaves the panel with no selection.
    const Case cases[] = {
        { "phaseMatrix", "light", 2, false, 2 },
        { "candyShell", "dark", 1, true, 1 },
        { "untitled", "light", 0, false, -1 },
    };

    for (const auto& c : cases)
    {
        storeSettings ({ { "themeName", c.theme }, { "appearanceMode", c.appearance } });
        auto& e = openEditor();

        const auto& row = builtInThemes()[c.row];
        EXPECT_TRUE (paletteHoldsRecord (c.dark ? row.dark : row.light)) << c.theme;
        EXPECT_EQ (wicker::theme::current().colour (wicker::theme::ColourRole::textPrimary), palette::textPrimary) << "published";
        EXPECT_EQ (e.themeName, c.theme);
        EXPECT_EQ (e.getSettingsPanel().getThemeChoice().getSelectedItemIndex(), c.choice) << c.theme;
        // Reset before the next openEditor replaces the processor this editor refers to.
        editor.reset();
    }
}

TEST_F (ThemeSelection, AStoredVersionOneThemeIsMigratedOnEveryStartAndKeptAsWritten)
{
    // Keys in the older flat form. On each start the colours must come through, while the stored
    // text stays exactly as written.
    const juce::String v1 = R"({"id": "old", "bgGround": "#030D0A", "accentModRing": "#00ff00"})";
    storeSettings ({ { "themeName", "custom" }, { "themeJson", v1 } });

    for (int start = 0; start < 2; ++start)
    {
        auto& e = openEditor();
        EXPECT_EQ (e.themeName, "custom");
        EXPECT_EQ (wicker::theme::current().colour (wicker::theme::ColourRole::accentModRing), juce::Colour (0xff00ff00));
        EXPECT_EQ (palette::accentModRing, juce::Colour (0xff00ff00));
        EXPECT_EQ (stored ("themeJson"), v1);
        editor.reset();
        // Publishes another built-in theme between starts, so the second start has to migrate
        // again instead of finding the colours already in place.
        applyBuiltInTheme ("dark", true);
    }
}

TEST_F (ThemeSelection, ABadStoredCustomThemeSilentlyFallsBackToDark)
{
    const juce::String documents[] = {
        R"({"schema": "wicker.theme.v3", "colors": {"text.muted": "#606060"}})", // fails contrast
        R"({"bg": "not an object of colours"})",                                  // token document without sections
        "not json at all",
        hostile::deep(),
        hostile::longInteger(),
        hostile::oversized(),
    };

    // Every case falls back to the built-in "dark" theme in the stored light appearance (row 0's
    // light half) and shows no message box, while the settings file keeps "custom".
    for (const auto& json : documents)
    {
        SCOPED_TRACE (json.substring (0, 60));
        storeSettings ({ { "themeName", "custom" }, { "themeJson", json }, { "appearanceMode", "light" } });
        auto& e = openEditor();

        EXPECT_EQ (e.themeName, "dark");
        EXPECT_TRUE (paletteHoldsRecord (builtInThemes()[0].light));
        EXPECT_EQ (stored ("themeName"), "custom") << "the file keeps the choice";
        EXPECT_EQ (messageBox().first, "");
        editor.reset();
    }
}

TEST_F (ThemeSelection, FailedImportsShowWhyAndChangeNothing)
{
    struct Case
    {
        juce::String json;
        const char* message;
    };

    // Text the parser must not see reads as text that does not parse.
    const Case cases[] = {
        { hostile::deep(), "Theme JSON must be an object." },
        { hostile::longInteger(), "Theme JSON must be an object." },
        { hostile::oversized(), "Theme JSON must be an object." },
        { "", "Theme JSON must be an object." },
        { "[1, 2]", "Theme JSON must be an object." },
        { R"({"name": "no sections"})", "Theme JSON must use Lantern token sections or Wicker theme roles." },
        { R"({"schema": "wicker.theme.v3", "colors": {"text.muted": "#606060"}})", "text.muted on surface.base contrast 3.13 below 4.5" },
        { R"({"colors": {"accent.live": "12345"}})", "Missing or invalid colour role: accent.live" },
    };

    // Row 1 in dark is the baseline that every failed import must leave in place; themeJson was
    // never stored, so it must stay absent.
    storeSettings ({ { "themeName", "candyShell" }, { "appearanceMode", "dark" } });
    auto& e = openEditor();
    // Recorded once; textMuted is the role the contrast case would change.
    const auto before = wicker::theme::current().colour (wicker::theme::ColourRole::textMuted);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json.substring (0, 60));
        e.importThemeJson (c.json);

        const auto box = messageBox();
        EXPECT_EQ (box.first, "Theme import failed");
        EXPECT_EQ (box.second, c.message);
        // Closed before the state checks, so the next import's box is the only one showing.
        closeMessageBoxes();

        EXPECT_TRUE (paletteHoldsRecord (builtInThemes()[1].dark));
        EXPECT_EQ (wicker::theme::current().colour (wicker::theme::ColourRole::textMuted), before);
        EXPECT_EQ (e.themeName, "candyShell");
        EXPECT_EQ (stored ("themeName"), "candyShell");
        EXPECT_EQ (stored ("themeJson"), "<absent>");
    }
}

TEST_F (ThemeSelection, ImportingATokenThemeStoresItAsTheCustomTheme)
{
    auto& e = openEditor();
    // Text primary is given as eight hex digits without a hash, and the document still imports.
    const juce::String json = R"({"name": "Mine", "accent": {"primary": "#ff8800"}, "text": {"primary": "ffeeddcc"}})";

    e.importThemeJson (json);

    EXPECT_EQ (messageBox().first, "");
    EXPECT_EQ (palette::accentPrimary, juce::Colour (0xffff8800));
    EXPECT_EQ (e.themeName, "custom");
    EXPECT_EQ (stored ("themeName"), "custom");
    EXPECT_EQ (stored ("themeJson"), json);
    // A custom theme shows "Custom" as the text while no list entry is selected.
    EXPECT_EQ (e.getSettingsPanel().getThemeChoice().getText(), "Custom");
    EXPECT_EQ (e.getSettingsPanel().getThemeChoice().getSelectedItemIndex(), -1);

    // Choosing a built-in theme later keeps the custom theme's text for another time.
    e.getSettingsPanel().getThemeChoice().setSelectedItemIndex (4, juce::sendNotificationSync);
    // The synchronous notification makes the choice apply and persist before these checks.
    EXPECT_EQ (e.themeName, builtInThemes()[4].id);
    EXPECT_EQ (stored ("themeName"), builtInThemes()[4].id);
    EXPECT_EQ (stored ("themeJson"), json);

    // The test expects that naming the custom theme with empty text and then applying leaves the
    // stored document in place, so the accent returns to the imported one.
    e.persistTheme ("custom", {});
    e.applyTheme();
    EXPECT_EQ (palette::accentPrimary, juce::Colour (0xffff8800));
}

TEST_F (ThemeSelection, ImportingAWidgetThemePublishesIt)
{
    auto& e = openEditor();
    e.importThemeJson (R"({"schema": "wicker.theme.v3", "colors": {"accent.modRing": "#00ff00"}})");

    EXPECT_EQ (messageBox().first, "");
    EXPECT_EQ (wicker::theme::current().colour (wicker::theme::ColourRole::accentModRing), juce::Colour (0xff00ff00));
    EXPECT_EQ (palette::accentModRing, juce::Colour (0xff00ff00));
    EXPECT_EQ (stored ("themeName"), "custom");
}

TEST_F (ThemeSelection, AThemeFileDroppedOnTheSettingsPanelIsImportedAndAMissingOneIgnored)
{
    auto& e = openEditor();
    const juce::String json = R"({"name": "Dropped", "accent": {"primary": "#11aa44"}})";
    const auto file = scratch.getChildFile ("dropped.json");
    ASSERT_TRUE (file.replaceWithText (json));

    // A file that does not exist changes nothing: the name stays "dark", the default when no
    // settings were stored.
    e.getSettingsPanel().onThemeFileDropped (scratch.getChildFile ("gone.json"));
    EXPECT_EQ (e.themeName, "dark");

    e.getSettingsPanel().onThemeFileDropped (file);
    EXPECT_EQ (messageBox().first, "");
    EXPECT_EQ (palette::accentPrimary, juce::Colour (0xff11aa44));
    EXPECT_EQ (stored ("themeJson"), json);
}

TEST_F (ThemeSelection, AThemeFileOverOneMegabyteIsNotReadAndChangesNothing)
{
    auto& e = openEditor();
    const auto file = scratch.getChildFile ("huge.json");
    ASSERT_TRUE (file.replaceWithText (R"({"accent": {"primary": "#11aa44"}})"));

    // Grown with zeros: read whole, the text would end at the first zero and import.
    const auto grow = [&file] (std::uintmax_t size) { std::filesystem::resize_file (file.getFullPathName().toStdString(), size); };
    // At 1048577 bytes the file is one past the limit: it is refused unread, logged, and reported
    // like text that does not parse.
    grow (1024 * 1024 + 1);
    lantern::test::LogCapture log;
    e.getSettingsPanel().onThemeFileDropped (file);

    EXPECT_EQ (messageBox(), std::make_pair (juce::String ("Theme import failed"), juce::String ("Theme JSON must be an object.")));
    closeMessageBoxes();
    EXPECT_TRUE (log.contains ("theme file skipped, larger than 1048576 bytes")) << log.lines.joinIntoString ("\n");
    EXPECT_NE (palette::accentPrimary, juce::Colour (0xff11aa44));
    EXPECT_EQ (stored ("themeJson"), "<absent>");

    // Exactly 1048576 bytes is still read, and the zeros after the JSON do not stop it importing.
    grow (1024 * 1024);
    e.getSettingsPanel().onThemeFileDropped (file);
    EXPECT_EQ (messageBox().first, "");
    EXPECT_EQ (palette::accentPrimary, juce::Colour (0xff11aa44));
}

TEST_F (ThemeSelection, DamagedThemeFilesEitherImportWholeOrChangeNothing)
{
    // One valid document of each shape, which is cut, bit-flipped and mixed with random and
    // hostile texts.
    const juce::String token = R"({"name": "T", "accent": {"primary": "#ff8800", "live": "80ff0000"}, "control": {"fill": "#102030"}})";
    const juce::String widget = R"({"schema": "wicker.theme.v3", "colors": {"accent.modRing": "#00ff00"}, "surfaces": {"surface.card": {"radius": 4}}})";

    // A fixed seed, so each run feeds in the same inputs.
    lantern::test::TextFuzz fuzz (0x7e4e);
    std::vector<juce::String> inputs;

    for (const auto* source : { &token, &widget })
    {
        // Every fourth cut keeps the run short; the cuts at every length run in the reader tests.
        const auto cuts = fuzz.truncations (*source);
        for (size_t i = 0; i < cuts.size(); i += 4)
            inputs.push_back (cuts[i]);

        for (auto& t : fuzz.bitFlips (*source, 40))
            inputs.push_back (t);
    }

    for (auto& t : fuzz.randomTexts (20, 80))
        inputs.push_back (t);

    for (const auto& t : { hostile::deep(), hostile::longInteger(), hostile::oversized() })
        inputs.push_back (t);

    storeSettings ({ { "themeName", "candyShell" }, { "appearanceMode", "dark" } });
    auto& e = openEditor();
    int imported = 0, refused = 0;

    // Every input must either import whole, storing "custom" together with exactly that text, or
    // be refused with a box and leave the palette, the widget colours and both stored values as
    // they were.
    for (const auto& input : inputs)
    {
        SCOPED_TRACE (input.substring (0, 80));
        const auto palette = paletteNow();
        const auto theme = wicker::theme::current().colours;
        const auto name = stored ("themeName");
        const auto json = stored ("themeJson");

        e.importThemeJson (input);

        if (messageBox().first.isNotEmpty())
        {
            ++refused;
            closeMessageBoxes();
            EXPECT_EQ (paletteNow(), palette);
            EXPECT_EQ (wicker::theme::current().colours, theme);
            EXPECT_EQ (stored ("themeName"), name);
            EXPECT_EQ (stored ("themeJson"), json);
        }
        else
        {
            ++imported;
            EXPECT_EQ (stored ("themeName"), "custom");
            EXPECT_EQ (stored ("themeJson"), input);
        }
    }

    // Both counts being above zero shows that the inputs reached each outcome.
    EXPECT_GT (imported, 0);
    EXPECT_GT (refused, 0);

    // The stored text, whatever it was, applies at the next start without a crash; a valid file
    // still imports after all of that.
    editor.reset();
    // The reopened editor applies whatever text was stored last, and after that the intact token
    // document must still import.
    openEditor().importThemeJson (token);
    EXPECT_EQ (messageBox().first, "");
    EXPECT_EQ (palette::accentPrimary, juce::Colour (0xffff8800));
    EXPECT_EQ (stored ("themeJson"), token);
}

TEST (ThemeSelectionHelpers, DocumentsAreToldApartByTheirShape)
{
    struct Case
    {
        const char* json;
        bool widget;
    };

    const Case cases[] = {
        { R"({"schema": "wicker.theme.v2"})", true },
        { R"({"schema": "wicker.themes"})", false },
        { R"({"colors": {}})", true },
        { R"({"colors": "red"})", false },
        { R"({"bgSurface": 1})", true },
        { R"({"bg": {"ground": "#000000"}})", false },
        { "nonsense", false },
    };

    // The parsed value is passed together with its text. A schema of "wicker.theme.v2", a "colors"
    // object, or a flat key such as bgSurface marks a widget document. "wicker.themes", "colors"
    // given as a string, token sections and unparsable text do not.
    for (const auto& c : cases)
        EXPECT_EQ (isWickerThemeDocument (juce::JSON::parse (c.json), c.json), c.widget) << c.json;

    EXPECT_FALSE (isDarkAppearance ("light"));
    EXPECT_TRUE (isDarkAppearance ("dark"));
    // Only "light" and "dark" are fixed; "Dark" matches neither and follows the desktop's dark
    // mode.
    EXPECT_EQ (isDarkAppearance ("Dark"), juce::Desktop::getInstance().isDarkModeActive());
}

TEST (SettingsPanel, ThemeChoiceFollowsTheBuiltInTable)
{
    widgets::SettingsPanel panel;
    auto& choice = panel.getThemeChoice();
    ASSERT_EQ (choice.getNumItems(), (int) builtInThemes().size());

    juce::StringArray picked;
    panel.onThemeChanged = [&picked] (juce::String id) { picked.add (id); };

    for (size_t i = 0; i < builtInThemes().size(); ++i)
    {
        EXPECT_EQ (choice.getItemText ((int) i), builtInThemes()[i].displayName);
        panel.setThemeName (builtInThemes()[i].id);
        EXPECT_EQ (choice.getSelectedItemIndex(), (int) i);
    }

    // An unknown id clears both the selection and the text.
    panel.setThemeName ("nope");
    EXPECT_EQ (choice.getSelectedItemIndex(), -1);
    EXPECT_EQ (choice.getText(), "");

    panel.setThemeName ("custom");
    EXPECT_EQ (choice.getText(), "Custom");
    // Pumped so that any deferred notification would have arrived before the check.
    lantern::test::pumpMessages (20);
    EXPECT_TRUE (picked.isEmpty()) << "setThemeName never notifies";

    // A choice made in the list does notify, with the id of row 2.
    choice.setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ (picked.joinIntoString (","), builtInThemes()[2].id);
}

TEST_F (ThemeSelection, ADialogOpenWhenTheEditorIsDeletedGoesWithIt)
{
    auto& e = openEditor();
    bool called = false;
    wicker::widgets::ConfirmDialog::show (e, { "Clear pattern?", "This removes every note in the current pattern.", "Clear", "Cancel", 1 },
                                          [&called] { called = true; }, [&called] { called = true; });
    wicker::widgets::NamePromptDialog::show (e, {}, [&called] (juce::String) { called = true; }, [&called] { called = true; });
    // Both dialogs are modal over the editor at the same time.
    ASSERT_EQ (juce::Component::getNumCurrentlyModalComponents(), 2);

    editor.reset();

    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    EXPECT_EQ (wicker::widgets::ConfirmDialog::numOpen() + wicker::widgets::NamePromptDialog::numOpen(), 0);
    // 300 rounds give any deferred callback a chance to run; none may, since both dialogs went
    // away without an answer.
    lantern::test::pumpMessages (300);
    EXPECT_FALSE (called);
}
} // namespace
