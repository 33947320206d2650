/*
 * Drives RoutingRow, one matrix slot's row, against MatrixFixture's processor. Its static
 * slotState and slotHasContent read a slot's source, its eight targets, and its mode and curve.
 * Its depth bar, source menu, destination dropdown, mode and curve cells, and clear button write
 * slot parameters in gestures the host log records. A row shows host writes only after its
 * parameter listener runs, so the tests call settle before checking it. Later tests put the row on
 * the desktop to send real mouse and focus events, and then check hover, selection and the column
 * layout.
 */
#include "ui/RoutingTestSupport.h"
#include "ui/matrix/ModulationSources.h"
#include "ui/theme/Palette.h"
#include "ui/widgets/matrix/MatrixColumnLayout.h"
#include "ui/widgets/matrix/RoutingRow.h"
#include "wicker/MenuWatch.h"
#include "wicker/MessagePump.h"
#include "wicker/WidgetTestHost.h"

#include <gtest/gtest.h>

namespace
{
using lantern::test::HostLog;
using lantern::ui::widgets::RoutingRow;

class RoutingRowTest : public lantern::test::MatrixFixture
{
public:
    RoutingRowTest()
    {
        // Zeroes every slot's mode and curve, then pumps messages so listener updates from the
        // setup arrive before the test starts.
        for (int s = 1; s <= 8; ++s)
        {
            set ("matrix" + juce::String (s) + "Mode", 0.0f);
            set ("matrix" + juce::String (s) + "Curve", 0.0f);
        }

        lantern::test::pumpMessages (5);
    }

    juce::AudioProcessorValueTreeState& state() { return processor.getValueTreeState(); }

    // Lets the row's parameter listener deliver what the host wrote.
    static void settle() { lantern::test::pumpMessages (10); }
};

// Component alphas are kept in eight bits.
constexpr float rowAlphaStep = 1.0f / 255.0f;

TEST_F (RoutingRowTest, SlotStateAndContentFollowEveryTargetOfTheSlot)
{
    struct Case
    {
        const char* what;
        int source, target, destination;
        float depthValue;
        int mode;
        int state;
        bool content;
    };

    // A slot is active only when one target has a source, a destination and a nonzero depth, on
    // any target. Any part of that alone makes it partial, a depth of 0.00005 counts as none, and
    // a mode change alone leaves it empty but with content.
    const Case cases[] = {
        { "nothing", 0, 1, 0, 0.0f, 0, RoutingRow::empty, false },
        { "a source only", lantern::test::lfo1, 1, 0, 0.0f, 0, RoutingRow::partial, true },
        { "source and destination at depth 0", lantern::test::lfo1, 1, 1, 0.0f, 0, RoutingRow::partial, true },
        { "a complete route", lantern::test::lfo1, 1, 1, 0.4f, 0, RoutingRow::active, true },
        { "a complete route on target 6 only", lantern::test::lfo1, 6, 2, -0.3f, 0, RoutingRow::active, true },
        { "destination and depth without a source", 0, 1, 1, 0.4f, 0, RoutingRow::partial, true },
        { "a depth alone", 0, 4, 0, 0.2f, 0, RoutingRow::partial, true },
        { "a depth below the silent threshold", 0, 1, 0, 0.00005f, 0, RoutingRow::empty, false },
        { "only the mode changed", 0, 1, 0, 0.0f, 2, RoutingRow::empty, true },
    };

    for (const auto& c : cases)
    {
        route (4, c.source, c.target, c.destination, c.depthValue);
        set ("matrix4Mode", (float) c.mode);

        EXPECT_EQ (RoutingRow::slotState (state(), 4), c.state) << c.what;
        EXPECT_EQ (RoutingRow::slotHasContent (state(), 4), c.content) << c.what;

        // Zeroes the written target, the source and the mode again, so each case starts from an
        // empty slot.
        route (4, 0, c.target, 0, 0.0f);
        set ("matrix4Mode", 0.0f);
    }

    // Slot 0 is clamped to 1, so both calls read the same slot.
    EXPECT_EQ (RoutingRow::slotState (state(), 0), RoutingRow::slotState (state(), 1)) << "slot numbers are clamped";
}

TEST_F (RoutingRowTest, DepthBarWritesTheMagnitudeOfTargetOneInOneGesture)
{
    route (3, lantern::test::lfo1, 1, lantern::test::cutoffDestination, 0.5f);
    RoutingRow row (state(), 3);
    log.events.clear();

    auto& bar = row.getDepthBar();
    ASSERT_TRUE (bar.isEditable());
    // onDragStart and onDragEnd bracket the writes, so two value changes make one gesture of two
    // sets on target 1's depth only.
    bar.onDragStart();
    bar.onValueChange (0.2f);
    bar.onValueChange (-0.7f);
    bar.onDragEnd();

    const std::vector<juce::String> expected { "begin mod3Target1Depth", "set mod3Target1Depth", "set mod3Target1Depth",
                                               "end mod3Target1Depth" };
    EXPECT_EQ (log.events, expected);
    EXPECT_NEAR (value (depth (3, 1)), 0.7f, 1.0e-4f) << "dragging left of centre writes the mirrored magnitude";
    EXPECT_NEAR (value (depth (3, 2)), 0.0f, 1.0e-6f);

    settle();
    // After settle, the row reads the stored 0.7 back into the bar.
    EXPECT_NEAR (bar.getValue(), 0.7f, 1.0e-4f);
}

TEST_F (RoutingRowTest, SourceMenuListsEverySourceTicksTheCurrentOneAndSetsTheSourceInAGesture)
{
    set (source (2), (float) lantern::test::velocity);
    RoutingRow row (state(), 2);
    log.events.clear();

    auto menu = row.sourceMenu();
    std::vector<juce::PopupMenu::Item> items;

    // Walks the menu's items; the test expects exactly one per modulation source, in table order.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back (it.getItem());

    ASSERT_EQ (items.size(), (size_t) lantern::ui::matrix::numModulationSources);

    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ (items[i].text, juce::String (lantern::ui::matrix::modulationSources[i].displayName));
        // Only the current source, velocity, is ticked.
        EXPECT_EQ (items[i].isTicked, (int) i == lantern::test::velocity) << items[i].text;
    }

    // Running lfo1's item writes the slot's source in a single gesture.
    items[(size_t) lantern::test::lfo1].action();
    EXPECT_EQ (log.events, HostLog::gesture ("mod2Source"));
    EXPECT_EQ (value (source (2)), (float) lantern::test::lfo1);

    settle();
    EXPECT_EQ (row.getSourceChip().getSourceId(), "lfo1");
    EXPECT_FALSE (row.getSourceChip().isMuted());
}

TEST_F (RoutingRowTest, ReturnOnTheSourceChipSelectsTheRowAndOpensTheSourceMenu)
{
    RoutingRow row (state(), 2);
    row.setBounds (0, 0, 900, 88);
    int selections = 0;
    row.onSelect = [&selections] { ++selections; };

    wicker::widget_test::ignoreXErrors();
    lantern::test::MenuWatch menus;
    // Return on the chip is consumed, selects the row once, and opens exactly one menu.
    EXPECT_TRUE (row.getSourceChip().keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (selections, 1);
    EXPECT_EQ (menus.opened(), 1);
}

TEST_F (RoutingRowTest, DestinationModeAndCurveControlsWriteTheirOwnSlotParameters)
{
    RoutingRow row (state(), 5);
    row.setBounds (0, 0, 900, 88);
    log.events.clear();

    // sendNotificationSync runs the dropdown's change before the call returns, so the destination
    // is written without settle.
    row.getDestinationDropdown().getComboBox().setSelectedItemIndex (lantern::test::driveDestination, juce::sendNotificationSync);
    EXPECT_EQ (value (dest (5, 1)), (float) lantern::test::driveDestination);

    ASSERT_NE (row.getModeControl(), nullptr);
    ASSERT_NE (row.getCurveControl(), nullptr);
    EXPECT_EQ (row.getModeControl()->getCells().size(), 4u);
    EXPECT_EQ (row.getModeControl()->getCells()[3]->getTooltip(), "Absolute value");
    EXPECT_EQ (row.getCurveControl()->getCells()[1]->getTooltip(), "Exponential response");

    // Mode cell 2 and curve cell 1 write the values 2 and 1, the cells' indices.
    row.getModeControl()->getCells()[2]->triggerClick();
    row.getCurveControl()->getCells()[1]->triggerClick();
    settle();

    EXPECT_EQ (value ("matrix5Mode"), 2.0f);
    EXPECT_EQ (value ("matrix5Curve"), 1.0f);

    // Only begin and end events are kept, so the check holds however many sets each write logs.
    std::vector<juce::String> gestured;

    for (const auto& e : log.events)
        if (e.startsWith ("begin ") || e.startsWith ("end "))
            gestured.push_back (e);

    const std::vector<juce::String> expected { "begin mod5Target1Dest", "end mod5Target1Dest", "begin matrix5Mode",
                                               "end matrix5Mode", "begin matrix5Curve", "end matrix5Curve" };
    EXPECT_EQ (gestured, expected);
}

TEST_F (RoutingRowTest, HostChangesShowInTheRowAfterItsListenerRuns)
{
    RoutingRow row (state(), 1);
    // A new row on an untouched slot is empty, with no clear button, no depth bar, a muted chip
    // and the disabled-text accent.
    EXPECT_EQ (row.getState(), RoutingRow::empty);
    EXPECT_FALSE (row.getClearButton().isVisible());
    EXPECT_FALSE (row.getDepthBar().isVisible());
    EXPECT_TRUE (row.getSourceChip().isMuted());
    EXPECT_EQ (row.getAccentColour(), lantern::ui::palette::textDisabled);

    // A source with a destination but no depth yet: partial, no bar.
    set (source (1), (float) lantern::test::lfo1);
    set (dest (1, 1), (float) lantern::test::cutoffDestination);
    settle();
    EXPECT_EQ (row.getState(), RoutingRow::partial);
    EXPECT_FALSE (row.getDepthBar().isVisible());
    // Dimmed at least this far, less where the theme needs it for 3:1 on the pixels.
    EXPECT_GE (row.getSourceChip().getAlpha(), 0.86f - rowAlphaStep);
    EXPECT_LT (row.getSourceChip().getAlpha(), 1.0f);
    EXPECT_GE (row.getDestinationDropdown().getAlpha(), 0.76f - rowAlphaStep);
    EXPECT_LT (row.getDestinationDropdown().getAlpha(), 1.0f);
    EXPECT_TRUE (row.getClearButton().isVisible());
    // The clear button's alpha tells the states apart: 0.62 when partial, 0.88 when active, 0.42
    // with only a mode changed, and 1.0 under hover in a later test.
    EXPECT_NEAR (row.getClearButton().getAlpha(), 0.62f, rowAlphaStep);

    set (depth (1, 1), -0.45f);
    settle();
    EXPECT_EQ (row.getState(), RoutingRow::active);
    EXPECT_TRUE (row.getDepthBar().isVisible());
    EXPECT_NEAR (row.getDepthBar().getValue(), 0.45f, 1.0e-4f) << "the row shows the magnitude";
    EXPECT_EQ (row.getSourceChip().getSourceId(), "lfo1");
    EXPECT_EQ (row.getSourceChip().getLabel(), juce::String (lantern::ui::matrix::modulationSources[5].shortLabel));
    // Once active, the accent takes lfo1's source colour.
    EXPECT_EQ (row.getAccentColour(), lantern::ui::matrix::sourceColour (lantern::test::lfo1));
    EXPECT_EQ (row.getDestinationDropdown().getComboBox().getSelectedItemIndex(), lantern::test::cutoffDestination);
    EXPECT_NEAR (row.getClearButton().getAlpha(), 0.88f, rowAlphaStep);
    EXPECT_NEAR (row.getModeControl()->getAlpha(), 1.0f, rowAlphaStep);
}

TEST_F (RoutingRowTest, OnlyAModeChangedCountsAsEmptyButCanBeCleared)
{
    set ("matrix6Mode", 3.0f);
    RoutingRow row (state(), 6);
    EXPECT_EQ (row.getState(), RoutingRow::empty);
    EXPECT_TRUE (row.hasContent());
    EXPECT_TRUE (row.getClearButton().isVisible());
    EXPECT_NEAR (row.getClearButton().getAlpha(), 0.42f, rowAlphaStep);
    EXPECT_GE (row.getModeControl()->getAlpha(), 0.84f - rowAlphaStep);
    EXPECT_LT (row.getModeControl()->getAlpha(), 1.0f);
    // Mode and curve controls share one dim level in a mode-only row.
    EXPECT_NEAR (row.getCurveControl()->getAlpha(), row.getModeControl()->getAlpha(), rowAlphaStep);

    set ("matrix6Mode", 0.0f);
    settle();
    EXPECT_FALSE (row.getClearButton().isVisible());
    // Once the mode is back at 0 the row has no content, the clear button hides, and the controls
    // stay at least this bright.
    EXPECT_GE (row.getModeControl()->getAlpha(), 0.8f - rowAlphaStep) << "a quiet empty row";
}

TEST_F (RoutingRowTest, ClearingWritesEveryParameterOfTheSlotInItsOwnGestureInOrder)
{
    // Slot 7 gets two targets, a mode and a curve. Slot 8 gets its own route, so the test can
    // check that clearing 7 leaves it alone.
    route (7, lantern::test::lfo1, 1, lantern::test::cutoffDestination, 0.6f);
    route (7, lantern::test::lfo1, 2, lantern::test::driveDestination, -0.3f);
    set ("matrix7Mode", 2.0f);
    set ("matrix7Curve", 1.0f);
    route (8, lantern::test::velocity, 1, lantern::test::driveDestination, 0.2f);
    RoutingRow row (state(), 7);
    ASSERT_EQ (row.getState(), RoutingRow::active);
    log.events.clear();

    row.getClearButton().triggerClick();
    lantern::test::pumpMessages (5);

    // The expected order is source, mode and curve, then for targets 1 to 8 the destination before
    // the depth. That makes 19 gestures, each with its own write, including those for targets
    // already at zero.
    std::vector<juce::String> expected = HostLog::gestures ({ "mod7Source", "matrix7Mode", "matrix7Curve" });

    for (int t = 1; t <= 8; ++t)
        for (const auto& id : { dest (7, t), depth (7, t) })
            for (const auto& e : HostLog::gesture (id))
                expected.push_back (e);

    EXPECT_EQ (log.events, expected);

    for (int t = 1; t <= 8; ++t)
    {
        EXPECT_EQ (value (dest (7, t)), 0.0f) << t;
        EXPECT_EQ (value (depth (7, t)), 0.0f) << t;
    }

    EXPECT_EQ (value (source (7)), 0.0f);
    EXPECT_EQ (value ("matrix7Mode"), 0.0f);
    EXPECT_EQ (value ("matrix7Curve"), 0.0f);
    EXPECT_EQ (RoutingRow::slotState (state(), 8), RoutingRow::active) << "the neighbouring slot is untouched";

    settle();
    EXPECT_EQ (row.getState(), RoutingRow::empty);
    EXPECT_FALSE (row.getClearButton().isVisible());

    log.events.clear();
    row.clearSlot();
    EXPECT_TRUE (log.events.empty()) << "an empty slot has nothing to clear";
}

void send (juce::ComponentPeer& peer, juce::Point<float> pos, juce::ModifierKeys mods = {})
{
    // A static clock advanced by 20 ms per call gives each event a later timestamp than the last,
    // across tests too.
    static juce::int64 time = juce::Time::currentTimeMillis();
    time += 20;
    // Empty mods send a move, or a release right after a press; leftButtonModifier sends a press,
    // or a drag while held.
    peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pos, mods, juce::MouseInputSource::defaultPressure,
                           0.0f, time);
}

TEST_F (RoutingRowTest, HoverAndPressReportTheDestinationAndPressSelects)
{
    route (2, lantern::test::lfo1, 1, lantern::test::driveDestination, 0.5f);
    RoutingRow row (state(), 2);
    row.setBounds (0, 0, 900, 88);

    std::vector<juce::String> calls;
    row.onSelect = [&calls] { calls.push_back ("select"); };
    row.onHighlightDestination = [&calls] (int d) { calls.push_back ("destination " + juce::String (d)); };

    wicker::widget_test::ignoreXErrors();
    // The row goes on the desktop so it has a peer to take the synthetic events.
    row.addToDesktop (0);
    row.setVisible (true);
    auto* peer = row.getPeer();
    ASSERT_NE (peer, nullptr);

    send (*peer, { 20.0f, 40.0f });
    EXPECT_TRUE (row.isHovered());
    // Hover raises the clear button to full alpha.
    EXPECT_NEAR (row.getClearButton().getAlpha(), 1.0f, rowAlphaStep);

    // Over a child the row stays hovered and keeps reporting.
    const auto chipCentre = row.getSourceChip().getBounds().getCentre().toFloat();
    send (*peer, chipCentre);
    EXPECT_TRUE (row.isHovered());

    calls.clear();
    // A press and release on the chip select the row first, then report its destination. ASSERT_GE
    // allows further reports from the hover that follows.
    send (*peer, chipCentre, juce::ModifierKeys::leftButtonModifier);
    send (*peer, chipCentre);
    ASSERT_GE (calls.size(), 2u);
    EXPECT_EQ (calls[0], "select");
    EXPECT_EQ (calls[1], "destination " + juce::String (lantern::test::driveDestination));

    // A point far outside the row ends the hover, and the clear button drops back to 0.88.
    send (*peer, { 2000.0f, 2000.0f });
    EXPECT_FALSE (row.isHovered());
    EXPECT_NEAR (row.getClearButton().getAlpha(), 0.88f, rowAlphaStep);
    row.removeFromDesktop();
    lantern::test::pumpMessages (5);
}

TEST_F (RoutingRowTest, FocusInTheDestinationSelectsTheRowButFocusInTheDepthBarDoesNot)
{
    route (4, lantern::test::lfo1, 1, lantern::test::cutoffDestination, 0.5f);
    RoutingRow row (state(), 4);
    row.setBounds (0, 0, 900, 88);
    int selections = 0;
    row.onSelect = [&selections] { ++selections; };

    wicker::widget_test::ignoreXErrors();
    row.addToDesktop (0);
    row.setVisible (true);

    // The depth bar is made focusable so it can take focus, and that focus must not select the
    // row.
    row.getDepthBar().setWantsKeyboardFocus (true);
    row.getDepthBar().grabKeyboardFocus();
    // Pumps messages so the focus-change callbacks run before the count is checked.
    lantern::test::pumpMessages (20);
    ASSERT_TRUE (row.getDepthBar().hasKeyboardFocus (false));
    EXPECT_EQ (selections, 0);

    // Focus in the destination dropdown's combo box selects the row once.
    row.getDestinationDropdown().getComboBox().grabKeyboardFocus();
    lantern::test::pumpMessages (20);
    EXPECT_EQ (selections, 1);

    row.removeFromDesktop();
    lantern::test::pumpMessages (5);
}

TEST_F (RoutingRowTest, LayoutCentresTheControlsInTheirColumnsAndFitsTheDepthTrack)
{
    route (1, lantern::test::lfo1, 1, lantern::test::cutoffDestination, 0.5f);
    RoutingRow row (state(), 1);

    struct Case
    {
        int width;
        int depth; // 0: shrunk fixed columns leave 96 px or a few more for rounding
        int track;
    };

    // The depth column keeps at least its 96 px track: below 748 px (652 px of fixed columns, gaps
    // and insets plus 96) the fixed columns give way in proportion. Mid-sized depth columns fill the
    // track, wide ones leave 52 px for the value text. 636 is a row at the Matrix page's real width.
    const Case cases[] = { { 500, 0, 0 }, { 636, 0, 0 }, { 704, 0, 0 }, { 748, 96, 96 }, { 772, 120, 120 }, { 852, 200, 148 } };

    for (const auto& c : cases)
    {
        row.setSize (c.width, 88);
        // Expected column rectangles come from the same layout function, applied to the row's
        // current bounds.
        const auto columns = lantern::ui::widgets::matrixColumnLayout (row.getLocalBounds());
        // At 852 px the depth column is 852 - 652 = 200 px and its track 200 - 52 = 148 px. At 772
        // px the column is 120 px and the track fills it.
        const auto depth = row.getDepthBar().getWidth();

        if (c.depth > 0)
        {
            EXPECT_EQ (depth, c.depth) << c.width;
            EXPECT_EQ (row.getDepthBar().getTrackWidth(), c.track) << c.width;
        }
        else
        {
            // Shrunk rows give a depth bar of 96 to 101 px, with a track at least 96 px and no
            // wider than the bar.
            EXPECT_GE (depth, 96) << c.width;
            EXPECT_LT (depth, 96 + 6) << c.width;
            EXPECT_GE (row.getDepthBar().getTrackWidth(), 96) << c.width;
            EXPECT_LE (row.getDepthBar().getTrackWidth(), depth) << c.width;
        }

        const std::pair<juce::Component*, juce::Rectangle<int>> placed[] {
            { &row.getSourceChip(), columns.source },           { &row.getDestinationDropdown(), columns.destination },
            { &row.getDepthBar(), columns.depth },              { row.getModeControl(), columns.mode },
            { row.getCurveControl(), columns.curve },           { &row.getClearButton(), columns.clear },
        };

        for (const auto& [component, column] : placed)
        {
            EXPECT_FALSE (component->getBounds().isEmpty()) << c.width;
            EXPECT_TRUE (column.contains (component->getBounds())) << c.width;
            // Each control must lie inside its column and share its exact integer centre x.
            EXPECT_EQ (component->getBounds().getCentreX(), column.getCentreX()) << c.width;
        }

        // Shrunk columns keep the proportions of their nominal widths (source 96 : destination 148).
        EXPECT_NEAR (columns.destination.getWidth() * 96.0, columns.source.getWidth() * 148.0, 148.0) << c.width;
    }

    row.setSize (748, 88);
    // At 748 px the chip starts after a 16 px inset, a 44 px column and an 8 px gap, at x 68. y 22
    // centres the 44 px height in the 88 px row.
    EXPECT_EQ (row.getSourceChip().getBounds(), juce::Rectangle<int> (16 + 44 + 8, 22, 96, 44));
    EXPECT_EQ (row.getDestinationDropdown().getBounds(), juce::Rectangle<int> (16 + 44 + 8 + 96 + 8, 22, 148, 44));
    EXPECT_EQ (row.getClearButton().getBounds(), juce::Rectangle<int> (748 - 16 - 44, 22, 44, 44));
    // The clear button ends at the 16 px right inset, at 748 - 16 - 44 = 688, and the curve ends 8
    // px before it, at 688 - 8 - 88 = 592.
    EXPECT_EQ (row.getCurveControl()->getBounds(), juce::Rectangle<int> (748 - 16 - 44 - 8 - 88, 22, 88, 44));
}
} // namespace
