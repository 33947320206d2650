/*
 * Builds one macro's line of the assignment table from the processor's parameters, which are
 * identified by names built from the macro and target numbers. The constructor wires the name
 * label, four destination buttons with their depth bars, and the clear button. refresh reads every
 * shown value back. Destination picks run through an asynchronous popup whose actions write the
 * parameter and then refresh the row through a safe pointer. Destination picks, renames and
 * clearing each open an undo step before they write.
 */
#include "ui/widgets/perform/MacroRow.h"

#include "processor/LanternAudioProcessor.h"
#include "ui/IconSet.h"
#include "ui/UndoSteps.h"
#include "ui/UndoableEdits.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Palette.h"
#include "ui/theme/ThemeApplication.h"
#include "ui/widgets/perform/MacroRowColumns.h"

namespace lantern::ui::widgets
{
namespace
{
// The processor's target count per macro; clearing resets all of them, though only the first four
// are shown.
constexpr int numMacroTargets = 8;
constexpr int shownTargets = 4;
// The plain depth written when a silent target gets a destination, and the magnitude below which a
// depth counts as silent.
constexpr float newTargetDepth = 0.5f;
constexpr float silentDepth = 0.001f;
// Caption for index 0 of a destination choice, and the marker refresh uses to dim a button and
// hide its bar.
const juce::String unassigned ("(unassigned)");

// The colours of the macro sources, so that a macro reads the same here as on its chips.
juce::Colour macroColour (int macroIndex)
{
    // Indices outside 0..3 are clamped, so any index above 3 takes the last colour.
    switch (juce::jlimit (0, 3, macroIndex))
    {
        case 0: return palette::accentEmber;
        case 1: return palette::accentModRing;
        case 2: return palette::accentDisplay;
        default: return palette::accentLive;
    }
}

// A single plain-value write with no begin/end gesture. A missing parameter is ignored.
void writeWithoutGesture (juce::RangedAudioParameter* parameter, float plainValue)
{
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}
} // namespace

MacroRow::MacroRow (LanternAudioProcessor& processorToUse, int index)
    : processor (processorToUse),
      macroIndex (index),
      clearButton ("Clear macro routing", iconDrawable (IconId::close, 16))
{
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    // The field's fill and outline are painted by the row from the live palette, and the theme pass
    // recolours the text by its token, so the field follows every theme change.
    nameLabel.getProperties().set (labelTokenProperty, "text.primary");
    nameLabel.setColour (juce::Label::textColourId, palette::textPrimary);
    nameLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    nameLabel.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    nameLabel.setFont (fontForStyle (TextStyle::label));
    nameLabel.setTooltip ("Macro name");
    // The undo step is opened before the rename, so the rename lands in its own step.
    nameLabel.onTextChange = [this]
    {
        UndoSteps::begin (processor.getValueTreeState());
        renameMacro (processor, macroIndex, nameLabel.getText().trim());
    };
    addAndMakeVisible (nameLabel);

    auto& state = processor.getValueTreeState();

    // Parameter ids number targets from 1, and the arrays from 0, hence the k - 1 indices.
    for (int k = 1; k <= shownTargets; ++k)
    {
        auto button = std::make_unique<wicker::widgets::CommandButton> ("", 0);
        button->setIcon (iconDrawable (IconId::chevronDown, 14), 14);
        button->onClick = [this, k] { showDestinationMenu (k - 1); };
        button->setTooltip ("Macro target " + juce::String (k));
        addAndMakeVisible (*button);
        targetButtons[(size_t) k - 1] = std::move (button);

        auto& bar = depthBars[(size_t) k - 1];
        // For macro index 0 and k = 1 this is "macro1Target1Depth".
        const auto depthId = targetId (k, "Depth");
        bar.setTooltip ("Macro target " + juce::String (k) + " depth");
        bar.setEditable (true);
        bar.setShowValueText (false);
        // Each callback looks the parameter up again by id, so a missing parameter makes the drag
        // do nothing. The bar's start, change and end map onto begin, set and end of one host
        // gesture.
        bar.onDragStart = [&state, depthId]
        {
            if (auto* p = state.getParameter (depthId))
                p->beginChangeGesture();
        };
        // Macro depths are signed: a macro can push a destination either way.
        bar.onValueChange = [&state, depthId] (float x)
        {
            if (auto* p = state.getParameter (depthId))
                p->setValueNotifyingHost (p->convertTo0to1 (x));
        };
        bar.onDragEnd = [&state, depthId]
        {
            if (auto* p = state.getParameter (depthId))
                p->endChangeGesture();
        };
        addAndMakeVisible (bar);
    }

    clearButton.setTitle ("Clear macro routing");
    clearButton.setTooltip ("Clear macro routing");
    clearButton.setHelpText ("Remove this macro's destination assignment.");
    clearButton.onClick = [this] { clearMacroRouting(); };
    addAndMakeVisible (clearButton);

    setSize (704, 60);
    refresh();
}

MacroRow::~MacroRow() = default;

juce::String MacroRow::targetId (int target, const char* suffix) const
{
    // The macro number is macroIndex + 1, so ids read "macro<1..4>Target<n><suffix>".
    return "macro" + juce::String (macroIndex + 1) + "Target" + juce::String (target) + suffix;
}

void MacroRow::refresh()
{
    // Label::setText closes an open editor and drops what is being typed, even for the same text:
    // the name is left alone while it is edited.
    if (const auto name = processor.getMacroName (macroIndex); ! nameLabel.isBeingEdited() && nameLabel.getText() != name)
        nameLabel.setText (name, juce::dontSendNotification);

    auto& state = processor.getValueTreeState();

    for (int k = 1; k <= shownTargets; ++k)
    {
        auto caption = unassigned;

        // If the Dest parameter is missing or is not a choice parameter, the caption stays
        // unassigned.
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (targetId (k, "Dest"))))
        {
            const auto d = choice->getIndex();

            // The parameter's choices are lower case; every other caption on the page is in capitals.
            if (d > 0 && d < choice->choices.size())
                caption = choice->choices[d].toUpperCase();
        }

        auto& button = *targetButtons[(size_t) k - 1];
        button.setButtonText (caption);
        // An unassigned target stays clickable but is dimmed, and its depth bar is hidden below.
        button.setAlpha (caption == unassigned ? 0.62f : 1.0f);

        auto& bar = depthBars[(size_t) k - 1];

        // The raw value is the plain, signed depth, which is the range the bar shows.
        if (auto* depth = state.getRawParameterValue (targetId (k, "Depth")))
            bar.setValue (depth->load());

        bar.setVisible (caption != unassigned);
    }

    repaint();
}

juce::PopupMenu MacroRow::destinationMenu (int target)
{
    juce::PopupMenu menu;
    auto& state = processor.getValueTreeState();
    // Target is 0-based here, while ids are 1-based.
    auto* dest = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (targetId (target + 1, "Dest")));

    if (dest == nullptr)
        return menu;

    auto* depth = state.getParameter (targetId (target + 1, "Depth"));
    const int current = dest->getIndex();
    const int count = dest->choices.size();
    // Menu actions run after the menu closes asynchronously, when the row may already be deleted,
    // so they reach it only through this pointer.
    juce::Component::SafePointer<MacroRow> safe (this);

    juce::PopupMenu::Item none (unassigned);
    none.isTicked = current == 0;
    none.action = [&state, dest, safe]
    {
        // These writes carry no gestures, so nothing else starts their undo step.
        UndoSteps::begin (state);
        // Normalised 0 selects choice index 0, which is unassigned.
        dest->setValueNotifyingHost (0.0f);

        if (auto* row = safe.getComponent())
            row->refresh();
    };
    menu.addItem (std::move (none));
    menu.addSeparator();

    for (int i = 1; i < count; ++i)
    {
        // Macro-value destinations are skipped so that a macro cannot be routed to a macro.
        if (dest->choices[i].startsWith ("macro "))
            continue;

        juce::PopupMenu::Item item (dest->choices[i]);
        item.isTicked = i == current;
        item.action = [&state, dest, depth, i, count, safe]
        {
            UndoSteps::begin (state);
            // This maps index i to its normalised position. With count = 5 and i = 2 it writes
            // 0.5, which lands on index 2 of 0..4.
            dest->setValueNotifyingHost ((float) i / (float) (count - 1));

            // A target assigned at depth 0 would do nothing audible; start it where it can be heard.
            if (depth != nullptr && std::abs (depth->convertFrom0to1 (depth->getValue())) < silentDepth)
                writeWithoutGesture (depth, newTargetDepth);

            if (auto* row = safe.getComponent())
                row->refresh();
        };
        menu.addItem (std::move (item));
    }

    return menu;
}

void MacroRow::showDestinationMenu (int target)
{
    auto menu = destinationMenu (target);

    // An empty menu means the destination parameter is absent or not a choice, so nothing is
    // shown.
    if (menu.getNumItems() == 0)
        return;

    // The index is clamped so that an out-of-range target opens the menu at the nearest button.
    if (auto* button = targetButtons[(size_t) juce::jlimit (0, 3, target)].get())
    {
        // The popup takes the button's look and feel, so it matches the table's styling.
        menu.setLookAndFeel (&button->getLookAndFeel());
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (button));
    }
}

void MacroRow::clearMacroRouting()
{
    auto& state = processor.getValueTreeState();
    UndoSteps::begin (state);

    // All eight targets are reset, including the four this row never shows, and every write falls
    // within the single undo step begun above.
    for (int t = 1; t <= numMacroTargets; ++t)
    {
        writeWithoutGesture (state.getParameter (targetId (t, "Dest")), 0.0f);
        writeWithoutGesture (state.getParameter (targetId (t, "Depth")), 0.0f);
    }

    refresh();
}

void MacroRow::resized()
{
    const auto c = macroRowColumns (getLocalBounds());
    nameLabel.setBounds (c.name);
    // Square, so that the icon keeps its 16 px: the icon painter insets by the horizontal slack.
    const auto clearSide = juce::jmin (44, c.clear.getWidth(), c.clear.getHeight());
    clearButton.setBounds (c.clear.withSizeKeepingCentre (clearSide, clearSide));

    for (size_t k = 0; k < (size_t) shownTargets; ++k)
    {
        const auto column = c.targets[k];
        // Each target column gets a band up to 44 px tall, centred vertically. Within it the
        // button takes 22 px, a 4 px gap follows, and the bar takes 18 px, each shrinking when
        // room runs out.
        auto area = column.withSizeKeepingCentre (column.getWidth(), juce::jmin (44, column.getHeight()));
        targetButtons[k]->setBounds (area.removeFromTop (juce::jmin (22, area.getHeight())));
        area.removeFromTop (juce::jmin (4, area.getHeight()));
        depthBars[k].setBounds (area.removeFromTop (juce::jmin (18, area.getHeight())));
        depthBars[k].setShowValueText (false);
        // The bar's track spans the full column width, even though the bar itself is only 18 px
        // tall.
        depthBars[k].setTrackWidth (column.getWidth());
    }
}

void MacroRow::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (palette::bgSurface.withAlpha (0.56f));
    g.fillRoundedRectangle (bounds, 2.0f);
    g.setColour (palette::borderHair.withAlpha (0.64f));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 2.0f, 1.0f);

    // The label's own background and outline are transparent, so the field is drawn here behind
    // it, at whatever bounds resized gave it.
    const auto field = nameLabel.getBounds().toFloat();
    g.setColour (palette::bgSurface2.withAlpha (0.72f));
    g.fillRect (field);
    g.setColour (palette::borderHair.withAlpha (0.72f));
    g.drawRect (field, 1.0f);

    const auto c = macroRowColumns (getLocalBounds());
    g.setFont (fontForStyle (TextStyle::label));
    g.setColour (palette::textSecondary);
    // The badge reads M1 to M4, with the index clamped as in macroColour.
    g.drawText ("M" + juce::String (juce::jlimit (0, 3, macroIndex) + 1), c.badge, juce::Justification::centredLeft, true);

    g.setColour (macroColour (macroIndex));
    g.fillEllipse (c.dot.toFloat().withSizeKeepingCentre (8.0f, 8.0f));
}
} // namespace lantern::ui::widgets
