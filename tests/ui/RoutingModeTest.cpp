/*
 * Exercises routing mode on knobs wired through a test-owned registry. Entering with a source
 * turns every knob already registered into a depth control, and a vertical drag on one writes the
 * depth of that knob's route from the source, making the route first when none exists. The host
 * log records each begin, set and end, so tests compare whole gesture sequences. Entering with
 * source 0, or calling exitRoutingMode, leaves the mode, ends any open drag gesture and restores
 * tooltips and painting.
 */
#include "ui/RoutingTestSupport.h"

#include "processor/ChoiceLists.h"
#include "ui/matrix/ControlRouting.h"
#include "ui/matrix/ModulationRoutes.h"
#include "ui/matrix/RoutingMode.h"
#include "ui/matrix/RoutingRegistry.h"
#include "wicker/KnobTestSupport.h"

namespace
{
using namespace lantern::test;
using lantern::ui::matrix::RoutingRegistry;
using lantern::ui::matrix::enterRoutingMode;
using wicker::widgets::Knob;
using wicker::widgets::ScrubField;
namespace matrix = lantern::ui::matrix;

constexpr int resonanceDestination = 14;   // "filterReso"
// In routing mode a knob's tooltip ends with this text after whatever tooltip it had, and leaving
// removes it again.
const juce::String routingTooltip = "Routing mode - drag to set depth, Esc to exit";

// A real processor with an empty matrix, a routing registry of the test's own, and the
// filter's cutoff and resonance knobs and cutoff field wired the way the cards wire them.
class RoutingMode : public MatrixFixture
{
public:
    RoutingMode()
    {
        cutoff = knob ("filterCutoff");
        resonance = knob ("filterReso");
        matrix::wireScrubField (registry, cutoffField, processor, "filterCutoff", cutoffDestination);
    }

    // The destructor body runs before members are destroyed, so routing mode is left while the
    // registry and knobs are still alive, and no test ends with knobs still in the mode.
    ~RoutingMode() override
    {
        lantern::ui::exitRoutingMode (registry);
    }

    std::unique_ptr<Knob> knob (const juce::String& parameterId)
    {
        auto k = std::make_unique<Knob> (Knob::Size::standard, false, false);
        // Bounds of 96 by 100 put the centre at (48, 50), the press point that drag uses.
        k->setBounds (0, 0, 96, 100);
        matrix::wireKnob (registry, *k, processor, parameterId, modDestinationIndexFor (parameterId));
        return k;
    }

    // Presses in the middle of the knob and drags by dy pixels (positive is down) in steps of 10.
    static void drag (Knob& k, int dy, int mods = 0)
    {
        const juce::Point<float> from { 48.0f, 50.0f };
        // Integer division drops any remainder: dy 25 moves 20 px in two steps, and dy 0 gives no
        // drag events, so the release lands on the press point.
        const auto steps = std::abs (dy) / 10;
        std::vector<juce::Point<float>> path;

        for (int i = 1; i <= steps; ++i)
            path.push_back (from.translated (0.0f, (float) (dy > 0 ? 10 * i : -10 * i)));

        const auto buttons = wicker::test::leftButton (mods);
        k.mouseDown (wicker::test::mouseEvent (k, from, buttons, from));

        for (auto p : path)
            k.mouseDrag (wicker::test::mouseEvent (k, p, buttons, from));

        k.mouseUp (wicker::test::mouseEvent (k, path.empty() ? from : path.back(), juce::ModifierKeys (mods), from));
    }

    // One gesture on the parameter with this many writes.
    static std::vector<juce::String> depthGesture (const juce::String& id, int writes)
    {
        // For example, depthGesture of "x" with 3 gives begin, three sets and end. A drag writes
        // once per 10 px step, so writes is |dy| / 10.
        std::vector<juce::String> events { "begin " + id };
        events.insert (events.end(), (size_t) writes, "set " + id);
        events.push_back ("end " + id);
        return events;
    }

    RoutingRegistry registry;
    std::unique_ptr<Knob> cutoff, resonance;
    ScrubField cutoffField { ScrubField::Layout::valueOnly, false };
};

TEST_F (RoutingMode, EnteringTurnsEveryRegisteredKnobIntoADepthControlAndLeavingTurnsThemBack)
{
    cutoff->setTooltip ("Cutoff");
    const auto fieldTooltip = cutoffField.getTooltip();

    enterRoutingMode (registry, processor, lfo1);
    EXPECT_EQ (registry.activeSource, lfo1);

    for (auto* k : { cutoff.get(), resonance.get() })
    {
        EXPECT_TRUE (k->isInRoutingMode());
        EXPECT_TRUE (k->getTooltip().endsWith (routingTooltip)) << k->getTooltip();
    }

    EXPECT_EQ (cutoffField.getTooltip(), fieldTooltip) << "scrub fields never enter routing mode";
    EXPECT_FALSE (cutoffField.hasRoutingHighlight());

    auto later = knob ("drive");
    EXPECT_FALSE (later->isInRoutingMode()) << "a knob registered afterwards is not entered";

    // Picking routing mode for another source switches every knob to it.
    enterRoutingMode (registry, processor, velocity);
    EXPECT_EQ (registry.activeSource, velocity);
    // A 20 px drag up on the unrouted cutoff knob under velocity makes a route in slot 1 with
    // velocity as its source.
    drag (*cutoff, -20);
    EXPECT_FLOAT_EQ (value (source (1)), (float) velocity);

    // Cleared first, so the final emptiness check covers both leaving through source 0 and the
    // drag that follows.
    log.events.clear();
    enterRoutingMode (registry, processor, 0);
    EXPECT_EQ (registry.activeSource, 0);

    for (auto* k : { cutoff.get(), resonance.get() })
    {
        EXPECT_FALSE (k->isInRoutingMode());
        EXPECT_FALSE (k->getTooltip().contains ("Routing mode")) << k->getTooltip();
    }

    // Only the first line is compared, because the tooltip may carry more text after a newline.
    EXPECT_EQ (cutoff->getTooltip().upToFirstOccurrenceOf ("\n", false, false), "Cutoff");

    // Out of routing mode a drag on the knob reaches the matrix no more.
    drag (*resonance, -20);
    EXPECT_TRUE (log.events.empty());
}

TEST_F (RoutingMode, FirstDragOnAnUnroutedKnobMakesTheRouteThenFollowsTheMouseInOneGesture)
{
    enterRoutingMode (registry, processor, lfo1);

    // A press and release without movement makes nothing.
    drag (*cutoff, 0);
    EXPECT_TRUE (log.events.empty());

    drag (*cutoff, 30);

    // The route is made as three gestures, on the source, destination and depth of slot 1 target
    // 1, and then the 30 px drag is one gesture with three writes.
    auto expected = HostLog::gestures ({ source (1), dest (1, 1), depth (1, 1) });
    const auto following = depthGesture (depth (1, 1), 3);
    expected.insert (expected.end(), following.begin(), following.end());
    EXPECT_EQ (log.events, expected);
    EXPECT_FLOAT_EQ (value (dest (1, 1)), (float) cutoffDestination);
    // 30 px down from no route gives -0.3, so an unshifted 10 px step moves the depth by 0.1.
    EXPECT_NEAR (value (depth (1, 1)), -0.3f, 1.0e-4f) << "dragging down from no route leaves a negative depth";

    // The next drag starts from the signed depth; Shift is four times finer.
    log.events.clear();
    drag (*cutoff, -40, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (log.events, depthGesture (depth (1, 1), 4));
    // 40 px up with Shift moves the depth by 0.4 / 4 = 0.1, from -0.3 to -0.2, still with one
    // write per step.
    EXPECT_NEAR (value (depth (1, 1)), -0.2f, 1.0e-4f);
}

TEST_F (RoutingMode, DragSetsOnlyTheDepthOfItsOwnDestinationsRouteFromTheSource)
{
    // Slot 2 routes lfo1 to cutoff on target 1 and to resonance on target 2, the depth the drags
    // must change. Slot 1 belongs to velocity.
    route (1, velocity, 1, resonanceDestination, 0.7f);
    route (2, lfo1, 1, cutoffDestination, 0.5f);
    route (2, lfo1, 2, resonanceDestination, 0.2f);
    log.events.clear();

    enterRoutingMode (registry, processor, lfo1);

    struct Case { int dy; float expected; };
    // Each case starts from where the previous one left the depth: 0.2 + 0.1 = 0.3, 0.3 - 0.3 =
    // 0.0, 0.0 - 0.8 = -0.8, -0.8 - 2.0 clamps to -1.0, and -1.0 + 3.0 clamps to 1.0.
    const Case cases[] = { { -10, 0.3f }, { 30, 0.0f }, { 80, -0.8f }, { 200, -1.0f }, { -300, 1.0f } };

    for (const auto& c : cases)
    {
        log.events.clear();
        drag (*resonance, c.dy);
        // Writes count one per step even while the depth is held at a clamp.
        EXPECT_EQ (log.events, depthGesture (depth (2, 2), std::abs (c.dy) / 10)) << c.dy;
        EXPECT_NEAR (value (depth (2, 2)), c.expected, 1.0e-4f) << c.dy;
    }

    EXPECT_NEAR (value (depth (2, 1)), 0.5f, 1.0e-6f);
    EXPECT_NEAR (value (depth (1, 1)), 0.7f, 1.0e-6f) << "another source's route is not touched";
}

TEST_F (RoutingMode, OnAFullMatrixADragWritesNothingAndOpensNoGesture)
{
    for (int s = 1; s <= 8; ++s)
    {
        // Every slot gets velocity as its source and a nonzero destination on all eight targets,
        // leaving no target for a new lfo1 route.
        set (source (s), (float) velocity);

        for (int t = 1; t <= 8; ++t)
            set (dest (s, t), (float) (20 + t));
    }

    log.events.clear();
    enterRoutingMode (registry, processor, lfo1);
    drag (*cutoff, -50);
    EXPECT_TRUE (log.events.empty());
}

// Counts differing pixels over a's size; both images here are paintings of the same knob, so their
// sizes match.
int routingDifferingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

    return count;
}

TEST_F (RoutingMode, LeavingDuringADragEndsItsGestureAndClearsTheRoutingLook)
{
    route (1, lfo1, 1, cutoffDestination, 0.1f);
    log.events.clear();
    const auto before = wicker::test::paintToImage (*cutoff);

    enterRoutingMode (registry, processor, lfo1);
    EXPECT_GT (routingDifferingPixels (before, wicker::test::paintToImage (*cutoff)), 0) << "routing mode shows on the knob";

    const juce::Point<float> from { 48.0f, 50.0f };
    // A press and one 20 px move up with no release, so a depth gesture is still open when the
    // mode is left.
    cutoff->mouseDown (wicker::test::mouseEvent (*cutoff, from, wicker::test::leftButton(), from));
    cutoff->mouseDrag (wicker::test::mouseEvent (*cutoff, from.translated (0, -20), wicker::test::leftButton(), from));

    lantern::ui::exitRoutingMode (registry);
    EXPECT_EQ (log.events, depthGesture (depth (1, 1), 1)) << "the open gesture is ended";
    // The single move made one write, taking the depth from 0.1 to 0.1 + 0.2 = 0.3.
    EXPECT_NEAR (value (depth (1, 1)), 0.3f, 1.0e-4f);
    EXPECT_EQ (registry.activeSource, 0);
    EXPECT_FALSE (cutoff->isInRoutingMode());
    EXPECT_FALSE (resonance->isInRoutingMode());

    // The release that follows writes nothing more, and the knob looks as it did before.
    log.events.clear();
    cutoff->mouseUp (wicker::test::mouseEvent (*cutoff, from.translated (0, -20), {}, from));
    EXPECT_TRUE (log.events.empty());
    EXPECT_EQ (routingDifferingPixels (before, wicker::test::paintToImage (*cutoff)), 0);
}
} // namespace
