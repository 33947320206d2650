#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace wicker::widgets
{
// Gesture callbacks run from a copy: the owner may clear or replace them (leaving routing mode, say)
// or delete the control from inside one, and the running closure must outlive that.
template <typename Callback, typename... Args>
void callCopy (const Callback& callback, Args... args)
{
    if (callback != nullptr)
    {
        const auto copy = callback;
        copy (args...);
    }
}

// The routing layer's callbacks on a routable control (Knob, ScrubField), with the menu building,
// menu-result dispatch and source drop that both controls share.
struct ModulationHooks
{
    // What a chosen menu item leaves for the control to do, once the hooks have run.
    enum class MenuOutcome
    {
        none,
        sourcePicked,
        modulationRemoved,
        pasteValue,
        enterValue
    };

    juce::PopupMenu buildContextMenu (bool midiLearnActive) const;

    // Runs the item's callback, or resets or copies the slider's value. A callback may delete the
    // control, and these hooks with it: the caller checks a safe pointer before touching either.
    MenuOutcome handleContextMenuResult (int result, juce::Slider& slider) const;

    // Source number 1..7 of a dragged modulation source, or 0 for anything else.
    static int sourceFor (const juce::var& description);

    // Offers the dragged source to the drop callback; true when one took it. The same deletion
    // caveat as handleContextMenuResult applies.
    bool drop (const juce::var& description) const;

    std::function<bool (int)> dropped;
    juce::StringArray sourceNames;
    std::function<void (int)> sourcePicked;
    std::function<juce::String()> summary;
    std::function<void()> removeModulation;
    std::function<float()> depthGet;
    std::function<void()> depthBegin;
    std::function<void (float)> depthSet;
    std::function<void()> depthEnd;
    std::function<juce::Colour()> modulationColour;
    std::function<void()> midiLearn;
    std::function<void()> revealInMatrix;
};
} // namespace wicker::widgets
