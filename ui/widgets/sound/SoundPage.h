#pragma once

#include "ui/primitives/PageHeader.h"
#include "wicker/widgets/SectionFrame.h"

#include <array>
#include <memory>

class LanternAudioProcessor;

namespace lantern::ui::matrix
{
class RoutingRegistry;
}

namespace lantern::ui::widgets
{
class OscCard;
class AmpEnvelopePanel;
class VoiceFilterPanel;
} // namespace lantern::ui::widgets

namespace lantern::ui::views
{
// The Sound page: the whole voice at once as nine cards on a fixed two-row grid, no scrolling.
// Each card binds its own parameters and registers its routable controls in the editor's routing
// registry; the page only builds, owns and places them. Cards that
// are not built yet hold an empty frame in their place so the grid reads the same.
class SingleCanvasView : public wicker::widgets::SectionFrame
{
public:
    SingleCanvasView (LanternAudioProcessor& processor, matrix::RoutingRegistry& routing);
    ~SingleCanvasView() override;

    // Where the tutorial points at the filter cutoff, in page coordinates; empty without a filter panel.
    juce::Rectangle<int> getCoachAnchorBounds() const;

    // Osc 1, osc 2, detune bar, sub, noise, filter, amp envelope, drive, LFO; null for an empty place.
    std::array<juce::Component*, 9> getCards() const;
    primitives::PageHeader& getHeader() noexcept { return header; }
    widgets::OscCard* getOscCard (int index) const;
    widgets::AmpEnvelopePanel* getAmpEnvelopePanel() const noexcept { return ampEnvelopePanel.get(); }
    widgets::VoiceFilterPanel* getFilterPanel() const noexcept { return filterPanel.get(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    primitives::PageHeader header;
    std::unique_ptr<widgets::OscCard> osc1Card;
    std::unique_ptr<widgets::OscCard> osc2Card;
    std::unique_ptr<juce::Component> detuneBar;
    std::unique_ptr<juce::Component> subCard;
    std::unique_ptr<juce::Component> noiseCard;
    std::unique_ptr<widgets::VoiceFilterPanel> filterPanel;
    std::unique_ptr<widgets::AmpEnvelopePanel> ampEnvelopePanel;
    std::unique_ptr<juce::Component> driveCard;
    std::unique_ptr<juce::Component> lfoCard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleCanvasView)
};
} // namespace lantern::ui::views
