/*
 * One matrix slot row: a source chip that opens a source menu, a dropdown for Target 1's
 * destination, a depth bar that writes a magnitude, mode and curve segment controls, and a clear
 * button. Any change to the slot's parameters runs refreshFromParameters and updateDepthBar, which
 * restyle the row for its empty, partial or active state. HoverRelay receives mouse events from
 * the row and all its children to track hover, select the slot and report the destination.
 * FocusRelay watches desktop focus so that focusing the source chip or the destination dropdown
 * selects the slot. The static slotState and slotHasContent classify any slot and are also used by
 * the page and the inspector.
 */
#include "ui/widgets/matrix/RoutingRow.h"

#include "ui/IconSet.h"
#include "ui/matrix/ModulationRoutes.h"
#include "ui/matrix/ModulationSources.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Palette.h"
#include "ui/theme/SurfacePainter.h"
#include "ui/widgets/matrix/MatrixColumnLayout.h"
#include "wicker/theme/Contrast.h"
#include "wicker/typography/TextRecorder.h"
#include "wicker/typography/Typography.h"
#include "wicker/widgets/ChoiceMenu.h"

#include <algorithm>

namespace lantern::ui::widgets
{
namespace
{
constexpr int numTargets = 8;
// Depths whose magnitude is at or below this count as zero.
constexpr float silentMagnitude = 0.0001f;

// For example, ("matrix", 3, "Mode") gives "matrix3Mode".
juce::String slotId (const char* stem, int slot, const char* suffix)
{
    return juce::String (stem) + juce::String (slot) + suffix;
}

int indexOf (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    // A negative result, for instance from a missing parameter, is clamped to 0, so it counts as
    // "nothing chosen".
    return juce::jmax (0, choiceParameterIndex (state, id));
}

float rawValue (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    auto* raw = state.getRawParameterValue (id);
    // A missing parameter reads as 0.
    return raw != nullptr ? raw->load() : 0.0f;
}

struct TargetScan
{
    bool anyDestination = false, anyDepth = false, anyComplete = false;
};

TargetScan scanTargets (juce::AudioProcessorValueTreeState& state, int slot)
{
    TargetScan scan;

    for (int t = 1; t <= numTargets; ++t)
    {
        const bool hasDestination = indexOf (state, targetDestParamId (slot, t)) > 0;
        const bool hasDepth = std::abs (rawValue (state, targetDepthParamId (slot, t))) > silentMagnitude;
        scan.anyDestination = scan.anyDestination || hasDestination;
        scan.anyDepth = scan.anyDepth || hasDepth;
        // A route is complete only when one target has both a destination and a depth. A
        // destination on target 2 and a depth on target 5 set the other two flags, but not this
        // one.
        scan.anyComplete = scan.anyComplete || (hasDestination && hasDepth);
    }

    return scan;
}

juce::Rectangle<int> centredIn (juce::Rectangle<int> column, int maxWidth)
{
    // The control is at most maxWidth wide and 44 px tall, centred in its column. In an 88 px row
    // that leaves 22 px above and below.
    return column.withSizeKeepingCentre (juce::jmin (maxWidth, column.getWidth()), juce::jmin (44, column.getHeight()));
}
} // namespace

class RoutingRow::HoverRelay : public juce::MouseListener
{
public:
    explicit HoverRelay (RoutingRow& r) : row (r) {}
    ~HoverRelay() override = default;

    // The relay is attached for nested children, so moves over any control also count as hovering
    // the row.
    void mouseMove (const juce::MouseEvent&) override { enter(); }
    void mouseEnter (const juce::MouseEvent&) override { enter(); }

    void mouseExit (const juce::MouseEvent& e) override
    {
        // Moving from the row onto one of its children (or back) is no exit.
        if (row.getLocalBounds().contains (e.getEventRelativeTo (&row).getPosition()))
            return;

        row.setHovered (false);
    }

    void mouseDown (const juce::MouseEvent&) override
    {
        // A click anywhere in the row, child controls included, selects the slot and then reports
        // its destination.
        if (row.onSelect != nullptr)
            row.onSelect();

        row.reportDestination();
    }

private:
    void enter()
    {
        row.setHovered (true);
        row.reportDestination();
    }

    RoutingRow& row;
};

class RoutingRow::FocusRelay : public juce::FocusChangeListener
{
public:
    // Registered with the desktop for its whole lifetime. The row owns the relay, so the relay
    // never outlives the row it refers to.
    explicit FocusRelay (RoutingRow& r) : row (r) { juce::Desktop::getInstance().addFocusChangeListener (this); }
    ~FocusRelay() override { juce::Desktop::getInstance().removeFocusChangeListener (this); }

    // Only the controls that choose what the slot routes select it; depth, mode, curve and clear
    // are edited in place.
    void globalFocusChanged (juce::Component* focused) override
    {
        if (focused == nullptr || row.onSelect == nullptr)
            return;

        // True for the component itself or any descendant of it, such as the combo box inside the
        // dropdown.
        auto within = [focused] (juce::Component* c) { return c != nullptr && (c == focused || c->isParentOf (focused)); };

        if (within (row.sourceChip.get()) || within (row.destinationDropdown.get()))
            row.onSelect();
    }

private:
    RoutingRow& row;
};

RoutingRow::RoutingRow (juce::AudioProcessorValueTreeState& stateToUse, int slotNumber)
    : valueTreeState (stateToUse),
      slot (slotNumber),
      slotText (juce::String (slotNumber)),
      clearButton ("Clear modulation slot", iconDrawable (IconId::close, 16)),
      accentColour (palette::accentPrimary)
{
    // Placeholder text until refreshFromParameters shows the real source at the end of the
    // constructor.
    sourceChip = std::make_unique<SourceChip> ("off", "OFF");
    // Dragging stays off; refreshFromParameters sets this again after each setSource.
    sourceChip->setDraggable (false);
    sourceChip->setOnActivate ([this] { showSourceMenu(); });
    addAndMakeVisible (*sourceChip);

    // Bound to Target 1's destination only; the other seven targets have no control in the row.
    destinationDropdown = std::make_unique<wicker::widgets::ChoiceDropdown> (valueTreeState, targetDestParamId (slot, 1),
                                                                             "Modulation destination");
    destinationDropdown->getComboBox().setTooltip ("Mod destination");
    addAndMakeVisible (*destinationDropdown);

    const auto depthId = targetDepthParamId (slot, 1);
    depthBar.setTooltip ("Mod depth");
    depthBar.setEditable (true);
    // onDragStart and onDragEnd bracket the value changes in one change gesture, so the host sees
    // a single edit per drag.
    depthBar.onDragStart = [this, depthId]
    {
        if (auto* p = valueTreeState.getParameter (depthId))
            p->beginChangeGesture();
    };
    // The row edits a magnitude: the sign of a depth is set in routing mode.
    depthBar.onValueChange = [this, depthId] (float x)
    {
        if (auto* p = valueTreeState.getParameter (depthId))
            p->setValueNotifyingHost (p->convertTo0to1 (std::abs (x)));
    };
    depthBar.onDragEnd = [this, depthId]
    {
        if (auto* p = valueTreeState.getParameter (depthId))
            p->endChangeGesture();
    };
    addAndMakeVisible (depthBar);

    auto makeSegments = [this] (const juce::String& id, juce::StringArray labels, juce::StringArray tips)
        -> std::unique_ptr<wicker::widgets::SegmentedControl>
    {
        // A missing or non-choice parameter gives no control; resized and refreshFromParameters
        // check for null.
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (valueTreeState.getParameter (id));

        if (choice == nullptr)
            return {};

        auto control = std::make_unique<wicker::widgets::SegmentedControl> (*choice, labels);

        // Tooltips go only to cells that have a matching tip; extra cells or tips are ignored.
        for (size_t i = 0; i < control->getCells().size() && (int) i < tips.size(); ++i)
            control->getCells()[i]->setTooltip (tips[(int) i]);

        addAndMakeVisible (*control);
        return control;
    };

    modeControl = makeSegments (parameterId ("matrix", "Mode"), { "+", "-", juce::String (juce::CharPointer_UTF8 ("\xc2\xb1")), "ABS" },
                                { "Increase only", "Decrease only", "Bidirectional", "Absolute value" });
    curveControl = makeSegments (parameterId ("matrix", "Curve"), { "LIN", "EXP" }, { "Linear response", "Exponential response" });

    clearButton.setTitle ("Clear modulation slot");
    clearButton.setTooltip ("Clear modulation slot");
    clearButton.setHelpText ("Remove the source, destination, and amount from this slot.");
    clearButton.onClick = [this] { clearSlot(); };
    addAndMakeVisible (clearButton);

    // The slot's source, mode and curve plus all eight destinations and depths: 19 ids, matching
    // the ones clearSlot resets.
    juce::StringArray ids { slotSourceParamId (slot), parameterId ("matrix", "Mode"), parameterId ("matrix", "Curve") };

    for (int t = 1; t <= numTargets; ++t)
    {
        ids.add (targetDestParamId (slot, t));
        ids.add (targetDepthParamId (slot, t));
    }

    parameterListener = wicker::widgets::AsyncParamListener::forComponent (valueTreeState, ids, *this, [] (RoutingRow& r)
                                                                           {
                                                                               r.refreshFromParameters();
                                                                               r.updateDepthBar();
                                                                           });

    hoverRelay = std::make_unique<HoverRelay> (*this);
    // true means events from all nested children reach the relay as well.
    addMouseListener (hoverRelay.get(), true);
    focusRelay = std::make_unique<FocusRelay> (*this);

    // The default height matches the page's 88 px row height.
    setSize (704, 88);
    refreshFromParameters();
    updateDepthBar();
}

RoutingRow::~RoutingRow()
{
    // Detached before the member unique_ptr destroys the relay.
    removeMouseListener (hoverRelay.get());
}

juce::String RoutingRow::parameterId (const juce::String& stem, const juce::String& suffix) const
{
    // For slot 3, ("matrix", "Curve") gives "matrix3Curve".
    return stem + slotText + suffix;
}

int RoutingRow::choiceIndex (const juce::String& id) const
{
    return indexOf (valueTreeState, id);
}

int RoutingRow::slotState (juce::AudioProcessorValueTreeState& state, int slot)
{
    slot = juce::jlimit (1, 8, slot);
    const auto scan = scanTargets (state, slot);

    // Without a source, any destination or depth makes the slot partial, and nothing at all makes
    // it empty. With a source, the slot is active only if some target is complete; otherwise it is
    // partial.
    if (indexOf (state, slotSourceParamId (slot)) < 1)
        return scan.anyDestination || scan.anyDepth ? partial : empty;

    return scan.anyComplete ? active : partial;
}

bool RoutingRow::slotHasContent (juce::AudioProcessorValueTreeState& state, int slot)
{
    slot = juce::jlimit (1, 8, slot);

    // Broader than slotState: a slot whose only setting is a mode index of 1 has content, so the
    // clear button shows, while the slot's state is still empty.
    if (indexOf (state, slotSourceParamId (slot)) >= 1 || indexOf (state, slotId ("matrix", slot, "Mode")) >= 1
        || indexOf (state, slotId ("matrix", slot, "Curve")) >= 1)
        return true;

    const auto scan = scanTargets (state, slot);
    return scan.anyDestination || scan.anyDepth;
}

void RoutingRow::setSelected (bool shouldBeSelected)
{
    // Repaints only on an actual change.
    if (selected == shouldBeSelected)
        return;

    selected = shouldBeSelected;
    repaint();
}

void RoutingRow::refreshFromParameters()
{
    const int src = choiceIndex (slotSourceParamId (slot));
    // The index is clamped into the source table, so an out-of-range index shows the first or last
    // entry instead of reading past the end.
    const auto& source = matrix::modulationSources[(size_t) juce::jlimit (0, matrix::numModulationSources - 1, src)];

    // The third argument is true when the source index is 0, which is the off entry.
    sourceChip->setSource (source.id, source.shortLabel, src == 0);
    sourceChip->setDraggable (false);

    state = slotState (valueTreeState, slot);
    isActive = state == active;
    contentPresent = slotHasContent (valueTreeState, slot);
    accentColour = src != 0 ? matrix::sourceColour (source.index) : palette::textDisabled;

    // Quiet means inactive with mode and curve both at their first choice, which gives the
    // segments a slightly lower alpha.
    const bool quiet = ! isActive && choiceIndex (parameterId ("matrix", "Mode")) == 0
                       && choiceIndex (parameterId ("matrix", "Curve")) == 0;

    // An inactive row stays dimmed, but its texts (the empty chip, the "OFF" destination, the mode
    // and curve segments, all in muted captions at their faintest) keep a disabled control's 3:1
    // as drawn: each dims as far as the theme allows, and no further.
    // The texts lie on the row and on their controls' own surfaces (down to the foot of a choice's
    // gradient); each is judged where it reads worst.
    const auto choiceShade = wicker::theme::current().surface (wicker::theme::SurfaceRole::controlChoice).bottomShade;
    // Active rows stay fully opaque. Otherwise the wanted alpha is raised, never lowered, to the
    // largest alpha that readableAlpha returns over the three surfaces.
    const auto dim = [this, choiceShade] (float wanted)
    {
        if (isActive)
            return 1.0f;

        auto alpha = wanted;

        for (auto surface : { palette::bgSurface, palette::bgSurface2, palette::bgSurface2.darker (choiceShade) })
        {
            // For empty rows each surface is first blended toward the ground by the veil alpha
            // that paint lays over them.
            if (state == empty)
                surface = surface.interpolatedWith (palette::bgGround, emptyVeilAlpha);

            alpha = std::max (alpha, wicker::theme::contrast::readableAlpha (palette::textTertiary, surface, wanted,
                                                                            wicker::theme::contrast::minimumNonTextContrast));
        }

        return alpha;
    };

    sourceChip->setAlpha (dim (state == partial ? 0.86f : 0.72f));
    // The depth bar is both hidden and transparent unless the slot is active.
    depthBar.setVisible (isActive);
    depthBar.setAlpha (isActive ? 1.0f : 0.0f);
    destinationDropdown->setAlpha (dim (state == partial ? 0.76f : 0.68f));

    for (auto* control : { modeControl.get(), curveControl.get() })
        if (control != nullptr)
            control->setAlpha (dim (quiet ? 0.8f : 0.84f));

    // The clear button is enabled and visible only when slotHasContent finds something to clear.
    clearButton.setEnabled (contentPresent);
    clearButton.setVisible (contentPresent);
    clearButton.setAlpha (clearButtonRestingAlpha());

    repaint();
}

float RoutingRow::clearButtonRestingAlpha() const
{
    if (! contentPresent)
        return 0.0f;

    // Resting alpha: 0.88 for active, 0.42 for empty with content, and 0.62 for partial.
    return isActive ? 0.88f : state == empty ? 0.42f : 0.62f;
}

void RoutingRow::updateDepthBar()
{
    // Shows the magnitude of Target 1's depth; a missing parameter leaves the bar as it was.
    if (auto* raw = valueTreeState.getRawParameterValue (targetDepthParamId (slot, 1)))
        depthBar.setValue (std::abs (raw->load()));
}

juce::PopupMenu RoutingRow::sourceMenu()
{
    juce::StringArray labels;

    // One label per entry of the source table, in table order.
    for (const auto& source : matrix::modulationSources)
        labels.add (source.displayName);

    juce::PopupMenu menu;
    wicker::apvts::populateChoiceMenu (menu, valueTreeState, slotSourceParamId (slot), labels);
    return menu;
}

void RoutingRow::showSourceMenu()
{
    // Without a source parameter there is neither a menu nor a selection.
    if (valueTreeState.getParameter (slotSourceParamId (slot)) == nullptr)
        return;

    if (onSelect != nullptr)
        onSelect();

    auto menu = sourceMenu();
    menu.setLookAndFeel (&getLookAndFeel());
    // Opens asynchronously below the chip, at least as wide as the chip, in a single column.
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (sourceChip.get())
                            .withMinimumWidth (sourceChip->getWidth())
                            .withMaximumNumColumns (1));
}

void RoutingRow::clearSlot()
{
    // Nothing is written when the slot has no content.
    if (! contentPresent)
        return;

    // Each write goes through the parameters, so the listener refreshes the row afterwards and the
    // page recounts its routes.
    for (const auto& id : { slotSourceParamId (slot), parameterId ("matrix", "Mode"), parameterId ("matrix", "Curve") })
        setParameterValue (valueTreeState, id, 0.0f);

    for (int t = 1; t <= numTargets; ++t)
    {
        setParameterValue (valueTreeState, targetDestParamId (slot, t), 0.0f);
        setParameterValue (valueTreeState, targetDepthParamId (slot, t), 0.0f);
    }
}

void RoutingRow::reportDestination()
{
    // Reports Target 1's destination index, or 0 when none is chosen.
    if (onHighlightDestination != nullptr)
        onHighlightDestination (choiceIndex (targetDestParamId (slot, 1)));
}

void RoutingRow::setHovered (bool shouldBeHovered)
{
    if (hovered == shouldBeHovered)
        return;

    hovered = shouldBeHovered;

    // When hovered, active rows go fully opaque and others 0.72. Leaving the hover restores 0.88
    // or 0.62.
    if (hovered)
        clearButton.setAlpha (contentPresent ? (isActive ? 1.0f : 0.72f) : 0.0f);
    else
        clearButton.setAlpha (contentPresent ? (isActive ? 0.88f : 0.62f) : 0.0f);

    repaint();
}

void RoutingRow::resized()
{
    // The same column layout the page uses for its headers.
    const auto columns = matrixColumnLayout (getLocalBounds());

    sourceChip->setBounds (centredIn (columns.source, 96));
    destinationDropdown->setBounds (centredIn (columns.destination, 148));
    clearButton.setBounds (centredIn (columns.clear, 44));

    if (curveControl != nullptr)
        curveControl->setBounds (centredIn (columns.curve, 88));

    if (modeControl != nullptr)
        modeControl->setBounds (centredIn (columns.mode, 152));

    const int w = juce::jmax (0, columns.depth.getWidth());
    // The depth bar takes the whole width of the depth column, up to 44 px tall.
    depthBar.setBounds (centredIn (columns.depth, w));
    depthBar.setShowValueText (w > 147);
    // Track widths: a 200 px column shows the value text with a 148 px track, a 120 px column gets
    // a 120 px track without text, and any column narrower than 97 px still gets a 96 px track.
    depthBar.setTrackWidth (w < 97 ? 96 : w < 148 ? w : w - 52);
}

void RoutingRow::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const auto columns = matrixColumnLayout (getLocalBounds());

    SurfaceState surface;
    surface.hovered = hovered;
    surface.selected = selected;
    surface.active = isActive;
    surface.enabled = true;
    surface.dimmed = state == empty;
    surface.warning = state == partial;
    surface.variant = (int) SurfaceVariant::row;
    // The shared surface painter draws the base; the veil, tint, strip and outlines below are
    // layered on top of it.
    paintSurface (g, b, surface);

    if (state == empty)
    {
        // The same veil alpha that dim blends into its contrast surfaces, so the text alphas are
        // judged on what is actually drawn.
        g.setColour (palette::bgGround.withAlpha (emptyVeilAlpha));
        g.fillRoundedRectangle (b.reduced (1.0f), 2.0f);
    }
    else if (state == partial)
    {
        g.setColour (palette::semanticWarn.withAlpha (hovered ? 0.10f : 0.06f));
        g.fillRoundedRectangle (b.reduced (1.0f), 2.0f);
    }

    if (state != empty)
    {
        // A 3 px strip on the left edge: the source colour for active rows and the warning colour
        // for partial rows, brighter when hovered.
        const auto strip = juce::Rectangle<float> (b.getX(), b.getY() + 1.0f, 3.0f, juce::jmax (0.0f, b.getHeight() - 2.0f));
        const auto colour = isActive ? accentColour.withAlpha (hovered ? 0.95f : 0.72f)
                                     : palette::semanticWarn.withAlpha (hovered ? 0.58f : 0.38f);
        g.setColour (colour);
        g.fillRoundedRectangle (strip, 2.0f);
    }

    if (isActive || selected)
    {
        // A 1 px connector at the row's centre between the source and destination columns. Its
        // alpha is 0.42 when active and selected, 0.26 when only active, and 0.16 when only
        // selected.
        const float alpha = isActive ? (selected ? 0.42f : 0.26f) : 0.16f;
        const auto y = b.getCentreY();
        g.setColour (accentColour.withAlpha (alpha));
        g.fillRect (juce::Rectangle<float> ((float) columns.source.getRight(), y - 0.5f,
                                            (float) (columns.destination.getX() - columns.source.getRight()), 1.0f));
    }

    if (selected)
    {
        // A 2 px selection outline whose strength falls from active through partial to empty.
        g.setColour (palette::accentSelection.withAlpha (isActive ? 0.86f : state == partial ? 0.66f : 0.48f));
        g.drawRoundedRectangle (b.reduced (1.0f), 2.0f, 2.0f);
    }

    g.setColour (palette::borderHair.withAlpha (isActive ? 1.0f : state == partial ? 0.62f : 0.34f));
    g.drawRoundedRectangle (b.reduced (0.5f), 2.0f, 1.0f);

    g.setFont (fontForStyle (TextStyle::label));
    // The slot number is drawn padded to two digits, so slot 7 reads "07".
    wicker::typography::drawSingleLine (g, juce::String::formatted ("%02d", slot), columns.slot.toFloat(),
                                        isActive ? palette::textSecondary : state == partial ? palette::textTertiary : palette::textDisabled,
                                        juce::Justification::centredLeft, true, ! isActive);
}

void RoutingRow::themeChanged()
{
    // Re-running the refresh recomputes the dim alphas against the new theme's surfaces and
    // reapplies the accent colour.
    refreshFromParameters();
}
} // namespace lantern::ui::widgets
