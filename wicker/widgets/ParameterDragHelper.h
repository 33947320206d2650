#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace wicker::widgets
{
// Turns a pointer drag into normalised writes of one parameter inside one host gesture, for
// preview displays that drag like a control. Without a parameter every call does nothing.
class ParameterDragHelper
{
public:
    juce::RangedAudioParameter* parameter = nullptr;
    bool horizontal = false; // rightward raises when true, upward when false

    void begin (juce::Point<int> point);
    void drag (juce::Point<int> point);
    void end();

    // Pixels for a full 0..1 sweep; values that are not positive count as 1.
    void setDragRange (double px);

    bool isDragging() const noexcept { return dragging; }
    double getDragRange() const noexcept { return dragRange; }

private:
    double dragRange = 200.0;
    bool dragging = false;
    juce::Point<int> startPoint;
    float startValue = 0.0f;
};
} // namespace wicker::widgets
