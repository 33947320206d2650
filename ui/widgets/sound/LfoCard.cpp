/*
 * Builds the LFO card's children and binds each one to a voice-LFO parameter: the mode dropdown to
 * lfo1Sync, and the RATE, DEPTH and SHAPE knobs through slider attachments. RATE and DEPTH are
 * also wired into the routing registry as modulation destinations. The three knobs share one
 * compact KnobRow under the preview strip, and resized places everything at fixed coordinates.
 * RATE's read-out depends on lfo1Sync, so a listener on that parameter repaints the rate knob
 * whenever the mode changes.
 */
#include "ui/widgets/sound/LfoCard.h"

#include "dsp/Lfo.h"
#include "processor/ChoiceLists.h"
#include "processor/LanternAudioProcessor.h"
#include "ui/ValueText.h"
#include "ui/matrix/ControlRouting.h"
#include "ui/theme/ThemeApplication.h"
#include "ui/widgets/sound/CompactKnob.h"

namespace lantern::ui::widgets
{
namespace
{
juce::String shapeText (double v)
{
    // nearestChoice picks the closest table entry, so a value between detents still gets a label.
    return nearestChoice (lfoShapeTable, v).shortLabel;
}
} // namespace

LfoCard::LfoCard (juce::AudioProcessorValueTreeState& state, LanternAudioProcessor& processor, matrix::RoutingRegistry& routing)
    : parameters (state)
{
    applyHierarchyTier (*this, 1);

    title = std::make_unique<wicker::widgets::SectionTitle> ("LFO");
    addAndMakeVisible (*title);

    preview = std::make_unique<LfoPreviewStrip> (parameters);
    addAndMakeVisible (*preview);

    modeDropdown = std::make_unique<wicker::widgets::ChoiceDropdown> (parameters, "lfo1Sync", "LFO mode");
    modeDropdown->setJustification (juce::Justification::centredLeft);
    modeDropdown->getComboBox().setTooltip ("LFO mode");
    addAndMakeVisible (*modeDropdown);

    // The formatter captures this and calls rateText on every repaint. That is why the sync
    // listener below only has to trigger a repaint for the label to switch between Hz and
    // divisions.
    rateKnob = makeCompactKnob ("RATE", [this] (double hz) { return rateText (hz); }, "LFO rate");
    rateAttachment = std::make_unique<wicker::widgets::SliderAttachment> (parameters, "lfo1Rate", *rateKnob);
    // Registers RATE with the routing registry under lfo1Rate's destination index; SHAPE is not
    // wired here.
    matrix::wireKnob (routing, *rateKnob, processor, "lfo1Rate", modDestinationIndexFor ("lfo1Rate"), "LFO");

    depthKnob = makeCompactKnob ("DEPTH", [] (double v) { return formatPercent (v, 1); }, "LFO depth");
    depthAttachment = std::make_unique<wicker::widgets::SliderAttachment> (parameters, "lfo1Depth", *depthKnob);
    matrix::wireKnob (routing, *depthKnob, processor, "lfo1Depth", modDestinationIndexFor ("lfo1Depth"), "LFO");

    shapeKnob = makeCompactKnob ("SHAPE", shapeText, "LFO shape");
    // One detent per lfoShapeTable entry, so the knob snaps onto the shape choices.
    shapeKnob->setDetents (choiceDetents (lfoShapeTable));
    shapeAttachment = std::make_unique<wicker::widgets::SliderAttachment> (parameters, "lfo1Shape", *shapeKnob);
    addAndMakeVisible (*shapeKnob);

    knobRow = std::make_unique<wicker::widgets::KnobRow> (wicker::widgets::Knob::Size::compact);
    knobRow->setSpacing (6);
    knobRow->setKnobs ({ rateKnob.get(), depthKnob.get(), shapeKnob.get() });
    addAndMakeVisible (*knobRow);

    // The callback gets the card, not a captured pointer, and only repaints RATE so its formatter
    // runs again with the new mode.
    syncListener = wicker::widgets::AsyncParamListener::forComponent (parameters, { "lfo1Sync" }, *this,
                                                                       [] (LfoCard& card) { card.rateKnob->repaint(); });
}

LfoCard::~LfoCard()
{
    // The listener goes first so no callback reaches a card that is half torn down. Attachments go
    // before the knobs they are bound to.
    syncListener.reset();
    shapeAttachment.reset();
    depthAttachment.reset();
    rateAttachment.reset();
    knobRow.reset();
    shapeKnob.reset();
    depthKnob.reset();
    rateKnob.reset();
    modeDropdown.reset();
    preview.reset();
    title.reset();
}

juce::String LfoCard::rateText (double hz) const
{
    // If lfo1Sync is missing or is not a choice parameter, sync is null and the Hz text is used.
    auto* sync = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter ("lfo1Sync"));
    auto* rate = parameters.getParameter ("lfo1Rate");

    // Index 1 is the tempo-synced mode, the same value currentRateHz tests for.
    if (sync != nullptr && sync->getIndex() == 1 && rate != nullptr)
    {
        // The Hz value is mapped back to the rate parameter's 0..1 range and clamped. syncRowFor
        // then rounds it to a division row, so the label names the same division the preview
        // animates.
        const auto proportion = juce::jlimit (0.0f, 1.0f, rate->convertTo0to1 ((float) hz));
        return dsp::lfoSyncDivisions[LfoPreviewStrip::syncRowFor (proportion)].name;
    }

    // Two decimals below 10 Hz, one from 10 up: 2.5 gives "2.50 Hz" and 12.34 gives "12.3 Hz".
    return juce::String (hz, hz >= 10.0 ? 1 : 2) + " Hz";
}

void LfoCard::paint (juce::Graphics& g)
{
    wicker::widgets::SectionFrame::paint (g);
}

void LfoCard::resized()
{
    // The title narrows to 60 px when the dropdown sits beside it at x 88; otherwise it takes the
    // full 164.
    title->setBounds (20, 8, modeDropdown != nullptr ? 60 : 164, 22);

    if (modeDropdown != nullptr)
        modeDropdown->setBounds (88, 12, 96, 22);

    preview->setBounds (16, 62, 172, 126);
    // The knob row ends at y 312 and is 204 wide, the size this fixed layout fills.
    knobRow->setBounds (0, 216, 204, 96);
}
} // namespace lantern::ui::widgets
