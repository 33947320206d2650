/*
 * Builds the sub oscillator card: a title and a row of three compact knobs. LEVEL and DIRT are
 * attached to parameters; SHAPE is mapped by hand onto two choice parameters. Async listeners on
 * the level, and on the mode and wave parameters, call back into the card, which then redraws its
 * muted look or moves the SHAPE knob to match. The updatingShape flag breaks the loop between
 * setting the knob from the parameters and writing the parameters from the knob.
 */
#include "ui/widgets/sound/SubCard.h"

#include "processor/ChoiceLists.h"
#include "processor/LanternAudioProcessor.h"
#include "ui/ValueText.h"
#include "ui/matrix/ControlRouting.h"
#include "ui/matrix/ModulationRoutes.h"
#include "ui/theme/ThemeApplication.h"
#include "ui/widgets/sound/CompactKnob.h"
#include "ui/widgets/sound/SourceCardFrame.h"

namespace lantern::ui::widgets
{
namespace
{
constexpr int subTierUtility = 2;
} // namespace

// Rounds the knob position. Position 1 or below reads as the sine, and 2..11 pick table rows 0..9,
// so position 5 shows row 3. Anything above 11 is held to row 9.
juce::String SubCard::shapeText (double position)
{
    const auto p = juce::roundToInt (position);

    if (p <= 1)
        return "SINE";

    return waveformTable[(size_t) (juce::jmin (p, 11) - 2)].shortLabel;
}

SubCard::SubCard (LanternAudioProcessor& p, matrix::RoutingRegistry& routing)
    : parameters (p.getValueTreeState()),
      processor (p)
{
    // Only the starting tier; refreshMutedState at the end of construction sets it again from the
    // level.
    applyHierarchyTier (*this, subTierUtility);

    title = std::make_unique<wicker::widgets::SectionTitle> ("Sub");
    addAndMakeVisible (*title);

    // SHAPE edits two parameters, so it has no attachment: position 1 is the sine mode, 2..11 the
    // phase-distortion mode with one of the ten waves.
    shapeKnob = makeCompactKnob ("SHAPE", shapeText, "Sub wave");
    shapeKnob->setRange (1.0, 11.0, 1.0);
    shapeKnob->setDetents ({ 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0 });
    shapeKnob->onValueChange = [this] { shapeChanged(); };

    levelKnob = makeCompactKnob ("LEVEL",
                                 [] (double v)
                                 {
                                     // At or below the floor the level shows its own text instead
                                     // of a number.
                                     if (v <= mutedLevelDb)
                                         return juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92\xe2\x88\x9e dB"));

                                     return formatSignedValue (v, 1, false, true, false) + " dB";
                                 },
                                 "Sub level");
    levelKnob->attach (parameters, "subLevel");
    // Only LEVEL is registered with the routing registry; SHAPE and DIRT are not routable from
    // this card.
    matrix::wireKnob (routing, *levelKnob, processor, "subLevel", modDestinationIndexFor ("subLevel"), "Sub");

    dirtKnob = makeCompactKnob ("DIRT", [] (double v) { return formatPercent (v, 1); }, "Sub dirt");
    dirtKnob->attach (parameters, "subDriveSend");

    knobRow = std::make_unique<wicker::widgets::KnobRow> (wicker::widgets::Knob::Size::compact);
    knobRow->setSpacing (6);
    knobRow->setKnobs ({ shapeKnob.get(), levelKnob.get(), dirtKnob.get() });
    addAndMakeVisible (*knobRow);

    levelListener = wicker::widgets::AsyncParamListener::forComponent (parameters, { "subLevel" }, *this,
                                                                        [] (SubCard& card) { card.refreshMutedState(); });
    shapeListener = wicker::widgets::AsyncParamListener::forComponent (parameters, { "subMode", "subWave" }, *this,
                                                                        [] (SubCard& card) { card.syncShapeKnob(); });

    // The listeners report changes only, so the knob position and the muted look are set once here
    // from the current parameter values.
    syncShapeKnob();
    refreshMutedState();
}

SubCard::~SubCard()
{
    // The listeners go first, so no callback reaches a card whose knobs are gone. The row was
    // handed raw pointers to the knobs, so it goes before them.
    shapeListener.reset();
    levelListener.reset();
    knobRow.reset();
    dirtKnob.reset();
    levelKnob.reset();
    shapeKnob.reset();
    title.reset();
}

void SubCard::syncShapeKnob()
{
    const auto mode = choiceParameterIndex (parameters, "subMode");
    // Sine mode is position 1; otherwise it is the wave index plus 2, so wave 3 gives position 5.
    // A negative index is raised to 0.
    const auto position = mode == 0 ? 1 : juce::jmax (0, choiceParameterIndex (parameters, "subWave")) + 2;

    // Restores the previous flag rather than clearing it, so a nested call leaves an outer one
    // still guarded.
    const auto wasUpdating = updatingShape;
    updatingShape = true;
    shapeKnob->setValue ((double) position, juce::dontSendNotification);
    repaint();
    updatingShape = wasUpdating;
}

void SubCard::shapeChanged()
{
    // Ignores a knob move that syncShapeKnob made, so the parameters are never written back from
    // their own values.
    if (updatingShape)
        return;

    const auto position = juce::roundToInt (shapeKnob->getValue());

    if (position < 1)
        return;

    // Position 1 changes only the mode; subWave keeps its last index.
    if (position == 1)
    {
        setChoiceParameterIndex (parameters, "subMode", 0);
    }
    else
    {
        setChoiceParameterIndex (parameters, "subMode", 1);
        setChoiceParameterIndex (parameters, "subWave", position - 2);
    }

    // Snaps the knob to what the parameters now hold.
    syncShapeKnob();
}

void SubCard::refreshMutedState()
{
    // Reads the knob, which its attachment keeps in step with subLevel, rather than the parameter
    // itself.
    muted = levelKnob->getValue() <= mutedLevelDb;
    showSourceCardMuted (*this, *title, { knobRow.get() }, muted);
}

void SubCard::resized()
{
    wicker::widgets::SectionFrame::resized();

    const auto w = getWidth(), h = getHeight();
    // A card with no area is left unlaid.
    if (w < 1 || h < 1)
        return;

    knobRow->setBounds (layOutSourceCard (*title, w, h));
}
} // namespace lantern::ui::widgets
