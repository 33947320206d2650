#include "wicker/widgets/Toast.h"

#include "wicker/theme/Contrast.h"
#include "wicker/theme/Theme.h"
#include "wicker/typography/Typography.h"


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

constexpr int frameHz = 60;

Toast::Toast (juce::String text, Tone t, Clock clockToUse, int durationMs)
    : message (std::move (text)), tone (t), clock (std::move (clockToUse))
{
    if (! clock)
        clock = [] { return juce::Time::getMillisecondCounterHiRes(); };

    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setOpaque (false);
    setAccessible (true);
    setSize (width, height);

    // Summed in double: a duration near INT_MAX must not wrap round and fade the toast at once. A
    // sum below zero fades it right away, from wherever its fade-in got to.
    visibleMs = juce::jmax (0.0, (double) durationMs + fadeMs);
}

Toast::~Toast()
{
    if (owner != nullptr)
        owner->toasts.removeFirstMatchingValue (this);
}

Toast* Toast::create (juce::Component& parent, juce::String message, Tone tone, int durationMs, Clock clock)
{
    for (auto* child : parent.getChildren())
        if (auto* older = dynamic_cast<Toast*> (child))
            older->setBounds (older->getBounds().translated (0, -stackStep));

    auto* toast = new Toast (message, tone, std::move (clock), durationMs);
    toast->setTitle (message);
    toast->setDescription (message);
    toast->setAlpha (0.0f);
    parent.addAndMakeVisible (toast);

    const auto area = parent.getLocalBounds();
    toast->setBounds (area.getX() + area.getWidth() / 2 - width / 2, area.getY() + area.getHeight() - 68, width, height);

    toast->startTimerHz (frameHz);
    toast->advance();
    return toast;
}

juce::Component::SafePointer<Toast> Toast::show (juce::Component& parent, juce::String message, Tone tone, int durationMs, Clock clock)
{
    return create (parent, std::move (message), tone, durationMs, std::move (clock));
}

juce::Component::SafePointer<Toast> Toast::Owner::show (juce::Component& parent, juce::String message, Tone tone, int durationMs)
{
    auto* toast = create (parent, std::move (message), tone, durationMs, clock);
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

void Toast::advance()
{
    if (finished)
        return;

    const auto now = clock();

    if (! onScreen)
    {
        // Nothing can show a toast whose parent has gone.
        if (getParentComponent() == nullptr)
        {
            finish();
            return;
        }

        // Showing reaches up to a window on the desktop that is shown and not minimised: a loaded
        // machine may take a while to get there after the toast was made.
        if (! isShowing())
            return;

        onScreen = true;
        shownAt = now;
    }

    const auto fadeOutAt = shownAt + visibleMs;
    const auto fadeIn = (now - shownAt) / fadeMs;
    const auto fadeOut = 1.0 - (now - fadeOutAt) / fadeMs;
    fading = now >= fadeOutAt;
    setAlpha ((float) juce::jlimit (0.0, 1.0, juce::jmin (fadeIn, fadeOut)));

    if (fadeOut <= 0.0)
        finish();
}

void Toast::finish()
{
    finished = true;
    stopTimer();
    setVisible (false);
    // Not deleted here: the timer or a test may still be inside a call on this toast.
    triggerAsyncUpdate();
}

void Toast::timerCallback()
{
    advance();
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

    // The tones are accent colours, not text tiers: a theme may set them too faint on its raised
    // surface to read as the message they carry.
    const auto& t = theme::current();
    const auto colour = theme::contrast::withContrast (t.colour (textRoleFor (tone)), { t.colour (theme::ColourRole::surfaceRaised) },
                                                       theme::contrast::minimumTextContrast);

    const auto area = getLocalBounds();
    typography::drawText (g, typography::TextStyle::body, message,
                          { area.getX() + 16, area.getY(), juce::jmax (0, area.getWidth() - 32), juce::jmax (0, area.getHeight()) },
                          colour, juce::Justification::centred);
}

std::unique_ptr<juce::AccessibilityHandler> Toast::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::tooltip);
}
} // namespace wicker::widgets
