/*
 * Tests PerformanceSlider, a 0..1 fader, through direct mouse and key calls. A press sets the
 * value from the pointer height and drags update it. onDragStart, onValueChange and onDragEnd
 * report a gesture, with value reports only for real changes. Keys step, clamp or reset the value.
 * setValue can update silently, and a formatter replaces the default percent text. A snapshot
 * checks that the fill is drawn from the track's bottom.
 */
#include "support/PerformanceControlInput.h"
#include "wicker/theme/Theme.h"
#include "wicker/widgets/PerformanceSlider.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using wicker::widgets::PerformanceSlider;
using lantern::test::mouseAt;

// Compares RGB only, allowing two levels per channel for rounding when semi-transparent colours
// are blended.
bool closeTo (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
        && std::abs (a.getBlue() - b.getBlue()) <= 2;
}

// Records the drag triple as text so a whole gesture compares in one expectation.
struct Recorder
{
    std::vector<juce::String> events;

    void attach (PerformanceSlider& s)
    {
        s.onDragStart = [this] { events.push_back ("start"); };
        // Four decimals make a value such as 1 read as 1.0000, so whole gestures compare as text.
        s.onValueChange = [this] (float v) { events.push_back ("value " + juce::String (v, 4)); };
        s.onDragEnd = [this] { events.push_back ("end"); };
    }
};

TEST (PerformanceSlider, ConstructsAsAMODFaderWithItsAccessibleTitle)
{
    PerformanceSlider s;
    EXPECT_EQ (s.getWidth(), 44);
    EXPECT_EQ (s.getHeight(), 96);
    EXPECT_EQ (s.getLabel(), "MOD");
    EXPECT_EQ (s.getTitle(), "Performance slider");
    EXPECT_TRUE (s.getWantsKeyboardFocus());
    EXPECT_FLOAT_EQ (s.getValue(), 0.0f);

    s.setLabel ("VEL");
    EXPECT_EQ (s.getTitle(), "VEL");
    EXPECT_EQ (s.getHelpText(), "VEL");
}

TEST (PerformanceSlider, PressDragAndReleaseReportOneGestureAndKeepTheValue)
{
    PerformanceSlider s;
    Recorder r;
    r.attach (s);

    // The value is 1 - y / 95 on the 96-pixel height: y 0 gives 1 and y 95 gives 0.
    s.mouseDown (mouseAt (s, 0));
    s.mouseDrag (mouseAt (s, 95));
    s.mouseDrag (mouseAt (s, 95)); // no movement, no report
    s.mouseUp (mouseAt (s, 95));

    const std::vector<juce::String> expected { "start", "value 1.0000", "value 0.0000", "end" };
    EXPECT_EQ (r.events, expected);
    EXPECT_FALSE (s.isDragging());

    r.events.clear();
    s.mouseDown (mouseAt (s, 19)); // 1 - 19/95 = 0.8
    s.mouseUp (mouseAt (s, 19));
    EXPECT_NEAR (s.getValue(), 0.8f, 1.0e-6f) << "the slider stays where it is left";

    r.events.clear();
    s.mouseDown (mouseAt (s, 19));
    s.mouseUp (mouseAt (s, 19));
    const std::vector<juce::String> unchanged { "start", "end" };
    EXPECT_EQ (r.events, unchanged) << "a press at the current value reports no change";

    r.events.clear();
    s.mouseDrag (mouseAt (s, 50));
    s.mouseUp (mouseAt (s, 50));
    EXPECT_TRUE (r.events.empty()) << "drag and release without a press do nothing";
}

TEST (PerformanceSlider, KeysStepClampAndResetButPassModifiedKeysOn)
{
    struct Case
    {
        float start;
        juce::KeyPress key;
        bool consumed;
        float result;
        bool reported;
    };

    // Arrow keys step by 0.05 and clamp, so 0.98 up lands on 1. A step that cannot move the value,
    // such as down from 0, is consumed but not reported. Space and Return reset to 0. Any
    // modifier, or a key with no binding, is passed on by returning false.
    const Case cases[] = {
        { 0.98f, juce::KeyPress (juce::KeyPress::upKey), true, 1.0f, true },
        { 0.5f, juce::KeyPress (juce::KeyPress::downKey), true, 0.45f, true },
        { 0.0f, juce::KeyPress (juce::KeyPress::downKey), true, 0.0f, false },
        { 0.6f, juce::KeyPress (juce::KeyPress::spaceKey), true, 0.0f, true },
        { 0.6f, juce::KeyPress (juce::KeyPress::returnKey), true, 0.0f, true },
        { 0.6f, juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::ctrlModifier, 0), false, 0.6f, false },
        { 0.6f, juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0), false, 0.6f, false },
        { 0.6f, juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::altModifier, 0), false, 0.6f, false },
        { 0.6f, juce::KeyPress ('a'), false, 0.6f, false },
    };

    for (const auto& c : cases)
    {
        PerformanceSlider s;
        // Passing false keeps the starting value from counting as a report.
        s.setValue (c.start, false);
        int reports = 0;
        s.onValueChange = [&] (float) { ++reports; };

        EXPECT_EQ (s.keyPressed (c.key), c.consumed) << c.key.getTextDescription();
        EXPECT_NEAR (s.getValue(), c.result, 1.0e-6f) << c.key.getTextDescription();
        EXPECT_EQ (reports, c.reported ? 1 : 0) << c.key.getTextDescription();
    }
}

TEST (PerformanceSlider, QuietSetValueAndFormatterChangeOnlyWhatIsShown)
{
    PerformanceSlider s;
    s.setLabel ("VEL");
    int reports = 0;
    s.onValueChange = [&] (float) { ++reports; };

    s.setValue (0.85f, false);
    // Without a formatter the text is the value as a whole percent, so 0.85 gives 85.
    EXPECT_EQ (s.getValueText(), "85");
    EXPECT_EQ (reports, 0);

    // Out-of-range input is clamped to 1, and passing true makes the change report.
    s.setValue (3.0f, true);
    EXPECT_FLOAT_EQ (s.getValue(), 1.0f);
    EXPECT_EQ (reports, 1);

    s.setValueFormatter ([] (float v) { return juce::String (v, 1) + " x"; });
    EXPECT_EQ (s.getValueText(), "1.0 x");
    // An empty function restores the percent text.
    s.setValueFormatter ({});
    EXPECT_EQ (s.getValueText(), "100");

    // A double-click resets the value to 0 and reports it, which is the second report in this
    // test.
    s.mouseDoubleClick (mouseAt (s, 10));
    EXPECT_FLOAT_EQ (s.getValue(), 0.0f);
    EXPECT_EQ (reports, 2);
}

TEST (PerformanceSlider, FillRisesFromTheBottomOfTheTrack)
{
    PerformanceSlider s;
    s.setValue (0.5f, false);

    // Track x 11..33, y 26..70 on 44 x 96; half full reaches y 48.
    const auto image = s.createComponentSnapshot (s.getLocalBounds(), false, 1.0f);
    const auto fill = wicker::theme::current().colour (wicker::theme::ColourRole::accentDisplay).withAlpha (0.85f);
    const auto panel = wicker::theme::current().colour (wicker::theme::ColourRole::surfacePanel);
    const auto track = panel.overlaidWith (wicker::theme::current().colour (wicker::theme::ColourRole::borderSubtle).withAlpha (0.45f));

    // Row 60 lies below the half-full level at row 48 and shows the fill blended over the track.
    // Row 40 lies above it and shows the track alone.
    EXPECT_TRUE (closeTo (image.getPixelAt (22, 60), track.overlaidWith (fill)));
    EXPECT_TRUE (closeTo (image.getPixelAt (22, 40), track));
}
} // namespace
