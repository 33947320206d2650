/*
 * Provides a round power button bound to one parameter of an AudioProcessorValueTreeState. The
 * constructor looks the parameter up once, sets the toggle from it and registers an asynchronous
 * listener. That listener re-reads the parameter, updates the toggle silently, repaints and calls
 * onStateChanged. A user click first flips the toggle, because clicking toggles state, and then
 * clicked writes 1 or 0 to the parameter inside one gesture. paintButton draws the disc, the ring,
 * the power glyph and the focus ring.
 */
#include "wicker/widgets/BypassToggleChip.h"

#include "wicker/theme/Theme.h"
#include "wicker/widgets/FocusRing.h"
#include "wicker/widgets/KeyboardNavigation.h"

namespace wicker::widgets
{
namespace
{
juce::Colour bypassChipRole (theme::ColourRole r)
{
    return theme::current().colour (r);
}
} // namespace

BypassToggleChip::BypassToggleChip (juce::AudioProcessorValueTreeState& s, const juce::String& id,
                                    const juce::String& name, const juce::String& helpText)
    : juce::Button ({}), state (s), parameterId (id)
{
    setClickingTogglesState (true);
    setTitle (name);
    setHelpText (helpText);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    setSize (22, 22);

    // Fetched once. It is null for an unknown id, in which case the chip reads as on and clicks
    // write nothing.
    parameter = state.getParameter (parameterId);
    // dontSendNotification keeps this initial sync from running clicked and writing the value back
    // to the parameter.
    setToggleState (parameterIsOn(), juce::dontSendNotification);

    listener = AsyncParamListener::forComponent (state, juce::StringArray { parameterId }, *this,
                                                 [] (BypassToggleChip& chip)
                                                 {
                                                     const auto on = chip.parameterIsOn();
                                                     // No notification here either, so a change that came
                                                     // from the parameter is not echoed back as a new
                                                     // host gesture.
                                                     chip.setToggleState (on, juce::dontSendNotification);
                                                     chip.repaint();

                                                     if (chip.onStateChanged)
                                                         chip.onStateChanged (on);
                                                 });
}

BypassToggleChip::~BypassToggleChip() = default;

bool BypassToggleChip::parameterIsOn() const
{
    // Compares the normalised value with 0.5, so exactly 0.5 counts as on.
    return parameter == nullptr || parameter->getValue() >= 0.5f;
}

void BypassToggleChip::clicked()
{
    if (parameter == nullptr)
        return;

    parameter->beginChangeGesture();
    // The toggle has already flipped by the time clicked runs, so the new state is what gets
    // written. The begin and end calls make the host record one discrete change.
    parameter->setValueNotifyingHost (getToggleState() ? 1.0f : 0.0f);
    parameter->endChangeGesture();
}

void BypassToggleChip::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    using theme::ColourRole;

    const auto on = getToggleState();
    const auto focused = showsFocusOutline (*this);
    const auto b = getLocalBounds().toFloat();
    const auto disc = b.reduced (1.0f);

    // The ring keeps the state's colour while focused: the focus outline goes round the chip, as
    // every control draws it, since a ring recoloured in the focus colour reads as a change of state.
    juce::Colour ring;

    if (! on)
        ring = bypassChipRole (ColourRole::borderSubtle).withAlpha (highlighted ? 0.82f : 0.56f);
    else
        ring = bypassChipRole (ColourRole::accentPrimary).withAlpha (highlighted ? 0.92f : 0.74f);

    // Pressed (0.34) beats hover. Hovered gives 0.3 when off and 0.28 when on, and idle gives 0.2.
    // When disabled the alpha is scaled by 0.45, so an idle disabled chip fills at 0.09.
    auto fillAlpha = down ? 0.34f : (highlighted ? (on ? 0.28f : 0.3f) : 0.2f);

    if (! isEnabled())
        fillAlpha *= 0.45f;

    g.setColour (bypassChipRole (on ? ColourRole::accentPrimary : ColourRole::surfaceOverlay).withAlpha (fillAlpha));
    g.fillEllipse (disc);

    // The 2 px halo outside the disc is drawn only when the chip is both on and hovered.
    if (on && highlighted)
    {
        g.setColour (bypassChipRole (ColourRole::accentPrimary).withAlpha (0.16f));
        g.drawEllipse (disc.expanded (2.0f), 2.0f);
    }

    g.setColour (ring);
    g.drawEllipse (disc.reduced (0.5f), (highlighted || down) ? 2.0f : 1.0f);

    if (on)
    {
        g.setColour (bypassChipRole (ColourRole::accentPrimary).withAlpha (0.18f));
        g.fillEllipse (disc.reduced (5.5f));
        g.setColour (bypassChipRole (ColourRole::surfaceRaised).withAlpha (0.32f));
        g.fillEllipse (disc.reduced (8.0f));
    }

    juce::Colour symbol;

    if (! isEnabled())
        symbol = bypassChipRole (ColourRole::textDisabled);
    else if (on)
        symbol = bypassChipRole (ColourRole::accentPrimary);
    else
        symbol = bypassChipRole (ColourRole::textMuted).brighter (highlighted ? 0.18f : 0.04f);

    // The glyph is inset 5 px inside the disc. For the 22 px chip the disc is 20 px at x 1, so rx
    // = 5, cx = 11 and top = 6.
    const auto rx = juce::jmax (disc.getWidth() - 10.0f, 0.0f) / 2.0f;
    const auto ry = juce::jmax (disc.getHeight() - 10.0f, 0.0f) / 2.0f;
    const auto cx = disc.getX() + 5.0f + rx;
    const auto top = disc.getY() + 5.0f;

    juce::Path power;
    // The arc runs clockwise from 0.7 rad to 2π - 0.7 rad measured from twelve o'clock, leaving a
    // gap at the top for the stem. Its centre sits 0.8 px lower.
    power.addCentredArc (cx, top + ry + 0.8f, rx, ry, 0.0f, 0.7f, juce::MathConstants<float>::twoPi - 0.7f, true);
    // The stem starts just above the arc's top and ends 1 px below the arc's centre.
    power.startNewSubPath (cx, top - 0.5f);
    power.lineTo (cx, top + ry + 1.0f);

    g.setColour (symbol);
    g.strokePath (power, juce::PathStrokeType (on ? 1.8f : 1.45f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    if (focused)
        paintFocusRing (g, b, 0, 4.0f);
}
} // namespace wicker::widgets
