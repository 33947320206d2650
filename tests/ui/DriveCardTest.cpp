/*
 * Builds a DriveCard over the fixture's processor at its 204 by 312 design size and checks its
 * knobs, its modulation routing registrations, its value texts, its layout, and the chip that
 * switches the drive off and dims the section. Each test changes a parameter, either through a
 * widget or through the harness, and then reads back the plain parameter value, the host log of
 * gesture events, or pixels of a snapshot. DriveThumbnailTest adds two helpers: one finds the
 * drawn curve in an image column, and the other predicts where the curve should be from
 * DriveThumbnail::transfer and the plot geometry.
 */
#include "ui/CardTestSupport.h"

#include "processor/ChoiceLists.h"
#include "ui/theme/Palette.h"
#include "ui/widgets/sound/DriveCard.h"
#include "wicker/widgets/InlineValueEditor.h"

#include <gtest/gtest.h>

// The drive card against a real processor: its knobs and chip edit the drive stage's parameters in
// host gestures, the thumbnail draws the transfer curve of "drive" and "driveMode" and edits the
// drive by drag and typed text.
namespace
{
using lantern::test::CardFixture;
using lantern::test::displayedText;
using lantern::test::HostLog;
using lantern::ui::widgets::DriveCard;
using lantern::ui::widgets::DriveThumbnail;
using DriveMode = lantern::dsp::DriveMode;
using wicker::widget_test::left;
using wicker::widget_test::mouseAt;
using wicker::widget_test::pump;

class DriveCardTest : public CardFixture
{
protected:
    DriveCardTest()
    {
        // Design size; every expected rectangle in the layout test assumes it.
        card.setSize (204, 312);
    }

    // Uses the fixture's harness and routing, which already exist because base classes are
    // constructed before members.
    DriveCard card { harness.processor.getValueTreeState(), harness.processor, routing };
};

TEST_F (DriveCardTest, KnobsEditTheirParametersInOneGestureAndFollowThemBack)
{
    // Each case holds a knob, its expected label, the parameter it edits, a plain value to set,
    // and whether the knob is shown in the card's starting state (mix and feedback are hidden).
    struct Case
    {
        wicker::widgets::Knob* knob;
        const char* label;
        const char* id;
        double value;
        bool visible;
    };

    const Case cases[] = {
        { &card.getAmountKnob(), "AMOUNT", "drive", 9.5, true },
        { &card.getModeKnob(), "MODE", "driveMode", 2.0, true },
        { &card.getMixKnob(), "MIX", "driveMix", 0.6, false },
        { &card.getFeedbackKnob(), "FDBK", "feedbackAmount", 0.3, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (c.knob->getLabel(), c.label);
        EXPECT_EQ (c.knob->isVisible(), c.visible);

        log.events.clear();
        // The value goes in through the knob as a gesture, so the log, cleared just above, must
        // hold exactly that parameter's gesture and nothing else.
        ASSERT_TRUE (wicker::widgets::setValueAsGesture (*c.knob, c.value));
        EXPECT_NEAR (plain (c.id), c.value, 1.0e-4);
        EXPECT_EQ (log.events, HostLog::gesture (c.id));

        // Then the other direction: an outside write of normalised 0 must move the knob to the
        // start of its travel.
        parameter (c.id).setValueNotifyingHost (0.0f);
        EXPECT_NEAR (c.knob->valueToProportionOfLength (c.knob->getValue()), 0.0, 1.0e-6);
    }
}

TEST_F (DriveCardTest, AmountAndFeedbackAreRoutableModeAndMixAreNot)
{
    // Pairs of component and modulation destination index that the card registered; mode and mix
    // must not appear.
    const auto registered = routedKnobs();

    const std::vector<std::pair<juce::Component*, int>> expected = {
        { &card.getAmountKnob(), modDestinationIndexFor ("drive") },
        { &card.getFeedbackKnob(), modDestinationIndexFor ("feedbackAmount") },
    };

    EXPECT_EQ (registered, expected);
    EXPECT_GE (expected[0].second, 1);
    EXPECT_GE (expected[1].second, 1);
}

TEST_F (DriveCardTest, ValueTexts)
{
    struct Case
    {
        wicker::widgets::Knob* knob;
        const char* id;
        float value;
        const char* text;
    };

    // Amount shows one decimal with dB (12.34 shows as 12.3 dB), mode shows its choice name, and
    // mix and feedback show whole percents of a 0..1 value (0.456 rounds to 46 %).
    const Case cases[] = {
        { &card.getAmountKnob(), "drive", 0.0f, "0.0 dB" },     { &card.getAmountKnob(), "drive", 12.34f, "12.3 dB" },
        { &card.getModeKnob(), "driveMode", 0.0f, "SOFT" },     { &card.getModeKnob(), "driveMode", 1.0f, "DIODE" },
        { &card.getModeKnob(), "driveMode", 2.0f, "FOLD" },     { &card.getMixKnob(), "driveMix", 0.456f, "46 %" },
        { &card.getFeedbackKnob(), "feedbackAmount", 1.0f, "100 %" },
    };

    for (const auto& c : cases)
    {
        harness.setParameter (c.id, c.value);
        EXPECT_EQ (displayedText (*c.knob), c.text) << c.id << " " << c.value;
    }
}

TEST_F (DriveCardTest, LayoutAtTheDesignSize)
{
    EXPECT_EQ (card.sectionTitle().getBounds(), juce::Rectangle<int> (20, 8, 138, 22));
    EXPECT_EQ (card.getThumbnail().getBounds(), juce::Rectangle<int> (16, 62, 172, 126));
    EXPECT_EQ (card.getModeKnob().getBounds(), juce::Rectangle<int> (26, 216, 44, 96));
    EXPECT_EQ (card.getAmountKnob().getBounds(), juce::Rectangle<int> (134, 216, 44, 96));
    EXPECT_EQ (card.getChip().getWidth(), 22);
    EXPECT_EQ (card.getChip().getBounds().getRight(), 184);

    // At zero size the layout must not keep stale bounds; the title collapses to an empty
    // rectangle.
    card.setSize (0, 0);
    EXPECT_TRUE (card.sectionTitle().getBounds().isEmpty());
}

TEST_F (DriveCardTest, ChipSwitchesTheDriveAndDimsTheSection)
{
    // The test relies on the starting mix being at least half, with the section enabled.
    ASSERT_GE (parameter ("driveMix").getValue(), 0.5f);
    EXPECT_TRUE (card.isSectionEnabled());

    log.events.clear();
    // The click must write driveMix to 0 in a single host gesture; pumping lets the asynchronous
    // updates reach the card.
    card.getChip().triggerClick();
    pump();

    EXPECT_EQ (parameter ("driveMix").getValue(), 0.0f);
    EXPECT_EQ (log.events, HostLog::gesture ("driveMix"));
    EXPECT_FALSE (card.isSectionEnabled());
    // Once the mix is zero, the dimming level is at least 0.42, and the thumbnail and both shown
    // knobs take that level as their alpha, within 0.005.
    EXPECT_GE (card.dimmingNow(), 0.42f);
    EXPECT_NEAR (card.getThumbnail().getAlpha(), card.dimmingNow(), 0.005f);
    EXPECT_NEAR (card.getModeKnob().getAlpha(), card.dimmingNow(), 0.005f);
    EXPECT_NEAR (card.getAmountKnob().getAlpha(), card.dimmingNow(), 0.005f);
    EXPECT_EQ (card.getMixKnob().getValue(), 0.0);

    // Automation back on lights the section again.
    parameter ("driveMix").setValueNotifyingHost (1.0f);
    // An outside write back to 1 re-enables the section after pumping, and the thumbnail returns
    // to full alpha.
    pump();
    EXPECT_TRUE (card.isSectionEnabled());
    EXPECT_NEAR (card.getThumbnail().getAlpha(), 1.0f, 0.005f);
}

// The thumbnail's plot is its bounds less 4 px; the curve maps +-2.2222 onto the plot's height.
class DriveThumbnailTest : public DriveCardTest
{
protected:
    DriveThumbnail& thumbnail() { return card.getThumbnail(); }

    // Writes a plain, unnormalised value through the harness rather than through a widget.
    void set (const juce::String& id, float plainValue) { harness.setParameter (id, plainValue); }

    // Row of the curve in the column: the pixel nearest the curve's colour.
    static int curveRow (const juce::Image& image, int x)
    {
        const auto ember = lantern::ui::palette::accentEmber;
        int best = -1;
        float bestDistance = 1.0e9f;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            const auto c = image.getPixelAt (x, y);
            // Uses the sum of absolute RGB differences, so the row closest to the curve colour
            // wins even where antialiasing blends the stroke into the background. Only a strictly
            // smaller distance replaces the best, so ties keep the topmost row.
            const auto d = (float) (std::abs (c.getRed() - ember.getRed()) + std::abs (c.getGreen() - ember.getGreen())
                                    + std::abs (c.getBlue() - ember.getBlue()));

            if (d < bestDistance)
            {
                bestDistance = d;
                best = y;
            }
        }

        // Stays -1 only for an image with no rows.
        return best;
    }

    // Where the curve should cross the column x for the given drive and mode.
    float expectedRow (int x, float gain, DriveMode mode)
    {
        // Plot area: the thumbnail's local bounds inset 4 px on every side.
        const auto plot = thumbnail().getLocalBounds().toFloat().reduced (4.0f);
        // t is the column's pixel centre as a 0..1 fraction across the plot; 2t - 1 then turns it
        // into a transfer input in -1..1.
        const auto t = (x + 0.5f - plot.getX()) / plot.getWidth();
        const auto v = juce::jlimit (-2.2222223f, 2.2222223f, DriveThumbnail::transfer (2.0f * t - 1.0f, gain, mode));
        // Maps v in [-2.2222, 2.2222] onto the plot from bottom to top. The factor 0.225 is 1 / (2
        // * 2.2222), so v = -2.2222 lands on the bottom edge, v = 2.2222 on the top edge, and v =
        // 0 at mid-height.
        return plot.getBottom() - (v + 2.2222223f) * 0.225f * plot.getHeight();
    }
};

TEST_F (DriveThumbnailTest, CurveFollowsDriveAndMode)
{
    struct Case
    {
        float dB;
        DriveMode mode;
    };

    // Spans unity and 24 dB soft drive, a moderate diode setting and a light fold.
    for (const auto& c : { Case { 0.0f, DriveMode::soft }, Case { 24.0f, DriveMode::soft }, Case { 12.0f, DriveMode::diode },
                           Case { 3.0f, DriveMode::fold } })
    {
        SCOPED_TRACE (juce::String (c.dB) + " dB, mode " + driveModeTable[(size_t) c.mode].id);
        set ("drive", c.dB);
        // The mode parameter takes the enum's integer as its plain value.
        set ("driveMode", (float) (int) c.mode);

        const auto image = wicker::widget_test::snapshot (thumbnail());
        // The transfer function takes linear gain, so the dB setting is converted here.
        const auto gain = juce::Decibels::decibelsToGain (c.dB);

        // Columns away from the ends, where the curve is not steep enough to smear across rows.
        for (int x : { 30, 60, 86, 110, 140 })
            EXPECT_NEAR ((float) curveRow (image, x), expectedRow (x, gain, c.mode), 2.0f) << "column " << x;
    }
}

TEST_F (DriveThumbnailTest, ZeroDriveInSoftModeIsTheDiagonal)
{
    set ("drive", 0.0f);
    set ("driveMode", 0.0f);

    const auto image = wicker::widget_test::snapshot (thumbnail());
    // At unity gain soft mode is the identity, so inputs -1 and 1 give v = -1 and v = 1. The 0.225
    // scale places these at (1.2222 * 0.225) 27.5 % and (3.2222 * 0.225) 72.5 % of the height.
    const auto plot = thumbnail().getLocalBounds().reduced (4);

    // From 27.5 % of the height at the left end to 72.5 % at the right (measured from the bottom).
    EXPECT_NEAR (curveRow (image, plot.getX() + 1), plot.getBottom() - 0.275f * plot.getHeight(), 2.0f);
    EXPECT_NEAR (curveRow (image, plot.getRight() - 2), plot.getBottom() - 0.725f * plot.getHeight(), 2.0f);

    // 96 inputs evenly spread from -1 to 1; each must come back unchanged.
    for (int i = 0; i < 96; ++i)
    {
        const auto x = 2.0f * (float) i / 95.0f - 1.0f;
        EXPECT_FLOAT_EQ (DriveThumbnail::transfer (x, 1.0f, DriveMode::soft), x);
    }
}

TEST_F (DriveThumbnailTest, TransferCurvesKeepTheirShape)
{
    // Soft and diode are odd-ish, monotonic and bounded; fold turns over at high drive.
    for (auto mode : { DriveMode::soft, DriveMode::diode })
        for (float gain : { 1.0f, 4.0f, 15.85f })
        {
            // Starts below any bounded output so that the first sample passes the non-decreasing
            // check.
            float previous = -10.0f;

            for (int i = 0; i < 96; ++i)
            {
                const auto v = DriveThumbnail::transfer (2.0f * (float) i / 95.0f - 1.0f, gain, mode);
                EXPECT_TRUE (std::isfinite (v));
                EXPECT_GE (v, previous - 1.0e-5f) << driveModeTable[(size_t) mode].id << " gain " << gain;
                EXPECT_LE (std::abs (v), 1.0001f);
                previous = v;
            }
        }

    // A gain of 15.85 is about 24 dB; at full input soft mode must saturate to 1.
    EXPECT_NEAR (DriveThumbnail::transfer (1.0f, 15.85f, DriveMode::soft), 1.0f, 1.0e-5f);
    // At unity gain fold is expected to equal 0.7 sin(x), checked here at x = 0.5.
    EXPECT_FLOAT_EQ (DriveThumbnail::transfer (0.5f, 1.0f, DriveMode::fold), 0.7f * std::sin (0.5f));

    int turns = 0;
    for (int i = 1; i < 95; ++i)
    {
        const auto at = [] (int k) { return DriveThumbnail::transfer (2.0f * (float) k / 95.0f - 1.0f, 15.85f, DriveMode::fold); };
        // A turn is a sign change between consecutive differences, which marks a local peak or
        // trough among the 96 samples.
        if ((at (i) - at (i - 1)) * (at (i + 1) - at (i)) < 0.0f)
            ++turns;
    }
    // More than ten turns shows that fold wraps over and over at high drive, unlike the monotonic
    // modes.
    EXPECT_GT (turns, 10);
}

TEST_F (DriveThumbnailTest, DraggingUpRaisesTheDriveInOneGesture)
{
    // Starts from a normalised drive of 0.25.
    parameter ("drive").setValueNotifyingHost (0.25f);
    log.events.clear();

    const juce::Point<float> from (80.0f, 110.0f);
    thumbnail().mouseDown (mouseAt (thumbnail(), from, left()));
    // A 100 px drag upward moves the normalised drive from 0.25 to 0.75; the later 400 px drag
    // overshoots, and the value holds at 1.
    thumbnail().mouseDrag (mouseAt (thumbnail(), from.translated (0.0f, -100.0f), left(), 1, from));
    EXPECT_NEAR (parameter ("drive").getValue(), 0.75f, 1.0e-5f);

    thumbnail().mouseDrag (mouseAt (thumbnail(), from.translated (0.0f, -400.0f), left(), 1, from));
    EXPECT_FLOAT_EQ (parameter ("drive").getValue(), 1.0f);
    thumbnail().mouseUp (mouseAt (thumbnail(), from.translated (0.0f, -400.0f), {}, 1, from));

    // Four events, starting with begin and ending with end: the press, both drags and the release
    // form one gesture.
    ASSERT_EQ (log.events.size(), 4u);
    EXPECT_EQ (log.events.front(), "begin drive");
    EXPECT_EQ (log.events.back(), "end drive");
}

TEST_F (DriveThumbnailTest, TypedValueIsWrittenInOneGesture)
{
    set ("drive", 3.0f);
    // A double-click opens the inline editor showing the current drive with one decimal and no
    // unit.
    thumbnail().mouseDoubleClick (mouseAt (thumbnail(), { 60.0f, 30.0f }, left(), 2));
    auto* editor = thumbnail().getInlineEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "3.0");
    // Inset from the 172 by 126 thumbnail by 4 px on each side horizontally and 6 px vertically.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (4, 6, 164, 114));

    log.events.clear();
    // Text with a unit suffix is accepted; Return commits it, and pumping lets the editor close.
    editor->setText ("12.5 dB");
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pump();

    EXPECT_EQ (thumbnail().getInlineEditor(), nullptr);
    EXPECT_NEAR (plain ("drive"), 12.5f, 1.0e-4f);
    EXPECT_EQ (log.events, HostLog::gesture ("drive"));

    // Out of range is clamped to the parameter's end.
    thumbnail().mouseDoubleClick (mouseAt (thumbnail(), { 60.0f, 30.0f }, left(), 2));
    thumbnail().getInlineEditor()->setText ("99");
    thumbnail().getInlineEditor()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pump();
    // 99 dB lies above the range, so the written value is 24, the top of the drive range.
    EXPECT_FLOAT_EQ (plain ("drive"), 24.0f);
}

TEST_F (DriveThumbnailTest, RejectedTextAndEscapeCloseWithoutAWrite)
{
    set ("drive", 6.0f);

    // Return with text that does not parse and Escape with text that does must both close the
    // editor without a write.
    for (const auto key : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
    {
        thumbnail().mouseDoubleClick (mouseAt (thumbnail(), { 60.0f, 30.0f }, left(), 2));
        auto* editor = thumbnail().getInlineEditor();
        ASSERT_NE (editor, nullptr);

        log.events.clear();
        // 18 would be a valid value, so the Escape case shows that cancelling discards even good
        // text.
        editor->setText (key == juce::KeyPress::returnKey ? "loud" : "18");
        editor->keyPressed (juce::KeyPress (key));
        pump();

        EXPECT_EQ (thumbnail().getInlineEditor(), nullptr);
        EXPECT_TRUE (log.events.empty());
        EXPECT_FLOAT_EQ (plain ("drive"), 6.0f);
    }
}
} // namespace
