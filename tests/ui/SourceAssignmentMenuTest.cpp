/*
 * Tests the menu a modulation source chip opens to route itself to a control. It covers collecting
 * destinations from a routing registry, building the popup items, applying a chosen item to the
 * parameter tree, and opening the menu from a chip and from a whole editor. Menu ids are
 * firstDestinationItemId plus an index into the collected list, so building and applying must be
 * given the same list. The fixture wires knobs and scrub fields into its own registry the way the
 * cards do; writes go through its processor and are recorded as host gestures in log.
 */
#include "ui/RoutingTestSupport.h"

#include "ThemeStateGuard.h"
#include "processor/ChoiceLists.h"
#include "support/ScratchHome.h"
#include "support/TestScreen.h"
#include "ui/Editor.h"
#include "ui/matrix/ControlRouting.h"
#include "ui/matrix/ModulationRoutes.h"
#include "ui/matrix/RoutingRegistry.h"
#include "ui/matrix/SourceAssignmentMenu.h"
#include "ui/widgets/shared/SourceChip.h"
#include "wicker/MenuWatch.h"
#include "wicker/MessagePump.h"
#include "wicker/WidgetTestHost.h"

namespace
{
using namespace lantern::test;
using lantern::ui::matrix::RoutingRegistry;
using wicker::widgets::Knob;
using wicker::widgets::ScrubField;
namespace matrix = lantern::ui::matrix;

constexpr int resonanceDestinationIndex = 14;   // "filterReso"
constexpr int phaseMixDestination = 26;    // "phaseMix"

// A real processor with an empty matrix, a routing registry of the test's own, and routable
// controls wired the way the cards wire them.
class SourceAssignmentMenu : public MatrixFixture
{
public:
    // Wires the knob to the destination index found for its parameter. It is returned as a
    // unique_ptr so a test can destroy it and check that the registry prunes it.
    std::unique_ptr<Knob> knob (const juce::String& parameterId, const juce::String& caption)
    {
        auto k = std::make_unique<Knob> (Knob::Size::standard, false, false);
        k->setBounds (0, 0, 96, 100);
        k->setLabel (caption);
        matrix::wireKnob (registry, *k, processor, parameterId, modDestinationIndexFor (parameterId));
        return k;
    }

    std::unique_ptr<ScrubField> field (const juce::String& parameterId, const juce::String& caption)
    {
        auto f = std::make_unique<ScrubField> (ScrubField::Layout::valueOnly, false);
        f->setLabel (caption);
        matrix::wireScrubField (registry, *f, processor, parameterId, modDestinationIndexFor (parameterId));
        return f;
    }

    // Flattens a menu into its items in order; section headers and separators count as items too.
    static std::vector<juce::PopupMenu::Item> items (const juce::PopupMenu& menu)
    {
        std::vector<juce::PopupMenu::Item> all;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            all.push_back (it.getItem());

        return all;
    }

    juce::AudioProcessorValueTreeState& state() { return processor.getValueTreeState(); }

    RoutingRegistry registry;
};

TEST_F (SourceAssignmentMenu, ListsKnobsThenScrubFieldsInRegistrationOrderNamingUntitledOnesByPosition)
{
    auto phase = field ("phaseMix", "Phase mix");
    auto cutoff = knob ("filterCutoff", "Cutoff");
    auto gone = knob ("drive", "Drive");
    auto untitled = knob ("filterReso", {});
    auto cutoffAgain = knob ("filterCutoff", "Cutoff fine");
    auto untitledField = field ("filterCutoff", {});
    // Destroying a control after registering it exercises pruning: the drive knob must not be
    // collected.
    gone.reset();

    const auto collected = matrix::collectDestinations (registry);

    struct Expected { int destination; const char* label; };
    // Knobs come first, then scrub fields, each in registration order. An untitled control is
    // named by its 1-based place in the combined list: the untitled knob is second, the untitled
    // field fifth.
    const Expected expected[] = {
        { cutoffDestination, "Cutoff" },
        { resonanceDestinationIndex, "Destination 2" },
        { cutoffDestination, "Cutoff fine" },   // one item per control, never merged
        { phaseMixDestination, "Phase mix" },
        { cutoffDestination, "Destination 5" }, // counted over both lists
    };

    ASSERT_EQ (collected.size(), std::size (expected));

    for (size_t i = 0; i < collected.size(); ++i)
    {
        EXPECT_EQ (collected[i].destination, expected[i].destination) << i;
        EXPECT_EQ (collected[i].label, expected[i].label) << i;
    }

    EXPECT_EQ (registry.knobs.size(), 3u) << "the destroyed knob was pruned";

    const auto menu = items (matrix::buildSourceAssignmentMenu ("LFO 1", lfo1, collected));
    // Three head rows (header, routing-mode item, separator), then one item per destination with
    // id firstDestinationItemId + index.
    ASSERT_EQ (menu.size(), 3 + collected.size());
    EXPECT_TRUE (menu[0].isSectionHeader);
    EXPECT_EQ (menu[0].text, "Assign LFO 1");
    EXPECT_EQ (menu[1].itemID, matrix::routingModeItemId);
    EXPECT_EQ (menu[1].text, "Routing mode - click destinations to set depth");
    EXPECT_TRUE (menu[2].isSeparator);

    for (size_t i = 0; i < collected.size(); ++i)
    {
        const auto& item = menu[3 + i];
        EXPECT_EQ (item.itemID, matrix::firstDestinationItemId + (int) i);
        EXPECT_EQ (item.text, collected[i].label);
        EXPECT_TRUE (item.isEnabled);
        EXPECT_FALSE (item.isTicked);
    }

    // A source the table does not know (index 0) offers no routing mode.
    const auto unknown = items (matrix::buildSourceAssignmentMenu ("Mystery", 0, collected));
    ASSERT_EQ (unknown.size(), 1 + collected.size());
    EXPECT_EQ (unknown[0].text, "Assign Mystery");
    EXPECT_EQ (unknown[1].itemID, matrix::firstDestinationItemId);
}

TEST_F (SourceAssignmentMenu, PickingADestinationMakesTheRouteWithEachParameterInItsOwnGesture)
{
    auto cutoff = knob ("filterCutoff", "Cutoff");
    auto drive = knob ("drive", "Drive");
    const auto collected = matrix::collectDestinations (registry);

    // Dismissal and ids outside the menu write nothing.
    for (const int result : { 0, matrix::routingModeItemId - 1, matrix::firstDestinationItemId + 2, -1 })
        matrix::applySourceAssignment (registry, state(), lfo1, collected, result);

    // The menu of a source the table does not know routes nothing.
    matrix::applySourceAssignment (registry, state(), 0, collected, matrix::firstDestinationItemId);

    EXPECT_TRUE (log.events.empty());

    // Picks the second collected item, drive. Source, target and depth of slot 1 are each written
    // in a separate gesture, with a depth of 0.35.
    matrix::applySourceAssignment (registry, state(), lfo1, collected, matrix::firstDestinationItemId + 1);
    EXPECT_EQ (log.events, HostLog::gestures ({ source (1), dest (1, 1), depth (1, 1) }));
    EXPECT_FLOAT_EQ (value (source (1)), (float) lfo1);
    EXPECT_FLOAT_EQ (value (dest (1, 1)), (float) driveDestination);
    EXPECT_NEAR (value (depth (1, 1)), 0.35f, 1.0e-6f);
    // Picking a destination does not enter routing mode.
    EXPECT_EQ (registry.activeSource, 0);

    // The slot with the source takes the next destination in its next free target.
    log.events.clear();
    matrix::applySourceAssignment (registry, state(), lfo1, collected, matrix::firstDestinationItemId);
    // The slot already holding lfo1 is reused, so its source is not written again; only target 2
    // and its depth are.
    EXPECT_EQ (log.events, HostLog::gestures ({ dest (1, 2), depth (1, 2) }));

    // A parameter tree of some other processor is left alone.
    wicker::widget_test::GestureHost other;
    // Neither the routing-mode item nor a destination acts on a tree other than the processor's.
    matrix::applySourceAssignment (registry, other.state, lfo1, collected, matrix::routingModeItemId);
    matrix::applySourceAssignment (registry, other.state, lfo1, collected, matrix::firstDestinationItemId);
    EXPECT_EQ (registry.activeSource, 0);
    EXPECT_EQ (other.changes, 0);
}

TEST_F (SourceAssignmentMenu, RoutingModeItemEntersRoutingModeOnlyForARealSource)
{
    auto cutoff = knob ("filterCutoff", "Cutoff");
    const auto collected = matrix::collectDestinations (registry);

    // Source 0 cannot enter routing mode, so the knob stays unmarked.
    matrix::applySourceAssignment (registry, state(), 0, collected, matrix::routingModeItemId);
    EXPECT_EQ (registry.activeSource, 0);
    EXPECT_FALSE (cutoff->isInRoutingMode());

    matrix::applySourceAssignment (registry, state(), lfo1, collected, matrix::routingModeItemId);
    EXPECT_EQ (registry.activeSource, lfo1);
    EXPECT_TRUE (cutoff->isInRoutingMode());
    EXPECT_TRUE (log.events.empty()) << "entering routing mode writes nothing";

    // Leaves routing mode so that no knob is still marked when the test ends.
    lantern::ui::exitRoutingMode (registry);
}

// Return with no routable control opens nothing. Once a knob exists, a click opens the menu, and
// dismissing it writes nothing. An activation handler replaces the menu, so the count of opened
// menus stays at 1.
TEST_F (SourceAssignmentMenu, ChipActivationOpensTheMenuOnlyWhenThereIsSomewhereToRoute)
{
    wicker::widget_test::ignoreXErrors();
    lantern::test::MenuWatch menus;

    lantern::ui::widgets::SourceChip chip ("lfo1", "LFO 1");
    chip.setBounds (0, 0, 156, 44);
    chip.setValueTreeState (&state());
    chip.setRoutingRegistry (&registry);

    EXPECT_TRUE (chip.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    wicker::widget_test::pump();
    EXPECT_EQ (menus.opened(), 0) << "no routable control, no menu";

    auto cutoff = knob ("filterCutoff", "Cutoff");
    chip.mouseDown (wicker::widget_test::mouseAt (chip, { 20, 20 }, wicker::widget_test::left()));
    chip.mouseUp (wicker::widget_test::mouseAt (chip, { 20, 20 }));
    EXPECT_TRUE (menus.waitForMenu()) << "a click opens the menu";
    juce::PopupMenu::dismissAllActiveMenus();
    wicker::widget_test::pump();
    EXPECT_TRUE (log.events.empty()) << "a dismissed menu writes nothing";

    // An owner's handler replaces the menu.
    int activations = 0;
    chip.setOnActivate ([&activations] { ++activations; });
    chip.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey));
    wicker::widget_test::pump();
    EXPECT_EQ (activations, 1);
    EXPECT_EQ (menus.opened(), 1);

    // A chip destroyed while its menu is open leaves nothing behind to act.
    {
        // The chip goes out of scope while its menu is open; dismissing that menu afterwards must
        // write nothing.
        lantern::ui::widgets::SourceChip doomed ("lfo1", "LFO 1");
        doomed.setValueTreeState (&state());
        doomed.setRoutingRegistry (&registry);
        doomed.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    }

    wicker::widget_test::pump();
    juce::PopupMenu::dismissAllActiveMenus();
    wicker::widget_test::pump();
    EXPECT_TRUE (log.events.empty());
}

TEST_F (SourceAssignmentMenu, SectionsGroupTheirItemsUnderAHeaderInOrderOfFirstAppearance)
{
    // Each item is destination, label, section. Ids keep each item's index in this list even after
    // items are regrouped.
    const std::vector<matrix::DestinationItem> collected {
        { 4, "SHAPE", "Osc 1" }, { 43, "A", "AMP ENV" }, { 35, "A", "Osc 1" }, { 1, "Cutoff", {} }, { 47, "A", "FILTER" },
    };

    struct Row { bool header; juce::String text; int id; };
    // Items without a section come first with no header. Sections follow in order of first
    // appearance, with header text in upper case ("Osc 1" becomes "OSC 1").
    const Row expected[] = {
        { true, "Assign LFO 1", 0 },
        { false, "Routing mode - click destinations to set depth", matrix::routingModeItemId },
        { false, {}, 0 },   // the separator
        { false, "Cutoff", matrix::firstDestinationItemId + 3 },   // no card, so no header, and first
        { true, "OSC 1", 0 },
        { false, "SHAPE", matrix::firstDestinationItemId },
        { false, "A", matrix::firstDestinationItemId + 2 },
        { true, "AMP ENV", 0 },
        { false, "A", matrix::firstDestinationItemId + 1 },
        { true, "FILTER", 0 },
        { false, "A", matrix::firstDestinationItemId + 4 },
    };

    const auto menu = items (matrix::buildSourceAssignmentMenu ("LFO 1", lfo1, collected));
    ASSERT_EQ (menu.size(), std::size (expected));

    for (size_t i = 0; i < menu.size(); ++i)
    {
        EXPECT_EQ (menu[i].isSectionHeader, expected[i].header) << i;
        EXPECT_EQ (menu[i].text, expected[i].text) << i;
        EXPECT_EQ (menu[i].itemID, expected[i].id) << i;
        EXPECT_FALSE (menu[i].shouldBreakAfter) << "no column height, one column";
    }

    // Picking an item still routes the destination it was collected with.
    matrix::applySourceAssignment (registry, state(), lfo1, collected, matrix::firstDestinationItemId + 1);
    EXPECT_FLOAT_EQ (value (dest (1, 1)), 43.0f);
}

TEST_F (SourceAssignmentMenu, ColumnsBreakBetweenSectionsAndNeverRunTallerThanAsked)
{
    auto& lookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    int itemHeight = 0, width = 0;
    // Measures one item's height with the default look and feel, so the column height below is in
    // the same units the menu uses.
    lookAndFeel.getIdealPopupMenuItemSizeWithOptions ("A", false, 0, width, itemHeight, {});

    // Three sections of four, and a column that holds the menu's head and about one section.
    std::vector<matrix::DestinationItem> collected;

    for (const auto* section : { "ONE", "TWO", "THREE" })
        for (const auto* label : { "A", "D", "S", "R" })
            collected.push_back ({ cutoffDestination, label, section });

    // Nine item heights: the three head rows plus about one section of a header and four items.
    const auto columnHeight = 9 * itemHeight;
    const auto menu = items (matrix::buildSourceAssignmentMenu ("LFO 1", lfo1, collected, columnHeight, &lookAndFeel));

    std::vector<std::vector<juce::String>> columns (1);
    int height = 0, tallest = 0;

    for (const auto& item : menu)
    {
        int h = 0;
        lookAndFeel.getIdealPopupMenuItemSizeWithOptions (item.text, item.isSeparator, item.isSectionHeader ? -1 : 0, width, h, {});
        // Counts a section header as one and a half item heights while re-summing each column.
        height += item.isSectionHeader ? h + h / 2 : h;
        columns.back().push_back (item.isSectionHeader ? "# " + item.text : item.text);

        if (item.shouldBreakAfter)
        {
            tallest = juce::jmax (tallest, height);
            height = 0;
            columns.emplace_back();
        }
    }

    tallest = juce::jmax (tallest, height);
    EXPECT_LE (tallest, columnHeight);
    ASSERT_EQ (columns.size(), 3u);

    // Each column after the first starts with a header: no section is cut in two.
    for (size_t c = 1; c < columns.size(); ++c)
        EXPECT_TRUE (columns[c].front().startsWith ("# ")) << c;

    // 3 head rows plus three sections of a header and four items: 3 + 3 x 5 = 18.
    EXPECT_EQ (menu.size(), 3u + 3u * 5u) << "every item kept";
}

// A whole editor: every routable control is an item under its card's header, and the menu opens
// on the editor's scaled surface, in columns and without scrolling, at every display scale.
TEST (SourceAssignmentMenuInEditor, ListsEveryControlUnderItsCardAndFitsInsideTheEditor)
{
    const ThemeStateGuard themeState;
    const ScratchHome home;
    ProcessorHarness host;
    lantern::ui::Editor editor (host.processor, lantern::test::largeScreen());
    // Collects every routable control of a full editor built for a large test screen.
    const auto collected = matrix::collectDestinations (editor.getRoutingRegistry());

    juce::StringArray sections;

    for (const auto& item : collected)
    {
        EXPECT_TRUE (item.section.isNotEmpty()) << item.label;
        sections.addIfNotAlreadyThere (item.section.toUpperCase());
    }

    // Both lists are sorted, so the comparison ignores order; every section must be one of these
    // cards, and every card must appear.
    sections.sort (false);
    juce::StringArray cards { "OSC 1", "OSC 2", "OSC LINK", "SUB", "NOISE", "FILTER", "AMP ENV", "DRIVE", "LFO",
                              "MULTIBAND DRIVE", "MOD FX", "POST EQ" };
    cards.sort (false);
    EXPECT_EQ (sections, cards);

    auto& chip = *editor.getFooter().getSourceChip (0);
    ASSERT_EQ (chip.getSourceId(), "lfo1");

    for (const auto scale : { 0.75f, 1.0f, 1.5f })
    {
        editor.setDisplayScale (scale);
        // The options place the menu on the editor's root surface, and the column height is
        // derived from them.
        const auto options = matrix::sourceAssignmentMenuOptions (chip);
        auto& surface = editor.getRoot();
        ASSERT_EQ (options.getParentComponent(), &surface);

        auto& lookAndFeel = chip.getLookAndFeel();
        const auto menu = SourceAssignmentMenu::items (matrix::buildSourceAssignmentMenu (
            chip.getTitle(), lfo1, collected, matrix::sourceAssignmentColumnHeight (options, lookAndFeel), &lookAndFeel));

        std::vector<int> seen (collected.size(), 0);
        juce::String header;
        int columns = 1;

        for (const auto& item : menu)
        {
            if (item.isSectionHeader)
                header = item.text;

            // Ids outside the destination range (header, routing mode, separator) are skipped.
            // Each destination must appear once, under the header of its own section.
            if (const auto index = item.itemID - matrix::firstDestinationItemId; index >= 0 && index < (int) collected.size())
            {
                ++seen[(size_t) index];
                EXPECT_EQ (item.text, collected[(size_t) index].label);
                EXPECT_EQ (header, collected[(size_t) index].section.toUpperCase()) << item.text;
            }

            columns += item.shouldBreakAfter ? 1 : 0;
        }

        EXPECT_EQ (seen, std::vector<int> (collected.size(), 1)) << scale;

        // The menu grows and shrinks with the editor, so it is laid out the same at every scale.
        EXPECT_GT (columns, 1) << scale << ": one column would be taller than the editor";

        // The menu the chip opens is a child of the surface: it lies inside it, and no row of it is
        // scrolled out of sight.
        const auto before = surface.getChildren();
        ASSERT_TRUE (chip.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
        juce::Component* window = nullptr;

        // The menu window is the child the surface gained after the key press.
        for (auto* child : surface.getChildren())
            if (! before.contains (child))
                window = child;

        ASSERT_NE (window, nullptr) << scale;
        EXPECT_TRUE (surface.getLocalBounds().contains (window->getBounds())) << scale << " " << window->getBounds().toString();
        // One child per menu item, each inside the window, means no row needs scrolling.
        EXPECT_EQ (window->getNumChildComponents(), (int) menu.size()) << scale;

        for (auto* row : window->getChildren())
            EXPECT_TRUE (window->getLocalBounds().contains (row->getBounds())) << scale << " " << row->getBounds().toString();

        juce::PopupMenu::dismissAllActiveMenus();
        wicker::widget_test::pump();
    }
}
} // namespace
