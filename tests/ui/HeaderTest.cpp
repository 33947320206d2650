/*
 * Checks the editor header. The tests cover its static gain and tempo formatters, the fixed row
 * layout of its children at 1284 px width, the callbacks its buttons fire, accessibility names and
 * tooltips, the level meter floor, and how the tempo chip follows the lfo1Sync parameter and the
 * tempo the processor saw in its last block. The fixture holds a ProcessorHarness and a Header
 * bound to its processor. Because header is declared after host, it is built from a live processor
 * and destroyed first. Click results are checked only after pumping messages.
 */
#include "support/ProcessorHarness.h"
#include "ui/Header.h"
#include "wicker/MessagePump.h"

namespace
{
using lantern::ui::Header;

class HeaderTest : public testing::Test
{
protected:
    // With height 82 and children 44 high, (82 - 44) / 2 = 19 puts every child at y 19, vertically
    // centred.
    HeaderTest() { header.setBounds (0, 0, 1284, 82); }

    // Converts a choice index to the parameter's 0 to 1 value and sets it with host notification,
    // as automation would. On a missing parameter, the ASSERT only leaves this helper.
    void setSync (int index)
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (host.processor.getValueTreeState().getParameter ("lfo1Sync"));
        ASSERT_NE (choice, nullptr);
        choice->setValueNotifyingHost (choice->convertTo0to1 ((float) index));
    }

    lantern::test::ProcessorHarness host;
    Header header { host.processor };
};
} // namespace

// -59.5 and -90 both give the floor text, while -59.4 still prints. -0.0 prints without a sign,
// 3.0 gets no plus, and -6.26 rounds to one decimal as -6.3.
TEST (HeaderTexts, MasterGainFloorsToMinusInfinityAndHasNoPlusSign)
{
    struct Case { double dB; const char* text; };
    const Case cases[] = {
        { -59.5, "\xe2\x88\x92\xe2\x88\x9e dB" },
        { -90.0, "\xe2\x88\x92\xe2\x88\x9e dB" },
        { -59.4, "-59.4 dB" },
        { 0.0, "0.0 dB" },
        { -0.0, "0.0 dB" },
        { 3.0, "3.0 dB" },
        { -6.26, "-6.3 dB" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Header::formatMasterGain (c.dB), juce::String (juce::CharPointer_UTF8 (c.text))) << c.dB;
}

// 99.99 is formatted with one decimal, like juce::String (99.99, 1). 120.0 and 128.5 must match
// juce::String's default double conversion.
TEST (HeaderTexts, TempoHasOneDecimalBelowAHundredOnly)
{
    EXPECT_EQ (Header::formatTempo (95.5), "95.5");
    EXPECT_EQ (Header::formatTempo (99.99), juce::String (99.99, 1));
    EXPECT_EQ (Header::formatTempo (120.0), juce::String (120.0));
    EXPECT_EQ (Header::formatTempo (128.5), juce::String (128.5));
}

// Columns run with 12 px gaps: the menu ends at 160 + 44 = 204 and the navigator starts at 216.
// The master chip ends at 1260, then an 8 px gap leaves the 16 px meter ending at 1268 + 16 =
// 1284, the header's right edge.
TEST_F (HeaderTest, ChildrenSitOnOneRowAtTheirColumns)
{
    struct Case { juce::Component* child; int x, width; };
    const Case cases[] = {
        { &header.getMenuButton(), 160, 44 },  { &header.presetNavigator, 216, 528 },
        { &header.getCompareButton(), 756, 96 }, { &header.getSoundButton(), 864, 96 },
        { &header.getTempoChip(), 972, 96 },   { &header.getMasterChip(), 1080, 180 },
        { &header.getLevelMeter(), 1268, 16 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.child->getBounds(), juce::Rectangle<int> (c.x, 19, c.width, 44)) << c.child->getName();
}

TEST_F (HeaderTest, ButtonsReportTheirIntentAndPassThemselves)
{
    juce::StringArray calls;
    juce::Component* anchor = nullptr;

    header.onPrevious = [&] { calls.add ("previous"); };
    header.onNext = [&] { calls.add ("next"); };
    header.onBrowse = [&] { calls.add ("browse"); };
    header.onMenu = [&] { calls.add ("menu"); };
    header.onCompare = [&] (juce::Component& c) { calls.add ("compare"); anchor = &c; };

    header.presetNavigator.getPreviousButton().triggerClick();
    header.presetNavigator.getNextButton().triggerClick();
    header.presetNavigator.getBrowseButton().triggerClick();
    header.getMenuButton().triggerClick();
    header.getCompareButton().triggerClick();
    // No callback set: a click does nothing.
    header.getSoundButton().triggerClick();
    // Waits for the five expected calls. The extra pump gives a stray call from the unset sound
    // button time to arrive, so it would show in the joined string.
    lantern::test::pumpUntil ([&] { return calls.size() >= 5; }, 1000);
    lantern::test::pumpMessages (20);

    EXPECT_EQ (calls.joinIntoString (","), "previous,next,browse,menu,compare");
    EXPECT_EQ (anchor, &header.getCompareButton());

    // Assigned after the first click, so this shows the button reads its callback at click time.
    header.onSoundActions = [&] (juce::Component& c) { anchor = &c; };
    header.getSoundButton().triggerClick();
    lantern::test::pumpUntil ([&] { return anchor == &header.getSoundButton(); }, 1000);
    EXPECT_EQ (anchor, &header.getSoundButton());
}

TEST_F (HeaderTest, MenuButtonIsNamedForAssistiveTechnology)
{
    EXPECT_EQ (header.getMenuButton().getName(), "menu");
    EXPECT_EQ (header.getMenuButton().getTitle(), "Workflow & settings");
    EXPECT_EQ (header.getMenuButton().getTooltip(), "Workflow menu");
    EXPECT_EQ (header.getCompareButton().getTooltip(), "Compare snapshots");
    EXPECT_EQ (header.getSoundButton().getTooltip(), "Sound and preset actions");
    EXPECT_EQ (header.getMasterChip().getTooltip(), "Master output");
}

// Sync index 0 leaves the chip enabled and showing the lfoSyncBpm parameter. Index 1 disables it
// and switches to the host tempo.
TEST_F (HeaderTest, TempoChipFollowsTheLfoSyncSwitch)
{
    host.setParameter ("lfoSyncBpm", 95.5f);
    setSync (0);
    header.refreshTempo();
    EXPECT_TRUE (header.getTempoChip().isEnabled());
    EXPECT_EQ (header.getTempoChip().getTooltip(), "Modulation tempo");
    EXPECT_EQ (header.getTempoChip().getValueText(), "95.5");

    // Synced without a play head: the stored tempo, fixed at the refresh.
    setSync (1);
    header.refreshTempo();
    EXPECT_FALSE (header.getTempoChip().isEnabled());
    EXPECT_EQ (header.getTempoChip().getTooltip(), "Host tempo");
    EXPECT_EQ (header.getTempoChip().getValueText(), "95.5");

    // With a host tempo, the one the last block saw.
    lantern::test::TestPlayHead playHead;
    playHead.info.setBpm (140.0);
    host.processor.setPlayHead (&playHead);
    // One block lets the processor read the play head and publish its 140 BPM tempo for the
    // header.
    host.process (64);
    header.refreshTempo();
    EXPECT_EQ (header.getTempoChip().getValueText(), Header::formatTempo (140.0));

    // A position without a tempo falls back to the parameter.
    playHead.info.setBpm (juce::nullopt);
    host.process (64);
    header.refreshTempo();
    EXPECT_EQ (header.getTempoChip().getValueText(), "95.5");
    // Cleared before the local play head goes out of scope, so the processor is not left pointing
    // at it.
    host.processor.setPlayHead (nullptr);
}

// The host's play head is valid only inside a process call: the header shows the tempo the
// processor published from its last block and never asks the play head itself.
TEST_F (HeaderTest, SyncedTempoComesFromTheLastBlockNotThePlayHead)
{
    // Counts getPosition calls made on the message thread outside a block. The insideProcess flag
    // excludes the calls the processor makes during host.process, which the test runs on its own
    // thread.
    struct CountingPlayHead final : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            if (juce::MessageManager::existsAndIsCurrentThread() && ! insideProcess)
                ++messageThreadCalls;

            return info;
        }

        PositionInfo info;
        bool insideProcess = false;
        // Mutable because getPosition is const.
        mutable int messageThreadCalls = 0;
    };

    CountingPlayHead playHead;
    playHead.info.setBpm (133.0);
    host.processor.setPlayHead (&playHead);
    setSync (1);

    playHead.insideProcess = true;
    host.process (64);
    playHead.insideProcess = false;

    // The host moves on without a block in between: the display keeps the tempo the block saw.
    playHead.info.setBpm (90.0);

    // Three refreshes stand in for timer ticks; none of them may read the play head.
    for (int tick = 0; tick < 3; ++tick)
        header.refreshTempo();

    lantern::test::pumpMessages (20);
    EXPECT_EQ (header.getTempoChip().getValueText(), Header::formatTempo (133.0));
    EXPECT_EQ (playHead.messageThreadCalls, 0);
    host.processor.setPlayHead (nullptr);
}

// Only setSync is called, never refreshTempo, so the chip has to react to the parameter change
// through queued messages.
TEST_F (HeaderTest, AutomatingTheSyncSwitchUpdatesTheChipWithoutATick)
{
    setSync (0);
    lantern::test::pumpMessages (20);
    ASSERT_TRUE (header.getTempoChip().isEnabled());

    setSync (1);
    EXPECT_TRUE (lantern::test::pumpUntil ([&] { return ! header.getTempoChip().isEnabled(); }, 1000));
    EXPECT_EQ (header.getTempoChip().getTooltip(), "Host tempo");
}

TEST_F (HeaderTest, ForwardsPositionNameAndLevel)
{
    // Index 0 with count 0 is shown as position 1 of 1.
    header.setPresetPosition (0, 0);
    EXPECT_EQ (header.presetNavigator.getPositionIndex(), 1);
    EXPECT_EQ (header.presetNavigator.getPositionCount(), 1);

    // The true flag marks unsaved changes, which the displayed name shows with a trailing " *".
    header.setPresetName ("Glass Bass", true);
    EXPECT_EQ (header.presetNavigator.getPresetName(), "Glass Bass");
    EXPECT_EQ (header.presetNavigator.displayedName(), "Glass Bass *");

    // -200 dB is clamped to the meter's -120 dB floor, while -12 dB passes through unchanged.
    header.setOutputLevelDb (-200.0f);
    EXPECT_FLOAT_EQ (header.getLevelMeter().getTargetDb(), -120.0f);
    header.setOutputLevelDb (-12.0f);
    EXPECT_FLOAT_EQ (header.getLevelMeter().getTargetDb(), -12.0f);
}
