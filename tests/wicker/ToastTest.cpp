#include "wicker/widgets/Toast.h"

#include "wicker/theme/Theme.h"

#include "wicker/MessagePump.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using wicker::widgets::Toast;

using lantern::test::pumpUntil;

// A clock the test moves; every toast of the parent catches up at once, as at a frame tick.
struct TestClock
{
    double now = 1000.0;

    Toast::Clock clock()
    {
        return [this] { return now; };
    }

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
    return pumpUntil ([&] { return toast == nullptr; }, 10000);
}

TEST (Toast, SitsAtTheBottomCentreAndFadesIn)
{
    juce::Component parent;
    parent.setSize (600, 400);
    TestClock time;

    auto toast = Toast::show (parent, "LFO 1 now modulates Filter Cutoff", Toast::Tone::success, 1600, time.clock());
    ASSERT_NE (toast, nullptr);
    EXPECT_EQ (toast->getParentComponent(), &parent);
    EXPECT_EQ (toast->getBounds(), juce::Rectangle<int> (90, 332, 420, 44));
    EXPECT_FLOAT_EQ (toast->getAlpha(), 0.0f);
    EXPECT_EQ (toast->getTitle(), "LFO 1 now modulates Filter Cutoff");
    EXPECT_EQ (toast->getDescription(), "LFO 1 now modulates Filter Cutoff");
    bool selfClicks = true, childClicks = true;
    toast->getInterceptsMouseClicks (selfClicks, childClicks);
    EXPECT_FALSE (selfClicks || childClicks || toast->getWantsKeyboardFocus() || toast->isOpaque());

    const auto handler = toast->createAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::tooltip);

    time.moveTo (parent, Toast::fadeMs / 2);
    EXPECT_NEAR (toast->getAlpha(), 0.5f, 0.01f);
    time.moveTo (parent, Toast::fadeMs);
    EXPECT_FLOAT_EQ (toast->getAlpha(), 1.0f);
    delete toast.getComponent();
}

TEST (Toast, TheRealClockEndsAToastWithoutHelp)
{
    juce::Component parent;
    parent.setSize (600, 400);
    auto toast = Toast::show (parent, "t", Toast::Tone::neutral, 0);
    EXPECT_TRUE (deletedSoon (toast));
}

TEST (Toast, OnANarrowParentOverhangsBothEdgesEqually)
{
    juce::Component parent;
    parent.setSize (300, 100);
    auto toast = Toast::show (parent, "x", Toast::Tone::neutral, 1600);
    EXPECT_EQ (toast->getBounds(), juce::Rectangle<int> (-60, 32, 420, 44));
    delete toast.getComponent();
}

TEST (Toast, OlderToastsStackUpwardsAndEachDeletesItselfOnItsOwnClock)
{
    juce::Component parent;
    parent.setSize (600, 400);
    TestClock time;

    auto first = Toast::show (parent, "first", Toast::Tone::neutral, 200, time.clock());
    time.moveTo (parent, 100);
    auto second = Toast::show (parent, "second", Toast::Tone::warning, 1000, time.clock());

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
        juce::Component parent;
        parent.setSize (600, 400);
        TestClock time;
        auto toast = Toast::show (parent, "t", Toast::Tone::neutral, c.durationMs, time.clock());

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
    juce::Component parent;
    parent.setSize (600, 400);
    TestClock time;
    auto toast = Toast::show (parent, "t", Toast::Tone::neutral, std::numeric_limits<int>::max(), time.clock());
    time.moveTo (parent, 2.0e9);
    EXPECT_FALSE (toast->isFading());
    EXPECT_FLOAT_EQ (toast->getAlpha(), 1.0f);
    delete toast.getComponent();
}

TEST (Toast, ADeletedParentLeavesTheToastToDeleteItself)
{
    auto parent = std::make_unique<juce::Component>();
    parent->setSize (600, 400);
    TestClock time;
    auto toast = Toast::show (*parent, "t", Toast::Tone::error, 0, time.clock());
    parent.reset();

    ASSERT_NE (toast, nullptr);
    EXPECT_EQ (toast->getParentComponent(), nullptr);
    time.now += 1000.0;
    toast->advance();
    EXPECT_TRUE (deletedSoon (toast));
}

TEST (Toast, AnOwnerEndsItsToastsWithItselfEvenMidFade)
{
    juce::Component parent;
    parent.setSize (600, 400);
    TestClock time;
    juce::Component::SafePointer<Toast> shown, fading;

    {
        Toast::Owner owner (time.clock());
        shown = owner.show (parent, "shown", Toast::Tone::neutral, 1600);
        fading = owner.show (parent, "fading", Toast::Tone::warning, -240);
        time.moveTo (parent, 100);
        ASSERT_TRUE (fading->isFading());
        EXPECT_EQ (owner.getNumToasts(), 2);
    }

    EXPECT_EQ (shown, nullptr);
    EXPECT_EQ (fading, nullptr);
    EXPECT_EQ (parent.getNumChildComponents(), 0);
}

TEST (Toast, AnOwnedToastThatEndsOrIsDeletedElsewhereLeavesItsOwner)
{
    juce::Component parent;
    parent.setSize (600, 400);
    TestClock time;
    Toast::Owner owner (time.clock());

    auto quick = owner.show (parent, "quick", Toast::Tone::neutral, 0);
    time.moveTo (parent, 480);
    ASSERT_TRUE (deletedSoon (quick));
    EXPECT_EQ (owner.getNumToasts(), 0);

    // A parent that deletes its children takes the toast; the owner must not delete it again.
    owner.show (parent, "taken", Toast::Tone::neutral, 1600);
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
        auto image = toast->createComponentSnapshot (toast->getLocalBounds(), true, 1.0f);
        delete toast.getComponent();
        return image;
    };

    // The text is antialiased: the pixel nearest to a colour tells whether it was drawn at all.
    auto nearest = [] (const juce::Image& image, juce::Colour colour)
    {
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
    const auto outside = snapshot ((Toast::Tone) 7);
    const auto warning = snapshot (Toast::Tone::warning);

    EXPECT_LT (nearest (neutral, primary), 30);
    EXPECT_LT (nearest (warning, warn), 30);
    EXPECT_GT (nearest (warning, primary), 60);

    for (int y = 0; y < neutral.getHeight(); ++y)
        for (int x = 0; x < neutral.getWidth(); ++x)
            ASSERT_EQ (neutral.getPixelAt (x, y), outside.getPixelAt (x, y)) << x << ", " << y;
}
} // namespace
