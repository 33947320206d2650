#include "support/ProcessorHarness.h"
#include "ui/PerformPageTestSupport.h"
#include "ui/widgets/PerformPage.h"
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
    PerformPageTest() { page.setBounds (0, 0, 1284, 688); }

    static void click (juce::Button& button)
    {
        button.triggerClick();
        lantern::test::pumpMessages (5);
    }

    float raw (const juce::String& id) { return harness.processor.getValueTreeState().getRawParameterValue (id)->load(); }

    ProcessorHarness harness;
    MacrosSlideOut page { harness.processor };
};

TEST_F (PerformPageTest, LeavesTheMacroRowAndCardsTheirHeightAndGivesTheScopeTheRest)
{
    EXPECT_EQ (page.getHeader().getBounds(), juce::Rectangle<int> (0, 0, 1284, 44));
    EXPECT_EQ (page.getControls().getBounds(), juce::Rectangle<int> (0, 52, 1284, 148));
    EXPECT_EQ (page.getVoiceScope().getBounds(), juce::Rectangle<int> (0, 216, 1284, 211));
    EXPECT_EQ (page.getAmountButton().getBounds(), juce::Rectangle<int> (1240, 443, 44, 44));
    EXPECT_EQ (page.getVariateButton().getBounds(), juce::Rectangle<int> (1188, 443, 44, 44));

    const int xs[] = { 0, 324, 648, 972 };

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (page.getCard (i).getBounds(), juce::Rectangle<int> (xs[i], 495, 312, 193)) << i;

    EXPECT_TRUE (page.getInspector().getBounds().isEmpty());
    EXPECT_FALSE (page.getInspector().isVisible());

    // A short page keeps the scope at 96 px and lets the cards shrink instead.
    page.setSize (1284, 500);
    EXPECT_EQ (page.getVoiceScope().getHeight(), 96);
    EXPECT_EQ (page.getCard (0).getHeight(), 500 - (216 + 96 + 16 + 44 + 8));
}

TEST_F (PerformPageTest, EditTargetsSwapsTheScopeForTheTargetTableAndBack)
{
    const auto scopeBounds = page.getVoiceScope().getBounds();
    const auto cardBounds = page.getCard (3).getBounds();

    click (page.getEditTargetsButton());
    EXPECT_TRUE (page.isEditTargetsMode());
    EXPECT_EQ (page.getEditTargetsButton().getButtonText(), "HIDE EDIT");
    EXPECT_EQ (page.getEditTargetsButton().getTone(), 1);
    EXPECT_FALSE (page.getVoiceScope().isVisible());
    EXPECT_TRUE (page.getTargetsLabel().isVisible());
    EXPECT_TRUE (page.getInspector().isVisible());
    EXPECT_EQ (page.getCard (0).getBounds(), juce::Rectangle<int> (0, 268, 312, 145));
    EXPECT_EQ (page.getTargetsLabel().getBounds(), juce::Rectangle<int> (0, 429, 1284, 22));
    EXPECT_EQ (page.getInspector().getBounds(), juce::Rectangle<int> (0, 459, 1284, 229));

    click (page.getEditTargetsButton());
    EXPECT_FALSE (page.isEditTargetsMode());
    EXPECT_EQ (page.getEditTargetsButton().getButtonText(), "EDIT TARGETS");
    EXPECT_EQ (page.getEditTargetsButton().getTone(), 0);
    EXPECT_TRUE (page.getVoiceScope().isVisible());
    EXPECT_FALSE (page.getTargetsLabel().isVisible());
    EXPECT_EQ (page.getVoiceScope().getBounds(), scopeBounds);
    EXPECT_EQ (page.getCard (3).getBounds(), cardBounds);
}

TEST_F (PerformPageTest, AmountButtonCyclesAndEveryCardDicesWithTheNewAmount)
{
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
    click (page.getAmountButton()); // 60%
    click (page.getAmountButton()); // 15%

    for (int m = 0; m < 4; ++m)
        harness.processor.setMacroValue (m, 0.5f, 1);

    GestureCounter gestures (harness.processor);
    click (page.getVariateButton());

    for (int m = 0; m < 4; ++m)
    {
        EXPECT_LE (std::abs (harness.processor.getMacroValue (m) - 0.5f), 0.15f + 1.0e-6f) << m;
        EXPECT_EQ (gestures["macro" + juce::String (m + 1) + "Value"].begins, 1) << m;
    }
}

TEST_F (PerformPageTest, ResetZeroesTheValuesAndKeepsTheRouting)
{
    harness.setParameter ("macro2Target1Dest", 3.0f);
    harness.setParameter ("macro2Target1Depth", -0.4f);

    for (int m = 0; m < 4; ++m)
        harness.processor.setMacroValue (m, 0.25f * (float) (m + 1), 1);

    click (page.getResetButton());

    for (int m = 0; m < 4; ++m)
    {
        EXPECT_EQ (harness.processor.getMacroValue (m), 0.0f) << m;
        EXPECT_EQ (raw ("macro" + juce::String (m + 1) + "Value"), 0.0f) << m;
    }

    EXPECT_EQ ((int) raw ("macro2Target1Dest"), 3);
    EXPECT_NEAR (raw ("macro2Target1Depth"), -0.4f, 1.0e-5f);

    page.timerCallback();
    EXPECT_EQ (page.getCard (3).getValue(), 0.0f);
}

TEST_F (PerformPageTest, MacroBroadcastsRefreshNamesWithoutWaitingForTheTimer)
{
    page.stopTimer();
    page.getControls().stopTimer();

    harness.processor.setMacroName (2, "Sparkle");
    EXPECT_NE (page.getCard (2).getNameLabel().getText(), "Sparkle");

    ASSERT_TRUE (lantern::test::pumpUntil ([this] { return page.getCard (2).getNameLabel().getText() == "Sparkle"; }, 1000));

    // setMacroValue does not broadcast; the 24 Hz refresh picks it up.
    harness.processor.setMacroValue (1, 0.6f, 1);
    lantern::test::pumpMessages (20);
    EXPECT_EQ (page.getCard (1).getValue(), 0.0f);
    page.timerCallback();
    EXPECT_FLOAT_EQ (page.getCard (1).getValue(), 0.6f);
}

TEST_F (PerformPageTest, BroadcastsAfterThePageIsGoneAreIgnored)
{
    auto transient = std::make_unique<MacrosSlideOut> (harness.processor);
    harness.processor.setMacroName (0, "Gone");
    transient.reset();
    lantern::test::pumpMessages (20);
    EXPECT_EQ (harness.processor.getMacroName (0), "Gone");
}
} // namespace
