/*
 * Checks a help panel that shows one page entry from a learning Catalogue for each editor page. An
 * entry has a title, a summary, up to maxActions try-this actions, an optional guided tutorial
 * block with a button, and related topics. computeLayout returns one rectangle per block, and the
 * tests check its positions, order, widths and how blocks shrink in small panels. The panel passes
 * Escape, the close button and the guide button on through onClose and onStartTutorial. The tests
 * use either the embedded catalogue or one parsed from inline XML.
 */
#include "ui/widgets/shared/HelpPanel.h"


#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

namespace
{
using lantern::learning::Catalogue;
using lantern::ui::widgets::HelpPanel;

// A function-local static builds the embedded catalogue once, and it lives for the whole run of
// the tests that construct panels from it.
const Catalogue& embedded()
{
    static const Catalogue catalogue;
    return catalogue;
}

// Passes the byte length of the XML text along with it.
Catalogue catalogueFrom (const char* xml)
{
    return Catalogue (xml, (int) std::strlen (xml));
}

// Pages 0 to 4 map to their own entries, while out-of-range indices 9 and -1 fall back to the
// sound entry. The sound and matrix entries both have tutorials.
TEST (HelpPanel, ShowsEachPagesEntryFromTheEmbeddedCatalogue)
{
    const struct
    {
        int page;
        const char* learningId;
        const char* title;
        int actions;
        bool guided;
        const char* related;
    } cases[] = {
        { 0, "sound", "Sound Help", 2, true, "Phase distortion / Shape and DCW" },
        { 1, "macros", "Perform Help", 2, false, "Macros / Modulation" },
        { 2, "pattern", "Pattern Help", 2, false, "Performance" },
        { 3, "fx", "Effects Help", 2, false, "Tweaking presets" },
        { 4, "matrix", "Matrix Help", 2, true, "Modulation / Shape and DCW" },
        { 9, "sound", "Sound Help", 2, true, "Phase distortion / Shape and DCW" },
        { -1, "sound", "Sound Help", 2, true, "Phase distortion / Shape and DCW" },
    };

    HelpPanel panel (embedded());
    panel.setSize (420, 708);

    for (const auto& c : cases)
    {
        panel.setPage (c.page);
        SCOPED_TRACE (c.page);

        const auto* page = panel.findShownPage();
        ASSERT_NE (page, nullptr);
        EXPECT_EQ (page->id, c.learningId);
        EXPECT_EQ (panel.titleText(), c.title);
        EXPECT_EQ (panel.getTitle(), c.title);
        EXPECT_EQ (HelpPanel::relatedText (*page), c.related);

        // The layout is computed for the page the panel shows; the guide button's own bounds must
        // come from this same layout.
        const auto layout = panel.computeLayout (panel.getLocalBounds(), page);
        EXPECT_EQ ((int) layout.actions.size(), c.actions);
        EXPECT_FALSE (layout.summary.isEmpty());
        EXPECT_FALSE (layout.relatedText.isEmpty());
        // The guided block exists exactly when the page has a tutorial, and the button's
        // visibility must agree with it.
        EXPECT_EQ (! layout.guidedLabel.isEmpty(), c.guided);
        EXPECT_EQ (panel.getGuideButton().isVisible(), c.guided);

        if (c.guided)
        {
            ASSERT_NE (panel.findShownTutorial(), nullptr);
            EXPECT_EQ (panel.findShownTutorial()->title, "Create a modulation route");
            EXPECT_EQ (panel.getGuideButton().getBounds(), layout.guideButton);
        }
    }
}

TEST (HelpPanel, LayoutAtTheEditorSize)
{
    HelpPanel panel (embedded());
    panel.setSize (420, 708);
    const auto l = panel.computeLayout (panel.getLocalBounds(), panel.findShownPage());

    // A 24 px inset on each side leaves 420 - 48 = 372 by 708 - 48 = 660.
    EXPECT_EQ (l.content, juce::Rectangle<int> (24, 24, 372, 660));
    // The 44 px close button sits at the content's right edge: 24 + 372 - 44 = 352.
    EXPECT_EQ (l.closeButton, juce::Rectangle<int> (352, 24, 44, 44));
    EXPECT_EQ (panel.getCloseButton().getBounds(), l.closeButton);
    // Kicker and title stop at 24 + 312 = 336, 16 px short of the close button. The title starts
    // at 24 + 22 + 4 = 50, and the summary at 50 + 38 + 8 = 96.
    EXPECT_EQ (l.kicker, juce::Rectangle<int> (24, 24, 312, 22));
    EXPECT_EQ (l.title, juce::Rectangle<int> (24, 50, 312, 38));
    EXPECT_EQ (l.summary.getPosition(), juce::Point<int> (24, 96));

    // Blocks run downwards without overlapping, each within the content.
    std::vector<juce::Rectangle<int>> blocks { l.summary, l.tryThisLabel };
    blocks.insert (blocks.end(), l.actions.begin(), l.actions.end());
    blocks.insert (blocks.end(), { l.guidedLabel, l.tutorialTitle, l.tutorialSummary, l.guideButton, l.relatedLabel,
                                   l.relatedText });

    // Each block must lie inside the content, span its full 372 px width, and start no higher than
    // the previous block's bottom.
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        EXPECT_TRUE (l.content.contains (blocks[i])) << i;
        EXPECT_EQ (blocks[i].getWidth(), 372) << i;

        if (i > 0)
        {
            EXPECT_GE (blocks[i].getY(), blocks[i - 1].getBottom()) << i;
        }
    }

    EXPECT_EQ (l.tryThisLabel.getY(), l.summary.getBottom() + 32);
    EXPECT_EQ (l.relatedText.getHeight(), 44);
}

TEST (HelpPanel, PagesTheCatalogueLacksOrLeavesBareShowOnlyWhatExists)
{
    // The sound page names a tutorial that is not in the catalogue and has no actions or related
    // topics. The fx page has five actions and one related topic without a title.
    const auto catalogue = catalogueFrom (R"(<learning><pages>
        <page id="sound" title="Sound" tutorial="missing"><summary>Plain.</summary></page>
        <page id="fx" title="Effects"><summary>Five.</summary>
          <tryThis><action>one</action><action>two</action><action>three</action><action>four</action><action>five</action></tryThis>
          <related><topic id="no-title"/><topic id="t" title="Titled"/></related></page>
        </pages></learning>)");

    HelpPanel panel (catalogue);
    panel.setSize (420, 708);

    // A tutorial id the catalogue does not hold: no guided block and no button.
    auto l = panel.computeLayout (panel.getLocalBounds(), panel.findShownPage());
    EXPECT_TRUE (l.actions.empty());
    EXPECT_TRUE (l.guidedLabel.isEmpty());
    EXPECT_TRUE (l.relatedLabel.isEmpty());
    EXPECT_FALSE (panel.getGuideButton().isVisible());

    panel.setPage (3);
    l = panel.computeLayout (panel.getLocalBounds(), panel.findShownPage());
    // Five actions go in, and the layout holds HelpPanel::maxActions of them.
    EXPECT_EQ ((int) l.actions.size(), HelpPanel::maxActions);
    // A topic without a title shows its id, and topics are joined with " / ".
    EXPECT_EQ (HelpPanel::relatedText (*panel.findShownPage()), "no-title / Titled");

    // Matrix is not in this document.
    panel.setPage (4);
    EXPECT_EQ (panel.findShownPage(), nullptr);
    // With no page, only the summary block keeps a size. The title still comes from the page
    // index, as "Matrix Help".
    l = panel.computeLayout (panel.getLocalBounds(), nullptr);
    EXPECT_FALSE (l.summary.isEmpty());
    EXPECT_TRUE (l.tryThisLabel.isEmpty());
    EXPECT_TRUE (l.guidedLabel.isEmpty());
    EXPECT_TRUE (l.relatedLabel.isEmpty());
    EXPECT_EQ (panel.getTitle(), "Matrix Help");
}

// At every size, no rectangle may have negative size or pass the 24 px bottom margin. For a 40 px
// panel, 40 - 24 = 16 is below the 24 px top inset, so the limit becomes 24.
TEST (HelpPanel, ShortPanelCutsTheLowerBlocksToNothing)
{
    HelpPanel panel (embedded());

    for (const auto& size : { juce::Point<int> (420, 260), juce::Point<int> (420, 130), juce::Point<int> (40, 40),
                              juce::Point<int> (0, 0) })
    {
        panel.setSize (size.x, size.y);
        const auto l = panel.computeLayout (panel.getLocalBounds(), panel.findShownPage());
        SCOPED_TRACE (size.toString());

        for (const auto& r : { l.kicker, l.title, l.summary, l.tryThisLabel, l.guidedLabel, l.tutorialTitle,
                               l.tutorialSummary, l.guideButton, l.relatedLabel, l.relatedText })
        {
            EXPECT_GE (r.getWidth(), 0);
            EXPECT_GE (r.getHeight(), 0);
            EXPECT_LE (r.getBottom(), juce::jmax (24, size.y - 24));
        }

        EXPECT_TRUE (l.relatedText.isEmpty());
        EXPECT_TRUE (l.guideButton.isEmpty());
        // Still shown: the page has a tutorial, there is just no room for the button.
        EXPECT_TRUE (panel.getGuideButton().isVisible());
        EXPECT_EQ (panel.getGuideButton().getBounds(), l.guideButton);
    }
}

TEST (HelpPanel, ButtonsAndEscapeReachTheEditor)
{
    HelpPanel panel (embedded());
    panel.setSize (420, 708);

    // Escape is left to others while nobody listens.
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));

    int closes = 0;
    std::optional<juce::String> tutorial;
    panel.onClose = [&] { ++closes; };
    panel.onStartTutorial = [&] (juce::String id) { tutorial = id; };

    // Once onClose is set, Escape is consumed and closes the panel, while other keys such as 'h'
    // are still not handled.
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress ('h')));
    EXPECT_EQ (closes, 1);

    // onClick is called directly, which fires the callbacks without a message loop.
    panel.getCloseButton().onClick();
    EXPECT_EQ (closes, 2);

    panel.getGuideButton().onClick();
    ASSERT_TRUE (tutorial.has_value());
    // The sound page's tutorial id is passed on as it stands.
    EXPECT_EQ (*tutorial, "modulate-filter-cutoff");

    // Pattern names no tutorial: a stray click starts nothing.
    tutorial.reset();
    panel.setPage (2);
    panel.getGuideButton().onClick();
    EXPECT_FALSE (tutorial.has_value());
}

TEST (HelpPanel, FollowsPageChangesInWhatItPaints)
{
    HelpPanel panel (embedded());
    panel.setSize (420, 708);

    // Snapshots include children at scale 1, so two paints of the same page must match pixel for
    // pixel.
    const auto sound = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    panel.setPage (2);
    const auto pattern = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    panel.setPage (0);
    const auto soundAgain = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);

    const auto differs = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return true;

        return false;
    };

    EXPECT_TRUE (differs (sound, pattern));
    EXPECT_FALSE (differs (sound, soundAgain));
}
} // namespace
