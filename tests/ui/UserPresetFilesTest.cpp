/*
 * Covers how user presets are named, placed, written and read back. The fixture gives each test a
 * scratch home under which the user preset folder resolves, plus a processor harness and
 * EditorActions on that processor. writeFile drops raw text into the user folder, and value reads
 * a parameter's current plain value. The tests check file name sanitising, where saves land even
 * for unsafe names, the saved document's shape and line endings, and how loads name the preset.
 * They also check that unreadable, oversized or unwritable cases are refused without touching the
 * parameters or the preset identity.
 */
#include "support/LogCapture.h"
#include "support/ProcessorHarness.h"
#include "support/ScratchHome.h"
#include "ui/EditorActions.h"
#include "ui/FileLimits.h"
#include "ui/UserPresetFiles.h"
#include "ui/views/PresetBrowserModel.h"

#include <filesystem>

namespace
{
using lantern::test::ProcessorHarness;
using lantern::test::ScratchHome;
using lantern::ui::EditorActions;

class UserPresetFilesTest : public testing::Test
{
protected:
    float value (const juce::String& id) const
    {
        // The raw value is the plain value in the parameter's own units, not the normalised one.
        return host.processor.getValueTreeState().getRawParameterValue (id)->load();
    }

    // Creates the user folder if it is missing and replaces any file of the same name.
    juce::File writeFile (const juce::String& fileName, const juce::String& text) const
    {
        const auto folder = lantern::ui::userPresetFolder();
        folder.createDirectory();
        const auto file = folder.getChildFile (fileName);
        file.replaceWithText (text);
        return file;
    }

    ScratchHome home;
    ProcessorHarness host;
    EditorActions actions { host.processor };
};

TEST (UserPresetFileName, KeepsLettersDigitsAndSafePunctuationOnly)
{
    struct Case { juce::String name, stem; };
    const Case cases[] = {
        { "  Deep Bass/2  ", "Deep Bass_2" },
        { "Lead: 1", "Lead_ 1" },
        { juce::String::fromUTF8 ("\xc3\x9c" "n" "\xc3\xaf" "code"), juce::String::fromUTF8 ("\xc3\x9c" "n" "\xc3\xaf" "code") },
        { juce::String::fromUTF8 ("Bass \xe2\x80\xa2 \xe6\x97\xa5\xe6\x9c\xac"), juce::String::fromUTF8 ("Bass _ \xe6\x97\xa5\xe6\x9c\xac") },
        { "", "preset" },
        { " \t ", "preset" },
        { "../../etc/passwd", ".._.._etc_passwd" },
        { "..\\up", ".._up" },
        { "C:\\temp", "C__temp" },
        { "~/x", "__x" },
        { "a*?\"<>|b", "a______b" },
        { "my-pad_v1.2", "my-pad_v1.2" },
    };

    // Each name maps to the file stem without .xml. The cases show that outer whitespace is
    // trimmed and that slashes, backslashes, colons, tildes and the other listed punctuation each
    // become an underscore. Dots, hyphens, underscores and some non-ASCII letters are kept. A
    // blank or all-whitespace name becomes preset. Because every separator is replaced, no stem
    // can contain a path component.
    for (const auto& c : cases)
        EXPECT_EQ (lantern::ui::sanitisePresetFileName (c.name), c.stem) << c.name;
}

TEST_F (UserPresetFilesTest, FolderIsLanternUserInTheApplicationData)
{
    // The folder is only resolved here; nothing creates it before a save.
    const auto folder = actions.userPresetFolder();
    EXPECT_EQ (folder, home.folder().getChildFile (".config/Lantern/User"));
    EXPECT_FALSE (folder.exists());
}

TEST_F (UserPresetFilesTest, SaveWritesTheDocumentWithItsDisplayNameAndLoadBringsItBack)
{
    host.setParameter ("filterCutoff", 1234.0f);
    host.processor.setMacroName (2, "SNARL");
    host.processor.setStep (3, 48, false, true, 0.9f);

    // The colon forces a sanitised file name, so the file name and the display name differ.
    ASSERT_TRUE (actions.saveUserPreset ("Lead: 1"));

    const auto file = lantern::ui::userPresetFolder().getChildFile ("Lead_ 1.xml");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (host.processor.getPresetName(), "Lead: 1");
    EXPECT_EQ (host.processor.getPresetSource(), "user:" + file.getFullPathName());
    // A successful save clears the dirty flag.
    EXPECT_FALSE (host.processor.presetDirty.load());

    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const auto text = bytes.toString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // Once every CR LF pair is removed, a remaining LF would be a bare line end, so none may be
    // found.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";

    const auto document = juce::parseXML (file);
    ASSERT_NE (document, nullptr);
    EXPECT_TRUE (document->hasTagName ("PARAMS"));
    EXPECT_EQ (document->getStringAttribute ("displayName"), "Lead: 1");
    EXPECT_TRUE (document->hasAttribute ("lanternStateVersion"));
    EXPECT_NE (document->getChildByName ("MACROS"), nullptr);
    EXPECT_NE (document->getChildByName ("PATTERN"), nullptr);
    // MIDI learn, UI state and description are left out of a user preset.
    EXPECT_EQ (document->getChildByName ("MIDILEARN"), nullptr);
    EXPECT_EQ (document->getChildByName ("UISTATE"), nullptr);
    EXPECT_EQ (document->getChildByName ("description"), nullptr);

    host.processor.loadInitPreset();
    // Checks that init really moved cutoff away, so the load below has something to restore.
    ASSERT_NE (value ("filterCutoff"), 1234.0f);

    ASSERT_TRUE (actions.loadUserPreset (file));
    EXPECT_NEAR (value ("filterCutoff"), 1234.0f, 0.5f);
    EXPECT_EQ (host.processor.getMacroName (2), "SNARL");
    EXPECT_EQ (host.processor.getStepNote (3), 48);
    EXPECT_EQ (host.processor.getPresetName(), "Lead: 1");
    EXPECT_EQ (host.processor.getPresetSource(), "user:" + file.getFullPathName());
}

TEST_F (UserPresetFilesTest, NamesThatSanitiseAlikeShareOneFileAndBlankNamesSaveAsPreset)
{
    ASSERT_TRUE (actions.saveUserPreset ("Pad/1"));
    host.setParameter ("drive", 9.0f);
    // Pad/1 and Pad:1 both sanitise to Pad_1, so this save overwrites the first one and its
    // displayName wins.
    ASSERT_TRUE (actions.saveUserPreset ("Pad:1"));

    const auto folder = lantern::ui::userPresetFolder();
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);
    const auto shared = juce::parseXML (folder.getChildFile ("Pad_1.xml"));
    ASSERT_NE (shared, nullptr);
    EXPECT_EQ (shared->getStringAttribute ("displayName"), "Pad:1");

    // A blank name saves as preset.xml with a displayName attribute that is present but empty.
    ASSERT_TRUE (actions.saveUserPreset (""));
    const auto blank = juce::parseXML (folder.getChildFile ("preset.xml"));
    ASSERT_NE (blank, nullptr);
    EXPECT_TRUE (blank->hasAttribute ("displayName"));
    EXPECT_EQ (blank->getStringAttribute ("displayName"), "");
}

TEST_F (UserPresetFilesTest, UnsafeNamesNeverLeaveTheUserFolder)
{
    const auto folder = lantern::ui::userPresetFolder();

    for (const auto* name : { "../escape", "..", ".", "../../../../tmp/evil", "/abs/file", "..\\win", "~/home", "a/../../b" })
    {
        ASSERT_TRUE (actions.saveUserPreset (name)) << name;
        // The saved path is read back from the preset source by dropping the user: prefix.
        const auto saved = juce::File (host.processor.getPresetSource().fromFirstOccurrenceOf ("user:", false, false));
        EXPECT_EQ (saved.getParentDirectory(), folder) << name;
        EXPECT_TRUE (saved.existsAsFile()) << name;
    }

    // Nothing but the product folder was created beside the user folder or in the home.
    EXPECT_EQ (folder.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    // The scratch .config folder holds one entry and the home holds one entry, so no save escaped
    // into either.
    EXPECT_EQ (home.folder().getChildFile (".config").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (home.folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (UserPresetFilesTest, LoadNamesThePresetFromItsAttributeOrElseItsFile)
{
    struct Case { juce::String fileName, rootAttributes, expectedName; };
    const Case cases[] = {
        { "Warm Pad.xml", "", "Warm Pad" },
        { "Empty Name.xml", " displayName=\"\"", "" },
        { "Other.xml", " displayName=\"Glass &amp; Steel\"", "Glass & Steel" },
    };

    for (const auto& c : cases)
    {
        // Each file sets only cutoff 777, and the root attributes vary from case to case.
        const auto file = writeFile (c.fileName, "<PARAMS" + c.rootAttributes + "><PARAM id=\"filterCutoff\" value=\"777\"/></PARAMS>");
        // A different identity is set first, so each load must replace it.
        host.processor.setPresetIdentity ("before", "factory:init_clean.xml");

        ASSERT_TRUE (actions.loadUserPreset (file)) << c.fileName;
        // A missing displayName falls back to the file name without .xml, an empty one stays
        // empty, and entities in it are decoded.
        EXPECT_EQ (host.processor.getPresetName(), c.expectedName);
        EXPECT_EQ (host.processor.getPresetSource(), "user:" + file.getFullPathName());
        EXPECT_NEAR (value ("filterCutoff"), 777.0f, 0.5f);
    }
}

TEST_F (UserPresetFilesTest, UnreadableFilesAreRejectedAndChangeNothing)
{
    host.setParameter ("filterCutoff", 4321.0f);
    host.processor.setPresetIdentity ("Keeper", "factory:init_clean.xml");
    host.processor.presetDirty = true;

    // A default-constructed File, text that is not XML, a root that is never closed, and a path
    // with no file.
    const juce::File files[] = {
        {},
        writeFile ("Broken.xml", "this is not xml <PARAMS"),
        writeFile ("Truncated.xml", "<PARAMS><PARAM id=\"filterCutoff\" value=\"100\"/>"),
        lantern::ui::userPresetFolder().getChildFile ("Missing.xml"),
    };

    // Every refusal must leave cutoff, name, source and the dirty flag exactly as set above.
    for (const auto& file : files)
    {
        EXPECT_FALSE (actions.loadUserPreset (file)) << file.getFullPathName();
        EXPECT_NEAR (value ("filterCutoff"), 4321.0f, 0.5f);
        EXPECT_EQ (host.processor.getPresetName(), "Keeper");
        EXPECT_EQ (host.processor.getPresetSource(), "factory:init_clean.xml");
        EXPECT_TRUE (host.processor.presetDirty.load());
    }
}

TEST_F (UserPresetFilesTest, AFailedWriteIsReportedAndKeepsTheIdentity)
{
    const auto expectUntouched = [this] (const char* why)
    {
        EXPECT_EQ (host.processor.getPresetName(), "Keeper") << why;
        EXPECT_EQ (host.processor.getPresetSource(), "factory:init_clean.xml") << why;
        EXPECT_TRUE (host.processor.presetDirty.load()) << why;
    };

    host.processor.setPresetIdentity ("Keeper", "factory:init_clean.xml");
    host.processor.presetDirty = true;

    // Longer than any file system allows for one name.
    EXPECT_FALSE (actions.saveUserPreset (juce::String::repeatedString ("long", 80)));
    // A failed save must keep the previous identity and leave the preset dirty.
    expectUntouched ("name too long");

    // A plain file where the folder should be: nothing can be written inside it.
    const auto folder = lantern::ui::userPresetFolder();
    ASSERT_TRUE (folder.deleteRecursively());
    ASSERT_TRUE (folder.replaceWithText ("in the way"));

    EXPECT_FALSE (actions.saveUserPreset ("Lost"));
    expectUntouched ("folder blocked");
}
TEST_F (UserPresetFilesTest, FilesOverTheSizeLimitAreNeitherReadNorListed)
{
    // A valid document grown with zeros (sparse, so nothing is written): JUCE would read it whole
    // and stop at the first zero, so only the size check keeps it out.
    const auto big = writeFile ("Big.xml", "<PARAMS displayName=\"Big\"><PARAM id=\"filterCutoff\" value=\"100\"/></PARAMS>");
    writeFile ("Small.xml", "<PARAMS displayName=\"Small\"/>");
    // resize_file grows or shrinks the file in place, and the bytes added when it grows read as
    // zero.
    const auto resize = [&big] (juce::int64 size) { std::filesystem::resize_file (big.getFullPathName().toStdString(), (std::uintmax_t) size); };
    const auto listed = []
    {
        juce::StringArray names;
        for (const auto& entry : lantern::ui::views::scanUserPresets (lantern::ui::userPresetFolder()))
            names.add (entry.displayName);
        return names;
    };

    host.setParameter ("filterCutoff", 4321.0f);
    // One byte over the limit.
    resize (lantern::ui::maxPresetFileBytes + 1);

    // The capture collects log lines from here on, so the skip message can be checked.
    lantern::test::LogCapture log;
    EXPECT_EQ (listed(), juce::StringArray ({ "Small" }));
    EXPECT_TRUE (log.contains ("user preset skipped, larger than 4194304 bytes: " + big.getFullPathName())) << log.lines.joinIntoString ("\n");
    EXPECT_FALSE (actions.loadUserPreset (big));
    EXPECT_EQ (lantern::ui::views::loadPresetDocument (big.getFullPathName()), nullptr);
    EXPECT_NEAR (value ("filterCutoff"), 4321.0f, 0.5f);

    // At exactly the limit the file is accepted, so only sizes above it are refused.
    resize (lantern::ui::maxPresetFileBytes);
    EXPECT_EQ (listed(), juce::StringArray ({ "Big", "Small" }));
    EXPECT_TRUE (actions.loadUserPreset (big));
    // The zeros after the closed root do not stop the load, and cutoff becomes the file's 100.
    EXPECT_NEAR (value ("filterCutoff"), 100.0f, 0.5f);
}
} // namespace
