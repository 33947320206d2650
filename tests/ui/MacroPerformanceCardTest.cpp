/*
 * Drives a performance card for macro 1 through mouse events, label edits and button callbacks,
 * and checks what reaches the processor's parameters and gesture counts. The fixture clears all
 * eight of macro 1's targets and sizes the card 306 by 193. The assign helper writes a target's
 * destination and depth and then refreshes the card, and the checks that follow rely on that
 * refresh. A second fixture paints the standalone macro ring into an image in pure colours, so
 * that the pixels of each part can be counted.
 */
#include "support/ProcessorHarness.h"
#include "ui/PerformPageTestSupport.h"
#include "ui/widgets/perform/MacroPerformanceCard.h"
#include "ui/widgets/perform/MacroRing.h"
#include "ui/theme/BuiltInThemes.h"
#include "ui/theme/Palette.h"
#include "ui/theme/ThemeApplication.h"
#include "ui/theme/ThemePublishing.h"
#include "ThemeStateGuard.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace
{
using lantern::test::GestureCounter;
using lantern::test::ProcessorHarness;
using lantern::ui::widgets::MacroPerformanceCard;

class MacroCardTest : public testing::Test
{
protected:
    MacroCardTest()
    {
        clearTargets (1);
        card.setBounds (0, 0, 306, 193);
    }

    // Takes the 1-based macro number used in parameter IDs and zeroes both destination and depth
    // of targets 1 to 8.
    void clearTargets (int macro)
    {
        for (int t = 1; t <= 8; ++t)
        {
            harness.setParameter ("macro" + juce::String (macro) + "Target" + juce::String (t) + "Dest", 0.0f);
            harness.setParameter ("macro" + juce::String (macro) + "Target" + juce::String (t) + "Depth", 0.0f);
        }
    }

    void assign (int target, int destination, float depth)
    {
        harness.setParameter ("macro1Target" + juce::String (target) + "Dest", (float) destination);
        harness.setParameter ("macro1Target" + juce::String (target) + "Depth", depth);
        card.refresh();
    }

    // Reads the parameter straight from the value tree state, bypassing the card.
    float raw (const juce::String& id) { return harness.processor.getValueTreeState().getRawParameterValue (id)->load(); }

    ProcessorHarness harness;
    // Index 0 is zero-based and works on the macro1 parameters.
    MacroPerformanceCard card { harness.processor, 0 };
};

TEST_F (MacroCardTest, DraggingTheRingWritesTheMacroValueInsideOneGesture)
{
    struct Case
    {
        int shift;
        float pixels;
        float expected;
    };

    // Without shift, 210 px of upward drag covers the whole 0 to 1 range, and 400 px is clamped at
    // 1. Shift halves the rate, so 210 px reaches only 0.5.
    const Case cases[] = {
        { 0, 210.0f, 1.0f },
        { 0, 400.0f, 1.0f }, // stops at the top
        { juce::ModifierKeys::shiftModifier, 210.0f, 0.5f },
        { 0, 105.0f, 0.5f },
    };

    for (const auto& c : cases)
    {
        // Each case starts from zero, and the counter is made after the reset so only this drag's
        // gestures are counted.
        harness.processor.setMacroValue (0, 0.0f, 1);
        card.refresh();
        GestureCounter gestures (harness.processor);
        const auto centre = card.knobArea().getCentre().toFloat();

        card.mouseDown (lantern::test::mouseAt (card, centre, lantern::test::leftButton (c.shift)));
        EXPECT_TRUE (card.isDraggingValue());
        // The border thickens to 1.5 while dragging and returns to 1.0 after release.
        EXPECT_FLOAT_EQ (card.borderThickness(), 1.5f);
        // Negative y is upward; the last argument is the press position the drag is measured from.
        card.mouseDrag (lantern::test::mouseAt (card, centre.translated (0.0f, -c.pixels), lantern::test::leftButton (c.shift), 1, centre));
        card.mouseUp (lantern::test::mouseAt (card, centre.translated (0.0f, -c.pixels), juce::ModifierKeys (c.shift), 1, centre));

        EXPECT_NEAR (harness.processor.getMacroValue (0), c.expected, 1.0e-5f) << c.pixels;
        EXPECT_NEAR (raw ("macro1Value"), c.expected, 1.0e-5f);
        EXPECT_EQ (gestures["macro1Value"].begins, 1);
        EXPECT_EQ (gestures["macro1Value"].ends, 1);
        EXPECT_FALSE (card.isDraggingValue());
        EXPECT_FLOAT_EQ (card.borderThickness(), 1.0f);
    }
}

TEST_F (MacroCardTest, DraggingADepthTrackWritesTheSignedDepthOfThatTarget)
{
    // Targets 2 and 5 are the only assigned ones, so they appear as bars 0 and 1.
    assign (2, 1, 0.0f);
    assign (5, 2, 0.0f);

    struct Case
    {
        int bar;
        const char* parameter;
        float pixels;
        float expected;
        const char* text;
    };

    // Cases run in order on one card, so each drag starts from the depth the previous one left, at
    // 120 px per unit. So +120 from 0 gives 1, and -240 from 1 gives -1. On bar 1, -120 from 0
    // gives -1, then +90 gives -0.25.
    const Case cases[] = {
        { 0, "macro1Target2Depth", 120.0f, 1.0f, "+100%" },
        { 0, "macro1Target2Depth", -240.0f, -1.0f, "-100%" },
        { 1, "macro1Target5Depth", -120.0f, -1.0f, "-100%" },
        { 1, "macro1Target5Depth", 90.0f, -0.25f, "-25%" },
    };

    for (const auto& c : cases)
    {
        GestureCounter gestures (harness.processor);
        const auto track = card.targetTrackBounds (c.bar).getCentre().toFloat();
        lantern::test::dragThrough (card, track, { track.translated (c.pixels, 0.0f) });

        EXPECT_NEAR (raw (c.parameter), c.expected, 1.0e-5f) << c.parameter << " " << c.pixels;
        EXPECT_EQ (gestures[c.parameter].begins, 1);
        EXPECT_EQ (gestures[c.parameter].ends, 1);
        EXPECT_EQ (gestures["macro1Value"].changes, 0) << "a depth drag leaves the value alone";
        EXPECT_EQ (card.getDraggedTarget(), -1);
        EXPECT_EQ (MacroPerformanceCard::depthText (raw (c.parameter)), c.text);
    }

    // Depths show as whole percentages, signed when positive; 0.004 rounds to an unsigned 0%.
    EXPECT_EQ (MacroPerformanceCard::depthText (0.0f), "0%");
    EXPECT_EQ (MacroPerformanceCard::depthText (0.004f), "0%");
    EXPECT_EQ (MacroPerformanceCard::depthText (0.35f), "+35%");
}

TEST_F (MacroCardTest, ShowsOnlyTheFirstFourAssignedTargetsAndHitsNoOther)
{
    // Targets 3 and 6 stay clear, so the first four assigned are targets 1, 2, 4 and 5, zero-based
    // 0, 1, 3 and 4.
    const int assigned[] = { 1, 2, 4, 5, 7, 8 };

    for (auto t : assigned)
        assign (t, t, 0.5f);

    std::set<int> hit;

    // Every pixel is tested, so a stray hit region for targets 7 or 8 anywhere on the card would
    // show up.
    for (int y = 0; y < card.getHeight(); ++y)
        for (int x = 0; x < card.getWidth(); ++x)
            if (const auto index = card.targetIndexAt ({ x, y }); index >= 0)
                hit.insert (index);

    EXPECT_EQ (hit, (std::set<int> { 0, 1, 3, 4 })) << "targets 7 and 8 are not shown";

    for (int bar = 0; bar < 4; ++bar)
        EXPECT_TRUE (card.targetColumn().contains (card.targetBarBounds (bar))) << bar;
}

TEST_F (MacroCardTest, DoubleClickOnTheRingReturnsToZeroInOneGestureAndElsewhereDoesNothing)
{
    assign (1, 3, 0.6f);
    harness.processor.setMacroValue (0, 0.7f, 1);
    card.refresh();

    GestureCounter gestures (harness.processor);
    const auto track = card.targetTrackBounds (0).getCentre().toFloat();
    // On a depth track a double click changes neither value nor depth and begins no gesture.
    card.mouseDoubleClick (lantern::test::mouseAt (card, track, lantern::test::leftButton(), 2));
    EXPECT_FLOAT_EQ (harness.processor.getMacroValue (0), 0.7f);
    EXPECT_NEAR (raw ("macro1Target1Depth"), 0.6f, 1.0e-5f);
    EXPECT_EQ (gestures.totalBegins(), 0);

    // On the ring the value returns to zero inside exactly one begin/end pair.
    card.mouseDoubleClick (lantern::test::mouseAt (card, card.knobArea().getCentre().toFloat(), lantern::test::leftButton(), 2));
    EXPECT_FLOAT_EQ (harness.processor.getMacroValue (0), 0.0f);
    EXPECT_FLOAT_EQ (raw ("macro1Value"), 0.0f);
    EXPECT_EQ (gestures["macro1Value"].begins, 1);
    EXPECT_EQ (gestures["macro1Value"].ends, 1);
}

TEST_F (MacroCardTest, NameEditsAreTrimmedAndAnEmptyNameShowsTheMacroNumber)
{
    auto& label = card.getNameLabel();

    label.setText ("  Grit  ", juce::sendNotificationSync);
    EXPECT_EQ (harness.processor.getMacroName (0), "Grit");

    // A whitespace-only name trims to empty, and after a refresh the label falls back to M plus
    // the 1-based macro number.
    label.setText ("   ", juce::sendNotificationSync);
    EXPECT_EQ (harness.processor.getMacroName (0), "");
    card.refresh();
    EXPECT_EQ (label.getText(), "M1");

    harness.processor.setMacroName (0, "Bloom");
    card.refresh();
    EXPECT_EQ (label.getText(), "Bloom");
    EXPECT_EQ (harness.processor.getMacroName (0), "Bloom") << "refreshing never renames";
}

TEST_F (MacroCardTest, DiceMovesTheValueWithinTheVariationAmount)
{
    card.setVariationAmount (0.15f);

    // Forty rounds because the dice are random. From 0.5 the value stays within 0.15 either way,
    // and from 0 it stays between 0 and 0.15 without going below zero.
    for (int i = 0; i < 40; ++i)
    {
        harness.processor.setMacroValue (0, 0.5f, 1);
        card.getDiceButton().onClick();
        EXPECT_LE (std::abs (harness.processor.getMacroValue (0) - 0.5f), 0.15f + 1.0e-6f);

        harness.processor.setMacroValue (0, 0.0f, 1);
        card.getDiceButton().onClick();
        EXPECT_GE (harness.processor.getMacroValue (0), 0.0f);
        EXPECT_LE (harness.processor.getMacroValue (0), 0.15f + 1.0e-6f);
    }

    // Amounts above 1 are clamped to 1.
    card.setVariationAmount (3.0f);
    EXPECT_FLOAT_EQ (card.getVariationAmount(), 1.0f);
}

TEST_F (MacroCardTest, RefreshFollowsTheProcessor)
{
    harness.processor.setMacroValue (0, 0.42f, 1);
    assign (3, 7, -0.3f);

    EXPECT_FLOAT_EQ (card.getValue(), 0.42f);
    EXPECT_TRUE (card.getTargets()[2].assigned);
    const auto* dest = dynamic_cast<juce::AudioParameterChoice*> (harness.processor.getValueTreeState().getParameter ("macro1Target3Dest"));
    ASSERT_NE (dest, nullptr);
    // The target's label is the destination choice text at the assigned index, here 7.
    EXPECT_EQ (card.getTargets()[2].label, dest->choices[7]);
    EXPECT_NEAR (card.getTargets()[2].depth, -0.3f, 1.0e-5f);
}

TEST_F (MacroCardTest, ACardWithoutRoomHitsNothing)
{
    assign (1, 2, 0.5f);
    // At 30 by 30 the ring has no room, so every hit test misses and a press begins no gesture.
    card.setBounds (0, 0, 30, 30);

    EXPECT_TRUE (card.knobArea().isEmpty());
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ (card.targetIndexAt ({ x, y }), -1);

    GestureCounter gestures (harness.processor);
    card.mouseDown (lantern::test::mouseAt (card, { 15.0f, 15.0f }, lantern::test::leftButton()));
    card.mouseUp (lantern::test::mouseAt (card, { 15.0f, 15.0f }, {}));
    EXPECT_EQ (gestures.totalBegins(), 0);
}

TEST_F (MacroCardTest, AMacroNumberTheProcessorDoesNotKnowShowsItsNumberAndZero)
{
    // Index 6 builds IDs for macro7, which the processor does not know; the card still shows M7
    // and zero, and its drag and dice send nothing.
    MacroPerformanceCard stray (harness.processor, 6);
    stray.setBounds (0, 0, 306, 193);

    EXPECT_EQ (stray.getNameLabel().getText(), "M7");
    EXPECT_EQ (stray.getValue(), 0.0f);
    EXPECT_EQ (stray.targetDepthParamId (0), "macro7Target1Depth");

    GestureCounter gestures (harness.processor);
    const auto centre = stray.knobArea().getCentre().toFloat();
    lantern::test::dragThrough (stray, centre, { centre.translated (0.0f, -100.0f) });
    stray.getDiceButton().onClick();
    EXPECT_EQ (gestures.totalBegins(), 0) << "nothing reaches the processor";
}

TEST_F (MacroCardTest, WithoutTargetsTheStripeRingAndValueAreDimmed)
{
    harness.processor.setMacroValue (0, 0.8f, 1);
    card.refresh();
    // Snapshots of the same card at value 0.8, before and after macro 1 drives a target.
    const auto bare = card.createComponentSnapshot (card.getLocalBounds());

    assign (1, 2, 0.5f);
    const auto routed = card.createComponentSnapshot (card.getLocalBounds());

    // The stripe: the accent at 0.35 over the card, against 0.9 once the macro drives something.
    const auto accent = routed.getPixelAt (28, 13);
    const auto dimmed = bare.getPixelAt (28, 13);
    const auto ground = bare.getPixelAt (60, 8);
    const auto distance = [] (juce::Colour a, juce::Colour b)
    { return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()); };

    EXPECT_GT (distance (dimmed, ground), 0);
    // The routed stripe must differ from the ground by more than twice as much as the dimmed one
    // does.
    EXPECT_GT (distance (accent, ground), distance (dimmed, ground) * 2);

    // Hovering turns the border to the accent; it goes back on exit.
    card.mouseEnter (lantern::test::mouseAt (card, { 5.0f, 5.0f }));
    EXPECT_EQ (card.borderColour(), lantern::ui::palette::accentEmber.withAlpha (0.84f));
    card.mouseExit (lantern::test::mouseAt (card, { -5.0f, -5.0f }));
    EXPECT_EQ (card.borderColour(), lantern::ui::palette::borderHair.withAlpha (0.86f));
}

//==============================================================================
class MacroRingPaint : public testing::Test
{
protected:
    // Paints over a transparent 100 by 100 image with a blue disc, lime track and red value, so
    // each part can be told apart by channel.
    juce::Image paint (float value, float inset)
    {
        juce::Image image (juce::Image::ARGB, 100, 100, true);
        juce::Graphics g (image);
        lantern::ui::MacroRingStyle style;
        style.background = juce::Colours::blue;
        style.track = juce::Colours::lime;
        style.value = juce::Colours::red;
        style.inset = inset;
        lantern::ui::paintMacroRing (g, image.getBounds().toFloat(), value, style);
        return image;
    }

    static int count (const juce::Image& image, std::function<bool (juce::Colour)> predicate)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += predicate (image.getPixelAt (x, y)) ? 1 : 0;
        return n;
    }
};

TEST_F (MacroRingPaint, AtOrBelowTheThresholdOnlyDiscAndTrackInTheTrackColour)
{
    // 0.0001 still counts as idle: the lime track and blue disc appear, but no red arc does.
    const auto idle = paint (0.0001f, 4.0f);
    EXPECT_GT (count (idle, [] (juce::Colour c) { return c.getGreen() > 200 && c.getRed() < 40; }), 50);
    EXPECT_EQ (count (idle, [] (juce::Colour c) { return c.getRed() > 100; }), 0);
    EXPECT_GT (count (idle, [] (juce::Colour c) { return c.getBlue() > 200 && c.getGreen() < 40; }), 1000);

    const auto full = paint (1.0f, 4.0f);
    EXPECT_GT (count (full, [] (juce::Colour c) { return c.getRed() > 200 && c.getBlue() < 40; }), 50);
    // At full value the track itself takes the value colour, so no green remains.
    EXPECT_EQ (count (full, [] (juce::Colour c) { return c.getGreen() > 100; }), 0) << "an active track takes the value colour";

    // The open quarter at the bottom stays free of the arc.
    EXPECT_EQ (full.getPixelAt (50, 97).getRed(), 0);
}

TEST_F (MacroRingPaint, AnInsetOfHalfTheSideOrMoreDrawsNothing)
{
    // Insets of 50, half the 100 px side, and above leave every pixel transparent.
    for (auto inset : { 50.0f, 80.0f })
        EXPECT_EQ (count (paint (0.5f, inset), [] (juce::Colour c) { return c.getAlpha() > 0; }), 0) << inset;
}

TEST_F (MacroCardTest, TypingInTheNameSurvivesRefreshesAndValueChanges)
{
    auto& label = card.getNameLabel();
    label.showEditor();
    auto* typing = label.getCurrentTextEditor();
    ASSERT_NE (typing, nullptr);
    // Text typed into the open editor but not committed.
    typing->setText ("Gri", false);

    // Host automation, the dice and "Variate all" all move the value under an open editor.
    for (const auto& change : std::vector<std::function<void()>> {
             [] {},
             [&] { harness.processor.setMacroValue (0, 0.6f, 1); },
             [&] { harness.processor.randomiseMacro (0, 0.3f); },
             [&] { assign (2, 1, 0.5f); },
             [&] { harness.processor.setMacroName (0, "Elsewhere"); } })
    {
        change();
        card.refresh();
        // After each change and refresh, the same editor must still be open with the typed text
        // intact.
        ASSERT_EQ (label.getCurrentTextEditor(), typing);
        EXPECT_EQ (typing->getText(), "Gri");
    }

    typing->moveCaretToEnd();
    typing->insertTextAtCaret ("t");
    // Return commits the edit, and pumping delivers the queued messages so the new name reaches
    // the processor.
    typing->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    wicker::widget_test::pump();
    EXPECT_EQ (harness.processor.getMacroName (0), "Grit");
    card.refresh();
    EXPECT_EQ (label.getText(), "Grit");

    // An edit cancelled after the name changed elsewhere still ends showing the current name.
    label.showEditor();
    harness.processor.setMacroName (0, "Later");
    card.refresh();
    // Escape cancels the edit after the name became Later elsewhere; the label must end on Later,
    // not on the name it held when the editor opened.
    label.getCurrentTextEditor()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    wicker::widget_test::pump();
    card.refresh();
    EXPECT_EQ (label.getText(), "Later");
}

// A card made in the dark theme, renamed in a light one: the name and its open editor are drawn in
// the light theme's colours, and follow the theme when it changes under the open editor.
TEST_F (MacroCardTest, TheNameAndItsEditorFollowTheTheme)
{
    namespace palette = lantern::ui::palette;
    const lantern::test::ThemeStateGuard themeGuard;

    // Selects the light or dark built-in theme, publishes its palette and reapplies colours to the
    // card's component tree.
    const auto switchTo = [] (bool dark, juce::Component& tree)
    {
        lantern::ui::applyBuiltInTheme ("dark", dark);
        lantern::ui::publishPalette();
        lantern::ui::applyThemeToTree (tree);
    };

    lantern::ui::applyBuiltInTheme ("dark", true);
    lantern::ui::publishPalette();
    MacroPerformanceCard madeInDark (harness.processor, 1);
    auto& label = madeInDark.getNameLabel();

    // Light first, then dark, so the editor opened under light is checked again while still open
    // after the switch.
    for (const auto dark : { false, true })
    {
        SCOPED_TRACE (dark ? "dark" : "light");
        switchTo (dark, madeInDark);
        EXPECT_EQ (label.findColour (juce::Label::textColourId), palette::textPrimary);

        if (label.getCurrentTextEditor() == nullptr) // opened in light, still open in dark
            label.showEditor();

        auto* editor = label.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->findColour (juce::TextEditor::textColourId), palette::textPrimary);
        EXPECT_EQ (editor->findColour (juce::TextEditor::backgroundColourId), palette::bgSurface2);
        EXPECT_EQ (editor->findColour (juce::TextEditor::focusedOutlineColourId), palette::accentSelection);
    }

    // Closes the editor and discards its text before the card is destroyed.
    label.hideEditor (true);
}
} // namespace
