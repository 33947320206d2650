/*
 * Maps a pointer drag to normalised values of one parameter. begin records the start point and
 * value and opens a host gesture, drag adds the pixel offset divided by the drag range, and end
 * closes the gesture; drag or end without a begin does nothing.
 */
#include "wicker/widgets/ParameterDragHelper.h"

namespace wicker::widgets
{
void ParameterDragHelper::begin (juce::Point<int> point)
{
    if (parameter == nullptr)
        return;

    startPoint = point;
    startValue = parameter->getValue();
    dragging = true;
    parameter->beginChangeGesture();
}

void ParameterDragHelper::drag (juce::Point<int> point)
{
    if (! dragging || parameter == nullptr)
        return;

    // The vertical delta is flipped because screen y grows downward. With a 200 px range, moving
    // up 50 px from 0.4 gives 0.65.
    const auto delta = horizontal ? point.x - startPoint.x : startPoint.y - point.y;
    const auto range = dragRange > 0.0 ? dragRange : 1.0;
    const auto value = juce::jlimit (0.0, 1.0, (double) startValue + delta / range);
    parameter->setValueNotifyingHost ((float) value);
}

void ParameterDragHelper::end()
{
    if (! dragging)
        return;

    dragging = false;

    if (parameter != nullptr)
        parameter->endChangeGesture();
}

void ParameterDragHelper::setDragRange (double px)
{
    dragRange = px > 0.0 ? px : 1.0;
}
} // namespace wicker::widgets
