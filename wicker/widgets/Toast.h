#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace wicker::widgets
{
// A short message bubble at the bottom centre of a component. It fades in, stays for the given
// time, fades out and deletes itself. Its time counts from when it is first on screen, not from
// when it was made: a toast made while its window is still opening keeps all of it. It reads its
// time from a clock and moves on at each tick of a frame timer of its own, so deleting it cancels
// everything; a toast shown through an Owner is deleted with the owner at the latest.
class Toast : public juce::Component,
              private juce::Timer,
              private juce::AsyncUpdater
{
public:
    // Milliseconds on any steady base. An empty clock reads the system's millisecond counter;
    // tests hand in one they move themselves and call advance().
    using Clock = std::function<double()>;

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
        explicit Owner (Clock clockToUse = {}) : clock (std::move (clockToUse)) {}
        ~Owner();

        juce::Component::SafePointer<Toast> show (juce::Component& parent, juce::String message, Tone tone, int durationMs);
        int getNumToasts() const noexcept { return toasts.size(); }

    private:
        friend class Toast;
        juce::Array<Toast*> toasts;
        Clock clock;

        JUCE_DECLARE_NON_COPYABLE (Owner)
    };

    // The pointer turns null once the toast has deleted itself; callers may ignore it. Nothing
    // owns such a toast: it outlives its parent until its own timers end it.
    static juce::Component::SafePointer<Toast> show (juce::Component& parent, juce::String message, Tone tone, int durationMs,
                                                      Clock clock = {});

    ~Toast() override;

    // Brings the fade and the lifetime up to the clock's time; the frame timer calls it. The first
    // call that finds the toast on screen starts its time. Once the fade-out is over, or once it
    // has lost its parent before it was ever on screen, the toast hides and deletes itself on the
    // next message.
    void advance();
    bool hasBeenOnScreen() const noexcept { return onScreen; }
    bool isFinished() const noexcept { return finished; }

    const juce::String& getMessage() const noexcept { return message; }
    Tone getTone() const noexcept { return tone; }
    bool isFading() const noexcept { return fading; }

    void paint (juce::Graphics& g) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    Toast (juce::String message, Tone tone, Clock clock, int durationMs);

    static Toast* create (juce::Component& parent, juce::String message, Tone tone, int durationMs, Clock clock);
    void finish();
    void timerCallback() override;
    void handleAsyncUpdate() override;

    juce::String message;
    Tone tone;
    Clock clock;
    double visibleMs = 0.0;    // from first on screen to the start of the fade-out
    double shownAt = 0.0;
    bool onScreen = false;
    bool fading = false;
    bool finished = false;
    Owner* owner = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Toast)
};
} // namespace wicker::widgets
