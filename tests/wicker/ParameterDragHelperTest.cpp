/*
 * Checks that ParameterDragHelper turns a pointer drag into exactly one host gesture on a named
 * parameter. begin records the start point, drag writes the start value plus the pixel delta over
 * the drag range, clamped, and end closes the gesture. Without a parameter, or before begin, the
 * helper leaves the host untouched.
 */
#include "WidgetTestHost.h"

#include "wicker/widgets/ParameterDragHelper.h"

#include <gtest/gtest.h>

namespace
{
using namespace wicker;
using widget_test::GestureHost;

TEST (ParameterDragHelper, WritesStartPlusDeltaOverRangeInsideOneGesture)
{
    struct Case
    {
        bool horizontal;
        juce::Point<int> to;
        double range;
        float expected;
    };

    // The untouched value is 0.5, as the case with only vertical movement on a horizontal helper
    // shows. 50 px up over a 200 px range adds 0.25, giving 0.75. 150 px down subtracts 0.75 and
    // clamps at 0.
    const Case cases[] = {
        { false, { 10, 50 }, 200.0, 0.75f },   // 50 px up
        { false, { 10, 250 }, 200.0, 0.0f },   // 150 px down, clamped
        { true, { 60, 100 }, 200.0, 0.75f },   // 50 px right
        { true, { 10, 100 }, 200.0, 0.5f },    // vertical movement ignored when horizontal
        { false, { 10, 99 }, 0.0, 1.0f },      // range 0 counts as 1 px
    };

    for (const auto& c : cases)
    {
        GestureHost host;
        widgets::ParameterDragHelper helper;
        helper.parameter = &host.parameter ("amount");
        helper.horizontal = c.horizontal;
        helper.setDragRange (c.range);

        host.resetCounts();
        helper.begin ({ 10, 100 });
        helper.drag (c.to);
        helper.end();
        // The second end must do nothing, so the host still counts a single end.
        helper.end();

        EXPECT_FLOAT_EQ (host.parameter ("amount").getValue(), c.expected) << c.to.toString();
        EXPECT_EQ (host.begins, 1);
        EXPECT_EQ (host.ends, 1);
        EXPECT_FALSE (helper.isDragging());
    }
}

TEST (ParameterDragHelper, IdleOrWithoutParameterDoesNothing)
{
    GestureHost host;
    widgets::ParameterDragHelper none;
    none.begin ({ 0, 0 });
    none.drag ({ 0, -50 });
    none.end();
    EXPECT_FALSE (none.isDragging());

    widgets::ParameterDragHelper idle;
    idle.parameter = &host.parameter ("amount");
    host.resetCounts();
    idle.drag ({ 0, -50 });
    idle.end();
    EXPECT_EQ (host.changes, 0);
    EXPECT_EQ (host.ends, 0);
}
} // namespace
