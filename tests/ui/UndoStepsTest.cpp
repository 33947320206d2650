/*
 * Checks that each edit made through the editor lands in the undo history as exactly one step, and
 * that undo and redo restore the state before and after it. Sound snapshots every parameter, the
 * four macro names and the 128-step pattern, and differenceFrom names the first mismatch between
 * two snapshots. The fixture owns a scratch home, a processor harness and an Editor on that
 * processor. Its helpers write parameters inside begin/end gestures and pump queued messages
 * between writes, so the value tree records changes as it would in real use.
 */
#include "support/ProcessorHarness.h"
#include "support/ScratchHome.h"
#include "ThemeStateGuard.h"
#include "processor/ChoiceLists.h"
#include "ui/Editor.h"
#include "ui/matrix/ControlRouting.h"
#include "ui/matrix/ModulationRoutes.h"
#include "ui/widgets/perform/MacroRow.h"
#include "ui/widgets/pattern/PatternPage.h"
#include "ui/widgets/matrix/RoutingRow.h"
#include "wicker/widgets/InlineValueEditor.h"
#include "wicker/widgets/Knob.h"
#include "wicker/widgets/KnobModulationMenu.h"
#include "wicker/widgets/StepPhraseGrid.h"
#include "wicker/WidgetTestHost.h"

#include <functional>

namespace
{
using lantern::ui::Editor;
using wicker::widget_test::findChild;
using wicker::widget_test::left;
using wicker::widget_test::mouseAt;

// Every helper and test calls this between writes, so queued change notifications are handled
// before the next step runs.
void pumpPending() { lantern::test::dispatchPendingMessages (1000); }

// Everything an undo step may touch: every parameter, the macro names and the pattern.
struct Sound
{
    // Normalised values in the processor's parameter order, so index i maps back to
    // getParameters()[i] in differenceFrom.
    std::vector<float> parameters;
    juce::StringArray macroNames;
    // Flattened as note, flags and velocity for each step, then the step count, so 128 * 3 + 1 =
    // 385 values.
    std::vector<float> pattern;

    static Sound of (LanternAudioProcessor& p)
    {
        Sound s;

        for (auto* parameter : p.getParameters())
            s.parameters.push_back (parameter->getValue());

        // Macros 0 to 3 are read.
        for (int m = 0; m < 4; ++m)
            s.macroNames.add (p.getMacroName (m));

        for (int i = 0; i < 128; ++i)
            s.pattern.insert (s.pattern.end(), { (float) p.getStepNote (i), (float) p.getStepFlags (i), p.getStepVelocity (i) });

        s.pattern.push_back ((float) p.getStepCount());
        return s;
    }

    // The first difference, named; empty when both are the same sound.
    juce::String differenceFrom (const Sound& other, LanternAudioProcessor& p) const
    {
        // Both snapshots must come from the same processor so the vectors have equal length; the
        // 1e-5 tolerance in normalised units absorbs float round trips.
        for (size_t i = 0; i < parameters.size(); ++i)
            if (std::abs (parameters[i] - other.parameters[i]) > 1.0e-5f)
                return p.getParameters()[(int) i]->getName (64) + ": " + juce::String (other.parameters[i]) + " -> "
                       + juce::String (parameters[i]);

        // Macro names are compared exactly, including order.
        if (macroNames != other.macroNames)
            return "macro names " + other.macroNames.joinIntoString (",") + " -> " + macroNames.joinIntoString (",");

        // Only the flat index is reported; for example index 7 is step 2's flags, because 7 = 2 *
        // 3 + 1.
        for (size_t i = 0; i < pattern.size(); ++i)
            if (std::abs (pattern[i] - other.pattern[i]) > 1.0e-6f)
                return "pattern value " + juce::String ((int) i);

        // An empty result means no difference, which is why the tests compare against "".
        return {};
    }
};

class UndoStepsTest : public testing::Test
{
protected:
    juce::AudioProcessorValueTreeState& state() { return host.processor.getValueTreeState(); }
    // Returns a reference, so the id must name an existing parameter.
    juce::RangedAudioParameter& parameter (const juce::String& id) { return *state().getParameter (id); }

    // One gesture, as a knob drag makes it: its writes arrive over several messages.
    void drag (const juce::String& id, std::initializer_list<float> plainValues)
    {
        auto& p = parameter (id);
        p.beginChangeGesture();

        for (auto v : plainValues)
        {
            // convertTo0to1 maps the plain value through the parameter's range. Pumping after each
            // write spreads one gesture over several messages, and undo must still merge them into
            // one step.
            p.setValueNotifyingHost (p.convertTo0to1 (v));
            pumpPending();
        }

        p.endChangeGesture();
    }

    // Unlike drag, this writes once and pumps nothing, so the change can still be pending when it
    // returns; AnEditNotYetRecordedIsUndoableAtOnce relies on that.
    void setChoice (const juce::String& id, int index)
    {
        auto& p = parameter (id);
        p.beginChangeGesture();
        p.setValueNotifyingHost (p.convertTo0to1 ((float) index));
        p.endChangeGesture();
    }

    // Returns the first child of the editor of type T that the matcher accepts, and records a test
    // failure if none is found. The default matcher accepts any T.
    template <typename T>
    T& find (std::function<bool (T&)> matches = [] (T&) { return true; })
    {
        auto* found = findChild<T> (editor, matches);
        EXPECT_NE (found, nullptr);
        return *found;
    }

    lantern::ui::widgets::MacroRow& macroRow (int macro)
    {
        return find<lantern::ui::widgets::MacroRow> ([macro] (auto& r) { return r.getMacroIndex() == macro; });
    }

    void runMenuItem (const juce::PopupMenu& menu, const juce::String& text)
    {
        // The true argument also searches submenus. Items with the right text but no action are
        // skipped, so only a runnable item is run.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().text == text && it.getItem().action != nullptr)
                return it.getItem().action();

        // Reached only when no item matched.
        ADD_FAILURE() << "no item " << text;
    }

    // Draws notes from step `from` to step `to` on one row of the pattern grid in one drag.
    void drawNotes (int from, int to, int row)
    {
        auto& grid = find<wicker::widgets::StepPhraseGrid>();
        const auto layout = grid.computeLayout();
        const auto columnWidth = layout.grid.getWidth() / (float) grid.visibleColumns (layout);
        const auto rowHeight = layout.grid.getHeight() / (float) grid.getRows();
        // Centre of a cell. For example, step 2 on row 5 lies 2.5 column widths from the grid's
        // left edge and 5.5 row heights from its top.
        const auto cell = [&] (int step)
        {
            return juce::Point<float> (layout.grid.getX() + columnWidth * ((float) step + 0.5f),
                                       layout.grid.getY() + rowHeight * ((float) row + 0.5f));
        };

        grid.mouseDown (mouseAt (grid, cell (from), left()));

        // Pumping before each move makes every step's write arrive as separate messages, as a real
        // drag would.
        for (int s = from + 1; s <= to; ++s)
        {
            pumpPending();
            grid.mouseDrag (mouseAt (grid, cell (s), left()));
        }

        // The release is sent at the last cell and carries no button.
        grid.mouseUp (mouseAt (grid, cell (to)));
    }

    int cutoff = modDestinationIndexFor ("filterCutoff");
    lantern::test::ThemeStateGuard themeState;
    lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;
    Editor editor { host.processor };
};

TEST_F (UndoStepsTest, EachActionIsOneStepThatUndoRestoresAndRedoBringsBack)
{
    // prepare sets up the state the action needs. It runs before the optional edit, so it is not
    // part of the step being undone.
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> act;
        // An edit made just before the action, which the action's undo must leave in place.
        bool editBefore = true;
    };

    auto& actions = editor.getActions();
    // A standalone knob attached to filterEnvAmount, so that the typed-value and menu-reset cases
    // act through widget code.
    wicker::widgets::Knob knob (wicker::widgets::Knob::Size::standard, false, false);
    knob.attach (state(), "filterEnvAmount");

    const Case cases[] = {
        { "knob drag", {}, [&] { drag ("filterCutoff", { 900.0f, 1400.0f, 2100.0f }); } },
        { "typed value", {}, [&] { wicker::widgets::setValueAsGesture (knob, 12.0); } },
        { "menu reset", {}, [&] { knob.handleContextMenuResult (wicker::widgets::modulation_menu::resetToDefault); } },
        { "randomise", {}, [&] { actions.randomise ("full"); } },
        { "randomise right after randomise", [&] { actions.randomise ("filter"); }, [&] { actions.randomise ("filter"); }, false },
        { "morph",
          [&] {
              // Snapshot A gets the current sound. Cutoff and drive are then changed and stored as
              // B, so a morph to 0.5 has two different ends.
              actions.captureSnapshot (true);
              drag ("filterCutoff", { 300.0f });
              drag ("drive", { 9.0f });
              actions.captureSnapshot (false);
          },
          [&] { actions.morph (0.5f); } },
        { "morph to an end", [&] { actions.morph (0.5f); }, [&] { actions.morph (1.0f); } },
        { "recall A",
          [&] {
              // A holds cutoff 300. Cutoff and drive then move away, so recalling A changes both
              // back.
              drag ("filterCutoff", { 300.0f });
              actions.captureSnapshot (true);
              drag ("filterCutoff", { 2400.0f });
              drag ("drive", { 7.0f });
          },
          [&] { actions.recallSnapshot (true); } },
        { "recall B right after recall A",
          [&] {
              // B holds resonance 0.2. Resonance then moves to 0.7 and A is recalled, so recalling
              // B straight after still changes the sound.
              drag ("filterReso", { 0.2f });
              actions.captureSnapshot (false);
              drag ("filterReso", { 0.7f });
              actions.recallSnapshot (true);
          },
          [&] { actions.recallSnapshot (false); }, false },
        { "route made by a drop", {}, [&] { lantern::ui::assignModulationRoute (host.processor, 5, cutoff); } },
        { "route removed from its control",
          [&] { lantern::ui::assignModulationRoute (host.processor, 5, cutoff); },
          [&] { lantern::ui::matrix::clearDestinationRoutes (host.processor, cutoff); } },
        { "matrix row cleared",
          [&] { lantern::ui::assignModulationRoute (host.processor, 5, cutoff); },
          [&] { find<lantern::ui::widgets::RoutingRow> ([] (auto& r) { return r.getSlot() == 1; }).clearSlot(); } },
        { "macro target chosen", {}, [&] { runMenuItem (macroRow (1).destinationMenu (0), "cutoff"); } },
        { "macro routing cleared",
          [&] { runMenuItem (macroRow (2).destinationMenu (1), "drive"); },
          [&] { macroRow (2).clearMacroRouting(); } },
        { "macro renamed", {}, [&] { macroRow (0).getNameLabel().setText ("Grit", juce::sendNotificationSync); } },
        { "macro value dragged", {},
          [&] {
              // Three macro writes with messages pumped between them, which must still count as
              // one undo step.
              host.processor.setMacroValue (3, 0.2f, 0);
              pumpPending();
              host.processor.setMacroValue (3, 0.5f, 1);
              pumpPending();
              host.processor.setMacroValue (3, 0.6f, 2);
          } },
        { "pattern notes drawn in one drag", [&] { editor.setActivePage (lantern::ui::MainPage::pattern); },
          [&] { drawNotes (0, 3, 5); } },
        { "pattern length chosen", {},
          [&] {
              // The box is found by its tooltip. A synchronous notification runs the length change
              // at once.
              find<juce::ComboBox> ([] (auto& box) { return box.getTooltip() == "Pattern length"; })
                  .setSelectedId (4, juce::sendNotificationSync);
          } },
        { "linked oscillator edit", [&] { setChoice ("oscRelation", 1); }, [&] { drag ("osc1Semitone", { 3.0f, 5.0f }); } },
        { "detune unit switched", [&] { drag ("osc2Detune", { 12.0f }); }, [&] { setChoice ("detuneMode", 1); } },
    };

    for (const auto& c : cases)
    {
        // Names the case in any failure reported inside this iteration.
        SCOPED_TRACE (c.name);

        if (c.prepare)
            c.prepare();

        // Lets the history record everything prepare did before the snapshot below is taken.
        pumpPending();

        if (c.editBefore)
            drag ("reverbMix", { (float) juce::Random::getSystemRandom().nextInt ({ 10, 90 }) / 100.0f });

        pumpPending();
        // Taken after pumping, so before includes the reverb edit.
        const auto before = Sound::of (host.processor);
        c.act();
        pumpPending();
        const auto after = Sound::of (host.processor);
        // An action that changed nothing would make the undo check below meaningless.
        ASSERT_FALSE (after.differenceFrom (before, host.processor).isEmpty()) << "the action changed nothing";

        ASSERT_TRUE (actions.undo());
        pumpPending();
        // Undo must restore exactly the state before the action, with the preceding edit still in
        // place.
        EXPECT_EQ (Sound::of (host.processor).differenceFrom (before, host.processor), "");

        ASSERT_TRUE (actions.redo());
        pumpPending();
        // Redo must bring back exactly the state the action produced.
        EXPECT_EQ (Sound::of (host.processor).differenceFrom (after, host.processor), "");
    }
}

TEST_F (UndoStepsTest, AnEditNotYetRecordedIsUndoableAtOnce)
{
    // Pumped right after, so this model change is recorded before the drag.
    setChoice ("filterModel", 2);
    pumpPending();
    drag ("filterReso", { 0.61f });

    // No message delivered since: the tree has not written the change into the history yet.
    setChoice ("filterModel", 1);
    // The history must already offer undo, although the last write has not yet been delivered.
    ASSERT_TRUE (editor.getActions().canUndo());
    ASSERT_TRUE (editor.getActions().undo());
    // Undo reverts only the unrecorded model change, back to index 2, and keeps the resonance drag
    // at 0.61.
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (parameter ("filterModel")).getIndex(), 2);
    EXPECT_NEAR (parameter ("filterReso").convertFrom0to1 (parameter ("filterReso").getValue()), 0.61f, 1.0e-4f);
}
} // namespace
