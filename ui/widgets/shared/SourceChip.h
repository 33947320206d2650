#pragma once

#include "wicker/theme/Theme.h"
#include "wicker/widgets/SourceChip.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace lantern::ui::matrix
{
class RoutingRegistry;
}

namespace lantern::ui::widgets
{
// The editor's chip for one modulation source: the library chip in its source's colour. While it
// is dragged every routable control of its editor's routing registry lights up in that colour;
// the controls themselves decide which sources they accept when it is dropped. The chip never
// writes a parameter. Its colour is its source's palette colour, looked up again at every theme
// change. Message thread only.
class SourceChip : public wicker::widgets::SourceChip,
                   public wicker::theme::ThemeAware
{
public:
    SourceChip (juce::String id, juce::String text);
    ~SourceChip() override;

    // With a parameter tree and a registry, activation opens the source assignment menu on them.
    void setValueTreeState (juce::AudioProcessorValueTreeState* state) { valueTreeState = state; }

    // The registry of the editor the chip sits in: its controls light up while the chip is dragged
    // and its assignment menu lists them. Without one a drag lights nothing. Not owned; it must
    // outlive the chip.
    void setRoutingRegistry (matrix::RoutingRegistry* registry);
    matrix::RoutingRegistry* getRoutingRegistry() const noexcept { return routingRegistry; }

    // Replaces what activation (click, Return, Space) does; an empty function restores the default.
    void setOnActivate (std::function<void()> handler);

    // The colour is looked up again at each call and at each theme change.
    void setSource (const juce::String& id, const juce::String& text, bool shouldBeMuted);
    void setSourceWithDescription (const juce::String& id, const juce::String& text,
                                   const juce::String& description, bool shouldBeMuted);

    void themeChanged() override;

private:
    void activate();
    void highlightDestinations (bool on, juce::Colour highlight);

    juce::AudioProcessorValueTreeState* valueTreeState = nullptr;
    matrix::RoutingRegistry* routingRegistry = nullptr;
    std::function<void()> activateHandler;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SourceChip)
};
} // namespace lantern::ui::widgets
