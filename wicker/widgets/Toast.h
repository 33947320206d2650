#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace wicker::widgets
{
// A short message bubble at the bottom centre of a component. It fades in, stays for the given
// time, fades out and deletes itself. Its delays are timers of its own, so deleting it cancels
// them; a toast shown through an Owner is deleted with the owner at the latest.
class Toast : public juce::Component,
              private juce::Timer,
              private juce::AsyncUpdater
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

    // Keeps the toasts shown through it from outliving it: an editor shows its toasts through one,
    // so that closing the editor (or unloading the plug-in) leaves no toast and no timer behind.
    class Owner
    {
    public:
        Owner() = default;
        ~Owner();

        juce::Component::SafePointer<Toast> show (juce::Component& parent, juce::String message, Tone tone, int durationMs);
        int getNumToasts() const noexcept { return toasts.size(); }

    private:
        friend class Toast;
        juce::Array<Toast*> toasts;

        JUCE_DECLARE_NON_COPYABLE (Owner)
    };

    // The pointer turns null once the toast has deleted itself; callers may ignore it. Nothing
    // owns such a toast: it outlives its parent until its own timers end it.
    static juce::Component::SafePointer<Toast> show (juce::Component& parent, juce::String message, Tone tone, int durationMs);

    ~Toast() override;

    const juce::String& getMessage() const noexcept { return message; }
    Tone getTone() const noexcept { return tone; }
    bool isFading() const noexcept { return fading; }

    void paint (juce::Graphics& g) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    Toast (juce::String message, Tone tone);

    static Toast* create (juce::Component& parent, juce::String message, Tone tone, int durationMs);
    void scheduleFade();
    void timerCallback() override;
    void handleAsyncUpdate() override;

    juce::String message;
    Tone tone;
    bool fading = false;
    Owner* owner = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Toast)
};
} // namespace wicker::widgets
