#pragma once

// Shared by the widget tests of buttons, chrome, choices, chips and fields: a processor that only
// holds parameters and counts the host gestures it sees, synthesised input and a message pump.

#include "support/ParameterProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include <dlfcn.h>

namespace wicker::widget_test
{
inline void pump()
{
    lantern::test::dispatchPendingMessages (1000);
}

class GestureHost final : public lantern::test::ParameterProcessor
{
public:
    GestureHost() : ParameterProcessor (layout(), "gesture host") {}

    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout l;
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "amount", 1 }, "amount",
                                                            juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f));
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "cutoff", 1 }, "cutoff",
                                                            juce::NormalisableRange<float> (20.0f, 20000.0f), 440.0f));
        l.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "enabled", 1 }, "enabled", true));
        l.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "shape", 1 }, "shape",
                                                             juce::StringArray { "soft", "hard", "fold" }, 0));
        l.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "mode", 1 }, "mode",
                                                             juce::StringArray { "mono", "legato" }, 0));
        return l;
    }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *state.getParameter (id); }
};

// Without a window manager some window properties JUCE sets name atoms that do not exist; Xlib's
// default handler would end the test process over them.
inline void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_NOLOAD))
        if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
}

inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods = {},
                                 int clicks = 1, juce::Point<float> downPos = { -1.0f, -1.0f })
{
    const auto now = juce::Time::getCurrentTime();
    const auto down = downPos.x < 0.0f ? pos : downPos;
    return { juce::Desktop::getInstance().getMainMouseSource(), pos, mods, juce::MouseInputSource::defaultPressure,
             0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down, now, clicks, pos.getDistanceFrom (down) > 4.0f };
}

inline juce::ModifierKeys left (int extra = 0)
{
    return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extra);
}

inline juce::Image snapshot (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

inline bool close (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}
} // namespace wicker::widget_test
