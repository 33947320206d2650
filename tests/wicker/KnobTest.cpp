/*
 * Exercises the knob widget headlessly by calling its mouse, drag-and-drop and timer handlers
 * directly with synthesised events and painting it into images. Each test checks what a user would
 * see or what a host would receive. Painted pixels are sampled along circles around the dial
 * centre. Values go to a ParameterHost that also counts change gestures. Several tests run a small
 * table of cases through a fresh knob each, so one case's state cannot leak into the next; the
 * AttachedKnob fixture instead keeps one knob bound to "gain" for a whole test.
 */
#include "wicker/widgets/InlineChipSlider.h"
#include "wicker/widgets/Knob.h"
#include "wicker/widgets/KnobModulationMenu.h"

#include "KnobTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using wicker::widgets::Knob;
using namespace wicker::test;

namespace
{
// Maps a dial angle to a point, with 0 degrees at the top and angles growing clockwise. The 90
// degrees are subtracted because cos and sin start at the right and screen y grows downwards: 0
// gives (cx, cy - r) and 90 gives (cx + r, cy).
juce::Point<float> onDial (juce::Point<float> centre, float radius, float angleDegrees)
{
    const auto a = juce::degreesToRadians (angleDegrees - 90.0f);
    return { centre.x + radius * std::cos (a), centre.y + radius * std::sin (a) };
}

// Floors rather than rounds, so a point anywhere inside a pixel samples that pixel.
juce::Colour pixelAt (const juce::Image& image, juce::Point<float> p)
{
    return image.getPixelAt ((int) std::floor (p.x), (int) std::floor (p.y));
}

// Loose thresholds, so anti-aliased or blended arc pixels still count as red while white and grey
// pixels do not.
bool isRed (juce::Colour c)
{
    return c.getRed() > 150 && c.getGreen() < 110 && c.getBlue() < 110;
}

// A knob on the host's "gain" parameter (-12..12, default 3).
struct AttachedKnob : ::testing::Test
{
    // Binding happens in the constructor, so every test using the fixture starts from the host's
    // default of 3 with no gestures counted.
    AttachedKnob() { knob.attach (host.state, "gain"); }

    ParameterHost host;
    Knob knob { Knob::Size::standard, true, false };
};
} // namespace

TEST (KnobGeometry, ComponentSizesAndMetricsFollowTheSizeTable)
{
    // Each row gives the expected component size and nominal metrics for one size value.
    struct Case { Knob::Size size; int width, height; float dial, track, ring; };
    // The last row casts an unlisted value, which must fall back to the standard row's numbers.
    const Case cases[] = {
        { Knob::Size::compact, 44, 96, 44.0f, 28.0f, 40.0f },
        { Knob::Size::standard, 96, 100, 48.0f, 30.0f, 44.0f },
        { Knob::Size::tall, 96, 108, 56.0f, 38.0f, 52.0f },
        { Knob::Size::large, 96, 132, 80.0f, 58.0f, 74.0f },
        { static_cast<Knob::Size> (7), 96, 100, 48.0f, 30.0f, 44.0f },
    };

    for (const auto& c : cases)
    {
        const Knob knob (c.size, false, false);
        EXPECT_EQ (knob.getWidth(), c.width);
        EXPECT_EQ (knob.getHeight(), c.height);

        const auto rotary = knob.getRotaryParameters();
        EXPECT_NEAR (rotary.startAngleRadians, 3.926991f, 1.0e-6f);
        EXPECT_NEAR (rotary.endAngleRadians, 8.639380f, 1.0e-6f);
        EXPECT_TRUE (rotary.stopAtEnd);
        // 250 px of drag covers the whole range; the drag tests below depend on this figure.
        EXPECT_EQ (knob.getMouseDragSensitivity(), 250);
        EXPECT_FALSE (knob.getVelocityBasedMode());
        EXPECT_FALSE (knob.getVelocityModeIsSwappable());

        const auto m = knob.scaledMetrics();
        EXPECT_FLOAT_EQ (m.dialSize, c.dial);
        EXPECT_FLOAT_EQ (m.trackDiameter, c.track);
        EXPECT_FLOAT_EQ (m.ringDiameter, c.ring);
    }
}

// At 40 px wide the dial scales from 48 to 40, so every metric is multiplied by 40/48.
TEST (KnobGeometry, ShrunkKnobScalesMetricsAndLosesItsValueRow)
{
    Knob knob (Knob::Size::standard, false, false);
    knob.setSize (40, 60);

    const auto m = knob.scaledMetrics();
    const auto nominal = Knob::metricsFor (Knob::Size::standard);
    EXPECT_FLOAT_EQ (m.dialSize, 40.0f);
    EXPECT_FLOAT_EQ (m.bodyDiameter, nominal.bodyDiameter * 40.0f / 48.0f);
    EXPECT_FLOAT_EQ (m.ringHitTolerance, nominal.ringHitTolerance * 40.0f / 48.0f);
    EXPECT_EQ (knob.dialCentre(), juce::Point<float> (20.0f, 20.0f));

    // Painting lays out the caption and readout, so the text bounds are read only after it.
    paintToImage (knob);

    // Caption takes rows 40..60; the value row is empty at y = 60 and its click area the grown strip.
    EXPECT_EQ (knob.getValueTextBounds(), juce::Rectangle<int> (-4, 58, 48, 4));
}

TEST (KnobDrag, DragIsAbsoluteAt250PixelsPerTurnWhateverTheModifiers)
{
    // dx/dy are the total movement from the press; expected values assume the 0..1 range implied
    // by 25 px moving the value 0.1.
    struct Case { float dx, dy; int mods; double expected; };
    // Movement counts as dx - dy, so right and up both raise the value: (10, -15) gives 25 px, or
    // +0.1. The value is 0.5 - 30/250 = 0.38 for a 30 px drop. The -200 row would reach 1.3 and is
    // clamped to 1.0.
    const Case cases[] = {
        { 25.0f, 0.0f, 0, 0.6 },
        { 0.0f, -25.0f, 0, 0.6 },
        { 10.0f, -15.0f, 0, 0.6 },
        { -50.0f, 0.0f, 0, 0.3 },
        { 0.0f, 30.0f, 0, 0.38 },
        { 0.0f, -200.0f, 0, 1.0 },
        { 25.0f, 0.0f, juce::ModifierKeys::shiftModifier, 0.6 },
        // Unmodulated: ctrl starts no depth drag even with an overlay provider, and never velocity mode.
        { 25.0f, 0.0f, juce::ModifierKeys::ctrlModifier, 0.6 },
        { 0.0f, -25.0f, juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0.6 },
    };

    for (const auto& c : cases)
    {
        Knob knob (Knob::Size::standard, false, false);
        // The overlay is there only to show that ctrl alone starts no depth drag on a knob whose
        // third constructor argument is false.
        knob.setOverlayProvider ([] { return std::vector<Knob::ModulationOverlay> { { juce::Colours::red, 0.5f, 0, 0 } }; });
        knob.setValue (0.5, juce::dontSendNotification);

        const juce::Point<float> from { 48.0f, 24.0f };
        // Passing through the midpoint checks that the value depends on the total offset and not
        // on the steps taken.
        dragThrough (knob, from, { from + juce::Point<float> (c.dx * 0.5f, c.dy * 0.5f), from + juce::Point<float> (c.dx, c.dy) }, c.mods);

        EXPECT_NEAR (knob.getValue(), c.expected, 1.0e-9) << "dx " << c.dx << " dy " << c.dy << " mods " << c.mods;
        // Checked in every case, modifiers or not, since this knob never enters a depth drag.
        EXPECT_FALSE (knob.isDepthDragActive());
    }
}

TEST (KnobDrag, ZeroSnapCatchesValuesNearZeroAndShiftNarrowsTheWindow)
{
    struct Case { bool snap; int mods; double expected; };
    // The drag lands on 0.4, inside the 0.5 snap width, so plain snap pulls it to 0. With shift
    // the narrower window misses it; with snap off it stays 0.4.
    const Case cases[] = {
        { true, 0, 0.0 },
        { true, juce::ModifierKeys::shiftModifier, 0.4 },
        { false, 0, 0.4 },
    };

    for (const auto& c : cases)
    {
        Knob knob (Knob::Size::standard, true, false);
        knob.setRange (-12.0, 12.0, 0.0);
        knob.setZeroSnap (c.snap, 0.5);
        knob.setValue (2.0, juce::dontSendNotification);

        // From 2.0 to 0.4 on a 24-wide range is 1.6 / 24 of 250 px downwards.
        const juce::Point<float> from { 48.0f, 24.0f };
        // 16.67 px down at 250 px per 24 units moves 2.0 by -1.6.
        dragThrough (knob, from, { from.translated (0.0f, 250.0f * 1.6f / 24.0f) }, c.mods);

        EXPECT_NEAR (knob.getValue(), c.expected, 1.0e-5) << "snap " << c.snap << " mods " << c.mods;
    }

    Knob knob (Knob::Size::standard, true, false);
    // The snap is set before the range here, which checks that this order works as well.
    knob.setZeroSnap (true, -3.0);
    knob.setRange (-1.0, 1.0, 0.0);
    knob.setValue (0.3, juce::dontSendNotification);
    // 31.25 px down on a 2-wide range moves 0.3 by -0.25 to 0.05. A snap width of 0 leaves 0.05
    // unsnapped.
    dragThrough (knob, { 48.0f, 24.0f }, { { 48.0f, 24.0f + 250.0f * 0.25f / 2.0f } });
    EXPECT_NEAR (knob.getValue(), 0.05, 1.0e-5) << "a negative width is stored as 0";
}

TEST_F (AttachedKnob, AltClickAndDoubleClickOutsideTheReadoutRestoreTheDefaultAsOneGesture)
{
    // Paint first so getValueTextBounds holds the laid-out readout used for the double-click
    // below.
    paintToImage (knob);
    const auto readout = knob.getValueTextBounds().getCentre().toFloat();
    const juce::Point<float> dial { 48.0f, 24.0f };

    knob.setValue (8.0, juce::sendNotificationSync);
    // A press with alt restores the default of 3. The begin and end counts of one show it is sent
    // as a single gesture.
    knob.mouseDown (mouseEvent (knob, dial, leftButton (juce::ModifierKeys::altModifier), dial));
    knob.mouseUp (mouseEvent (knob, dial, juce::ModifierKeys::altModifier, dial));
    EXPECT_FLOAT_EQ (host.value ("gain"), 3.0f);
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);

    // Dragging on after an alt-click leaves the default alone, whatever drag came before.
    dragThrough (knob, dial, { dial.translated (0.0f, -40.0f) });
    // The second drag holds alt, so its press restores the default again and its motion is
    // ignored, undoing the first drag's change.
    dragThrough (knob, dial, { dial.translated (0.0f, -60.0f) }, juce::ModifierKeys::altModifier);
    EXPECT_FLOAT_EQ (host.value ("gain"), 3.0f);

    knob.setValue (-5.0, juce::sendNotificationSync);
    // A double-click on the dial resets the value and opens no editor; only the readout opens one.
    knob.mouseDoubleClick (mouseEvent (knob, dial, leftButton(), dial, 2));
    EXPECT_FLOAT_EQ (host.value ("gain"), 3.0f);
    EXPECT_EQ (knob.getInlineEditor(), nullptr);

    knob.setValue (-5.0, juce::sendNotificationSync);
    // A double-click on the readout opens the editor holding the current value, formatted to two
    // decimals, without resetting it.
    knob.mouseDoubleClick (mouseEvent (knob, readout, leftButton(), readout, 2));
    EXPECT_FLOAT_EQ (host.value ("gain"), -5.0f);
    ASSERT_NE (knob.getInlineEditor(), nullptr);
    EXPECT_EQ (knob.getInlineEditor()->getText(), "-5.00");
    EXPECT_EQ (knob.getInlineEditor()->getBounds(), knob.getValueTextBounds());
}

TEST_F (AttachedKnob, TypedValuesAreParsedClampedOrRefused)
{
    struct Case { const char* text; float expected; };
    // Surrounding spaces are trimmed, out-of-range numbers are clamped to 12, and text that does
    // not parse leaves the earlier value of 1.0.
    const Case cases[] = {
        { "7.5", 7.5f },
        { " -3 ", -3.0f },
        { "100", 12.0f },
        { "abc", 1.0f },
        { "", 1.0f },
    };

    paintToImage (knob);

    for (const auto& c : cases)
    {
        knob.setValue (1.0, juce::sendNotificationSync);
        // Gestures are counted per case, so the count is taken before this case's edit.
        const auto gesturesBefore = host.begins.load();

        knob.mouseDoubleClick (mouseEvent (knob, knob.getValueTextBounds().getCentre().toFloat(), leftButton(),
                                           knob.getValueTextBounds().getCentre().toFloat(), 2));
        auto* editor = knob.getInlineEditor();
        ASSERT_NE (editor, nullptr);
        editor->setText (c.text, false);
        editor->onReturnKey();

        EXPECT_EQ (knob.getInlineEditor(), nullptr) << c.text;
        EXPECT_FLOAT_EQ (host.value ("gain"), c.expected) << c.text;
        // A commit that changes the value sends exactly one gesture. A refused entry sends none,
        // which is why the cases expecting 1.0 expect zero.
        EXPECT_EQ (host.begins - gesturesBefore, c.expected != 1.0f ? 1 : 0) << c.text;
        // Begins and ends stay paired after every commit or refusal.
        EXPECT_EQ (host.begins, host.ends);
    }

    knob.mouseDoubleClick (mouseEvent (knob, knob.getValueTextBounds().getCentre().toFloat(), leftButton(),
                                       knob.getValueTextBounds().getCentre().toFloat(), 2));
    knob.getInlineEditor()->setText ("9", false);
    // Escape closes the editor and discards the typed 9.
    knob.getInlineEditor()->onEscapeKey();
    EXPECT_EQ (knob.getInlineEditor(), nullptr);
    EXPECT_FLOAT_EQ (host.value ("gain"), 1.0f);

    // An owner's own parser takes precedence over the library's.
    knob.setValueParser ([] (const juce::String& text, double, double)
    {
        // The custom parser accepts only "top"; a default TypedValue would mean refused.
        return text == "top" ? wicker::widgets::TypedValue { 12.0, true } : wicker::widgets::TypedValue {};
    });
    knob.mouseDoubleClick (mouseEvent (knob, knob.getValueTextBounds().getCentre().toFloat(), leftButton(),
                                       knob.getValueTextBounds().getCentre().toFloat(), 2));
    knob.getInlineEditor()->setText ("top", false);
    knob.getInlineEditor()->onReturnKey();
    EXPECT_FLOAT_EQ (host.value ("gain"), 12.0f);
}

TEST (KnobBinding, AnUnknownParameterLeavesTheKnobUnboundInsteadOfCrashing)
{
    ParameterHost host;
    Knob knob (Knob::Size::standard, false, false);
    knob.attach (host.state, "gain");
    // A minimum of -12 shows the first attach took the parameter's range.
    EXPECT_DOUBLE_EQ (knob.getMinimum(), -12.0);

    knob.attach (host.state, "no such parameter");
    // After the failed attach, moving to the maximum must not reach "gain", which stays at its
    // default of 3.
    knob.setValue (knob.getMaximum(), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (host.value ("gain"), 3.0f) << "the old binding is gone";

    wicker::widgets::InlineChipSlider chip ("mix");
    chip.attach (host.state, "no such parameter");
    chip.setSize (120, 24);
    // An unbound chip opens no editor on double-click.
    chip.mouseDoubleClick (mouseEvent (chip, { 60.0f, 12.0f }, leftButton(), { 60.0f, 12.0f }, 2));
    EXPECT_EQ (chip.getInlineEditor(), nullptr);
}

TEST (KnobTypedEntry, OwnerMayDeleteTheKnobFromTheValueCallbackOfATypedCommit)
{
    ParameterHost host;
    auto knob = std::make_unique<Knob> (Knob::Size::standard, false, false);
    knob->attach (host.state, "gain");
    paintToImage (*knob);

    int changes = 0;
    // The callback destroys the knob during the commit, so the commit must not touch the knob
    // after calling onValueChange.
    knob->onValueChange = [&] { ++changes; knob.reset(); };

    const auto readout = knob->getValueTextBounds().getCentre().toFloat();
    knob->mouseDoubleClick (mouseEvent (*knob, readout, leftButton(), readout, 2));
    auto* editor = knob->getInlineEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText ("6", false);
    editor->onReturnKey();

    // The knob was destroyed inside the callback, and the callback ran exactly once.
    EXPECT_EQ (knob, nullptr);
    EXPECT_EQ (changes, 1);
    EXPECT_FLOAT_EQ (host.value ("gain"), 6.0f);
    // Runs any messages the commit posted, which must find the knob gone.
    pumpMessages();
}

TEST (KnobDepthDrag, VerticalDragSetsDepthAt100PixelsPerUnitOr400WithShift)
{
    struct Case { float dy; int mods; float expected; };
    // Depth starts at 0.5 and moves 1/100 per pixel, or 1/400 with shift. So -30 px gives 0.8, and
    // 0.575 with shift. -60 px would give 1.1 and +400 px -3.5; these are clamped to 1 and -1.
    const Case cases[] = {
        { -30.0f, 0, 0.8f },
        { -30.0f, juce::ModifierKeys::shiftModifier, 0.575f },
        { -60.0f, 0, 1.0f },
        { 40.0f, 0, 0.1f },
        { 400.0f, 0, -1.0f },
    };

    for (const auto& c : cases)
    {
        Knob knob (Knob::Size::standard, false, true);
        knob.setValue (0.25, juce::dontSendNotification);
        float depth = 0.5f;
        int begins = 0, ends = 0;
        // The accessors are read, begin, set and end; the drag must call begin and end once each.
        knob.setDepthAccessors ([&] { return depth; }, [&] { ++begins; }, [&] (float d) { depth = d; }, [&] { ++ends; });

        const juce::Point<float> from { 48.0f, 24.0f };
        // Ctrl on a knob with a true third constructor argument starts the depth drag, whatever
        // other modifiers are held.
        dragThrough (knob, from, { from.translated (0.0f, c.dy) }, juce::ModifierKeys::ctrlModifier | c.mods);

        EXPECT_NEAR (depth, c.expected, 1.0e-6) << "dy " << c.dy;
        EXPECT_EQ (begins, 1);
        EXPECT_EQ (ends, 1);
        EXPECT_DOUBLE_EQ (knob.getValue(), 0.25) << "a depth drag never moves the value";
    }
}

TEST (KnobDepthDrag, PressOnTheRingStartsADepthDragOnlyWithinItsTolerance)
{
    struct Case { float x; bool depthDrag; };
    // Standard knob: ring radius 22 around (48, 24), tolerance 5.5.
    const Case cases[] = { { 48.0f + 22.0f, true }, { 48.0f + 27.0f, true }, { 48.0f + 28.0f, false }, { 48.0f + 16.0f, false } };

    for (const auto& c : cases)
    {
        Knob knob (Knob::Size::standard, false, true);
        float depth = 0.0f;
        knob.setDepthAccessors ([&] { return depth; }, {}, [&] (float d) { depth = d; }, {});

        const juce::Point<float> from { c.x, 24.0f };
        knob.mouseDown (mouseEvent (knob, from, leftButton(), from));
        EXPECT_EQ (knob.isDepthDragActive(), c.depthDrag) << c.x;
        knob.mouseUp (mouseEvent (knob, from, {}, from));
    }
}

TEST (KnobDepthDrag, StartDepthComesFromRoutingThenOverlaysThenTheGetter)
{
    Knob knob (Knob::Size::standard, false, true);
    float lastSet = 99.0f;
    // The getter's -0.3 is the fallback start when neither a routing mode nor overlays supply one.
    knob.setDepthAccessors ([] { return -0.3f; }, {}, [&] (float d) { lastSet = d; }, {});

    const juce::Point<float> from { 48.0f, 24.0f };
    const auto ctrl = juce::ModifierKeys::ctrlModifier;

    // 10 px up at 100 px per unit adds 0.1: -0.3 becomes -0.2.
    dragThrough (knob, from, { from.translated (0.0f, -10.0f) }, ctrl);
    EXPECT_NEAR (lastSet, -0.2f, 1.0e-6);

    // With overlays present, the first overlay's 0.6 is the start instead of the getter's -0.3 or
    // the second overlay's -0.9, so the result is 0.7.
    knob.setOverlayProvider ([] { return std::vector<Knob::ModulationOverlay> { { {}, 0.6f, 0, 0 }, { {}, -0.9f, 0, 1 } }; });
    dragThrough (knob, from, { from.translated (0.0f, -10.0f) }, ctrl);
    EXPECT_NEAR (lastSet, 0.7f, 1.0e-6);
}

TEST (KnobRoutingMode, DragsSetTheRoutingDepthAndExitDuringADragEndsItOnce)
{
    Knob knob (Knob::Size::standard, false, false);
    knob.setValue (0.4, juce::dontSendNotification);
    int depthCalls = 0, routingBegins = 0, routingEnds = 0;
    float routingDepth = -0.5f;
    // Each general depth accessor bumps one counter, so a zero count later proves routing mode
    // bypassed them all.
    knob.setDepthAccessors ([&] { ++depthCalls; return 0.0f; }, [&] { ++depthCalls; }, [&] (float) { ++depthCalls; }, [&] { ++depthCalls; });
    knob.beginRoutingMode (3, juce::Colours::orange, [&] { return routingDepth; }, [&] { ++routingBegins; },
                           [&] (float d) { routingDepth = d; }, [&] { ++routingEnds; });
    EXPECT_TRUE (knob.isInRoutingMode());
    EXPECT_EQ (knob.getTooltip(), "Routing mode - drag to set depth, Esc to exit");

    const juce::Point<float> from { 48.0f, 24.0f };
    // No ctrl is needed in routing mode: -0.5 plus 10 px at 100 px per unit gives -0.4.
    dragThrough (knob, from, { from.translated (0.0f, -10.0f) });
    EXPECT_NEAR (routingDepth, -0.4f, 1.0e-6);
    EXPECT_EQ (routingBegins, 1);
    EXPECT_EQ (routingEnds, 1);

    knob.mouseDown (mouseEvent (knob, from, leftButton(), from));
    knob.mouseDrag (mouseEvent (knob, from.translated (0.0f, -20.0f), leftButton(), from));
    // Exiting while the button is held must end the routing gesture itself.
    knob.exitRoutingMode();
    EXPECT_EQ (routingEnds, 2);
    EXPECT_FALSE (knob.isInRoutingMode());
    EXPECT_FALSE (knob.isDepthDragActive());

    knob.mouseUp (mouseEvent (knob, from.translated (0.0f, -20.0f), {}, from));
    // The later release finds no drag to end, so the end count stays at 2.
    EXPECT_EQ (routingEnds, 2);
    EXPECT_EQ (depthCalls, 0);
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.4);
    // Leaving routing mode clears the tooltip it set.
    EXPECT_EQ (knob.getTooltip(), "");
}

TEST (KnobRoutingMode, OwnerMayLeaveRoutingModeFromInsideADepthCallback)
{
    // The closure's probe must stay alive while the closure runs, although leaving routing mode
    // clears the stored callback.
    Knob knob (Knob::Size::standard, false, false);
    auto probe = std::make_shared<int> (0);
    std::weak_ptr<int> watch = probe;
    bool aliveAfterExit = false;
    int ends = 0;

    // The closure holds its own copy of probe, so after the reset below that copy is the only
    // owner.
    knob.beginRoutingMode (2, juce::Colours::orange, {}, {}, [&, probe] (float)
    {
        knob.exitRoutingMode();
        // Runs after the exit cleared the stored callback; the probe still being alive shows the
        // closure outlived its removal until it returned.
        aliveAfterExit = ! watch.expired() && *probe == 0;
    }, [&] { ++ends; });
    probe.reset();

    const juce::Point<float> from { 48.0f, 24.0f };
    dragThrough (knob, from, { from.translated (0.0f, -10.0f) });

    EXPECT_TRUE (aliveAfterExit);
    // Once the drag is over, the closure and its probe have been destroyed.
    EXPECT_TRUE (watch.expired());
    EXPECT_EQ (ends, 1) << "ended by the exit, not again by the release";
    EXPECT_FALSE (knob.isInRoutingMode());
}

TEST (KnobDrop, DescriptionsMapToSourcesOneToSeven)
{
    struct Case { juce::var description; int source; bool accepted; };
    // Names are case-sensitive and must match exactly. Integers are accepted only from 1 to 7.
    // Numeric strings, doubles and void descriptions are refused.
    const Case cases[] = {
        { juce::var (5), 5, true },
        { juce::var ("lfo1"), 5, true },
        { juce::var ("LFO1"), 0, false },
        { juce::var (8), 8, false },
        { juce::var (0), 0, false },
        { juce::var ("velocity"), 1, true },
        { juce::var ("key"), 2, true },
        { juce::var ("modwheel"), 3, true },
        { juce::var ("aftertouch"), 4, true },
        { juce::var ("dcw1Env"), 6, true },
        { juce::var ("dcw2Env"), 7, true },
        { juce::var ("5"), 0, false },
        { juce::var (5.0), 0, false },
        { juce::var(), 0, false },
    };

    Knob knob (Knob::Size::standard, false, false);
    Knob notModulatable (Knob::Size::standard, false, false);
    knob.setModulatable (true);

    for (const auto& c : cases)
    {
        const juce::DragAndDropTarget::SourceDetails details (c.description, nullptr, {});
        EXPECT_EQ (wicker::widgets::sourceIndexForDescription (c.description), c.source) << c.description.toString();
        EXPECT_EQ (knob.isInterestedInDragSource (details), c.accepted) << c.description.toString();
        // The same details are refused by a knob that never had setModulatable(true).
        EXPECT_FALSE (notModulatable.isInterestedInDragSource (details));
    }
}

TEST (KnobDrop, AcceptedDropModulatesAndFlashesWhileARefusedOneChangesNothing)
{
    struct Case { juce::var description; bool callbackAccepts; bool modulated; int calls; };
    // A description the knob refuses, such as 9, never reaches the callback. A callback that
    // returns false leaves the knob unmodulated.
    const Case cases[] = {
        { juce::var ("lfo1"), true, true, 1 },
        { juce::var ("lfo1"), false, false, 1 },
        { juce::var (9), true, false, 0 },
    };

    for (const auto& c : cases)
    {
        auto knob = std::make_unique<Knob> (Knob::Size::standard, false, false);
        knob->setModulatable (true);
        int calls = 0, lastSource = 0;
        knob->setOnSourceDropped ([&] (int source) { ++calls; lastSource = source; return c.callbackAccepts; });

        const juce::DragAndDropTarget::SourceDetails details (c.description, nullptr, {});
        knob->itemDragEnter (details);
        // Entering sets the hover state, and any drop clears it again.
        EXPECT_TRUE (knob->isDragHovering());
        knob->itemDropped (details);

        EXPECT_FALSE (knob->isDragHovering());
        EXPECT_EQ (calls, c.calls);
        EXPECT_EQ (knob->isModulated(), c.modulated);
        EXPECT_EQ (knob->isFlashing(), c.modulated);
        // The flash runs on the knob's timer, so the timer runs exactly when a drop succeeded.
        EXPECT_EQ (knob->isTimerRunning(), c.modulated);

        if (c.calls > 0)
        {
            // "lfo1" arrives at the callback as source 5.
            EXPECT_EQ (lastSource, 5);
        }

        // The post-drop menu message must find the knob gone and do nothing.
        knob.reset();
        // The knob is destroyed before its queued messages run.
        pumpMessages();
    }

    Knob knob (Knob::Size::standard, false, false);
    knob.setModulatable (true);
    const juce::DragAndDropTarget::SourceDetails details (juce::var (2), nullptr, {});
    // No drop callback is set here, so the drop cannot modulate.
    knob.itemDropped (details);
    EXPECT_FALSE (knob.isModulated()) << "a drop without the callback only clears the hover";

    knob.itemDragEnter (details);
    // Turning modulation off during a hover also drops the hover.
    knob.setModulatable (false);
    EXPECT_FALSE (knob.isDragHovering());
}

TEST (KnobRings, SpentInvisibleOverlaysStillTakeTheirRingIndex)
{
    Knob knob (Knob::Size::large, false, true);
    // Depth 0.0005 draws nothing visible but still takes ring 0, pushing the 0.4 overlay onto ring
    // 1.
    knob.setOverlayProvider ([] { return std::vector<Knob::ModulationOverlay> { { juce::Colours::red, 0.0005f, 0, 0 },
                                                                                 { juce::Colours::red, 0.4f, 0, 0 } }; });
    const auto image = paintToImage (knob);
    const auto m = knob.scaledMetrics();
    const auto r = m.ringDiameter * 0.5f;
    const auto gap = m.ringGap;

    // Depth 0.4 runs from 360 to 414 degrees.
    EXPECT_TRUE (isRed (pixelAt (image, onDial (knob.dialCentre(), r - gap, 387.0f))));
    // Ring 0 at radius r stays empty, which proves the invisible overlay kept its place.
    EXPECT_FALSE (isRed (pixelAt (image, onDial (knob.dialCentre(), r, 387.0f))));
    // Nothing is drawn at 340 degrees, so the arc only runs clockwise from the top.
    EXPECT_FALSE (isRed (pixelAt (image, onDial (knob.dialCentre(), r - gap, 340.0f)))) << "no arc left of the top";
}

TEST (KnobRings, AtMostThreeInnerRingsAndAnOverflowCount)
{
    const auto render = [] (int count, bool modulated)
    {
        Knob knob (Knob::Size::large, false, modulated);
        // White is the modulation colour, so only overlay rings can pass isRed.
        knob.setModulationColourProvider ([] { return juce::Colours::white; });
        knob.setOverlayProvider ([count]
        {
            return std::vector<Knob::ModulationOverlay> (static_cast<size_t> (count), { juce::Colours::red, 0.8f, 0, 0 });
        });
        return paintToImage (knob);
    };

    const auto five = render (5, true);
    const auto three = render (3, true);
    const auto unmodulated = render (5, false);
    const auto m = Knob::metricsFor (Knob::Size::large);
    // Nominal large metrics apply because the knob keeps its constructed size; the dial centre is
    // half the 80 px dial on each axis.
    const juce::Point<float> centre { 48.0f, 40.0f };
    const auto r = m.ringDiameter * 0.5f;

    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (isRed (pixelAt (five, onDial (centre, r - (float) i * m.ringGap, 400.0f)))) << "ring " << i;

    // A fourth ring would sit at r - 3*gap; the fifth overlay is not drawn there.
    EXPECT_FALSE (isRed (pixelAt (five, onDial (centre, r - 3.0f * m.ringGap, 400.0f))));

    // "+2" sits in (cx + r - 12, cy - r - 4, 14, 10); three overlays leave that area as it was.
    int differing = 0;

    // Scans the 14x10 label box, clamped to the image's top edge. Some pixel must differ from the
    // three-overlay render, where no overflow label is drawn.
    for (int y = juce::jmax (0, (int) (centre.y - r - 4.0f)); y < (int) (centre.y - r + 6.0f); ++y)
        for (int x = (int) (centre.x + r - 12.0f); x < (int) (centre.x + r + 2.0f); ++x)
            differing += five.getPixelAt (x, y) != three.getPixelAt (x, y) ? 1 : 0;

    EXPECT_GT (differing, 0);

    for (int y = 0; y < unmodulated.getHeight(); ++y)
        for (int x = 0; x < unmodulated.getWidth(); ++x)
            ASSERT_FALSE (isRed (unmodulated.getPixelAt (x, y))) << "an unmodulated knob draws no rings";
}

TEST (KnobDetents, NonFiniteDetentsAreDroppedAndTheFirstNearestIsActive)
{
    Knob knob (Knob::Size::tall, false, false);
    // NaN and infinity are removed, and the finite detents keep their given order.
    knob.setDetents ({ 0.5, std::nan (""), 0.25, std::numeric_limits<double>::infinity() });
    EXPECT_EQ (knob.getDetents(), (std::vector<double> { 0.5, 0.25 }));

    struct Case { std::vector<double> detents; bool halfActive; };
    const Case cases[] = { { { 0.5, 0.25 }, true }, { { 0.25, 0.5 }, false } };

    for (const auto& c : cases)
    {
        knob.setDetents (c.detents);
        // 0.375 lies exactly halfway between 0.25 and 0.5, so the tie goes to whichever detent
        // comes first in the list.
        knob.setValue (0.375, juce::dontSendNotification);
        const auto image = paintToImage (knob);
        const auto m = knob.scaledMetrics();
        const auto r1 = m.trackDiameter * 0.5f + 0.55f * m.ringStroke;
        // Samples just outside the track stroke, where the detent marks are expected.
        const auto radius = r1 + 0.6f * m.ringStroke;

        // The value 0.5 sits at 225 + 270 * 0.5 = 360 degrees, the top of the dial. The active
        // detent should be brighter than the other.
        const auto half = pixelAt (image, onDial (knob.dialCentre(), radius, 360.0f)).getBrightness();
        const auto quarter = pixelAt (image, onDial (knob.dialCentre(), radius, 225.0f + 270.0f * 0.25f)).getBrightness();
        EXPECT_EQ (half > quarter, c.halfActive);
    }
}

TEST (KnobTooltip, ModulationTextIsAppendedOnlyWhenThereIsSomethingToSay)
{
    Knob knob (Knob::Size::standard, false, false);
    int summaryCalls = 0;
    juce::String summary;
    knob.setTooltip ("Cutoff");
    knob.setLabel ("Cutoff");
    EXPECT_EQ (knob.getTitle(), "Cutoff") << "the caption is the accessible title";
    // The summary callback counts its calls, so the test can tell when the tooltip asks for text.
    knob.setModulationSummary ([&] { ++summaryCalls; return summary; }, {});
    EXPECT_EQ (knob.getTooltip(), "Cutoff");

    knob.setModulated (true);
    // Modulation with an empty summary adds nothing to the tooltip.
    EXPECT_EQ (knob.getTooltip(), "Cutoff") << "empty summary";

    summary = "LFO 1 +40%";
    knob.setModulated (false);
    // Toggling off and on again makes the knob fetch the new summary, since the tooltip is only
    // rebuilt on such changes.
    knob.setModulated (true);
    EXPECT_EQ (knob.getTooltip(), "Cutoff\nLFO 1 +40%  -  Cmd-drag to adjust, right-click for slots");

    knob.setTooltip ({});
    // With no base tooltip, the modulation text stands alone with no leading newline.
    EXPECT_EQ (knob.getTooltip(), "LFO 1 +40%  -  Cmd-drag to adjust, right-click for slots");

    const auto calls = summaryCalls;
    paintToImage (knob);
    EXPECT_EQ (summaryCalls, calls) << "the tooltip is a snapshot; painting does not ask again";
}

TEST (KnobAnimation, PulseRunsWhileLearningOrFlashing)
{
    Knob knob (Knob::Size::standard, false, false);
    // timerCallback is reached through the juce::Timer base, where it is public, so ticks can be
    // driven by hand.
    auto& timer = static_cast<juce::Timer&> (knob);

    knob.setMidiLearnActive (true);
    EXPECT_TRUE (knob.isTimerRunning());
    // The interval is 1000/30 ms, about 30 ticks a second; each tick advances the phase by 1/30.
    EXPECT_EQ (knob.getTimerInterval(), 1000 / 30);
    timer.timerCallback();
    timer.timerCallback();
    EXPECT_NEAR (knob.getPulsePhase(), 2.0f / 30.0f, 1.0e-6);

    knob.setMidiLearnActive (false);
    EXPECT_FALSE (knob.isTimerRunning());
    // Ending MIDI learn stops the timer and resets the phase.
    EXPECT_EQ (knob.getPulsePhase(), 0.0f);

    juce::uint32 now = 5000;
    // The injected clock makes the flash's lifetime deterministic instead of tied to real time.
    knob.clock = [&now] { return now; };
    knob.flashHighlight();
    EXPECT_TRUE (knob.isTimerRunning());
    now += 1000;
    timer.timerCallback();
    // After 1000 ms the flash is still running; 20 ms later it has ended and the timer has
    // stopped.
    EXPECT_TRUE (knob.isFlashing());

    now += 20;
    timer.timerCallback();
    EXPECT_FALSE (knob.isFlashing());
    EXPECT_FALSE (knob.isTimerRunning());
    // The flash's two ticks advanced the phase from 0 to 2/30, and ending the flash keeps that
    // value.
    EXPECT_NEAR (knob.getPulsePhase(), 2.0f / 30.0f, 1.0e-6) << "the phase is kept when the flash ends";
}
