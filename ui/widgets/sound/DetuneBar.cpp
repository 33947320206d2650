/*
 * Implements the Osc Link card: six compact knobs and a detune unit dropdown. Five knobs bind to
 * fixed parameters, while the detune knob is rebound between "osc2Detune" and "osc2DetuneHz" by
 * syncDetuneBinding whenever "detuneMode" changes. Async listeners on "detuneMode", "oscRelation"
 * and the paired osc1/osc2 parameters drive that rebinding, the link line's repaint and the edit
 * link's copying. Changes that arrive while a state is replaced or the undo history is walked are
 * marked, so neither a unit conversion nor a link copy is made for them, and mirroredValues
 * remembers each value the link wrote so its own notification is not copied back.
 */
#include "ui/widgets/sound/DetuneBar.h"

#include "ui/widgets/sound/OscillatorCard.h"

#include "processor/ChoiceLists.h"
#include "processor/LanternAudioProcessor.h"
#include "ui/UndoSteps.h"
#include "ui/ValueText.h"
#include "ui/matrix/ControlRouting.h"
#include "ui/matrix/ModulationRoutes.h"
#include "ui/theme/Palette.h"
#include "ui/theme/ThemeApplication.h"
#include "ui/widgets/sound/CompactKnob.h"

#include <array>
#include <cmath>
#include <functional>

namespace lantern::ui::widgets
{
namespace
{
// Detune conversions keep the pitch of a 440 Hz note.
constexpr double referenceHz = 440.0;
constexpr const char* section = "Osc Link";

juce::String formatSignedInteger (int n)
{
    // Only values of 1 and above get a plus; 0 prints as "0" and -3 keeps its own minus.
    if (n >= 1)
        return "+" + juce::String (n);

    return juce::String (n);
}

juce::String formatSignedUnit (double v, const juce::String& unit)
{
    // Rounds before adding the sign, e.g. 12.6 becomes "+13 ct" and -0.4 becomes "0 ct".
    return formatSignedInteger (juce::roundToInt (v)) + " " + unit;
}

juce::String centsText (double v)
{
    return formatSignedUnit (v, "ct");
}

juce::String hzText (double v)
{
    return formatSignedValue (v, 1, true, false, false) + " Hz";
}

juce::String degreeText (double v)
{
    return formatSignedInteger (juce::roundToInt (v)) + juce::String (juce::CharPointer_UTF8 ("\xc2\xb0"));
}

juce::String percentText (double v)
{
    return formatPercent (v, 0);
}

juce::String combineText (double v)
{
    // Any value that rounds above zero reads RING, e.g. 0.4 shows MIX and 0.6 shows RING.
    return juce::roundToInt (v) > 0 ? "RING" : "MIX";
}

float parameterRealValue (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    // Converts the current normalised value through the parameter's range into real units; an
    // unknown ID reads as 0.
    if (auto* p = state.getParameter (id))
        return p->convertFrom0to1 (p->getValue());

    return 0.0f;
}

void setParameterRealValue (juce::AudioProcessorValueTreeState& state, const juce::String& id, float value)
{
    auto* p = state.getParameter (id);
    if (p == nullptr)
        return;

    const auto& range = p->getNormalisableRange();
    // The value is snapped to a legal value, normalised and clamped to 0..1, so a converted detune
    // outside the target range lands on the range's end; the gesture brackets make the host see
    // one edit.
    const auto normalised = juce::jlimit (0.0f, 1.0f, p->convertTo0to1 (range.snapToLegalValue (value)));
    p->beginChangeGesture();
    p->setValueNotifyingHost (normalised);
    p->endChangeGesture();
}

// True while values arrive as stored rather than as edits: a state put in place, or the undo
// history walked. It runs on the changing thread, the audio thread included, where asking JUCE
// which thread this is would take a mutex; only the message thread walks the history anyway.
std::function<bool()> storedValuesArriving (LanternAudioProcessor& processor)
{
    return [&processor, messageThread = wicker::widgets::MessageThreadTag()]
    {
        // isReplacingState is tested first; the history check is made only on the thread the
        // captured tag identifies.
        return processor.isReplacingState()
            || (messageThread.isCurrentThread() && UndoSteps::isWalkingHistory (processor.getUndoManager()));
    };
}
} // namespace

DetuneBar::DetuneBar (LanternAudioProcessor& p, matrix::RoutingRegistry& r)
    : parameters (p.getValueTreeState()),
      processor (p),
      routing (r)
{
    applyHierarchyTier (*this, 1);

    title = std::make_unique<wicker::widgets::SectionTitle> (section);
    addAndMakeVisible (*title);

    // The detune knob is not attached here, because its parameter depends on "detuneMode"; the
    // syncDetuneBinding call at the end of the constructor attaches and wires it.
    detuneKnob = makeCompactKnob ("DETUNE", centsText);
    detuneKnob->setTooltip ("Osc 2 detune");
    addAndMakeVisible (*detuneKnob);

    // Each bound knob attaches to its parameter; only routable ones register with the routing
    // under the "Osc Link" section, which leaves stereo width unroutable.
    auto boundKnob = [this] (const juce::String& label, std::function<juce::String (double)> format, const juce::String& tooltip,
                             const juce::String& id, bool routable)
    {
        auto knob = makeCompactKnob (label, std::move (format));
        knob->setTooltip (tooltip);
        knob->attach (parameters, id);

        if (routable)
            matrix::wireKnob (routing, *knob, processor, id, modDestinationIndexFor (id), section);

        addAndMakeVisible (*knob);
        return knob;
    };

    driftKnob = boundKnob ("DRIFT", percentText, "Oscillator drift", "oscDrift", true);
    phaseKnob = boundKnob ("PHASE", degreeText, "Osc 2 phase offset", "osc2PhaseOffset", true);
    stereoKnob = boundKnob ("STEREO", percentText, "Stereo width", "stereoWidth", false);
    morphKnob = boundKnob ("MORPH", percentText, "Wave morph", "pdMorphAmount", true);

    // A two-position switch: mix or ring.
    modeKnob = makeCompactKnob ("MODE", combineText);
    modeKnob->setTooltip ("Osc combine mode");
    // A range of 0..1 with a step of 1 leaves only two positions, which combineText shows as MIX
    // and RING.
    modeKnob->setRange (0.0, 1.0, 1.0);
    modeKnob->setDetents ({ 0.0, 1.0 });
    modeAttachment = std::make_unique<wicker::widgets::SliderAttachment> (parameters, "mode", *modeKnob);
    addAndMakeVisible (*modeKnob);

    detuneUnitChoice = std::make_unique<wicker::widgets::HeaderChoice> (parameters, "detuneMode", "Detune unit");
    detuneUnitChoice->getComboBox().setTooltip ("Detune unit");
    addAndMakeVisible (*detuneUnitChoice);

    // A loaded state, an undo or a redo brings both detune values as stored: only a unit switched
    // by hand converts.
    detuneModeListener = wicker::widgets::AsyncParamListener::forComponent (
        parameters, { "detuneMode" }, *this,
        [] (DetuneBar& bar) { bar.syncDetuneBinding (! wicker::widgets::AsyncParamListener::deliveringMarkedChange()); });
    // When stored values are arriving, the change is delivered marked and the callback passes
    // false, so the knob is rebound to the stored unit without converting anything.
    detuneModeListener->markChangesWhile (storedValuesArriving (processor));
    // "oscRelation" only changes the link line drawn in paint, so its listener just repaints.
    relationListener = wicker::widgets::AsyncParamListener::forComponent (parameters, { "oscRelation" }, *this,
                                                                          [] (DetuneBar& bar) { bar.repaint(); });

    addOscSyncListeners();
    // currentDetuneId is still empty here, so this first call only attaches the knob to the unit
    // in force and wires it.
    syncDetuneBinding (false);
}

DetuneBar::~DetuneBar()
{
    // The listeners are released first, then the attachments, then the knobs they drive.
    linkListener.reset();
    relationListener.reset();
    detuneModeListener.reset();
    modeAttachment.reset();
    detuneAttachment.reset();
    modeKnob.reset();
    morphKnob.reset();
    stereoKnob.reset();
    phaseKnob.reset();
    driftKnob.reset();
    detuneKnob.reset();
    detuneUnitChoice.reset();
    title.reset();
}

bool DetuneBar::isEditLinked() const
{
    // Choice index 1 is the edit link that mirrorLinkedParameter checks; index 2, tested by
    // isFollowing, only changes how strongly the link line is drawn.
    return choiceParameterIndex (parameters, "oscRelation") == 1;
}

bool DetuneBar::isFollowing() const
{
    return choiceParameterIndex (parameters, "oscRelation") == 2;
}

void DetuneBar::syncDetuneBinding (bool convert)
{
    // A "detuneMode" index of 0 or below selects cents; any higher index selects Hz.
    const juce::String target = choiceParameterIndex (parameters, "detuneMode") <= 0 ? "osc2Detune" : "osc2DetuneHz";

    // The attachment check lets the first call proceed even though the target may already match.
    if (target == currentDetuneId && detuneAttachment != nullptr)
        return;

    // A conversion happens only for an unmarked switch that comes from an earlier unit and really
    // changes it.
    if (convert && currentDetuneId.isNotEmpty() && target != currentDetuneId)
    {
        // The converted value belongs to the unit switch: one undo takes back both.
        const UndoSteps::FollowUp sameStep;

        if (target == "osc2DetuneHz")
        {
            const auto cents = (double) parameterRealValue (parameters, "osc2Detune");
            // Cents become the Hz offset from 440 Hz at that pitch ratio: +1200 ct gives (2 - 1) ×
            // 440 = +440 Hz, and +100 ct about +26.2 Hz.
            setParameterRealValue (parameters, "osc2DetuneHz", (float) ((std::pow (2.0, cents / 1200.0) - 1.0) * referenceHz));
        }
        else
        {
            // The inverse maps +440 Hz to a ratio of 2, which is +1200 ct; an offset of -440 Hz or
            // lower gives a ratio of 0 or less, which has no logarithm, so the cents are set to 0.
            const auto ratio = ((double) parameterRealValue (parameters, "osc2DetuneHz") + referenceHz) / referenceHz;
            setParameterRealValue (parameters, "osc2Detune", ratio > 0.0 ? (float) (1200.0 * std::log2 (ratio)) : 0.0f);
        }
    }

    currentDetuneId = target;

    if (detuneKnob == nullptr)
        return;

    // The value text follows the unit, so the same knob shows "ct" or "Hz".
    detuneKnob->setValueFormatter (target == "osc2Detune" ? centsText : hzText);
    // The old attachment goes first, so it cannot write its parameter while the knob takes the
    // new one's range.
    detuneAttachment.reset();

    // A target that does not exist leaves the knob without an attachment.
    if (parameters.getParameter (target) != nullptr)
        detuneAttachment = std::make_unique<wicker::widgets::SliderAttachment> (parameters, target, *detuneKnob);

    // Routing is wired again on every rebinding, so modulation follows the parameter the knob now
    // edits.
    matrix::wireKnob (routing, *detuneKnob, processor, target, modDestinationIndexFor (target), section);
}

void DetuneBar::addOscSyncListeners()
{
    linkedIds.clear();

    // Every parameter suffix is listed for both oscillators, so one listener hears a change on
    // either side, e.g. "osc1Wave" and "osc2Wave".
    for (const auto* prefix : { "osc1", "osc2" })
        for (const auto* suffix : oscParameterSuffixes)
            linkedIds.add (juce::String (prefix) + suffix);

    // A loaded state, an undo or a redo keeps both oscillators as stored, even where the link would
    // have copied one; an echo overtaken by such a change is no longer awaited.
    linkListener = wicker::widgets::AsyncParamListener::forComponentWithParameterId (
        parameters, linkedIds, *this, [] (DetuneBar& bar, const juce::String& id)
        {
            if (wicker::widgets::AsyncParamListener::deliveringMarkedChange())
                bar.mirroredValues.erase (id);
            else
                bar.mirrorLinkedParameter (id);
        });
    linkListener->markChangesWhile (storedValuesArriving (processor));
}

void DetuneBar::mirrorLinkedParameter (const juce::String& parameterId)
{
    // With the link off, changes are neither copied nor checked against recorded echoes.
    if (! isEditLinked())
        return;

    juce::String counterpart;

    // The counterpart swaps the four-character prefix, e.g. "osc1Wave" becomes "osc2Wave"; any
    // other ID is ignored.
    if (parameterId.startsWith ("osc1"))
        counterpart = "osc2" + parameterId.substring (4);
    else if (parameterId.startsWith ("osc2"))
        counterpart = "osc1" + parameterId.substring (4);
    else
        return;

    auto* source = parameters.getParameter (parameterId);
    auto* destination = parameters.getParameter (counterpart);

    if (source == nullptr || destination == nullptr)
        return;

    // The normalised value is copied unchanged to the other oscillator.
    const auto value = source->getValue();

    // The notification of the link's own copy is no edit: when it arrives after the user has moved
    // the other oscillator again, copying it back would undo that newer value. It is known by the
    // value written; anything else on this parameter is a new edit and is copied as usual.
    if (const auto echo = mirroredValues.find (parameterId); echo != mirroredValues.end())
    {
        const auto written = echo->second;
        mirroredValues.erase (echo);

        // A tolerance of 1e-6 on normalised values separates the echo from a real edit.
        if (std::abs (value - written) <= 1.0e-6f)
            return;
    }

    // An already equal counterpart needs no copy, and no echo is recorded for it.
    if (std::abs (destination->getValue() - value) <= 1.0e-6f)
        return;

    // The expected echo is recorded before the write, because the write's notification comes back
    // through this listener.
    mirroredValues[counterpart] = value;

    // The copy joins the undo step of the edit that caused it, so one undo takes back both
    // oscillators.
    const UndoSteps::FollowUp sameStep;
    destination->beginChangeGesture();
    destination->setValueNotifyingHost (value);
    destination->endChangeGesture();
}

void DetuneBar::paint (juce::Graphics& g)
{
    wicker::widgets::SectionFrame::paint (g);

    const auto following = isFollowing();

    if (! following && ! isEditLinked())
        return;

    // The line spans the width inside 8 px margins, with a 10 px cap at each end; following draws
    // it more strongly than the edit link.
    const auto lineLength = (float) juce::jmax (0, getWidth() - 16);
    const auto lineEnd = 8.0f + lineLength;

    g.setColour (palette::accentPrimary.withAlpha (following ? 0.34f : 0.2f));
    g.drawLine (8.0f, 34.0f, lineEnd, 34.0f, 1.0f);

    g.setColour (palette::accentPrimary.withAlpha (following ? 0.9f : 0.72f));
    g.fillRoundedRectangle (8.0f, 33.0f, 10.0f, 2.0f, 1.0f);
    g.fillRoundedRectangle (lineEnd - 10.0f, 33.0f, 10.0f, 2.0f, 1.0f);
}

void DetuneBar::layoutKnobColumn (juce::Rectangle<int> column, int knobHeight)
{
    // The knob is at most 44 px wide and the dropdown at most 52 × 22, each centred in its part of
    // the column.
    const auto knobWidth = juce::jmin (column.getWidth(), 44);
    detuneKnob->setBounds (column.getX() + (column.getWidth() - knobWidth) / 2, column.getY(), knobWidth, knobHeight);

    const auto below = column.withTrimmedTop (knobHeight);
    const auto choiceWidth = juce::jmin (column.getWidth(), 52);
    const auto choiceHeight = juce::jmin (22, below.getHeight());
    detuneUnitChoice->setBounds (below.getX() + (below.getWidth() - choiceWidth) / 2,
                                 below.getY() + (below.getHeight() - choiceHeight) / 2, choiceWidth, choiceHeight);
}

void DetuneBar::resized()
{
    const auto b = getLocalBounds();
    const auto w = b.getWidth(), h = b.getHeight();

    if (w <= 0 || h <= 0)
        title->setBounds ({});
    else
        title->setBounds (b.getX() + 20, b.getY() + juce::jmin (8, h), juce::jmax (0, w - 40), juce::jmax (0, juce::jmin (22, h - 8)));

    const auto left = b.getX() + 16;
    const auto f = juce::jmax (0, w - 32);
    const auto c = juce::jmax (0, h - 32);
    // A 38 px band below the 16 px margin is left for the title, clamped to the height available.
    auto top = b.getY() + 16 + juce::jmin (38, c);
    auto d = c - juce::jmin (38, c);

    // Extra height is split above and below the knobs rather than left at the bottom.
    if (d > 230)
    {
        // For example, d = 330 gives a shift of 50: the knobs move down 50 px, the 118 + 16 + 96 =
        // 230 px of rows follow, and 50 px stay below.
        const auto shift = juce::jmin (d, (d - 230) / 2);
        top += shift;
        d -= shift;
    }

    if (f <= 0 || d <= 0)
        return;

    const juce::Rectangle<int> row1 (left, top, f, juce::jmin (d, 118));
    const auto remaining = d - row1.getHeight();
    // The gap is used only when at least 17 px remain, so the second row keeps at least 1 px.
    const auto gap = remaining >= 17 ? 16 : 0;
    const juce::Rectangle<int> row2 (left, row1.getBottom() + gap, f, juce::jmin (96, remaining - gap));

    const auto columnsOf = [f] (juce::Rectangle<int> row)
    {
        // The first two columns get a third of the width each and the last takes the rest, e.g.
        // 100 px splits into 33, 33 and 34.
        const auto first = f / 3;
        const auto second = juce::jmin (f - first, f / 3);
        return std::array<juce::Rectangle<int>, 3> { row.withWidth (first), row.withX (row.getX() + first).withWidth (second),
                                                     row.withX (row.getX() + first + second).withWidth (f - first - second) };
    };

    const auto place = [] (juce::Component& knob, juce::Rectangle<int> column)
    {
        const auto kw = juce::jmin (column.getWidth(), 44);
        knob.setBounds (column.getX() + (column.getWidth() - kw) / 2, column.getY(), kw, juce::jmin (column.getHeight(), 96));
    };

    const auto top1 = columnsOf (row1);
    // Row 1's first column holds the detune knob with the unit dropdown below it.
    layoutKnobColumn (top1[0], juce::jmin (row1.getHeight(), 96));
    place (*driftKnob, top1[1]);
    place (*phaseKnob, top1[2]);

    const auto top2 = columnsOf (row2);
    place (*stereoKnob, top2[0]);
    place (*morphKnob, top2[1]);
    place (*modeKnob, top2[2]);
}
} // namespace lantern::ui::widgets
