/*
 * Builds the Sound page's drive card from a fixed spec of labels and parameter ids: a
 * transfer-curve thumbnail, MODE and AMOUNT knobs, and an enable chip bound to the mix parameter.
 * Each knob goes through one attach step. That step shows it, registers it with the panel's bypass
 * handling and binds it to its parameter; for amount and feedback only, it also wires the knob
 * into modulation routing. Mix and feedback are built and bound but hidden and never laid out. The
 * destructor tears down in reverse, releasing each attachment before the knob it was built on.
 */
#include "ui/widgets/sound/DriveCard.h"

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
DriveCard::Spec driveCardSpec()
{
    // Field order follows Spec: the title, the three captions, then the mode, amount and mix
    // parameter ids.
    return { "DRIVE", "MODE", "AMOUNT", "MIX", "driveMode", "drive", "driveMix" };
}

juce::String modeText (double v)
{
    // Snaps a raw mode value to the nearest entry of the drive mode table and shows that entry's
    // short label.
    return nearestChoice (driveModeTable, v).shortLabel;
}

juce::String drivePercentText (double v)
{
    return formatPercent (v, 1);
}
} // namespace

DriveCard::Model::Model (LanternAudioProcessor& p) : processor (p) {}

DriveCard::Spec DriveCard::Model::describe() const
{
    // The processor is held but not read, so every call returns the same fixed spec the panel
    // title comes from.
    juce::ignoreUnused (processor);
    return driveCardSpec();
}

DriveCard::DriveCard (juce::AudioProcessorValueTreeState& state, LanternAudioProcessor& processor,
                      matrix::RoutingRegistry& routing)
    : wicker::widgets::BypassablePanel (driveCardSpec().title),
      model (std::make_unique<Model> (processor)),
      parameters (state)
{
    applyHierarchyTier (*this, 1);

    const auto spec = model->describe();

    thumbnail = std::make_unique<DriveThumbnail> (parameters);
    addAndMakeVisible (*thumbnail);
    registerBypassable (*thumbnail);

    enableChip = std::make_unique<wicker::widgets::BypassToggleChip> (parameters, spec.mixParameterId, "Drive enable", "Enable drive.");
    addAndMakeVisible (*enableChip);
    adoptEnableControl (enableChip.get(), 22);

    // The chip can report a change after the card is deleted, so the callback holds a weak
    // reference and does nothing once the card is gone.
    juce::Component::SafePointer<DriveCard> safe (this);
    enableChip->onStateChanged = [safe] (bool on)
    {
        if (auto* card = safe.getComponent())
            card->setSectionEnabled (on);
    };
    // Brings the section's enabled state in line with the chip at construction, since the callback
    // only covers later changes.
    setSectionEnabled (enableChip->getToggleState());

    // Shared attach step: it returns the attachment so the caller owns it, and the section title
    // is captured by value as the routing section name.
    auto attachKnob = [this, &processor, &routing, section = spec.title] (wicker::widgets::Knob& knob, const juce::String& id,
                                                                          bool routable)
    {
        addAndMakeVisible (knob);
        registerBypassable (knob);
        auto attachment = std::make_unique<wicker::widgets::SliderAttachment> (parameters, id, knob);

        // Only AMOUNT and the hidden feedback knob pass true; mode and mix are bound but stay out
        // of routing.
        if (routable)
            matrix::wireKnob (routing, knob, processor, id, modDestinationIndexFor (id), section);

        return attachment;
    };

    // Amount prints as a signed value to one decimal with a dB suffix.
    amountKnob = makeCompactKnob (spec.amountLabel, [] (double v) { return formatSignedValue (v, 1, false, false, false) + " dB"; },
                                  "Drive amount");
    amountAttachment = attachKnob (*amountKnob, spec.amountParameterId, true);

    modeKnob = makeCompactKnob (spec.modeLabel, modeText, "Drive mode", choiceDetents (driveModeTable));
    modeAttachment = attachKnob (*modeKnob, spec.modeParameterId, false);

    mixKnob = makeCompactKnob (spec.mixLabel, drivePercentText, "Drive mix");
    mixAttachment = attachKnob (*mixKnob, spec.mixParameterId, false);
    // Hidden after attaching, so the parameter stays bound while resized never gives this knob
    // bounds.
    mixKnob->setVisible (false);

    feedbackKnob = makeCompactKnob ("FDBK", drivePercentText, "Drive feedback");
    feedbackAttachment = attachKnob (*feedbackKnob, "feedbackAmount", true);
    feedbackKnob->setVisible (false);
}

DriveCard::~DriveCard()
{
    // Attachments go first because each was built on one of the knobs reset below.
    feedbackAttachment.reset();
    mixAttachment.reset();
    modeAttachment.reset();
    amountAttachment.reset();
    feedbackKnob.reset();
    mixKnob.reset();
    modeKnob.reset();
    amountKnob.reset();
    enableChip.reset();
    thumbnail.reset();
    model.reset();
}

void DriveCard::paint (juce::Graphics& g)
{
    wicker::widgets::SectionFrame::paint (g);
}

void DriveCard::resized()
{
    wicker::widgets::BypassablePanel::resized();

    const auto b = getLocalBounds();

    // An empty card gives the title empty bounds rather than a negative size.
    if (b.isEmpty())
    {
        sectionTitle().setBounds ({});
    }
    else
    {
        const auto top = juce::jmin (8, b.getHeight());
        // Title sits 8 px down and 20 px in from each side, narrowed by the header reserve and at
        // most 22 px tall; every extent is clamped at zero so a tiny card cannot produce negative
        // sizes.
        sectionTitle().setBounds (b.getX() + 20, b.getY() + top,
                                  juce::jmax (0, juce::jmax (0, b.getWidth() - 40) - headerReserve()),
                                  juce::jmax (0, juce::jmin (22, b.getHeight() - top)));
    }

    // The panel lays out while the chip is adopted, before the knobs exist.
    if (thumbnail != nullptr)
        thumbnail->setBounds (16, 62, 172, 126);
    if (modeKnob != nullptr)
        modeKnob->setBounds (26, 216, 44, 96);
    if (amountKnob != nullptr)
        amountKnob->setBounds (134, 216, 44, 96);
}
} // namespace lantern::ui::widgets
