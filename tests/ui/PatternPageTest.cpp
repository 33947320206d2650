/*
 * Integration tests for the pattern page (PlayOverlay), run against a real processor held by a
 * harness. They cover grid edits and tools, note audition, preset loading, the length box, random
 * fill, clear confirmation, the on-screen keyboard, releasing notes on hide or destruction, the
 * preview loop, status lines, octave view, parameter following and layout. The fixture places the
 * page at 1284 x 688 in a window and finds child widgets by type, text or tooltip. It sends mouse
 * events to computed cell or key centres and pumps the message loop. It processes audio blocks so
 * that queued events reach the engine and the output can be measured.
 */
#include "support/ProcessorHarness.h"
#include "ui/widgets/pattern/PatternPage.h"
#include "wicker/widgets/Dialogs.h"
#include "wicker/WidgetTestHost.h"

#include <cmath>
#include <functional>
#include <memory>
#include <set>

namespace
{
using lantern::test::ProcessorHarness;
using lantern::ui::widgets::PlayOverlay;
using wicker::widget_test::findChild;
using wicker::widget_test::left;
using wicker::widget_test::mouseAt;
using wicker::widget_test::pump;
using Grid = wicker::widgets::StepPhraseGrid;

// RMS of channel 0 over the whole buffer, which holds only the most recently processed block.
float rms (const juce::AudioBuffer<float>& buffer)
{
    return buffer.getRMSLevel (0, 0, buffer.getNumSamples());
}

class PatternPageTest : public testing::Test
{
protected:
    PatternPageTest()
    {
        makePage();
    }

    // Also used to rebuild the page after a test destroys it. The new page wraps the same
    // processor, so the pattern and parameters carry over.
    void makePage()
    {
        page = std::make_unique<PlayOverlay> (host.processor);
        page->setBounds (0, 0, 1284, 688);
        window.setBounds (0, 0, 1284, 688);
        window.addAndMakeVisible (*page);
    }

    // findChild returns the first matching descendant; each page holds one grid and one keyboard.
    Grid& grid() { return *findChild<Grid> (*page); }
    wicker::widgets::PianoKeyboard& keyboard() { return *findChild<wicker::widgets::PianoKeyboard> (*page); }

    // Controls are found by their visible text, which is how the tests name them.
    juce::Button& button (const juce::String& text)
    {
        auto* b = findChild<juce::Button> (*page, [&] (juce::Button& c) { return c.getButtonText() == text; });
        EXPECT_NE (b, nullptr) << text;
        return *b;
    }

    // The length box has no text of its own, so it is found by its tooltip.
    juce::ComboBox& lengthBox()
    {
        return *findChild<juce::ComboBox> (*page, [] (juce::ComboBox& c) { return c.getTooltip() == "Pattern length"; });
    }

    // triggerClick posts the click as a message, so the loop is pumped for the button's handler to
    // actually run.
    void click (juce::Button& b)
    {
        b.triggerClick();
        pump();
    }

    // Centre of the grid cell of a step and a visible row (row 0 is the highest note).
    juce::Point<float> cell (int step, int row)
    {
        // Divides the grid area into visibleColumns by getRows() cells. For example, if
        // layout.grid were 1200 px wide with 16 visible columns, step 3's centre would sit 3.5 ×
        // 75 = 262.5 px from its left edge.
        auto& g = grid();
        const auto layout = g.computeLayout();
        const auto columns = (float) g.visibleColumns (layout);
        const auto columnWidth = layout.grid.getWidth() / columns;
        const auto rowHeight = layout.grid.getHeight() / (float) g.getRows();
        return { layout.grid.getX() + columnWidth * ((float) step + 0.5f), layout.grid.getY() + rowHeight * ((float) row + 0.5f) };
    }

    // Mouse handlers are called directly with synthetic events, bypassing the desktop; only the
    // press carries the left button.
    void pressGrid (int step, int row) { grid().mouseDown (mouseAt (grid(), cell (step, row), left())); }
    void releaseGrid (int step, int row) { grid().mouseUp (mouseAt (grid(), cell (step, row))); }

    juce::Point<float> keyCentre (int note)
    {
        return keyboard().keyArea (note).getCentre();
    }

    void pressKey (int note) { keyboard().mouseDown (mouseAt (keyboard(), keyCentre (note), left())); }
    void releaseKey (int note) { keyboard().mouseUp (mouseAt (keyboard(), keyCentre (note))); }

    // Drains the event ring into the engine.
    void drain (int blocks = 1)
    {
        for (int i = 0; i < blocks; ++i)
            host.process (512);
    }

    // Loads a preset carrying the given pattern, the way the browser does.
    void loadPattern (int count, const std::vector<std::pair<int, int>>& notes)
    {
        // Builds preset state from a pattern and reapplies it after clearing, so the page sees a
        // preset load and not direct step edits. Every step is written with both flags off and 0.8
        // as the last argument.
        auto& p = host.processor;
        p.clearPattern();
        p.setStepCount (count);

        for (auto [step, note] : notes)
            p.setStep (step, note, false, false, 0.8f);

        const auto document = p.buildPresetState();
        p.clearPattern();
        p.applyPresetState (*document);
    }

    ProcessorHarness host;
    juce::Component window;
    std::unique_ptr<PlayOverlay> page;
};

// Row 0 is the top row, whose note is lowestNote + getRows() - 1. A note tool press writes it;
// with the erase tool the same press removes it, and the empty state and subtitle follow.
TEST_F (PatternPageTest, GridEditsAreWrittenToTheProcessorPattern)
{
    ASSERT_EQ (host.processor.getStepNote (3), -1);
    const auto top = grid().lowestNote + grid().getRows() - 1;

    pressGrid (3, 0);
    releaseGrid (3, 0);

    EXPECT_EQ (host.processor.getStepNote (3), top);
    EXPECT_EQ (grid().getStep (3).note, top);
    EXPECT_FALSE (findChild<wicker::widgets::EmptyState> (*page)->isVisible());
    EXPECT_EQ (page->getSubtitle(), "Pattern ready - preview here or use Perform > Seq");

    click (button ("ERASE"));
    EXPECT_TRUE (button ("ERASE").getToggleState());
    EXPECT_FALSE (button ("NOTE").getToggleState());
    pressGrid (3, 0);
    releaseGrid (3, 0);

    EXPECT_EQ (host.processor.getStepNote (3), -1);
    EXPECT_TRUE (findChild<wicker::widgets::EmptyState> (*page)->isVisible());
    EXPECT_EQ (page->getSubtitle(), "Click the grid to add notes");
}

// Each round places a plain note with the NOTE tool, presses the same cell with TIE or ACCENT to
// set only that flag while keeping the note, then erases it so the next round starts clean.
TEST_F (PatternPageTest, TieAndAccentToolsWriteTheStepFlags)
{
    struct Case
    {
        const char* tool;
        int flags; // bit 0 tie, bit 1 accent
    };

    for (auto c : { Case { "TIE", 1 }, Case { "ACCENT", 2 } })
    {
        click (button ("NOTE"));
        pressGrid (8, 2);
        releaseGrid (8, 2);
        ASSERT_EQ (host.processor.getStepFlags (8), 0);

        click (button (c.tool));
        EXPECT_EQ (grid().getEditTool(), juce::String (c.tool) == "TIE" ? 1 : 2);
        pressGrid (8, 2);
        releaseGrid (8, 2);

        EXPECT_EQ (host.processor.getStepFlags (8), c.flags) << c.tool;
        EXPECT_EQ (host.processor.getStepNote (8), grid().getStep (8).note) << c.tool;

        click (button ("ERASE"));
        pressGrid (8, 2);
        releaseGrid (8, 2);
        ASSERT_EQ (host.processor.getStepNote (8), -1);
    }
}

TEST_F (PatternPageTest, GridAuditionSoundsOnlyWhileNotePreviewIsOn)
{
    struct Case
    {
        bool preview;
        bool sounds;
        int step;
    };

    for (auto c : { Case { true, true, 5 }, Case { false, false, 6 } })
    {
        if (button ("NOTE PREVIEW").getToggleState() != c.preview)
            click (button ("NOTE PREVIEW"));

        // 40 blocks let any earlier sound die away, so the level measured after the press comes
        // from this press alone.
        drain (40);
        pressGrid (c.step, 6);
        drain (4);
        const auto level = rms (host.buffer);
        releaseGrid (c.step, 6);

        EXPECT_EQ (level > 1.0e-3f, c.sounds) << "preview " << c.preview << " level " << level;
        // Row 6 maps to the note six below the top row, whether or not preview is on.
        EXPECT_EQ (host.processor.getStepNote (c.step), grid().lowestNote + grid().getRows() - 1 - 6) << "the step is written either way";
    }
}

// loadPattern changes the processor only; the grid catches up when the change message is delivered
// by pump(). A length of 32 selects item id 2.
TEST_F (PatternPageTest, APresetPatternShowsAfterOneChangeMessage)
{
    ASSERT_TRUE (findChild<wicker::widgets::EmptyState> (*page)->isVisible());

    loadPattern (32, { { 0, 48 }, { 17, 40 } });
    EXPECT_EQ (grid().getStep (0).note, -1) << "nothing before the change message";

    pump();
    EXPECT_EQ (grid().getStepCount(), 32);
    EXPECT_EQ (grid().getStep (0).note, 48);
    EXPECT_EQ (grid().getStep (17).note, 40);
    EXPECT_FALSE (findChild<wicker::widgets::EmptyState> (*page)->isVisible());
    EXPECT_EQ (page->getStatus(), "32 STEPS");
    EXPECT_EQ (lengthBox().getSelectedId(), 2);
}

TEST_F (PatternPageTest, LengthBoxSetsGridAndProcessorAndOddLengthsSelectNothing)
{
    // Synchronous notification applies the new length to the grid and processor before the next
    // line.
    lengthBox().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (grid().getStepCount(), 32);
    EXPECT_EQ (host.processor.getStepCount(), 32);
    EXPECT_EQ (page->getStatus(), "32 STEPS");

    // 20 steps match no length item, so the box selects nothing (id 0) while the status still
    // shows the count.
    loadPattern (20, { { 3, 45 } });
    pump();
    EXPECT_EQ (grid().getStepCount(), 20);
    EXPECT_EQ (lengthBox().getSelectedId(), 0);
    EXPECT_EQ (page->getStatus(), "20 STEPS");
}

TEST_F (PatternPageTest, LengtheningShowsTheStepsTheProcessorWillPlay)
{
    // A preset may carry notes past its length; lengthening the pattern brings them into play,
    // so the grid must show them rather than rests.
    loadPattern (16, { { 2, 41 }, { 20, 43 }, { 100, 47 } });
    pump();
    EXPECT_EQ (grid().getStepCount(), 16);

    // Item id 8 makes the pattern long enough to include steps 20 and 100, whose preset notes then
    // appear in the grid and stay in the processor.
    lengthBox().setSelectedId (8, juce::sendNotificationSync);
    EXPECT_EQ (grid().getStep (20).note, 43);
    EXPECT_EQ (grid().getStep (100).note, 47);
    EXPECT_EQ (host.processor.getStepNote (20), 43);
}

// Step 40 lies outside the 16 random steps and carries a note with accent; it must survive every
// run. timerCallback makes the page pick up the new key parameters before RANDOM is used.
TEST_F (PatternPageTest, RandomWritesScaleNotesInTheVisibleRowsAndLeavesLaterStepsAlone)
{
    struct Case
    {
        int scale; // "keyScale" index
        int root;  // "keyRoot" index
        int mask;  // pitch classes above the root that may occur
    };

    const Case cases[] = {
        { 1, 0, 0xAB5 },  // C major
        { 1, 2, 0xAB5 },  // D major
        { 10, 9, 0x4A9 }, // A minor pentatonic
    };

    for (const auto& c : cases)
    {
        host.setParameter ("keyScale", (float) c.scale);
        host.setParameter ("keyRoot", (float) c.root);
        host.processor.setStep (40, 77, false, true, 0.9f);
        page->timerCallback();

        for (int run = 0; run < 20; ++run)
        {
            click (button ("RANDOM"));
            const auto lowest = grid().lowestNote;

            EXPECT_FALSE (host.processor.getStepFlags (0) & 1) << "the first step is never a tie";

            for (int i = 0; i < 16; ++i)
            {
                const auto note = host.processor.getStepNote (i);
                EXPECT_EQ (grid().getStep (i).note, note);

                if (note < 0)
                    continue;

                EXPECT_GE (note, lowest);
                EXPECT_LT (note, lowest + 13);
                // The pitch class is taken relative to the root and wrapped into 0..11 before
                // indexing the mask. With root 2, note 62 gives (62 - 2) % 12 = 0, so bit 0 must
                // be set.
                EXPECT_TRUE ((c.mask >> (((note - c.root) % 12 + 12) % 12)) & 1) << "scale " << c.scale << " note " << note;
            }

            EXPECT_EQ (host.processor.getStepNote (40), 77);
        }
    }
}

// With keyScale 0, thirty runs of 16 steps are expected to use all twelve pitch classes.
TEST_F (PatternPageTest, RandomWithChromaticUsesNotesOutsideAnyScale)
{
    host.setParameter ("keyScale", 0.0f);
    page->timerCallback();
    std::set<int> pitchClasses;

    for (int run = 0; run < 30; ++run)
    {
        click (button ("RANDOM"));

        for (int i = 0; i < 16; ++i)
            if (const auto note = host.processor.getStepNote (i); note >= 0)
                pitchClasses.insert (note % 12);
    }

    EXPECT_EQ (pitchClasses.size(), 12u);
}

// An empty pattern clears at once. With notes, a confirmation opens inside the window. Cancel
// keeps both notes, including step 7's tie and accent flags (value 3), and leaves CLEAR untoggled.
// Confirming removes the notes and shows the empty state again.
TEST_F (PatternPageTest, ClearAsksOnlyWhenThereAreNotesAndCancelKeepsThem)
{
    using wicker::widgets::ConfirmDialog;
    auto dialogButton = [this] (const juce::String& text)
    {
        return findChild<juce::Button> (window, [&] (juce::Button& b) { return b.getButtonText() == text; });
    };

    click (button ("CLEAR"));
    EXPECT_EQ (ConfirmDialog::numOpen(), 0) << "an empty pattern clears without asking";

    loadPattern (16, { { 0, 48 } });
    host.processor.setStep (7, 50, true, true, 0.6f);
    pump();

    click (button ("CLEAR"));
    ASSERT_EQ (ConfirmDialog::numOpen(), 1);
    EXPECT_NE (findChild<juce::Component> (window, [] (juce::Component& c) { return c.getTitle() == "Clear pattern?"; }), nullptr);
    ASSERT_NE (dialogButton ("Cancel"), nullptr);
    click (*dialogButton ("Cancel"));
    pump();
    EXPECT_EQ (ConfirmDialog::numOpen(), 0);
    EXPECT_EQ (host.processor.getStepNote (0), 48);
    EXPECT_EQ (host.processor.getStepNote (7), 50);
    EXPECT_EQ (host.processor.getStepFlags (7), 3);
    EXPECT_FALSE (button ("CLEAR").getToggleState());

    click (button ("CLEAR"));
    ASSERT_NE (dialogButton ("Clear"), nullptr);
    click (*dialogButton ("Clear"));
    pump();
    EXPECT_EQ (host.processor.getStepNote (0), -1);
    EXPECT_EQ (host.processor.getStepNote (7), -1);
    EXPECT_EQ (grid().getStep (0).note, -1);
    EXPECT_TRUE (findChild<wicker::widgets::EmptyState> (*page)->isVisible());
}

// The dialog belongs to the window, not the page, so it can be confirmed after the page is gone;
// doing so must leave the pattern untouched.
TEST_F (PatternPageTest, AConfirmationOutlivingThePageDoesNothing)
{
    loadPattern (16, { { 0, 48 } });
    pump();
    click (button ("CLEAR"));
    ASSERT_EQ (wicker::widgets::ConfirmDialog::numOpen(), 1);

    page.reset();
    auto* confirm = findChild<juce::Button> (window, [] (juce::Button& b) { return b.getButtonText() == "Clear"; });
    ASSERT_NE (confirm, nullptr);
    confirm->triggerClick();
    pump();

    EXPECT_EQ (host.processor.getStepNote (0), 48);
}

TEST_F (PatternPageTest, KeyboardPressesPlayThroughTheHeldNotes)
{
    // Perform mode 0 makes key presses play the note directly; the note is held only once a
    // processed block has taken the event.
    host.processor.getValueTreeState().getParameter ("performMode")->setValueNotifyingHost (0.0f);
    pressKey (48);
    drain();
    EXPECT_TRUE (host.processor.isNoteHeld (48));
    EXPECT_EQ (host.processor.currentNote.load(), 48);
    EXPECT_TRUE (keyboard().isNoteActive (48));

    releaseKey (48);
    drain();
    EXPECT_FALSE (host.processor.isNoteHeld (48));
    EXPECT_FALSE (keyboard().isNoteActive (48));
}

// With hold on, releasing the key leaves the note held. After timerCallback the keyboard shows it
// as both active and highlighted.
TEST_F (PatternPageTest, ReleasingAKeyWhileHoldIsLatchedKeepsItSounding)
{
    host.processor.setHold (true);
    page->timerCallback();

    pressKey (50);
    releaseKey (50);
    drain();
    page->timerCallback();

    EXPECT_TRUE (host.processor.isNoteHeld (50));
    EXPECT_TRUE (keyboard().isNoteActive (50));
    EXPECT_TRUE (keyboard().isNoteHighlighted (50));
}

// Hiding the page releases its held note and returns bend and pressure to zero, in both the engine
// and the widgets. The mod wheel keeps its value.
TEST_F (PatternPageTest, HidingMidPressReleasesNotesAndCentresBendAndPressure)
{
    auto* wheel = findChild<wicker::widgets::PerformanceWheel> (*page);
    auto* mod = findChild<wicker::widgets::PerformanceSlider> (*page);
    auto* pad = findChild<wicker::widgets::PressurePad> (*page);
    wheel->setValue (0.5f, true);
    mod->setValue (0.6f, true);
    pad->setValue (0.7f, true);
    pressKey (52);
    drain();
    ASSERT_TRUE (host.processor.isNoteHeld (52));
    ASSERT_GT (host.processor.getEngine().getAftertouch(), 0.5f);

    page->setVisible (false);
    drain();

    EXPECT_FALSE (host.processor.isNoteHeld (52));
    EXPECT_FLOAT_EQ (host.processor.getEngine().getPitchBendSemitones(), 0.0f);
    EXPECT_FLOAT_EQ (host.processor.getEngine().getAftertouch(), 0.0f);
    EXPECT_NEAR (host.processor.getEngine().getModWheel(), 0.6f, 1.0e-6f) << "the mod wheel keeps its value";
    EXPECT_EQ (wheel->getValue(), 0.0f);
    EXPECT_EQ (pad->getValue(), 0.0f);

    // The release that follows the hide must not start anything again.
    releaseKey (52);
    drain();
    EXPECT_FALSE (host.processor.isNoteHeld (52));
}

// Covers all four pairings of ending (hide or destroy) and source (grid or key). After a hide, the
// pending mouse release is sent and the page is shown again for the next round. After a destroy,
// the next round rebuilds the page.
TEST_F (PatternPageTest, NoNoteOutlivesThePageOrItsVisibility)
{
    enum class Ending { hide, destroy };
    int step = 0;

    for (auto ending : { Ending::hide, Ending::destroy })
    {
        for (auto fromGrid : { false, true })
        {
            if (page == nullptr)
                makePage();

            // 100 blocks let sound from the previous round fade before this round measures its
            // own.
            drain (100);
            // Each grid press goes to a fresh step: a press on a written note would erase it.
            ++step;
            fromGrid ? pressGrid (step, 4) : pressKey (55);
            drain (4);
            ASSERT_GT (rms (host.buffer), 1.0e-3f) << "the pressed note sounds";

            if (ending == Ending::hide)
            {
                page->setVisible (false);
            }
            else
            {
                // The preview loop is started just before destroying, to check that destroying the
                // page also stops it.
                host.processor.setPreviewLoop (true);
                page.reset();
                EXPECT_FALSE (host.processor.isPreviewLoopOn()) << "closing the editor stops the preview loop";
            }

            // Two seconds covers the release of the starting sound.
            drain (200);
            EXPECT_LT (rms (host.buffer), 1.0e-5f) << (ending == Ending::hide ? "hide" : "destroy") << (fromGrid ? " grid" : " key");
            EXPECT_FALSE (host.processor.isNoteHeld (55));

            if (page != nullptr)
            {
                fromGrid ? releaseGrid (step, 4) : releaseKey (55);
                page->setVisible (true);
            }
        }
    }
}

// ALL OFF must stop the preview loop, clear both toggles, let the output fall to silence, and on
// the next timer tick remove the playhead and the keyboard highlight.
TEST_F (PatternPageTest, AllOffStopsTheLoopAndSilences)
{
    loadPattern (16, { { 0, 48 }, { 8, 52 } });
    pump();
    click (button ("PREVIEW LOOP"));
    EXPECT_TRUE (host.processor.isPreviewLoopOn());
    EXPECT_EQ (page->getSubtitle(), "Previewing loop");
    EXPECT_TRUE (button ("STOP LOOP").getToggleState());

    drain (20);
    page->timerCallback();
    EXPECT_GE (grid().getPlayheadStep(), 0) << "the playhead follows the running loop";
    // The loop plays one of the two pattern notes, and the keyboard highlights whichever is
    // sounding.
    const auto sounding = host.processor.getSequencerNote();
    ASSERT_TRUE (sounding == 48 || sounding == 52) << sounding;
    EXPECT_TRUE (keyboard().isNoteHighlighted (sounding));

    click (button ("ALL OFF"));
    EXPECT_FALSE (host.processor.isPreviewLoopOn());
    EXPECT_FALSE (button ("PREVIEW LOOP").getToggleState());
    EXPECT_FALSE (button ("ALL OFF").getToggleState());
    drain (200);
    EXPECT_LT (rms (host.buffer), 1.0e-5f);
    page->timerCallback();
    EXPECT_EQ (grid().getPlayheadStep(), -1);
    EXPECT_FALSE (keyboard().isNoteHighlighted (sounding));
}

// Once the pattern has notes, the subtitle follows perform mode: 1 names Seq, 2 names Arp and 0
// gives the default line. A running preview loop replaces all of these.
TEST_F (PatternPageTest, StatusLineFollowsPerformModeOnceThereAreNotes)
{
    struct Case
    {
        float mode;
        const char* line;
    };

    const Case cases[] = {
        { 1.0f, "Seq enabled on Perform" },
        { 2.0f, "Arp enabled on Perform" },
        { 0.0f, "Pattern ready - preview here or use Perform > Seq" },
    };

    loadPattern (16, { { 4, 45 } });
    pump();

    for (const auto& c : cases)
    {
        host.setParameter ("performMode", c.mode);
        page->timerCallback();
        EXPECT_EQ (page->getSubtitle(), c.line);
    }

    host.processor.setPreviewLoop (true);
    page->timerCallback();
    EXPECT_EQ (page->getSubtitle(), "Previewing loop");
    EXPECT_TRUE (button ("STOP LOOP").getToggleState());
}

TEST_F (PatternPageTest, OctaveButtonsMoveOnlyTheViewAndStopAtTheTop)
{
    // The octave buttons move only the grid's view; the first press down lands the lowest row on
    // 24.
    click (button ("- OCT"));
    EXPECT_EQ (grid().lowestNote, 24);

    for (int i = 0; i < 12; ++i)
        click (button ("+ OCT"));

    // The view stops where its 13 rows reach 115 + 12 = 127, so further presses leave lowestNote
    // unchanged.
    EXPECT_EQ (grid().lowestNote, 115);
    EXPECT_EQ (grid().getRows(), 13);
    click (button ("+ OCT"));
    EXPECT_EQ (grid().lowestNote, 115);
}

// The page copies key root and scale into both the grid and the keyboard. It copies the sync
// division into the grid's beat grouping and the pattern root into the grid, and shows retrigger
// on the RETRIG toggle. Clicking RETRIG writes the parameter back.
TEST_F (PatternPageTest, FollowsKeyRateRootAndRetriggerParameters)
{
    host.setParameter ("keyRoot", 2.0f);
    host.setParameter ("keyScale", 1.0f);
    host.setParameter ("patternSyncDiv", 1.0f);
    host.setParameter ("patternRoot", 64.0f);
    host.setParameter ("seqRetrigger", 1.0f);
    page->timerCallback();

    EXPECT_EQ (grid().getScaleRoot(), 2);
    EXPECT_EQ (grid().getScaleMask(), 0xAB5);
    EXPECT_EQ (keyboard().getScaleMask(), 0xAB5);
    EXPECT_EQ (grid().getStepsPerBeat(), 3);
    EXPECT_EQ (grid().getBeatsPerBar(), 2);
    EXPECT_EQ (grid().getRootNote(), 64);
    EXPECT_TRUE (button ("RETRIG").getToggleState());

    click (button ("RETRIG"));
    EXPECT_LT (host.processor.getValueTreeState().getRawParameterValue ("seqRetrigger")->load(), 0.5f);
}

TEST_F (PatternPageTest, LayoutOfTheFullPage)
{
    struct Case
    {
        juce::String what;
        juce::Rectangle<int> actual, expected;
    };

    // RANDOM and CLEAR sit at the top right, 8 px apart: 1188 = 1284 - 96 and 1084 = 1188 - 8 -
    // 96.
    const Case cases[] = {
        { "note preview", button ("NOTE PREVIEW").getBounds(), { 0, 78, 96, 44 } },
        { "all off", button ("ALL OFF").getBounds(), { 208, 78, 96, 44 } },
        { "note tool", button ("NOTE").getBounds(), { 320, 78, 44, 44 } },
        { "erase tool", button ("ERASE").getBounds(), { 476, 78, 44, 44 } },
        { "length", lengthBox().getBounds(), { 536, 78, 96, 44 } },
        { "retrig", button ("RETRIG").getBounds(), { 856, 78, 96, 44 } },
        { "random", button ("RANDOM").getBounds(), { 1084, 0, 96, 44 } },
        { "clear", button ("CLEAR").getBounds(), { 1188, 0, 96, 44 } },
        { "octave up", button ("+ OCT").getBounds(), { 0, 138, 56, 16 } },
        { "grid", grid().getBounds(), { 0, 154, 1284, 406 } },
        { "octave down", button ("- OCT").getBounds(), { 0, 560, 56, 16 } },
        { "empty state", findChild<wicker::widgets::EmptyState> (*page)->getBounds(), { 96, 198, 1092, 318 } },
        { "keyboard", keyboard().getBounds(), { 0, 592, 1016, 96 } },
        { "bend", findChild<wicker::widgets::PerformanceWheel> (*page)->getBounds(), { 1032, 592, 44, 96 } },
        { "pressure", findChild<wicker::widgets::PressurePad> (*page)->getBounds(), { 1188, 592, 96, 96 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.actual, c.expected) << c.what;
}

// Shrinking the page, down to 0 x 0, must keep every child at a non-negative size and inside the
// page. The snapshot is taken at no less than 1 x 1 so that painting runs at each size.
TEST_F (PatternPageTest, ASmallPageKeepsEveryBoundInside)
{
    for (auto size : { juce::Point<int> { 300, 120 }, juce::Point<int> { 40, 30 }, juce::Point<int> { 0, 0 } })
    {
        page->setSize (size.x, size.y);

        for (auto* child : page->getChildren())
        {
            EXPECT_GE (child->getWidth(), 0);
            EXPECT_GE (child->getHeight(), 0);
            EXPECT_LE (child->getRight(), juce::jmax (size.x, 0)) << size.toString();
            EXPECT_LE (child->getBottom(), juce::jmax (size.y, 0)) << size.toString();
        }

        page->createComponentSnapshot (page->getLocalBounds().withSize (juce::jmax (1, size.x), juce::jmax (1, size.y)));
    }
}
} // namespace
