/*
 * Each test builds two Instance objects, each holding its own processor harness, host log and
 * editor. It drives one editor through routing mode, polling, reveal, chip drags or closing, and
 * checks that the other's registry, knobs and log stay as they were. An Instance reaches its
 * editor's registry, filter panel and matrix page through the editor's accessors, and writes
 * parameters through its harness. The fixture makes a fresh pair for each test, and the last test
 * replaces the pair itself so it can close them in both orders.
 */
#include "ui/RoutingTestSupport.h"

#include "ThemeStateGuard.h"
#include "processor/ChoiceLists.h"
#include "support/ScratchHome.h"
#include "ui/Editor.h"
#include "ui/matrix/RoutingRegistry.h"
#include "ui/matrix/SourceAssignmentMenu.h"
#include "ui/widgets/sound/FilterPanel.h"
#include "ui/widgets/sound/SoundPage.h"
#include "wicker/KnobTestSupport.h"
#include "wicker/MessagePump.h"
#include "wicker/widgets/KnobModulationMenu.h"

#include <memory>

// Two instances with their editors open at once in one process: whatever one editor's routing
// does (routes, rings, routing mode, reveal, closing) reaches its own instance only.
namespace
{
using namespace lantern::test;
using lantern::ui::Editor;
using lantern::ui::MainPage;
using wicker::widgets::Knob;
namespace matrix = lantern::ui::matrix;
namespace item = wicker::widgets::modulation_menu;

// Resonance's destination index, used to route it and to compare with the matrix after a drag.
const auto resonanceIndex = modDestinationIndexFor ("filterReso");

// A processor with an empty matrix and no macro targets, and its editor on the Sound page. The
// log hears the processor from the moment the editor is open.
struct Instance
{
    Instance()
    {
        // Zeroes the source, destination and depth of all eight slots and eight targets, plus the
        // 32 macro target destinations, before the editor is built.
        for (int s = 1; s <= 8; ++s)
        {
            set (MatrixFixture::source (s), 0.0f);

            for (int t = 1; t <= 8; ++t)
            {
                set (MatrixFixture::dest (s, t), 0.0f);
                set (MatrixFixture::depth (s, t), 0.0f);
            }
        }

        for (int m = 1; m <= 4; ++m)
            for (int t = 1; t <= 8; ++t)
                set ("macro" + juce::String (m) + "Target" + juce::String (t) + "Dest", 0.0f);

        editor = std::make_unique<Editor> (harness.processor);
        editor->setActivePage (MainPage::sound);
        // The listener is added last, so neither the zeroing nor the editor's construction shows
        // in the log.
        harness.processor.addListener (&log);
    }

    ~Instance()
    {
        // The listener comes off before the editor goes. The harness, declared first, is destroyed
        // after both the log and the editor.
        harness.processor.removeListener (&log);
        editor.reset();
    }

    void set (const juce::String& id, float plain) { harness.setParameter (id, plain); }

    // Routes the source to the destination in the slot's first target, unheard by the log.
    void route (int slot, int source, int destination, float depth)
    {
        // Removing the listener around the three writes keeps them out of the log, so a test's log
        // holds only what the editors write.
        harness.processor.removeListener (&log);
        set (MatrixFixture::source (slot), (float) source);
        set (MatrixFixture::dest (slot, 1), (float) destination);
        set (MatrixFixture::depth (slot, 1), depth);
        harness.processor.addListener (&log);
    }

    float value (const juce::String& id)
    {
        auto* p = harness.processor.getValueTreeState().getParameter (id);
        // Converts the normalised value back to the plain range, so sources and destinations
        // compare as the same indices that set wrote.
        return p->convertFrom0to1 (p->getValue());
    }

    matrix::RoutingRegistry& registry() { return editor->getRoutingRegistry(); }
    lantern::ui::widgets::VoiceFilterPanel& filter()
    {
        // The Sound page is workspace page 0, taken as the single-canvas view that holds the
        // filter panel.
        auto* sound = dynamic_cast<lantern::ui::views::SingleCanvasView*> (editor->getWorkspaceHost()->getPage (0));
        return *sound->getFilterPanel();
    }
    Knob& cutoff() { return filter().getCutoffKnob(); }
    Knob& resonance() { return filter().getResoKnob(); }
    lantern::ui::widgets::MatrixPage& matrixPage() { return editor->getWorkspaceHost()->getMatrixPage(); }

    // Routing mode for a source, picked from the footer chip's menu the way a user picks it.
    void enterRoutingModeFromFooter (int source)
    {
        auto& chip = *editor->getFooter().getSourceChip (0);
        // An ASSERT inside a void helper returns only from the helper on failure; the test itself
        // goes on.
        ASSERT_NE (chip.getRoutingRegistry(), nullptr);
        auto& chipRegistry = *chip.getRoutingRegistry();
        // Applies the routing-mode item for the source, with the destinations collected from the
        // chip's registry.
        matrix::applySourceAssignment (chipRegistry, harness.processor.getValueTreeState(), source,
                                       matrix::collectDestinations (chipRegistry), matrix::routingModeItemId);
    }

    int knobsInRoutingMode()
    {
        int count = 0;

        for (const auto& entry : registry().knobs)
            if (auto* knob = dynamic_cast<Knob*> (entry.component.get()); knob != nullptr && knob->isInRoutingMode())
                ++count;

        return count;
    }

    ProcessorHarness harness;
    HostLog log;
    std::unique_ptr<Editor> editor;
};

const juce::KeyPress routingEscape { juce::KeyPress::escapeKey };

class RoutingPerEditor : public ::testing::Test
{
protected:
    // Declared before the instances, the theme guard and scratch home are built before both
    // editors and destroyed after them.
    const ThemeStateGuard themeState;
    const ScratchHome home;
    std::unique_ptr<Instance> a = std::make_unique<Instance>();
    std::unique_ptr<Instance> b = std::make_unique<Instance>();
};

TEST_F (RoutingPerEditor, EachEditorRegistersAndHandsDownOnlyItsOwnControls)
{
    ASSERT_NE (&a->registry(), &b->registry());

    for (const auto& [self, other] : { std::pair { a.get(), b.get() }, std::pair { b.get(), a.get() } })
    {
        auto& registry = self->registry();
        ASSERT_FALSE (registry.knobs.empty());
        ASSERT_FALSE (registry.scrubFields.empty());
        // Both editors build the same controls, so their registries hold equal numbers of knobs.
        EXPECT_EQ (registry.knobs.size(), other->registry().knobs.size());

        for (const auto* list : { &registry.knobs, &registry.scrubFields })
        {
            for (const auto& entry : *list)
            {
                // isParentOf checks ancestry at any depth, so each registered control must sit
                // somewhere inside its own editor and nowhere inside the other.
                EXPECT_TRUE (self->editor->isParentOf (entry.component.get()));
                EXPECT_FALSE (other->editor->isParentOf (entry.component.get()));
            }
        }

        // Footer chips 0 to 4 and the chips of matrix rows 1 to 8 must all point at this editor's
        // own registry.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (self->editor->getFooter().getSourceChip (i)->getRoutingRegistry(), &registry) << "footer chip " << i;

        for (int slot = 1; slot <= 8; ++slot)
            EXPECT_EQ (self->matrixPage().getRow (slot).getSourceChip().getRoutingRegistry(), &registry) << "row " << slot;
    }
}

TEST_F (RoutingPerEditor, EachPollMarksOnlyItsOwnKnobsFromItsOwnMatrix)
{
    a->route (1, lfo1, cutoffDestination, 0.5f);

    // timerCallback is the editor's poll, which marks the knobs routed in its instance's matrix.
    // Only a's matrix holds a route so far.
    b->editor->timerCallback();
    EXPECT_FALSE (a->cutoff().isModulated()) << "the other editor's poll leaves this editor's knobs alone";
    EXPECT_FALSE (b->cutoff().isModulated()) << "and reads its own matrix, which routes nothing";

    a->editor->timerCallback();
    EXPECT_TRUE (a->cutoff().isModulated());
    EXPECT_FALSE (b->cutoff().isModulated());

    // This routes b's resonance, which a's poll must leave unmarked.
    b->route (1, velocity, resonanceIndex, 0.5f);
    a->editor->timerCallback();
    EXPECT_FALSE (b->resonance().isModulated());

    b->editor->timerCallback();
    EXPECT_TRUE (b->resonance().isModulated());
    EXPECT_FALSE (b->cutoff().isModulated());
    EXPECT_FALSE (a->resonance().isModulated());
    EXPECT_TRUE (a->cutoff().isModulated());
}

TEST_F (RoutingPerEditor, RoutingModeTurnsOnlyItsOwnKnobsAndDragsWriteOnlyItsOwnMatrix)
{
    a->enterRoutingModeFromFooter (lfo1);

    EXPECT_EQ (a->registry().activeSource, lfo1);
    EXPECT_EQ (b->registry().activeSource, 0);
    EXPECT_EQ (a->knobsInRoutingMode(), (int) a->registry().knobs.size());
    EXPECT_EQ (b->knobsInRoutingMode(), 0);

    // A drag down on the first editor's resonance knob makes the route there, with a negative depth.
    wicker::test::dragThrough (a->resonance(), { 48.0f, 50.0f }, { { 48.0f, 60.0f }, { 48.0f, 80.0f } });
    EXPECT_EQ (a->value (MatrixFixture::source (1)), (float) lfo1);
    EXPECT_EQ (a->value (MatrixFixture::dest (1, 1)), (float) resonanceIndex);
    EXPECT_LT (a->value (MatrixFixture::depth (1, 1)), 0.0f);
    EXPECT_TRUE (b->log.events.empty()) << "nothing reaches the other instance";

    // Escape in the other editor has no routing mode to leave; in this one it leaves it.
    EXPECT_FALSE (b->editor->keyPressed (routingEscape));
    EXPECT_EQ (a->registry().activeSource, lfo1);
    EXPECT_TRUE (a->editor->keyPressed (routingEscape));
    EXPECT_EQ (a->registry().activeSource, 0);
    EXPECT_EQ (a->knobsInRoutingMode(), 0);
}

TEST_F (RoutingPerEditor, RevealShowsTheSlotOnItsOwnEditorsMatrixPage)
{
    a->route (3, lfo1, cutoffDestination, 0.5f);
    b->route (6, lfo1, cutoffDestination, 0.5f);
    // Pumps messages so pending updates from the route writes are delivered before the reveal.
    pumpMessages (5);

    // Revealing from a's cutoff selects slot 3, which holds a's route, while b stays on the Sound
    // page with its default slot 1.
    a->cutoff().handleContextMenuResult (item::revealInMatrix);
    EXPECT_EQ (a->editor->getActivePage(), MainPage::matrix);
    EXPECT_EQ (a->matrixPage().getSelectedSlot(), 3);
    EXPECT_EQ (b->editor->getActivePage(), MainPage::sound);
    EXPECT_EQ (b->registry().selectedSlot, 1);
    EXPECT_EQ (b->matrixPage().getSelectedSlot(), 1);

    b->cutoff().handleContextMenuResult (item::revealInMatrix);
    EXPECT_EQ (b->editor->getActivePage(), MainPage::matrix);
    EXPECT_EQ (b->matrixPage().getSelectedSlot(), 6);
    EXPECT_EQ (a->matrixPage().getSelectedSlot(), 3);
}

TEST_F (RoutingPerEditor, ADraggedChipLightsOnlyItsOwnEditorsControls)
{
    auto& chip = *a->editor->getFooter().getSourceChip (0);
    // Pressing at x 20 and dragging to x 60 on a's first footer chip starts a chip drag. It lights
    // a's phase depth field only, and the release turns it off.
    chip.mouseDown (wicker::test::mouseEvent (chip, { 20, 20 }, wicker::test::leftButton(), { 20, 20 }));
    chip.mouseDrag (wicker::test::mouseEvent (chip, { 60, 20 }, wicker::test::leftButton(), { 20, 20 }));

    EXPECT_TRUE (a->filter().getPhaseDepthField().hasRoutingHighlight());
    EXPECT_FALSE (b->filter().getPhaseDepthField().hasRoutingHighlight());

    chip.mouseUp (wicker::test::mouseEvent (chip, { 60, 20 }, {}, { 20, 20 }));
    EXPECT_FALSE (a->filter().getPhaseDepthField().hasRoutingHighlight());
}

// Closing one editor leaves the other with its rings, reveal, slot selection and routing mode.
TEST_F (RoutingPerEditor, EitherEditorMayCloseFirst)
{
    for (const bool closeFirst : { true, false })
    {
        // Replacing both pointers destroys the previous pair first. Then only one editor is
        // closed, while its instance and processor stay alive.
        a = std::make_unique<Instance>();
        b = std::make_unique<Instance>();
        auto& closing = closeFirst ? a : b;
        auto& survivor = closeFirst ? b : a;
        const auto name = closeFirst ? "first closes" : "second closes";

        survivor->route (2, lfo1, cutoffDestination, 0.5f);
        closing->editor.reset();
        // Pumps messages after closing, so anything the closed editor left queued runs before the
        // survivor is checked.
        pumpMessages (5);

        auto& registry = survivor->registry();
        // The survivor's registry callbacks must still be set after the other editor is gone.
        EXPECT_NE (registry.onRevealDestination, nullptr) << name;
        EXPECT_NE (registry.slotListener, nullptr) << name;
        EXPECT_NE (registry.revealListener, nullptr) << name;

        survivor->editor->timerCallback();
        EXPECT_TRUE (survivor->cutoff().isModulated()) << name;

        survivor->cutoff().handleContextMenuResult (item::revealInMatrix);
        EXPECT_EQ (survivor->editor->getActivePage(), MainPage::matrix) << name;
        EXPECT_EQ (survivor->matrixPage().getSelectedSlot(), 2) << name;

        // A selection made through the registry must show on the survivor's matrix page.
        registry.setSelectedSlot (5);
        EXPECT_EQ (survivor->matrixPage().getSelectedSlot(), 5) << name;

        survivor->enterRoutingModeFromFooter (velocity);
        EXPECT_EQ (survivor->knobsInRoutingMode(), (int) registry.knobs.size()) << name;
        // Escape leaves routing mode, and the page is Sound again, although the reveal had
        // switched to the matrix page.
        EXPECT_TRUE (survivor->editor->keyPressed (routingEscape)) << name;
        EXPECT_EQ (survivor->editor->getActivePage(), MainPage::sound) << name;
        EXPECT_EQ (survivor->knobsInRoutingMode(), 0) << name;
    }
}
} // namespace
