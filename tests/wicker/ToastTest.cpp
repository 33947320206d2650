/*
 * Tests Toast, a transient, non-interactive message drawn over a parent component. TestClock
 * drives it: moving the clock calls advance on every toast child, which updates fade-in, hold,
 * fade-out and finally self-deletion. Time only starts once the toast is first on screen in a
 * window on the desktop. Deletion happens on a later message, so tests pump messages until a
 * SafePointer goes null. Toast::Owner shares one clock across the toasts it shows, deletes them
 * when it is destroyed and drops toasts that end or are deleted elsewhere.
 */
#include "wicker/widgets/Toast.h"

#include "wicker/theme/Theme.h"

#include "support/IgnoreXErrors.h"
#include "wicker/MessagePump.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{
using wicker::widgets::Toast;

using lantern::test::pumpUntil;

// A window of its own on the desktop, where a toast's time runs; made hidden, it stands for a
// window that is still opening.
struct Window : juce::Component
{
    // Hidden windows matter: a toast in one must hold its time until the window is shown.
    explicit Window (bool shown = true, int w = 600, int h = 400)
    {
        // Called before the desktop is touched so windowing-system errors in a headless test run
        // do not abort it.
        lantern::test::ignoreXErrors();
        setSize (w, h);

        if (shown)
            show();
    }

    ~Window() override { removeFromDesktop(); }

    void show()
    {
        addToDesktop (0);
        setVisible (true);
    }
};

// A clock the test moves; every toast of the parent catches up at once, as at a frame tick.
struct TestClock
{
    double now = 1000.0;

    // The lambda captures this, so the clock must outlive every toast given it.
    Toast::Clock clock()
    {
        return [this] { return now; };
    }

    // ms is measured from the clock's start of 1000, not added to the current time; each call is
    // one frame tick.
    void moveTo (juce::Component& parent, double ms)
    {
        now = 1000.0 + ms;

        for (auto* child : parent.getChildren())
            if (auto* toast = dynamic_cast<Toast*> (child))
                toast->advance();
    }
};

// Deletion waits for the next message; how soon that comes is not what these tests check.
bool deletedSoon (const juce::Component::SafePointer<Toast>& toast)
{
    // Ten seconds of pumping is only an upper bound on waiting for the deferred delete.
    return pumpUntil ([&] { return toast == nullptr; }, 10000);
}

TEST (Toast, SitsAtTheBottomCentreAndFadesIn)
{
    Window parent;
    TestClock time;

    auto toast = Toast::show (parent, "LFO 1 now modulates Filter Cutoff", Toast::Tone::success, 1600, time.clock());
    ASSERT_NE (toast, nullptr);
    EXPECT_EQ (toast->getParentComponent(), &parent);
    // Centred on 600 x 400: x = (600 - 420) / 2 = 90, and y = 400 - 44 - 24 = 332.
    EXPECT_EQ (toast->getBounds(), juce::Rectangle<int> (90, 332, 420, 44));
    EXPECT_FLOAT_EQ (toast->getAlpha(), 0.0f);
    EXPECT_EQ (toast->getTitle(), "LFO 1 now modulates Filter Cutoff");
    // The message serves as both title and description, so it reaches accessibility clients.
    EXPECT_EQ (toast->getDescription(), "LFO 1 now modulates Filter Cutoff");
    bool selfClicks = true, childClicks = true;
    toast->getInterceptsMouseClicks (selfClicks, childClicks);
    // A toast must let clicks and focus pass through to what lies beneath it, and it is not
    // opaque.
    EXPECT_FALSE (selfClicks || childClicks || toast->getWantsKeyboardFocus() || toast->isOpaque());

    const auto handler = toast->createAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::tooltip);

    time.moveTo (parent, Toast::fadeMs / 2);
    // Alpha is linear in time during the fade-in, so half of fadeMs gives 0.5.
    EXPECT_NEAR (toast->getAlpha(), 0.5f, 0.01f);
    time.moveTo (parent, Toast::fadeMs);
    EXPECT_FLOAT_EQ (toast->getAlpha(), 1.0f);
    delete toast.getComponent();
}

// Made while its window is still opening, or on a part of it not yet shown, a toast waits with its
// time untouched, however long that takes, and has all of it once it is first on screen.
TEST (Toast, TimeCountsFromWhenTheToastIsFirstOnScreen)
{
    struct Case
    {
        const char* name;
        std::function<void (Window& window, juce::Component& parent)> hide, show;
    };

    const Case cases[] = {
        { "window not yet on the desktop", [] (Window&, juce::Component&) {}, [] (Window& w, juce::Component&) { w.show(); } },
        { "window on the desktop, not yet visible",
          [] (Window& w, juce::Component&) { w.addToDesktop (0); },
          [] (Window& w, juce::Component&) { w.setVisible (true); } },
        { "parent hidden in a shown window",
          [] (Window& w, juce::Component& p) { w.show(); p.setVisible (false); },
          [] (Window&, juce::Component& p) { p.setVisible (true); } },
    };

    constexpr int durationMs = 1600;
    constexpr double opensAt = 5000.0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Window window (false);
        juce::Component parent;
        window.addAndMakeVisible (parent);
        parent.setBounds (window.getLocalBounds());
        // Each case hides in a different way: no desktop peer, an invisible window, or a hidden
        // parent inside a shown window.
        c.hide (window, parent);

        TestClock time;
        auto toast = Toast::show (parent, "Settings can't be saved: the file is damaged", Toast::Tone::warning, durationMs,
                                  time.clock());
        // A long stretch passes while hidden; none of it may be counted against the toast.
        time.moveTo (parent, opensAt);
        EXPECT_FALSE (toast->hasBeenOnScreen());
        EXPECT_FALSE (toast->isFading());
        EXPECT_FLOAT_EQ (toast->getAlpha(), 0.0f);

        c.show (window, parent);
        // This tick at the same time is the first on screen, so all timing counts from opensAt.
        time.moveTo (parent, opensAt);
        EXPECT_TRUE (toast->hasBeenOnScreen());
        time.moveTo (parent, opensAt + Toast::fadeMs);
        EXPECT_FLOAT_EQ (toast->getAlpha(), 1.0f);
        // Fading starts after fade-in plus duration, here 5000 + 1600 + 240 ms; one millisecond
        // earlier it is still holding.
        time.moveTo (parent, opensAt + durationMs + Toast::fadeMs - 1);
        EXPECT_FALSE (toast->isFading());
        time.moveTo (parent, opensAt + durationMs + Toast::fadeMs);
        EXPECT_TRUE (toast->isFading());
        delete toast.getComponent();
    }
}

TEST (Toast, TheRealClockEndsAToastWithoutHelp)
{
    Window parent;
    // No clock argument means the real clock; with duration 0 the toast ends after two fades while
    // messages are pumped.
    auto toast = Toast::show (parent, "t", Toast::Tone::neutral, 0);
    EXPECT_TRUE (deletedSoon (toast));
}

TEST (Toast, OnANarrowParentOverhangsBothEdgesEqually)
{
    juce::Component parent;
    parent.setSize (300, 100);
    auto toast = Toast::show (parent, "x", Toast::Tone::neutral, 1600);
    // The width stays 420 even on a 300 px parent: x = (300 - 420) / 2 = -60 and y = 100 - 44 - 24
    // = 32.
    EXPECT_EQ (toast->getBounds(), juce::Rectangle<int> (-60, 32, 420, 44));
    delete toast.getComponent();
}

TEST (Toast, OlderToastsStackUpwardsAndEachDeletesItselfOnItsOwnClock)
{
    Window parent;
    TestClock time;

    auto first = Toast::show (parent, "first", Toast::Tone::neutral, 200, time.clock());
    time.moveTo (parent, 100);
    auto second = Toast::show (parent, "second", Toast::Tone::warning, 1000, time.clock());

    // Each older toast moves up by its 44 px height plus an 8 px gap.
    EXPECT_EQ (first->getY(), 332 - 52);
    EXPECT_EQ (second->getY(), 332);

    // The first toast's fade-in must not pull it back down.
    time.moveTo (parent, 400);
    EXPECT_EQ (first->getY(), 332 - 52);
    EXPECT_FLOAT_EQ (first->getAlpha(), 1.0f);

    // Faded from 440 ms, gone at 680 ms after its own show; the second is still up.
    time.moveTo (parent, 439);
    EXPECT_FALSE (first->isFading());
    time.moveTo (parent, 440);
    EXPECT_TRUE (first->isFading());
    time.moveTo (parent, 679);
    EXPECT_FALSE (first->isFinished());
    time.moveTo (parent, 680);
    EXPECT_TRUE (first->isFinished());
    EXPECT_FALSE (first->isVisible());
    ASSERT_TRUE (deletedSoon (first));
    ASSERT_NE (second, nullptr);
    EXPECT_FALSE (second->isFading());

    // The second: shown at 100, faded from 1340, gone at 1580.
    time.moveTo (parent, 1339);
    EXPECT_FALSE (second->isFading());
    time.moveTo (parent, 1579);
    EXPECT_TRUE (second->isFading());
    EXPECT_FALSE (second->isFinished());
    time.moveTo (parent, 1580);
    ASSERT_TRUE (deletedSoon (second));
    EXPECT_EQ (parent.getNumChildComponents(), 0);
}

TEST (Toast, NonPositiveDurationsStartTheFadeEarly)
{
    struct Case
    {
        int durationMs;
        int fadeStartsAtMs;
    };

    // 0: right when the fade-in ends; -240 or less: at once, from wherever the fade-in got to.
    const Case cases[] = { { 0, 240 }, { -240, 0 }, { -5000, 0 } };

    for (const auto& c : cases)
    {
        Window parent;
        TestClock time;
        auto toast = Toast::show (parent, "t", Toast::Tone::neutral, c.durationMs, time.clock());

        // A fade at 0 has no earlier moment to check.
        if (c.fadeStartsAtMs > 0)
        {
            time.moveTo (parent, c.fadeStartsAtMs - 1);
            EXPECT_FALSE (toast->isFading()) << c.durationMs;
        }

        time.moveTo (parent, c.fadeStartsAtMs);
        EXPECT_TRUE (toast->isFading()) << c.durationMs;
        time.moveTo (parent, c.fadeStartsAtMs + Toast::fadeMs);
        EXPECT_TRUE (toast->isFinished()) << c.durationMs;
        EXPECT_TRUE (deletedSoon (toast)) << c.durationMs;
    }
}

TEST (Toast, AHugeDurationKeepsTheToastUp)
{
    Window parent;
    TestClock time;
    auto toast = Toast::show (parent, "t", Toast::Tone::neutral, std::numeric_limits<int>::max(), time.clock());
    // 2.0e9 ms is just below INT_MAX, so adding the fade and hold must not overflow into an early
    // fade.
    time.moveTo (parent, 2.0e9);
    EXPECT_FALSE (toast->isFading());
    EXPECT_FLOAT_EQ (toast->getAlpha(), 1.0f);
    delete toast.getComponent();
}

// One that was on screen runs out its time; one that never was goes at once, as nothing can show it.
TEST (Toast, ADeletedParentLeavesTheToastToDeleteItself)
{
    struct Case
    {
        bool shown;
        double endsAfterMs;
    };

    for (const auto& c : { Case { true, 2.0 * Toast::fadeMs }, Case { false, 0.0 } })
    {
        SCOPED_TRACE (c.shown ? "shown" : "never shown");
        auto parent = std::make_unique<Window> (c.shown);
        TestClock time;
        auto toast = Toast::show (*parent, "t", Toast::Tone::error, 0, time.clock());
        // The parent dies before any tick, leaving the toast with no parent; it must not dangle or
        // stay forever.
        parent.reset();

        ASSERT_NE (toast, nullptr);
        EXPECT_EQ (toast->getParentComponent(), nullptr);

        if (c.endsAfterMs > 0.0)
        {
            // The clock is still at its start of 1000, so this is one millisecond before the end.
            time.now += c.endsAfterMs - 1.0;
            toast->advance();
            EXPECT_FALSE (toast->isFinished());
        }

        time.now = 1000.0 + c.endsAfterMs;
        toast->advance();
        EXPECT_TRUE (toast->isFinished());
        EXPECT_TRUE (deletedSoon (toast));
    }
}

TEST (Toast, AnOwnerEndsItsToastsWithItselfEvenMidFade)
{
    Window parent;
    TestClock time;
    juce::Component::SafePointer<Toast> shown, fading;

    {
        Toast::Owner owner (time.clock());
        shown = owner.show (parent, "shown", Toast::Tone::neutral, 1600);
        // A duration of -240 starts the fade at once, so this toast is mid-fade when the owner
        // goes.
        fading = owner.show (parent, "fading", Toast::Tone::warning, -240);
        time.moveTo (parent, 100);
        ASSERT_TRUE (fading->isFading());
        EXPECT_EQ (owner.getNumToasts(), 2);
    }

    // Both SafePointers are null right after the owner's scope, not merely after pumping.
    EXPECT_EQ (shown, nullptr);
    EXPECT_EQ (fading, nullptr);
    EXPECT_EQ (parent.getNumChildComponents(), 0);
}

TEST (Toast, AnOwnedToastThatEndsOrIsDeletedElsewhereLeavesItsOwner)
{
    Window parent;
    TestClock time;
    Toast::Owner owner (time.clock());

    auto quick = owner.show (parent, "quick", Toast::Tone::neutral, 0);
    // 480 ms is fade-in plus fade-out for a duration of 0, so the toast finishes here.
    time.moveTo (parent, 480);
    ASSERT_TRUE (deletedSoon (quick));
    EXPECT_EQ (owner.getNumToasts(), 0);

    // A parent that deletes its children takes the toast; the owner must not delete it again.
    owner.show (parent, "taken", Toast::Tone::neutral, 1600);
    // The owner's count drops without it deleting anything, so it must track deletion by others.
    parent.deleteAllChildren();
    EXPECT_EQ (owner.getNumToasts(), 0);
}

TEST (Toast, ToneSetsTheTextColourAndUnknownTonesPaintAsNeutral)
{
    auto snapshot = [] (Toast::Tone tone)
    {
        juce::Component parent;
        parent.setSize (600, 400);
        TestClock time;
        auto toast = Toast::show (parent, "Matrix is full.", tone, 1600, time.clock());
        time.moveTo (parent, Toast::fadeMs);
        // By fadeMs the toast is fully opaque, so the snapshot shows its true colours.
        auto image = toast->createComponentSnapshot (toast->getLocalBounds(), true, 1.0f);
        delete toast.getComponent();
        return image;
    };

    // The text is antialiased: the pixel nearest to a colour tells whether it was drawn at all.
    auto nearest = [] (const juce::Image& image, juce::Colour colour)
    {
        // The result is the smallest sum of RGB differences over columns 16 to width - 16, leaving
        // out the side margins.
        int best = 1 << 30;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 16; x < image.getWidth() - 16; ++x)
            {
                const auto p = image.getPixelAt (x, y);
                best = juce::jmin (best, std::abs (p.getRed() - colour.getRed()) + std::abs (p.getGreen() - colour.getGreen())
                                           + std::abs (p.getBlue() - colour.getBlue()));
            }
        return best;
    };

    const auto& t = wicker::theme::current();
    const auto primary = t.colour (wicker::theme::ColourRole::textPrimary);
    const auto warn = t.colour (wicker::theme::ColourRole::semanticWarn);
    const auto neutral = snapshot (Toast::Tone::neutral);
    // Tone 7 is outside the enum, and it must paint exactly like neutral.
    const auto outside = snapshot ((Toast::Tone) 7);
    const auto warning = snapshot (Toast::Tone::warning);

    EXPECT_LT (nearest (neutral, primary), 30);
    EXPECT_LT (nearest (warning, warn), 30);
    // Warning text is drawn in the warn colour instead of primary, so no pixel comes close to
    // primary.
    EXPECT_GT (nearest (warning, primary), 60);

    // Every pixel matches, not just the text colour, so an unknown tone changes nothing at all.
    for (int y = 0; y < neutral.getHeight(); ++y)
        for (int x = 0; x < neutral.getWidth(); ++x)
            ASSERT_EQ (neutral.getPixelAt (x, y), outside.getPixelAt (x, y)) << x << ", " << y;
}
} // namespace
