/*
 * Edits a short monophonic phrase on a piano-roll grid. Each column is a Step with a note (-1 for
 * a rest), a tie flag, an accent flag and a velocity; the rows show a window of pitches.
 * computeLayout is rebuilt from the bounds for every paint and mouse event, and stepAtX, rowAtY
 * and noteAtY map pointer positions through it and through the scroll state firstVisibleStep and
 * lowestNote. A press either auditions a key, marks a placed note to be erased on release, grabs
 * the end of a tied run to resize it, or applies the current tool; drags continue that gesture and
 * mouseUp finishes it. User edits go through setStepFromUser, which reports to onStepChanged,
 * while the owner's setStep stays silent.
 */
#include "wicker/widgets/StepPhraseGrid.h"

#include "wicker/theme/Contrast.h"
#include "wicker/theme/Theme.h"
#include "wicker/typography/Typography.h"
#include "wicker/widgets/FocusRing.h"
#include "wicker/widgets/KeyboardNavigation.h"

#include <cmath>
#include <vector>

namespace wicker::widgets
{
namespace
{
using theme::ColourRole;
using typography::TextStyle;

// Width reserved for the scroll bars along the right and bottom edges.
constexpr float scrollBarThickness = 10.0f;
// Below this column width the grid shows fewer columns and scrolls horizontally.
constexpr float minColumnWidth = 28.0f;
// Key-column previews sound at this velocity; notes placed on a step use the step's own velocity.
constexpr float auditionVelocity = 0.85f;
constexpr float defaultVelocity = 0.72f;
constexpr int maxRows = 36;

// Indexed by pitch class, with C = 0.
const char* const pitchNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

int stepPitchClass (int note) noexcept
{
    // Wraps negative values into 0..11 as well: -1 gives 11 and 13 gives 1.
    return ((note % 12) + 12) % 12;
}

bool isBlackPitch (int pc) noexcept
{
    // Pitch classes whose names carry a sharp in the table above.
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

juce::Colour colourOf (ColourRole role)
{
    return theme::current().colour (role);
}
} // namespace

StepPhraseGrid::StepPhraseGrid()
{
    setSize (824, 412);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle ("Step phrase grid");
    setHelpText ("Edit a short monophonic audition phrase. Drag up on a placed note to raise its velocity.");
    setWantsKeyboardFocus (true);

    horizontalBar.addListener (this);
    verticalBar.addListener (this);
    addAndMakeVisible (horizontalBar);
    addAndMakeVisible (verticalBar);
}

StepPhraseGrid::~StepPhraseGrid()
{
    horizontalBar.removeListener (this);
    verticalBar.removeListener (this);
}

//==============================================================================
void StepPhraseGrid::setNoteRange (int lowest, int newRows)
{
    lowestNote = juce::jlimit (0, 127, lowest);
    // Rows are limited so the top row never goes past note 127. For example, lowest 120 with 24
    // rows requested gives 8 rows (120 to 127); a request below 1 gives one row.
    rows = newRows < 1 ? 1 : juce::jmin (newRows, maxRows, 128 - lowestNote);
    updateScrollBars();
    repaint();
}

void StepPhraseGrid::setStepCount (int count)
{
    stepCount = juce::jlimit (1, maxSteps, count);

    // A playhead that falls past the new end is hidden, not moved back.
    if (playheadStep >= stepCount)
        playheadStep = -1;

    updateScrollBars();
    repaint();
}

void StepPhraseGrid::setStepsPerBeat (int n)
{
    stepsPerBeat = juce::jmax (n, 1);
    repaint();
}

void StepPhraseGrid::setBeatsPerBar (int n)
{
    beatsPerBar = juce::jmax (n, 1);
    repaint();
}

// Notes keep their pitch whatever rows are in view: the view is a window onto the phrase, and a
// step scrolled out of sight must come back (and reach the owner) unchanged.
StepPhraseGrid::Step StepPhraseGrid::clampedStep (Step step) const
{
    // Any note other than the rest value -1 is clamped into 0..127, so -5 becomes 0; velocity is
    // kept within 0.05..1.
    if (step.note != -1)
        step.note = juce::jlimit (0, 127, step.note);

    step.velocity = juce::jlimit (0.05f, 1.0f, step.velocity);
    return step;
}

void StepPhraseGrid::setStep (int index, Step step)
{
    // Indices outside the active steps are ignored without a repaint.
    if (index < 0 || index >= stepCount)
        return;

    steps[(size_t) index] = clampedStep (step);
    repaint();
}

StepPhraseGrid::Step StepPhraseGrid::getStep (int index) const
{
    // Reading past the active steps gives a rest.
    if (index < 0 || index >= stepCount)
        return restStep();

    return steps[(size_t) index];
}

void StepPhraseGrid::clearSteps()
{
    // Every stored step is cleared, including those past stepCount, so raising the count later
    // shows rests.
    steps.fill (restStep());
    playheadStep = -1;
    repaint();
}

void StepPhraseGrid::setPlayheadStep (int step)
{
    // Any negative value hides the playhead; a value past the end is pinned to the last step.
    const auto newStep = step < 0 ? -1 : juce::jmin (step, stepCount - 1);

    if (newStep != playheadStep)
    {
        playheadStep = newStep;
        repaint();
    }
}

void StepPhraseGrid::setRootNote (int note)
{
    const auto newRoot = juce::jlimit (0, 127, note);

    if (newRoot != rootNote)
    {
        rootNote = newRoot;
        repaint();
    }
}

void StepPhraseGrid::setScale (int root, int mask)
{
    scaleRoot = stepPitchClass (root);
    // Only the low 12 bits are kept. Bit i marks the pitch class i semitones above the scale root,
    // and 0x0FFF, all twelve, means chromatic.
    scaleMask = (std::uint16_t) (mask & 0x0FFF);
    repaint();
}

void StepPhraseGrid::setEditTool (int tool)
{
    if (tool == editTool)
        return;

    editTool = tool;
    // The erase tool shows a crosshair; every other tool shows the pointing hand.
    setMouseCursor (tool == (int) EditTool::erase ? juce::MouseCursor::CrosshairCursor
                                                  : juce::MouseCursor::PointingHandCursor);
    repaint();
}

void StepPhraseGrid::setShowStepRuler (bool show)
{
    if (show != showStepRuler)
    {
        showStepRuler = show;
        repaint();
    }
}

void StepPhraseGrid::setSquareCells (bool square)
{
    if (square != squareCells)
    {
        squareCells = square;
        repaint();
    }
}

//==============================================================================
StepPhraseGrid::Layout StepPhraseGrid::computeLayout() const
{
    const auto b = getLocalBounds().toFloat();
    // The scroll-bar strips are taken off the width and height, but never more than the whole
    // size.
    const auto w1 = b.getWidth() - juce::jmin (b.getWidth(), scrollBarThickness);
    const auto h1 = b.getHeight() - juce::jmin (b.getHeight(), scrollBarThickness);

    Layout layout;
    auto top = b.getY();
    auto h2 = h1;

    if (showStepRuler)
    {
        // The ruler is at most 20 px high and lies above the key column and grid.
        const auto rulerHeight = juce::jmin (h1, 20.0f);
        layout.ruler = { b.getX(), b.getY(), w1, rulerHeight };
        top += rulerHeight;
        h2 -= rulerHeight;
    }

    // The key column is 18% of the usable width, at most 56 px.
    const auto kw = juce::jmin (w1, 0.18f * w1, 56.0f);
    layout.keyColumn = { b.getX(), top, kw, h2 };
    const juce::Rectangle<float> area (b.getX() + kw, top, w1 - kw, h2);

    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f || stepCount <= 0 || rows <= 0)
    {
        layout.grid = area;
        layout.cellSize = 0.0f;
    }
    else
    {
        // The smaller of row height and column width, so square cells fit both ways. For example,
        // at the default 824 x 412 with the ruler shown, 16 steps and 24 rows give min(382 / 24,
        // 758 / 16) = 15.9 px.
        layout.cellSize = juce::jmin (h2 / (float) rows, area.getWidth() / (float) stepCount);

        if (squareCells && layout.cellSize > 0.0f)
        {
            // Square cells shrink the grid to whole cells and centre it; the key column takes the
            // same vertical span, so the labels line up with the rows.
            layout.grid = juce::Rectangle<float> ((float) stepCount * layout.cellSize, (float) rows * layout.cellSize)
                              .withCentre (area.getCentre());
            layout.keyColumn = layout.keyColumn.withY (layout.grid.getY()).withHeight (layout.grid.getHeight());
        }
        else
        {
            layout.grid = area;
        }
    }

    if (showStepRuler)
        layout.ruler = layout.ruler.withX (layout.grid.getX()).withWidth (layout.grid.getWidth());

    return layout;
}

int StepPhraseGrid::visibleColumns (const Layout& layout) const
{
    // A grid with no width reports every step, so callers that divide by this never divide by
    // zero.
    if (layout.grid.getWidth() <= 0.0f)
        return stepCount;

    // As many columns as fit at 28 px each, at least 1 and at most stepCount; for example, a 758
    // px grid fits 27.
    return juce::jmin (stepCount, juce::jmax (1, (int) std::floor (layout.grid.getWidth() / minColumnWidth)));
}

int StepPhraseGrid::stepAtX (const Layout& layout, float x) const
{
    const auto& grid = layout.grid;

    if (grid.getWidth() <= 0.0f || x < grid.getX() || x >= grid.getRight())
        return -1;

    const auto v = visibleColumns (layout);
    // The fraction of the way across the grid, scaled to the visible columns and offset by the
    // scroll position.
    const auto column = (int) ((x - grid.getX()) / grid.getWidth() * (float) v);
    return juce::jlimit (firstVisibleStep, firstVisibleStep + v - 1, firstVisibleStep + column);
}

int StepPhraseGrid::rowAtY (const Layout& layout, float y) const
{
    const auto& grid = layout.grid;

    if (grid.getHeight() <= 0.0f)
        return 0;

    // Rows count down from the top; positions above or below the grid map to the edge rows.
    const auto row = (int) ((y - grid.getY()) / grid.getHeight() * (float) rows);
    return juce::jlimit (0, rows - 1, row);
}

int StepPhraseGrid::noteAtY (const Layout& layout, float y) const
{
    // Row 0 holds the highest note in view, lowestNote + rows - 1.
    return juce::jlimit (0, 127, lowestNote + rows - 1 - rowAtY (layout, y));
}

bool StepPhraseGrid::noteIsOnRow (int note, int row) const
{
    // A rest (-1) is never on any row.
    return note >= 0 && lowestNote + rows - 1 - note == row;
}

int StepPhraseGrid::runStartOf (int step) const
{
    auto start = step;

    // Walks back while the current step is tied and its predecessor holds the same note; the head
    // of the run is the first step where that stops being true.
    while (start > 0 && steps[(size_t) start].tie && steps[(size_t) (start - 1)].note == steps[(size_t) start].note)
        --start;

    return start;
}

int StepPhraseGrid::runEndFrom (int step) const
{
    const auto note = steps[(size_t) step].note;
    auto end = step;

    // Walks forward over following steps that are tied and hold the same note; step must be a
    // valid index.
    while (end + 1 < stepCount && steps[(size_t) (end + 1)].tie && steps[(size_t) (end + 1)].note == note)
        ++end;

    return end;
}

bool StepPhraseGrid::isOnEndHandle (const Layout& layout, float x, int step) const
{
    const auto columnWidth = layout.grid.getWidth() / (float) visibleColumns (layout);
    const auto right = layout.grid.getX() + columnWidth * (float) (step - firstVisibleStep + 1);
    // The end handle is the right-most quarter of the column, at most 8 px, and still inside the
    // column; a 28 px column gives 7 px.
    return x <= right && right - x <= juce::jmin (columnWidth * 0.25f, 8.0f);
}

bool StepPhraseGrid::inScale (int note) const
{
    // The note is taken relative to the scale root; for example, root 2 and note 62 give pitch
    // class 0, which tests bit 0.
    return scaleMask == 0x0FFF || (scaleMask & (1 << stepPitchClass (note - scaleRoot))) != 0;
}

//==============================================================================
void StepPhraseGrid::setStepFromUser (int index, Step step)
{
    if (index < 0 || index >= stepCount)
        return;

    // Uses the same clamping as setStep, but reports the stored, clamped value to the owner.
    steps[(size_t) index] = clampedStep (step);
    repaint();

    if (onStepChanged)
        onStepChanged (index, steps[(size_t) index]);
}

void StepPhraseGrid::startAudition (int note, float velocity)
{
    note = juce::jlimit (0, 127, note);

    // Ignoring a repeat of the current note stops a drag along one row from retriggering it.
    if (note == auditionNote)
        return;

    // The previous note is stopped first, so at most one audition note sounds at a time.
    stopAudition();
    auditionNote = note;

    if (onAuditionNoteOn)
        onAuditionNoteOn (note, juce::jlimit (0.05f, 1.0f, velocity));
}

void StepPhraseGrid::stopAudition()
{
    if (auditionNote < 0)
        return;

    const auto old = auditionNote;
    auditionNote = -1;

    if (onAuditionNoteOff)
        onAuditionNoteOff (old);
}

void StepPhraseGrid::applyCellAction (const Layout& layout, int s, const juce::MouseEvent& e)
{
    // lastEditedStep makes a drag act on each step only once; moving within the same column does
    // nothing more.
    if (s == lastEditedStep)
        return;

    lastEditedStep = s;
    // Any cell action cancels a pending erase-on-release.
    pendingEraseStep = -1;

    // Checked in order: erase, then tie, then accent, then placing a note; the first match wins.
    if (e.mods.isAltDown() || editTool == (int) EditTool::erase)
    {
        setStepFromUser (s, restStep());
        velocityDragStep = -1;
        return;
    }

    auto step = steps[(size_t) s];

    // The tie flag is only toggled on steps that hold a note; on a rest the press falls through to
    // the next check.
    if ((e.mods.isShiftDown() || editTool == (int) EditTool::tie) && step.note >= 0)
    {
        step.tie = ! step.tie;
        setStepFromUser (s, step);
        return;
    }

    if (e.mods.isRightButtonDown() || editTool == (int) EditTool::accent)
    {
        step.accent = ! step.accent;
        setStepFromUser (s, step);
        return;
    }

    step.note = noteAtY (layout, e.position.y);
    // A velocity below 0.1 is replaced with the default 0.72; otherwise a note moved to a new
    // pitch keeps its velocity.
    step.velocity = step.velocity < 0.1f ? defaultVelocity : step.velocity;
    setStepFromUser (s, step);

    // Reads back the stored, clamped values and arms a velocity drag that starts from this press
    // position.
    const auto velocity = steps[(size_t) s].velocity;
    startAudition (steps[(size_t) s].note, velocity);
    velocityDragStep = s;
    pressPosition = e.getPosition();
    dragStartVelocity = velocity;
}

void StepPhraseGrid::dragResize (int s)
{
    const auto first = resizeRunStart;
    const auto head = steps[(size_t) first];

    // If the head of the run has become a rest, the resize is dropped for the rest of the gesture.
    if (head.note < 0)
    {
        resizeRunStart = -1;
        return;
    }

    const auto n = head.note;
    auto limit = stepCount - 1;

    // The run may grow over rests and over its own tied steps, but stops before the next step that
    // holds any other note.
    for (int j = first + 1; j < stepCount; ++j)
    {
        const auto& other = steps[(size_t) j];

        if (other.note >= 0 && ! (other.tie && other.note == n))
        {
            limit = j - 1;
            break;
        }
    }

    // The new end lies between the head and that limit; dragging to the left of the head leaves
    // only the head.
    const auto newEnd = juce::jmin (juce::jmax (s, first), limit);

    // Shortening turns the run's tied steps past the new end into rests.
    for (int j = newEnd + 1; j < stepCount && steps[(size_t) j].tie && steps[(size_t) j].note == n; ++j)
        setStepFromUser (j, restStep());

    // Every step after the head, up to the new end, becomes a tied step with the head's note and
    // velocity.
    for (int j = first + 1; j <= newEnd; ++j)
        setStepFromUser (j, { n, true, false, head.velocity });
}

void StepPhraseGrid::setHover (int step, int row)
{
    if (step != hoverStep || row != hoverRow)
    {
        hoverStep = step;
        hoverRow = row;
        repaint();
    }
}

//==============================================================================
void StepPhraseGrid::mouseDown (const juce::MouseEvent& e)
{
    const auto layout = computeLayout();
    const auto pos = e.getPosition();
    const auto& grid = layout.grid;

    // A press in the key column, within the grid's vertical span, only auditions that note and
    // edits nothing.
    if (layout.keyColumn.contains (e.position)
        && pos.y >= juce::roundToInt (grid.getY()) && pos.y <= juce::roundToInt (grid.getBottom()))
    {
        startAudition (noteAtY (layout, e.position.y), auditionVelocity);
        return;
    }

    const auto s = stepAtX (layout, e.position.x);

    if (s < 0)
        return;

    // Fires once per editing press, before any change is made; presses outside the steps do not
    // fire it.
    if (onEditStarted)
        onEditStarted();

    // Clears what is left from the previous gesture before this press decides its mode.
    lastEditedStep = -1;
    pendingEraseStep = -1;
    resizeRunStart = -1;

    const auto& step = steps[(size_t) s];
    dragStartVelocity = step.velocity;
    // A velocity drag is armed only when the pressed step already holds a note.
    velocityDragStep = step.note >= 0 ? s : -1;
    pressPosition = pos;

    const auto plainNotePress = editTool == (int) EditTool::note && ! e.mods.isAltDown()
                             && ! e.mods.isShiftDown() && ! e.mods.isRightButtonDown();

    // A plain note-tool press on the step's own note makes no change right away: it either starts
    // a resize or waits to see whether a vertical drag follows.
    if (plainNotePress && noteIsOnRow (step.note, rowAtY (layout, e.position.y)))
    {
        const auto start = runStartOf (s);
        const auto end = runEndFrom (start);

        // Only the last step of a run has the resize handle.
        if (s == end && isOnEndHandle (layout, e.position.x, s))
        {
            resizeRunStart = start;
            lastEditedStep = s;
            // Disarms the velocity drag, so vertical movement during a resize does not change
            // velocity.
            velocityDragStep = -1;
        }
        else
        {
            // Released without a vertical drag, the press removes the note.
            pendingEraseStep = s;
            lastEditedStep = s;
        }

        return;
    }

    applyCellAction (layout, s, e);
}

void StepPhraseGrid::mouseDrag (const juce::MouseEvent& e)
{
    const auto layout = computeLayout();
    const auto s = stepAtX (layout, e.position.x);

    // While a key-column preview is sounding and the pointer is outside the steps, moving it plays
    // the note under it.
    if (auditionNote >= 0 && s < 0)
    {
        startAudition (noteAtY (layout, e.position.y), auditionVelocity);
    }
    else if (s >= 0)
    {
        // dy is positive when the pointer has moved up from the press.
        const auto dy = pressPosition.y - e.getPosition().y;

        if (resizeRunStart >= 0)
        {
            dragResize (s);
        }
        else if (s == velocityDragStep)
        {
            // A 3 px dead zone; past it the press becomes a velocity edit and no longer erases on
            // release.
            if (std::abs (dy) > 3)
            {
                pendingEraseStep = -1;
                auto step = steps[(size_t) s];
                // Four cell heights, at least 20 px, span the full velocity range. For example,
                // with 16 px cells that is 64 px, so dragging up 32 px adds 0.5.
                step.velocity = juce::jlimit (0.05f, 1.0f, dragStartVelocity + (float) dy / juce::jmax (4.0f * layout.cellSize, 20.0f));
                setStepFromUser (s, step);
            }
        }
        else
        {
            // Dragging onto other steps applies the same action to each of them.
            applyCellAction (layout, s, e);
        }
    }

    setHover (stepAtX (layout, e.position.x), rowAtY (layout, e.position.y));
}

void StepPhraseGrid::mouseUp (const juce::MouseEvent&)
{
    // The erase happens only if the press was not turned into a velocity drag or another cell
    // action.
    if (pendingEraseStep >= 0)
        setStepFromUser (pendingEraseStep, restStep());

    stopAudition();
    velocityDragStep = -1;
    pendingEraseStep = -1;
    resizeRunStart = -1;
    lastEditedStep = -1;
}

void StepPhraseGrid::mouseExit (const juce::MouseEvent&)
{
    // Leaving the component ends any preview and clears the hover marker.
    stopAudition();

    if (hoverStep != -1 || hoverRow != -1)
    {
        hoverStep = -1;
        hoverRow = -1;
        repaint();
    }
}

void StepPhraseGrid::mouseMove (const juce::MouseEvent& e)
{
    const auto layout = computeLayout();
    const auto s = stepAtX (layout, e.position.x);
    const auto row = rowAtY (layout, e.position.y);

    auto pointer = editTool == (int) EditTool::erase ? juce::MouseCursor::CrosshairCursor
                                                     : juce::MouseCursor::PointingHandCursor;

    // Matches the resize condition in mouseDown, apart from modifiers, so the resize cursor shows
    // only where a press would start a resize.
    if (editTool == (int) EditTool::note && s >= 0 && noteIsOnRow (steps[(size_t) s].note, row)
        && runEndFrom (runStartOf (s)) == s && isOnEndHandle (layout, e.position.x, s))
        pointer = juce::MouseCursor::LeftRightResizeCursor;

    setMouseCursor (pointer);
    setHover (s, row);
}

void StepPhraseGrid::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // A mainly horizontal wheel scrolls steps, 6 steps per unit of delta; a positive deltaX moves
    // toward earlier steps.
    if (std::abs (wheel.deltaX) > std::abs (wheel.deltaY))
    {
        const auto v = visibleColumns (computeLayout());
        const auto moved = juce::jlimit (0, juce::jmax (0, stepCount - v),
                                         firstVisibleStep - juce::roundToInt (6.0f * wheel.deltaX));

        if (moved != firstVisibleStep)
        {
            firstVisibleStep = moved;
            updateScrollBars();
            hoverStep = -1;
            // The note under the pointer has changed, so the preview is stopped.
            stopAudition();
            repaint();
        }
    }
    else if (wheel.deltaY != 0.0f)
    {
        // A vertical wheel moves the window one semitone per event, whatever the delta's size; up
        // raises lowestNote.
        const auto moved = juce::jlimit (0, 128 - rows, lowestNote + (wheel.deltaY > 0.0f ? 1 : -1));

        if (moved != lowestNote)
        {
            lowestNote = moved;
            updateScrollBars();
            repaint();
            hoverRow = -1;
            stopAudition();
        }
    }
}

//==============================================================================
void StepPhraseGrid::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto t = (int) scrollBarThickness;
    // The vertical bar runs the full height at the right; the horizontal bar runs along the bottom
    // and stops short of the vertical bar.
    verticalBar.setBounds (w - juce::jmin (w, t), 0, juce::jmin (w, t), h);
    horizontalBar.setBounds (0, h - juce::jmin (h, t), juce::jmax (0, w - t), juce::jmin (h, t));
    updateScrollBars();
}

void StepPhraseGrid::updateScrollBars()
{
    // Setting ranges on the bars could report back through scrollBarMoved and rewrite the scroll
    // state in the middle of the update; both functions return early while the guard is set.
    if (scrollUpdateGuard)
        return;

    const juce::ScopedValueSetter<bool> guard (scrollUpdateGuard, true);
    const auto v = visibleColumns (computeLayout());

    // Re-clamps the scroll position after the step count or the width has changed.
    firstVisibleStep = juce::jlimit (0, juce::jmax (0, stepCount - v), firstVisibleStep);
    horizontalBar.setRangeLimits (0.0, (double) stepCount, juce::dontSendNotification);
    horizontalBar.setCurrentRange ((double) firstVisibleStep, (double) v, juce::dontSendNotification);
    // The bar is hidden when every column fits.
    horizontalBar.setVisible (v < stepCount);

    // spare is the number of notes that do not fit in the window; the bar covers 0..128 with a
    // thumb the size of rows.
    const auto spare = juce::jmax (0, 128 - rows);
    lowestNote = juce::jlimit (0, spare, lowestNote);
    verticalBar.setRangeLimits (0.0, (double) (rows + spare), juce::dontSendNotification);
    verticalBar.setCurrentRange ((double) lowestNote, (double) rows, juce::dontSendNotification);
    verticalBar.setVisible (spare > 0);
}

void StepPhraseGrid::scrollBarMoved (juce::ScrollBar* bar, double newRangeStart)
{
    if (scrollUpdateGuard)
        return;

    if (bar == &horizontalBar)
    {
        const auto v = visibleColumns (computeLayout());
        // Bar positions are rounded to whole steps and whole notes and clamped like the wheel.
        firstVisibleStep = juce::jlimit (0, juce::jmax (0, stepCount - v), juce::roundToInt (newRangeStart));
    }
    else if (bar == &verticalBar)
    {
        lowestNote = juce::jlimit (0, juce::jmax (0, 128 - rows), juce::roundToInt (newRangeStart));
    }

    // Hover and preview refer to cells that have just moved, so both are cleared.
    hoverStep = -1;
    hoverRow = -1;
    stopAudition();
    repaint();
}

//==============================================================================
void StepPhraseGrid::paint (juce::Graphics& g)
{
    const auto layout = computeLayout();
    const auto& grid = layout.grid;
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (colourOf (ColourRole::surfaceRaised));
    g.fillRoundedRectangle (bounds, 2.0f);

    // Nothing is drawn inside the grid when it has no area, which also keeps the divisions by
    // column and row counts safe.
    if (grid.getWidth() > 0.0f && grid.getHeight() > 0.0f)
    {
        const auto v = visibleColumns (layout);
        const auto first = firstVisibleStep;
        // last is exclusive: the first step past the visible columns, never past stepCount.
        const auto last = juce::jmin (first + v, stepCount);
        const auto columnWidth = grid.getWidth() / (float) v;

        // The order sets the stacking: row shading, key labels, lines and playhead, hover marks,
        // and finally note blocks on top.
        paintRows (g, layout);
        paintKeyLabels (g, layout);
        paintRulerAndLines (g, layout, first, last, columnWidth);
        paintMarks (g, layout, first, last, columnWidth);
        paintNoteBlocks (g, layout, first, last, columnWidth);
    }

    g.setColour (colourOf (ColourRole::borderSubtle));
    g.drawRoundedRectangle ({ bounds.getX() + 0.5f, bounds.getY() + 0.5f, juce::jmax (bounds.getWidth() - 1.0f, 0.0f),
                              juce::jmax (bounds.getHeight() - 1.0f, 0.0f) }, 2.0f, 1.0f);
}

void StepPhraseGrid::paintOverChildren (juce::Graphics& g)
{
    // Over the scroll bars, which lie along two of the edges.
    if (showsFocusOutline (*this))
        paintFocusRing (g, getLocalBounds().toFloat(), 0, 2.0f);
}

void StepPhraseGrid::paintRows (juce::Graphics& g, const Layout& layout) const
{
    const auto& grid = layout.grid;
    const auto rowHeight = grid.getHeight() / (float) rows;
    const auto chromatic = scaleMask == 0x0FFF;
    const auto rootClass = rootNote >= 0 ? stepPitchClass (rootNote) : -1;

    // Accents drawn as small text, held to 4.5:1 against the column's surface.
    const auto accentText = [] (ColourRole role)
    { return theme::contrast::withContrast (colourOf (role), { colourOf (ColourRole::surfaceRaised) }, theme::contrast::minimumTextContrast); };
    const auto rootColour = accentText (ColourRole::accentLive), octaveColour = accentText (ColourRole::accentPrimary);

    for (int r = 0; r < rows; ++r)
    {
        const auto note = lowestNote + rows - 1 - r;
        const auto pc = stepPitchClass (note);
        const juce::Rectangle<float> row (grid.getX(), grid.getY() + (float) r * rowHeight, grid.getWidth(), rowHeight);

        // Rows outside the scale are darkened. With a scale set, rows inside it get a faint tint,
        // stronger on C; with no scale, sharps are shaded and C is tinted faintly.
        if (! inScale (note))
        {
            g.setColour (colourOf (ColourRole::surfaceBase).withAlpha (0.65f));
            g.fillRect (row);
        }
        else if (! chromatic)
        {
            g.setColour (colourOf (ColourRole::accentPrimary).withAlpha (pc == 0 ? 0.1f : 0.06f));
            g.fillRect (row);
        }
        else if (isBlackPitch (pc))
        {
            g.setColour (colourOf (ColourRole::surfaceBase).withAlpha (0.22f));
            g.fillRect (row);
        }
        else if (pc == 0)
        {
            g.setColour (colourOf (ColourRole::accentPrimary).withAlpha (0.08f));
            g.fillRect (row);
        }

        // The root's pitch class gets an extra tint and a 3 px bar at the left edge; every C row
        // gets a line along its top.
        if (pc == rootClass)
        {
            g.setColour (colourOf (ColourRole::accentLive).withAlpha (0.13f));
            g.fillRect (row);
        }

        if (pc == 0)
        {
            g.setColour (colourOf (ColourRole::accentPrimary).withAlpha (0.36f));
            g.fillRect (row.withHeight (1.0f));
        }

        if (pc == rootClass)
        {
            g.setColour (colourOf (ColourRole::accentLive).withAlpha (0.9f));
            g.fillRect (row.withWidth (3.0f));
        }
    }
}

void StepPhraseGrid::paintKeyLabels (juce::Graphics& g, const Layout& layout) const
{
    const auto& grid = layout.grid;
    const auto& keys = layout.keyColumn;
    const auto rowHeight = grid.getHeight() / (float) rows;
    const auto rootClass = rootNote >= 0 ? stepPitchClass (rootNote) : -1;

    // Accents drawn as small text, held to 4.5:1 against the column's surface.
    const auto accentText = [] (ColourRole role)
    { return theme::contrast::withContrast (colourOf (role), { colourOf (ColourRole::surfaceRaised) }, theme::contrast::minimumTextContrast); };
    const auto rootColour = accentText (ColourRole::accentLive), octaveColour = accentText (ColourRole::accentPrimary);

    for (int r = 0; r < rows; ++r)
    {
        const auto note = lowestNote + rows - 1 - r;
        const auto pc = stepPitchClass (note);
        const auto cell = juce::Rectangle<float> (keys.getX(), grid.getY() + (float) r * rowHeight, keys.getWidth(), rowHeight)
                              .toNearestInt();
        auto text = juce::String (pitchNames[pc]);

        // Only C carries an octave number: note 60 gives 60 / 12 - 1 = 4, so "C4".
        if (pc == 0)
            text << (note / 12 - 1);

        // Root and C labels use the contrast-adjusted accent colours; other labels are primary
        // inside the scale and disabled outside it.
        if (pc == rootClass)
            typography::drawText (g, TextStyle::label, text, cell, rootColour, juce::Justification::centred);
        else if (pc == 0)
            typography::drawText (g, TextStyle::label, text, cell, octaveColour, juce::Justification::centred);
        else
            typography::drawText (g, TextStyle::bodySmall, text, cell,
                                  colourOf (inScale (note) ? ColourRole::textPrimary : ColourRole::textDisabled),
                                  juce::Justification::centred);
    }

    g.setColour (colourOf (ColourRole::borderSubtle).withAlpha (0.6f));
    // A 1 px separator at the right edge of the key column, over the grid's height.
    g.fillRect (juce::Rectangle<float> (keys.getRight() - 1.0f, grid.getY(), 1.0f, grid.getHeight()));
}

void StepPhraseGrid::paintRulerAndLines (juce::Graphics& g, const Layout& layout, int first, int last, float columnWidth) const
{
    const auto& grid = layout.grid;
    const auto rowHeight = grid.getHeight() / (float) rows;

    if (showStepRuler && layout.ruler.getHeight() > 0.0f)
    {
        for (int s = first; s < last; ++s)
        {
            // One ruler number per beat, centred over that beat's columns and counted within the
            // bar. With 4 steps per beat and 4 beats per bar, step 20 shows (20 / 4) % 4 + 1 = 2.
            if (s % stepsPerBeat != 0)
                continue;

            const auto box = juce::Rectangle<float> (grid.getX() + (float) (s - first) * columnWidth, layout.ruler.getY(),
                                                     (float) stepsPerBeat * columnWidth, layout.ruler.getHeight())
                                 .toNearestInt();
            typography::drawText (g, TextStyle::label, juce::String ((s / stepsPerBeat) % beatsPerBar + 1), box,
                                  colourOf (ColourRole::textMuted), juce::Justification::centred);
        }
    }

    g.setColour (colourOf (ColourRole::borderSubtle).withAlpha (0.32f));

    for (int r = 1; r < rows; ++r)
        g.fillRect (juce::Rectangle<float> (grid.getX(), grid.getY() + (float) r * rowHeight - 0.5f, grid.getWidth(), 1.0f));

    const auto border = colourOf (ColourRole::borderSubtle);
    const auto bar = beatsPerBar * stepsPerBeat;

    for (int s = first; s <= last; ++s)
    {
        auto width = 1.0f;
        auto alpha = 0.28f;

        if (s % bar == 0)
        {
            width = 2.5f;
            alpha = 0.95f;
        }
        else if (s % stepsPerBeat == 0)
        {
            width = 1.4f;
            alpha = 0.65f;
        }

        const auto x = grid.getX() + (float) (s - first) * columnWidth;
        g.setColour (border.withAlpha (alpha));
        g.fillRect (juce::Rectangle<float> (x - width * 0.5f, grid.getY(), width, grid.getHeight()));
    }

    // The playhead is drawn only when its column is in view: a light column fill with a solid 2 px
    // line at the left.
    if (playheadStep >= first && playheadStep < last)
    {
        const juce::Rectangle<float> column (grid.getX() + (float) (playheadStep - first) * columnWidth, grid.getY(),
                                             columnWidth, grid.getHeight());
        g.setColour (colourOf (ColourRole::accentLive).withAlpha (0.16f));
        g.fillRect (column);
        g.setColour (colourOf (ColourRole::accentLive));
        g.fillRect (column.withWidth (2.0f));
    }
}

void StepPhraseGrid::paintMarks (juce::Graphics& g, const Layout& layout, int first, int last, float columnWidth) const
{
    const auto& grid = layout.grid;
    const auto rowHeight = grid.getHeight() / (float) rows;

    auto anyVisibleNote = false;

    for (int s = first; s < last && ! anyVisibleNote; ++s)
    {
        const auto note = steps[(size_t) s].note;
        anyVisibleNote = note >= lowestNote && note < lowestNote + rows;
    }

    // With no note in view and nothing hovered, faint marks appear once per beat as a cue for
    // where to click.
    if (! anyVisibleNote && hoverStep == -1)
    {
        const auto mw = juce::jmax (0.45f * columnWidth, 10.0f);
        const auto mh = juce::jmax (0.28f * rowHeight, 5.0f);
        // The marks are centred vertically in the grid, inset 6 px from each edge.
        const auto cy = grid.getY() + 6.0f + juce::jmax (grid.getHeight() - 12.0f, 0.0f) * 0.5f;
        g.setColour (colourOf (ColourRole::textMuted).withAlpha (0.12f));

        for (int s = first; s < last; s += stepsPerBeat)
        {
            const auto cx = grid.getX() + ((float) (s - first) + 0.5f) * columnWidth;
            g.fillRoundedRectangle (juce::Rectangle<float> (mw, mh).withCentre ({ cx, cy }), 2.0f);
        }
    }

    if (hoverStep >= first && hoverStep < last && hoverRow != -1)
    {
        const juce::Rectangle<float> cell (grid.getX() + (float) (hoverStep - first) * columnWidth,
                                           grid.getY() + (float) hoverRow * rowHeight, columnWidth, rowHeight);
        const juce::Rectangle<float> box (cell.getX() + 2.0f, cell.getY() + 1.5f, juce::jmax (cell.getWidth() - 4.0f, 0.0f),
                                          juce::jmax (cell.getHeight() - 3.0f, 0.0f));
        // The hover marker is four corner brackets whose arms are 35% of the box's shorter side,
        // red-toned for the erase tool.
        const auto arm = 0.35f * juce::jmin (box.getWidth(), box.getHeight());

        g.setColour (colourOf (editTool == (int) EditTool::erase ? ColourRole::semanticError : ColourRole::borderFocus)
                         .withAlpha (0.7f));

        g.fillRect (juce::Rectangle<float> (box.getX(), box.getY(), arm, 1.0f));
        g.fillRect (juce::Rectangle<float> (box.getX(), box.getY(), 1.0f, arm));
        g.fillRect (juce::Rectangle<float> (box.getRight() - arm, box.getY(), arm, 1.0f));
        g.fillRect (juce::Rectangle<float> (box.getRight() - 1.0f, box.getY(), 1.0f, arm));
        g.fillRect (juce::Rectangle<float> (box.getX(), box.getBottom() - 1.0f, arm, 1.0f));
        g.fillRect (juce::Rectangle<float> (box.getX(), box.getBottom() - arm, 1.0f, arm));
        g.fillRect (juce::Rectangle<float> (box.getRight() - arm, box.getBottom() - 1.0f, arm, 1.0f));
        g.fillRect (juce::Rectangle<float> (box.getRight() - 1.0f, box.getBottom() - arm, 1.0f, arm));
    }
}

void StepPhraseGrid::paintNoteBlocks (juce::Graphics& g, const Layout& layout, int first, int last, float columnWidth) const
{
    const auto& grid = layout.grid;
    const auto rowHeight = grid.getHeight() / (float) rows;

    // The later steps of a run paint over the run's block, so labels go on afterwards, and only one
    // per run: in its first visible step, where the run's block starts.
    struct Label
    {
        juce::String text;
        juce::Rectangle<int> area;
    };
    std::vector<Label> labels;

    for (int k = first; k < last; ++k)
    {
        const auto& step = steps[(size_t) k];

        // Skips rests and notes outside the rows in view; every visible step of a run paints its
        // own block.
        if (step.note < lowestNote || step.note >= lowestNote + rows)
            continue;

        // A block runs from this step to the end of its run, clipped to the last visible column.
        // For example, a step at 3 whose run ends at 6, with last = 5, spans 2 columns.
        const auto span = juce::jmax (1, juce::jmin (last - k, runEndFrom (k) - k + 1));
        const auto v = juce::jlimit (0.2f, 1.0f, step.velocity);
        // Block height follows velocity: velocity 0.2 or less gives 0.45 + 0.55 * 0.2 = 0.56 of
        // the row, and 1 fills it.
        const auto f = juce::jlimit (0.45f, 1.0f, 0.45f + 0.55f * v);
        const auto row = lowestNote + rows - 1 - step.note;
        const auto rowCentre = grid.getY() + ((float) row + 0.5f) * rowHeight;
        const juce::Rectangle<float> box (grid.getX() + (float) (k - first) * columnWidth, rowCentre - f * rowHeight * 0.5f,
                                          (float) span * columnWidth, f * rowHeight);
        const juce::Rectangle<float> block (box.getX() + 2.0f, box.getY() + 1.5f, juce::jmax (box.getWidth() - 4.0f, 0.0f),
                                            juce::jmax (box.getHeight() - 3.0f, 0.0f));

        g.setColour (colourOf (ColourRole::accentPrimary));
        g.fillRoundedRectangle (block, 2.0f);

        if (step.accent)
        {
            g.setColour (colourOf (ColourRole::accentLive));
            g.fillRect (block.withWidth (juce::jmin (3.0f, block.getWidth())));
        }

        // A label needs a block at least 24 x 14 px, and either the first visible column or the
        // head of its run.
        if (showNoteLabels && block.getHeight() >= 14.0f && block.getWidth() >= 24.0f && (k == first || runStartOf (k) == k))
        {
            const auto pc = stepPitchClass (step.note);
            auto text = juce::String (pitchNames[pc]);

            // The octave number is added only when the block is at least 36 px wide.
            if (block.getWidth() >= 36.0f)
                text << (step.note / 12 - 1);

            labels.push_back ({ text, block.reduced (4.0f, 0.0f).toNearestInt() });
        }
    }

    for (const auto& label : labels)
        typography::drawText (g, TextStyle::label, label.text, label.area, colourOf (ColourRole::surfaceBase),
                              juce::Justification::centred);
}
} // namespace wicker::widgets
