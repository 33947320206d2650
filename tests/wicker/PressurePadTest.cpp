/*
 * Tests the pressure pad widget: its default size, label and focus, and how a vertical drag sets a
 * unipolar value that returns to zero on release. It also covers how arrow keys step that value
 * and how the painted dot and level fill follow it. Each test builds a fresh pad, drives it with
 * direct mouse and key calls, and reads back callbacks, values or snapshot pixels.
 */
#include "support/PerformanceControlInput.h"
#include "wicker/theme/Theme.h"
#include "wicker/widgets/PressurePad.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using wicker::theme::ColourRole;
using wicker::widgets::PressurePad;
using lantern::test::mouseAt;
using lantern::test::role;

TEST (PressurePad, ConstructsSquareWithItsLabelAndTitle)
{
    PressurePad pad;
    EXPECT_EQ (pad.getWidth(), 96);
    EXPECT_EQ (pad.getHeight(), 96);
    EXPECT_EQ (pad.getLabel(), "PRESS");
    EXPECT_EQ (pad.getTitle(), "Pressure pad");
    EXPECT_TRUE (pad.getWantsKeyboardFocus());
}

TEST (PressurePad, PressureFollowsHeightAndSpringsBackOnRelease)
{
    PressurePad pad;
    std::vector<juce::String> events;
    pad.onDragStart = [&] { events.push_back ("start"); };
    pad.onValueChange = [&] (float v) { events.push_back ("value " + juce::String (v, 2)); };
    pad.onDragEnd = [&] { events.push_back ("end"); };

    // On the 96 px pad the value is 1 - y/95, so y 95 gives 0 and y 0 gives 1.
    pad.mouseDown (mouseAt (pad, 95));
    pad.mouseDrag (mouseAt (pad, 0));
    pad.mouseDrag (mouseAt (pad, 38)); // 1 - 38/95 = 0.6
    pad.mouseUp (mouseAt (pad, 38));

    // The press at y 95 gives 0, the same as the resting value, so nothing is reported until the
    // drag to 1.00. The release springs back and reports 0.00 before the end callback.
    const std::vector<juce::String> expected { "start", "value 1.00", "value 0.60", "value 0.00", "end" };
    EXPECT_EQ (events, expected) << "a press at the bottom is already 0 and reports nothing";
    EXPECT_EQ (pad.getValueText(), "0");
}

TEST (PressurePad, KeysUseTheUnipolarRange)
{
    PressurePad pad;
    // At 0 the down key is clamped but still counts as handled. One up step adds 0.05, and a
    // Ctrl-modified arrow is left unhandled.
    EXPECT_TRUE (pad.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_FLOAT_EQ (pad.getValue(), 0.0f);
    EXPECT_TRUE (pad.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_NEAR (pad.getValue(), 0.05f, 1.0e-6f);
    EXPECT_FALSE (pad.keyPressed (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::ctrlModifier, 0)));
}

// Pad area on 96 x 96: x 8..88, y 24..72. At rest the dot sits at (48, 72) with radius 6.
TEST (PressurePad, DotShrinksToTheBottomOnRelease)
{
    PressurePad pad;
    pad.mouseDown (mouseAt (pad, 28)); // 1 - 28/95 = 0.705: dot centre near (48, 38), radius 17

    auto image = pad.createComponentSnapshot (pad.getLocalBounds(), false, 1.0f);
    // (52, 40) is about 4 px right of and 2 px below the pressed dot's centre, so it falls inside
    // the radius of 17.
    EXPECT_EQ (image.getPixelAt (52, 40), role (ColourRole::accentLive));
    EXPECT_NE (image.getPixelAt (20, 60), role (ColourRole::surfacePanel)) << "level fill below the dot";

    pad.mouseUp (mouseAt (pad, 28));
    image = pad.createComponentSnapshot (pad.getLocalBounds(), false, 1.0f);
    EXPECT_EQ (image.getPixelAt (52, 40), role (ColourRole::surfacePanel));
    EXPECT_EQ (image.getPixelAt (20, 60), role (ColourRole::surfacePanel)) << "no level fill at 0";
    // (51, 70) is about 3.6 px from the resting centre (48, 72), so it falls inside the radius-6
    // dot.
    EXPECT_EQ (image.getPixelAt (51, 70), role (ColourRole::accentSecondary));
}
} // namespace
