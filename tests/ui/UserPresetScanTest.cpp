#include "support/ProcessorHarness.h"
#include "support/ScratchHome.h"
#include "processor/BoundedXml.h"
#include "ui/EditorActions.h"
#include "ui/UserPresetFiles.h"
#include "ui/views/PresetBrowserModel.h"

#include <sys/stat.h>

namespace
{
using lantern::test::ScratchHome;

juce::File presetFile (const juce::String& fileName)
{
    const auto folder = lantern::ui::userPresetFolder();
    folder.createDirectory();
    return folder.getChildFile (fileName);
}

juce::StringArray listedNames()
{
    juce::StringArray names;
    for (const auto& entry : lantern::ui::views::scanUserPresets (lantern::ui::userPresetFolder()))
        names.add (entry.displayName);
    return names;
}
} // namespace

TEST (UserPresetScan, APipeNamedLikeAPresetIsNeitherOpenedNorListed)
{
    ScratchHome home;
    presetFile ("Good.xml").replaceWithText ("<PARAMS displayName=\"Good\"/>");
    const auto pipe = presetFile ("Pipe.xml");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    // Opening a pipe for reading waits for a writer: any read of it would hang here.
    EXPECT_EQ (listedNames(), juce::StringArray ({ "Good" }));
    EXPECT_EQ (lantern::ui::parseUserPresetFile (pipe), nullptr);
    EXPECT_EQ (lantern::ui::views::loadPresetDocument (pipe.getFullPathName()), nullptr);

    lantern::test::ProcessorHarness host;
    lantern::ui::EditorActions actions (host.processor);
    EXPECT_FALSE (actions.loadUserPreset (pipe));
}

TEST (UserPresetScan, PresetsFullOfEntitiesOrLongNamesCostOnlyWhatTheyShow)
{
    ScratchHome home;

    // What JUCE writes for a name of a megabyte beyond ASCII: one entity per character. Parsing
    // it would copy the name read so far once per entity.
    const auto entities = juce::String::repeatedString ("&#233;", 170000);
    presetFile ("Entities.xml").replaceWithText ("<PARAMS displayName=\"" + entities + "\"><PARAM id=\"drive\" value=\"3\"/></PARAMS>");

    // The same length as plain text parses quickly, and the name shown is cut.
    const auto longName = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 170000);
    presetFile ("Long.xml").replaceWithText ("<PARAMS displayName=\"" + longName + "\"/>");

    EXPECT_EQ (lantern::ui::parseUserPresetFile (presetFile ("Entities.xml")), nullptr);
    const auto names = listedNames();
    ASSERT_EQ (names.size(), 2);
    EXPECT_TRUE (names.contains ("Entities")) << "listed by its file name";
    EXPECT_TRUE (names.contains (longName.substring (0, lantern::maxNameLength)));
}
