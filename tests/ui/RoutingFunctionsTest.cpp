/*
 * Tests the modulation matrix route helpers through MatrixFixture, where `route` writes one slot's
 * source and one target's destination and depth, and the fixture's host log records every
 * parameter gesture. Slots and targets are both numbered 1 to 8, and a source or destination of 0
 * marks the entry as unused. Each test sets up the matrix, clears the log, calls a helper and then
 * checks its return value, the exact gestures written and the resulting parameter values. This
 * pins down which slot and target `assignModulationRoute` chooses, when it refuses, and how the
 * value setters and the lookup helpers behave.
 */
#include "ui/RoutingTestSupport.h"

#include "processor/ChoiceLists.h"
#include "ui/matrix/ModulationRoutes.h"

#include <functional>

namespace
{
using namespace lantern::test;
using lantern::ui::assignModulationRoute;

using RouteFunctions = MatrixFixture;

TEST_F (RouteFunctions, NewRouteTakesTheFirstFreeSlotWithEachParameterInItsOwnGesture)
{
    // Slots 1 and 2 hold other sources, so slot 3 is the first free one.
    route (1, velocity, 1, driveDestination, 0.5f);
    route (2, 3, 1, driveDestination, 0.5f);

    EXPECT_TRUE (assignModulationRoute (processor, lfo1, cutoffDestination));

    // A new route writes the source, the destination and the depth in that order, each as a
    // separate gesture, and its depth starts at 0.35.
    EXPECT_EQ (log.events, HostLog::gestures ({ source (3), dest (3, 1), depth (3, 1) }));
    EXPECT_FLOAT_EQ (value (source (3)), (float) lfo1);
    EXPECT_FLOAT_EQ (value (dest (3, 1)), (float) cutoffDestination);
    EXPECT_NEAR (value (depth (3, 1)), 0.35f, 1.0e-6f);
}

TEST_F (RouteFunctions, MatchingSlotIsReusedAndAnExistingRouteIsRevivedNeverDoubled)
{
    struct Case
    {
        const char* name;
        std::function<void (MatrixFixture&)> setUp;
        int destination;
        std::vector<juce::String> expected;
        const char* changedDepth;   // the depth that ends at 0.35, or null
    };

    const auto routeAt = [] (int t, int d, float depthValue)
    {
        return [=] (MatrixFixture& f)
        {
            // Puts LFO 1 in slot 3 at target t. Slot 1 gets velocity to cutoff, so a cutoff route
            // already exists under a different source, which must not be reused.
            f.route (3, lfo1, t, d, depthValue);
            f.route (1, velocity, 1, cutoffDestination, 0.5f);
        };
    };

    // Depths of 0 and -0.0009 count as silent, so the route is revived by setting only its depth
    // to 0.35. At -0.2 the route already sounds, so nothing is written, yet the call still
    // succeeds. When the matching slot targets a different destination, the new route goes to that
    // slot's next free target.
    const Case cases[] = {
        { "silent route revived", routeAt (4, cutoffDestination, 0.0f), cutoffDestination,
          HostLog::gestures ({ depth (3, 4) }), "mod3Target4Depth" },
        { "almost silent route revived", routeAt (4, cutoffDestination, -0.0009f), cutoffDestination,
          HostLog::gestures ({ depth (3, 4) }), "mod3Target4Depth" },
        { "sounding negative route left alone", routeAt (4, cutoffDestination, -0.2f), cutoffDestination, {}, nullptr },
        { "free target of the matching slot", routeAt (1, cutoffDestination, 0.6f), driveDestination,
          HostLog::gestures ({ dest (3, 2), depth (3, 2) }), "mod3Target2Depth" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.setUp (*this);
        log.events.clear();

        EXPECT_TRUE (assignModulationRoute (processor, lfo1, c.destination));
        EXPECT_EQ (log.events, c.expected);

        if (c.changedDepth != nullptr)
        {
            EXPECT_NEAR (value (c.changedDepth), 0.35f, 1.0e-6f);
        }

        // Clears all 8 x 8 entries so that no case's setup leaks into the next one.
        for (int s = 1; s <= 8; ++s)
            for (int t = 1; t <= 8; ++t)
                route (s, 0, t, 0, 0.0f);
    }
}

TEST_F (RouteFunctions, SlotWithEveryTargetUsedPassesToTheNextSlotWithTheSource)
{
    set (source (2), (float) lfo1);

    // Slot 2 holds LFO 1 with all eight targets in use.
    for (int t = 1; t <= 8; ++t)
        set (dest (2, t), (float) (20 + t));

    route (6, lfo1, 3, 40, 0.2f);
    log.events.clear();

    EXPECT_TRUE (assignModulationRoute (processor, lfo1, cutoffDestination));
    // Slot 6 already holds LFO 1, so no source is written, and the route takes target 1, the first
    // free target, even though target 3 is already used.
    EXPECT_EQ (log.events, HostLog::gestures ({ dest (6, 1), depth (6, 1) }));
}

TEST_F (RouteFunctions, FullMatrixRefusesTheRouteAndWritesNothing)
{
    // Every slot has a source, and the only LFO 1 slot has no free target, so there is nowhere for
    // the route to go.
    for (int s = 1; s <= 8; ++s)
        set (source (s), (float) (s == 4 ? lfo1 : velocity));

    for (int t = 1; t <= 8; ++t)
        set (dest (4, t), (float) (20 + t));

    log.events.clear();

    EXPECT_FALSE (assignModulationRoute (processor, lfo1, cutoffDestination));
    EXPECT_TRUE (log.events.empty());
}

TEST_F (RouteFunctions, SourceOrDestinationTheMatrixCannotHoldIsRefusedUnwritten)
{
    // Slot 1 holds LFO 1 with seven free targets: a destination of 0 must not pass for one of them.
    route (1, lfo1, 1, driveDestination, 0.0f);
    log.events.clear();

    struct Case { int source, destination; };
    // A value of 0 means none, negative values are invalid, and each list's size is one past its
    // last index.
    const Case cases[] = { { lfo1, 0 }, { lfo1, -1 }, { lfo1, modDestinationNames.size() },
                           { 0, cutoffDestination }, { -3, cutoffDestination }, { modSourceNames.size(), cutoffDestination } };

    for (const auto& c : cases)
    {
        EXPECT_FALSE (assignModulationRoute (processor, c.source, c.destination)) << c.source << " -> " << c.destination;
        EXPECT_TRUE (log.events.empty()) << c.source << " -> " << c.destination;
    }
}

TEST_F (RouteFunctions, ChoiceWriteSkipsTheIndexItHoldsWhileAValueWriteAlwaysSendsAGesture)
{
    auto& state = processor.getValueTreeState();

    // The source already holds index 0, so writing 0 again sends no gesture.
    lantern::ui::setChoiceParameterIndex (state, source (2), 0);
    EXPECT_TRUE (log.events.empty());

    lantern::ui::setChoiceParameterIndex (state, source (2), 16);
    EXPECT_EQ (log.events, HostLog::gesture (source (2)));
    EXPECT_FLOAT_EQ (value (source (2)), 16.0f);

    log.events.clear();
    // A plain value write sends a gesture even when the value is 0.
    lantern::ui::setParameterValue (state, depth (2, 2), 0.0f);
    EXPECT_EQ (log.events, HostLog::gesture (depth (2, 2)));

    // Snapped into the range, not wrapped or passed on raw.
    lantern::ui::setParameterValue (state, depth (2, 2), 7.0f);
    EXPECT_FLOAT_EQ (value (depth (2, 2)), 1.0f);
    lantern::ui::setParameterValue (state, depth (2, 2), -7.0f);
    EXPECT_FLOAT_EQ (value (depth (2, 2)), -1.0f);

    log.events.clear();
    lantern::ui::setChoiceParameterIndex (state, "noSuchParameter", 1);
    lantern::ui::setParameterValue (state, "noSuchParameter", 1.0f);
    // The choice setter ignores a parameter that is not a choice parameter.
    lantern::ui::setChoiceParameterIndex (state, depth (2, 2), 1);   // no choice parameter
    EXPECT_TRUE (log.events.empty());
    // An unknown parameter reads as 0.
    EXPECT_FLOAT_EQ (lantern::ui::parameterPlainValue (processor, "noSuchParameter"), 0.0f);
    // The depth still holds -1 from the clamped write above.
    EXPECT_FLOAT_EQ (lantern::ui::parameterPlainValue (processor, depth (2, 2)), -1.0f);
}

TEST_F (RouteFunctions, LookupsFindSlotsAndTargetsByDestination)
{
    route (2, 0, 1, cutoffDestination, 0.5f);         // no source: not a route
    route (3, velocity, 5, cutoffDestination, 0.0f);  // silent, still found
    route (5, lfo1, 2, cutoffDestination, 0.4f);
    route (5, lfo1, 1, driveDestination, 0.4f);

    using namespace lantern::ui;
    // Slot 2 is skipped because it has no source; slot 3 is found even though its depth is 0, and
    // it comes before slot 5.
    EXPECT_EQ (findSlotForDestination (processor, cutoffDestination), 3);
    EXPECT_EQ (findRouteSlot (processor, lfo1, cutoffDestination), 5);
    // 0 means no matching slot or target, and the same holds for slot numbers outside 1 to 8, such
    // as 9.
    EXPECT_EQ (findRouteSlot (processor, velocity, driveDestination), 0);
    EXPECT_EQ (findTargetForDestination (processor, 5, cutoffDestination), 2);
    EXPECT_EQ (findTargetForDestination (processor, 5, 40), 0);
    EXPECT_EQ (findTargetForDestination (processor, 9, cutoffDestination), 0);
    // Targets 1 and 2 of slot 5 are in use, so target 3 is the first free one.
    EXPECT_EQ (firstFreeTarget (processor, 5), 3);
    EXPECT_EQ (firstFreeTarget (processor, 0), 0);
    EXPECT_EQ (firstFreeTarget (processor, 9), 0);

    // A free target is no route to "none".
    EXPECT_EQ (findSlotForDestination (processor, 0), 0);
    EXPECT_EQ (findRouteSlot (processor, lfo1, 0), 0);
    EXPECT_EQ (findTargetForDestination (processor, 5, 0), 0);

    for (int t = 1; t <= 8; ++t)
        set (dest (5, t), (float) (20 + t));

    // With every target of slot 5 in use, 0 reports that none is free.
    EXPECT_EQ (firstFreeTarget (processor, 5), 0);
    // The IDs follow the pattern mod<slot>Target<target>Dest and mod<slot>Target<target>Depth.
    EXPECT_EQ (targetDestParamId (5, 8), "mod5Target8Dest");
    EXPECT_EQ (targetDepthParamId (1, 3), "mod1Target3Depth");
}
} // namespace
