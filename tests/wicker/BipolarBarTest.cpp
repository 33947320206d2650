/*
 * Exercises the signed bar widget, which holds a value in -1..1. It covers the bar's defaults, its
 * signed-percent readout, and how presses, drags, keys, the wheel, double-clicks and typed text
 * turn into values. The fixture counts each callback, so a test can check that one edit arrives as
 * one start, zero or more value changes and one end. Pointer cases rely on a 252 px track starting
 * at x = 0, so a press at x gives x / 126 - 1, clamped to the range. The readout's hit box is only
 * valid after a snapshot has laid the bar out, and again after anything that changes the layout.
 */
#include "WidgetTestHost.h"

#include "wicker/widgets/BipolarBar.h"

#include <gtest/gtest.h>

namespace
{
using namespace wicker;
using widget_test::left;
using widget_test::mouseAt;

// An editable bar whose callbacks are counted as a host would count gestures.
struct EditableBipolarBar : ::testing::Test
{
    EditableBipolarBar()
    {
        // Editing is off by default, so every fixture test begins by turning it on.
        bar.setEditable (true);
        bar.onDragStart = [this] { ++starts; };
        bar.onValueChange = [this] (float v) { values.push_back (v); };
        bar.onDragEnd = [this] { ++ends; };
        widget_test::snapshot (bar); // places the readout's hit box
    }

    // Returns whether the bar consumed the key; unhandled keys must report false.
    bool press (int keyCode) { return bar.keyPressed (juce::KeyPress (keyCode)); }

    widgets::BipolarBar bar;
    // The loops reset starts and ends before each case, so the counts are per case.
    int starts = 0, ends = 0;
    std::vector<float> values;
};

TEST (BipolarBar, ConstructionDefaults)
{
    widgets::BipolarBar bar;
    EXPECT_EQ (bar.getWidth(), 304);
    EXPECT_EQ (bar.getHeight(), 44);
    EXPECT_EQ (bar.getTitle(), "Bipolar amount");
    EXPECT_EQ (bar.getTooltip(), "Adjust signed amount.");
    EXPECT_EQ (bar.getValue(), 0.0f);
    EXPECT_FALSE (bar.isEditable());
    EXPECT_FALSE (bar.getWantsKeyboardFocus());
}

TEST (BipolarBar, ReadoutIsWholeSignedPercent)
{
    struct Case
    {
        float value;
        const char* text;
    };

    // 0.004 is 0.4 %, which rounds to a whole 0 and takes no sign; non-zero results always carry
    // an explicit + or -.
    const Case cases[] = { { 0.0f, "0 %" }, { 0.004f, "0 %" }, { -0.5f, "-50 %" }, { 0.35f, "+35 %" }, { -1.0f, "-100 %" }, { 1.0f, "+100 %" } };

    for (const auto& c : cases)
        EXPECT_EQ (widgets::BipolarBar::valueText (c.value), c.text) << c.value;
}

TEST_F (EditableBipolarBar, PressMapsOverTheFixedTrackWidth)
{
    struct Case
    {
        int width;
        float x, expected;
    };

    // Width is varied to show that the mapping ignores it. At 100 px wide, x = 63 still gives 63 /
    // 126 - 1 = -0.5, and x = 290 lies past the 252 px track, so it clamps to +1.
    const Case cases[] = {
        { 304, 0.0f, -1.0f }, { 304, 126.0f, 0.0f }, { 304, 252.0f, 1.0f }, { 304, 290.0f, 1.0f },
        { 304, 63.0f, -0.5f }, { 100, 126.0f, 0.0f }, { 100, 63.0f, -0.5f },
    };

    for (const auto& c : cases)
    {
        bar.setSize (c.width, 44);
        // Starting from 0.3 makes each expected value differ from the value before the press.
        bar.setValue (0.3f);
        starts = ends = 0;
        bar.mouseDown (mouseAt (bar, { c.x, 22.0f }, left()));
        bar.mouseUp (mouseAt (bar, { c.x, 22.0f }));
        EXPECT_FLOAT_EQ (bar.getValue(), c.expected) << c.width << " " << c.x;
        EXPECT_EQ (starts, 1);
        EXPECT_EQ (ends, 1);
    }
}

TEST_F (EditableBipolarBar, DragFollowsThePointerInsideOneEdit)
{
    // The press at x = 126 maps to 0, the current value, so it reports nothing. The drag to 189
    // gives 63 / 126 = 0.5 and the drag to 400 clamps to 1, all inside one start/end.
    bar.mouseDown (mouseAt (bar, { 126.0f, 22.0f }, left()));
    bar.mouseDrag (mouseAt (bar, { 189.0f, 22.0f }, left(), 1, { 126.0f, 22.0f }));
    bar.mouseDrag (mouseAt (bar, { 400.0f, 22.0f }, left(), 1, { 126.0f, 22.0f }));
    bar.mouseUp (mouseAt (bar, { 400.0f, 22.0f }));

    EXPECT_EQ (starts, 1);
    EXPECT_EQ (ends, 1);
    ASSERT_EQ (values.size(), 2u) << "the press at the centre changes nothing";
    EXPECT_FLOAT_EQ (values[0], 0.5f);
    EXPECT_FLOAT_EQ (values[1], 1.0f);
}

TEST_F (EditableBipolarBar, KeysStepByTwoPercentAndResetWithReturn)
{
    // Each arrow press is its own edit: four presses give four start/end pairs and 4 × 0.02 =
    // 0.08.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (press (juce::KeyPress::rightKey));

    EXPECT_NEAR (bar.getValue(), 0.08f, 1.0e-6f);
    EXPECT_EQ (starts, 4);
    EXPECT_EQ (ends, 4);
    EXPECT_EQ (values.size(), 4u);

    // Down steps the other way: 0.08 - 0.02 = 0.06.
    EXPECT_TRUE (press (juce::KeyPress::downKey));
    EXPECT_NEAR (bar.getValue(), 0.06f, 1.0e-6f);

    // Return resets to zero, which is the sixth value change.
    EXPECT_TRUE (press (juce::KeyPress::returnKey));
    EXPECT_EQ (bar.getValue(), 0.0f);
    EXPECT_EQ (values.size(), 6u);

    // Already at 0: a triple without a value change.
    EXPECT_TRUE (press (juce::KeyPress::spaceKey));
    EXPECT_EQ (values.size(), 6u);
    EXPECT_EQ (starts, 7);
    EXPECT_EQ (ends, 7);

    // An unhandled key returns false and opens no edit, so the start count stays at 7.
    EXPECT_FALSE (press ('a'));
    EXPECT_EQ (starts, 7);
}

TEST_F (EditableBipolarBar, WheelStepsByTenPercentPerUnitAndRespectsReversal)
{
    juce::MouseWheelDetails wheel {};
    // One wheel unit moves the value by 0.1.
    wheel.deltaY = 1.0f;
    bar.mouseWheelMove (mouseAt (bar, { 10.0f, 10.0f }), wheel);
    EXPECT_NEAR (bar.getValue(), 0.1f, 1.0e-6f);

    // With isReversed set, the delta's sign flips, so 0.5 units take 0.05 off 0.1.
    wheel.isReversed = true;
    wheel.deltaY = 0.5f;
    bar.mouseWheelMove (mouseAt (bar, { 10.0f, 10.0f }), wheel);
    EXPECT_NEAR (bar.getValue(), 0.05f, 1.0e-6f);
    // Each wheel move is a separate edit.
    EXPECT_EQ (starts, 2);
    EXPECT_EQ (ends, 2);
}

TEST_F (EditableBipolarBar, DoubleClickOnTheTrackResetsToZero)
{
    bar.setValue (0.4f);
    // setValue does not notify, so the reset to 0 is the only value reported.
    bar.mouseDoubleClick (mouseAt (bar, { 50.0f, 22.0f }, {}, 2));
    EXPECT_EQ (bar.getValue(), 0.0f);
    EXPECT_EQ (values, std::vector<float> { 0.0f });
    EXPECT_EQ (starts, 1);
    EXPECT_EQ (ends, 1);
}

TEST_F (EditableBipolarBar, ReadoutHitBoxSitsRightOfTheTrack)
{
    // Track 252, gap 8, box 44 wide, grown by 2 px.
    EXPECT_EQ (bar.getValueTextBox(), juce::Rectangle<int> (258, -2, 48, 48));

    // The snapshot lays the bar out again, so the hit box reflects the hidden readout and comes
    // back empty.
    bar.setShowValueText (false);
    widget_test::snapshot (bar);
    EXPECT_TRUE (bar.getValueTextBox().isEmpty());
}

TEST (BipolarBar, NotEditableIgnoresAllInput)
{
    // Without setEditable, the bar keeps its value through press, key, wheel and double-click, and
    // fires no callback.
    widgets::BipolarBar bar;
    int calls = 0;
    bar.onDragStart = [&calls] { ++calls; };
    bar.onValueChange = [&calls] (float) { ++calls; };
    bar.setValue (0.25f);

    bar.mouseDown (mouseAt (bar, { 0.0f, 22.0f }, left()));
    bar.mouseUp (mouseAt (bar, { 0.0f, 22.0f }));
    EXPECT_FALSE (bar.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 1.0f;
    bar.mouseWheelMove (mouseAt (bar, { 0.0f, 22.0f }), wheel);
    bar.mouseDoubleClick (mouseAt (bar, { 0.0f, 22.0f }, {}, 2));

    EXPECT_EQ (bar.getValue(), 0.25f);
    EXPECT_EQ (calls, 0);
    EXPECT_FALSE (bar.getWantsKeyboardFocus());
}

TEST (BipolarBar, SetValueClampsWithoutCallbackAndNotifyOnlyOnChange)
{
    widgets::BipolarBar bar;
    int calls = 0;
    bar.onValueChange = [&calls] (float) { ++calls; };
    bar.setValue (3.0f);
    EXPECT_EQ (bar.getValue(), 1.0f);
    EXPECT_EQ (calls, 0);

    // 1.5 clamps to 1, the value already held, so nothing is reported; -2 clamps to -1, a change,
    // so exactly one call follows.
    bar.setValueAndNotify (1.5f);
    EXPECT_EQ (calls, 0);
    bar.setValueAndNotify (-2.0f);
    EXPECT_EQ (bar.getValue(), -1.0f);
    EXPECT_EQ (calls, 1);
}
} // namespace

namespace
{
TEST_F (EditableBipolarBar, TypedPercentCommitsOneEditAndBadTextOnlyCloses)
{
    struct Case
    {
        float start;
        const char* initialText;
        const char* typed;
        float expected;
        int edits;
    };

    // The editor opens on the readout text without the percent sign. Typed numbers are percent and
    // clamp, so 250 becomes 1. Text that does not parse closes the editor with no gesture and
    // leaves the value alone.
    const Case cases[] = {
        { 0.0f, "0", "40", 0.4f, 1 },
        { -0.25f, "-25", "-100", -1.0f, 1 },
        { 0.35f, "+35", "250", 1.0f, 1 },
        { 0.35f, "+35", "loud", 0.35f, 0 },
    };

    // Taken after the fixture's snapshot has placed the hit box; the centre stays valid while
    // nothing changes the layout.
    const auto readout = bar.getValueTextBox().getCentre().toFloat();

    for (const auto& c : cases)
    {
        bar.setValue (c.start);
        starts = ends = 0;
        bar.mouseDoubleClick (mouseAt (bar, readout, {}, 2));

        auto* editor = bar.getInlineEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getText(), c.initialText);
        // The editor sits at 260, the track's 252 plus the 8 px gap, without the 2 px growth of
        // the hit box.
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (260, 0, 44, 44));

        editor->setText (c.typed, false);
        // Return commits: the editor goes away and, for a valid number, one start/end pair wraps
        // the change.
        editor->onReturnKey();

        EXPECT_EQ (bar.getInlineEditor(), nullptr) << c.typed;
        EXPECT_FLOAT_EQ (bar.getValue(), c.expected) << c.typed;
        EXPECT_EQ (starts, c.edits) << c.typed;
        EXPECT_EQ (ends, c.edits) << c.typed;
    }

    bar.mouseDoubleClick (mouseAt (bar, readout, {}, 2));
    ASSERT_NE (bar.getInlineEditor(), nullptr);
    // Escape closes without committing, so the value stays at the 0.35 left by the last case.
    bar.getInlineEditor()->onEscapeKey();
    EXPECT_EQ (bar.getInlineEditor(), nullptr);
    EXPECT_FLOAT_EQ (bar.getValue(), 0.35f);
}
} // namespace
