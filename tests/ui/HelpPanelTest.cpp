#include "ui/LearningCatalogue.h"
#include "ui/widgets/HelpPanel.h"
#include "wicker/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using lantern::ui::widgets::HelpPanel;

const lantern::learning::Catalogue& embedded()
{
    static const lantern::learning::Catalogue catalogue;
    return catalogue;
}

lantern::learning::Catalogue fromText (const char* xml)
{
    return lantern::learning::Catalogue (xml, (int) std::strlen (xml));
}
} // namespace

TEST (HelpPanel, SoundPageShowsActionsTutorialAndRelatedTopics)
{
    HelpPanel panel (embedded());
    panel.setBounds (0, 0, 420, 708);

    const auto* record = panel.currentRecord();
    ASSERT_NE (record, nullptr);
    const auto layout = panel.computeLayout (panel.getLocalBounds(), record);

    EXPECT_EQ (layout.actions.size(), 2u);
    EXPECT_FALSE (layout.guidedLabel.isEmpty());
    EXPECT_TRUE (panel.getGuideButton().isVisible());
    EXPECT_EQ (panel.getGuideButton().getBounds(), layout.guideButton);
    EXPECT_EQ (HelpPanel::relatedText (*record), "Phase distortion / Shape and DCW");
    EXPECT_EQ (layout.closeButton, juce::Rectangle<int> (352, 24, 44, 44));
    EXPECT_EQ (panel.getCloseButton().getBounds(), layout.closeButton);

    juce::String started;
    panel.onStartTutorial = [&] (juce::String id) { started = id; };
    panel.getGuideButton().triggerClick();
    EXPECT_TRUE (lantern::test::pumpUntil ([&] { return started.isNotEmpty(); }, 1000));
    EXPECT_EQ (started, "modulate-filter-cutoff");
}

TEST (HelpPanel, PatternPageHasNoGuidedBlock)
{
    HelpPanel panel (embedded());
    panel.setBounds (0, 0, 420, 708);
    panel.setPage (2);

    EXPECT_EQ (panel.getTitle(), "Pattern Help");
    const auto* record = panel.currentRecord();
    ASSERT_NE (record, nullptr);
    const auto layout = panel.computeLayout (panel.getLocalBounds(), record);
    EXPECT_TRUE (layout.guidedLabel.isEmpty());
    EXPECT_TRUE (layout.guideButton.isEmpty());
    EXPECT_FALSE (panel.getGuideButton().isVisible());
    EXPECT_EQ (HelpPanel::relatedText (*record), "Performance");
}

TEST (HelpPanel, PageNumbersMapToLearningPages)
{
    struct Case { int page; const char* id; const char* name; };
    const Case cases[] = { { 0, "sound", "Sound" }, { 1, "macros", "Perform" }, { 2, "pattern", "Pattern" },
                           { 3, "fx", "Effects" }, { 4, "matrix", "Matrix" }, { 9, "sound", "Sound" }, { -1, "sound", "Sound" } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (HelpPanel::pageId (c.page), c.id) << c.page;
        EXPECT_EQ (HelpPanel::pageName (c.page), c.name) << c.page;
    }
}

TEST (HelpPanel, AMissingPageShowsOnlyTheNotAvailableText)
{
    const auto catalogue = fromText ("<learning version=\"1\"><pages/></learning>");
    HelpPanel panel (catalogue);
    panel.setBounds (0, 0, 420, 708);

    EXPECT_EQ (panel.currentRecord(), nullptr);
    const auto layout = panel.computeLayout (panel.getLocalBounds(), nullptr);
    EXPECT_FALSE (layout.summary.isEmpty());
    EXPECT_TRUE (layout.tryThisLabel.isEmpty());
    EXPECT_TRUE (layout.guidedLabel.isEmpty());
    EXPECT_TRUE (layout.relatedLabel.isEmpty());
    EXPECT_FALSE (panel.getGuideButton().isVisible());
}

TEST (HelpPanel, OnlyThreeActionsShowAndAShortPanelCutsTheLowerBlocks)
{
    const auto catalogue = fromText (R"(<learning version="1"><pages>
        <page id="sound" title="Sound" tutorial="t"><summary>S</summary>
          <tryThis><action>a</action><action>b</action><action>c</action><action>d</action><action>e</action></tryThis>
          <related><topic id="x" title="X"/></related></page></pages>
        <tutorials><tutorial id="t" title="T"><summary>Do it.</summary></tutorial></tutorials></learning>)");
    HelpPanel panel (catalogue);
    const auto* record = panel.currentRecord();
    ASSERT_NE (record, nullptr);
    ASSERT_EQ (record->tryThis.size(), 5);

    const auto tall = panel.computeLayout ({ 0, 0, 420, 708 }, record);
    EXPECT_EQ (tall.actions.size(), 3u);
    EXPECT_FALSE (tall.relatedText.isEmpty());

    const auto shortPanel = panel.computeLayout ({ 0, 0, 420, 260 }, record);
    EXPECT_FALSE (shortPanel.summary.isEmpty());
    EXPECT_TRUE (shortPanel.guideButton.isEmpty());
    EXPECT_TRUE (shortPanel.relatedText.isEmpty());
}

TEST (HelpPanel, EscapeClosesOnlyWhenSomebodyListens)
{
    HelpPanel panel (embedded());
    const juce::KeyPress escape (juce::KeyPress::escapeKey);
    EXPECT_FALSE (panel.keyPressed (escape));

    int closes = 0;
    panel.onClose = [&] { ++closes; };
    EXPECT_TRUE (panel.keyPressed (escape));
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (closes, 1);
}
