/*
 * Tests the macros slide-out page: its layout in normal and edit-targets modes, the variation
 * amount button and dice, reset, and how macro names and values reach the cards. The fixture
 * builds a harness processor and a MacrosSlideOut sized 1284 by 688. Names reach the cards through
 * a processor broadcast handled on the message loop, while values arrive on the page timer. Tests
 * therefore either pump messages or call timerCallback directly.
 */
#include "support/ProcessorHarness.h"
#include "ui/PerformPageTestSupport.h"
#include "ui/widgets/perform/PerformPage.h"
#include "wicker/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using lantern::test::GestureCounter;
using lantern::test::ProcessorHarness;
using lantern::ui::widgets::MacrosSlideOut;

class PerformPageTest : public testing::Test
{
protected:
    // All expected rectangles assume this 1284 by 688 size.
    PerformPageTest() { page.setBounds (0, 0, 1284, 688); }

    static void click (juce::Button& button)
    {
        button.triggerClick();
        lantern::test::pumpMessages (5);
    }

    // Reads a parameter's raw value straight from the value tree state's atomic.
    float raw (const juce::String& id) { return harness.processor.getValueTreeState().getRawParameterValue (id)->load(); }

    ProcessorHarness harness;
    MacrosSlideOut page { harness.processor };
};

// The page's content keeps a 16 px margin inside its frame at the sides and the bottom, and 8 px at
// the top, so that the header's buttons stand clear of the frame's border as its title does.
TEST_F (PerformPageTest, LeavesTheMacroRowAndCardsTheirHeightAndGivesTheScopeTheRest)
{
    // The header width is 1284 - 32 = 1252.
    EXPECT_EQ (page.getHeader().getBounds(), juce::Rectangle<int> (16, 8, 1252, 44));
    // The header's buttons are children of the header, so getLocalArea converts their bounds into
    // page coordinates before the checks.
    for (auto* action : { static_cast<juce::Component*> (&page.getEditTargetsButton()), static_cast<juce::Component*> (&page.getResetButton()) })
    {
        EXPECT_GE (page.getLocalArea (action, action->getLocalBounds()).getY(), 8);
        EXPECT_EQ (page.getLocalArea (action, action->getLocalBounds()).getHeight(), 44);
    }

    // The controls start at 60 = 8 + 44 + 8, below the header.
    EXPECT_EQ (page.getControls().getBounds(), juce::Rectangle<int> (16, 60, 1252, 148));
    // The scope starts at 224 = 60 + 148 + 16 and takes what remains: the buttons row at 427 = 224
    // + 187 + 16, then the cards at 479 = 427 + 44 + 8, ending at 672 = 688 - 16.
    EXPECT_EQ (page.getVoiceScope().getBounds(), juce::Rectangle<int> (16, 224, 1252, 187));
    EXPECT_EQ (page.getAmountButton().getBounds(), juce::Rectangle<int> (1224, 427, 44, 44));
    EXPECT_EQ (page.getVariateButton().getBounds(), juce::Rectangle<int> (1172, 427, 44, 44));

    // There are four 304 px cards with 12 px gaps: 16 + 304 + 12 = 332.
    const int xs[] = { 16, 332, 648, 964 };

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (page.getCard (i).getBounds(), juce::Rectangle<int> (xs[i], 479, 304, 193)) << i;

    // Outside edit mode the inspector is hidden and has empty bounds.
    EXPECT_TRUE (page.getInspector().getBounds().isEmpty());
    EXPECT_FALSE (page.getInspector().isVisible());

    // A short page keeps the scope at 96 px and lets the cards shrink instead.
    page.setSize (1284, 500);
    EXPECT_EQ (page.getVoiceScope().getHeight(), 96);
    // At 500 px high the fixed parts take 224 + 96 + 16 + 44 + 8 = 388, leaving 500 - 16 - 388 =
    // 96 for the cards.
    EXPECT_EQ (page.getCard (0).getHeight(), 500 - 16 - (224 + 96 + 16 + 44 + 8));
}

// Editing targets, the table keeps its 282 px, so that each macro row keeps its 44 px of button and
// depth bar, and every card keeps room for the tracks of four target rows; the live controls step
// aside with the scope to make that room.
TEST_F (PerformPageTest, EditTargetsSwapsTheScopeAndControlsForTheTargetTableAndBack)
{
    const auto scopeBounds = page.getVoiceScope().getBounds();
    const auto controlBounds = page.getControls().getBounds();
    const auto cardBounds = page.getCard (3).getBounds();

    // In edit mode the buttons row moves up to y 60 and the cards to 112 = 60 + 44 + 8. The label
    // sits at 360 = 112 + 232 + 16 and the inspector at 390 = 360 + 22 + 8, running down to 672.
    click (page.getEditTargetsButton());
    EXPECT_TRUE (page.isEditTargetsMode());
    EXPECT_EQ (page.getEditTargetsButton().getButtonText(), "HIDE EDIT");
    EXPECT_EQ (page.getEditTargetsButton().getTone(), 1);
    EXPECT_FALSE (page.getVoiceScope().isVisible());
    EXPECT_FALSE (page.getControls().isVisible());
    EXPECT_TRUE (page.getTargetsLabel().isVisible());
    EXPECT_TRUE (page.getInspector().isVisible());
    EXPECT_EQ (page.getAmountButton().getBounds(), juce::Rectangle<int> (1224, 60, 44, 44));
    EXPECT_EQ (page.getCard (0).getBounds(), juce::Rectangle<int> (16, 112, 304, 232));
    EXPECT_EQ (page.getTargetsLabel().getBounds(), juce::Rectangle<int> (16, 360, 1252, 22));
    EXPECT_EQ (page.getInspector().getBounds(), juce::Rectangle<int> (16, 390, 1252, 282));

    for (int t = 1; t <= 4; ++t)
    {
        // Gives all four of macro 1's target slots a destination and a depth, so every card row
        // and inspector bar has something to draw.
        harness.setParameter ("macro1Target" + juce::String (t) + "Dest", (float) t);
        harness.setParameter ("macro1Target" + juce::String (t) + "Depth", 0.5f);
    }

    page.getCard (0).refresh();
    page.getInspector().refresh();

    for (int bar = 0; bar < 4; ++bar)
        EXPECT_GT (page.getCard (0).targetTrackBounds (bar).getHeight(), 0) << "card target row " << bar;

    // A depth bar draws an 8 px track: a row's bar must be at least that high.
    for (int macro = 0; macro < 4; ++macro)
        for (int target = 0; target < 4; ++target)
            EXPECT_GE (page.getInspector().getRow (macro).getDepthBar (target).getHeight(), 8) << macro << " " << target;

    click (page.getEditTargetsButton());
    EXPECT_FALSE (page.isEditTargetsMode());
    EXPECT_EQ (page.getEditTargetsButton().getButtonText(), "EDIT TARGETS");
    EXPECT_EQ (page.getEditTargetsButton().getTone(), 0);
    EXPECT_TRUE (page.getVoiceScope().isVisible());
    EXPECT_TRUE (page.getControls().isVisible());
    EXPECT_FALSE (page.getTargetsLabel().isVisible());
    // Leaving edit mode must restore the exact rectangles saved before it.
    EXPECT_EQ (page.getVoiceScope().getBounds(), scopeBounds);
    EXPECT_EQ (page.getControls().getBounds(), controlBounds);
    EXPECT_EQ (page.getCard (3).getBounds(), cardBounds);
}

TEST_F (PerformPageTest, AmountButtonCyclesAndEveryCardDicesWithTheNewAmount)
{
    // The amount starts at 30% and cycles 30, 60, 15, 30. Each step is pushed to all four cards.
    EXPECT_EQ (page.getAmountButton().getButtonText(), "30%");
    const std::pair<const char*, float> steps[] = { { "60%", 0.6f }, { "15%", 0.15f }, { "30%", 0.3f }, { "60%", 0.6f } };

    for (const auto& [text, amount] : steps)
    {
        click (page.getAmountButton());
        EXPECT_EQ (page.getAmountButton().getButtonText(), text);
        EXPECT_FLOAT_EQ (page.getVariationAmount(), amount);

        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ (page.getCard (i).getVariationAmount(), amount) << i;
    }
}

TEST_F (PerformPageTest, DiceMovesEveryMacroWithinTheAmount)
{
    // Two clicks from 30% leave the amount at 15%.
    click (page.getAmountButton()); // 60%
    click (page.getAmountButton()); // 15%

    for (int m = 0; m < 4; ++m)
        harness.processor.setMacroValue (m, 0.5f, 1);

    GestureCounter gestures (harness.processor);
    click (page.getVariateButton());

    for (int m = 0; m < 4; ++m)
    {
        // Each macro must land within 0.15 of 0.5, with a small float tolerance, and be written in
        // exactly one gesture.
        EXPECT_LE (std::abs (harness.processor.getMacroValue (m) - 0.5f), 0.15f + 1.0e-6f) << m;
        EXPECT_EQ (gestures["macro" + juce::String (m + 1) + "Value"].begins, 1) << m;
    }
}

TEST_F (PerformPageTest, ResetZeroesTheValuesAndKeepsTheRouting)
{
    // This routing on macro 2 must survive the reset untouched.
    harness.setParameter ("macro2Target1Dest", 3.0f);
    harness.setParameter ("macro2Target1Depth", -0.4f);

    for (int m = 0; m < 4; ++m)
        harness.processor.setMacroValue (m, 0.25f * (float) (m + 1), 1);

    // Reset must zero both the processor's macro values and the macroNValue parameters.
    click (page.getResetButton());

    for (int m = 0; m < 4; ++m)
    {
        EXPECT_EQ (harness.processor.getMacroValue (m), 0.0f) << m;
        EXPECT_EQ (raw ("macro" + juce::String (m + 1) + "Value"), 0.0f) << m;
    }

    EXPECT_EQ ((int) raw ("macro2Target1Dest"), 3);
    EXPECT_NEAR (raw ("macro2Target1Depth"), -0.4f, 1.0e-5f);

    // Card 3 held 1.0 before the reset and shows 0 only after a timer tick.
    page.timerCallback();
    EXPECT_EQ (page.getCard (3).getValue(), 0.0f);
}

TEST_F (PerformPageTest, MacroBroadcastsRefreshNamesWithoutWaitingForTheTimer)
{
    // Stopping both timers leaves the broadcast as the only way names can reach the cards.
    page.stopTimer();
    page.getControls().stopTimer();

    harness.processor.setMacroName (2, "Sparkle");
    // The name is not applied synchronously. It must arrive later through the message loop.
    EXPECT_NE (page.getCard (2).getNameLabel().getText(), "Sparkle");

    ASSERT_TRUE (lantern::test::pumpUntil ([this] { return page.getCard (2).getNameLabel().getText() == "Sparkle"; }, 1000));

    // setMacroValue does not broadcast; the 24 Hz refresh picks it up.
    harness.processor.setMacroValue (1, 0.6f, 1);
    // Pumping alone must not move the card's value; only the timer tick does.
    lantern::test::pumpMessages (20);
    EXPECT_EQ (page.getCard (1).getValue(), 0.0f);
    page.timerCallback();
    EXPECT_FLOAT_EQ (page.getCard (1).getValue(), 0.6f);
}

TEST_F (PerformPageTest, BroadcastsAfterThePageIsGoneAreIgnored)
{
    // The page is destroyed while its broadcast is still pending, so pumping must not reach it,
    // and the processor keeps the name.
    auto transient = std::make_unique<MacrosSlideOut> (harness.processor);
    harness.processor.setMacroName (0, "Gone");
    transient.reset();
    lantern::test::pumpMessages (20);
    EXPECT_EQ (harness.processor.getMacroName (0), "Gone");
}
} // namespace
