/*
 * Builds the card for one oscillator, whose parameter IDs are "osc" plus the card's index plus a
 * suffix from oscParameterSuffixes. Knobs are tied to their parameters through SliderAttachments
 * and wired into the routing registry. The wave cells write the Wave choice through selectWave,
 * and an AsyncParamListener turns each change of it back into toggle states. On card 2 a second
 * listener watches oscRelation; its index 2 makes setControlledByOsc1 dim, disable and veil the
 * controls. A 15 Hz timer polls the matrix for the badge, and resized places children at fixed
 * coordinates and records headerBottom, where the follow overlay begins.
 */
#include "ui/widgets/sound/OscillatorCard.h"

#include "processor/ChoiceLists.h"
#include "processor/LanternAudioProcessor.h"
#include "ui/IconSet.h"
#include "ui/ValueText.h"
#include "ui/matrix/ControlRouting.h"
#include "ui/matrix/ModulationRoutes.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Palette.h"
#include "ui/theme/ThemeApplication.h"
#include "wicker/theme/Contrast.h"
#include "wicker/typography/TextRecorder.h"
#include "wicker/typography/Typography.h"

#include <algorithm>
#include <cmath>

namespace lantern::ui::widgets
{
namespace
{
// Following, the locked controls dim at least this far and lie under a veil of the ground colour;
// both give way where a theme needs it for what the card copies to stay readable (3:1).
constexpr float followAlpha = 0.42f;
constexpr float veilAlpha = 0.34f;

// Shared by every card of the process, so two editors open at once never share a radio group.
int nextRadioGroupId()
{
    // The first call returns 4001 and each later call returns the next integer, so ids never
    // repeat while the process runs.
    static int counter = 4000;
    return ++counter;
}

// The first match on the upper-cased name wins. A name containing "LFO" maps to "lfo1" whatever
// else it holds, and "DCW" also needs a "1" or "2" somewhere in the name. For example "Velocity"
// gives "velocity", and a name matching nothing also falls back to "lfo1".
juce::String chipIdForSourceName (const juce::String& name)
{
    const auto n = name.toUpperCase();

    if (n.contains ("LFO")) return "lfo1";
    if (n.contains ("VEL")) return "velocity";
    if (n.contains ("KEY")) return "key";
    if (n.contains ("WHEEL")) return "modwheel";
    if (n.contains ("AFTER")) return "aftertouch";
    if (n.contains ("DCW") && n.contains ("1")) return "dcw1Env";
    if (n.contains ("DCW") && n.contains ("2")) return "dcw2Env";
    return "lfo1";
}

// Depth is a fraction: 0.25 becomes "+25", -0.4 becomes "-40", and any depth that rounds to 0
// percent gets a plus, as in "+0".
juce::String depthLabel (float depth)
{
    const auto percent = juce::roundToInt (depth * 100.0f);
    return (percent < 0 ? juce::String() : juce::String ("+")) + juce::String (percent);
}

// Bounds only when the rectangle has an area, so a squeezed header leaves controls where they were.
void placeIfNotEmpty (juce::Component& c, juce::Rectangle<int> r)
{
    if (r.getWidth() > 0 && r.getHeight() > 0)
        c.setBounds (r);
}
} // namespace

// std::nearbyint rounds in the current rounding mode, which by default is to nearest with halves
// to even. So 2.5 gives "+2 st", 3.5 gives "+4 st", and -3.2 gives "-3 st", whose minus comes from
// String itself.
juce::String formatSemitones (double value)
{
    const auto n = (int) std::nearbyint (value);
    return (n > 0 ? "+" : "") + juce::String (n) + " st";
}

juce::String formatOscLevel (double decibels)
{
    // Anything at or below -90 dB, the level's floor, shows the fixed floor text rather than a
    // number.
    if (decibels <= -90.0)
        return juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92\xe2\x88\x9e dB"));

    return formatSignedValue (decibels, 1, false, true, false) + " dB";
}

// Each card takes its own radio group id here, so its wave cells never toggle those of the other
// card or of another editor.
OscCard::OscCard (LanternAudioProcessor& p, matrix::RoutingRegistry& routing, int index)
    : processor (p),
      parameters (p.getValueTreeState()),
      oscIndex (index),
      prefix ("osc" + juce::String (index)),
      radioGroupId (nextRadioGroupId())
{
    // Tier 0 is the card's normal look; setControlledByOsc1 swaps it for tier 2 while following
    // and back again afterwards.
    applyHierarchyTier (*this, 0);

    const auto section = "Osc " + juce::String (oscIndex);
    title = std::make_unique<wicker::widgets::SectionTitle> (section);
    addAndMakeVisible (*title);

    // Only card 2 gets the relation choice; on card 1 it stays null, which layoutHeader and
    // getRelationChoice allow for.
    if (oscIndex == 2)
    {
        relationChoice = std::make_unique<wicker::widgets::HeaderChoice> (parameters, "oscRelation", "Osc relation");
        relationChoice->getComboBox().setTooltip ("Oscillator relationship");
        addAndMakeVisible (*relationChoice);
    }

    // The badge starts hidden, as addChildComponent leaves it, and only timerCallback shows it
    // once a route is found.
    sourceBadge = std::make_unique<SourceChip> ("off", juce::String());
    sourceBadge->setDraggable (false);
    sourceBadge->setCompact (true);
    sourceBadge->setMuted (true);
    // Card 2's header seldom has room for the badge, and a control without room keeps its old
    // bounds: start from none, so a badge that never got a place is never drawn over the title.
    sourceBadge->setBounds ({});
    addChildComponent (*sourceBadge);

    // n names this card and m the other, so on card 1 the button reads "Copy OSC 2 to OSC 1".
    const auto n = juce::String (oscIndex);
    const auto m = juce::String (oscIndex == 1 ? 2 : 1);
    copyButton = std::make_unique<wicker::widgets::IconButton> ("Copy OSC " + m + " to OSC " + n,
                                                                iconDrawable (IconId::copy, 14));
    copyButton->setTooltip ("Copy OSC " + m + " settings to OSC " + n);
    copyButton->onClick = [this] { copyFromOtherOscillator(); };
    addAndMakeVisible (*copyButton);

    dcwVisualiser = std::make_unique<DcwVisualiser> (parameters, oscIndex);
    addAndMakeVisible (*dcwVisualiser);

    for (size_t i = 0; i < waveCells.size(); ++i)
    {
        // A table value outside 1 to 9 gives the cell 0. Cell i stands for choice index i of the
        // Wave parameter, which selectWave and syncWaveCells rely on.
        const auto row = (int) waveformTable[i].value;
        auto cell = std::make_unique<WaveCell> (row >= 1 && row <= 9 ? row : 0);
        cell->setRadioGroupId (radioGroupId, juce::sendNotification);
        cell->setClickingTogglesState (true);
        // i is captured by value, so each cell selects its own index even though the loop variable
        // moves on.
        cell->onClick = [this, i] { selectWave ((int) i); };
        addAndMakeVisible (*cell);
        waveCells[i] = std::move (cell);
    }

    // Both formatters take plain values: 0.5 shows as "50%", and a cents value goes through
    // formatSignedValue before " c" is appended.
    const auto percentText = [] (double v) { return juce::String (juce::roundToInt (v * 100.0)) + "%"; };
    const auto centsText = [] (double v) { return formatSignedValue (v, 0, false, true, false) + " c"; };

    // Semi, fine and pulse width use the compact size, while shape and level use the standard one;
    // only semi and fine are bipolar.
    semiKnob = makeOscKnob ("SEMI", false, true, formatSemitones);
    fineKnob = makeOscKnob ("FINE", false, true, centsText);
    pulseWidthKnob = makeOscKnob ("PW", false, false, percentText);
    shapeKnob = makeOscKnob ("SHAPE", true, false, percentText);
    levelKnob = makeOscKnob ("OSC LVL", true, false, formatOscLevel);

    // attachment refers to the member unique_ptr itself, so the loop below fills semiAttachment
    // and the others in place.
    struct Binding
    {
        wicker::widgets::Knob& knob;
        std::unique_ptr<wicker::widgets::SliderAttachment>& attachment;
        double zeroSnap;
        juce::String tooltip;
        juce::String suffix;
    };

    // A zeroSnap of 0 means no snapping, as the loop checks. The suffix appended to prefix gives
    // the parameter ID, so card 2's semitone knob binds to "osc2Semitone".
    const Binding bindings[] {
        { *semiKnob, semiAttachment, 0.5, "Osc " + n + " semitone", "Semitone" },
        { *fineKnob, fineAttachment, 1.0, "Osc " + n + " fine pitch", "Fine" },
        { *pulseWidthKnob, pulseWidthAttachment, 0.0, "Osc " + n + " pulse width", "PulseWidth" },
        { *shapeKnob, shapeAttachment, 0.0, "Phase distortion", "DcwDepth" },
        { *levelKnob, levelAttachment, 0.5, "Osc " + n + " mix level", "Level" },
    };

    for (const auto& b : bindings)
    {
        const auto id = prefix + b.suffix;

        if (b.zeroSnap > 0.0)
            b.knob.setZeroSnap (true, b.zeroSnap);

        b.knob.setTooltip (b.tooltip);
        // The same ID feeds the attachment and the routing wiring, so a knob's modulation
        // destination matches the parameter it moves.
        b.attachment = std::make_unique<wicker::widgets::SliderAttachment> (parameters, id, b.knob);
        matrix::wireKnob (routing, b.knob, processor, id, modDestinationIndexFor (id), section);
    }

    for (auto* knob : { semiKnob.get(), fineKnob.get(), pulseWidthKnob.get(), shapeKnob.get(), levelKnob.get() })
        addAndMakeVisible (*knob);

    dcwEnvelope = std::make_unique<AdsrEnvelopeEditor> (parameters, prefix + "DcwAttack", prefix + "DcwDecay",
                                                        prefix + "DcwSustain", prefix + "DcwRelease");
    dcwEnvelope->setLabels ("A", "D", "S", "R");
    dcwEnvelope->setGraphHeightRange (36, 44);

    for (auto* knob : { dcwEnvelope->getAttackKnob(), dcwEnvelope->getDecayKnob(), dcwEnvelope->getReleaseKnob(),
                        dcwEnvelope->getSustainKnob() })
        knob->setCompactLabel (true);

    addAndMakeVisible (*dcwEnvelope);

    // Each knob is paired with the suffix of the parameter its envelope editor was given above, so
    // routing targets the same ID that the editor drives.
    const std::pair<wicker::widgets::Knob*, const char*> envelopeKnobs[] {
        { dcwEnvelope->getAttackKnob(), "DcwAttack" },
        { dcwEnvelope->getDecayKnob(), "DcwDecay" },
        { dcwEnvelope->getSustainKnob(), "DcwSustain" },
        { dcwEnvelope->getReleaseKnob(), "DcwRelease" },
    };

    for (const auto& [knob, suffix] : envelopeKnobs)
        matrix::wireKnob (routing, *knob, processor, prefix + suffix, modDestinationIndexFor (prefix + suffix), section);

    // The wave listener keeps the cells in step whenever the Wave parameter changes, whether the
    // change comes from a cell, the copy button or the host. On card 1, syncRelation always yields
    // false.
    waveListener = wicker::widgets::AsyncParamListener::forComponent (parameters, { prefix + "Wave" }, *this,
                                                                      [] (OscCard& c) { c.syncWaveCells(); });
    relationListener = wicker::widgets::AsyncParamListener::forComponent (parameters, { "oscRelation" }, *this,
                                                                          [] (OscCard& c) { c.syncRelation(); });

    // The starting state is read once here from the current values, in this order: cells, badge,
    // then follow mode, before polling begins.
    syncWaveCells();
    timerCallback();
    syncRelation();
    startTimerHz (15);
}

OscCard::~OscCard()
{
    // Polling stops here, while the members that timerCallback reads still exist; the Timer base
    // itself is destroyed only after them.
    stopTimer();
}

std::unique_ptr<wicker::widgets::Knob> OscCard::makeOscKnob (const juce::String& caption, bool standardSize,
                                                             bool bipolar, std::function<juce::String (double)> formatter)
{
    // standardSize picks between the two knob sizes; this card always passes false as the third
    // argument.
    auto knob = std::make_unique<wicker::widgets::Knob> (standardSize ? wicker::widgets::Knob::Size::standard
                                                                      : wicker::widgets::Knob::Size::compact,
                                                         bipolar, false);
    knob->setLabel (caption);
    knob->setValueFormatter (std::move (formatter));
    knob->setCompactLabel (true);
    return knob;
}

WaveCell* OscCard::getWaveCell (int index) const
{
    // Any index outside 0 to 9 gives null rather than a cell.
    return juce::isPositiveAndBelow (index, (int) waveCells.size()) ? waveCells[(size_t) index].get() : nullptr;
}

void OscCard::selectWave (int index)
{
    auto* wave = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter (prefix + "Wave"));

    // A missing or non-choice parameter, or a click on the wave already selected, writes nothing,
    // so the host sees no empty gesture.
    if (wave == nullptr || wave->getIndex() == index)
        return;

    // Beginning and ending around the single write makes it one change gesture for the host.
    wave->beginChangeGesture();
    wave->setValueNotifyingHost (wave->convertTo0to1 ((float) index));
    wave->endChangeGesture();
}

void OscCard::syncWaveCells()
{
    auto* wave = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter (prefix + "Wave"));
    // With no Wave parameter, the first cell shows as selected.
    const auto index = wave != nullptr ? wave->getIndex() : 0;

    for (size_t i = 0; i < waveCells.size(); ++i)
        waveCells[i]->setToggleState ((int) i == index, juce::dontSendNotification);
}

void OscCard::syncRelation()
{
    auto* relation = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter ("oscRelation"));
    // Only card 2 can follow, and only while oscRelation sits at choice index 2; a missing
    // parameter means not following.
    const auto follow = oscIndex == 2 && relation != nullptr
                        && relation->getIndex() == 2;
    setControlledByOsc1 (follow);
}

void OscCard::setControlledByOsc1 (bool follow)
{
    // Repeated listener calls with the same state return here without touching tier, layout or
    // paint.
    if (follow == controlledByOsc1)
        return;

    controlledByOsc1 = follow;
    applyHierarchyTier (*this, follow ? 2 : 0);
    // No trailing "FROM OSC 1" on the title: the OSC1 badge and the notice over the card say it,
    // and the longer title would push the header's controls onto a second row.
    title->setTrailingText ({});

    // Dimming comes after the flag is set, because dimLockedControls reads controlledByOsc1 for
    // both alpha and enabled state.
    dimLockedControls();

    // The trailing text changes what the title needs, and so the header's layout.
    resized();
    repaint();
}

void OscCard::dimLockedControls()
{
    namespace pal = lantern::ui::palette;
    // The card's own surface in the utility tier, as it lands on the page's ground.
    const auto tier = hierarchyTierStyle (2).background;
    // tier may be translucent. Blending its opaque form into the page ground by its own alpha
    // gives the colour the card actually shows.
    const auto card = pal::bgGround.interpolatedWith (tier.withAlpha (1.0f), tier.getFloatAlpha());
    namespace contrast = wicker::theme::contrast;
    const auto minimum = contrast::minimumNonTextContrast;
    // When not following, the loop below never runs: alpha stays 1, and the stored veil value goes
    // unused because paintOverChildren draws nothing then.
    auto alpha = 1.0f;
    lockVeilAlpha = veilAlpha;

    // The controls give way first; where even full opacity reads under 3:1 through the veil, the
    // veil thins as well.
    for (; controlledByOsc1 && lockVeilAlpha > 0.0f; lockVeilAlpha = juce::jmax (0.0f, lockVeilAlpha - 0.02f))
    {
        const auto veil = pal::bgGround.withAlpha (lockVeilAlpha);
        const auto seen = [veil] (juce::Colour c) { return contrast::drawnColour (veil, c); };
        auto readable = true;
        alpha = followAlpha;

        // The controls' captions lie on the card, on the raised surfaces of its rows and on the
        // controls' own surfaces.
        for (const auto surface : { card, pal::bgSurface, pal::bgSurface2 })
        {
            // std::max keeps the highest alpha any surface needs, so one value serves all three
            // surfaces.
            alpha = std::max (alpha, contrast::readableAlpha (pal::textTertiary, surface, followAlpha, minimum, veil));
            readable = readable && contrast::contrastRatio (seen (contrast::drawnColour (pal::textTertiary.withAlpha (alpha), surface)),
                                                            seen (surface)) >= minimum;
        }

        if (readable)
            break;
    }

    // The preview and the badge only dim: they show what oscillator 2 plays, which is still useful.
    dcwVisualiser->setAlpha (alpha);
    sourceBadge->setAlpha (alpha);

    // These controls are dimmed like the preview and are also disabled while following, so clicks
    // and drags on them do nothing.
    juce::Array<juce::Component*> locked { copyButton.get(), semiKnob.get(), fineKnob.get(), pulseWidthKnob.get(),
                                           shapeKnob.get(), levelKnob.get(), dcwEnvelope.get() };

    for (auto& cell : waveCells)
        locked.add (cell.get());

    for (auto* c : locked)
    {
        c->setAlpha (alpha);
        c->setEnabled (! controlledByOsc1);
    }
}

void OscCard::themeChanged()
{
    dimLockedControls();
}

// Copies each normalised value in the order of oscParameterSuffixes, each as its own host gesture,
// and skips a pair when either side is missing. Card 2 copies from osc1; any other card copies
// from osc2.
void OscCard::copyFromOtherOscillator()
{
    const juce::String other = oscIndex == 2 ? "osc1" : "osc2";

    for (const auto* suffix : oscParameterSuffixes)
    {
        auto* destination = parameters.getParameter (prefix + suffix);
        auto* source = parameters.getParameter (other + suffix);

        if (destination == nullptr || source == nullptr)
            continue;

        destination->beginChangeGesture();
        destination->setValueNotifyingHost (source->getValue());
        destination->endChangeGesture();
    }
}

// A slot of 0 or less means no route reaches the destination. A missing source or depth parameter,
// or a source index of 0 or out of range, also gives an empty summary; callers treat its empty
// name as no route. The depth comes back in its parameter's own range, not 0 to 1.
OscCard::RouteSummary OscCard::routeSummaryFor (int destination) const
{
    const auto slot = findSlotForDestination (processor, destination);

    if (slot <= 0)
        return {};

    auto* source = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter (slotSourceParamId (slot)));
    auto* depth = matrix::findDepthParameterForDestination (processor, destination);

    if (source == nullptr || depth == nullptr)
        return {};

    const auto sourceIndex = source->getIndex();

    if (sourceIndex <= 0 || sourceIndex >= source->choices.size())
        return {};

    return { source->choices[sourceIndex], depth->convertFrom0to1 (depth->getValue()) };
}

void OscCard::timerCallback()
{
    if (sourceBadge == nullptr)
        return;

    // show touches the badge only when its source or label changes, and relays out the header only
    // when the badge first appears, so a steady route costs nothing per tick.
    const auto show = [this] (const juce::String& id, const juce::String& label)
    {
        if (id != badgeSourceId || label != badgeLabel)
        {
            sourceBadge->setSource (id, label, false);
            badgeSourceId = id;
            badgeLabel = label;
        }

        if (! sourceBadge->isVisible())
        {
            sourceBadge->setVisible (true);
            resized();
        }
    };

    // Following, the notice over the card names oscillator 1; a badge as well would not fit
    // beside the title, the copy button and the choice, and would push them onto a second row.
    const auto level = routeSummaryFor (modDestinationIndexFor (prefix + "Level"));
    const auto shape = routeSummaryFor (modDestinationIndexFor (prefix + "DcwDepth"));
    const RouteSummary* route = nullptr;

    // The level route wins ties on absolute depth. Level at -0.6 against shape at 0.3 picks level
    // and shows "-60". An empty summary has depth 0, so any level route beats a missing shape
    // route.
    if (level.sourceName.isNotEmpty() && std::abs (level.depth) >= std::abs (shape.depth))
        route = &level;
    else if (shape.sourceName.isNotEmpty())
        route = &shape;

    // Following hides the badge even when a route exists.
    if (route != nullptr && ! controlledByOsc1)
    {
        show (chipIdForSourceName (route->sourceName), depthLabel (route->depth));
        return;
    }

    // Hiding the badge also relays out the header, since its block shrinks by the badge's 60
    // pixels.
    if (sourceBadge->isVisible())
    {
        sourceBadge->setVisible (false);
        resized();
    }

    // Clearing the cache makes the next show call setSource again, even for the same route.
    badgeSourceId.clear();
    badgeLabel.clear();
}

void OscCard::paintOverChildren (juce::Graphics& g)
{
    if (! controlledByOsc1)
        return;

    namespace pal = lantern::ui::palette;
    // Below the header, also when its controls took a second line, so that they stay usable.
    const auto b = getLocalBounds().toFloat();
    // With a one-line header headerBottom is 34, so top is 38 and the veil starts at y 46. A
    // two-line header ends at 56, which pushes the veil down to 68. The area keeps 8 pixels clear
    // on each side and at the bottom.
    const auto top = (float) juce::jmax (34, headerBottom + 4);
    const juce::Rectangle<float> area (b.getX() + 8.0f, b.getY() + top + 8.0f, juce::jmax (0.0f, b.getWidth() - 16.0f),
                                       juce::jmax (0.0f, b.getHeight() - top - 16.0f));

    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    g.setColour (pal::bgGround.withAlpha (lockVeilAlpha));
    g.fillRoundedRectangle (area, 2.0f);
    g.setColour (pal::accentPrimary.withAlpha (0.22f));
    g.drawRoundedRectangle (area.reduced (0.5f), 2.0f, 1.0f);

    // The accent line runs at the pill's centre from near the area's left edge to 8 pixels short
    // of the envelope column, broken around the pill by 4 pixels on each side.
    const auto pill = followNoticeBounds();
    const auto lineY = pill.getCentreY();
    g.setColour (pal::accentPrimary.withAlpha (0.72f));
    g.drawLine (area.getX() + 10.0f, lineY, pill.getX() - 4.0f, lineY, 1.0f);
    g.drawLine (pill.getRight() + 4.0f, lineY, (float) dcwEnvelope->getX() - 8.0f, lineY, 1.0f);

    const juce::String text ("CONTROLLED BY OSC 1");
    const auto font = fontForStyle (TextStyle::label);

    g.setColour (pal::bgSurface2.withAlpha (0.94f));
    g.fillRoundedRectangle (pill, 2.0f);
    g.setColour (pal::accentPrimary.withAlpha (0.62f));
    g.drawRoundedRectangle (pill.reduced (0.5f), 2.0f, 1.0f);
    g.setFont (font);
    wicker::typography::drawSingleLine (g, text, pill, pal::textPrimary, juce::Justification::centred, true);
}

juce::Rectangle<float> OscCard::followNoticeBounds() const
{
    // In the gap between the header and the preview, over the preview's column: the envelope
    // column beside it starts at the top of the card, so a notice centred on the card would
    // cover its first knob.
    const auto font = fontForStyle (TextStyle::label);
    // The pill is the text's width plus 24 pixels wide and 18 pixels tall, centred on the
    // preview's column. With headerBottom 34 and the preview at y 62, its centre sits at y 48.
    const auto width = std::ceil (font.getStringWidthFloat ("CONTROLLED BY OSC 1")) + 24.0f;
    const auto preview = dcwVisualiser->getBounds().toFloat();
    const auto centreY = ((float) headerBottom + preview.getY()) / 2.0f;
    return { preview.getCentreX() - width / 2.0f, centreY - 9.0f, width, 18.0f };
}

// The layout is fixed in pixels and does not scale with the card's bounds; the rightmost column
// ends at x 404.
void OscCard::resized()
{
    // The header runs up to the envelope column, so that the relation choice, the copy button and
    // the badge leave the title its room.
    if (title != nullptr)
        layoutHeader ({ 0, 0, 232, 96 });

    dcwVisualiser->setBounds (16, 62, 172, 126);
    dcwEnvelope->setBounds (232, 16, 172, 120);
    layoutWaveCells ({ 16, 232, 172, 56 }, 2, 8);
    layoutKnobs ({ 232, 136, 172, 160 });
}

void OscCard::layoutHeader (juce::Rectangle<int> area)
{
    // The row is the area less 20 pixels on each side and 8 at the top, and at most 22 tall. In
    // the 232-pixel header it is 192 wide and runs from y 8 to y 30.
    const juce::Rectangle<int> row (area.getX() + 20, area.getY() + juce::jmin (8, area.getHeight()),
                                    juce::jmax (0, area.getWidth() - 40), juce::jmin (22, area.getHeight() - 8));
    const auto badgeShown = sourceBadge->isVisible();
    const auto idealChoiceWidth = relationChoice != nullptr ? relationChoice->getIdealWidth() : 0;

    // The block holds the choice (at least 62), an 8-pixel gap and the 22-pixel copy button, or
    // just the copy button on card 1, plus 60 for an 8-pixel gap and the 52-pixel badge. Card 1
    // with a badge needs 82, leaving the title 102. Card 2 with an 80-wide choice and a badge
    // needs 170, leaving 14, so its block drops to a second line.
    auto blockWidth = (relationChoice != nullptr ? juce::jmax (62, idealChoiceWidth) + 30 : 22) + (badgeShown ? 60 : 0);
    blockWidth = juce::jmin (blockWidth, row.getWidth());

    // The block is at least 22 before clamping, so this branch is reached only when the row has no
    // width.
    if (blockWidth <= 0)
    {
        placeIfNotEmpty (*title, row);
        headerBottom = row.getBottom();
        return;
    }

    // When the title and its trailing text would be cut beside the block, the block moves to a
    // second line under the title, still right-aligned and clear of the preview below.
    const auto oneLine = row.getWidth() - blockWidth - 8 >= titleWidthNeeded();
    // One line puts the block 4 pixels below the row's top; two lines put it 4 pixels under the
    // row. In the usual header this makes headerBottom 34 or 56.
    auto block = oneLine ? juce::Rectangle<int> (row.getRight() - blockWidth, row.getY() + 4, blockWidth, row.getHeight())
                         : juce::Rectangle<int> (row.getRight() - blockWidth, row.getBottom() + 4, blockWidth, row.getHeight());
    placeIfNotEmpty (*title, oneLine ? row.withWidth (juce::jmax (0, row.getWidth() - blockWidth - 8)) : row);
    headerBottom = block.getBottom();

    // The block is sized for its controls, so the gap belongs to the relation choice.
    if (relationChoice != nullptr)
    {
        // Controls are placed from the right: the choice at its ideal width, 8 pixels of gap, the
        // copy button, then 8 pixels and the badge.
        placeIfNotEmpty (*relationChoice, block.removeFromRight (juce::jmin (block.getWidth(), idealChoiceWidth)));
        block.removeFromRight (juce::jmin (8, block.getWidth()));
    }

    const auto copyWidth = juce::jmin (22, block.getWidth());
    placeIfNotEmpty (*copyButton, { block.getRight() - copyWidth, block.getY(), copyWidth, 22 });
    block.removeFromRight (copyWidth);

    if (badgeShown)
    {
        block.removeFromRight (juce::jmin (8, block.getWidth()));
        const auto badgeWidth = juce::jmin (52, block.getWidth());
        // The badge is 18 pixels tall, centred in the 22-pixel block by an offset of 2.
        const auto offset = juce::jmax (0, (block.getHeight() - 18) / 2);
        placeIfNotEmpty (*sourceBadge, { block.getRight() - badgeWidth, block.getY() + offset, badgeWidth, 18 });
    }
}

int OscCard::titleWidthNeeded() const
{
    // The title draws its trailing text right-aligned in at most half its width.
    const auto font = wicker::typography::font (wicker::typography::TextStyle::label);
    const auto widthOf = [&font] (const juce::String& s)
    { return (int) std::ceil (wicker::typography::glyphBoundsWidth (font, s.toUpperCase())); };

    // The title needs its upper-cased text width plus 8, and never less than 64. For example, text
    // 40 wide gives 64 alone, while trailing text 30 wide makes a chip of 34 and a need of max(68,
    // 102) = 102.
    const auto titleWidth = juce::jmax (64, widthOf (title->getTitleText()) + 8);
    const auto& trailing = title->getTrailingText();

    if (trailing.isEmpty())
        return titleWidth;

    const auto chip = widthOf (trailing) + 4;
    return juce::jmax (2 * chip, titleWidth + chip + 4);
}

void OscCard::layoutWaveCells (juce::Rectangle<int> area, int rows, int rowGap)
{
    constexpr int columns = 5;
    constexpr int columnGap = 8;
    // In the 172 by 56 area, with 2 rows and 8-pixel gaps, each column is 28 wide and each row 24
    // tall. The last column and row take whatever the integer division leaves, so cells reach the
    // area's right and bottom edges.
    const auto columnWidth = (area.getWidth() - (columns - 1) * columnGap) / columns;
    const auto rowHeight = (area.getHeight() - (rows - 1) * rowGap) / rows;

    // Cells beyond rows times columns get no bounds; with 10 cells and 2 rows, all of them are
    // placed.
    for (int i = 0; i < (int) waveCells.size() && i < rows * columns; ++i)
    {
        const auto column = i % columns;
        const auto row = i / columns;
        const auto x = area.getX() + column * (columnWidth + columnGap);
        const auto y = area.getY() + row * (rowHeight + rowGap);
        const auto w = column == columns - 1 ? area.getRight() - x : columnWidth;
        const auto h = row == rows - 1 ? area.getBottom() - y : rowHeight;
        waveCells[(size_t) i]->setBounds (x, y, w, h);
    }
}

void OscCard::layoutKnobs (juce::Rectangle<int> area)
{
    // In the 160-pixel area, usable is 159: row 1 gets 69, the gap 12 and row 2 the remaining 78.
    // A shorter area shrinks the gap first and then row 2.
    const auto usable = juce::jmin (area.getHeight(), 159);
    const auto row1Height = juce::jmin (usable, 69);
    const auto gap = juce::jmin (12, usable - row1Height);
    const auto row2Height = juce::jmin (78, usable - row1Height - gap);

    const auto layRow = [&area] (std::initializer_list<wicker::widgets::Knob*> knobs, int stripWidth, int cellWidth,
                                 int cellGap, int y, int rowHeight)
    {
        // The strip is centred in the area, and each cell is cut from what is left of it, so a
        // narrow area shrinks the last cells and drops their gaps instead of overflowing. Row 1's
        // 139-pixel strip is three 39-pixel cells with two 11-pixel gaps; row 2's 128-pixel strip
        // is two 55-pixel cells with an 18-pixel gap. In 172 pixels, row 1 starts 16 pixels in.
        const auto strip = juce::jmin (area.getWidth(), stripWidth);
        auto x = area.getX() + (area.getWidth() - strip) / 2;
        auto left = strip;

        for (auto* knob : knobs)
        {
            const auto cell = juce::jmin (cellWidth, left);
            const juce::Rectangle<int> cellArea (x, y, cell, rowHeight);
            knob->setBounds (juce::Rectangle<int> (juce::jmin (cell, cellWidth), rowHeight).withCentre (cellArea.getCentre()));
            left -= cell;
            const auto g = juce::jmin (cellGap, left);
            left -= g;
            x += cell + g;
        }
    };

    layRow ({ semiKnob.get(), fineKnob.get(), pulseWidthKnob.get() }, 139, 39, 11, area.getY(), row1Height);
    layRow ({ shapeKnob.get(), levelKnob.get() }, 128, 55, 18, area.getY() + row1Height + gap, row2Height);
}
} // namespace lantern::ui::widgets
