#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace wicker::widgets
{
// A short message bubble at the bottom centre of a component. It fades in, stays for the given
// time, fades out and deletes itself; nobody else owns it.
class Toast : public juce::Component
{
public:
    // The colour of the message text; values outside 0..3 paint as neutral.
    enum class Tone : int
    {
        neutral = 0,
        success = 1,
        warning = 2,
        error = 3
    };

    static constexpr int width = 420;
    static constexpr int height = 44;
    static constexpr int stackStep = height + 8;
    static constexpr int fadeMs = 240;

    // The pointer turns null once the toast has deleted itself; callers may ignore it.
    static juce::Component::SafePointer<Toast> show (juce::Component& parent, juce::String message, Tone tone, int durationMs);

    ~Toast() override;

    const juce::String& getMessage() const noexcept { return message; }
    Tone getTone() const noexcept { return tone; }
    bool isFading() const noexcept { return fading; }

    void paint (juce::Graphics& g) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    Toast (juce::String message, Tone tone);

    void scheduleFade();

    juce::String message;
    Tone tone;
    bool fading = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Toast)
};
} // namespace wicker::widgets
