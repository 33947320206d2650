#pragma once

// Shared by the Perform page, macro card and voice scope tests: synthesised mouse events, a host
// gesture counter over the real processor's parameters and a desktop window, so that components
// count as showing.

#include "processor/LanternAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

#include <dlfcn.h>

namespace lantern::test
{
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods = {},
                                 int clicks = 1, juce::Point<float> downPos = { -1.0f, -1.0f })
{
    const auto now = juce::Time::getCurrentTime();
    const auto down = downPos.x < 0.0f ? pos : downPos;
    return { juce::Desktop::getInstance().getMainMouseSource(), pos, mods, juce::MouseInputSource::defaultPressure,
             0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down, now, clicks, pos.getDistanceFrom (down) > 4.0f };
}

inline juce::ModifierKeys leftButton (int extra = 0)
{
    return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extra);
}

// A press, a drag to each point in turn and a release, as one pointer gesture.
inline void dragThrough (juce::Component& c, juce::Point<float> from, std::initializer_list<juce::Point<float>> path,
                         int extraModifiers = 0)
{
    c.mouseDown (mouseAt (c, from, leftButton (extraModifiers)));
    auto last = from;

    for (auto p : path)
    {
        c.mouseDrag (mouseAt (c, p, leftButton (extraModifiers), 1, from));
        last = p;
    }

    c.mouseUp (mouseAt (c, last, juce::ModifierKeys (extraModifiers), 1, from));
}

// Counts begin and end gestures and value changes per parameter ID.
class GestureCounter final : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureCounter (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~GestureCounter() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    struct Counts
    {
        int begins = 0, ends = 0, changes = 0;
    };

    Counts operator[] (const juce::String& id) const
    {
        const auto it = counts.find (id);
        return it == counts.end() ? Counts {} : it->second;
    }

    int totalBegins() const
    {
        int n = 0;
        for (const auto& [id, c] : counts)
            n += c.begins;
        return n;
    }

    void clear() { counts.clear(); }

private:
    juce::String idOf (int index) const
    {
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]))
            return withId->paramID;
        return {};
    }

    void parameterValueChanged (int index, float) override { ++counts[idOf (index)].changes; }

    void parameterGestureChanged (int index, bool starting) override
    {
        auto& c = counts[idOf (index)];
        ++(starting ? c.begins : c.ends);
    }

    juce::AudioProcessor& processor;
    std::map<juce::String, Counts> counts;
};

// Without a window manager JUCE names some window-property atoms that do not exist; Xlib's
// default handler would end the test process over them.
inline void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_NOLOAD))
        if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
}

// A borderless desktop window holding one component, so that isShowing() is true.
class DesktopWindow
{
public:
    explicit DesktopWindow (juce::Component& c) : content (c)
    {
        // Opens the display first, so that Xlib is loaded when its handler is replaced.
        juce::ignoreUnused (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay());
        ignoreXErrors();
        content.addToDesktop (0);
        content.setVisible (true);
    }

    ~DesktopWindow() { content.removeFromDesktop(); }

private:
    juce::Component& content;
};
} // namespace lantern::test
