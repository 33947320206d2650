#include "wicker/widgets/Toast.h"

#include "wicker/theme/Theme.h"

#include "wicker/MessagePump.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using wicker::widgets::Toast;

using lantern::test::pumpUntil;

// JUCE's timer thread counts its own ticks and may fire a callback before its nominal time by
// tens of milliseconds when the machine is loaded; the bounds below check order, not precision.
constexpr juce::uint32 timerSlack = 120;

void pump (int ms)
{
    lantern::test::pumpMessages (ms);
}

TEST (Toast, SitsAtTheBottomCentreAndFadesIn)
{
    juce::Component parent;
    parent.setSize (600, 400);

    auto toast = Toast::show (parent, "LFO 1 now modulates Filter Cutoff", Toast::Tone::success, 1600);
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

    pump (350);
    EXPECT_FLOAT_EQ (toast->getAlpha(), 1.0f);
    delete toast.getComponent();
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
    const auto start = juce::Time::getMillisecondCounter();

    auto first = Toast::show (parent, "first", Toast::Tone::neutral, 200);
    pump (100);
    auto second = Toast::show (parent, "second", Toast::Tone::warning, 1000);
    const auto secondShown = juce::Time::getMillisecondCounter();

    EXPECT_EQ (first->getY(), 332 - 52);
    EXPECT_EQ (second->getY(), 332);

    // The first toast's fade-in must not pull it back down.
    pump (300);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getY(), 332 - 52);

    // Faded from 440 ms, deleted around 680 ms after its own show; the second is still up.
    ASSERT_TRUE (pumpUntil ([&] { return first == nullptr; }, 1500));
    const auto firstGone = juce::Time::getMillisecondCounter() - start;
    EXPECT_GE (firstGone, 680u - timerSlack);
    EXPECT_NE (second, nullptr);
    EXPECT_FALSE (second->isFading());

    ASSERT_TRUE (pumpUntil ([&] { return second == nullptr; }, 3000));
    EXPECT_GE (juce::Time::getMillisecondCounter() - secondShown, 1480u - timerSlack);
    EXPECT_EQ (parent.getNumChildComponents(), 0);
}

TEST (Toast, NonPositiveDurationsStartTheFadeEarly)
{
    struct Case
    {
        int durationMs;
        int fadeStartsByMs;
    };

    // 0: right when the fade-in ends; -240 or less: on the next timer tick.
    const Case cases[] = { { 0, 240 }, { -240, 0 }, { -5000, 0 } };

    for (const auto& c : cases)
    {
        juce::Component parent;
        parent.setSize (600, 400);
        auto toast = Toast::show (parent, "t", Toast::Tone::neutral, c.durationMs);

        if (c.fadeStartsByMs > 0)
        {
            pump (c.fadeStartsByMs - 120);
            ASSERT_NE (toast, nullptr);
            EXPECT_FALSE (toast->isFading()) << c.durationMs;
        }

        EXPECT_TRUE (pumpUntil ([&] { return toast == nullptr || toast->isFading(); }, c.fadeStartsByMs > 0 ? c.fadeStartsByMs + 400 : 150)) << c.durationMs;
        EXPECT_TRUE (pumpUntil ([&] { return toast == nullptr; }, 1000)) << c.durationMs;
    }
}

TEST (Toast, AHugeDurationKeepsTheToastUp)
{
    juce::Component parent;
    parent.setSize (600, 400);
    auto toast = Toast::show (parent, "t", Toast::Tone::neutral, std::numeric_limits<int>::max());
    pump (300);
    ASSERT_NE (toast, nullptr);
    EXPECT_FALSE (toast->isFading());
    delete toast.getComponent();
}

TEST (Toast, ADeletedParentLeavesTheToastToDeleteItself)
{
    auto parent = std::make_unique<juce::Component>();
    parent->setSize (600, 400);
    auto toast = Toast::show (*parent, "t", Toast::Tone::error, 0);
    parent.reset();

    ASSERT_NE (toast, nullptr);
    EXPECT_EQ (toast->getParentComponent(), nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return toast == nullptr; }, 1500));
}

TEST (Toast, AnOwnerEndsItsToastsWithItselfEvenMidFade)
{
    juce::Component parent;
    parent.setSize (600, 400);
    juce::Component::SafePointer<Toast> shown, fading;

    {
        Toast::Owner owner;
        shown = owner.show (parent, "shown", Toast::Tone::neutral, 1600);
        fading = owner.show (parent, "fading", Toast::Tone::warning, -240);
        ASSERT_TRUE (pumpUntil ([&] { return fading != nullptr && fading->isFading(); }, 500));
        EXPECT_EQ (owner.getNumToasts(), 2);
    }

    // Gone at once, with the image the fade-out animates in the parent.
    EXPECT_EQ (shown, nullptr);
    EXPECT_EQ (fading, nullptr);
    EXPECT_EQ (parent.getNumChildComponents(), 0);
    pump (700);
    EXPECT_EQ (parent.getNumChildComponents(), 0);
}

TEST (Toast, AnOwnedToastThatEndsOrIsDeletedElsewhereLeavesItsOwner)
{
    juce::Component parent;
    parent.setSize (600, 400);
    Toast::Owner owner;

    auto quick = owner.show (parent, "quick", Toast::Tone::neutral, 0);
    ASSERT_TRUE (pumpUntil ([&] { return quick == nullptr; }, 1500));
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
        auto toast = Toast::show (parent, "Matrix is full.", tone, 1600);
        toast->setAlpha (1.0f);
        juce::Desktop::getInstance().getAnimator().cancelAnimation (toast.getComponent(), false);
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
