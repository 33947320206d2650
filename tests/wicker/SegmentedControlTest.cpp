/*
 * Checks the segmented control bound to the host's choice parameter. It covers sizing from label
 * widths, how clicks become host gestures, and how parameter writes from another thread reach the
 * cells only through the message loop. It also checks that such writes neither allocate nor
 * outlive the control. Two helpers read the "shape" parameter and the cells' toggle states, and
 * each test builds its own GestureHost and control.
 */
#include "WidgetTestHost.h"

#include "support/AllocationGuard.h"
#include "wicker/widgets/SegmentedControl.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace wicker;
using widget_test::GestureHost;
using widget_test::pump;

// Looks up the host's "shape" parameter as a choice parameter. Every test here binds a control to
// it.
juce::AudioParameterChoice& shape (GestureHost& host)
{
    return *dynamic_cast<juce::AudioParameterChoice*> (&host.parameter ("shape"));
}

// Reads each cell's toggle state in cell order, so selecting index 2 of three cells reads as
// {false, false, true}.
std::vector<bool> toggles (const widgets::SegmentedControl& control)
{
    std::vector<bool> states;

    for (auto& cell : control.getCells())
        states.push_back (cell->getToggleState());

    return states;
}

// Each cell is at least 44 px wide and exactly 44 px tall. The control starts as wide as its
// cells' ideal widths added up, and the longest label, "Wavefold", gets the widest cell.
TEST (SegmentedControl, StartsAtTheSumOfIdealWidthsAndSharesAnyWidthEqually)
{
    GestureHost host;
    widgets::SegmentedControl control (shape (host), { "Soft", "Hard", "Wavefold" });

    int sum = 0;

    for (auto& cell : control.getCells())
    {
        EXPECT_GE (cell->getIdealWidth(), 44);
        EXPECT_EQ (cell->getHeight(), 44);
        sum += cell->getIdealWidth();
    }

    EXPECT_EQ (control.getWidth(), sum);
    EXPECT_EQ (control.getHeight(), 44);
    EXPECT_GT (control.getCells()[2]->getIdealWidth(), control.getCells()[0]->getIdealWidth());

    // Forced to 100 px, the cells share the width equally whatever their ideal widths. 100 / 3 is
    // 33 with 1 left over, and the extra pixel goes to the first cell, giving widths 34, 33, 33 at
    // x = 0, 34, 67.
    control.setSize (100, 44);
    EXPECT_EQ (control.getCells()[0]->getBounds(), juce::Rectangle<int> (0, 0, 34, 44));
    EXPECT_EQ (control.getCells()[1]->getBounds(), juce::Rectangle<int> (34, 0, 33, 44));
    EXPECT_EQ (control.getCells()[2]->getBounds(), juce::Rectangle<int> (67, 0, 33, 44));
}

// These labels measure 44, 52 and 60 px, so the starting width is 44 + 52 + 60 = 156. The ASSERTs
// stop the test early if font measurement moves those widths.
TEST (SegmentedControl, IdealWidthsFortyFourFiftyTwoAndSixtyStartAt156)
{
    GestureHost host;
    widgets::SegmentedControl control (shape (host), { "up", "slow", "bright" });
    ASSERT_EQ (control.getCells()[0]->getIdealWidth(), 44);
    ASSERT_EQ (control.getCells()[1]->getIdealWidth(), 52) << "the measured fonts changed; pick other labels";
    ASSERT_EQ (control.getCells()[2]->getIdealWidth(), 60) << "the measured fonts changed; pick other labels";
    EXPECT_EQ (control.getWidth(), 156);
    EXPECT_EQ (control.getHeight(), 44);
}

// One-letter labels measure below the minimum, so each cell takes 44 px and three cells give 132.
// Each cell is titled with its label and takes keyboard focus.
TEST (SegmentedControl, ShortLabelsTakeTheMinimumCell)
{
    GestureHost host;
    widgets::SegmentedControl control (shape (host), { "a", "b", "c" });
    EXPECT_EQ (control.getWidth(), 3 * 44);
    EXPECT_EQ (control.getCells()[0]->getTitle(), "a");
    EXPECT_TRUE (control.getCells()[0]->getWantsKeyboardFocus());
}

TEST (SegmentedControl, ClickWritesOneGestureAndTheSelectedCellWritesNothing)
{
    GestureHost host;
    widgets::SegmentedControl control (shape (host), { "Soft", "Hard", "Fold" });
    std::vector<int> selections;
    // Records every index reported through onSelectionChanged. With the parameter at its first
    // choice, cell 0 starts toggled on.
    control.onSelectionChanged = [&selections] (int i) { selections.push_back (i); };
    EXPECT_EQ (toggles (control), (std::vector<bool> { true, false, false }));

    // Clicking the cell that is already selected must leave the host's begin and change counters
    // at zero and report no selection.
    host.resetCounts();
    control.getCells()[0]->triggerClick();
    pump();
    EXPECT_EQ (host.begins, 0);
    EXPECT_EQ (host.changes, 0);
    EXPECT_TRUE (selections.empty());
    EXPECT_TRUE (control.getCells()[0]->getToggleState());

    // Clicking cell 2 moves the parameter to index 2 inside one begin, change, end gesture and
    // reports 2 exactly once.
    control.getCells()[2]->triggerClick();
    pump();
    EXPECT_EQ (shape (host).getIndex(), 2);
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.changes, 1);
    EXPECT_EQ (host.ends, 1);
    EXPECT_EQ (selections, std::vector<int> { 2 });
    EXPECT_EQ (toggles (control), (std::vector<bool> { false, false, true }));
}

TEST (SegmentedControl, AutomationUpdatesCellsOnlyAfterTheMessageLoopRuns)
{
    GestureHost host;
    widgets::SegmentedControl control (shape (host), { "Soft", "Hard", "Fold" });

    // The write runs on a separate thread. After the join the cells still show index 0, and they
    // switch to index 1 only when pumpForeignChanges runs the deferred update.
    std::thread audio ([&] { shape (host).setValueNotifyingHost (shape (host).convertTo0to1 (1.0f)); });
    audio.join();
    EXPECT_EQ (toggles (control), (std::vector<bool> { true, false, false }));

    widget_test::pumpForeignChanges();
    EXPECT_EQ (toggles (control), (std::vector<bool> { false, true, false }));
}

TEST (SegmentedControl, ParameterListenerNeitherAllocatesNorCallsBackOnTheAudioThread)
{
    GestureHost host;
    widgets::SegmentedControl control (shape (host), { "Soft", "Hard", "Fold" });
    auto& parameter = shape (host);

    // Moving to index 2 and pumping first leaves the message queue empty before the audio thread
    // starts.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (2.0f));
    pump();

    // The queue is drained: JUCE's Linux message queue frees its storage then, so a post from the
    // audio thread would allocate (and it would lock in any case).
    std::size_t allocations = 0;
    std::thread audio ([&]
                       {
                           // The guard counts allocations made during its lifetime, and the count
                           // is read before it goes out of scope.
                           const lantern::test::AllocationGuard guard;

                           // Eight writes cycle through indices 0, 1, 2. The last has i = 7 and 7
                           // % 3 = 1, which is why the cells must end on index 1.
                           for (int i = 0; i < 8; ++i)
                               parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) (i % 3)));

                           allocations = guard.allocations();
                       });
    audio.join();

    EXPECT_EQ (allocations, 0u);
    widget_test::pumpForeignChanges();
    EXPECT_EQ (toggles (control), (std::vector<bool> { false, true, false })) << "the last write wins";
}

TEST (SegmentedControl, UpdatePendingWhenTheControlIsDestroyedIsDropped)
{
    GestureHost host;
    auto& parameter = shape (host);

    for (int round = 0; round < 20; ++round)
    {
        // Each round creates a control, writes the parameter from another thread so an update is
        // pending, then destroys the control before the message loop runs. Twenty rounds give the
        // freed block many chances to be reused.
        auto control = std::make_unique<widgets::SegmentedControl> (parameter, juce::StringArray { "Soft", "Hard", "Fold" });
        std::thread audio ([&] { parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) (round % 3))); });
        audio.join();
        control.reset();

        // Reuse the freed memory for something else, so that a stale update would write into it.
        auto decoy = std::make_unique<std::array<char, sizeof (widgets::SegmentedControl)>>();
        // With every byte set to 'x', any write from a stale update into the reused block shows up
        // as a changed byte after pumping.
        decoy->fill ('x');
        widget_test::pumpForeignChanges();

        for (auto c : *decoy)
            ASSERT_EQ (c, 'x');
    }
}

TEST (SegmentedControl, EveryControlHasItsOwnRadioGroup)
{
    GestureHost host;
    // Two controls on different parameters must get different radio group ids, the first above
    // 2000, so their cells never toggle each other off.
    widgets::SegmentedControl first (shape (host), { "Soft", "Hard", "Fold" });
    widgets::SegmentedControl second (*dynamic_cast<juce::AudioParameterChoice*> (&host.parameter ("mode")), { "Mono", "Legato" });
    EXPECT_NE (first.getRadioGroupId(), second.getRadioGroupId());
    EXPECT_GT (first.getRadioGroupId(), 2000);

    // Selecting cell 1 of the second control changes only that control's toggles.
    second.getCells()[1]->triggerClick();
    pump();
    EXPECT_EQ (toggles (first), (std::vector<bool> { true, false, false }));
    EXPECT_EQ (toggles (second), (std::vector<bool> { false, true }));
}
} // namespace
