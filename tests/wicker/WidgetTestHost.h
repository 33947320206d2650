#pragma once

// Shared by the widget tests of buttons, chrome, choices, chips and fields: a processor that only
// holds parameters and counts the host gestures it sees, synthesised input and a message pump.

#include "support/IgnoreXErrors.h"
#include "support/ParameterProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>


namespace wicker::widget_test
{
inline void pump()
{
    lantern::test::dispatchPendingMessages (1000);
}

// A change made on another thread reaches the widgets at their listeners' next timer tick (30 Hz),
// not through a posted message: this runs the message loop until that tick has come.
inline void pumpForeignChanges()
{
    lantern::test::pumpTimerTicks (1000 / 30 + 1);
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

using lantern::test::ignoreXErrors;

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

// The first descendant of parent, depth first, that is a T and matches.
template <typename T>
T* findChild (juce::Component& parent, const std::function<bool (T&)>& matches = [] (T&) { return true; })
{
    for (auto* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<T*> (child); typed != nullptr && matches (*typed))
            return typed;

        if (auto* found = findChild<T> (*child, matches))
            return found;
    }

    return nullptr;
}

inline bool close (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}
} // namespace wicker::widget_test
