/*
 * Tests the row of target slots for one macro: captions, depth bars, destination menus, the clear
 * button, the name field, column layout and theme colours. The fixture provides the processor, set
 * and value for parameters, and a host log of writes and gestures. Each row here is built after
 * the constructor zeroes the eight depths of macro 2, which is row index 1. Menus are read and run
 * through their item list instead of being shown. The column helper is checked on its own and
 * against the row's child bounds.
 */
#include "ui/RoutingTestSupport.h"
#include "ui/ThemeStateGuard.h"
#include "ui/theme/BuiltInThemes.h"
#include "ui/theme/Palette.h"
#include "ui/theme/ThemeApplication.h"
#include "ui/theme/ThemePublishing.h"
#include "ui/widgets/perform/MacroRow.h"
#include "ui/widgets/perform/MacroRowColumns.h"
#include "wicker/MenuWatch.h"
#include "wicker/MessagePump.h"
#include "wicker/WidgetTestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
using lantern::test::HostLog;
using lantern::ui::widgets::MacroRow;

// One step of 8-bit alpha, the resolution at which component alpha is kept.
constexpr float alphaStep = 1.0f / 255.0f;

// Macro 2's row over unassigned targets at depth 0.
class MacroTargetRowTest : public lantern::test::MatrixFixture
{
public:
    MacroTargetRowTest()
    {
        for (int t = 1; t <= 8; ++t)
            set (macroDepth (t), 0.0f);
    }

    // Build 1-based parameter IDs, for macro 2 unless told otherwise.
    static juce::String macroDest (int target, int macro = 2) { return "macro" + juce::String (macro) + "Target" + juce::String (target) + "Dest"; }
    static juce::String macroDepth (int target, int macro = 2) { return "macro" + juce::String (macro) + "Target" + juce::String (target) + "Depth"; }

    // Collects the menu's top-level items in order, separators included.
    static std::vector<juce::PopupMenu::Item> items (const juce::PopupMenu& menu)
    {
        std::vector<juce::PopupMenu::Item> all;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            all.push_back (it.getItem());

        return all;
    }

    // Runs the menu item with this text.
    static void choose (const juce::PopupMenu& menu, const juce::String& text)
    {
        // Only an item with an action can match; if none does, the test fails.
        for (auto& item : items (menu))
            if (item.text == text && item.action != nullptr)
                return item.action();

        ADD_FAILURE() << "no item " << text;
    }
};

TEST_F (MacroTargetRowTest, RefreshShowsTheFirstFourTargetsWithTheirSignedDepths)
{
    set (macroDest (1), (float) lantern::test::cutoffDestination);
    set (macroDepth (1), -0.3f);
    set (macroDest (3), (float) lantern::test::driveDestination);
    set (macroDepth (3), 0.8f);
    set (macroDest (6), (float) lantern::test::driveDestination);

    // Index 1 shows macro 2, and a new row is 704 by 60 before any parent lays it out.
    MacroRow row (processor, 1);
    EXPECT_EQ (row.getLocalBounds(), juce::Rectangle<int> (704, 60));

    struct Case
    {
        int target;
        const char* caption;
        bool bar;
        float depth;
    };

    // The row shows targets 1 to 4 by position, not the first four assigned. Target 6 is assigned
    // but not shown, and slots 2 and 4 read (unassigned) at alpha 0.62 with no depth bar.
    const Case cases[] = { { 0, "CUTOFF", true, -0.3f }, { 1, "(unassigned)", false, 0.0f }, { 2, "DRIVE", true, 0.8f },
                           { 3, "(unassigned)", false, 0.0f } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (row.getTargetButton (c.target).getButtonText(), c.caption) << c.target;
        EXPECT_NEAR (row.getTargetButton (c.target).getAlpha(), c.bar ? 1.0f : 0.62f, alphaStep) << c.target;
        EXPECT_EQ (row.getDepthBar (c.target).isVisible(), c.bar) << c.target;

        if (c.bar)
        {
            EXPECT_NEAR (row.getDepthBar (c.target).getValue(), c.depth, 1.0e-4f) << c.target;
        }
    }
}

TEST_F (MacroTargetRowTest, DestinationMenuOffersUnassignedAndEveryDestinationButTheMacros)
{
    set (macroDest (2), (float) lantern::test::driveDestination);
    MacroRow row (processor, 1);

    // Menu for zero-based slot 1, which is target 2, whose destination is drive.
    const auto all = items (row.destinationMenu (1));
    ASSERT_GT (all.size(), 2u);
    EXPECT_EQ (all[0].text, "(unassigned)");
    EXPECT_FALSE (all[0].isTicked);
    EXPECT_TRUE (all[1].isSeparator);

    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.getValueTreeState().getParameter (macroDest (2)));
    ASSERT_NE (choice, nullptr);
    int macros = 0;

    for (const auto& c : choice->choices)
        macros += c.startsWith ("macro ") ? 1 : 0;

    ASSERT_EQ (macros, 4);
    // Expected length: the unassigned item and the separator, plus every destination choice except
    // one and the four macro entries.
    EXPECT_EQ (all.size(), (size_t) (2 + choice->choices.size() - 1 - macros));

    for (size_t i = 2; i < all.size(); ++i)
    {
        EXPECT_FALSE (all[i].text.startsWith ("macro ")) << all[i].text;
        // Only the current destination is ticked.
        EXPECT_EQ (all[i].isTicked, all[i].text == "drive") << all[i].text;
    }

    EXPECT_TRUE (items (row.destinationMenu (3))[0].isTicked) << "an unassigned target ticks (unassigned)";
}

TEST_F (MacroTargetRowTest, ClickingATargetButtonOpensItsMenu)
{
    MacroRow row (processor, 1);
    wicker::widget_test::ignoreXErrors();
    // Watches for the popup that the click should open.
    lantern::test::MenuWatch menus;

    row.getTargetButton (2).triggerClick();
    EXPECT_TRUE (menus.waitForMenu()) << "the click opens a menu";

    // Tooltips number targets from 1, so slot 2 is target 3.
    EXPECT_EQ (row.getTargetButton (2).getTooltip(), "Macro target 3");
    EXPECT_EQ (row.getDepthBar (2).getTooltip(), "Macro target 3 depth");
    EXPECT_EQ (row.getClearButton().getTooltip(), "Clear macro routing");
}

TEST_F (MacroTargetRowTest, AssigningWritesWithoutGesturesAndStartsASilentTargetAtHalfDepth)
{
    // Target 2 starts at depth -0.3, while target 1 stays at 0.
    set (macroDepth (2), -0.3f);
    MacroRow row (processor, 1);
    log.events.clear();

    choose (row.destinationMenu (0), "cutoff");
    EXPECT_EQ (value (macroDest (1)), (float) lantern::test::cutoffDestination);
    // A target at depth 0 starts at 0.5 when it gets a destination, so the routing is heard at
    // once.
    EXPECT_FLOAT_EQ (value (macroDepth (1)), 0.5f);

    choose (row.destinationMenu (1), "drive");
    EXPECT_EQ (value (macroDest (2)), (float) lantern::test::driveDestination);
    EXPECT_NEAR (value (macroDepth (2)), -0.3f, 1.0e-4f) << "a depth that is set stays";

    // Plain sets in this order with no gesture entries; target 2's depth is not written because it
    // was already non-zero.
    const std::vector<juce::String> expected { "set " + macroDest (1), "set " + macroDepth (1), "set " + macroDest (2) };
    EXPECT_EQ (log.events, expected);

    EXPECT_EQ (row.getTargetButton (0).getButtonText(), "CUTOFF") << "the row refreshes after its own action";
    EXPECT_TRUE (row.getDepthBar (0).isVisible());
    EXPECT_NEAR (row.getDepthBar (1).getValue(), -0.3f, 1.0e-4f);

    // "(unassigned)" takes the destination away and leaves the depth.
    log.events.clear();
    choose (row.destinationMenu (1), "(unassigned)");
    EXPECT_EQ (value (macroDest (2)), 0.0f);
    EXPECT_NEAR (value (macroDepth (2)), -0.3f, 1.0e-4f);
    EXPECT_EQ (log.events, std::vector<juce::String> { "set " + macroDest (2) });
    EXPECT_FALSE (row.getDepthBar (1).isVisible());
    EXPECT_EQ (row.getTargetButton (1).getButtonText(), "(unassigned)");
}

TEST_F (MacroTargetRowTest, DepthBarsWriteSignedDepthsInGestures)
{
    set (macroDest (4), (float) lantern::test::cutoffDestination);
    set (macroDepth (4), 0.5f);
    MacroRow row (processor, 1);
    log.events.clear();

    auto& bar = row.getDepthBar (3);
    ASSERT_TRUE (bar.isEditable());
    // The bar's callbacks are called directly, in the order a drag fires them.
    bar.onDragStart();
    bar.onValueChange (-0.6f);
    bar.onDragEnd();

    // The single write is wrapped in one gesture on that depth parameter.
    EXPECT_EQ (log.events, HostLog::gesture (macroDepth (4)));
    EXPECT_NEAR (value (macroDepth (4)), -0.6f, 1.0e-4f);
}

TEST_F (MacroTargetRowTest, ClearingEmptiesAllEightTargetsWithoutGestures)
{
    // Targets beyond the four shown are cleared too.
    for (int t : { 5, 8 })
    {
        set (macroDest (t), (float) lantern::test::driveDestination);
        set (macroDepth (t), 0.7f);
    }

    // Macro 3's target 1 gets a destination to show that clearing stays within this row's macro.
    set (macroDest (1, 3), (float) lantern::test::driveDestination);
    MacroRow row (processor, 1);

    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (row.getTargetButton (k).getButtonText(), "(unassigned)");
        EXPECT_FALSE (row.getDepthBar (k).isVisible());
    }

    log.events.clear();
    row.getClearButton().onClick();

    std::vector<juce::String> expected;

    // Destination then depth for each target 1 to 8, including those already empty.
    for (int t = 1; t <= 8; ++t)
    {
        expected.push_back ("set " + macroDest (t));
        expected.push_back ("set " + macroDepth (t));
    }

    EXPECT_EQ (log.events, expected) << "every target written once, no gestures";

    for (int t = 1; t <= 8; ++t)
    {
        EXPECT_EQ (value (macroDest (t)), 0.0f) << t;
        EXPECT_EQ (value (macroDepth (t)), 0.0f) << t;
    }

    EXPECT_EQ (value (macroDest (1, 3)), (float) lantern::test::driveDestination) << "other macros keep their targets";
}

TEST_F (MacroTargetRowTest, NameEditsAreTrimmedAndRefreshNeverRenames)
{
    processor.setMacroName (1, "Brightness");
    MacroRow row (processor, 1);
    EXPECT_EQ (row.getNameLabel().getText(), "Brightness");

    row.getNameLabel().setText ("  Growl  ", juce::sendNotificationSync);
    EXPECT_EQ (processor.getMacroName (1), "Growl");

    processor.setMacroName (1, "Elsewhere");
    int renames = 0;
    auto& label = row.getNameLabel();
    // Wraps the existing handler so its calls can be counted without losing its effect.
    const auto previous = label.onTextChange;
    label.onTextChange = [&renames, previous] { ++renames; previous(); };
    row.refresh();
    EXPECT_EQ (label.getText(), "Elsewhere");
    // Refresh shows the new name without firing onTextChange, the path through which a typed name
    // reaches the processor.
    EXPECT_EQ (renames, 0);
}

TEST_F (MacroTargetRowTest, TypingInTheNameSurvivesRefreshesAndChangesElsewhere)
{
    processor.setMacroName (1, "Brightness");
    MacroRow row (processor, 1);
    auto& label = row.getNameLabel();

    label.showEditor();
    auto* typing = label.getCurrentTextEditor();
    ASSERT_NE (typing, nullptr);
    typing->setText ("Gri", false);

    // The page refreshes at 24 Hz; a host or the dice may move things meanwhile.
    for (const auto& change : std::vector<std::function<void()>> {
             [] {},
             [&] { set (macroDepth (1, 2), 0.4f); },
             [&] { processor.setMacroValue (1, 0.8f, 1); },
             [&] { processor.setMacroName (1, "Elsewhere"); } })
    {
        change();
        row.refresh();
        ASSERT_EQ (label.getCurrentTextEditor(), typing);
        EXPECT_EQ (typing->getText(), "Gri");
    }

    typing->moveCaretToEnd();
    typing->insertTextAtCaret ("t");
    typing->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    wicker::widget_test::pump();
    // After Return and pumping, the editor is closed and the name committed.
    EXPECT_FALSE (label.isBeingEdited());
    EXPECT_EQ (processor.getMacroName (1), "Grit");
    row.refresh();
    EXPECT_EQ (label.getText(), "Grit");
}

TEST (MacroRowColumns, FixedColumnsThenFourTargetsThenClear)
{
    const auto c = lantern::ui::widgets::macroRowColumns ({ 0, 0, 704, 60 });
    // Badge from 16 to 60 inside a 16 px margin, then the dot to 82, a 16 px gap, and the name
    // from 98 to 206. Clear is 44 px wide and ends 16 px before 704. Every column keeps 8 px top
    // and bottom.
    EXPECT_EQ (c.badge, juce::Rectangle<int> (16, 8, 44, 44));
    EXPECT_EQ (c.dot, juce::Rectangle<int> (60, 8, 22, 44));
    EXPECT_EQ (c.name, juce::Rectangle<int> (98, 8, 108, 44));
    EXPECT_EQ (c.clear, juce::Rectangle<int> (644, 8, 44, 44));

    // 422 px between name and clear: four columns of (422 - 12) / 4 = 102 with 4 px gaps.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (c.targets[(size_t) k], juce::Rectangle<int> (214 + k * 106, 8, 102, 44)) << k;

    // Narrow: columns keep 96 px while they last; the rest are empty.
    const auto narrow = lantern::ui::widgets::macroRowColumns ({ 0, 0, 400, 60 });
    // At width 400 the clear column starts at 340, so targets run from 214 to 332: 96 px, a 4 px
    // gap, then the remaining 18 px.
    EXPECT_EQ (narrow.targets[0].getWidth(), 96);
    EXPECT_EQ (narrow.targets[1].getWidth(), 18);
    EXPECT_TRUE (narrow.targets[2].isEmpty());
    EXPECT_TRUE (narrow.targets[3].isEmpty());

    const auto tiny = lantern::ui::widgets::macroRowColumns ({ 0, 0, 20, 10 });
    // A 20 by 10 area leaves even the badge and clear empty.
    EXPECT_TRUE (tiny.badge.isEmpty());
    EXPECT_TRUE (tiny.clear.isEmpty());
}

TEST_F (MacroTargetRowTest, LayoutPutsEachButtonAboveItsDepthBar)
{
    MacroRow row (processor, 0);
    const auto c = lantern::ui::widgets::macroRowColumns (row.getLocalBounds());

    EXPECT_EQ (row.getNameLabel().getBounds(), c.name);
    EXPECT_EQ (row.getClearButton().getBounds(), c.clear);

    for (int k = 0; k < 4; ++k)
    {
        const auto column = c.targets[(size_t) k];
        // The button takes the column's top 22 px; the bar starts 4 px lower and is 18 px tall,
        // filling the 44 px column.
        EXPECT_EQ (row.getTargetButton (k).getBounds(), column.withHeight (22)) << k;
        EXPECT_EQ (row.getDepthBar (k).getBounds(), juce::Rectangle<int> (column.getX(), column.getY() + 26, column.getWidth(), 18)) << k;
        EXPECT_EQ (row.getDepthBar (k).getTrackWidth(), column.getWidth()) << k;
    }
}

// WCAG contrast ratio from sRGB relative luminance; 4.5 is the usual minimum for body text.
double contrast (juce::Colour a, juce::Colour b)
{
    const auto luminance = [] (juce::Colour c)
    {
        const auto channel = [] (juce::uint8 v)
        {
            const auto x = v / 255.0;
            return x <= 0.03928 ? x / 12.92 : std::pow ((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
    };
    const auto la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

// The row is built under one theme, then the editor's theme pass runs for another: the name field
// shows the new theme's text.primary over its bg.surface2 fill, readable in light and dark alike.
TEST_F (MacroTargetRowTest, NameFieldTakesItsColoursFromTheCurrentTheme)
{
    const lantern::test::ThemeStateGuard themeGuard;
    lantern::ui::applyBuiltInTheme ("dark", true);
    lantern::ui::publishPalette();
    MacroRow row (processor, 0);
    // Empty text keeps glyphs off the field's centre pixel, so that pixel shows the fill.
    row.getNameLabel().setText ({}, juce::dontSendNotification);

    // Light, dark, light checks the switch in both directions.
    for (const auto dark : { false, true, false })
    {
        lantern::ui::applyBuiltInTheme ("dark", dark);
        lantern::ui::publishPalette();
        lantern::ui::applyThemeToTree (row);

        juce::Image image (juce::Image::ARGB, row.getWidth(), row.getHeight(), true);
        {
            juce::Graphics g (image);
            g.fillAll (lantern::ui::palette::bgSurface);
            // Painted over bgSurface so the translucent layers blend onto a known base.
            row.paintEntireComponent (g, false);
        }

        const auto field = row.getNameLabel().getBounds();
        const auto fill = image.getPixelAt (field.getCentreX(), field.getCentreY());
        // The field's expected colour is bgSurface under a 0.56 layer of itself and then
        // bgSurface2 at 0.72. Each channel may differ by 3 for rounding.
        const auto expected = lantern::ui::palette::bgSurface.overlaidWith (lantern::ui::palette::bgSurface.withAlpha (0.56f))
                                  .overlaidWith (lantern::ui::palette::bgSurface2.withAlpha (0.72f));
        EXPECT_NEAR (fill.getRed(), expected.getRed(), 3) << dark;
        EXPECT_NEAR (fill.getGreen(), expected.getGreen(), 3) << dark;
        EXPECT_NEAR (fill.getBlue(), expected.getBlue(), 3) << dark;

        const auto text = row.getNameLabel().findColour (juce::Label::textColourId);
        EXPECT_EQ (text, lantern::ui::palette::textPrimary) << dark;
        EXPECT_GE (contrast (text, fill), 4.5) << dark;
    }
}

// However low the row, its clear button stays square, so that the close icon keeps its 16 px
// (the icon painter insets by the horizontal slack on all four sides).
TEST_F (MacroTargetRowTest, ClearButtonShowsTheWholeCloseIcon)
{
    MacroRow row (processor, 0);
    // An icon button with no icon, the baseline the clear button's pixels are compared against.
    wicker::widgets::IconButton bare ("bare", {});

    for (const auto height : { 60, 46 })
    {
        // 46 is lower than the row's default 60.
        row.setSize (704, height);
        auto& clear = row.getClearButton();
        EXPECT_EQ (clear.getWidth(), clear.getHeight()) << height;

        bare.setSize (clear.getWidth(), clear.getHeight());
        const auto withIcon = clear.createComponentSnapshot (clear.getLocalBounds());
        const auto without = bare.createComponentSnapshot (bare.getLocalBounds());

        juce::Rectangle<int> drawn;

        for (int y = 0; y < withIcon.getHeight(); ++y)
            for (int x = 0; x < withIcon.getWidth(); ++x)
                if (withIcon.getPixelAt (x, y) != without.getPixelAt (x, y))
                    drawn = drawn.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : drawn.getUnion ({ x, y, 1, 1 });

        // At least 10 px each way shows the icon is not clipped to a sliver.
        EXPECT_GE (drawn.getWidth(), 10) << height;
        EXPECT_GE (drawn.getHeight(), 10) << height;
    }
}
} // namespace
