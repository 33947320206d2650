/*
 * Checks how the macro assignment inspector lays out its rows and header areas, and that the
 * slide-out page hosting it refreshes those rows from processor parameters and names when its
 * timer callback runs.
 */
#include "support/ProcessorHarness.h"
#include "ui/widgets/perform/MacroAssignmentInspector.h"
#include "ui/widgets/perform/PerformPage.h"

#include <gtest/gtest.h>

namespace
{
using lantern::test::ProcessorHarness;
using lantern::ui::widgets::MacroAssignmentInspector;

TEST (MacroAssignmentInspector, StacksOneRowPerMacroUnderTheColumnHeaders)
{
    ProcessorHarness harness;
    MacroAssignmentInspector inspector (harness.processor);
    inspector.setBounds (0, 0, 1284, 282);

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (inspector.getRow (i).getMacroIndex(), i);
        // Rows start 30 px down and step by 64 px, a 60 px row plus a 4 px gap, so row 3 spans 222
        // to 282.
        EXPECT_EQ (inspector.getRow (i).getBounds(), juce::Rectangle<int> (0, 30 + 64 * i, 1284, 60)) << i;
    }

    const auto areas = inspector.headerAreas();
    EXPECT_EQ (areas[0], juce::Rectangle<int> (16, 8, 66, 6)) << "badge and dot, over the strip's inner area";
    EXPECT_EQ (areas[1].getX(), 98);
    EXPECT_EQ (areas[1].getWidth(), 108);
    EXPECT_EQ (areas[2].getX(), 214);
    // 1284 - 16 - 44 - 8 = 1216; the 1002 px from 214 gives columns of (1002 - 12) / 4 = 247 after
    // truncation, ending at 1214.
    EXPECT_LE (areas[2].getRight(), 1284 - 16 - 44 - 8) << "the target columns end before the clear column's gap";
    EXPECT_GE (areas[2].getRight(), 1284 - 16 - 44 - 8 - 3) << "less only what the truncated column width drops";

    // Short of room, the last row takes what is left and the others keep their share.
    inspector.setSize (1284, 229);
    // 229 - 30 = 199 px, less three 4 px gaps, is 187; 187 / 4 = 46 per row.
    EXPECT_EQ (inspector.getRow (0).getHeight(), (199 - 12) / 4);
    EXPECT_EQ (inspector.getRow (3).getBottom(), 229);
}

TEST (MacroAssignmentInspector, PageRefreshesTheRowsFromTheProcessor)
{
    ProcessorHarness harness;
    lantern::ui::widgets::MacrosSlideOut page (harness.processor);
    page.setBounds (0, 0, 1284, 688);
    page.getEditTargetsButton().onClick();
    ASSERT_TRUE (page.getInspector().isVisible());

    // macro3's parameters feed row 2: an unassigned target 1 hides bar 0, and an assigned target 2
    // shows bar 1.
    harness.setParameter ("macro3Target1Dest", 0.0f);
    harness.setParameter ("macro3Target2Dest", 2.0f);
    harness.processor.setMacroName (3, "Haze");
    page.timerCallback();

    auto& row = page.getInspector().getRow (3);
    EXPECT_EQ (row.getNameLabel().getText(), "Haze");
    EXPECT_TRUE (page.getInspector().getRow (2).getDepthBar (1).isVisible());
    EXPECT_FALSE (page.getInspector().getRow (2).getDepthBar (0).isVisible());
}
} // namespace
