/*
 * Checks the round toggle chip bound to a host parameter through a GestureHost that counts begin,
 * change and end notifications. A click flips the chip and writes 0 or 1 inside one gesture. A
 * change made on another thread reaches the chip only once queued updates are pumped. Updates
 * queued for a chip that has been destroyed never reach its callback. A missing parameter leaves
 * the chip on and writes nothing.
 */
#include "WidgetTestHost.h"

#include "wicker/widgets/BypassToggleChip.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace wicker;
using widget_test::GestureHost;
using widget_test::pump;

TEST (BypassToggleChip, IsA22PixelChipNamedForAccessibility)
{
    GestureHost host;
    widgets::BypassToggleChip chip (host.state, "enabled", "Delay enable", "Turn the delay on or off.");
    EXPECT_EQ (chip.getWidth(), 22);
    EXPECT_EQ (chip.getHeight(), 22);
    EXPECT_EQ (chip.getTitle(), "Delay enable");
    EXPECT_EQ (chip.getHelpText(), "Turn the delay on or off.");
    EXPECT_TRUE (chip.getButtonText().isEmpty());
    EXPECT_TRUE (chip.getWantsKeyboardFocus());
    EXPECT_TRUE (chip.getClickingTogglesState());
}

TEST (BypassToggleChip, ClickWritesTheNewStateInsideOneGesture)
{
    GestureHost host;
    widgets::BypassToggleChip chip (host.state, "amount", "Amount", {});
    EXPECT_TRUE (chip.getToggleState()) << "0.5 counts as on";

    // Clears earlier counts, so only the click's gesture is counted.
    host.resetCounts();
    chip.triggerClick();
    pump();

    EXPECT_FALSE (chip.getToggleState());
    EXPECT_EQ (host.parameter ("amount").getValue(), 0.0f);
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.changes, 1);
    EXPECT_EQ (host.ends, 1);

    chip.triggerClick();
    pump();
    EXPECT_TRUE (chip.getToggleState());
    // The second click writes a full 1, not the starting 0.5.
    EXPECT_EQ (host.parameter ("amount").getValue(), 1.0f);
    EXPECT_EQ (host.begins, 2);
    EXPECT_EQ (host.ends, 2);
}

TEST (BypassToggleChip, FollowsAutomationAfterTheMessageLoopRuns)
{
    GestureHost host;
    host.parameter ("enabled").setValueNotifyingHost (0.0f);
    widgets::BypassToggleChip chip (host.state, "enabled", "Enable", {});
    EXPECT_FALSE (chip.getToggleState());

    std::vector<bool> reported;
    chip.onStateChanged = [&reported] (bool on) { reported.push_back (on); };

    std::thread audio ([&] { host.parameter ("enabled").setValueNotifyingHost (1.0f); });
    audio.join();
    EXPECT_FALSE (chip.getToggleState()) << "updated synchronously from another thread";

    // Delivering the queued change turns the chip on and fires onStateChanged once, with true.
    widget_test::pumpForeignChanges();
    EXPECT_TRUE (chip.getToggleState());
    EXPECT_EQ (reported, std::vector<bool> { true });
}

TEST (BypassToggleChip, MissingParameterShowsOnAndWritesNothing)
{
    GestureHost host;
    widgets::BypassToggleChip chip (host.state, "noSuchParameter", "Enable", {});
    EXPECT_TRUE (chip.getToggleState());

    host.resetCounts();
    chip.triggerClick();
    pump();
    EXPECT_EQ (host.begins, 0);
    EXPECT_EQ (host.changes, 0);
}

TEST (BypassToggleChip, PendingUpdatesForADestroyedChipAreDropped)
{
    GestureHost host;
    bool called = false;

    {
        widgets::BypassToggleChip chip (host.state, "enabled", "Enable", {});
        chip.onStateChanged = [&called] (bool) { called = true; };
        // This change queues an update, but the chip goes out of scope before the loop is pumped.
        host.parameter ("enabled").setValueNotifyingHost (0.0f);
    }

    pump();
    EXPECT_FALSE (called);
}

TEST (BypassToggleChip, OnAndOffPaintDifferently)
{
    GestureHost host;
    widgets::BypassToggleChip chip (host.state, "enabled", "Enable", {});
    const auto on = widget_test::snapshot (chip);
    chip.setToggleState (false, juce::dontSendNotification);
    const auto off = widget_test::snapshot (chip);

    int differing = 0;

    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 22; ++x)
            differing += on.getPixelAt (x, y) != off.getPixelAt (x, y) ? 1 : 0;

    // More than 40 of the 22 × 22 = 484 pixels must change between the two states.
    EXPECT_GT (differing, 40);
    EXPECT_EQ (on.getPixelAt (0, 0).getAlpha(), 0) << "corner outside the disc";
}
} // namespace
