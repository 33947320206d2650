/*
 * Tests the LFO card against a real processor through CardFixture, whose harness, routing, host
 * event log and plain(), parameter() and routedKnobs() helpers the tests use unqualified. Each
 * test drives a parameter through the harness or the host and then reads back what the card shows:
 * knob values and texts, dropdown ids, routing registrations and layout bounds. The preview strip
 * is checked by calling its timerCallback directly, by pixel snapshots of its curve, and by
 * comparing its static shapeValue with the dsp shape function. Gesture tests clear the host log
 * first, so only the events of the edit under test are compared.
 */
#include "ui/CardTestSupport.h"

#include "dsp/Lfo.h"
#include "processor/ChoiceLists.h"
#include "ui/theme/Palette.h"
#include "ui/widgets/sound/LfoCard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

// The LFO card against a real processor: mode, rate, depth and shape edit their parameters in host
// gestures; the preview runs at the LFO's rate (the sync tempo from "lfoSyncBpm"), animates only
// while it is on screen and edits rate and depth by drag.
namespace
{
using lantern::test::CardFixture;
using lantern::test::displayedText;
using lantern::test::HostLog;
using lantern::ui::widgets::LfoCard;
using lantern::ui::widgets::LfoPreviewStrip;
using wicker::widget_test::left;
using wicker::widget_test::mouseAt;
using wicker::widget_test::pump;

// Runs the message loop, timers included, for about ms milliseconds.
void pumpFor (int ms)
{
    // The deadline is set on the millisecond counter, and each pass runs pending messages and then
    // sleeps 1 ms, so pumpFor (100) makes at most about a hundred passes.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;

    while (juce::Time::getMillisecondCounter() < end)
    {
        pump();
        juce::Thread::sleep (1);
    }
}

// The card is sized to its design size here, and LayoutAtTheDesignSize compares exact bounds that
// depend on it.
class LfoCardTest : public CardFixture
{
protected:
    LfoCardTest()
    {
        card.setSize (204, 312);
    }

    // Takes a plain value, converted by the harness, whereas parameter (id).setValueNotifyingHost
    // in the tests takes a normalised 0 to 1 value.
    void set (const juce::String& id, float plainValue) { harness.setParameter (id, plainValue); }

    LfoPreviewStrip& preview() { return card.getPreview(); }

    // Declared in the derived class, so it is built after CardFixture's harness and routing, which
    // it takes by reference.
    LfoCard card { harness.processor.getValueTreeState(), harness.processor, routing };
};

TEST_F (LfoCardTest, KnobsEditTheirParametersInOneGestureAndFollowThemBack)
{
    struct Case
    {
        wicker::widgets::Knob* knob;
        const char* label;
        const char* id;
        double value;
    };

    for (const auto& c : { Case { &card.getRateKnob(), "RATE", "lfo1Rate", 4.0 }, Case { &card.getDepthKnob(), "DEPTH", "lfo1Depth", 0.4 },
                           Case { &card.getShapeKnob(), "SHAPE", "lfo1Shape", 3.0 } })
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (c.knob->getLabel(), c.label);
        EXPECT_EQ (c.knob->getParentComponent(), &card.getKnobRow());

        // Cleared so that the comparison below sees only this knob's gesture and not the events of
        // earlier cases.
        log.events.clear();
        ASSERT_TRUE (wicker::widgets::setValueAsGesture (*c.knob, c.value));
        EXPECT_NEAR (plain (c.id), c.value, 1.0e-3);
        EXPECT_EQ (log.events, HostLog::gesture (c.id));

        // Normalised 1.0 is the top of the range, so the knob must follow it back to a proportion
        // of 1.
        parameter (c.id).setValueNotifyingHost (1.0f);
        EXPECT_NEAR (c.knob->valueToProportionOfLength (c.knob->getValue()), 1.0, 1.0e-6);
    }

    // One detent per shape index 0 to 3, the same four values ValueTexts reads as SINE, TRI, SQR
    // and S&H.
    EXPECT_EQ (card.getShapeKnob().getDetents(), (std::vector<double> { 0.0, 1.0, 2.0, 3.0 }));
}

TEST_F (LfoCardTest, ModeDropdownWritesTheSyncChoice)
{
    auto& box = card.getModeDropdown().getComboBox();
    EXPECT_EQ (box.getTooltip(), "LFO mode");
    // Combo ids start at 1, so id 2 is sync choice 1, and setting the parameter back to 0 must
    // select id 1 again.
    ASSERT_EQ (box.getNumItems(), 2);

    log.events.clear();
    box.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (juce::roundToInt (plain ("lfo1Sync")), 1);
    EXPECT_EQ (log.events, HostLog::gesture ("lfo1Sync"));

    set ("lfo1Sync", 0.0f);
    EXPECT_EQ (box.getSelectedId(), 1);
}

TEST_F (LfoCardTest, RateAndDepthAreRoutableShapeIsNot)
{
    // Only rate and depth are registered, in that order, each with its destination index; the
    // shape knob must be absent.
    const auto registered = routedKnobs();

    const std::vector<std::pair<juce::Component*, int>> expected = {
        { &card.getRateKnob(), modDestinationIndexFor ("lfo1Rate") },
        { &card.getDepthKnob(), modDestinationIndexFor ("lfo1Depth") },
    };

    EXPECT_EQ (registered, expected);
    EXPECT_GE (expected[0].second, 1);
    EXPECT_GE (expected[1].second, 1);
}

TEST_F (LfoCardTest, ValueTexts)
{
    struct Case
    {
        wicker::widgets::Knob* knob;
        const char* id;
        float value;
        const char* text;
    };

    // The rate shows two decimals below 10 Hz (5.55, 0.05) and one at 12.5 Hz; depth is a rounded
    // percentage, so 0.375 reads 38 %.
    const Case cases[] = {
        { &card.getRateKnob(), "lfo1Rate", 5.55f, "5.55 Hz" }, { &card.getRateKnob(), "lfo1Rate", 12.5f, "12.5 Hz" },
        { &card.getRateKnob(), "lfo1Rate", 0.05f, "0.05 Hz" }, { &card.getDepthKnob(), "lfo1Depth", 0.375f, "38 %" },
        { &card.getShapeKnob(), "lfo1Shape", 0.0f, "SINE" },   { &card.getShapeKnob(), "lfo1Shape", 1.0f, "TRI" },
        { &card.getShapeKnob(), "lfo1Shape", 2.0f, "SQR" },    { &card.getShapeKnob(), "lfo1Shape", 3.0f, "S&H" },
    };

    for (const auto& c : cases)
    {
        set (c.id, c.value);
        EXPECT_EQ (displayedText (*c.knob), c.text) << c.id << " " << c.value;
    }
}

TEST_F (LfoCardTest, SyncedRateReadsTheDivision)
{
    set ("lfo1Sync", 1.0f);

    struct Case
    {
        float normalised;
        const char* text;
    };

    // Normalised positions map onto divisions: 0 is 1/1, 0.06 already 1/2, 0.5 is 1/8 and 1 is
    // 1/32.
    for (const auto& c : { Case { 0.0f, "1/1" }, Case { 0.5f, "1/8" }, Case { 0.06f, "1/2" }, Case { 1.0f, "1/32" } })
    {
        parameter ("lfo1Rate").setValueNotifyingHost (c.normalised);
        EXPECT_EQ (displayedText (card.getRateKnob()), c.text) << c.normalised;
    }

    // Back in free mode the same knob reads hertz again.
    set ("lfo1Sync", 0.0f);
    set ("lfo1Rate", 2.0f);
    EXPECT_EQ (displayedText (card.getRateKnob()), "2.00 Hz");
}

TEST_F (LfoCardTest, LayoutAtTheDesignSize)
{
    EXPECT_EQ (card.getTitle().getBounds(), juce::Rectangle<int> (20, 8, 60, 22));
    EXPECT_EQ (card.getModeDropdown().getBounds(), juce::Rectangle<int> (88, 12, 96, 22));
    EXPECT_EQ (preview().getBounds(), juce::Rectangle<int> (16, 62, 172, 126));
    EXPECT_EQ (card.getKnobRow().getBounds(), juce::Rectangle<int> (0, 216, 204, 96));
    EXPECT_EQ (card.getProperties()["lanternHierarchyTier"].toString(), "secondary");
}

TEST_F (LfoCardTest, PreviewRunsAtTheLfoRate)
{
    struct Case
    {
        int sync;
        float bpm;
        float normalisedRate;
        double hz;
    };

    // Free: the rate itself (normalised 0.5 is the geometric mean of 0.05 and 20 Hz). Sync: the
    // division's length in beats at the "lfoSyncBpm" tempo, 1/1 = 4 beats, 1/32 = 0.125 beats.
    const Case cases[] = {
        { 0, 120.0f, 0.5f, std::sqrt (0.05 * 20.0) }, { 0, 120.0f, 1.0f, 20.0 },
        { 1, 120.0f, 0.0f, 0.5 },                     { 1, 120.0f, 1.0f, 16.0 },
        { 1, 60.0f, 0.0f, 0.25 },                     { 1, 120.0f, 3.0f / 9.0f, 120.0 / 60.0 / 1.0 },
    };

    // Worked example: at 120 bpm there are 2 beats a second, so 1/1 (4 beats) runs at 0.5 Hz and
    // 1/32 (0.125 beats) at 16 Hz. At 60 bpm 1/1 runs at 0.25 Hz. Normalised 3/9 gives one beat
    // per cycle, 2 Hz. Free 0.5 gives sqrt (0.05 * 20) = 1 Hz.
    for (const auto& c : cases)
    {
        set ("lfo1Sync", (float) c.sync);
        set ("lfoSyncBpm", c.bpm);
        parameter ("lfo1Rate").setValueNotifyingHost (c.normalisedRate);
        EXPECT_NEAR (preview().currentRateHz(), c.hz, c.hz * 1.0e-3) << c.sync << " " << c.bpm << " " << c.normalisedRate;
    }

    // One tick advances the phase by a thirtieth of a cycle per hertz.
    set ("lfo1Sync", 0.0f);
    // A plain 1 Hz here, so a single tick must add exactly 1/30.
    set ("lfo1Rate", 1.0f);
    const auto before = preview().getPhase();
    preview().timerCallback();
    EXPECT_NEAR (preview().getPhase() - before, 1.0f / 30.0f, 1.0e-4f);

    // At 20 Hz the phase wraps back under 16 cycles.
    set ("lfo1Rate", 20.0f);
    // Each tick at 20 Hz adds 20/30 of a cycle, about 133 cycles over 200 ticks, so the phase must
    // wrap many times and stay within [0, 16] after every tick.
    for (int i = 0; i < 200; ++i)
    {
        preview().timerCallback();
        ASSERT_LE (preview().getPhase(), 16.0f);
        ASSERT_GE (preview().getPhase(), 0.0f);
    }
}

TEST_F (LfoCardTest, PreviewAnimatesOnlyWhileShowing)
{
    wicker::widget_test::ignoreXErrors();

    EXPECT_FALSE (preview().isTimerRunning()) << "not on screen yet";

    juce::Component window, page;
    window.setSize (400, 400);
    page.setSize (400, 400);
    window.addAndMakeVisible (page);
    page.addAndMakeVisible (card);
    EXPECT_FALSE (preview().isTimerRunning());

    // Being inside a visible hierarchy is not enough, as the check above shows; the timer starts
    // only once the window is on the desktop and visible.
    window.addToDesktop (0);
    window.setVisible (true);
    EXPECT_TRUE (preview().isTimerRunning());

    set ("lfo1Rate", 1.0f);
    const auto start = preview().getPhase();
    // Waits on the real timer, with a 20 s limit for a busy machine.
    EXPECT_TRUE (lantern::test::pumpUntil ([&] { return preview().getPhase() > start; }, 20000));
    const auto shown = preview().getPhase();

    // Switching pages hides the page, not the strip.
    page.setVisible (false);
    EXPECT_FALSE (preview().isTimerRunning());
    pumpFor (100);
    // An unchanged phase after 100 ms shows that no tick ran while the page was hidden.
    EXPECT_EQ (preview().getPhase(), shown);

    // Back on screen, the animation resumes where it stopped.
    page.setVisible (true);
    EXPECT_TRUE (preview().isTimerRunning());

    // Hiding the strip itself, or taking the card out of the page, stops the timer in the same
    // way.
    preview().setVisible (false);
    EXPECT_FALSE (preview().isTimerRunning());
    preview().setVisible (true);
    EXPECT_TRUE (preview().isTimerRunning());

    page.removeChildComponent (&card);
    EXPECT_FALSE (preview().isTimerRunning());
    page.addAndMakeVisible (card);
    EXPECT_TRUE (preview().isTimerRunning());

    // Detaches the card, a fixture member, so that it does not stay a child of the local page.
    page.removeChildComponent (&card);
}

TEST_F (LfoCardTest, PreviewCurveFollowsShapeAndDepth)
{
    // The plot is the strip less 8 px on each side: 264 x 80 with its centre at y 48, so column 41
    // lies an eighth of the width in.
    preview().setSize (280, 96);
    const auto plot = preview().getLocalBounds().reduced (8).toFloat();
    // A quarter cycle in, where the sine peaks and the triangle crosses zero.
    const auto column = juce::roundToInt (plot.getX() + 0.125f * plot.getWidth());

    // The row in the upper half where the two pictures differ most: where the sine is drawn.
    auto sinePeakRow = [&] (float depth)
    {
        set ("lfo1Depth", depth);
        set ("lfo1Shape", 0.0f);
        const auto sine = wicker::widget_test::snapshot (preview());
        set ("lfo1Shape", 1.0f);
        const auto tri = wicker::widget_test::snapshot (preview());

        // Searches rows only down to 2 px above the centre, where sine and triangle meet near zero
        // and the difference is small.
        int best = -1, bestDifference = 0;
        for (int y = 0; y < juce::roundToInt (plot.getCentreY()) - 2; ++y)
        {
            const auto a = sine.getPixelAt (column, y), b = tri.getPixelAt (column, y);
            const auto d = std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
            if (d > bestDifference)
            {
                bestDifference = d;
                best = y;
            }
        }

        return best;
    };

    // A full-depth peak lies 0.4 of the plot height above the centre: depth 1 gives 48 - 32 = row
    // 16, depth 0.5 gives row 32.
    const auto expectedRow = [&] (float k) { return plot.getCentreY() - k * 0.4f * plot.getHeight(); };

    EXPECT_NEAR (sinePeakRow (1.0f), expectedRow (1.0f), 1.5f);
    EXPECT_NEAR (sinePeakRow (0.5f), expectedRow (0.5f), 1.5f);
    // A silent LFO keeps its shape visible at a fixed 0.22.
    EXPECT_NEAR (sinePeakRow (0.0f), expectedRow (0.22f), 1.5f);
    // 0.019 is still below the point where the fixed 0.22 gives way to the depth.
    EXPECT_NEAR (sinePeakRow (0.019f), expectedRow (0.22f), 1.5f);
}

TEST_F (LfoCardTest, PreviewStartsEachShapeWhereTheVoiceStartsIt)
{
    preview().setSize (280, 96);
    // A fresh strip starts at phase 0, so the drawn curve begins at each shape's phase-0 value.
    ASSERT_EQ (preview().getPhase(), 0.0f);
    set ("lfo1Depth", 1.0f);
    const auto plot = preview().getLocalBounds().reduced (8).toFloat();
    const auto column = juce::roundToInt (plot.getX()) + 1;

    // The row of the column's pixel nearest the curve's colour.
    const auto curveRow = [&]
    {
        const auto image = wicker::widget_test::snapshot (preview());
        const auto curve = lantern::ui::palette::accentDisplay;
        // A start distance larger than any sum of three colour differences, so the first pixel
        // always replaces it.
        int best = -1, bestDistance = 1 << 30;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            const auto c = image.getPixelAt (column, y);
            const auto d = std::abs (c.getRed() - curve.getRed()) + std::abs (c.getGreen() - curve.getGreen())
                           + std::abs (c.getBlue() - curve.getBlue());
            if (d < bestDistance)
            {
                bestDistance = d;
                best = y;
            }
        }
        return best;
    };

    for (const auto& row : lfoShapeTable)
    {
        // Sample and hold is skipped: its value comes from a held level, and the 0 passed to
        // lfoShapeValue below would not match what is drawn.
        if (row.value == lantern::dsp::LfoShape::sampleAndHold)
            continue;
        set ("lfo1Shape", (float) (int) row.value);
        // Two cycles across the plot: the column's middle is this far into the first one.
        const auto p = 2.0f * ((float) column + 0.5f - plot.getX()) / plot.getWidth();
        const auto value = lantern::dsp::lfoShapeValue (row.value, p, 0.0f);
        EXPECT_NEAR (curveRow(), plot.getCentreY() - value * 0.4f * plot.getHeight(), 2.0f) << row.id;
    }
}

TEST (LfoPreviewShapes, SampleAndHoldHoldsOneLevelPerCycle)
{
    const auto sampleAndHold = (int) lantern::dsp::LfoShape::sampleAndHold;
    std::set<float> levels;

    for (int cycle = 0; cycle < 16; ++cycle)
    {
        // Samples near the start and the end of each cycle; both must give the same held level,
        // and over 16 cycles more than 12 distinct levels must appear.
        const auto level = LfoPreviewStrip::shapeValue (sampleAndHold, cycle + 0.01);
        EXPECT_EQ (LfoPreviewStrip::shapeValue (sampleAndHold, cycle + 0.99), level) << cycle;
        EXPECT_GE (level, -1.0f);
        EXPECT_LE (level, 1.0f);
        levels.insert (level);
    }

    EXPECT_GT (levels.size(), 12u);
}

// The preview draws what the voice plays: every shape at every phase is the voice's own shape
// function, and the triangle starts at its low point as the voice's does.
TEST (LfoPreviewShapes, DrawTheVoicesShapeFunction)
{
    for (const auto& row : lfoShapeTable)
        for (const double v : { 0.0, 0.1, 0.25, 0.4999, 0.5, 0.6, 0.75, 0.99, 1.0, 1.25, 3.5, 15.9 })
        {
            // The phase is the fractional part of v, and heldLevel (v) supplies the level the
            // sample-and-hold shape uses.
            const auto p = (float) (v - std::floor (v));
            EXPECT_EQ (LfoPreviewStrip::shapeValue ((int) row.value, v),
                       lantern::dsp::lfoShapeValue (row.value, p, LfoPreviewStrip::heldLevel (v)))
                << row.id << " at " << v;
        }

    struct Case
    {
        int shape;
        double v;
        float value;
    };

    // Shape numbers outside the list are clamped to it, as the voice clamps them.
    for (const auto& c : { Case { 0, 0.25, 1.0f }, Case { 0, 0.75, -1.0f }, Case { 1, 0.0, -1.0f }, Case { 1, 0.5, 1.0f },
                           Case { 1, 0.25, 0.0f }, Case { 1, 2.75, 0.0f }, Case { 2, 0.1, 1.0f }, Case { 2, 0.6, -1.0f },
                           Case { -2, 1.25, 1.0f } })
        EXPECT_NEAR (LfoPreviewStrip::shapeValue (c.shape, c.v), c.value, 1.0e-6f) << c.shape << " " << c.v;

    // A shape number past the end clamps to the last shape, sample and hold, whose value is the
    // held level.
    EXPECT_EQ (LfoPreviewStrip::shapeValue (lantern::dsp::numLfoShapes + 3, 1.5), LfoPreviewStrip::heldLevel (1.5));
}

TEST_F (LfoCardTest, DiagonalDragEditsRateAndDepthEachInItsGesture)
{
    // Both start at normalised 0.5, so the drag's offsets stay inside the range.
    parameter ("lfo1Rate").setValueNotifyingHost (0.5f);
    parameter ("lfo1Depth").setValueNotifyingHost (0.5f);
    log.events.clear();

    const juce::Point<float> from (80.0f, 80.0f);
    preview().mouseDown (mouseAt (preview(), from, left()));
    preview().mouseDrag (mouseAt (preview(), from.translated (24.0f, -20.0f), left(), 1, from));
    preview().mouseUp (mouseAt (preview(), from.translated (24.0f, -20.0f), {}, 1, from));

    // Worked example: 24 px to the right over 240 px adds 0.1 to the rate, and 20 px up over 200
    // px adds 0.1 to the depth, so dragging upward raises the depth.
    EXPECT_NEAR (parameter ("lfo1Rate").getValue(), 0.5f + 24.0f / 240.0f, 1.0e-5f);
    EXPECT_NEAR (parameter ("lfo1Depth").getValue(), 0.5f + 20.0f / 200.0f, 1.0e-5f);

    // Both gestures begin before either value is set, and both end after, with rate before depth
    // at each step.
    const std::vector<juce::String> expected = { "begin lfo1Rate", "begin lfo1Depth", "set lfo1Rate",
                                                 "set lfo1Depth",  "end lfo1Rate",    "end lfo1Depth" };
    EXPECT_EQ (log.events, expected);
}
} // namespace
