/*
 * Builds the noise source card. The TYPE knob is bound to noiseColour with three detents, and the
 * LEVEL knob is attached to noiseLevel and wired as a modulation destination. A listener on
 * noiseLevel calls refreshMutedState, which counts the card as muted when LEVEL is at or below
 * mutedLevelDb and passes that to showSourceCardMuted for the title and both knobs. resized splits
 * the area that layOutSourceCard returns into two cells and centres one knob in each.
 */
#include "ui/widgets/sound/NoiseCard.h"

#include "processor/ChoiceLists.h"
#include "processor/LanternAudioProcessor.h"
#include "ui/ValueText.h"
#include "ui/matrix/ControlRouting.h"
#include "ui/theme/ThemeApplication.h"
#include "ui/widgets/sound/SourceCardFrame.h"

namespace lantern::ui::widgets
{
namespace
{
constexpr int noiseTierUtility = 2;

juce::String typeText (double v)
{
    // The value is rounded: anything at or below 0 reads WHITE, 1 reads PINK, and 2 or more reads
    // BROWN.
    const auto index = juce::roundToInt (v);
    return index <= 0 ? "WHITE" : index == 1 ? "PINK" : "BROWN";
}

juce::String levelText (double v)
{
    // At or below the muted threshold a fixed text is shown instead of a number.
    if (v <= NoiseCard::mutedLevelDb)
        return juce::CharPointer_UTF8 ("\xe2\x88\x92\xe2\x88\x9e dB");

    return formatSignedValue (v, 1, false, true, false) + " dB";
}
} // namespace

NoiseCard::NoiseCard (LanternAudioProcessor& p, matrix::RoutingRegistry& routing)
    : parameters (p.getValueTreeState()),
      processor (p)
{
    applyHierarchyTier (*this, noiseTierUtility);

    title = std::make_unique<wicker::widgets::SectionTitle> ("Noise");
    addAndMakeVisible (*title);

    typeKnob = std::make_unique<wicker::widgets::Knob> (wicker::widgets::Knob::Size::compact, false, false);
    typeKnob->setLabel ("TYPE");
    typeKnob->setDetents ({ 0.0, 1.0, 2.0 });
    typeKnob->setValueFormatter (typeText);
    typeKnob->setTooltip ("Noise colour");
    typeAttachment = std::make_unique<wicker::widgets::SliderAttachment> (parameters, "noiseColour", *typeKnob);
    addAndMakeVisible (*typeKnob);

    levelKnob = std::make_unique<wicker::widgets::Knob> (wicker::widgets::Knob::Size::compact, false, false);
    levelKnob->setLabel ("LEVEL");
    levelKnob->setValueFormatter (levelText);
    levelKnob->setTooltip ("Noise level");
    // LEVEL binds through attach rather than an attachment member, so the destructor has no level
    // attachment to reset.
    levelKnob->attach (parameters, "noiseLevel");
    matrix::wireKnob (routing, *levelKnob, processor, "noiseLevel", modDestinationIndexFor ("noiseLevel"), "Noise");
    addAndMakeVisible (*levelKnob);

    levelListener = wicker::widgets::AsyncParamListener::forComponent (parameters, { "noiseLevel" }, *this,
                                                                        [] (NoiseCard& card) { card.refreshMutedState(); });
    // Called once so the card's look matches the stored level before any change arrives.
    refreshMutedState();
}

NoiseCard::~NoiseCard()
{
    // The listener goes first so refreshMutedState cannot run against knobs already destroyed.
    levelListener.reset();
    typeAttachment.reset();
    levelKnob.reset();
    typeKnob.reset();
    title.reset();
}

void NoiseCard::refreshMutedState()
{
    // Compares the knob's current value against mutedLevelDb; exactly at the threshold counts as
    // muted.
    muted = levelKnob->getValue() <= mutedLevelDb;
    showSourceCardMuted (*this, *title, { typeKnob.get(), levelKnob.get() }, muted);
}

void NoiseCard::resized()
{
    wicker::widgets::SectionFrame::resized();

    const auto w = getWidth(), h = getHeight();
    // A zero-sized card gets no layout.
    if (w < 1 || h < 1)
        return;

    const auto area = layOutSourceCard (*title, w, h);
    // Example: with area width 100 the left cell is (100 − 8) / 2 = 46, the gap 8 and the right
    // cell 46. With width 4 the left cell clamps to 0, the gap to 4 and the right cell to 0.
    const auto leftWidth = juce::jmin (area.getWidth(), (area.getWidth() - 8) / 2);
    const auto gap = juce::jmin (8, area.getWidth() - juce::jmax (0, leftWidth));
    const juce::Rectangle<int> leftCell (area.getX(), area.getY(), juce::jmax (0, leftWidth), area.getHeight());
    const juce::Rectangle<int> rightCell (leftCell.getRight() + juce::jmax (0, gap), area.getY(),
                                          juce::jmax (0, area.getRight() - leftCell.getRight() - juce::jmax (0, gap)), area.getHeight());

    const auto centreIn = [] (juce::Component& knob, juce::Rectangle<int> cell)
    {
        // Each knob is at most 44 by 96, shrinks to fit a smaller cell, and is centred in it.
        const auto kw = juce::jmin (44, cell.getWidth());
        const auto kh = juce::jmin (96, cell.getHeight());
        knob.setBounds (cell.getX() + (cell.getWidth() - kw) / 2, cell.getY() + (cell.getHeight() - kh) / 2, kw, kh);
    };

    centreIn (*typeKnob, leftCell);
    centreIn (*levelKnob, rightCell);
}
} // namespace lantern::ui::widgets
