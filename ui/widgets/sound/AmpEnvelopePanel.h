/*
 * Declares the amplitude envelope card, a section frame that owns its title and its ADSR editor
 * and hands out references to both.
 */
#pragma once

#include "ui/widgets/sound/AdsrEnvelopeEditor.h"
#include "wicker/widgets/SectionFrame.h"
#include "wicker/widgets/SectionHeader.h"

#include <memory>

// Forward declarations are enough here because the panel only takes these by reference in its
// constructor.
class LanternAudioProcessor;

namespace lantern::ui::matrix
{
class RoutingRegistry;
}

namespace lantern::ui::widgets
{
// "AMP ENV": the amplitude envelope card of the Sound page, its four knobs routable.
class AmpEnvelopePanel : public wicker::widgets::SectionFrame
{
public:
    AmpEnvelopePanel (juce::AudioProcessorValueTreeState& parameters, LanternAudioProcessor& processor,
                      matrix::RoutingRegistry& routing);
    ~AmpEnvelopePanel() override;

    // Both getters dereference pointers the constructor fills, so they are valid for the panel's
    // whole life.
    AdsrEnvelopeEditor& getEnvelope() const noexcept { return *envelope; }
    wicker::widgets::SectionTitle& getTitle() const noexcept { return *title; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    std::unique_ptr<wicker::widgets::SectionTitle> title;
    std::unique_ptr<AdsrEnvelopeEditor> envelope;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpEnvelopePanel)
};
} // namespace lantern::ui::widgets
