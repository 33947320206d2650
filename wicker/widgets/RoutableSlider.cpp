/*
 * Binds a slider to an AudioProcessorValueTreeState parameter, keeps the routing layer's callbacks
 * in its ModulationHooks and accepts dropped modulation sources. Each setter replaces hooks and
 * then calls modulationInfoChanged or repaint, so subclasses refresh what they show. A drop goes
 * through hooks.drop. When the source is taken, sourceAccepted runs and the context menu opens on
 * a later message-loop turn. The chosen item goes back through the subclass's
 * handleContextMenuResult.
 */
#include "wicker/widgets/RoutableSlider.h"

namespace wicker::widgets
{
// Releases the binding in the body, ahead of the remaining members and the slider base.
RoutableSlider::~RoutableSlider()
{
    attachment.reset();
}

void RoutableSlider::attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
{
    // Drops any earlier binding first, so a failed lookup below leaves the control unbound rather
    // than still tied to the old parameter.
    attachment.reset();

    // An unknown ID would leave the attachment dereferencing a null parameter; the control stays unbound.
    if (state.getParameter (parameterId) != nullptr)
        attachment = std::make_unique<wicker::widgets::SliderAttachment> (state, parameterId, *this);
}

void RoutableSlider::setRoutingHighlight (bool on, juce::Colour colour)
{
    // Skips the repaint when neither the flag nor the colour changed.
    if (on == routingHighlight && colour == highlightColour)
        return;

    routingHighlight = on;
    highlightColour = colour;
    repaint();
}

void RoutableSlider::setModulationSummary (std::function<juce::String()> summary, std::function<void()> onRemove)
{
    hooks.summary = std::move (summary);
    hooks.removeModulation = std::move (onRemove);
    modulationInfoChanged();
}

void RoutableSlider::setDepthAccessors (std::function<float()> get, std::function<void()> begin,
                                        std::function<void (float)> set, std::function<void()> end)
{
    hooks.depthGet = std::move (get);
    hooks.depthBegin = std::move (begin);
    hooks.depthSet = std::move (set);
    hooks.depthEnd = std::move (end);
    modulationInfoChanged();
}

void RoutableSlider::setModulationColourProvider (std::function<juce::Colour()> provider)
{
    hooks.modulationColour = std::move (provider);
    repaint();
}

void RoutableSlider::setSourceMenu (juce::StringArray names, std::function<void (int)> onPick)
{
    // Only stored: unlike the other hook setters, this triggers neither modulationInfoChanged nor
    // a repaint.
    hooks.sourceNames = std::move (names);
    hooks.sourcePicked = std::move (onPick);
}

void RoutableSlider::setOnMidiLearn (std::function<void()> callback)      { hooks.midiLearn = std::move (callback); }
void RoutableSlider::setOnRevealInMatrix (std::function<void()> callback) { hooks.revealInMatrix = std::move (callback); }

juce::PopupMenu RoutableSlider::buildContextMenu()
{
    // The hooks build the menu; the control supplies only its MIDI learn state.
    return hooks.buildContextMenu (midiLearnActive);
}

void RoutableSlider::showContextMenu()
{
    // The menu window is not inside the editor: it takes the control's look-and-feel explicitly.
    auto menu = buildContextMenu();
    menu.setLookAndFeel (&getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                        [safe = juce::Component::SafePointer<RoutableSlider> (this)] (int result)
                        {
                            // A result of 0 means the menu was dismissed without a choice, and the
                            // safe pointer covers the control being deleted while the menu was
                            // open.
                            if (safe != nullptr && result != 0)
                                safe->handleContextMenuResult (result);
                        });
}

bool RoutableSlider::isInterestedInDragSource (const SourceDetails& details)
{
    // A drag is accepted only when the control is modulatable and sourceFor maps its description
    // to a nonzero value.
    return modulatable && ModulationHooks::sourceFor (details.description) != 0;
}

void RoutableSlider::itemDragEnter (const SourceDetails&)
{
    dragHover = true;
    repaint();
}

void RoutableSlider::itemDragExit (const SourceDetails&)
{
    dragHover = false;
    repaint();
}

void RoutableSlider::itemDropped (const SourceDetails& details)
{
    dragHover = false;
    // The drop callback may delete this control, so liveness is checked through a safe pointer
    // once it returns.
    const SafePointer<RoutableSlider> safe (this);

    // A true result means the owner took the source.
    if (hooks.drop (details.description))
    {
        if (safe == nullptr)
            return;

        sourceAccepted();

        // The menu opens on a later message-loop turn rather than inside the drop callback, and
        // only if the control still exists by then.
        juce::MessageManager::callAsync ([safe]
        {
            if (safe != nullptr)
                safe->showContextMenu();
        });
    }
    else if (safe == nullptr)
    {
        return;
    }

    // Reached after a taken drop and after a refused one with the control still alive; it clears
    // the drop-hover look.
    repaint();
}
} // namespace wicker::widgets
