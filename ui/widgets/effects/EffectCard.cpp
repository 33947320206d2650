/*
 * Builds an effect card from its definition: an enable chip, one stacked field box per choice
 * parameter, and a row of compact knobs. Each knob is bound to its parameter through an
 * attachment, and routable knobs are also wired into the modulation routing. The index accessors
 * return null, an empty id or false for an out-of-range index. resized lays out a 38 px header
 * strip, an optional choice row and a centred knob row inside a 16 px margin.
 */
#include "ui/widgets/effects/EffectCard.h"

#include "processor/ChoiceLists.h"
#include "processor/LanternAudioProcessor.h"
#include "ui/ValueText.h"
#include "ui/matrix/ControlRouting.h"

namespace lantern::ui::widgets
{
namespace effect_text
{
juce::String percent (double v)
{
    return formatPercent (v, 1);
}

juce::String frequency (double v)
{
    // The magnitude decides the unit, and it is tested before rounding. So 999.6 still prints as
    // "1000 Hz".
    if (std::abs (v) < 1000.0)
        return juce::String (juce::roundToInt (v)) + " Hz";

    // One decimal: 2500 prints as "2.5 kHz".
    return juce::String (v / 1000.0, 1) + " kHz";
}

juce::String wholeHz (double v)
{
    return juce::String (juce::roundToInt (v)) + " Hz";
}

juce::String time (double v)
{
    if (v < 100.0)
        return juce::String (juce::roundToInt (v)) + " ms";

    // Two decimals in seconds: 250 prints as "0.25 s".
    return juce::String (v * 0.001, 2) + " s";
}

juce::String wholeMs (double v)
{
    return juce::String (juce::roundToInt (v)) + " ms";
}

juce::String decibel (double v)
{
    return formatSignedValue (v, 1, false, false, false) + " dB";
}
} // namespace effect_text

std::unique_ptr<wicker::widgets::Knob> makeCardKnob (juce::String label, std::function<juce::String (double)> formatter,
                                                      wicker::widgets::Knob::Size size, bool bipolar, bool modulated)
{
    auto knob = std::make_unique<wicker::widgets::Knob> (size, bipolar, modulated);
    knob->setLabel (label);

    // An empty formatter is never installed.
    if (formatter)
        knob->setValueFormatter (std::move (formatter));

    return knob;
}

EffectCard::EffectCard (EffectCardDefinition cardDefinition, juce::AudioProcessorValueTreeState& state, LanternAudioProcessor& processor,
                        matrix::RoutingRegistry& routing)
    : wicker::widgets::BypassablePanel (cardDefinition.title),
      definition (std::move (cardDefinition)),
      parameters (state)
{
    // A switched-off card stays readable: its texts are held to a disabled control's 3:1 in the
    // light appearance too, where the library's 0.42 leaves them below 2:1.
    setDisabledAlpha (offAlpha);
    // The chip is kept in enableChip so getChip can return it and the destructor can release it
    // after the other controls.
    enableChip = installEnableControl (parameters, definition.enableId, definition.enableName, definition.enableTooltip, 22);

    for (const auto& choice : definition.choices)
    {
        auto dropdown = std::make_unique<wicker::widgets::ChoiceDropdown> (parameters, choice.parameterId, choice.name);
        dropdown->setJustification (juce::Justification::centredLeft);
        dropdown->setCompact (true);
        dropdowns.push_back (std::move (dropdown));
    }

    // Only the boxes are added as children and registered for bypass dimming. Each box is handed
    // the dropdown at the same index as its control.
    for (size_t i = 0; i < definition.choices.size(); ++i)
    {
        auto box = std::make_unique<wicker::widgets::FieldBox> (definition.choices[i].caption);
        box->setStacked (true);
        box->setControl (dropdowns[i].get());
        dropdowns[i]->getComboBox().setTooltip (definition.choices[i].tooltip);
        addAndMakeVisible (*box);
        registerBypassable (*box);
        fieldBoxes.push_back (std::move (box));
    }

    for (const auto& k : definition.knobs)
    {
        // Card knobs are never built as modulated knobs. Routing is wired separately below.
        auto knob = makeCardKnob (k.label, k.format, wicker::widgets::Knob::Size::compact, k.bipolar, false);
        knob->setTooltip (k.tooltip);
        knobs.push_back (std::move (knob));
    }

    for (auto& knob : knobs)
        addAndMakeVisible (*knob);

    for (auto& knob : knobs)
        registerBypassable (*knob);

    // definition.knobs and knobs were filled in the same order, so index i names the same
    // parameter in both.
    for (size_t i = 0; i < knobs.size(); ++i)
        attachments.push_back (std::make_unique<wicker::widgets::SliderAttachment> (
            parameters, definition.knobs[i].parameterId, *knobs[i]));

    // Only voice-rack amounts that the engine modulates are routable; master-rack knobs never are.
    for (size_t i = 0; i < knobs.size(); ++i)
        if (definition.knobs[i].routable)
            matrix::wireKnob (routing, *knobs[i], processor, definition.knobs[i].parameterId,
                              modDestinationIndexFor (definition.knobs[i].parameterId), definition.title);
}

EffectCard::~EffectCard()
{
    // Attachments go before the knobs they bind. Field boxes go before the dropdowns they hold as
    // controls. The chip goes last.
    attachments.clear();
    knobs.clear();
    fieldBoxes.clear();
    dropdowns.clear();
    enableChip.reset();
}

wicker::widgets::Knob* EffectCard::getKnob (int index) const
{
    return juce::isPositiveAndBelow (index, (int) knobs.size()) ? knobs[(size_t) index].get() : nullptr;
}

const juce::String& EffectCard::getKnobParameterId (int index) const
{
    // Returns a reference, so the out-of-range case points at a function-local static empty string
    // rather than a temporary.
    static const juce::String none;
    return juce::isPositiveAndBelow (index, (int) definition.knobs.size()) ? definition.knobs[(size_t) index].parameterId : none;
}

bool EffectCard::isKnobRoutable (int index) const
{
    return juce::isPositiveAndBelow (index, (int) definition.knobs.size()) && definition.knobs[(size_t) index].routable;
}

int EffectCard::findKnob (const juce::String& parameterId) const
{
    for (size_t i = 0; i < definition.knobs.size(); ++i)
        if (definition.knobs[i].parameterId == parameterId)
            return (int) i;

    return -1;
}

juce::String EffectCard::knobValueText (int index, double v) const
{
    // Empty text for an out-of-range index or a knob defined without a formatter.
    if (! juce::isPositiveAndBelow (index, (int) definition.knobs.size()) || ! definition.knobs[(size_t) index].format)
        return {};

    return definition.knobs[(size_t) index].format (v);
}

wicker::widgets::ChoiceDropdown* EffectCard::getDropdown (int index) const
{
    return juce::isPositiveAndBelow (index, (int) dropdowns.size()) ? dropdowns[(size_t) index].get() : nullptr;
}

wicker::widgets::FieldBox* EffectCard::getFieldBox (int index) const
{
    return juce::isPositiveAndBelow (index, (int) fieldBoxes.size()) ? fieldBoxes[(size_t) index].get() : nullptr;
}

void EffectCard::paint (juce::Graphics& g)
{
    // SectionFrame::paint is called by qualified name, not through the direct base
    // BypassablePanel.
    wicker::widgets::SectionFrame::paint (g);
}

void EffectCard::layOutChoiceRow (juce::Rectangle<int> row, juce::Rectangle<int> content)
{
    // fullWidth gives every box the whole row. The reserved style places nothing and falls through
    // to the return below.
    if (definition.choiceRow == EffectCardDefinition::ChoiceRow::fullWidth)
    {
        for (auto& box : fieldBoxes)
            box->setBounds (row);
        return;
    }

    if (definition.choiceRow != EffectCardDefinition::ChoiceRow::threeAcross)
        return;

    // For content at x 16, 400 wide, the block is 304 wide from x 64 to 368, and the boxes sit at
    // 64, 168 and 272. For content 250 wide, the third box at x 224 is clipped to 42 px.
    const auto blockWidth = juce::jmin (304, content.getWidth());
    const auto blockX = content.getX() + (content.getWidth() - blockWidth) / 2;
    const auto blockRight = blockX + blockWidth;
    constexpr int boxWidth = 96;

    for (size_t i = 0; i < fieldBoxes.size(); ++i)
    {
        const auto x = blockX + (int) i * (boxWidth + gap);
        fieldBoxes[i]->setBounds (x, row.getY(), juce::jlimit (0, boxWidth, blockRight - x), row.getHeight());
    }
}

void EffectCard::resized()
{
    wicker::widgets::BypassablePanel::resized();

    // A card without knobs keeps only the panel's own layout and places no choice fields either.
    if (knobs.empty())
        return;

    // The margin is clamped at zero, so a tiny card gets an empty content area.
    const juce::Rectangle<int> content (16, 16, juce::jmax (0, getWidth() - 32), juce::jmax (0, getHeight() - 32));
    auto area = content;
    area.removeFromTop (juce::jmin (38, area.getHeight()));

    // A reserved row takes the same 66 + 12 px as a filled one, which keeps the knob row level
    // with neighbouring cards.
    if (definition.choiceRow != EffectCardDefinition::ChoiceRow::none)
    {
        layOutChoiceRow (area.removeFromTop (juce::jmin (66, area.getHeight())), content);
        area.removeFromTop (juce::jmin (12, area.getHeight()));
    }

    // A short card keeps the whole knob height and splits the overlap between top and bottom.
    auto rowY = area.getY();
    // With 80 px left for a 96 px knob, the row moves up 8 px and overhangs by 8 px above and
    // below.
    if (area.getHeight() < knobHeight)
        rowY -= (knobHeight - area.getHeight()) / 2;

    const auto blockWidth = juce::jmin (content.getWidth(), definition.knobBlockWidth);
    const auto blockX = content.getX() + (content.getWidth() - blockWidth) / 2;
    const auto blockRight = blockX + blockWidth;

    // Knobs step by 52 px. A knob starting at or past blockRight gets width 0 through jlimit.
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto x = blockX + (int) i * (knobWidth + gap);
        knobs[i]->setBounds (x, rowY, juce::jlimit (0, knobWidth, blockRight - x), knobHeight);
    }
}
} // namespace lantern::ui::widgets
