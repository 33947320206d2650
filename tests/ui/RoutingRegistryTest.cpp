/*
 * Tests RoutingRegistry on its own, with bare components and no processor. It covers clamping of
 * the selected slot to 1 through 8 with notification only on change, the order of the reveal
 * callbacks, and pruning of entries that are destroyed or have no destination. It also covers the
 * free functions exitRoutingMode and clearRoutingDisplays, which walk the knob and scrub field
 * lists. Each list holds a control that the test destroys on purpose, to check that dead entries
 * are skipped or dropped.
 */
#include "ui/matrix/ModulationRoutes.h"
#include "ui/matrix/RoutingRegistry.h"
#include "wicker/widgets/Knob.h"
#include "wicker/widgets/ScrubField.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using lantern::ui::matrix::RoutingRegistry;
using wicker::widgets::Knob;

TEST (RoutingRegistry, SelectedSlotIsClampedAndOnlyAChangeReachesTheListener)
{
    RoutingRegistry registry;
    std::vector<int> heard;
    registry.setSlotListener ([&] (int slot) { heard.push_back (slot); });
    EXPECT_EQ (heard, std::vector<int> ({ 1 })) << "a new listener hears the current slot at once";

    struct Case { int requested, selected; bool heard; };
    // The cases run in order, each from the previous selection: 4 is new and heard, 4 again is
    // not, 0 clamps to 1 and is heard, -5 also gives 1 and is not, 9 clamps to 8 and is heard, and
    // 300 again gives 8 and is not.
    const Case cases[] = { { 4, 4, true }, { 4, 4, false }, { 0, 1, true }, { -5, 1, false }, { 9, 8, true }, { 300, 8, false } };

    for (const auto& c : cases)
    {
        heard.clear();
        registry.setSelectedSlot (c.requested);
        EXPECT_EQ (registry.selectedSlot, c.selected) << c.requested;
        EXPECT_EQ (heard, c.heard ? std::vector<int> ({ c.selected }) : std::vector<int>()) << c.requested;
    }

    heard.clear();
    // An empty listener stops notification, but the selection still changes.
    registry.setSlotListener ({});
    registry.setSelectedSlot (2);
    EXPECT_TRUE (heard.empty());
    EXPECT_EQ (registry.selectedSlot, 2);
}

TEST (RoutingRegistry, RevealAsksTheMatrixPageFirstThenTheEditor)
{
    RoutingRegistry registry;
    std::vector<juce::String> calls;
    registry.onRevealDestination = [&] (int d) { calls.push_back ("editor " + juce::String (d)); };

    registry.revealDestination (7);
    EXPECT_EQ (calls, std::vector<juce::String> ({ "editor 7" })) << "shown even with no Matrix page listening";

    calls.clear();
    // The page listener is asked first. Here it returns false, and the editor callback still runs
    // after it.
    registry.setRevealListener ([&] (int d) { calls.push_back ("page " + juce::String (d)); return false; });
    registry.revealDestination (12);
    EXPECT_EQ (calls, std::vector<juce::String> ({ "page 12", "editor 12" }));

    calls.clear();
    registry.setRevealListener ({});
    registry.revealDestination (3);
    EXPECT_EQ (calls, std::vector<juce::String> ({ "editor 3" }));
}

TEST (RoutingRegistry, PruningDropsGoneControlsAndEntriesWithoutDestinationKeepingOrder)
{
    RoutingRegistry registry;

    juce::Component a, c, e;
    auto gone = std::make_unique<juce::Component>();
    // Destination 0 counts as no destination, so c is dropped along with the destroyed entry, and
    // a and e keep their order.
    registry.knobs = { { &a, 4 }, { gone.get(), 5 }, { &c, 0 }, { &e, 9 } };
    registry.scrubFields = { { gone.get(), 2 }, { &a, 1 } };
    gone.reset();

    registry.pruneKnobs();
    ASSERT_EQ (registry.knobs.size(), 2u);
    EXPECT_EQ (registry.knobs[0].component.get(), &a);
    EXPECT_EQ (registry.knobs[1].component.get(), &e);
    EXPECT_EQ (registry.scrubFields.size(), 2u) << "each list is pruned on its own";

    // Only now is the destroyed scrub field dropped, leaving a with destination 1.
    registry.pruneScrubFields();
    ASSERT_EQ (registry.scrubFields.size(), 1u);
    EXPECT_EQ (registry.scrubFields[0].destination, 1);
}

TEST (RoutingRegistry, LeavingRoutingModeReachesEveryLiveKnob)
{
    RoutingRegistry registry;

    Knob first (Knob::Size::standard, false, false), second (Knob::Size::standard, false, false);
    auto gone = std::make_unique<Knob> (Knob::Size::standard, false, false);
    registry.knobs = { { &first, 1 }, { gone.get(), 2 }, { &second, 3 } };
    gone.reset();

    int ends = 0;

    for (auto* knob : { &first, &second })
        knob->beginRoutingMode (5, juce::Colours::red, [] { return 0.0f; }, [] {}, [] (float) {}, [&] { ++ends; });

    registry.activeSource = 5;
    lantern::ui::exitRoutingMode (registry);

    EXPECT_EQ (registry.activeSource, 0);
    EXPECT_FALSE (first.isInRoutingMode());
    EXPECT_FALSE (second.isInRoutingMode());
    // Leaving also drops the destroyed entry, so the two live knobs remain.
    EXPECT_EQ (registry.knobs.size(), 2u);
    EXPECT_EQ (ends, 0) << "no depth drag was running";
}

TEST (RoutingRegistry, ClearingDisplaysTakesTheRoutingHighlightOffEveryControl)
{
    RoutingRegistry registry;

    Knob knob (Knob::Size::standard, false, false);
    knob.setBounds (0, 0, 96, 100);
    // A snapshot taken before any highlight, to compare against after clearing.
    const auto plain = knob.createComponentSnapshot (knob.getLocalBounds());

    const auto samePixels = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    };

    knob.setRoutingHighlight (true, juce::Colours::magenta);
    ASSERT_FALSE (samePixels (plain, knob.createComponentSnapshot (knob.getLocalBounds()))) << "the highlight shows";

    auto gone = std::make_unique<Knob> (Knob::Size::standard, false, false);
    // A destroyed knob sits ahead of the live one, to check that clearing walks past dead entries.
    registry.knobs = { { gone.get(), 1 }, { &knob, 2 } };
    gone.reset();

    wicker::widgets::ScrubField field (wicker::widgets::ScrubField::Layout::valueOnly, false);
    field.setRoutingHighlight (true, juce::Colours::magenta);
    registry.scrubFields = { { &field, 3 } };

    lantern::ui::clearRoutingDisplays (registry);
    EXPECT_TRUE (samePixels (plain, knob.createComponentSnapshot (knob.getLocalBounds())));
    EXPECT_FALSE (field.hasRoutingHighlight());
}
} // namespace
