#pragma once

// Helpers for the headless tests of the knob, the inline editor and the inline chips: a processor
// that only holds parameters, synthesised mouse events and a message pump.

#include "support/ParameterProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace wicker::test
{
inline void pumpMessages()
{
    lantern::test::dispatchPendingMessages (200);
}

// Parameters as a host sees them, with counts of the change gestures it receives.
class ParameterHost final : public lantern::test::ParameterProcessor
{
public:
    ParameterHost() : ParameterProcessor (layout(), "parameter host") {}

    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout l;
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "gain",
                                                            juce::NormalisableRange<float> (-12.0f, 12.0f), 3.0f));
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "mix", 1 }, "mix",
                                                            juce::NormalisableRange<float> (0.0f, 1.0f), 0.25f));
        l.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "enabled", 1 }, "enabled", false));
        return l;
    }

    float value (const juce::String& id) const
    {
        auto* p = state.getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }
};

// A mouse event on c at pos (local coordinates), pressed at downPos.
inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods,
                                    juce::Point<float> downPos, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), pos, mods, juce::MouseInputSource::defaultPressure,
             0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, downPos, now, clicks, pos != downPos };
}

inline juce::ModifierKeys leftButton (int extra = 0)
{
    return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extra);
}

// Press at from, drag through each point of path, release at the last one.
template <typename Widget>
void dragThrough (Widget& w, juce::Point<float> from, std::initializer_list<juce::Point<float>> path, int extraMods = 0)
{
    const auto mods = leftButton (extraMods);
    w.mouseDown (mouseEvent (w, from, mods, from));

    auto last = from;

    for (auto p : path)
    {
        w.mouseDrag (mouseEvent (w, p, mods, from));
        last = p;
    }

    w.mouseUp (mouseEvent (w, last, juce::ModifierKeys (extraMods), from));
}

inline juce::Image paintToImage (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}
} // namespace wicker::test
