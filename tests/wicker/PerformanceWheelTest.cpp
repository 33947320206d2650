/*
 * Tests PerformanceWheel, a bipolar -1..1 control that springs back, labelled PITCH. A press maps
 * the pointer height to a value. Release returns the value to 0 and reports that before onDragEnd.
 * Keys and double-click work on the bipolar range. Snapshots check where the thumb is drawn and in
 * which colour.
 */
#include "support/PerformanceControlInput.h"
#include "wicker/theme/Theme.h"
#include "wicker/widgets/PerformanceWheel.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using wicker::theme::ColourRole;
using wicker::widgets::PerformanceWheel;
using lantern::test::mouseAt;
using lantern::test::role;

TEST (PerformanceWheel, MapsThePressBipolarAndNeverLandsOnCentre)
{
    struct Case
    {
        int y;
        float value;
    };

    // The value is 1 - 2y / 95, clamped to -1..1. Because 95 is odd, 2y never equals 95 for a
    // whole y. So y 47 gives about +0.011 and y 48 about -0.011, but never 0. Rows outside the
    // component clamp.
    const Case cases[] = { { 0, 1.0f }, { 95, -1.0f }, { 47, 1.0f - 94.0f / 95.0f }, { 48, 1.0f - 96.0f / 95.0f }, { -20, 1.0f }, { 300, -1.0f } };

    for (const auto& c : cases)
    {
        PerformanceWheel w;
        EXPECT_EQ (w.getLabel(), "PITCH");
        EXPECT_EQ (w.getTitle(), "Performance wheel");
        w.mouseDown (mouseAt (w, c.y));
        EXPECT_NEAR (w.getValue(), c.value, 1.0e-6f) << c.y;
        EXPECT_NE (w.getValue(), 0.0f) << c.y;
    }
}

TEST (PerformanceWheel, ReleaseSpringsBackAndReportsZeroBeforeTheDragEnds)
{
    PerformanceWheel w;
    std::vector<juce::String> events;
    w.onDragStart = [&] { events.push_back ("start"); };
    w.onValueChange = [&] (float v) { events.push_back ("value " + juce::String (v, 2)); };
    w.onDragEnd = [&] { events.push_back ("end"); };

    w.mouseDown (mouseAt (w, 19)); // 1 - 38/95 = 0.6
    w.mouseUp (mouseAt (w, 19));

    // Two decimals make the spring-back read as 0.00, and it must come before end.
    const std::vector<juce::String> expected { "start", "value 0.60", "value 0.00", "end" };
    EXPECT_EQ (events, expected);
    EXPECT_FLOAT_EQ (w.getValue(), 0.0f);
}

TEST (PerformanceWheel, ShowsSignedPercentOrTheOwnersText)
{
    struct Case
    {
        float value;
        const char* text;
    };

    // Values show as whole percents; positive ones carry a plus sign and 0 carries none.
    const Case cases[] = { { 0.5f, "+50" }, { 0.01f, "+1" }, { 0.0f, "0" }, { -0.35f, "-35" }, { -1.0f, "-100" } };

    for (const auto& c : cases)
    {
        PerformanceWheel w;
        w.setValue (c.value, false);
        EXPECT_EQ (w.getValueText(), c.text);
    }

    PerformanceWheel w;
    w.setValue (0.5f, false);
    w.setValueFormatter ([] (float) { return juce::String ("C3"); });
    EXPECT_EQ (w.getValueText(), "C3");
}

TEST (PerformanceWheel, KeysWorkOnTheBipolarRange)
{
    PerformanceWheel w;
    std::vector<float> reports;
    w.onValueChange = [&] (float v) { reports.push_back (v); };

    w.setValue (-0.4f, false);
    EXPECT_TRUE (w.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_FLOAT_EQ (w.getValue(), 0.0f);

    w.setValue (-0.98f, false);
    EXPECT_TRUE (w.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_FLOAT_EQ (w.getValue(), -1.0f);

    // A double-click on the top row still resets the value to 0.
    w.mouseDoubleClick (mouseAt (w, 0));
    EXPECT_FLOAT_EQ (w.getValue(), 0.0f);

    // Each change reports exactly once: space to 0, the clamped step to -1, then the double-click
    // back to 0.
    const std::vector<float> expected { 0.0f, -1.0f, 0.0f };
    EXPECT_EQ (reports, expected);
}

// Track on 44 x 96: x 11..33, y 26..70, centre line at y 48.
TEST (PerformanceWheel, ThumbFollowsTheValueAndRestsOnTheCentreLine)
{
    PerformanceWheel w;
    w.mouseDown (mouseAt (w, 19)); // +0.6: thumb centre at 48 - 44 x 0.3 = 34.8

    auto image = w.createComponentSnapshot (w.getLocalBounds(), false, 1.0f);
    EXPECT_EQ (image.getPixelAt (22, 35), role (ColourRole::accentLive));
    // While the wheel is held, the thumb uses the live accent, and x 36 lies past the track's
    // right edge at 33.
    EXPECT_EQ (image.getPixelAt (36, 35), role (ColourRole::accentLive)) << "the thumb overhangs the track";

    w.mouseUp (mouseAt (w, 19));
    image = w.createComponentSnapshot (w.getLocalBounds(), false, 1.0f);
    // After release, the thumb rests on the centre line at 48 in the display accent. The held
    // position at 35 shows neither colour.
    EXPECT_EQ (image.getPixelAt (22, 46), role (ColourRole::accentDisplay));
    EXPECT_NE (image.getPixelAt (22, 35), role (ColourRole::accentLive));
    EXPECT_NE (image.getPixelAt (22, 35), role (ColourRole::accentDisplay));
}
} // namespace
