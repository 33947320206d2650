/*
 * Tests the source chip on its own. It covers how the chip picks its colour from the source id and
 * the palette, and how clicks and keys reach the handler its owner installs. It also covers how
 * starting a drag lights the controls listed in a routing registry and how ending the drag turns
 * them off. The chip reads its colour when its source is set, not on every query, so changing a
 * palette entry shows no effect until setSource runs again.
 */
#include "ui/matrix/RoutingRegistry.h"
#include "ui/theme/Palette.h"
#include "ui/widgets/shared/SourceChip.h"
#include "wicker/KnobTestSupport.h"
#include "wicker/widgets/Knob.h"
#include "wicker/widgets/ScrubField.h"

#include <gtest/gtest.h>

namespace
{
using lantern::ui::matrix::RoutingRegistry;
using lantern::ui::widgets::SourceChip;
namespace palette = lantern::ui::palette;

TEST (ModulationSourceChip, ColourFollowsTheSourceIdAndThePaletteAtEachSetSource)
{
    struct Case { const char* id; juce::Colour expected; };
    // Ids match exactly: "LFO1" and the empty id fall back to the primary accent. ampEnv shares
    // the velocity colour, and macro3 uses the display accent.
    const Case cases[] = {
        { "lfo1", palette::sourceLfo1 },
        { "ampEnv", palette::sourceVelocity },
        { "macro3", palette::accentDisplay },
        { "off", palette::accentModRing },
        { "LFO1", palette::accentPrimary },
        { "", palette::accentPrimary },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SourceChip (c.id, "label").getColour(), c.expected) << c.id;

    SourceChip chip ("key", "Key");
    const auto saved = palette::sourceKey;
    // The palette entry is changed after the chip was built, to show the chip keeps the colour it
    // read at construction.
    palette::sourceKey = juce::Colour (0xff204060);
    EXPECT_EQ (chip.getColour(), saved) << "kept until the owner sets the source again";
    // The third argument sets the muted state. The label is replaced by the one given here.
    chip.setSource ("key", "KEY", true);
    EXPECT_EQ (chip.getColour(), juce::Colour (0xff204060));
    EXPECT_TRUE (chip.isMuted());
    EXPECT_EQ (chip.getLabel(), "KEY");
    // Restores the entry so later tests see the palette unchanged.
    palette::sourceKey = saved;

    chip.setSourceWithDescription ("dcw1Env", "DCW 1", "Shapes oscillator 1", false);
    EXPECT_EQ (chip.getSourceId(), "dcw1Env");
    EXPECT_EQ (chip.getColour(), palette::sourceDcw1);
    // The description comes first in the tooltip, followed by ". " and further text.
    EXPECT_TRUE (chip.getTooltip().startsWith ("Shapes oscillator 1. "));
}

TEST (ModulationSourceChip, ActivationCallsTheOwnersHandlerAndOtherwiseDoesNothing)
{
    SourceChip chip ("lfo1", "LFO 1");
    chip.setBounds (0, 0, 156, 44);

    // Neither handler nor parameter tree: click and keys pass without effect.
    chip.mouseDown (wicker::test::mouseEvent (chip, { 20, 20 }, wicker::test::leftButton(), { 20, 20 }));
    chip.mouseUp (wicker::test::mouseEvent (chip, { 20, 20 }, {}, { 20, 20 }));
    // With no handler, Return is still reported as handled.
    EXPECT_TRUE (chip.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));

    int activations = 0;
    chip.setOnActivate ([&] { ++activations; });
    chip.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey));
    chip.mouseDown (wicker::test::mouseEvent (chip, { 20, 20 }, wicker::test::leftButton(), { 20, 20 }));
    chip.mouseUp (wicker::test::mouseEvent (chip, { 20, 20 }, {}, { 20, 20 }));
    // One space key and one click each call the handler once.
    EXPECT_EQ (activations, 2);

    // An empty function clears the handler, and activation goes back to doing nothing.
    chip.setOnActivate ({});
    chip.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (activations, 2);
}

// Hosts the chip in a DragAndDropContainer so a drag from it has a container to run in.
struct Container : juce::Component, juce::DragAndDropContainer
{
    Container() { addAndMakeVisible (chip); chip.setBounds (0, 0, 156, 44); setSize (400, 200); }
    SourceChip chip { "filterEnv", "Filter" };
};

TEST (ModulationSourceChip, DragLightsEveryRegisteredControlUntilItEnds)
{
    RoutingRegistry registry;

    wicker::widgets::Knob knob (wicker::widgets::Knob::Size::standard, false, false);
    knob.setModulatable (true);
    wicker::widgets::ScrubField first (wicker::widgets::ScrubField::Layout::valueOnly, false);
    wicker::widgets::ScrubField second (wicker::widgets::ScrubField::Layout::valueOnly, false);
    // This field is destroyed before the drag, so its registry entry points at nothing. The second
    // field is registered with destination 0.
    auto gone = std::make_unique<wicker::widgets::ScrubField> (wicker::widgets::ScrubField::Layout::valueOnly, false);
    registry.knobs = { { &knob, 1 } };
    registry.scrubFields = { { &first, 26 }, { gone.get(), 27 }, { &second, 0 } };
    gone.reset();

    Container container;
    auto& chip = container.chip;
    chip.setRoutingRegistry (&registry);
    chip.mouseDown (wicker::test::mouseEvent (chip, { 20, 20 }, wicker::test::leftButton(), { 20, 20 }));
    chip.mouseDrag (wicker::test::mouseEvent (chip, { 60, 20 }, wicker::test::leftButton(), { 20, 20 }));

    EXPECT_TRUE (first.hasRoutingHighlight());
    // Starting the drag prunes the registry: the destroyed field and the field with destination 0
    // are removed, leaving one entry.
    EXPECT_FALSE (second.hasRoutingHighlight()) << "pruned first: it has no destination";
    EXPECT_EQ (registry.scrubFields.size(), 1u);

    // Lit, but a filter-envelope drop is still refused by the knob.
    EXPECT_FALSE (knob.isInterestedInDragSource ({ juce::var (chip.getSourceId()), &chip, {} }));

    chip.mouseUp (wicker::test::mouseEvent (chip, { 60, 20 }, {}, { 20, 20 }));
    // Ending the drag with a mouse up clears the highlight.
    EXPECT_FALSE (first.hasRoutingHighlight());
}
} // namespace
