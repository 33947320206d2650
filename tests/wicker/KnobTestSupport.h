#pragma once

// Helpers for the headless tests of the knob, the inline editor and the inline chips: a processor
// that only holds parameters, synthesised mouse events and a message pump.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace juce
{
// JUCE's own message-loop step (juce_events); pumping it lets posted messages arrive in a test.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace wicker::test
{
inline void pumpMessages()
{
    for (int i = 0; i < 200 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// Parameters as a host sees them, with counts of the change gestures it receives.
class ParameterHost final : public juce::AudioProcessor,
                            private juce::AudioProcessorParameter::Listener
{
public:
    ParameterHost()
        : state (*this, nullptr, "PARAMS", layout())
    {
        for (auto* p : getParameters())
            p->addListener (this);
    }

    ~ParameterHost() override
    {
        for (auto* p : getParameters())
            p->removeListener (this);
    }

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

    using juce::AudioProcessor::processBlock;

    const juce::String getName() const override { return "parameter host"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState state;
    int gestureBegins = 0;
    int gestureEnds = 0;

private:
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { ++(starting ? gestureBegins : gestureEnds); }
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
