// User preset files come from anywhere (shared packs, hand edits): every reader of them refuses
// what it cannot read safely and leaves the sound as it was.

#include "support/DocumentFuzz.h"
#include "support/ProcessorHarness.h"
#include "ui/EditorActions.h"
#include "ui/views/PresetBrowserModel.h"

#include <cmath>

namespace
{
using lantern::test::ProcessorHarness;

// Values the parameters store exactly, so that a reload writes back the same text.
const char* const validPreset =
    "<PARAMS displayName=\"Fuzz Bass\" lanternStateVersion=\"2\" tags=\"bass; dark\">"
    "<PARAM id=\"osc1Level\" value=\"-42\"/><PARAM id=\"osc1Semitone\" value=\"-12\"/><PARAM id=\"drive\" value=\"6\"/>"
    "<MACROS><MACRO index=\"1\" name=\"BITE\" dest=\"drive\" depth=\"-0.5\"/></MACROS>"
    "<PATTERN stepCount=\"4\"><STEP index=\"1\" note=\"48\" tie=\"1\" accent=\"0\" vel=\"0.6\"/></PATTERN>"
    "</PARAMS>";

// Serialises the processor's whole state. Tests compare these bytes to prove that a refused load
// changed nothing.
juce::MemoryBlock saveState (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Plays one 64-sample block with a full-velocity note 60 and returns false at the first NaN or
// infinite sample on any channel.
bool rendersFinite (ProcessorHarness& host)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    const auto& out = host.process (64, midi);

    for (int ch = 0; ch < out.getNumChannels(); ++ch)
        for (int i = 0; i < out.getNumSamples(); ++i)
            if (! std::isfinite (out.getSample (ch, i)))
                return false;

    return true;
}

class UserPresetDocument : public testing::Test
{
protected:
    // Writes the valid preset and loads it before each test. baseline is therefore the state every
    // refused file must leave untouched and every reload of valid must reproduce.
    void SetUp() override
    {
        folder.createDirectory();
        ASSERT_TRUE (valid.replaceWithData (validPreset, std::strlen (validPreset)));
        ASSERT_TRUE (actions.loadUserPreset (valid));
        baseline = saveState (host.processor);
    }

    void TearDown() override { folder.deleteRecursively(); }

    // createTempFile only names an unused path; SetUp creates it as a folder and TearDown removes
    // it with its contents.
    const juce::File folder = juce::File::createTempFile ("lantern-user-presets");
    const juce::File valid = folder.getChildFile ("valid.xml");
    const juce::File hostile = folder.getChildFile ("hostile.xml");
    ProcessorHarness host;
    lantern::ui::EditorActions actions { host.processor };
    juce::MemoryBlock baseline;
};
} // namespace

TEST_F (UserPresetDocument, DeeplyNestedFilesAreRefusedByEveryReader)
{
    // Each depth is tried against three readers: the preset loader, the browser's document reader
    // and its list entry reader.
    for (const auto depth : { 5000, 50000 })
    {
        SCOPED_TRACE (depth);
        ASSERT_TRUE (hostile.replaceWithText (lantern::test::deeplyNestedDocument ("PARAMS", "PARAM", depth)));

        EXPECT_FALSE (actions.loadUserPreset (hostile));
        EXPECT_EQ (saveState (host.processor), baseline);

        EXPECT_EQ (lantern::ui::views::loadPresetDocument (hostile.getFullPathName()), nullptr);

        const auto entry = lantern::ui::views::readUserPresetEntry (hostile);
        // An unreadable file is still listed, under its file name without the extension and with
        // no tags.
        EXPECT_EQ (entry.displayName, "hostile") << "listed under its file name, unread";
        EXPECT_TRUE (entry.tags.isEmpty());

        // Reloading the valid file afterwards shows the processor still loads normally and reaches
        // the same state.
        ASSERT_TRUE (actions.loadUserPreset (valid));
        EXPECT_EQ (saveState (host.processor), baseline);
    }
}

TEST_F (UserPresetDocument, FuzzedFilesNeverReachTheAudioAndRefusalsChangeNothing)
{
    const auto validBytes = lantern::test::utf8Bytes (validPreset);
    auto files = lantern::test::damagedCopies (validBytes, 4114);
    for (auto& file : lantern::test::hostileDocuments (*juce::parseXML (validPreset)))
        files.push_back (std::move (file));

    for (const auto& file : files)
    {
        ASSERT_TRUE (hostile.replaceWithData (file.bytes.getData(), file.bytes.getSize()));
        const auto accepted = actions.loadUserPreset (hostile);
        // Every file, accepted or not, must leave the audio finite.
        ASSERT_TRUE (rendersFinite (host)) << file.what;

        // The root closes with the file's last byte: every cut leaves it open.
        if (file.cutLength >= 0)
        {
            EXPECT_FALSE (accepted) << file.what;
        }

        // Only a refusal is required to leave the state byte-identical; an accepted file may
        // change it.
        if (! accepted)
        {
            ASSERT_EQ (saveState (host.processor), baseline) << file.what;

        }

        // The valid reload must restore the baseline whatever the previous file did.
        ASSERT_TRUE (actions.loadUserPreset (valid)) << "after " << file.what;
        ASSERT_EQ (saveState (host.processor), baseline) << "after " << file.what;
    }
}
