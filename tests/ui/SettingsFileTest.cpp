/*
 * Exercises the settings file layer over a scratch home folder. openSettingsFile decides from the
 * environment where the file lives. It refuses files that are too deep, too large, binary, carry a
 * document type declaration or cannot be read whole, and then keeps settings in memory and leaves
 * that file's bytes as they were. Several objects on one file each write at once and merge with
 * what is on disk, so none drops another's keys. A write refused while open stays pending until
 * the file is readable again; the editor's one-time toast and the removal of stale temporary files
 * are checked too.
 */
#include "ui/SettingsFile.h"

#include "processor/LanternAudioProcessor.h"
#include "support/IgnoreXErrors.h"
#include "support/LogCapture.h"
#include "support/ScratchHome.h"
#include "support/TextFuzz.h"
#include "ui/Editor.h"
#include "ui/FileLimits.h"
#include "ui/ThemeStateGuard.h"
#include "ui/views/BrowseView.h"
#include "ui/views/PresetBrowserModel.h"
#include "wicker/WidgetTestHost.h"
#include "wicker/widgets/Toast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

namespace
{
using lantern::ui::openSettingsFile;

// A settings file as the editor and the standalone leave it.
const juce::String validSettings = R"(<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="displayScale" val="1.25"/>
  <VALUE name="themeName" val="candyShell"/>
  <VALUE name="appearanceMode" val="dark"/>
  <VALUE name="fav_init_clean.xml" val="1"/>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="ALSA" audioOutputDeviceName="default"/>
  </VALUE>
</PROPERTIES>
)";

// Builds a settings document with one themeName value and depth empty elements nested inside
// PROPERTIES. Depth 30 gives 31 levels and still loads; depth 50000 is refused as deeper than 32.
juce::String nestedSettings (int depth)
{
    return "<PROPERTIES><VALUE name=\"themeName\" val=\"candyShell\"/>" + juce::String::repeatedString ("<a>", depth)
         + juce::String::repeatedString ("</a>", depth) + "</PROPERTIES>";
}

class SettingsFileTest : public testing::Test
{
protected:
    // The path open() is expected to read and write, as the checks on getFile further down
    // require.
    juce::File file() const { return home.settings().getChildFile ("Lantern.settings"); }

    // Each call makes a fresh object that reads the disk as it is now, so several can be open on
    // one file at once, as the writer tests need.
    std::unique_ptr<lantern::ui::SettingsFile> open() const { return openSettingsFile ("Lantern", "settings"); }

    // Writes the text with no byte order mark and line endings untouched. A failed ASSERT returns
    // only from this helper, not from the calling test.
    void write (const juce::String& text) const { ASSERT_TRUE (file().replaceWithText (text, false, false, nullptr)); }

    // Raw bytes let a test prove that a refused file is left exactly as it was.
    juce::MemoryBlock bytesOnDisk() const
    {
        juce::MemoryBlock bytes;
        file().loadFileAsData (bytes);
        return bytes;
    }

    lantern::test::ScratchHome home;
};

TEST_F (SettingsFileTest, OnlyAnAbsoluteFolderInTheEnvironmentIsUsed)
{
    // Unset first, so defaultFile is where the opener goes with no override; it must still fall
    // inside the scratch home.
    unsetenv ("WICKER_SETTINGS_HOME");
    const auto defaultFile = open()->getFile();
    EXPECT_TRUE (defaultFile.isAChildOf (home.folder())) << defaultFile.getFullPathName();

    const auto named = home.settings().getChildFile ("Lantern.settings");
    const auto folder = home.settings().getFullPathName();

    struct Case
    {
        const char* name;
        std::optional<juce::String> value;
        juce::File expected;
    };

    // Only a value that is absolute after trimming white space moves the file; empty, blank and
    // relative values all fall back to defaultFile.
    const Case cases[] = {
        { "unset", std::nullopt, defaultFile },
        { "empty", "", defaultFile },
        { "blank", "  ", defaultFile },
        { "relative", "relative/dir", defaultFile },
        { "absolute", folder, named },
        { "absolute with white space", " " + folder + "\t ", named },
    };

    for (const auto& c : cases)
    {
        // setenv with overwrite 1 replaces whatever the previous case left.
        if (c.value)
            setenv ("WICKER_SETTINGS_HOME", c.value->toRawUTF8(), 1);
        else
            unsetenv ("WICKER_SETTINGS_HOME");

        EXPECT_EQ (open()->getFile(), c.expected) << c.name;
    }
}

TEST_F (SettingsFileTest, FilesJuceCannotReadSafelyAreLeftAloneAndSettingsLiveInMemory)
{
    juce::String binary ("PROP");
    binary << juce::String::charToString (0x7f) << "\x7f\x7f\x7f";

    struct Case
    {
        const char* name;
        juce::String text;
        const char* reason;
    };

    // Each reason must appear in the log line, in the form "settings file refused (reason): path".
    const Case cases[] = {
        { "deep", nestedSettings (50000), "elements nested deeper than 32 levels" },
        { "entities", "<!DOCTYPE p [<!ENTITY x \"&x;&x;\">]><PROPERTIES><VALUE name=\"themeName\" val=\"&x;\"/></PROPERTIES>", "a document type declaration" },
        { "binary with a huge count", binary, "binary settings" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        write (c.text);
        const auto before = bytesOnDisk();

        lantern::test::LogCapture log;
        auto settings = open();
        EXPECT_TRUE (log.contains (juce::String ("settings file refused (") + c.reason + "): " + file().getFullPathName()))
            << log.lines.joinIntoString ("\n");
        // A refused file leaves the object with no file and no properties, so settings live in
        // memory only.
        EXPECT_EQ (settings->getFile(), juce::File());
        EXPECT_EQ (settings->getAllProperties().size(), 0);

        // Set, save, reload and destroy all run against the refused file, and the bytes on disk
        // must come through every one unchanged, while the value stays readable from memory.
        settings->setValue ("themeName", "sorrelBox");
        EXPECT_EQ (settings->getValue ("themeName"), "sorrelBox");
        settings->saveIfNeeded();
        settings->reload();
        settings.reset();
        EXPECT_EQ (bytesOnDisk(), before);
    }

    // Sparse, so the 16 MB are never written.
    write (validSettings);
    // One byte over maxSettingsFileBytes is enough to be refused.
    std::filesystem::resize_file (file().getFullPathName().toStdString(), (std::uintmax_t) lantern::ui::maxSettingsFileBytes + 1);
    EXPECT_EQ (open()->getFile(), juce::File());

    // Nesting within the limit, and then a valid file, still load.
    write (nestedSettings (30));
    // These loads show the refusals above left no state behind, and that 31 levels are within the
    // limit.
    EXPECT_EQ (open()->getValue ("themeName"), "candyShell");
    write (validSettings);
    EXPECT_EQ (open()->getValue ("displayScale"), "1.25");
}

TEST_F (SettingsFileTest, AFileThatCannotBeReadWholeIsLeftAsItIs)
{
    // What a full disk or a sync tool leaves: every value before the cut is still worth keeping.
    const juce::String cutShort = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                  "  <VALUE name=\"fav_init_reese.xml\" val=\"1\"/>\n"
                                  "  <VALUE name=\"displayScale\" val=\"1.0\"/>\n  <VALUE name=\"themeNa";

    struct Case
    {
        juce::String name, text, reason;
    };

    // Each case must leave getSaveProblem reporting "the file is damaged" and, where a reason is
    // given, log it. "An element left open" counts as mismatched tags because the outer VALUE is
    // closed by PROPERTIES.
    std::vector<Case> cases = {
        { "cut short in a tag", cutShort, "cut short" },
        { "cut short in a comment", "<PROPERTIES><!-- note", "cut short" },
        { "text after the end", validSettings + "<<<<<<< conflict\n", "text after the end of the settings" },
        { "a second document", validSettings + validSettings.fromFirstOccurrenceOf ("?>", false, false), "text after the end of the settings" },
        { "mismatched tags", "<PROPERTIES><VALUE name=\"themeName\" val=\"x\"></VALUES></PROPERTIES>", "mismatched tags" },
        { "an element left open", "<PROPERTIES><VALUE name=\"a\" val=\"1\"><VALUE name=\"b\" val=\"2\"/></PROPERTIES>", "mismatched tags" },
        { "text before the settings", "=======\n<PROPERTIES><VALUE name=\"a\" val=\"1\"/></PROPERTIES>", "not a settings document" },
        { "another program's document", "<plist><dict/></plist>", "not a settings document" },
        { "header only", "<?xml version=\"1.0\"?>\n", "not a settings document" },
    };

    // Every cut of a valid file before the end of its last tag.
    const auto whole = validSettings.indexOf ("</PROPERTIES>") + juce::String ("</PROPERTIES>").length();

    for (int length = 1; length < whole; ++length)
        cases.push_back ({ "cut at " + juce::String (length), validSettings.substring (0, length), {} });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name.toStdString());
        write (c.text);
        const auto before = bytesOnDisk();

        lantern::test::LogCapture log;
        auto settings = open();
        EXPECT_EQ (settings->getFile(), juce::File());
        // The problem is known as soon as the file is opened, before any write is tried.
        EXPECT_EQ (settings->getSaveProblem(), "the file is damaged");

        if (c.reason.isNotEmpty())
        {
            EXPECT_TRUE (log.contains ("settings file refused (" + c.reason + "): " + file().getFullPathName()))
                << log.lines.joinIntoString ("\n");
        }

        settings->setValue ("themeName", "sorrelBox");
        settings.reset();
        EXPECT_EQ (bytesOnDisk(), before);

        juce::StringPairArray values;
        // The plain reader agrees with the opener and reports failure for every one of these
        // texts.
        EXPECT_FALSE (lantern::ui::readSettingsFileValues (file(), values));
    }

    // A file holding nothing, or ending without its last newline, is written as usual.
    for (const auto& text : { juce::String(), juce::String (" \n\t\n"), validSettings.substring (0, whole) })
    {
        write (text);
        auto settings = open();
        EXPECT_EQ (settings->getFile(), file());
        EXPECT_TRUE (settings->getSaveProblem().isEmpty());
        settings->setValue ("appearanceMode", "light");
        // The first object is still alive here, so the fresh open proves setValue reached the disk
        // with no explicit save.
        EXPECT_EQ (open()->getValue ("appearanceMode"), "light");
    }
}

TEST_F (SettingsFileTest, DamagedFilesNeverCrashTheReaderAndARefusedOneIsNeverWritten)
{
    // A fixed seed keeps the inputs the same on every run.
    lantern::test::TextFuzz fuzz (0x5e77);
    auto inputs = fuzz.truncations (validSettings);

    for (auto& t : fuzz.bitFlips (validSettings, 300))
        inputs.push_back (t);

    // Random texts drawn mostly from the characters of the settings format, so many of them get
    // deep into the parser; the next batch uses the fuzzer's default characters.
    for (auto& t : fuzz.randomTexts (150, 200, "<>/=\"' ?!-[]PROPERTIESVALUEnamevalCDATA&;#x0123456789"))
        inputs.push_back (t);

    for (auto& t : fuzz.randomTexts (50, 200))
        inputs.push_back (t);

    // Random depths below 64 fall on both sides of the 32-level limit.
    for (int i = 0; i < 30; ++i)
        inputs.push_back (nestedSettings (fuzz.random.nextInt (64)));

    // A large valid file with 20000 values, where displayScale appears 10000 times. It must still
    // load later, with the last favourite key present.
    juce::MemoryOutputStream many;
    many << "<PROPERTIES>";
    for (int i = 0; i < 10000; ++i)
        many << "<VALUE name=\"fav_" << i << "\" val=\"1\"/><VALUE name=\"displayScale\" val=\"" << (i % 3) << "\"/>";
    many << "</PROPERTIES>";
    inputs.push_back (many.toString());

    for (const auto& input : inputs)
    {
        write (input);
        const auto before = bytesOnDisk();
        // Opening and reading two values runs the reader on every input; accepted inputs pass by
        // not crashing.
        auto settings = open();

        (void) settings->getDoubleValue ("displayScale", 1.0);
        (void) settings->getValue ("themeName");

        // Only refused files are checked: an accepted one may be rewritten by setValue, but a
        // refused one must keep its bytes whatever is set.
        if (settings->getFile() == juce::File())
        {
            settings->setValue ("displayScale", 1.5);
            settings.reset();
            EXPECT_EQ (bytesOnDisk(), before) << input.substring (0, 80);
        }
    }

    write (many.toString());
    EXPECT_EQ (open()->getValue ("fav_9999"), "1");
    write (validSettings);
    EXPECT_EQ (open()->getValue ("themeName"), "candyShell");
}

TEST_F (SettingsFileTest, TheEditorOpensOverHostileSettingsAndThenOverValidOnes)
{
    lantern::test::ignoreXErrors();
    lantern::test::ThemeStateGuard themeState;

    // Builds one VALUE element with the text put in as it is, so callers write entities such as
    // &quot; themselves.
    const auto value = [] (const char* name, const juce::String& text)
    {
        return "<VALUE name=\"" + juce::String (name) + "\" val=\"" + text + "\"/>";
    };

    // Hostile values: too deep to read at all, a scale that is not a number, one far outside a
    // double's range, a page index too big for any int, theme JSON nested 60000 levels, and a
    // number too large for a double.
    const juce::String cases[] = {
        nestedSettings (50000),
        "<PROPERTIES>" + value ("displayScale", "nan") + "</PROPERTIES>",
        "<PROPERTIES>" + value ("displayScale", "-1e999") + value ("activePage", "99999999999999999999") + "</PROPERTIES>",
        "<PROPERTIES>" + value ("themeName", "custom") + value ("themeJson", juce::String::repeatedString ("[", 60000)) + "</PROPERTIES>",
        "<PROPERTIES>" + value ("themeName", "custom") + value ("themeJson", "{&quot;bg&quot;: {&quot;ground&quot;: 1e99999999999}}") + "</PROPERTIES>",
    };

    // One processor serves every editor, each built and destroyed in turn inside the loop.
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());

    for (const auto& text : cases)
    {
        SCOPED_TRACE (text.substring (0, 80));
        write (text);

        lantern::ui::Editor editor (*dynamic_cast<LanternAudioProcessor*> (processor.get()));
        EXPECT_TRUE (std::isfinite (editor.getDisplayScale()));
        // Every hostile file, including those naming a custom theme, leaves the editor on the dark
        // theme with a finite scale.
        EXPECT_EQ (editor.themeName, "dark");
    }

    // A valid file afterwards is read normally, so nothing from the hostile runs stuck.
    write (validSettings);
    lantern::ui::Editor editor (*dynamic_cast<LanternAudioProcessor*> (processor.get()));
    EXPECT_EQ (editor.themeName, "candyShell");
    EXPECT_EQ (editor.getDisplayScale(), 1.25f);
}
TEST_F (SettingsFileTest, EveryWriterKeepsTheOthersKeysWhateverTheOrderOfTheirSaves)
{
    // The three objects that share the file in the standalone program, each opened before any of
    // them saves, each changing only its own keys, as the editor, the browser and JUCE's wrapper do.
    struct Writer
    {
        const char* name;
        std::function<void (juce::PropertiesFile&)> change;
    };

    const Writer writers[] = {
        { "editor", [] (juce::PropertiesFile& s)
          {
              s.setValue ("displayScale", 1.5);
              s.setValue ("themeName", "phaseMatrix");
          } },
        { "browser", [] (juce::PropertiesFile& s)
          {
              s.setValue ("fav_init_clean.xml", "0");
              s.setValue ("fav_init_shape.xml", "1");
          } },
        { "wrapper", [] (juce::PropertiesFile& s)
          {
              juce::XmlElement setup ("DEVICESETUP");
              setup.setAttribute ("deviceType", "ALSA");
              setup.setAttribute ("audioOutputDeviceName", "hw:1");
              s.setValue ("audioSetup", &setup);
              s.removeValue ("filterState");
              s.setValue ("windowX", 40);
          } },
    };

    // filterState and windowY are set only here: filterState must end removed, and windowY must
    // survive untouched by any writer.
    const juce::String start = R"(<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="displayScale" val="1.25"/>
  <VALUE name="themeName" val="candyShell"/>
  <VALUE name="appearanceMode" val="dark"/>
  <VALUE name="fav_init_clean.xml" val="1"/>
  <VALUE name="filterState" val="AAAA"/>
  <VALUE name="windowY" val="30"/>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="ALSA" audioOutputDeviceName="default"/>
  </VALUE>
</PROPERTIES>
)";

    // Each writer's keys end as it set them, and keys nobody touched stay. audioSetup is checked
    // apart because it holds XML.
    const std::pair<const char*, const char*> expected[] = {
        { "displayScale", "1.5" },
        { "themeName", "phaseMatrix" },
        { "appearanceMode", "dark" },
        { "fav_init_clean.xml", "0" },
        { "fav_init_shape.xml", "1" },
        { "windowX", "40" },
        { "windowY", "30" },
    };

    // Starting sorted, next_permutation walks all six orders of the three writers before returning
    // false.
    std::array<int, 3> order { 0, 1, 2 };

    do
    {
        const auto orderName = juce::String (writers[order[0]].name) + ", " + writers[order[1]].name + ", " + writers[order[2]].name;
        SCOPED_TRACE (orderName);
        write (start);

        // All three read the starting file before any change, so each holds stale copies of the
        // others' keys; a save that wrote its whole copy back would undo the others.
        std::array<std::unique_ptr<juce::PropertiesFile>, 3> objects;
        for (auto& object : objects)
            object = open();

        // Index w picks both the writer and its object, so each object only ever gets its own
        // writer's changes.
        for (const auto w : order)
            writers[w].change (*objects[(size_t) w]);

        // Every change is on disk before anything closes, and closing writes nothing more.
        for (const auto w : order)
            objects[(size_t) w].reset();

        const auto stored = open();
        for (const auto& [key, value] : expected)
            EXPECT_EQ (stored->getValue (key), value) << key;

        EXPECT_FALSE (stored->containsKey ("filterState"));
        const auto setup = stored->getXmlValue ("audioSetup");
        ASSERT_NE (setup, nullptr);
        EXPECT_EQ (setup->getStringAttribute ("audioOutputDeviceName"), "hw:1");
        // Seven plain keys plus audioSetup: nothing extra appears and filterState is gone.
        EXPECT_EQ (stored->getAllProperties().size(), (int) std::size (expected) + 1);
    } while (std::next_permutation (order.begin(), order.end()));
}

TEST_F (SettingsFileTest, ReadingAgainTakesUpWhatOthersWroteAndRemoved)
{
    write (validSettings);
    // Both read the same file. The wrapper's writes reach disk at once, and the browser sees them
    // only after readAgain.
    auto browser = open();
    auto wrapper = open();

    // The browser reads a key the wrapper adds, which the wrapper removes again before the
    // browser's next save: that save must not bring it back.
    wrapper->setValue ("filterState", "AAAA");
    browser->readAgain();
    EXPECT_EQ (browser->getValue ("filterState"), "AAAA");

    wrapper->removeValue ("filterState");
    wrapper->setValue ("windowX", 7);
    browser->readAgain();
    EXPECT_FALSE (browser->containsKey ("filterState"));
    EXPECT_EQ (browser->getValue ("windowX"), "7");

    // The browser still holds windowX from its last read, yet its next write must not restore a
    // key the wrapper removed after that read.
    wrapper->removeValue ("windowX");
    browser->setValue ("fav_init_shape.xml", "1");

    // A fresh object shows the disk: both removed keys gone, the browser's favourite added, and
    // themeName from the original file kept.
    const auto stored = open();
    EXPECT_FALSE (stored->containsKey ("filterState"));
    EXPECT_FALSE (stored->containsKey ("windowX"));
    EXPECT_EQ (stored->getValue ("fav_init_shape.xml"), "1");
    EXPECT_EQ (stored->getValue ("themeName"), "candyShell");
}

TEST_F (SettingsFileTest, AWriteThatFailsStaysPendingAndARefusedFileIsNotWritten)
{
    struct Case
    {
        const char* name;
        juce::String text;
        const char* reason;
    };

    // The cut case stops just before appearanceMode, inside a VALUE tag.
    const Case cases[] = {
        { "nested too deep", nestedSettings (50000), "elements nested deeper than 32 levels" },
        { "cut short", validSettings.substring (0, validSettings.indexOf ("appearanceMode")), "cut short" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        write (validSettings);
        auto settings = open();

        // The file turns into one that cannot be read whole: the change stays in memory only.
        write (c.text);
        // The refused file is the baseline that the failed write must leave alone.
        const auto refused = bytesOnDisk();
        lantern::test::LogCapture log;
        // This write is refused with a log line ending in ", not written:" and the problem
        // reported, while the value stays readable in memory.
        settings->setValue ("themeName", "sorrelBox");
        EXPECT_EQ (settings->getValue ("themeName"), "sorrelBox");
        EXPECT_EQ (bytesOnDisk(), refused);
        EXPECT_EQ (settings->getSaveProblem(), "the file is damaged");
        EXPECT_TRUE (log.contains (juce::String ("settings file refused (") + c.reason + "), not written: " + file().getFullPathName()))
            << log.lines.joinIntoString ("\n");

        // Once the file is readable again, the next change takes the pending one along.
        write (validSettings);
        // This write carries along the pending themeName, and displayScale from the restored file
        // is kept.
        settings->setValue ("appearanceMode", "light");
        EXPECT_TRUE (settings->getSaveProblem().isEmpty());
        const auto stored = open();
        EXPECT_EQ (stored->getValue ("themeName"), "sorrelBox");
        EXPECT_EQ (stored->getValue ("appearanceMode"), "light");
        EXPECT_EQ (stored->getValue ("displayScale"), "1.25");
    }
}

TEST_F (SettingsFileTest, TheEditorSaysOnceThatSettingsAreNotSaved)
{
    lantern::test::ignoreXErrors();
    lantern::test::ThemeStateGuard themeState;
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());

    // A folder below a plain file can never be made, so every write fails.
    const auto blocker = home.folder().getChildFile ("blocker");
    // Used only by the unwritable case, which points the settings folder below it.
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    // Cuts the valid file just before themeName, inside a tag, so it is refused as damaged.
    const auto cutShort = [this] { write (validSettings.substring (0, validSettings.indexOf ("themeName"))); };

    struct Case
    {
        const char* name;
        std::function<void()> setUp;
        // Runs once the editor is open: the file damaged behind its back.
        std::function<void()> whileOpen;
        juce::String message;
    };

    // An empty message means no toast may ever show. Only one case damages the file while the
    // editor is open.
    const Case cases[] = {
        { "valid", [this] { write (validSettings); }, {}, {} },
        { "cut short", cutShort, {}, "Settings can't be saved: the file is damaged" },
        { "cut short while open", [this] { write (validSettings); }, cutShort, "Settings can't be saved: the file is damaged" },
        { "unwritable", [&] { setenv ("WICKER_SETTINGS_HOME", blocker.getChildFile ("settings").getFullPathName().toRawUTF8(), 1); },
          {}, "Settings can't be saved: the file can't be written" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.setUp();

        lantern::ui::Editor editor (*dynamic_cast<LanternAudioProcessor*> (processor.get()));
        // Joins every toast among the editor's children, so a second toast would add " | " and
        // another message, and fail the match.
        const auto messages = [&editor]
        {
            juce::StringArray shown;
            for (auto* child : editor.getChildren())
                if (auto* toast = dynamic_cast<wicker::widgets::Toast*> (child))
                    shown.add (toast->getMessage());
            return shown.joinIntoString (" | ");
        };

        // The browser keeps a settings object of its own for the favourites.
        auto* star = wicker::widget_test::findChild<juce::Button> (*editor.getBrowseView(),
                                                                  [] (juce::Button& b) { return b.getName() == "Favourite"; });
        ASSERT_NE (star, nullptr);
        ASSERT_TRUE (star->isEnabled());

        // Shown by the poll, not while the editor is being built, and never again for later
        // changes that fail the same way, whichever settings object made them.
        EXPECT_TRUE (messages().isEmpty());

        if (c.whileOpen)
            c.whileOpen();

        // Each round writes through the browser's own settings object, then alternates scale and
        // page so the editor's object writes real changes too. After each round's polls the
        // message must still be shown exactly once.
        for (int i = 0; i < 3; ++i)
        {
            star->triggerClick();
            wicker::widget_test::pump();
            editor.timerCallback();
            EXPECT_EQ (messages(), c.message) << "after starring " << i;

            editor.setDisplayScale (i % 2 == 0 ? 1.5f : 1.0f);
            editor.setActivePage (i % 2 == 0 ? lantern::ui::MainPage::matrix : lantern::ui::MainPage::sound);
            editor.timerCallback();
        }

        EXPECT_EQ (messages(), c.message);
    }
}

TEST_F (SettingsFileTest, StaleTemporaryFilesOfInterruptedWritesAreRemoved)
{
    // A fixed now makes each file's age exact instead of depending on the clock.
    const juce::Time now (2026, 5, 10, 12, 0);

    struct Case
    {
        const char* name;
        double ageSeconds;
        bool removed;
    };

    // The writer's own pattern is "Lantern_temp<hex>.settings", with "_<n>" when that name was taken.
    const Case cases[] = {
        { "Lantern_temp1f3a9c0e.settings", 3600.0, true },
        { "Lantern_tempffffffff_2.settings", 31.0, true },
        { "Lantern_temp0.settings", 29.0, false },
        { "Lantern_tempab12.settings", 0.0, false },
        { "Lantern_tempab13.settings", -3600.0, false },
        { "Lantern.settings", 3600.0, false },
        { "Lantern_temp.settings", 3600.0, false },
        { "Lantern_tempnotes.settings", 3600.0, false },
        { "Lantern_temp1f3a_x.settings", 3600.0, false },
        { "Lantern_temp1f3a.settings.bak", 3600.0, false },
        { "Other_temp1f3a.settings", 3600.0, false },
        { "Lantern_temp1f3A.settings", 3600.0, false },
    };

    // From these cases, a file goes only if its name is the prefix, lowercase hex digits, an
    // optional underscore and number, then .settings, and it is old enough: 3600 and 31 seconds
    // go, while 29, 0 and a future stamp stay.
    for (const auto& c : cases)
    {
        const auto f = home.settings().getChildFile (c.name);
        ASSERT_TRUE (f.create());
        // A negative age puts the stamp ahead of now.
        ASSERT_TRUE (f.setLastModificationTime (now - juce::RelativeTime::seconds (c.ageSeconds)));
    }

    // A folder of that name is no file the writer left.
    const auto folder = home.settings().getChildFile ("Lantern_temp99.settings");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.setLastModificationTime (now - juce::RelativeTime::hours (1.0)));

    // Returns how many files it removed: the two stale matches, not the folder.
    EXPECT_EQ (lantern::ui::removeStaleTemporarySettingsFiles (file(), now), 2);

    for (const auto& c : cases)
        EXPECT_EQ (home.settings().getChildFile (c.name).existsAsFile(), ! c.removed) << c.name;

    EXPECT_TRUE (folder.isDirectory());

    // Opening the settings clears them away: one from long ago goes, one stamped ahead stays.
    const auto old = home.settings().getChildFile ("Lantern_temp5e77.settings");
    const auto ahead = home.settings().getChildFile ("Lantern_temp5e78.settings");
    ASSERT_TRUE (old.replaceWithText ("<PROP") && old.setLastModificationTime (juce::Time (2000, 0, 1, 0, 0)));
    ASSERT_TRUE (ahead.replaceWithText ("<PROP") && ahead.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::days (1.0)));
    // open() alone runs the cleanup, with the real clock as now.
    open();
    EXPECT_FALSE (old.exists());
    EXPECT_TRUE (ahead.existsAsFile());
}

TEST_F (SettingsFileTest, QuittingTheStandaloneKeepsWhatTheEditorAndTheBrowserSaved)
{
    lantern::test::ignoreXErrors();
    lantern::test::ThemeStateGuard themeState;
    write (validSettings);

    // The program opens the wrapper's settings first and keeps them until it quits.
    auto wrapper = open();
    // The wrapper's object was opened before the editor and browser changed anything, so its final
    // save must merge rather than write back its old copy.
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    juce::String starred, starValue;

    {
        lantern::ui::Editor editor (*dynamic_cast<LanternAudioProcessor*> (processor.get()));
        editor.setDisplayScale (1.5f);
        ASSERT_EQ (editor.getDisplayScale(), 1.5f);

        auto& browser = editor.getBrowseView()->getModel();
        // The first result is starred or unstarred. starValue is its state after the toggle,
        // stored under fav_ plus the preset's xml name.
        browser.selectResult (0);
        ASSERT_NE (browser.getCandidate(), nullptr);
        starred = "fav_" + browser.getCandidate()->xml;
        starValue = browser.isCandidateFavourite() ? "0" : "1";
        browser.toggleFavourite();
    }

    // What JUCE's wrapper saves at quit: the state, the window position, the device setup.
    wrapper->setValue ("filterState", "c3RhdGU=");
    wrapper->setValue ("windowX", 12);
    wrapper->setValue ("windowY", 34);
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "ALSA");
    wrapper->setValue ("audioSetup", &setup);
    // Destroying the wrapper is the last write, as at quit.
    wrapper.reset();

    const auto stored = open();
    EXPECT_EQ (stored->getValue ("displayScale"), "1.5");
    EXPECT_EQ (stored->getValue (starred), starValue);
    EXPECT_EQ (stored->getValue ("filterState"), "c3RhdGU=");
    EXPECT_EQ (stored->getValue ("windowY"), "34");
    // Nobody changed themeName, and it must survive every save.
    EXPECT_EQ (stored->getValue ("themeName"), "candyShell");
}
} // namespace
