/*
 * Tests the wiring of knobs and a scrub field to the modulation matrix. wireKnob or wireScrubField
 * records the control in a RoutingRegistry under a destination index. After that, chip drops,
 * context-menu commands and ctrl-drags on the control write matrix parameters as host gestures,
 * which the fixture logs. Free functions describe, colour and collect rings for a destination by
 * reading the processor's parameters. MatrixFixture's route, set, value, source, dest and depth
 * name and write slot parameters. Eight slots, each with one source and eight targets, each target
 * holding a destination and a depth.
 */
#include "ui/RoutingTestSupport.h"

#include "processor/ChoiceLists.h"

#include "ui/matrix/ControlRouting.h"
#include "ui/matrix/ModulationSources.h"
#include "ui/matrix/RoutingRegistry.h"
#include "ui/theme/Palette.h"
#include "wicker/KnobTestSupport.h"
#include "wicker/widgets/KnobModulationMenu.h"

namespace
{
using namespace lantern::test;
using lantern::ui::matrix::RoutingRegistry;
using wicker::widgets::Knob;
namespace item = wicker::widgets::modulation_menu;

// The separator that describeDestinationModulation puts between the source name and the depth,
// built from UTF-8 bytes.
const auto middleDot = juce::String (juce::CharPointer_UTF8 ("\xc2\xb7"));

// A real processor, an empty matrix and a routing registry of the test's own.
class ControlRouting : public MatrixFixture
{
public:
    // A standard 96 x 100 knob wired to the parameter's destination. The caller owns it, and the
    // registry holds an entry pointing at it.
    std::unique_ptr<Knob> wiredKnob (const juce::String& parameterId)
    {
        auto knob = std::make_unique<Knob> (Knob::Size::standard, false, false);
        knob->setBounds (0, 0, 96, 100);
        lantern::ui::matrix::wireKnob (registry, *knob, processor, parameterId, modDestinationIndexFor (parameterId));
        return knob;
    }

    // The iterator is recursive, so submenu items such as the source names are flattened in too.
    static juce::StringArray menuTexts (Knob& knob)
    {
        juce::StringArray texts;
        const auto menu = knob.buildContextMenu();

        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            texts.add (it.getItem().text);

        return texts;
    }

    RoutingRegistry registry;
};

// Counts pixels of the test's ring colour, pure magenta blended at the ring's alpha over the dial.
int ringPixels (Knob& knob)
{
    const auto image = knob.createComponentSnapshot (knob.getLocalBounds());
    int count = 0;

    // The thresholds leave room for the ring's alpha blend over the dial. A wider or more opaque
    // ring therefore counts more pixels.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getRed() > 180 && c.getBlue() > 180 && c.getGreen() < 90)
                ++count;

    return count;
}

// Swaps the LFO 1 palette colour for magenta, for one scope. saved is set before the constructor
// body runs, so it keeps the original colour to restore.
struct RingColour
{
    RingColour() { lantern::ui::palette::sourceLfo1 = juce::Colours::magenta; }
    ~RingColour() { lantern::ui::palette::sourceLfo1 = saved; }
    juce::Colour saved = lantern::ui::palette::sourceLfo1;
};

// An LFO chip dropped on an empty matrix takes slot 1 and its first target: source, destination
// and depth are written as gestures in that order, with the depth at 0.35. A silent route still
// draws a ring. Depth -0.9 draws more than 0.35, so the ring follows the depth's magnitude.
TEST_F (ControlRouting, DropOnAKnobMakesARouteThatItsKnobShowsAsARing)
{
    const RingColour ringColour;
    auto knob = wiredKnob ("filterCutoff");

    ASSERT_EQ (registry.knobs.size(), 1u);
    EXPECT_EQ (registry.knobs[0].destination, cutoffDestination);
    EXPECT_FALSE (knob->isModulated());
    EXPECT_EQ (ringPixels (*knob), 0);

    // The chip's description is the source's id string.
    const juce::DragAndDropTarget::SourceDetails lfoChip (juce::var ("lfo1"), nullptr, {});
    ASSERT_TRUE (knob->isInterestedInDragSource (lfoChip));
    knob->itemDropped (lfoChip);

    EXPECT_EQ (log.events, HostLog::gestures ({ source (1), dest (1, 1), depth (1, 1) }));
    EXPECT_FLOAT_EQ (value (source (1)), (float) lfo1);
    EXPECT_FLOAT_EQ (value (dest (1, 1)), (float) cutoffDestination);
    EXPECT_NEAR (value (depth (1, 1)), 0.35f, 1.0e-6f);
    EXPECT_TRUE (knob->isModulated());

    // A knob built on the routed destination starts modulated, in the source's colour, and its ring
    // follows the route's depth.
    auto another = wiredKnob ("filterCutoff");
    EXPECT_TRUE (another->isModulated());
    const auto atDefaultDepth = ringPixels (*another);

    set (depth (1, 1), 0.0f);
    const auto silent = ringPixels (*another);
    set (depth (1, 1), -0.9f);
    const auto deep = ringPixels (*another);

    EXPECT_GT (silent, 0);
    EXPECT_GT (atDefaultDepth, silent + 20);
    EXPECT_GT (deep, atDefaultDepth + 20);
}

TEST_F (ControlRouting, DropOnAFullMatrixIsRefusedAndLeavesTheKnobUnmodulated)
{
    // Every slot gets a source and every target a nonzero destination (21 to 28), leaving nothing
    // free.
    for (int s = 1; s <= 8; ++s)
        set (source (s), (float) velocity);

    for (int t = 1; t <= 8; ++t)
        for (int s = 1; s <= 8; ++s)
            set (dest (s, t), (float) (20 + t));

    auto knob = wiredKnob ("filterCutoff");
    log.events.clear();

    knob->itemDropped ({ juce::var ("lfo1"), nullptr, {} });

    EXPECT_TRUE (log.events.empty());
    EXPECT_FALSE (knob->isModulated());
    EXPECT_FALSE (knob->isFlashing());
}

// osc1Wave is wired with destination 0, and unused targets also hold destination 0. Every lookup
// for 0 must therefore come back empty, and neither the drop nor the remove command may write
// anything.
TEST_F (ControlRouting, KnobWithoutADestinationNeverPassesAFreeTargetOffAsItsRoute)
{
    // Slot 1 has a source and seven free targets, each with destination 0.
    route (1, lfo1, 1, driveDestination, 0.5f);
    auto knob = wiredKnob ("osc1Wave");
    log.events.clear();

    EXPECT_FALSE (knob->isModulated());
    knob->itemDropped ({ juce::var ("lfo1"), nullptr, {} });
    knob->handleContextMenuResult (item::removeModulation);

    EXPECT_TRUE (log.events.empty());
    EXPECT_FALSE (knob->isModulated());
    EXPECT_TRUE (lantern::ui::matrix::describeDestinationModulation (processor, 0).isEmpty());
    EXPECT_TRUE (lantern::ui::matrix::collectModulationOverlays (processor, 0).empty());
    EXPECT_EQ (lantern::ui::matrix::findDepthParameterForDestination (processor, 0), nullptr);
}

// Wiring a knob again replaces its entry in place (still index 0) and redirects its drop hook: the
// chip now routes to drive. The entry for a destroyed knob is pruned at the next wiring, so the
// count stays at 2.
TEST_F (ControlRouting, WiringAgainReplacesTheEntryAndTheHooks)
{
    auto knob = wiredKnob ("filterCutoff");
    auto other = wiredKnob ("drive");
    lantern::ui::matrix::wireKnob (registry, *knob, processor, "drive", driveDestination);

    ASSERT_EQ (registry.knobs.size(), 2u);
    EXPECT_EQ (registry.knobs[0].component.get(), knob.get());
    EXPECT_EQ (registry.knobs[0].destination, driveDestination);

    knob->itemDropped ({ juce::var ("key"), nullptr, {} });
    EXPECT_FLOAT_EQ (value (dest (1, 1)), (float) driveDestination);

    // A destroyed knob leaves at the next wiring.
    other.reset();
    auto third = wiredKnob ("filterReso");
    EXPECT_EQ (registry.knobs.size(), 2u);
}

// A knob starts modulated only if a slot with a nonzero source has a target on its destination,
// whatever the depth. A macro target alone does not count.
TEST_F (ControlRouting, KnobStartsModulatedOnlyWhenAMatrixSlotRoutesItsDestination)
{
    struct Case { const char* name; std::function<void (ControlRouting&)> setUp; bool modulated; };
    const Case cases[] = {
        { "no route", [] (ControlRouting&) {}, false },
        { "silent route", [] (ControlRouting& f) { f.route (3, lfo1, 4, cutoffDestination, 0.0f); }, true },
        { "target of a slot without source", [] (ControlRouting& f) { f.route (3, 0, 4, cutoffDestination, 0.5f); }, false },
        { "macro target only", [] (ControlRouting& f) { f.set ("macro2Target3Dest", (float) cutoffDestination); }, false },
    };

    for (const auto& c : cases)
    {
        c.setUp (*this);
        EXPECT_EQ (wiredKnob ("filterCutoff")->isModulated(), c.modulated) << c.name;

        // Clears slot 3's target and the macro target, so each case starts from an empty matrix.
        route (3, 0, 4, 0, 0.0f);
        set ("macro2Target3Dest", 0.0f);
    }
}

// The description uses the first slot in slot order (slot 3, not slot 5) and shows the depth as an
// unsigned +35 %. A ctrl-drag of 10 px adds 0.1 to that magnitude and writes it back as positive
// 0.45 in a single gesture. Slot 5 is untouched.
TEST_F (ControlRouting, TooltipNamesTheFirstControlSourceAndDepthEditsWriteItsMagnitude)
{
    route (3, lfo1, 2, cutoffDestination, -0.35f);
    route (5, velocity, 1, cutoffDestination, 0.5f);
    auto knob = wiredKnob ("filterCutoff");

    EXPECT_EQ (lantern::ui::matrix::describeDestinationModulation (processor, cutoffDestination),
               "Modulating: LFO 1 " + middleDot + " +35 %");
    EXPECT_TRUE (menuTexts (*knob).contains ("Modulating: LFO 1 " + middleDot + " +35 %"));

    // Ctrl-drag 10 px up from the magnitude 0.35: one gesture on the route's depth, written positive.
    log.events.clear();
    wicker::test::dragThrough (*knob, { 48.0f, 40.0f }, { { 48.0f, 35.0f }, { 48.0f, 30.0f } },
                               juce::ModifierKeys::ctrlModifier);

    ASSERT_FALSE (log.events.empty());
    EXPECT_EQ (log.events.front(), "begin " + depth (3, 2));
    EXPECT_EQ (log.events.back(), "end " + depth (3, 2));
    EXPECT_EQ (std::count_if (log.events.begin(), log.events.end(), [] (const juce::String& e) { return e.startsWith ("begin"); }), 1);
    EXPECT_NEAR (value (depth (3, 2)), 0.45f, 0.01f);
    EXPECT_FLOAT_EQ (value (depth (5, 1)), 0.5f);

    // Sources a control cannot offer are not described.
    route (3, 8, 2, cutoffDestination, 0.9f);
    // With slot 5 cleared, only source 8 remains on cutoff, and that source gives no description.
    route (5, 0, 1, 0, 0.0f);
    EXPECT_EQ (lantern::ui::matrix::describeDestinationModulation (processor, cutoffDestination), juce::String());
}

// A route on drive alone leaves cutoff with no depth, description, colour or rings, and removing
// modulation from it writes nothing. Drive takes its source's colour.
TEST_F (ControlRouting, UnroutedDestinationHasNoDepthNoSummaryAndNothingToRemove)
{
    route (2, lfo1, 1, driveDestination, 0.6f);
    auto knob = wiredKnob ("filterCutoff");
    log.events.clear();

    knob->handleContextMenuResult (item::removeModulation);
    EXPECT_TRUE (log.events.empty());

    using namespace lantern::ui::matrix;
    EXPECT_EQ (findDepthParameterForDestination (processor, cutoffDestination), nullptr);
    EXPECT_TRUE (describeDestinationModulation (processor, cutoffDestination).isEmpty());
    EXPECT_EQ (destinationSourceColour (processor, cutoffDestination), juce::Colours::transparentBlack);
    EXPECT_TRUE (collectModulationOverlays (processor, cutoffDestination).empty());
    EXPECT_EQ (destinationSourceColour (processor, driveDestination), lantern::ui::matrix::sourceColour (lfo1));
}

// Removing clears the destination and depth of each matrix target on cutoff, in slot order. It
// keeps the slots' sources, their other targets (slot 6 still drives drive) and macro targets.
TEST_F (ControlRouting, RemoveModulationClearsEveryTargetOnTheDestinationAndKeepsSources)
{
    route (2, velocity, 3, cutoffDestination, 0.2f);
    route (6, lfo1, 1, cutoffDestination, 0.4f);
    route (6, lfo1, 2, driveDestination, 0.4f);
    set ("macro1Target1Dest", (float) cutoffDestination);
    auto knob = wiredKnob ("filterCutoff");
    log.events.clear();

    knob->handleContextMenuResult (item::removeModulation);

    EXPECT_EQ (log.events, HostLog::gestures ({ dest (2, 3), depth (2, 3), dest (6, 1), depth (6, 1) }));
    EXPECT_FALSE (knob->isModulated());
    EXPECT_FLOAT_EQ (value (source (2)), (float) velocity);
    EXPECT_FLOAT_EQ (value (source (6)), (float) lfo1);
    EXPECT_FLOAT_EQ (value (dest (6, 2)), (float) driveDestination);
    EXPECT_FLOAT_EQ (value ("macro1Target1Dest"), (float) cutoffDestination);
}

// The menu lists the control sources without "Filter env". The item at firstSource + 5 writes
// source value 6 and routes it to the knob's destination.
TEST_F (ControlRouting, ModulateFromMenuOffersTheControlSourcesAndRoutesThePick)
{
    auto knob = wiredKnob ("drive");
    const auto texts = menuTexts (*knob);

    for (const auto* name : { "Velocity", "Key", "Mod wheel", "Aftertouch", "LFO 1", "DCW env osc 1", "DCW env osc 2" })
        EXPECT_TRUE (texts.contains (name)) << name;

    EXPECT_FALSE (texts.contains ("Filter env"));

    knob->handleContextMenuResult (item::firstSource + 5);   // the sixth name
    EXPECT_FLOAT_EQ (value (source (1)), 6.0f);
    EXPECT_FLOAT_EQ (value (dest (1, 1)), (float) driveDestination);
    EXPECT_TRUE (knob->isModulated());
}

// One ring per slot, from its first target on the destination, as a magnitude: -0.5 becomes 0.5,
// and a zero depth still gets a ring. The macro ring comes last, on ring 1, with its signed depth
// scaled by the macro's value: -0.8 * 0.5 = -0.4.
TEST_F (ControlRouting, RingsListMatrixMagnitudesThenMacroDepthsScaledByTheMacro)
{
    route (2, velocity, 1, cutoffDestination, -0.5f);
    route (2, velocity, 4, cutoffDestination, 0.9f);   // second target of the same slot: no ring of its own
    route (4, lfo1, 2, cutoffDestination, 0.0f);
    set ("macro2Target3Dest", (float) cutoffDestination);
    set ("macro2Target3Depth", -0.8f);
    processor.setMacroValue (1, 0.5f, 1);

    const auto rings = lantern::ui::matrix::collectModulationOverlays (processor, cutoffDestination);

    ASSERT_EQ (rings.size(), 3u);
    EXPECT_EQ (rings[0].colour, lantern::ui::matrix::sourceColour (velocity));
    EXPECT_FLOAT_EQ (rings[0].depth, 0.5f);
    EXPECT_EQ (rings[0].ring, 0);
    EXPECT_FLOAT_EQ (rings[1].depth, 0.0f);
    EXPECT_EQ (rings[2].colour, lantern::ui::matrix::sourceColour (14));
    EXPECT_NEAR (rings[2].depth, -0.4f, 1.0e-6f);
    EXPECT_EQ (rings[2].ring, 1);
}

// MIDI learn arms only one parameter at a time: arming drive disarms cutoff. A second press on the
// same knob cancels, and the menu's "Cancel MIDI learn" item follows that state.
TEST_F (ControlRouting, MidiLearnTogglesForTheControlsOwnParameter)
{
    auto cutoff = wiredKnob ("filterCutoff");
    auto drive = wiredKnob ("drive");

    cutoff->handleContextMenuResult (item::midiLearn);
    EXPECT_TRUE (processor.isMidiLearnArmedFor ("filterCutoff"));
    EXPECT_TRUE (menuTexts (*cutoff).contains ("Cancel MIDI learn"));

    drive->handleContextMenuResult (item::midiLearn);
    EXPECT_TRUE (processor.isMidiLearnArmedFor ("drive"));
    EXPECT_FALSE (processor.isMidiLearnArmedFor ("filterCutoff"));

    drive->handleContextMenuResult (item::midiLearn);
    EXPECT_FALSE (processor.isMidiLearnArmedFor ("drive"));
    EXPECT_FALSE (menuTexts (*drive).contains ("Cancel MIDI learn"));
}

// Reveal calls the registry's reveal listener first and then onRevealDestination, both with
// drive's destination 2.
TEST_F (ControlRouting, RevealInMatrixAsksTheRegistryForTheDestination)
{
    auto knob = wiredKnob ("drive");
    std::vector<juce::String> calls;
    registry.setRevealListener ([&] (int d) { calls.push_back ("page " + juce::String (d)); return true; });
    registry.onRevealDestination = [&] (int d) { calls.push_back ("editor " + juce::String (d)); };

    knob->handleContextMenuResult (item::revealInMatrix);
    EXPECT_EQ (calls, std::vector<juce::String> ({ "page 2", "editor 2" }));
}
// Wiring the field twice leaves one entry, which is kept in scrubFields, not in knobs. Drops,
// removal and MIDI learn behave as they do on a knob, including the default +35 % depth.
TEST_F (ControlRouting, ScrubFieldTakesDropsAndMenuCommandsLikeAKnob)
{
    wicker::widgets::ScrubField field (wicker::widgets::ScrubField::Layout::labelledCompact, false);
    field.setBounds (0, 0, 160, 44);
    const auto phaseMix = modDestinationIndexFor ("phaseMix");
    lantern::ui::matrix::wireScrubField (registry, field, processor, "phaseMix", phaseMix);
    lantern::ui::matrix::wireScrubField (registry, field, processor, "phaseMix", phaseMix);

    ASSERT_EQ (registry.scrubFields.size(), 1u);
    EXPECT_EQ (registry.scrubFields[0].destination, phaseMix);
    EXPECT_TRUE (registry.knobs.empty());

    const juce::DragAndDropTarget::SourceDetails wheelChip (juce::var ("modwheel"), nullptr, {});
    ASSERT_TRUE (field.isInterestedInDragSource (wheelChip));
    field.itemDropped (wheelChip);

    EXPECT_EQ (log.events, HostLog::gestures ({ source (1), dest (1, 1), depth (1, 1) }));
    EXPECT_FLOAT_EQ (value (dest (1, 1)), (float) phaseMix);
    EXPECT_EQ (lantern::ui::matrix::describeDestinationModulation (processor, phaseMix),
               "Modulating: Mod wheel " + middleDot + " +35 %");

    log.events.clear();
    field.handleContextMenuResult (item::removeModulation);
    EXPECT_EQ (log.events, HostLog::gestures ({ dest (1, 1), depth (1, 1) }));
    // Removal keeps the slot's source: 3 is the value the mod-wheel chip wrote.
    EXPECT_FLOAT_EQ (value (source (1)), 3.0f);

    field.handleContextMenuResult (item::midiLearn);
    EXPECT_TRUE (processor.isMidiLearnArmedFor ("phaseMix"));
}
} // namespace
