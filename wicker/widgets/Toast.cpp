#include "wicker/widgets/Toast.h"

#include "wicker/theme/Theme.h"
#include "wicker/typography/Typography.h"

#include <limits>

namespace wicker::widgets
{
namespace
{
theme::ColourRole textRoleFor (Toast::Tone tone)
{
    switch (tone)
    {
        case Toast::Tone::success: return theme::ColourRole::accentPrimary;
        case Toast::Tone::warning: return theme::ColourRole::semanticWarn;
        case Toast::Tone::error:   return theme::ColourRole::semanticError;
        case Toast::Tone::neutral:
        default:                   return theme::ColourRole::textPrimary;
    }
}
} // namespace

Toast::Toast (juce::String text, Tone t)
    : message (std::move (text)), tone (t)
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setOpaque (false);
    setAccessible (true);
    setSize (width, height);
}

Toast::~Toast()
{
    // A fade-out animates a stand-in image that the animator owns; it goes with the toast.
    juce::Desktop::getInstance().getAnimator().cancelAnimation (this, false);

    if (owner != nullptr)
        owner->toasts.removeFirstMatchingValue (this);
}

Toast* Toast::create (juce::Component& parent, juce::String message, Tone tone, int durationMs)
{
    auto& animator = juce::Desktop::getInstance().getAnimator();

    for (auto* child : parent.getChildren())
    {
        if (auto* older = dynamic_cast<Toast*> (child))
        {
            const auto moved = older->getBounds().translated (0, -stackStep);
            older->setBounds (moved);

            // A toast still fading in would be pulled back to where its fade-in started.
            if (animator.isAnimating (older))
                animator.animateComponent (older, moved, 1.0f, fadeMs, false, 1.0, 1.0);
        }
    }

    auto* toast = new Toast (message, tone);
    toast->setTitle (message);
    toast->setDescription (message);
    parent.addAndMakeVisible (toast);

    const auto area = parent.getLocalBounds();
    toast->setBounds (area.getX() + area.getWidth() / 2 - width / 2, area.getY() + area.getHeight() - 68, width, height);

    toast->setAlpha (0.0f);
    animator.fadeIn (toast, fadeMs);

    // Summed wide: a duration near INT_MAX would otherwise wrap round and fade the toast at once.
    // A timer never runs sooner than its next tick, which is what a negative sum asks for.
    const auto fadeAfter = (int) juce::jmin ((juce::int64) durationMs + fadeMs, (juce::int64) std::numeric_limits<int>::max());
    toast->startTimer (juce::jmax (1, fadeAfter));
    return toast;
}

juce::Component::SafePointer<Toast> Toast::show (juce::Component& parent, juce::String message, Tone tone, int durationMs)
{
    return create (parent, std::move (message), tone, durationMs);
}

juce::Component::SafePointer<Toast> Toast::Owner::show (juce::Component& parent, juce::String message, Tone tone, int durationMs)
{
    auto* toast = create (parent, std::move (message), tone, durationMs);
    toast->owner = this;
    toasts.add (toast);
    return toast;
}

Toast::Owner::~Owner()
{
    // Each toast takes itself off the list as it goes.
    while (! toasts.isEmpty())
        delete toasts.getLast();
}

void Toast::timerCallback()
{
    stopTimer();

    if (! fading)
        scheduleFade();
    else
        triggerAsyncUpdate();
}

void Toast::scheduleFade()
{
    if (fading)
        return;

    fading = true;
    juce::Desktop::getInstance().getAnimator().fadeOut (this, fadeMs);
    startTimer (fadeMs);
}

void Toast::handleAsyncUpdate()
{
    delete this;
}

void Toast::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat();

    theme::paintShadow (g, r, theme::ShadowLevel::md, 4.0f);
    theme::paintFilledPanel (g, r, theme::ColourRole::surfaceRaised, 4.0f, theme::ColourRole::borderSubtle, 1.0f);

    const auto area = getLocalBounds();
    typography::drawText (g, typography::TextStyle::body, message,
                          { area.getX() + 16, area.getY(), juce::jmax (0, area.getWidth() - 32), juce::jmax (0, area.getHeight()) },
                          theme::current().colour (textRoleFor (tone)), juce::Justification::centred);
}

std::unique_ptr<juce::AccessibilityHandler> Toast::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::tooltip);
}
} // namespace wicker::widgets
