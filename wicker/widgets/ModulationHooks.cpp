/*
 * Gathers a routable control's routing callbacks into one menu model, dispatches menu results and
 * forwards source drops. Which entries appear follows from which callbacks are set. Callbacks that
 * run user code are called through callCopy or a local copy, and the method returns straight after
 * them, because the call may destroy these hooks.
 */
#include "wicker/widgets/ModulationHooks.h"

#include "wicker/widgets/InlineValueEditor.h"
#include "wicker/widgets/KnobModulationMenu.h"

namespace wicker::widgets
{
juce::PopupMenu ModulationHooks::buildContextMenu (bool midiLearnActive) const
{
    modulation_menu::Model model;
    model.summary = summary != nullptr ? summary() : juce::String();
    model.sourceNames = sourceNames;
    model.canPickSource = sourcePicked != nullptr;
    model.canRemove = removeModulation != nullptr;
    model.hasMidiLearn = midiLearn != nullptr;
    model.midiLearnActive = midiLearnActive;
    model.canReveal = revealInMatrix != nullptr;
    model.depthAvailable = depthGet != nullptr && depthSet != nullptr;

    // These are the same conditions under which build shows the slider, so depthGet and
    // modulationColour run only when the slider will actually appear.
    if (model.depthAvailable && model.canPickSource && ! model.sourceNames.isEmpty() && model.summary.isNotEmpty())
    {
        model.depthColour = modulationColour != nullptr ? modulationColour() : juce::Colours::transparentBlack;
        model.depth = depthGet();
        model.depthBegin = depthBegin;
        model.depthSet = depthSet;
        model.depthEnd = depthEnd;
    }

    return modulation_menu::build (model);
}

ModulationHooks::MenuOutcome ModulationHooks::handleContextMenuResult (int result, juce::Slider& slider) const
{
    namespace item = modulation_menu;

    if (result >= item::firstSource && result < item::firstSource + sourceNames.size())
    {
        // Item 101 becomes source 1, matching the 1-based numbering of sourceIndexForDescription.
        callCopy (sourcePicked, result - (item::firstSource - 1));
        return MenuOutcome::sourcePicked;
    }

    switch (result)
    {
        case item::midiLearn:
            callCopy (midiLearn);
            break;

        case item::resetToDefault:
            // The double-click return value serves as the default here.
            setValueAsGesture (slider, slider.getDoubleClickReturnValue());
            break;

        case item::copyValue:
            juce::SystemClipboard::copyTextToClipboard (juce::String (slider.getValue()));
            break;

        case item::pasteValue:
            // Pasting and typing need the control's own parser and editor, so they are handed back
            // to the caller rather than done here.
            return MenuOutcome::pasteValue;

        case item::enterValue:
            return MenuOutcome::enterValue;

        case item::revealInMatrix:
            callCopy (revealInMatrix);
            break;

        case item::removeModulation:
            callCopy (removeModulation);
            return MenuOutcome::modulationRemoved;

        // The depth slider's item number lands here; its changes were already sent through
        // depthSet while it was dragged.
        default:
            break;
    }

    return MenuOutcome::none;
}

int ModulationHooks::sourceFor (const juce::var& description)
{
    const auto source = sourceIndexForDescription (description);
    // Integer descriptions pass through sourceIndexForDescription unchanged, so this range check
    // is what rejects values such as 0, 9 or -1.
    return source >= 1 && source <= 7 ? source : 0;
}

bool ModulationHooks::drop (const juce::var& description) const
{
    const auto source = sourceFor (description);

    if (dropped == nullptr || source == 0)
        return false;

    // The local copy keeps the closure alive if the callback clears or replaces dropped, or
    // deletes the control, while it runs.
    const auto callback = dropped;
    return callback (source);
}
} // namespace wicker::widgets
