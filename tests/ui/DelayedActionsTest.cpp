/*
 * Checks that delayed actions each run once after their delay while messages are pumped, that
 * destroying the holder drops pending closures without running them, and that an action may
 * destroy its own holder while it runs.
 */
#include "ui/DelayedActions.h"

#include "wicker/MessagePump.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using lantern::ui::DelayedActions;

TEST (DelayedActions, EachRunsOnceAfterItsDelay)
{
    DelayedActions delayed;
    int first = 0, second = 0;
    delayed.callAfter (20, [&] { ++first; });
    delayed.callAfter (60, [&] { ++second; });
    EXPECT_EQ (delayed.getNumPending(), 2);

    // Waits for the later 60 ms action, then pumps 100 ms more so that a second run of either
    // action would show in the counts.
    ASSERT_TRUE (lantern::test::pumpUntil ([&] { return second > 0; }, 2000));
    lantern::test::pumpMessages (100);
    EXPECT_EQ (first, 1);
    EXPECT_EQ (second, 1);
    EXPECT_EQ (delayed.getNumPending(), 0);
}

TEST (DelayedActions, DestroyingThemCancelsAndReleasesWhatIsPending)
{
    // The closure holds what it captured (an editor, in use) until it runs or is dropped.
    auto captured = std::make_shared<int> (0);
    bool ran = false;

    {
        DelayedActions delayed;
        delayed.callAfter (30, [captured, &ran] { ran = true; });
        // Two owners: the local pointer and the copy held inside the pending closure.
        EXPECT_EQ (captured.use_count(), 2);
    }

    // Back to one owner once the holder is gone, so the closure was released; pumping past its 30
    // ms delay then shows it never runs.
    EXPECT_EQ (captured.use_count(), 1);
    lantern::test::pumpMessages (150);
    EXPECT_FALSE (ran);
}

TEST (DelayedActions, AnActionMayDeleteItsOwner)
{
    auto delayed = std::make_unique<DelayedActions>();
    bool ran = false;
    // The action resets the unique_ptr, destroying its owner in the middle of the call, and still
    // writes ran afterwards; the test expects this to complete.
    delayed->callAfter (10, [&] { delayed.reset(); ran = true; });

    ASSERT_TRUE (lantern::test::pumpUntil ([&] { return ran; }, 2000));
    EXPECT_EQ (delayed, nullptr);
}
} // namespace
