// Paints the buttons, section chrome, choice controls, bipolar bar, bypass chip, knob row, scrub
// field and source chip in their main states into PNG files under the build folder, for review by eye.

#include "WidgetTestHost.h"
#include "support/Gallery.h"

#include "ui/LookAndFeel.h"
#include "wicker/theme/Theme.h"
#include "wicker/widgets/BipolarBar.h"
#include "wicker/widgets/Buttons.h"
#include "wicker/widgets/BypassablePanel.h"
#include "wicker/widgets/BypassToggleChip.h"
#include "wicker/widgets/ChoiceDropdown.h"
#include "wicker/widgets/ComboBox.h"
#include "wicker/widgets/EmptyState.h"
#include "wicker/widgets/FieldBox.h"
#include "wicker/widgets/Knob.h"
#include "wicker/widgets/KnobRow.h"
#include "wicker/widgets/ScrubField.h"
#include "wicker/widgets/SectionFrame.h"
#include "wicker/widgets/SectionHeader.h"
#include "wicker/widgets/SegmentedControl.h"
#include "wicker/widgets/SourceChip.h"

#include <gtest/gtest.h>

namespace
{
using namespace wicker::widgets;
using wicker::widget_test::GestureHost;
using wicker::widget_test::pump;

using Sheet = lantern::test::GallerySheet;

// Each test ends with this on the file its sheet wrote: the file must exist and be over 1000
// bytes, a floor that an empty or near-empty file fails. The full path is printed with either
// failure.
void expectWritten (const juce::File& file)
{
    EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
    EXPECT_GT (file.getSize(), 1000) << file.getFullPathName();
}

// A ring inset on every side by a fifth of the area's width, so a 16 px wide area gives a 9.6 px
// ring, stroked 1.5 px in whatever colour the widget passes.
const IconPainter circleIcon = [] (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour colour)
{
    g.setColour (colour);
    g.drawEllipse (area.reduced (area.getWidth() * 0.2f), 1.5f);
};

TEST (Gallery2a, ButtonsAndTabs)
{
    Sheet sheet (4, 170, 70);

    // The captions pair tone 0 with plain commands, 1 with "primary" and 2 with "danger".
    // dangerDown and disabled repeat the danger text and tone, so only their state differs from
    // it; iconOnly gets empty text.
    CommandButton standard ("Save", 0), primary ("Load preset", 1), danger ("Delete", 2), dangerDown ("Delete", 2),
        disabled ("Delete", 2), withIcon ("Browse", 0), iconOnly ({}, 0), hovered ("Save", 0);

    for (auto* b : { &standard, &primary, &danger, &dangerDown, &disabled, &withIcon, &iconOnly, &hovered })
        b->setSize (140, 44);

    // setState forces the pressed and hover looks without any mouse input, so one paint shows
    // them.
    dangerDown.setState (juce::Button::buttonDown);
    hovered.setState (juce::Button::buttonOver);
    disabled.setEnabled (false);
    // The same painter at 16 goes on a labelled button and on the empty-text one, giving an icon
    // with and without text.
    withIcon.setIcon (circleIcon, 16);
    iconOnly.setIcon (circleIcon, 16);

    sheet.add (standard, "command");
    sheet.add (hovered, "command hovered");
    sheet.add (primary, "primary");
    sheet.add (danger, "danger");
    sheet.add (dangerDown, "danger pressed");
    sheet.add (disabled, "danger disabled");
    sheet.add (withIcon, "with icon");
    sheet.add (iconOnly, "icon, no text");

    IconButton icon ("Menu", circleIcon), iconHover ("Menu", circleIcon), iconOff ("Menu", circleIcon);

    for (auto* b : { &icon, &iconHover, &iconOff })
        b->setSize (44, 44);

    iconHover.setState (juce::Button::buttonOver);
    iconOff.setEnabled (false);
    sheet.add (icon, "icon button");
    sheet.add (iconHover, "icon hovered");
    sheet.add (iconOff, "icon disabled");

    Tab tab ("Sound"), selected ("Perform"), tabHover ("Pattern"), clear ("Clear");
    // dontSendNotification sets the selected look without running any click or change callbacks.
    selected.setToggleState (true, juce::dontSendNotification);
    tabHover.setState (juce::Button::buttonOver);
    // The caption calls tone 1 on a tab "danger"; here it is combined with the forced hover state.
    clear.setTone (1);
    clear.setState (juce::Button::buttonOver);
    sheet.add (tab, "tab");
    sheet.add (selected, "tab selected");
    sheet.add (tabHover, "tab hovered");
    sheet.add (clear, "tab danger hovered");

    expectWritten (sheet.write ("2a-buttons.png"));
}

// A small bypassable panel whose enable chip binds to the "enabled" parameter of whichever state
// it is given, with one bar registered as bypassable.
struct DelayCard : BypassablePanel
{
    DelayCard (juce::AudioProcessorValueTreeState& state)
        : BypassablePanel ("Delay")
    {
        // installEnableControl hands back ownership of the chip, kept in chip so it lives as long
        // as the card.
        chip = installEnableControl (state, "enabled", "Delay enable", "Turn the delay on or off.", 22);
        addAndMakeVisible (bar);
        registerBypassable (bar);
        bar.setValue (0.35f);
    }

    void resized() override
    {
        // The base layout runs first, then the bar gets fixed 260 x 44 bounds at (20, 40), inside
        // the 320 x 110 size both test cards are given.
        BypassablePanel::resized();
        bar.setBounds (20, 40, 260, 44);
    }

    std::unique_ptr<BypassToggleChip> chip;
    BipolarBar bar;
};

TEST (Gallery2a, SectionChrome)
{
    GestureHost host;
    Sheet sheet (2, 440, 300);

    SectionFrame frame;
    frame.setSize (400, 120);
    frame.setStrokeWidth (1.0f);
    sheet.add (frame, "section frame, 1 px stroke");

    DelayCard on (host.state);
    on.setSize (320, 110);
    sheet.add (on, "bypassable panel enabled");

    // A second host keeps the disabled case apart: its "enabled" parameter is set to 0 before the
    // card is built, so this card's chip starts off while the first card's host is left as it was.
    GestureHost offHost;
    offHost.parameter ("enabled").setValueNotifyingHost (0.0f);
    DelayCard off (offHost.state);
    off.setSize (320, 110);
    sheet.add (off, "bypassable panel disabled");

    SectionHeader header;
    header.setTitle ("Oscillator 1");
    header.setVariant (1);
    header.setTrailingText ("reset");
    // An empty callback, assigned so the header has an action to show for the "action chip"
    // caption.
    header.onAction = [] {};
    header.setSize (400, 60);
    sheet.add (header, "header, variant 1, action chip");

    EmptyState empty;
    empty.setSize (400, 260);
    empty.setIcon (circleIcon);
    empty.setTitle ("No routes yet");
    empty.setMessage ("Drag a source chip onto a knob to route a modulation source to it.");
    empty.setActionText ("Show me");
    sheet.add (empty, "empty state");

    FieldBox stacked ("Rate"), unstacked ("Depth");
    // Both fields use the value-only layout and differ in the second constructor flag; rate shows
    // 4.5 Hz within 0 to 20, depth 0.25 within -1 to 1.
    ScrubField rate (ScrubField::Layout::valueOnly, false), depth (ScrubField::Layout::valueOnly, true);
    rate.setRange (0.0, 20.0);
    rate.setValue (4.5);
    rate.setUnit ("Hz");
    depth.setRange (-1.0, 1.0);
    depth.setValue (0.25);
    stacked.setSize (160, 70);
    stacked.setStacked (true);
    stacked.setControl (&rate);
    unstacked.setSize (160, 100);
    unstacked.setControl (&depth);

    // A bare container puts both boxes in one cell: stacked stays at (0, 0) and unstacked moves to
    // x = 200, each 160 wide inside 400.
    juce::Component boxes;
    boxes.setSize (400, 110);
    boxes.addAndMakeVisible (stacked);
    boxes.addAndMakeVisible (unstacked);
    unstacked.setTopLeftPosition (200, 0);
    sheet.add (boxes, "field boxes: stacked, unstacked");

    expectWritten (sheet.write ("2a-chrome.png"));
}

TEST (Gallery2a, ChoiceControls)
{
    GestureHost host;
    // The LookAndFeel outlives the inner block, so every component using it is destroyed before
    // it, and each is also detached from it before the block ends.
    lantern::ui::LookAndFeel lookAndFeel;
    Sheet sheet (2, 300, 80);

    {
        ChoiceDropdown dropdown (host.state, "shape", "Drive shape");
        dropdown.setLookAndFeel (&lookAndFeel);
        dropdown.setSize (160, 44);
        sheet.add (dropdown, "dropdown");

        HeaderChoice header (host.state, "mode", "Voice mode");
        header.setLookAndFeel (&lookAndFeel);
        header.setSize (header.getIdealWidth(), 30);
        sheet.add (header, "header choice (compact)");

        ChoiceDropdown disabled (host.state, "shape", "Drive shape");
        disabled.setLookAndFeel (&lookAndFeel);
        disabled.setSize (160, 44);
        disabled.setEnabled (false);
        sheet.add (disabled, "dropdown disabled");

        ComboBox plain;
        // Item IDs start at 1, so Soft, Hard and Fold get IDs 1, 2 and 3 before attach binds the
        // box to "shape".
        plain.addItemList ({ "Soft", "Hard", "Fold" }, 1);
        plain.attach (host.state, "shape");
        plain.setSize (160, 44);
        sheet.add (plain, "plain combo box");

        auto& shape = *dynamic_cast<juce::AudioParameterChoice*> (&host.parameter ("shape"));
        // JUCE's choice parameter rounds the normalised value times (count - 1); on a three-choice
        // parameter 0.5 gives index 1, the second, as the caption expects.
        shape.setValueNotifyingHost (0.5f);
        SegmentedControl segments (shape, { "Soft", "Hard", "Fold" });
        pump();
        sheet.add (segments, "segmented, second selected");

        SegmentedControl off (*dynamic_cast<juce::AudioParameterChoice*> (&host.parameter ("mode")), { "Mono", "Legato" });
        off.setEnabled (false);
        sheet.add (off, "segmented disabled");

        expectWritten (sheet.write ("2a-choices.png"));

        // Detaching clears each component's pointer to the shared LookAndFeel before the block's
        // end destroys them.
        dropdown.setLookAndFeel (nullptr);
        header.setLookAndFeel (nullptr);
        disabled.setLookAndFeel (nullptr);
    }
}

TEST (Gallery2a, BarsChipsAndRows)
{
    GestureHost host;
    Sheet sheet (3, 360, 150);

    BipolarBar negative, positive, editable;
    negative.setValue (-0.5f);
    positive.setValue (0.35f);
    editable.setEditable (true);
    editable.setValue (1.0f);
    // mouseEnter is called directly with an event at (10, 10) in the bar's own coordinates, which
    // gives the hovered look without a real mouse.
    editable.mouseEnter (wicker::widget_test::mouseAt (editable, { 10, 10 }));
    sheet.add (negative, "bipolar -50 %");
    sheet.add (positive, "bipolar +35 %");
    sheet.add (editable, "bipolar editable, hovered, +100 %");

    // Three chips bind to "enabled"; off binds to "amount" and is also forced off with
    // setToggleState, while hover and disabled get their looks from setState and setEnabled.
    BypassToggleChip on (host.state, "enabled", "Enable", {}), hover (host.state, "enabled", "Enable", {}),
        off (host.state, "amount", "Enable", {}), disabled (host.state, "enabled", "Enable", {});
    off.setToggleState (false, juce::dontSendNotification);
    hover.setState (juce::Button::buttonOver);
    disabled.setEnabled (false);
    juce::Component chips;
    chips.setSize (200, 30);
    // Chips are placed 40 px apart at y = 4: x is 0, 40, 80 and 120 inside the 200 x 30 container.
    int x = 0;

    for (auto* c : { &on, &hover, &off, &disabled })
    {
        chips.addAndMakeVisible (c);
        c->setTopLeftPosition (x, 4);
        x += 40;
    }

    sheet.add (chips, "bypass chip: on, hovered, off, disabled");

    // Only b differs, in the second constructor flag.
    Knob a (Knob::Size::standard, false, false), b (Knob::Size::standard, true, false), c (Knob::Size::standard, false, false);
    a.setLabel ("Cutoff");
    b.setLabel ("Pan");
    c.setLabel ("Drive");
    a.setValue (0.7);
    b.setValue (0.3);
    c.setValue (0.5);
    KnobRow row (Knob::Size::standard);
    row.setSize (320, 110);
    // The row keeps pointers to a, b and c, which are declared before row and so are destroyed
    // after it.
    row.setKnobs ({ &a, &b, &c });
    sheet.add (row, "knob row, three standard knobs");

    expectWritten (sheet.write ("2a-bars.png"));
}

TEST (Gallery2a, ScrubFieldsAndSourceChips)
{
    Sheet sheet (3, 220, 80);
    // setModulationSummary takes a function that returns the badge text, not the text itself.
    const auto summary = [] { return juce::String::fromUTF8 ("Modulating: LFO 1 \xc2\xb7 +35 %"); };

    // Fields are held by unique_ptr, so the references field returns stay valid when the vector
    // grows and moves its pointers.
    std::vector<std::unique_ptr<ScrubField>> fields;
    // Builds, configures and adds one field, then returns it so a caller can add state. Every
    // field shows 1250 within 20 to 20000 Hz; the formatter prints no decimals, so 1250.0 reads
    // "1250".
    const auto field = [&] (ScrubField::Layout layout, const juce::String& caption) -> ScrubField&
    {
        fields.push_back (std::make_unique<ScrubField> (layout, true));
        auto& f = *fields.back();
        f.setRange (20.0, 20000.0);
        f.setValue (1250.0);
        f.setValueFormatter ([] (double v) { return juce::String (v, 0); });
        f.setUnit ("Hz");
        f.setLabel ("Cutoff");
        sheet.add (f, caption);
        return f;
    };

    field (ScrubField::Layout::valueOnly, "value only");
    field (ScrubField::Layout::labelled, "labelled");
    field (ScrubField::Layout::labelledCompact, "labelled compact");
    field (ScrubField::Layout::stacked, "stacked");
    field (ScrubField::Layout::labelled, "labelled, badge").setModulationSummary (summary, {});

    auto& wide = field (ScrubField::Layout::valueOnly, "value only 200 px, badge");
    // This field is resized to 200 x 22 after it has been added.
    wide.setSize (200, 22);
    wide.setModulationSummary (summary, {});

    auto& routed = field (ScrubField::Layout::labelled, "routing highlight");
    routed.setModulatable (true);
    routed.setRoutingHighlight (true, {});

    auto& hover = field (ScrubField::Layout::labelled, "drop hover");
    hover.setModulatable (true);
    // A drag entering with description "lfo1", no source component and a default position gives
    // the drop-hover look; the field is made modulatable first, as the routed one is.
    hover.itemDragEnter ({ "lfo1", nullptr, {} });

    field (ScrubField::Layout::labelled, "midi learn").setMidiLearnActive (true);
    field (ScrubField::Layout::labelled, "disabled").setEnabled (false);

    // Every chip gets an id and a name here; all but none then get setSource with a colour and a
    // flag that is true only for the chip captioned muted. none keeps only its constructor values,
    // hence "no colour".
    SourceChip lfo ("lfo1", "LFO 1"), compact ("velocity", "Velocity"), muted ("modwheel", "Mod wheel"),
        fixed ("key", "Key"), none ("aftertouch", "Aftertouch");
    lfo.setSource ("lfo1", "LFO 1", {}, juce::Colour (0xffe0a040), false);
    compact.setSource ("velocity", "Velocity", {}, juce::Colour (0xff60c0a0), false);
    compact.setCompact (true);
    compact.setSize (110, 30);
    muted.setSource ("modwheel", "Mod wheel", {}, juce::Colour (0xff8080f0), true);
    fixed.setSource ("key", "Key", {}, juce::Colour (0xfff06080), false);
    fixed.setDraggable (false);

    sheet.add (lfo, "source chip");
    sheet.add (compact, "source chip compact");
    sheet.add (muted, "source chip muted");
    sheet.add (fixed, "source chip not draggable");
    sheet.add (none, "source chip, no colour");
    // createDragImage returns an image, which the sheet takes as a cell of its own.
    sheet.add (lfo.createDragImage(), "drag image");
    sheet.add (none.createDragImage(), "drag image, no colour");

    expectWritten (sheet.write ("2a-fields-and-chips.png"));

    // MIDI learn is turned off on every field after the sheet is written and before the vector
    // destroys them.
    for (auto& f : fields)
        f->setMidiLearnActive (false);
}
} // namespace
