/*
 * The Pattern page: a step grid where the user writes the processor's phrase, an on-screen
 * keyboard with bend, mod, velocity and pressure controls for playing live, and controls for edit
 * tool, length, rate, root and retrigger. Grid edits go straight to the processor through
 * setPatternStep, and the suppressGridCallbacks flag stops the grid's callbacks from firing while
 * the page itself loads or rewrites steps. Outside changes reach the page two ways: a pattern
 * broadcaster listener reloads the grid, and a 30 Hz timer polls the playhead, loop, perform mode,
 * key, root, rate, retrigger and held notes. The timer redraws only values that differ from the
 * page's shown* copies. Notes the page starts are tracked in heldKeys and previewNote so that
 * hiding or destroying the page can release them.
 */
#include "ui/widgets/pattern/PatternPage.h"

#include "processor/PhraseSequencer.h"
#include "ui/RowLayout.h"
#include "ui/UndoSteps.h"
#include "ui/UndoableEdits.h"
#include "ui/theme/ThemeApplication.h"
#include "wicker/widgets/Dialogs.h"
#include "wicker/theme/Theme.h"
#include "wicker/typography/Typography.h"

namespace lantern::ui::widgets
{
namespace
{
// The keyboard spans notes 36 to 59, and the grid starts on the same note. The loops in
// stopNotePreview and timerCallback depend on this range.
constexpr int keyboardLowest = 36;
constexpr int keyboardKeys = 24;
// With 13 rows the grid first shows notes 36 to 48.
constexpr int gridRows = 13;
// Bar counts map to step counts by this factor: 1, 2, 4 and 8 bars give 16, 32, 64 and 128 steps.
constexpr int stepsPerBar = 16;
// Velocity stored on rest steps that randomisePattern writes.
constexpr float restVelocity = 0.72f;

// How the grid ruler groups steps into beats and bars.
struct RateGrouping
{
    int stepsPerBeat, beatsPerBar;
};

// Grid grouping for each "patternSyncDiv" choice; triplet rates group in threes.
constexpr std::array<RateGrouping, 7> rateGroupings { { { 1, 4 }, { 3, 2 }, { 2, 4 }, { 3, 4 }, { 4, 4 }, { 6, 4 }, { 8, 4 } } };

// Shows a 0..1 value as a MIDI number. For example, 0.85 gives 107.95, which rounds to 108.
juce::String midiText (float v)
{
    return juce::String (juce::roundToInt (juce::jlimit (0.0f, 1.0f, v) * 127.0f));
}

// Two semitones per unit of v. For example, 0.3 gives 0.6, which rounds to 1 and shows "+1 st".
// Negative values take their minus sign from the number itself, and small values that round to 0
// show "0".
juce::String bendText (float v)
{
    const auto semitones = juce::roundToInt (v * 2.0f);

    if (semitones == 0)
        return "0";

    return (semitones > 0 ? "+" : "") + juce::String (semitones) + " st";
}

// Middle C (60) is "C4": names[60 % 12] is "C" and 60 / 12 - 1 is 4. Input is rounded and clamped
// to 0..127 first.
juce::String noteName (double value)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const auto note = juce::jlimit (0, 127, juce::roundToInt (value));
    return juce::String (names[note % 12]) + juce::String (note / 12 - 1);
}

// Bit n of the 12-bit mask allows pitch class n. The double modulo maps negative offsets into
// 0..11, so -1 tests bit 11.
bool maskHas (int mask, int pitchClass)
{
    return (mask & (1 << (((pitchClass % 12) + 12) % 12))) != 0;
}

// Takes up to nominal px from the left of area, then the gap when more than the gap remains.
juce::Rectangle<int> takeLeftWithGap (juce::Rectangle<int>& area, int nominal, int gapAfter)
{
    const auto r = area.removeFromLeft (juce::jmin (nominal, area.getWidth()));

    if (gapAfter > 0 && area.getWidth() > gapAfter)
        area.removeFromLeft (gapAfter);

    return r;
}
} // namespace

// Widgets are configured and attached first, then the pattern is loaded, the empty-state overlay
// is placed, and only then do the listener and timer start.
PlayOverlay::PlayOverlay (LanternAudioProcessor& p)
    : processor (p)
{
    getProperties().set (hierarchyTierKey(), "secondary");
    setWantsKeyboardFocus (true);
    setInset (0);

    header.setTitle ("Pattern");
    header.setSubtitle ("Click the grid to add notes");
    addAndMakeVisible (header);

    grid.setNoteRange (keyboardLowest, gridRows);
    grid.setStepsPerBeat (4);
    grid.setBeatsPerBar (4);
    grid.setShowStepRuler (true);
    grid.setSquareCells (false);
    // Each user edit of a step is written to the processor. Steps the page sets itself are already
    // in the processor, so they are skipped here.
    grid.onStepChanged = [this] (int index, wicker::widgets::StepPhraseGrid::Step step)
    {
        if (suppressGridCallbacks)
            return;

        setPatternStep (processor, index, step.note, step.tie, step.accent, step.velocity);
        updateEmptyState();
    };
    // An undo step is begun when the user starts an edit, before any step change reaches the
    // processor.
    grid.onEditStarted = [this] { UndoSteps::begin (processor.getValueTreeState()); };
    // Audition works only while PREVIEW is on, and only one preview note sounds at a time.
    // Repeating the same note does nothing; a new note first releases the old one. Velocity is
    // scaled by VEL and kept at or above 0.05.
    grid.onAuditionNoteOn = [this] (int note, float velocity)
    {
        if (! notePreviewTab.getToggleState())
            return;

        note = juce::jlimit (0, 127, note);

        if (note == previewNote)
            return;

        stopNotePreview();
        previewNote = note;
        keyboard.setNoteActive (note, true);
        processor.queuePreviewNoteOn (note, juce::jlimit (0.05f, 1.0f, velocity * velSlider.getValue()));
    };
    // A release for any note other than the current preview note is ignored, which covers notes
    // already replaced by a newer one.
    grid.onAuditionNoteOff = [this] (int note)
    {
        if (note == previewNote)
            stopNotePreview();
    };
    addAndMakeVisible (grid);

    keyboard.setRange (keyboardLowest, keyboardKeys);
    // heldKeys records which notes this page started, so releaseHeldKeys and the timer can tell
    // them apart from notes the processor holds for other reasons.
    keyboard.onNoteOn = [this] (int note, float velocity)
    {
        note = juce::jlimit (0, 127, note);
        heldKeys[(size_t) note] = true;
        keyboard.setNoteActive (note, true);

        if (holdLatched)
            keyboard.setNoteHighlighted (note, true);

        processor.queueNoteOn (note, juce::jlimit (0.05f, 1.0f, velSlider.getValue() * velocity));
    };
    // The range check guards the 128-entry heldKeys index.
    keyboard.onNoteOff = [this] (int note)
    {
        if (note < 0 || note > 127)
            return;

        // A latched hold keeps the note sounding, so the key stays lit and nothing is sent.
        if (holdLatched)
            return;

        heldKeys[(size_t) note] = false;
        keyboard.setNoteActive (note, false);
        keyboard.setNoteHighlighted (note, false);
        processor.queueNoteOff (note);
    };
    addAndMakeVisible (keyboard);

    bendWheel.setLabel ("BEND");
    bendWheel.setValueFormatter (bendText);
    // Bend, mod and pressure go to the processor on every change; VEL is never sent and only
    // scales note velocities.
    bendWheel.onValueChange = [this] (float v) { processor.queuePitchBend (v); };
    addAndMakeVisible (bendWheel);

    modSlider.setLabel ("MOD");
    modSlider.setValueFormatter (midiText);
    modSlider.onValueChange = [this] (float v) { processor.queueModWheel (v); };
    addAndMakeVisible (modSlider);

    velSlider.setLabel ("VEL");
    velSlider.setValueFormatter (midiText);
    // Starts at 0.85 without notifying.
    velSlider.setValue (0.85f, false);
    addAndMakeVisible (velSlider);

    pressurePad.setLabel ("PRESS");
    pressurePad.setValueFormatter (midiText);
    pressurePad.onValueChange = [this] (float v) { processor.queuePressure (v); };
    addAndMakeVisible (pressurePad);

    notePreviewTab.setTooltip ("Hear individual notes while editing the grid");
    // Preview starts on. Turning it off silences any sounding preview note.
    notePreviewTab.setToggleState (true, juce::dontSendNotification);
    notePreviewTab.onClick = [this]
    {
        if (! notePreviewTab.getToggleState())
            stopNotePreview();
    };
    addAndMakeVisible (notePreviewTab);

    loopTab.setTooltip ("Start or stop the written pattern here without changing Perform mode");
    // The tab's new state drives the processor, and the button is then redrawn from the
    // processor's actual loop state.
    loopTab.onClick = [this]
    {
        processor.setPreviewLoop (loopTab.getToggleState());
        refreshLoopButton();
        refreshStatusLine();
        repaint();
    };
    addAndMakeVisible (loopTab);

    // Read once here and refreshed on every timer tick; it decides whether keyboard releases are
    // ignored.
    holdLatched = processor.holdActive.load();

    // The tab's position is the tool number passed to grid.setEditTool: 0 note, 1 tie, 2 accent, 3
    // erase.
    const std::array<std::pair<wicker::widgets::Tab*, const char*>, 4> tools { {
        { &noteToolTab, "Click or drag cells to write notes" },
        { &tieToolTab, "Extend a note across steps" },
        { &accentToolTab, "Emphasise individual steps" },
        { &eraseToolTab, "Remove notes from the grid" },
    } };

    for (size_t i = 0; i < tools.size(); ++i)
    {
        auto* tab = tools[i].first;
        tab->setTooltip (tools[i].second);
        tab->onClick = [this, i] { selectTool ((int) i); };
        addAndMakeVisible (tab);
    }

    selectTool (0);

    // Item IDs equal the bar counts, so getSelectedId is the bar count. ID 0 means nothing is
    // selected, which syncStepCount sets for non-standard lengths.
    lengthBox.addItem ("1 BAR", 1);
    lengthBox.addItem ("2 BARS", 2);
    lengthBox.addItem ("4 BARS", 4);
    lengthBox.addItem ("8 BARS", 8);
    lengthBox.setTooltip ("Pattern length");
    lengthBox.onChange = [this]
    {
        if (lengthBox.getSelectedId() > 0)
            setPatternLengthBars (lengthBox.getSelectedId());
    };
    addAndMakeVisible (lengthBox);

    // The items are listed in the same order as rateGroupings, so a choice index maps directly to
    // a grouping.
    rateBox.addItemList ({ "1/4", "1/4t", "1/8", "1/8t", "1/16", "1/16t", "1/32" }, 1);
    rateBox.setTooltip ("Pattern playback rate");
    addAndMakeVisible (rateBox);

    // Without the parameter the box stays unattached, and refreshRateLabel falls back to a 4-by-4
    // grouping.
    if (processor.getValueTreeState().getParameter ("patternSyncDiv") != nullptr)
        rateAttachment = std::make_unique<wicker::widgets::ComboBoxAttachment> (processor.getValueTreeState(),
                                                                                                    "patternSyncDiv", rateBox);
    refreshRateLabel();

    // Clear and Random are momentary actions. Clicking does not toggle them, and Random's state is
    // reset after it runs.
    clearTab.setClickingTogglesState (false);
    clearTab.setTone (1);
    clearTab.setTooltip ("Clear every note in this pattern");
    clearTab.onClick = [this] { clearPatternWithConfirmation(); };

    randomTab.setClickingTogglesState (false);
    randomTab.setTooltip ("Generate a new pattern in the visible pitch range");
    randomTab.onClick = [this]
    {
        randomisePattern();
        randomTab.setToggleState (false, juce::dontSendNotification);
    };
    header.setActions ({ { &randomTab, 96 }, { &clearTab, 96 } });

    allOffTab.setClickingTogglesState (false);
    allOffTab.setTooltip ("Stop playback and send all notes off");
    allOffTab.onClick = [this]
    {
        allNotesOff();
        allOffTab.setToggleState (false, juce::dontSendNotification);
    };
    addAndMakeVisible (allOffTab);

    octaveUpButton.setTooltip ("Octave up");
    octaveUpButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    octaveUpButton.onClick = [this] { shiftOctave (12); };
    addAndMakeVisible (octaveUpButton);

    octaveDownButton.setTooltip ("Octave down");
    octaveDownButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    octaveDownButton.onClick = [this] { shiftOctave (-12); };
    addAndMakeVisible (octaveDownButton);

    retrigTab.setTooltip ("Seq retrigger");
    retrigTab.onClick = [this] { toggleSeqRetrigger (retrigTab.getToggleState()); };
    addAndMakeVisible (retrigTab);

    rootField.setLabel ("ROOT");
    rootField.setValueFormatter (noteName);
    rootField.setTooltipText ("Written pitch reference used when the pattern transposes");
    addAndMakeVisible (rootField);

    if (processor.getValueTreeState().getParameter ("patternRoot") != nullptr)
        rootField.attach (processor.getValueTreeState(), "patternRoot");

    refreshScaleHighlight();
    refreshRootLabel();

    // Passing the current value in leaves the parameter untouched, since it already matches, and
    // only syncs the tab and shownRetrig.
    if (processor.getValueTreeState().getParameter ("seqRetrigger") != nullptr)
        toggleSeqRetrigger (rawValue ("seqRetrigger", 0.0f) > 0.5f);

    // Seeds the timer's change detection for the perform mode.
    shownMode = currentPerformMode();
    loadPatternFromProcessor();

    // The overlay lets clicks through to the grid beneath it, and it is added after the grid so it
    // draws on top.
    emptyState.setTitle ("No notes yet");
    emptyState.setMessage ("Click the grid to add a note.");
    emptyState.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (emptyState);
    updateEmptyState();

    // When the processor announces a pattern change, the page reloads the grid and refreshes the
    // key highlight, root, empty state and status line.
    patternListener = wicker::widgets::AsyncChangeListener::forComponent (processor.getPatternBroadcaster(), *this,
                                                                          [] (PlayOverlay& page)
                                                                          {
                                                                              page.loadPatternFromProcessor();
                                                                              page.refreshScaleHighlight();
                                                                              page.refreshRootLabel();
                                                                              page.updateEmptyState();
                                                                              page.refreshStatusLine();
                                                                          });

    // Polls the processor at 30 Hz; see timerCallback.
    startTimerHz (30);
}

PlayOverlay::~PlayOverlay()
{
    // The timer is stopped first so no tick runs while the page is torn down.
    stopTimer();
    // The keyboard and the grid send nothing when they go away mid-press, so the page silences
    // whatever it started before its members are destroyed.
    allNotesOff();
}

//==============================================================================
void PlayOverlay::stopNotePreview()
{
    // A previewNote of -1 means no preview note is sounding. It is reset before the release is
    // queued.
    if (previewNote < 0)
        return;

    const auto note = previewNote;
    previewNote = -1;
    processor.queuePreviewRelease (note);

    // After the release, the key stays lit if the user still holds it or the processor still holds
    // the note.
    if (note >= keyboardLowest && note < keyboardLowest + keyboardKeys)
        keyboard.setNoteActive (note, heldKeys[(size_t) note] || processor.isNoteHeld (note));
}

// Sends note-offs only for keys this page pressed, even under a latched hold, then clears the
// keyboard display.
void PlayOverlay::releaseHeldKeys()
{
    stopNotePreview();

    for (int note = 0; note < 128; ++note)
    {
        if (heldKeys[(size_t) note])
        {
            heldKeys[(size_t) note] = false;
            processor.queueNoteOff (note);
        }
    }

    keyboard.allNotesOff();
}

// A full stop: the loop is turned off, the page's notes are released, a panic is queued, and bend
// and pressure are zeroed in the processor. The two controls are reset without notifying, so they
// do not send again.
void PlayOverlay::allNotesOff()
{
    processor.setPreviewLoop (false);
    refreshLoopButton();
    releaseHeldKeys();
    processor.queuePanic();
    processor.queuePitchBend (0.0f);
    processor.queuePressure (0.0f);
    bendWheel.setValue (0.0f, false);
    pressurePad.setValue (0.0f, false);
}

// Any other bar count falls back to 8 bars (128 steps). The grid is resized silently, then an undo
// step wraps the processor change, and syncStepCount reconciles the grid with the length the
// processor actually holds.
void PlayOverlay::setPatternLengthBars (int bars)
{
    if (bars != 1 && bars != 2 && bars != 4 && bars != 8)
        bars = 8;

    const auto count = bars * stepsPerBar;

    if (count != grid.getStepCount())
    {
        const juce::ScopedValueSetter<bool> suppress (suppressGridCallbacks, true);
        grid.setStepCount (count);
    }

    UndoSteps::begin (processor.getValueTreeState());
    setPatternLength (processor, count);
    syncStepCount();
    refreshStatusLine();
    repaint();
}

// The processor's step count is the authority. The length box shows a bar count only for whole
// lengths; 48 steps, for example, leaves it blank with ID 0.
void PlayOverlay::syncStepCount()
{
    const auto n = processor.getStepCount();

    if (n != grid.getStepCount())
    {
        const juce::ScopedValueSetter<bool> suppress (suppressGridCallbacks, true);
        grid.setStepCount (n);
    }

    const auto fullBars = n == 16 || n == 32 || n == 64 || n == 128;
    lengthBox.setSelectedId (fullBars ? n / stepsPerBar : 0, juce::dontSendNotification);
    refreshStatusLine();
    repaint();
}

void PlayOverlay::loadPatternFromProcessor()
{
    {
        const juce::ScopedValueSetter<bool> suppress (suppressGridCallbacks, true);

        // The grid keeps only steps inside its count, so all 128 are loaded at full length first:
        // a later longer pattern then shows the steps the processor will play.
        grid.setStepCount (wicker::widgets::StepPhraseGrid::maxSteps);

        for (int i = 0; i < wicker::widgets::StepPhraseGrid::maxSteps; ++i)
        {
            const auto stepFlags = processor.getStepFlags (i);
            // Bit 0 of the step flags is the tie and bit 1 is the accent.
            grid.setStep (i, { processor.getStepNote (i), (stepFlags & 1) != 0, (stepFlags & 2) != 0, processor.getStepVelocity (i) });
        }

        // The grid is then trimmed to the length the processor plays.
        grid.setStepCount (processor.getStepCount());
    }

    syncStepCount();
    updateEmptyState();
    refreshStatusLine();
}

// Clears the grid silently, then clears the processor inside one undo step.
void PlayOverlay::clearPattern()
{
    {
        const juce::ScopedValueSetter<bool> suppress (suppressGridCallbacks, true);
        grid.clearSteps();
    }

    UndoSteps::begin (processor.getValueTreeState());
    clearPatternSteps (processor);
    updateEmptyState();
    refreshStatusLine();
    repaint();
}

void PlayOverlay::clearPatternWithConfirmation()
{
    // Clear is momentary, so its state is dropped before anything else happens.
    clearTab.setToggleState (false, juce::dontSendNotification);

    auto* top = getTopLevelComponent();
    const auto hasTopLevel = top != this || isOnDesktop();

    // The pattern is cleared at once when there is nothing to lose, or when no window exists to
    // host the dialog, as with a page that is its own top level and not on the desktop.
    if (! hasAnyNotes() || ! hasTopLevel)
    {
        clearPattern();
        return;
    }

    wicker::widgets::ConfirmDialog::Config config;
    config.title = "Clear pattern?";
    config.message = "This removes every note in the current pattern.";
    config.confirmLabel = "Clear";
    config.cancelLabel = "Cancel";
    config.destructive = 1;

    // The dialog answers later and the page may be gone by then, so the callback clears only if
    // the page still exists. Cancelling does nothing.
    juce::Component::SafePointer<PlayOverlay> safe (this);
    wicker::widgets::ConfirmDialog::show (*top, config,
                                          [safe]
                                          {
                                              if (auto* page = safe.getComponent())
                                                  page->clearPattern();
                                          },
                                          {});
}

// The host is told only when the value actually changes, inside a change gesture. The tab and
// shownRetrig are updated even when the parameter is missing or not a bool.
void PlayOverlay::toggleSeqRetrigger (bool on)
{
    if (auto* parameter = dynamic_cast<juce::AudioParameterBool*> (processor.getValueTreeState().getParameter ("seqRetrigger")))
    {
        if (parameter->get() != on)
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (on ? 1.0f : 0.0f);
            parameter->endChangeGesture();
        }
    }

    retrigTab.setToggleState (on, juce::dontSendNotification);
    shownRetrig = on;
}

void PlayOverlay::refreshLoopButton()
{
    const auto loop = processor.isPreviewLoopOn();
    loopTab.setToggleState (loop, juce::dontSendNotification);
    loopTab.setButtonText (loop ? "STOP LOOP" : "PREVIEW LOOP");
    shownLoop = loop;
}

// The grid and keyboard receive the same root and mask, and the shown values let the timer spot
// later key changes.
void PlayOverlay::refreshScaleHighlight()
{
    const auto root = (int) rawValue ("keyRoot", 0.0f);
    const auto scale = (int) rawValue ("keyScale", 0.0f);
    const auto mask = (int) scaleMaskFor (scale);
    grid.setScale (root, mask);
    keyboard.setScale (root, mask);
    shownKeyRoot = root;
    shownKeyScale = scale;
}

void PlayOverlay::refreshRootLabel()
{
    shownPatternRoot = patternRootValue();
    grid.setRootNote (shownPatternRoot);
}

// For example, choice 1 ("1/4t") gives three steps per beat and two beats per bar, and choice 4
// ("1/16") gives 4 and 4.
void PlayOverlay::refreshRateLabel()
{
    auto grouping = RateGrouping { 4, 4 };

    if (processor.getValueTreeState().getRawParameterValue ("patternSyncDiv") != nullptr)
        grouping = rateGroupings[(size_t) syncDivisionValue()];

    grid.setStepsPerBeat (grouping.stepsPerBeat);
    grid.setBeatsPerBar (grouping.beatsPerBar);
    shownSyncDiv = syncDivisionValue();
}

// Clamped to 0..2. refreshStatusLine reads 1 as Seq and 2 as Arp.
int PlayOverlay::currentPerformMode() const
{
    return juce::jlimit (0, 2, (int) rawValue ("performMode", 0.0f));
}

// Only steps inside the current count are checked, and a note of -1 is a rest.
bool PlayOverlay::hasAnyNotes() const
{
    for (int i = 0; i < grid.getStepCount(); ++i)
        if (grid.getStep (i).note >= 0)
            return true;

    return false;
}

// The status line is redrawn only when the page moves between having notes and having none.
void PlayOverlay::updateEmptyState()
{
    const auto notes = hasAnyNotes();
    emptyState.setVisible (! notes);

    if (notes != hadNotes)
    {
        hadNotes = notes;
        refreshStatusLine();
        repaint();
    }
}

// Order of precedence: no notes first, then a running loop, then the perform mode.
void PlayOverlay::refreshStatusLine()
{
    juce::String line;

    if (! hasAnyNotes())
        line = "Click the grid to add notes";
    else if (processor.isPreviewLoopOn())
        line = "Previewing loop";
    else
        switch (currentPerformMode())
        {
            case 1:  line = "Seq enabled on Perform"; break;
            case 2:  line = "Arp enabled on Perform"; break;
            default: line = "Pattern ready - preview here or use Perform > Seq"; break;
        }

    header.setSubtitle (line);
    header.setStatus (juce::String (grid.getStepCount()) + " STEPS");
}

// The lowest note is clamped so the top row stays at or below 127. With 13 rows, a shift up from
// 108 gives 120, which clamps to 115. Nothing changes when the clamp lands on the current note.
void PlayOverlay::shiftOctave (int semitones)
{
    const auto rows = grid.getRows();
    const auto lowest = juce::jlimit (0, 128 - rows, grid.lowestNote + semitones);

    if (lowest != grid.lowestNote)
        grid.setNoteRange (lowest, rows);
}

void PlayOverlay::selectTool (int tool)
{
    grid.setEditTool (tool);

    const std::array<wicker::widgets::Tab*, 4> tabs { &noteToolTab, &tieToolTab, &accentToolTab, &eraseToolTab };

    for (size_t i = 0; i < tabs.size(); ++i)
        tabs[i]->setToggleState ((int) i == tool, juce::dontSendNotification);
}

// Returns the fallback when the state has no parameter with this ID.
float PlayOverlay::rawValue (const char* parameterId, float fallback) const
{
    if (auto* raw = processor.getValueTreeState().getRawParameterValue (parameterId))
        return raw->load();

    return fallback;
}

// Defaults to middle C (60) when the parameter is missing.
int PlayOverlay::patternRootValue() const
{
    return juce::jlimit (0, 127, juce::roundToInt (rawValue ("patternRoot", 60.0f)));
}

// Defaults to choice 4 ("1/16") and clamps to the seven entries of rateGroupings.
int PlayOverlay::syncDivisionValue() const
{
    return juce::jlimit (0, 6, (int) rawValue ("patternSyncDiv", 4.0f));
}

//==============================================================================
void PlayOverlay::randomisePattern()
{
    // Each step has an 18% chance of being a rest. Otherwise it has a 10% chance of tying the
    // previous note, if one exists, and otherwise takes a new note from the visible rows. New
    // notes snap to the key unless the mask allows no pitch class or all 12 (0xFFF). Every step is
    // written to both the grid and the processor inside one undo step.
    const auto n = grid.getStepCount();
    const auto lowest = grid.lowestNote;
    const auto rows = grid.getRows();
    const auto root = (int) rawValue ("keyRoot", (float) shownKeyRoot);
    const auto mask = (int) scaleMaskFor ((int) rawValue ("keyScale", (float) shownKeyScale));
    const auto snaps = mask != 0 && mask != 0xFFF;
    // Pitch classes are tested relative to the key root.
    const auto inScale = [root, mask] (int note) { return maskHas (mask, note - root); };
    auto& random = juce::Random::getSystemRandom();

    UndoSteps::begin (processor.getValueTreeState());
    suppressGridCallbacks = true;
    int previous = -1;

    for (int i = 0; i < n; ++i)
    {
        const auto r = random.nextFloat();
        wicker::widgets::StepPhraseGrid::Step step;

        if (r < 0.18f)
        {
            step = { -1, false, false, restVelocity };
            // Clearing previous means a tie can never follow a rest.
            previous = -1;
        }
        else if (r < 0.28f && previous >= 0)
        {
            step = { previous, true, false, 0.7f };
        }
        else
        {
            auto x = lowest + random.nextInt (rows);

            if (snaps)
            {
                if (! inScale (x))
                {
                    // Nearest allowed class, the lower one first on equal distance.
                    for (int d = 1; d <= 6; ++d)
                    {
                        // For example, if 61 is out of the scale and 60 is in, d = 1 tests 60
                        // first and picks it.
                        if (inScale (x - d)) { x -= d; break; }
                        if (inScale (x + d)) { x += d; break; }
                    }
                }

                // The nearest-note search can leave the visible rows, and clamping back can land
                // outside the scale. The second pass then walks upward, wrapping within the rows.
                // With 13 rows from 36, x = 48 tests 36 first, since (12 + 1) % 13 is 0. If no row
                // is in the scale, x is kept.
                x = juce::jlimit (lowest, lowest + rows - 1, x);

                if (! inScale (x))
                {
                    for (int k = 1; k < rows; ++k)
                    {
                        const auto candidate = lowest + (x - lowest + k) % rows;

                        if (inScale (candidate))
                        {
                            x = candidate;
                            break;
                        }
                    }
                }
            }

            const auto accent = random.nextFloat() < 0.18f;
            // nextFloat is in [0, 1), so velocities fall between 0.55 and just under 0.95.
            const auto velocity = juce::jlimit (0.4f, 1.0f, random.nextFloat() * 0.4f + 0.55f);
            step = { x, false, accent, velocity };
            previous = x;
        }

        grid.setStep (i, step);
        setPatternStep (processor, i, step.note, step.tie, step.accent, step.velocity);
        updateEmptyState();
    }

    // Cleared by hand here because the flag was set directly rather than through a
    // ScopedValueSetter.
    suppressGridCallbacks = false;
    updateEmptyState();
}

//==============================================================================
void PlayOverlay::timerCallback()
{
    // Each check compares a processor value with its shown copy and redraws only on a difference.
    const auto playhead = processor.getPlayheadStep();

    if (playhead != shownPlayhead)
    {
        grid.setPlayheadStep (playhead);
        shownPlayhead = playhead;
    }

    holdLatched = processor.holdActive.load();

    if (processor.isPreviewLoopOn() != shownLoop)
    {
        refreshLoopButton();
        refreshStatusLine();
    }

    if (const auto mode = currentPerformMode(); mode != shownMode)
    {
        shownMode = mode;
        refreshStatusLine();
        repaint();
    }

    if ((int) rawValue ("keyRoot", (float) shownKeyRoot) != shownKeyRoot
        || (int) rawValue ("keyScale", (float) shownKeyScale) != shownKeyScale)
        refreshScaleHighlight();

    if (const auto root = patternRootValue(); root != shownPatternRoot)
    {
        grid.setRootNote (root);
        shownPatternRoot = root;
    }

    if (syncDivisionValue() != shownSyncDiv)
        refreshRateLabel();

    if (const auto retrig = rawValue ("seqRetrigger", shownRetrig ? 1.0f : 0.0f) > 0.5f; retrig != shownRetrig)
    {
        retrigTab.setToggleState (retrig, juce::dontSendNotification);
        shownRetrig = retrig;
    }

    // Every tick relights each key the page holds or the processor reports as held.
    for (int note = keyboardLowest; note < keyboardLowest + keyboardKeys; ++note)
        keyboard.setNoteActive (note, heldKeys[(size_t) note] || processor.isNoteHeld (note));

    // Moves the highlight to the sequencer's sounding note; -1 means none sounds.
    if (const auto sounding = processor.getSequencerNote(); sounding != shownSequencerNote)
    {
        if (shownSequencerNote >= 0)
            keyboard.setNoteHighlighted (shownSequencerNote, false);

        if (sounding >= 0)
            keyboard.setNoteHighlighted (sounding, true);

        shownSequencerNote = sounding;
    }
}

// Hiding releases the page's notes and zeroes bend and pressure, but leaves the preview loop
// running and sends no panic, unlike allNotesOff. Showing reloads the pattern and display state
// from the processor.
void PlayOverlay::visibilityChanged()
{
    if (! isVisible())
    {
        releaseHeldKeys();
        processor.queuePitchBend (0.0f);
        processor.queuePressure (0.0f);
        bendWheel.setValue (0.0f, false);
        pressurePad.setValue (0.0f, false);
        return;
    }

    loadPatternFromProcessor();
    refreshScaleHighlight();
    refreshRootLabel();
    refreshLoopButton();
    updateEmptyState();
}

//==============================================================================
void PlayOverlay::resized()
{
    // From top to bottom: header 44, gap 8, captions 22, gap 4, control row 44, gap 16, grid
    // block, gap 16, keyboard row 96. Each band is clamped to the height left, and each gap is
    // taken only when more than the gap remains.
    auto area = getContentBounds();

    header.setBounds (area.removeFromTop (juce::jmin (44, area.getHeight())));

    if (area.getHeight() > 8)
        area.removeFromTop (8);

    auto captions = area.removeFromTop (juce::jmin (22, area.getHeight()));

    if (area.getHeight() > 4)
        area.removeFromTop (4);

    // Caption widths match the control groups below them. Preview is three 96 px tabs with two 8
    // px gaps (304), edit mode and phrase are 200 each, and root and restart are 96 each.
    previewCaption = takeLeftWithGap (captions, 304, 16);
    editModeCaption = takeLeftWithGap (captions, 200, 16);
    phraseCaption = takeLeftWithGap (captions, 200, 16);
    rootCaption = takeLeftWithGap (captions, 96, 8);
    restartCaption = takeLeftWithGap (captions, 96, 0);

    auto controls = area.removeFromTop (juce::jmin (44, area.getHeight()));
    RowLayout row { &controls, {}, 8 };

    // Groups are 16 px apart; the row's own 8 px gap is not taken on top of that.
    auto nextGroup = [&row, &controls]
    {
        controls.removeFromLeft (juce::jmin (16, controls.getWidth()));
        row.hasPrevious = false;
    };

    row.place (&notePreviewTab, 96).place (&loopTab, 96).place (&allOffTab, 96);
    nextGroup();

    // A 200 px slot is reserved for the tool group and then divided. (200 - 24) / 4 gives 44 px
    // per tab, with three 8 px gaps between them.
    auto tools = row.place (nullptr, 200).last;
    RowLayout toolRow { &tools, {}, 8 };
    const auto toolWidth = (200 - 24) / 4;
    toolRow.place (&noteToolTab, toolWidth).place (&tieToolTab, toolWidth).place (&accentToolTab, toolWidth).place (&eraseToolTab, 200);
    nextGroup();

    row.place (&lengthBox, 96).place (&rateBox, 96);
    nextGroup();
    row.place (&rootField, 96).place (&retrigTab, 96);

    if (area.getHeight() > 16)
        area.removeFromTop (16);

    const auto remaining = area.getHeight();
    // The grid takes all height except 112 px, which is the gap plus the keyboard row, but never
    // less than 200 px or more than remains. For example, 500 gives 388, 250 gives 200 and 150
    // gives 150.
    auto gridBlock = area.removeFromTop (juce::jmin (remaining, juce::jmax (200, remaining - 112)));

    if (area.getHeight() > 16)
        area.removeFromTop (16);

    // The octave buttons sit at the top-left and bottom-left of the grid block, up to 56 by 16 px,
    // and the grid fills the space between them.
    octaveUpButton.setBounds (gridBlock.getX(), gridBlock.getY(), juce::jmin (56, gridBlock.getWidth()),
                              juce::jmin (16, gridBlock.getHeight()));
    auto gridArea = gridBlock.withTrimmedTop (octaveUpButton.getHeight());
    const auto downHeight = juce::jmin (16, gridArea.getHeight());
    octaveDownButton.setBounds (gridArea.getX(), gridArea.getBottom() - downHeight, juce::jmin (56, gridArea.getWidth()), downHeight);
    gridArea.removeFromBottom (downHeight);
    grid.setBounds (gridArea);

    // The insets are capped at half the grid's size so the overlay's bounds never turn negative.
    const auto emptyInsetX = juce::jmin (96, gridArea.getWidth() / 2);
    const auto emptyInsetY = juce::jmin (44, gridArea.getHeight() / 2);
    emptyState.setBounds (gridArea.reduced (emptyInsetX, emptyInsetY));

    auto keys = area.removeFromTop (juce::jmin (96, area.getHeight()));
    // The right-hand controls need 252 px: three 44 px controls, a 96 px pad and three 8 px gaps.
    auto performance = keys.removeFromRight (juce::jmin (252, keys.getWidth()));
    RowLayout performanceRow { &performance, {}, 8 };
    performanceRow.place (&bendWheel, 44).place (&modSlider, 44).place (&velSlider, 44).place (&pressurePad, 96);

    keys.removeFromRight (juce::jmin (16, keys.getWidth()));
    keyboard.setBounds (keys);
}

// Draws only the captions above the control groups, in the disabled text colour, skipping any
// caption whose area ran out of room in resized.
void PlayOverlay::paint (juce::Graphics& g)
{
    using wicker::theme::ColourRole;
    using wicker::typography::TextStyle;

    const auto& theme = wicker::theme::current();

    const std::array<std::pair<juce::Rectangle<int>, const char*>, 5> captions { {
        { previewCaption, "PREVIEW" },
        { editModeCaption, "EDIT MODE" },
        { phraseCaption, "PHRASE" },
        { restartCaption, "RESTART" },
        { rootCaption, "ROOT" },
    } };

    for (const auto& [area, text] : captions)
        if (! area.isEmpty())
            wicker::typography::drawText (g, TextStyle::overline, text, area, theme.colour (ColourRole::textDisabled),
                                          juce::Justification::centredLeft);
}
} // namespace lantern::ui::widgets
