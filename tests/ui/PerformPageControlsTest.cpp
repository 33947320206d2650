/*
 * Tests the perform-controls strip against a processor harness. Each test either moves a parameter
 * or some processor state and checks that the widgets follow, or works a widget and checks the
 * parameter, the gesture counts and the processor state. The fixture builds the harness's
 * processor first and then a PerformControls bound to it. Widgets catch up either through the
 * message pump or through an explicit timerCallback, so tests pump messages or call the timer
 * before they read widget state.
 */
#include "support/ProcessorHarness.h"
#include "ui/PerformPageTestSupport.h"
#include "ui/widgets/perform/PerformControls.h"
#include "wicker/MessagePump.h"
#include "wicker/typography/Typography.h"

#include <gtest/gtest.h>

namespace
{
using lantern::test::GestureCounter;
using lantern::test::ProcessorHarness;
using lantern::ui::widgets::PerformControls;

class PerformControlsTest : public testing::Test
{
protected:
    // The rectangles expected by the layout test assume this 1284 by 148 size.
    PerformControlsTest() { controls.setBounds (0, 0, 1284, 148); }

    // A real click: the button toggles itself first, then runs its handler.
    static void click (juce::Button& button)
    {
        button.triggerClick();
        // Pumping a few message rounds lets queued parameter writes and listener callbacks land
        // before the test reads any state.
        lantern::test::pumpMessages (5);
    }

    // Reads the parameter's raw value straight from the value tree state's atomic, so the check
    // does not go through any widget.
    float raw (const juce::String& id) { return harness.processor.getValueTreeState().getRawParameterValue (id)->load(); }

    ProcessorHarness harness;
    // Declared after the harness, so it is built after the processor it binds to and destroyed
    // before it.
    PerformControls controls { harness.processor };
};

TEST_F (PerformControlsTest, ChoiceBoxesFollowAndWriteTheirParameters)
{
    // Each case holds a box, its parameter id, the expected item count and a non-zero index to
    // set, so the later selection of the first item is a real change.
    struct Case
    {
        juce::ComboBox& box;
        const char* parameter;
        int items;
        int index;
    };

    const Case cases[] = {
        { controls.getKeyRootBox(), "keyRoot", 12, 9 },
        { controls.getKeyScaleBox(), "keyScale", 12, 11 },
        { controls.getArpModeBox(), "arpMode", 5, 4 },
        { controls.getArpRateBox(), "arpRate", 7, 3 },
        { controls.getReleaseModeBox(), "holdReleaseMode", 3, 2 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.box.getNumItems(), c.items) << c.parameter;
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (harness.processor.getValueTreeState().getParameter (c.parameter));
        ASSERT_NE (choice, nullptr);
        EXPECT_EQ (choice->choices.size(), c.items) << c.parameter << ": one item per choice";

        // The parameter takes the choice index as a float, and box ids are one-based. For keyRoot,
        // index 9 must show as selected id 10.
        harness.setParameter (c.parameter, (float) c.index);
        lantern::test::pumpMessages (5);
        EXPECT_EQ (c.box.getSelectedId(), c.index + 1) << c.parameter;

        GestureCounter gestures (harness.processor);
        // Selecting id 1 must write choice index 0 and wrap that write in exactly one begin/end
        // gesture pair.
        c.box.setSelectedId (1, juce::sendNotificationSync);
        lantern::test::pumpMessages (5);
        EXPECT_EQ (choice->getIndex(), 0) << c.parameter;
        EXPECT_EQ (gestures[c.parameter].begins, 1) << c.parameter;
        EXPECT_EQ (gestures[c.parameter].ends, 1) << c.parameter;
    }

    // Spot-checks item text at zero-based positions in two of the boxes.
    EXPECT_EQ (controls.getKeyScaleBox().getItemText (3), "harm minor");
    EXPECT_EQ (controls.getArpRateBox().getItemText (1), "1/4t");
}

TEST_F (PerformControlsTest, VoiceChipsAreBoundAndFormatted)
{
    // A raw octave of 3 shows "+1" and 0 shows "-2", so the text is the index minus 2 with an
    // explicit sign.
    harness.setParameter ("octave", 3.0f);
    lantern::test::pumpMessages (5);
    EXPECT_EQ (controls.octaveText(), "+1");
    EXPECT_EQ (controls.getOctaveChip().getValueText(), "+1");

    harness.setParameter ("octave", 0.0f);
    // No pump runs before this check, so octaveText must read the parameter itself rather than the
    // chip.
    EXPECT_EQ (controls.octaveText(), "-2");

    // Glide time is in seconds, and 0.25 must show as 250 ms.
    harness.setParameter ("glideTime", 0.25f);
    lantern::test::pumpMessages (5);
    EXPECT_EQ (controls.getGlideChip().getValueText(), "250 ms");

    harness.setParameter ("legato", 1.0f);
    lantern::test::pumpMessages (5);
    EXPECT_TRUE (controls.getLegatoChip().getToggleState());

    struct Case
    {
        double seconds;
        const char* text;
    };

    // Below one second the text rounds to whole milliseconds: 0.0004 gives 0 and 0.9994 gives 999.
    // From 1.0 on it shows seconds with two decimals.
    const Case cases[] = { { 0.0, "0 ms" }, { 0.0004, "0 ms" }, { 0.25, "250 ms" }, { 0.9994, "999 ms" },
                           { 1.0, "1.00 s" }, { 1.5, "1.50 s" }, { 2.0, "2.00 s" } };

    for (const auto& c : cases)
        EXPECT_EQ (PerformControls::formatGlideTime (c.seconds), c.text) << c.seconds;
}

TEST_F (PerformControlsTest, ModeTabsActAsOneRadioGroupAndWriteOnlyChanges)
{
    // Per the status texts, modes 0, 1 and 2 are Off, Seq and Arp. refreshTransportState syncs the
    // tabs to Off before the first click.
    harness.setParameter ("performMode", 0.0f);
    controls.refreshTransportState();

    GestureCounter gestures (harness.processor);
    click (controls.getArpTab());
    EXPECT_EQ ((int) raw ("performMode"), 2);
    EXPECT_EQ (gestures["performMode"].begins, 1);
    EXPECT_EQ (gestures["performMode"].ends, 1);
    EXPECT_FALSE (controls.getOffTab().getToggleState());
    EXPECT_FALSE (controls.getSeqTab().getToggleState());
    EXPECT_TRUE (controls.getArpTab().getToggleState());

    // The first click moves to Seq. Clearing the counter afterwards makes the second click on the
    // already lit tab count on its own.
    click (controls.getSeqTab());
    gestures.clear();
    // triggerClick toggles the lit radio tab off, so the controls must light it again and write no
    // change.
    click (controls.getSeqTab());
    EXPECT_EQ ((int) raw ("performMode"), 1);
    EXPECT_EQ (gestures["performMode"].begins, 0) << "clicking the lit tab sends nothing";
    EXPECT_EQ (gestures["performMode"].changes, 0);
    EXPECT_TRUE (controls.getSeqTab().getToggleState()) << "and the tab is lit again";
    EXPECT_EQ (controls.statusText(), "Seq - pattern follows held notes");

    click (controls.getOffTab());
    EXPECT_EQ (controls.statusText(), "Off - play the synth directly");
}

TEST_F (PerformControlsTest, RetriggerIsOnlyEnabledForTheSequencerButAlwaysShowsItsValue)
{
    // Retrigger is on while the mode is Arp, so the tab must be disabled yet still show on.
    harness.setParameter ("seqRetrigger", 1.0f);
    harness.setParameter ("performMode", 2.0f);
    // Calling the timer directly applies the new mode without waiting for a real tick.
    controls.timerCallback();
    EXPECT_FALSE (controls.getRetrigTab().isEnabled());
    EXPECT_TRUE (controls.getRetrigTab().getToggleState());

    harness.setParameter ("performMode", 1.0f);
    controls.timerCallback();
    ASSERT_TRUE (controls.getRetrigTab().isEnabled());

    GestureCounter gestures (harness.processor);
    // In Seq mode the click flips seqRetrigger from 1 to 0 inside one gesture.
    click (controls.getRetrigTab());
    EXPECT_EQ (raw ("seqRetrigger"), 0.0f);
    EXPECT_EQ (gestures["seqRetrigger"].begins, 1);
    EXPECT_EQ (gestures["seqRetrigger"].ends, 1);
    EXPECT_FALSE (controls.getRetrigTab().getToggleState());
}

TEST_F (PerformControlsTest, HoldTabLatchesThroughTheProcessorAndFollowsIt)
{
    // Hold is the processor's holdActive flag rather than a parameter.
    click (controls.getHoldTab());
    EXPECT_TRUE (harness.processor.holdActive.load());

    // A held note stays held while the latch is on, and the release of the latch lets it go.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 10);
    // The note turns on at sample 0 and off at sample 10 within one 64-sample block, so only the
    // latch keeps it held.
    harness.process (64, midi);
    EXPECT_TRUE (harness.processor.isNoteHeld (60));

    click (controls.getHoldTab());
    EXPECT_FALSE (harness.processor.holdActive.load());
    // An empty block after the latch is released is enough to drop the note.
    harness.process (64);
    EXPECT_FALSE (harness.processor.isNoteHeld (60));

    // Setting hold directly on the processor leaves the tab unchanged until the next timer tick.
    // The flag is cleared again at the end.
    harness.processor.setHold (true);
    EXPECT_FALSE (controls.getHoldTab().getToggleState());
    controls.timerCallback();
    EXPECT_TRUE (controls.getHoldTab().getToggleState()) << "hold set elsewhere shows within one tick";
    harness.processor.setHold (false);
}

TEST_F (PerformControlsTest, PreviewLoopTabStartsTheLoopAndFollowsItFromElsewhere)
{
    // The play tab toggles the processor's preview loop. Button text and status update only on a
    // timer tick.
    click (controls.getPlayTab());
    EXPECT_TRUE (harness.processor.isPreviewLoopOn());
    controls.timerCallback();
    EXPECT_EQ (controls.getPlayTab().getButtonText(), "STOP LOOP");
    EXPECT_EQ (controls.statusText(), "Preview loop running");

    click (controls.getPlayTab());
    EXPECT_FALSE (harness.processor.isPreviewLoopOn());
    controls.timerCallback();
    EXPECT_EQ (controls.getPlayTab().getButtonText(), "PREVIEW LOOP");

    // A loop started outside the controls is picked up on the next tick.
    harness.processor.setPreviewLoop (true);
    controls.timerCallback();
    EXPECT_TRUE (controls.getPlayTab().getToggleState());
    EXPECT_EQ (controls.getPlayTab().getButtonText(), "STOP LOOP");
    harness.processor.setPreviewLoop (false);
}

TEST (PerformLegatoChip, HoldsItsCaptionEitherStateAndItsSwitch)
{
    using wicker::typography::TextStyle;
    // Measures text in the font of a typography style. The chip must fit the LEGATO caption, the
    // wider of "OFF" and "ON", the paddings and the switch.
    const auto width = [] (TextStyle style, const char* text) { return wicker::typography::font (style).getStringWidthFloat (text); };

    // Inside the chip: 8 px paddings at both ends and between caption and value, a 26 px switch.
    for (const auto* state : { "OFF", "ON" })
        EXPECT_GE ((float) PerformControls::legatoChipWidth(), 8.0f + width (TextStyle::chip, "LEGATO") + 8.0f + width (TextStyle::value, state) + 26.0f + 8.0f)
            << state;
}

TEST_F (PerformControlsTest, LaysOutTwoCaptionedRowsOnTheControlGrid)
{
    // The legato chip is as wide as its caption, "OFF" and its switch need; what follows it on the
    // first row moves right by what it grew.
    const auto legato = PerformControls::legatoChipWidth();
    // grow is how far the legato chip exceeds a 96 px base, and everything to its right shifts by
    // that much. For a 120 px chip, grow is 24 and the play tab sits at x 344.
    const auto grow = legato - 96;
    // The first row sits at y 26, below a 22 px caption with a 4 px gap, and is 44 px high.
    EXPECT_EQ (controls.getOctaveChip().getBounds(), juce::Rectangle<int> (0, 26, 96, 44));
    EXPECT_EQ (controls.getLegatoChip().getBounds(), juce::Rectangle<int> (208, 26, legato, 44));
    // The voice caption spans from the octave chip to the right edge of the legato chip.
    EXPECT_EQ (controls.getVoiceCaption(), juce::Rectangle<int> (0, 0, 208 + legato, 22));
    EXPECT_EQ (controls.getPlayTab().getBounds(), juce::Rectangle<int> (320 + grow, 26, 96, 44));
    EXPECT_EQ (controls.getArpTab().getBounds(), juce::Rectangle<int> (640 + grow, 26, 44, 44));
    EXPECT_EQ (controls.getRetrigTab().getBounds(), juce::Rectangle<int> (700 + grow, 26, 96, 44));
    EXPECT_EQ (controls.getReleaseModeBox().getBounds(), juce::Rectangle<int> (804 + grow, 26, 148, 44));
    // The status area is pinned to the right edge: 1084 + 200 = 1284.
    EXPECT_EQ (controls.getStatusArea(), juce::Rectangle<int> (1084, 0, 200, 22));

    // "ON RELEASE" names the box below it, clear of the retrigger tab.
    const auto release = controls.getReleaseModeBox().getBounds();
    EXPECT_EQ (controls.getReleaseCaption(), juce::Rectangle<int> (release.getX(), 0, release.getWidth(), 22));
    EXPECT_GE (controls.getReleaseCaption().getX(), controls.getRetrigTab().getRight());

    // The lower row sits at y 104. Boxes pack from the left with gaps of 8, 16 and 8: 96 + 8 =
    // 104, 252 + 16 = 268, 416 + 8 = 424.
    EXPECT_EQ (controls.getKeyRootBox().getBounds(), juce::Rectangle<int> (0, 104, 96, 44));
    EXPECT_EQ (controls.getKeyScaleBox().getBounds(), juce::Rectangle<int> (104, 104, 148, 44));
    EXPECT_EQ (controls.getArpModeBox().getBounds(), juce::Rectangle<int> (268, 104, 148, 44));
    EXPECT_EQ (controls.getArpRateBox().getBounds(), juce::Rectangle<int> (424, 104, 96, 44));

    // Too little room leaves the lower row empty rather than overlapping.
    controls.setSize (400, 60);
    // At 400 by 60 the lower row has no room, so its boxes get empty bounds while the first row
    // stays within the width.
    EXPECT_TRUE (controls.getKeyRootBox().getBounds().isEmpty());
    EXPECT_LE (controls.getHoldTab().getRight(), 400);
}
} // namespace
