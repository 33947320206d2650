/*
 * Builds the amplitude envelope card: a section title above an ADSR editor bound to the four
 * amp-envelope parameters, whose knobs are then registered with the modulation routing under the
 * "AMP ENV" section. resized gives the title a strip near the top and the editor everything below
 * a 46 px band inside a 16 px margin.
 */
#include "ui/widgets/sound/AmpEnvelopePanel.h"

#include "processor/ChoiceLists.h"
#include "processor/LanternAudioProcessor.h"
#include "ui/matrix/ControlRouting.h"
#include "ui/theme/ThemeApplication.h"

namespace lantern::ui::widgets
{
AmpEnvelopePanel::AmpEnvelopePanel (juce::AudioProcessorValueTreeState& parameters, LanternAudioProcessor& processor,
                                    matrix::RoutingRegistry& routing)
{
    applyHierarchyTier (*this, 0);

    title = std::make_unique<wicker::widgets::SectionTitle> ("AMP ENV");
    addAndMakeVisible (*title);

    envelope = std::make_unique<AdsrEnvelopeEditor> (parameters, "ampAttack", "ampDecay", "ampSustain", "ampRelease");
    envelope->setLabels ("A", "D", "S", "R");
    addAndMakeVisible (*envelope);

    // The knob pointers come from the editor's knob row, so the editor has to exist before this
    // table is built; each knob is paired with the parameter ID its routing is keyed on.
    const std::array<std::pair<wicker::widgets::Knob*, const char*>, 4> routed {
        { { envelope->getAttackKnob(), "ampAttack" },
          { envelope->getDecayKnob(), "ampDecay" },
          { envelope->getSustainKnob(), "ampSustain" },
          { envelope->getReleaseKnob(), "ampRelease" } }
    };

    for (const auto& [knob, id] : routed)
        matrix::wireKnob (routing, *knob, processor, id, modDestinationIndexFor (id), "AMP ENV");
}

AmpEnvelopePanel::~AmpEnvelopePanel()
{
    envelope.reset();
    title.reset();
}

void AmpEnvelopePanel::paint (juce::Graphics& g)
{
    SectionFrame::paint (g);
}

void AmpEnvelopePanel::resized()
{
    const auto b = getLocalBounds();

    // An empty area gives the title empty bounds; otherwise the clamps keep sizes non-negative,
    // e.g. a 20 px tall panel puts the title 8 px down with a height of 12.
    if (b.getWidth() <= 0 || b.getHeight() <= 0)
        title->setBounds ({});
    else
        title->setBounds (b.getX() + 20, b.getY() + juce::jmin (8, b.getHeight()), juce::jmax (0, b.getWidth() - 40),
                          juce::jmax (0, juce::jmin (22, b.getHeight() - 8)));

    const juce::Rectangle<int> inner (b.getX() + 16, b.getY() + 16, juce::jmax (0, b.getWidth() - 32),
                                      juce::jmax (0, b.getHeight() - 32));
    // The 46 px band is clamped to the inner height, so a short panel squeezes the editor to zero
    // height instead of a negative one; e.g. 100 px tall gives an inner height of 68 and an editor
    // of 22 px.
    const auto top = juce::jmin (46, inner.getHeight());
    envelope->setBounds (inner.getX(), inner.getY() + top, inner.getWidth(), inner.getHeight() - top);
}
} // namespace lantern::ui::widgets
