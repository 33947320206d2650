/*
 * Checks the step phrase grid editor through the StepGrid fixture: layout, pointer editing with
 * tools and modifiers, velocity and run-length drags, and hidden notes. It also covers setter
 * clamping, wheel and scroll-bar scrolling, and painting. The fixture logs every step change and
 * audition note as a line of text, which each test drains with take and compares. The audition
 * callbacks keep track of a single sounding note. The cell and endHandle helpers map a step and
 * note to grid coordinates from the current layout, scroll and note range, so they must be called
 * after any change to those.
 */
#include "wicker/theme/Theme.h"
#include "wicker/typography/TextRecorder.h"
#include "wicker/widgets/StepPhraseGrid.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using wicker::widgets::StepPhraseGrid;
using Step = StepPhraseGrid::Step;

// Each set carries a mouse button, with shift or alt added for the modified clicks.
const juce::ModifierKeys leftButton = juce::ModifierKeys::leftButtonModifier;
const juce::ModifierKeys rightButton = juce::ModifierKeys::rightButtonModifier;
const juce::ModifierKeys shiftLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys altLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);

// Renders a step as its note, optional tie and accent words, then velocity to three decimals. For
// example, note 40 tied at 0.9 gives "40 tie 0.900", and a rest shows note -1.
juce::String describe (const Step& s)
{
    return juce::String (s.note) + (s.tie ? " tie" : "") + (s.accent ? " accent" : "") + " " + juce::String (s.velocity, 3);
}

// A default grid (824 x 412, 16 steps, rows 36..48) whose callbacks are logged as text, and which
// checks that every audition note-on is matched by exactly one note-off of the same note.
class StepGrid : public testing::Test
{
protected:
    void SetUp() override
    {
        // Each step change is logged with its index, so tests can check which steps were written
        // and in what order.
        grid.onStepChanged = [this] (int i, Step s) { log.push_back ("step " + juce::String (i) + ": " + describe (s)); };
        grid.onAuditionNoteOn = [this] (int n, float v)
        {
            // A note-on while another note is still sounding fails the test, so every audition
            // must end before the next begins.
            EXPECT_EQ (sounding, -1) << "a new audition note must end the sounding one first";
            sounding = n;
            log.push_back ("on " + juce::String (n) + " " + juce::String (v, 3));
        };
        grid.onAuditionNoteOff = [this] (int n)
        {
            // A note-off must name the note that is sounding, and it then leaves nothing sounding.
            EXPECT_EQ (sounding, n) << "note-off for a note that is not sounding";
            sounding = -1;
            log.push_back ("off " + juce::String (n));
        };
    }

    void TearDown() override
    {
        // Runs after every test, so an audition left open fails the test that left it.
        EXPECT_EQ (sounding, -1) << "audition note left sounding";
    }

    std::vector<juce::String> take()
    {
        // The vector is moved out and then cleared, since a moved-from vector is valid but its
        // contents are unspecified.
        auto out = std::move (log);
        log.clear();
        return out;
    }

    float columnWidth() const
    {
        const auto layout = grid.computeLayout();
        // The grid's pixel width divided by the number of columns it shows. With the default 16
        // steps and square cells this equals the cell size.
        return layout.grid.getWidth() / (float) grid.visibleColumns (layout);
    }

    // Centre of the cell of a step and note, with an optional offset in pixels.
    juce::Point<float> cell (int step, int note, float dx = 0.0f, float dy = 0.0f) const
    {
        const auto layout = grid.computeLayout();
        const auto rowHeight = layout.grid.getHeight() / (float) grid.getRows();
        // Rows count down from the top. With rows 36 to 48, note 48 is row 36 + 13 - 1 - 48 = 0
        // and note 36 is row 12. Both coordinates are rounded to whole pixels.
        const auto row = grid.lowestNote + grid.getRows() - 1 - note;
        return { std::round (layout.grid.getX() + ((float) (step - grid.firstVisibleStep) + 0.5f) * columnWidth() + dx),
                 std::round (layout.grid.getY() + ((float) row + 0.5f) * rowHeight + dy) };
    }

    // A point on the end handle of a step's column.
    juce::Point<float> endHandle (int step, int note) const
    {
        const auto layout = grid.computeLayout();
        const auto right = layout.grid.getX() + columnWidth() * (float) (step - grid.firstVisibleStep + 1);
        // The point sits 2 px inside the floored right edge of the step's column, on the row of
        // the given note.
        return { std::floor (right) - 2.0f, cell (step, note).y };
    }

    juce::MouseEvent at (juce::Point<float> p, juce::ModifierKeys mods = leftButton)
    {
        const auto now = juce::Time::getCurrentTime();
        // The grid is both the event and the original component. The click count is 1, and the
        // event and mouse-down times are the same instant.
        return { juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &grid, &grid, now, p, now, 1, false };
    }

    void click (juce::Point<float> p, juce::ModifierKeys mods = leftButton)
    {
        // A press and a release at the same point, with no drag in between.
        grid.mouseDown (at (p, mods));
        grid.mouseUp (at (p, mods));
    }

    void put (int index, int note, bool tie = false, bool accent = false, float velocity = 0.72f)
    {
        // Writes a step directly through setStep. The default velocity of 0.72 is the same
        // velocity these tests see on newly placed notes.
        grid.setStep (index, { note, tie, accent, velocity });
    }

    StepPhraseGrid grid;
    std::vector<juce::String> log;
    // The note of the audition now sounding, or -1 when none is.
    int sounding = -1;
};

using Log = std::vector<juce::String>;

TEST_F (StepGrid, DefaultLayoutCentresSquareCellsAndShowsEveryStep)
{
    // The default grid is 824 x 412, titled, with help text, and takes keyboard focus.
    EXPECT_EQ (grid.getWidth(), 824);
    EXPECT_EQ (grid.getHeight(), 412);
    EXPECT_EQ (grid.getTitle(), "Step phrase grid");
    EXPECT_EQ (grid.getHelpText(), "Edit a short monophonic audition phrase. Drag up on a placed note to raise its velocity.");
    EXPECT_TRUE (grid.getWantsKeyboardFocus());

    const auto layout = grid.computeLayout();
    // The key column takes 56 px on the left, and 13 rows (36 to 48) share 382 px of height. A
    // square cell is therefore 382 / 13 ≈ 29.38 px, and the 16 columns span about 470 px, centred
    // in the 758 px to the right of the key column.
    EXPECT_FLOAT_EQ (layout.keyColumn.getWidth(), 56.0f);
    EXPECT_NEAR (layout.cellSize, 382.0f / 13.0f, 1.0e-4f);
    EXPECT_NEAR (layout.grid.getWidth(), 16.0f * 382.0f / 13.0f, 1.0e-3f);
    EXPECT_NEAR (layout.grid.getHeight(), 382.0f, 1.0e-3f);
    EXPECT_NEAR (layout.grid.getCentreX(), 56.0f + 758.0f * 0.5f, 1.0e-3f);
    EXPECT_FLOAT_EQ (layout.ruler.getHeight(), 20.0f);
    EXPECT_FLOAT_EQ (layout.ruler.getX(), layout.grid.getX());
    EXPECT_EQ (grid.visibleColumns (layout), 16);
    // All 16 steps fit, so only the vertical scroll bar shows.
    EXPECT_FALSE (grid.getHorizontalScrollBar().isVisible());
    EXPECT_TRUE (grid.getVerticalScrollBar().isVisible());

    // With 128 steps and non-square cells, the columns fill the whole 758 px, only 27 of them
    // show, and the horizontal scroll bar appears. resized is called directly to apply the new
    // layout.
    grid.setStepCount (128);
    grid.setSquareCells (false);
    grid.resized();
    const auto wide = grid.computeLayout();
    EXPECT_FLOAT_EQ (wide.grid.getWidth(), 758.0f);
    EXPECT_EQ (grid.visibleColumns (wide), 27);
    EXPECT_TRUE (grid.getHorizontalScrollBar().isVisible());
}

TEST_F (StepGrid, ClickOnAnEmptyCellPlacesAndAuditionsTheRowsNote)
{
    // A press on an empty cell writes the row's note at velocity 0.72 and starts its audition at
    // once. The release ends the audition, and the note stays.
    grid.mouseDown (at (cell (2, 43)));
    EXPECT_EQ (take(), (Log { "step 2: 43 0.720", "on 43 0.720" }));

    grid.mouseUp (at (cell (2, 43)));
    EXPECT_EQ (take(), (Log { "off 43" }));
    EXPECT_EQ (grid.getStep (2).note, 43);
}

TEST_F (StepGrid, PressOnANoteErasesOnReleaseUnlessDraggedVertically)
{
    struct Case
    {
        const char* name;
        float dy;
        Log expected;
        int noteAfter;
    };

    // Cell size 29.38 px: a velocity drag scales by 1 / max(4 x 29.38, 20) per pixel.
    const auto raised = 0.72f + 4.0f / (4.0f * 382.0f / 13.0f);
    // A vertical drag under 4 px still erases on release. From 4 px up it changes velocity instead
    // and keeps the note: 0.72 + 4 / (4 × 29.38) ≈ 0.754 for a 4 px rise, while 200 px down
    // reaches the 0.05 floor.
    const Case cases[] = {
        { "still", 0.0f, { "step 5: -1 0.720" }, -1 },
        { "three pixels", -3.0f, { "step 5: -1 0.720" }, -1 },
        { "four pixels up", -4.0f, { "step 5: 40 " + juce::String (raised, 3) }, 40 },
        { "down to the floor", 200.0f, { "step 5: 40 0.050" }, 40 },
    };

    for (const auto& c : cases)
    {
        // The note is put back each round because the erasing cases empty the step.
        put (5, 40);
        grid.mouseDown (at (cell (5, 40)));
        grid.mouseDrag (at (cell (5, 40, 0.0f, c.dy)));
        grid.mouseUp (at (cell (5, 40, 0.0f, c.dy)));
        EXPECT_EQ (take(), c.expected) << c.name;
        EXPECT_EQ (grid.getStep (5).note, c.noteAfter) << c.name;
    }
}

TEST_F (StepGrid, EndHandleDragLengthensShortensAndStopsAtTheNextNote)
{
    put (2, 40, false, false, 0.9f);
    put (3, -1, false, true); // an accented rest gets covered with accent off
    put (8, 45);

    // Pressing the end handle of a lone note starts a resize and writes nothing yet.
    grid.mouseDown (at (endHandle (2, 40)));
    EXPECT_TRUE (take().empty());

    // Dragging to step 5 extends the run with tied copies of the note at velocity 0.9 on steps 3
    // to 5.
    grid.mouseDrag (at (cell (5, 40)));
    EXPECT_EQ (take(), (Log { "step 3: 40 tie 0.900", "step 4: 40 tie 0.900", "step 5: 40 tie 0.900" }));

    // Only the column matters. Back at step 3, on another row, steps 4 and 5 are emptied and step
    // 3 is rewritten as the run's end.
    grid.mouseDrag (at (cell (3, 36)));
    EXPECT_EQ (take(), (Log { "step 4: -1 0.720", "step 5: -1 0.720", "step 3: 40 tie 0.900" }));

    // Aiming at step 12 extends the run only to step 7, because step 8 holds another note, which
    // is left untouched.
    grid.mouseDrag (at (cell (12, 40)));
    const auto long_ = take();
    EXPECT_EQ (long_.back(), "step 7: 40 tie 0.900") << "the run stops before the next note";
    EXPECT_EQ (grid.getStep (8).note, 45);

    // x = 820 lies right of every step column, so the run keeps its length.
    grid.mouseDrag (at ({ 820.0f, cell (3, 40).y }));
    EXPECT_TRUE (take().empty()) << "outside the step columns the run stays";

    grid.mouseUp (at (cell (7, 40)));
    EXPECT_TRUE (take().empty()) << "a resize never erases on release";

    // Every covered step, 3 to 7, ends as a tied copy at velocity 0.9.
    for (int i = 3; i <= 7; ++i)
        EXPECT_EQ (describe (grid.getStep (i)), "40 tie 0.900") << i;
}

TEST_F (StepGrid, ResizeOnlyStartsAtTheEndOfARun)
{
    // Steps 2 and 3 form one run, since step 3 is tied.
    put (2, 40);
    put (3, 40, true);

    grid.mouseDown (at (endHandle (2, 40))); // inside the run: a pending erase instead
    grid.mouseDrag (at (cell (6, 40)));      // a drag to another step places notes there
    grid.mouseUp (at (cell (6, 40)));
    EXPECT_EQ (grid.getStep (5).note, -1) << "no run was stretched";
    EXPECT_EQ (grid.getStep (2).note, 40) << "leaving the step cancels the pending erase";
    take();

    // The end handle of the run's last step does start a resize, adding one more tied step.
    grid.mouseDown (at (endHandle (3, 40)));
    grid.mouseDrag (at (cell (4, 40)));
    grid.mouseUp (at (cell (4, 40)));
    EXPECT_EQ (describe (grid.getStep (4)), "40 tie 0.720");
}

TEST_F (StepGrid, PointerShowsTheResizeCursorOnlyOnARunsEndHandle)
{
    put (2, 40);
    put (3, 40, true);

    struct Case
    {
        const char* name;
        int tool;
        juce::Point<float> where;
        juce::MouseCursor::StandardCursorType cursor;
        int hoverStep;
    };

    // By the case names, tools 0, 1 and 3 are the note, tie and erase tools. Only the note tool,
    // on the end handle of a run's last step and in the run's row, shows the resize cursor.
    const Case cases[] = {
        { "end handle of the run", 0, endHandle (3, 40), juce::MouseCursor::LeftRightResizeCursor, 3 },
        { "handle inside the run", 0, endHandle (2, 40), juce::MouseCursor::PointingHandCursor, 2 },
        { "middle of the last step", 0, cell (3, 40), juce::MouseCursor::PointingHandCursor, 3 },
        { "handle but another row", 0, { endHandle (3, 40).x, cell (3, 41).y }, juce::MouseCursor::PointingHandCursor, 3 },
        { "handle with the tie tool", 1, endHandle (3, 40), juce::MouseCursor::PointingHandCursor, 3 },
        { "erase tool", 3, endHandle (3, 40), juce::MouseCursor::CrosshairCursor, 3 },
    };

    for (const auto& c : cases)
    {
        grid.setEditTool (c.tool);
        // Hover moves carry no buttons.
        grid.mouseMove (at (c.where, {}));
        EXPECT_TRUE (grid.getMouseCursor() == c.cursor) << c.name;
        EXPECT_EQ (grid.getHoverStep(), c.hoverStep) << c.name;
    }

    // Leaving the component clears both the hover step and the hover row.
    grid.mouseExit (at ({ 0.0f, 0.0f }, {}));
    EXPECT_EQ (grid.getHoverStep(), -1);
    EXPECT_EQ (grid.getHoverRow(), -1);
}

TEST_F (StepGrid, EraseToolEmptiesEveryStepPassedOnce)
{
    // Steps 0 to 5 hold notes 38 to 43, so most of them lie off row 40, where the pointer travels.
    for (int i = 0; i < 6; ++i)
        put (i, 38 + i);

    grid.setEditTool ((int) StepPhraseGrid::EditTool::erase);
    grid.mouseDown (at (cell (0, 40)));

    // Three drag events per step, at -5, 0 and +5 px from each centre, must still erase each step
    // only once, whatever row its note is on.
    for (int i = 0; i < 6; ++i)
        for (float dx : { -5.0f, 0.0f, 5.0f })
            grid.mouseDrag (at (cell (i, 40, dx)));

    grid.mouseUp (at (cell (5, 40)));

    // Six changes, one per step, in the order the pointer passed them.
    Log expected;
    for (int i = 0; i < 6; ++i)
        expected.push_back ("step " + juce::String (i) + ": -1 0.720");

    EXPECT_EQ (take(), expected);
}

TEST_F (StepGrid, ModifiersAndToolsPickTheCellAction)
{
    struct Case
    {
        const char* name;
        int tool;
        juce::ModifierKeys mods;
        Step before;
        Log expected;
    };

    // A rest is a default-constructed step. The note case sits on row 40 while every click lands
    // on row 44.
    const Step rest {};
    const Step note { 40, false, false, 0.5f };
    // Only placing or moving a note auditions it; tie and accent edits change the step silently.
    // Moving to another row keeps the note's velocity of 0.5, and alt erases even with tool 2.
    const Case cases[] = {
        { "shift on a rest places", 0, shiftLeft, rest, { "step 4: 44 0.720", "on 44 0.720", "off 44" } },
        { "shift on a note ties", 0, shiftLeft, note, { "step 4: 40 tie 0.500" } },
        { "right button on a rest accents", 0, rightButton, rest, { "step 4: -1 accent 0.720" } },
        { "right button on a note accents", 0, rightButton, note, { "step 4: 40 accent 0.500" } },
        { "alt erases whatever the tool", 2, altLeft, note, { "step 4: -1 0.720" } },
        { "tie tool on a rest places", 1, leftButton, rest, { "step 4: 44 0.720", "on 44 0.720", "off 44" } },
        { "accent tool", 2, leftButton, note, { "step 4: 40 accent 0.500" } },
        { "note tool on another row moves the note", 0, leftButton, note, { "step 4: 44 0.500", "on 44 0.500", "off 44" } },
    };

    for (const auto& c : cases)
    {
        grid.setEditTool (c.tool);
        // setStep resets step 4 before each case and logs nothing.
        grid.setStep (4, c.before);
        click (cell (4, 44), c.mods);
        EXPECT_EQ (take(), c.expected) << c.name;
    }
}

// Notes outside the visible rows keep their pitch through setStep and through every later edit.
TEST_F (StepGrid, HiddenNotesKeepTheirPitch)
{
    // Note 60 lies above the visible rows 36 to 48, and writing it through setStep logs nothing.
    put (3, 60);
    EXPECT_TRUE (take().empty());
    EXPECT_EQ (grid.getStep (3).note, 60) << "rows 36..48 do not bend the note into view";

    // A fresh grid with no steps serves as the reference image.
    const auto emptyImage = [this]
    {
        StepPhraseGrid blank;
        return blank.createComponentSnapshot (blank.getLocalBounds(), false, 1.0f);
    }();
    const auto image = grid.createComponentSnapshot (grid.getLocalBounds(), false, 1.0f);

    // Sampling every third pixel in both directions, the hidden note must leave the picture
    // unchanged.
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            ASSERT_EQ (image.getPixelAt (x, y), emptyImage.getPixelAt (x, y)) << "nothing drawn, at " << x << ", " << y;

    // A shift-click on row 40 ties the step that holds the hidden note instead of placing 40 over
    // it, and the pitch stays 60.
    click (cell (3, 40), shiftLeft);
    EXPECT_EQ (take(), (Log { "step 3: 60 tie 0.720" }));

    // A right click adds the accent, again keeping 60.
    click (cell (3, 40), rightButton);
    EXPECT_EQ (take(), (Log { "step 3: 60 tie accent 0.720" }));

    grid.mouseDown (at (cell (3, 40), shiftLeft)); // untie, then drag the velocity up
    grid.mouseDrag (at (cell (3, 40, 0.0f, -40.0f), shiftLeft));
    grid.mouseUp (at (cell (3, 40, 0.0f, -40.0f), shiftLeft));
    const auto edits = take();
    // Two edits: the shift press unties the step, then the 40 px rise raises the velocity, still
    // on note 60 with the accent kept.
    ASSERT_EQ (edits.size(), 2u);
    EXPECT_EQ (edits[0], "step 3: 60 accent 0.720");
    EXPECT_TRUE (edits[1].startsWith ("step 3: 60 accent ")) << edits[1];
    EXPECT_GT (grid.getStep (3).velocity, 0.72f);

    // Rows 54 to 66 include note 60. cell is computed after the range change, so it points at the
    // note's new position, where the fresh snapshot must differ from the earlier one.
    grid.setNoteRange (54, 13);
    EXPECT_EQ (grid.getStep (3).note, 60);
    EXPECT_NE (grid.createComponentSnapshot (grid.getLocalBounds(), false, 1.0f).getPixelAt ((int) cell (3, 60).x, (int) cell (3, 60).y),
               image.getPixelAt ((int) cell (3, 60).x, (int) cell (3, 60).y))
        << "scrolled into view, the note is drawn";
}

TEST_F (StepGrid, SettersClampAndIgnoreWhatIsOutOfRange)
{
    // Note 200 clamps to 127 and velocity 3 to 1. Note -5 clamps to 0, and velocity 0 rises to the
    // 0.05 floor. Indices 16 and -1 lie outside the 16 steps and are ignored, and reading step 16
    // gives an empty step.
    put (0, 200, false, false, 3.0f);
    put (1, -5, false, false, 0.0f);
    put (16, 40);
    put (-1, 40);
    EXPECT_EQ (describe (grid.getStep (0)), "127 1.000");
    EXPECT_EQ (describe (grid.getStep (1)), "0 0.050");
    EXPECT_EQ (describe (grid.getStep (16)), "-1 0.720");
    // None of these writes reports through the callbacks.
    EXPECT_TRUE (take().empty());

    struct Case
    {
        int in, out;
    };

    // Step counts clamp to the range 1 to 128, and the last case leaves 24 steps.
    for (const auto& c : { Case { 200, 128 }, Case { 0, 1 }, Case { -4, 1 }, Case { 24, 24 } })
    {
        grid.setStepCount (c.in);
        EXPECT_EQ (grid.getStepCount(), c.out) << c.in;
    }

    // With 24 steps, playhead 20 is kept. Cutting to 16 steps drops it to -1, a request for 40
    // clamps to the last step, 15, and a negative request means no playhead.
    grid.setPlayheadStep (20);
    EXPECT_EQ (grid.getPlayheadStep(), 20);
    grid.setStepCount (16);
    EXPECT_EQ (grid.getPlayheadStep(), -1);
    grid.setPlayheadStep (40);
    EXPECT_EQ (grid.getPlayheadStep(), 15);
    grid.setPlayheadStep (-7);
    EXPECT_EQ (grid.getPlayheadStep(), -1);

    // From 120 only 8 rows fit up to note 127. A negative lowest note becomes 0 with at least 1
    // row, and a request for 50 rows is limited to 36.
    grid.setNoteRange (120, 13);
    EXPECT_EQ (grid.lowestNote, 120);
    EXPECT_EQ (grid.getRows(), 8);
    grid.setNoteRange (-3, 0);
    EXPECT_EQ (grid.lowestNote, 0);
    EXPECT_EQ (grid.getRows(), 1);
    grid.setNoteRange (36, 50);
    EXPECT_EQ (grid.getRows(), 36);

    // The test expects a root of -1 to become 11, and the mask to keep only its low 12 bits, so
    // 0x1AB5 gives 0xAB5.
    grid.setScale (-1, 0x1AB5);
    EXPECT_EQ (grid.getScaleRoot(), 11);
    EXPECT_EQ (grid.getScaleMask(), 0xAB5);

    grid.setPlayheadStep (3);
    // clearSteps empties every step and removes the playhead without logging.
    grid.clearSteps();
    EXPECT_EQ (grid.getPlayheadStep(), -1);
    EXPECT_EQ (grid.getStep (0).note, -1);
    EXPECT_TRUE (take().empty());
}

TEST_F (StepGrid, WheelScrollsStepsAndSemitonesAndStopsTheAudition)
{
    grid.setStepCount (128);
    grid.setSquareCells (false);
    grid.resized();
    // The view starts at step 10 of 128, with 27 columns showing.
    grid.firstVisibleStep = 10;

    juce::MouseWheelDetails wheel {};
    wheel.deltaX = 0.5f;
    // A horizontal wheel delta of 0.5 moves the view back 3 steps, from 10 to 7, and the scroll
    // bar follows.
    grid.mouseWheelMove (at (cell (10, 40)), wheel);
    EXPECT_EQ (grid.firstVisibleStep, 7);
    EXPECT_EQ (grid.getHorizontalScrollBar().getCurrentRangeStart(), 7.0);

    wheel.deltaX = -100.0f;
    // A large negative delta scrolls right as far as allowed: 128 - 27 = 101, the last start that
    // still fills the view.
    grid.mouseWheelMove (at (cell (10, 40)), wheel);
    EXPECT_EQ (grid.firstVisibleStep, 128 - 27);

    grid.mouseDown (at (cell (110, 40))); // places and auditions
    take();

    wheel = {};
    // Even a small vertical delta moves the rows up one semitone. Because the rows move under the
    // held press, the audition of 40 is ended.
    wheel.deltaY = 0.01f;
    grid.mouseWheelMove (at (cell (110, 40)), wheel);
    EXPECT_EQ (grid.lowestNote, 37);
    EXPECT_EQ (take(), (Log { "off 40" }));

    // A larger downward delta brings the lowest note back to 36.
    wheel.deltaY = -3.0f;
    grid.mouseWheelMove (at (cell (110, 40)), wheel);
    EXPECT_EQ (grid.lowestNote, 36);
    grid.mouseUp (at (cell (110, 40)));
}

TEST_F (StepGrid, ScrollBarsMoveTheViewWithinItsLimits)
{
    grid.setStepCount (128);
    grid.setSquareCells (false);
    grid.resized();

    // Horizontal scroll-bar positions are rounded to whole steps (40.4 gives 40) and capped at 128
    // - 27 = 101.
    grid.scrollBarMoved (&grid.getHorizontalScrollBar(), 40.4);
    EXPECT_EQ (grid.firstVisibleStep, 40);
    grid.scrollBarMoved (&grid.getHorizontalScrollBar(), 500.0);
    EXPECT_EQ (grid.firstVisibleStep, 101);

    // The vertical bar sets the lowest note, rounded (60.6 gives 61) and capped at 115, so the 13
    // rows end at note 127.
    grid.scrollBarMoved (&grid.getVerticalScrollBar(), 60.6);
    EXPECT_EQ (grid.lowestNote, 61);
    grid.scrollBarMoved (&grid.getVerticalScrollBar(), 200.0);
    EXPECT_EQ (grid.lowestNote, 115);
    EXPECT_EQ (grid.getHoverStep(), -1);
}

TEST_F (StepGrid, KeyColumnAuditionsAndGlidesOverRows)
{
    const auto layout = grid.computeLayout();
    // The x of the key column's centre, paired below with the y of grid rows.
    const auto keyX = layout.keyColumn.getCentreX();

    // Presses in the key column audition at velocity 0.85 without editing. A 3 px drag within the
    // row does nothing, and crossing to row 43 ends 40 before starting 43.
    grid.mouseDown (at ({ keyX, cell (0, 40).y }));
    grid.mouseDrag (at ({ keyX, cell (0, 40, 0.0f, 3.0f).y })); // same row: nothing
    grid.mouseDrag (at ({ keyX, cell (0, 43).y }));
    grid.mouseUp (at ({ keyX, cell (0, 43).y }));
    EXPECT_EQ (take(), (Log { "on 40 0.850", "off 40", "on 43 0.850", "off 43" }));
    EXPECT_TRUE (grid.getStep (0).note == -1) << "the key column edits nothing";

    // A press in the grid places 38. Dragging into the key column then moves the audition to 46
    // without placing that note.
    grid.mouseDown (at (cell (1, 38)));
    grid.mouseDrag (at ({ keyX, cell (1, 46).y })); // from the grid into the key column
    grid.mouseExit (at ({ keyX, cell (1, 46).y }));
    EXPECT_EQ (take(), (Log { "step 1: 38 0.720", "on 38 0.720", "off 38", "on 46 0.850", "off 46" }));
    // By the time of the release, the audition of 46 has already ended, so the release logs
    // nothing.
    grid.mouseUp (at ({ keyX, cell (1, 46).y }));
    EXPECT_TRUE (take().empty());
}

TEST_F (StepGrid, RowsOutsideTheScaleAreShaded)
{
    grid.setScale (0, 0xAB5); // C major
    const auto image = grid.createComponentSnapshot (grid.getLocalBounds(), false, 1.0f);
    const auto& theme = wicker::theme::current();
    const auto raised = theme.colour (wicker::theme::ColourRole::surfaceRaised);
    // Out-of-scale rows are expected to show the raised surface overlaid with the base colour at
    // 65% alpha. In-scale rows show the raised surface tinted with the primary accent at 6%.
    const auto outside = raised.overlaidWith (theme.colour (wicker::theme::ColourRole::surfaceBase).withAlpha (0.65f));
    const auto inside = raised.overlaidWith (theme.colour (wicker::theme::ColourRole::accentPrimary).withAlpha (0.06f));

    // Allows a difference of at most 1 per colour channel.
    auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 1 && std::abs (a.getGreen() - b.getGreen()) <= 1
            && std::abs (a.getBlue() - b.getBlue()) <= 1;
    };

    const auto pFlat = cell (1, 46); // A#2, not in C major
    const auto pIn = cell (1, 45);   // A2
    EXPECT_TRUE (near (image.getPixelAt ((int) pFlat.x, (int) pFlat.y), outside));
    EXPECT_TRUE (near (image.getPixelAt ((int) pIn.x, (int) pIn.y), inside));
}
} // namespace

// A tied run carries one label, in its first visible step; a run scrolled half out of view is
// labelled in the first step still showing.
TEST_F (StepGrid, TiedRunIsLabelledOnceInItsFirstVisibleStep)
{
    // Keeps only text drawn in the base surface colour. The test expects exactly those to be the
    // step labels.
    struct Labels : wicker::typography::TextRecorder
    {
        void textDrawn (juce::Graphics&, const wicker::typography::DrawnText& t) override
        {
            if (t.colour == wicker::theme::current().colour (wicker::theme::ColourRole::surfaceBase))
                found.push_back (t);
        }
        std::vector<wicker::typography::DrawnText> found;
    };

    // Paints the grid into an off-screen image while the recorder is installed, and returns the
    // labels it caught.
    const auto paintLabels = [this]
    {
        Labels labels;
        juce::Image image (juce::Image::ARGB, grid.getWidth(), grid.getHeight(), true);
        juce::Graphics g (image);
        const wicker::typography::ScopedTextRecorder scope (labels);
        grid.paint (g);
        return labels.found;
    };

    // Sets up 64 steps with non-square cells. Note 43 runs over steps 0 to 5 (step 0 untied, 1 to
    // 5 tied), and a lone note 40 sits at step 8.
    grid.setSquareCells (false);
    grid.setStepCount (64);
    grid.setStep (0, { 43, false, false, 0.72f });
    for (int k = 1; k < 6; ++k)
        grid.setStep (k, { 43, true, false, 0.72f });
    grid.setStep (8, { 40, false, false, 0.72f });

    auto labels = paintLabels();
    // Exactly two labels: "G2" once for the whole run, inside the first column, and "E" for the
    // lone note.
    ASSERT_EQ (labels.size(), 2u);
    EXPECT_EQ (labels[0].text, "G2");
    EXPECT_LT (labels[0].area.getX(), grid.computeLayout().grid.getX() + columnWidth());
    EXPECT_EQ (labels[1].text, "E");

    juce::MouseWheelDetails wheel {};
    // A wheel delta of -0.5 scrolls 3 steps right, from 0 to 3, hiding the run's first three
    // steps.
    wheel.deltaX = -0.5f;
    grid.mouseWheelMove (at (cell (10, 40)), wheel);
    ASSERT_EQ (grid.firstVisibleStep, 3);

    // The run still gets one label, now within the first visible column, step 3.
    labels = paintLabels();
    ASSERT_EQ (labels.size(), 2u);
    EXPECT_EQ (labels[0].text, "G2");
    EXPECT_LT (labels[0].area.getX(), grid.computeLayout().grid.getX() + columnWidth());
}
