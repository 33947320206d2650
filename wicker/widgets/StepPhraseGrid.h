/*
 * Declares a piano-roll step editor component. Its private paint helpers and its public
 * hit-testing helpers all read one Layout from computeLayout, so clicks land on the cells that are
 * drawn. Mouse handlers turn presses and drags into edits of a fixed array of steps, of which only
 * the first stepCount are in use. The component also listens to its own two scrollbars.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>

namespace wicker::widgets
{
// Piano-roll editor for a short monophonic phrase of up to 128 steps. The grid keeps its own copy
// of the steps; the owner pushes the pattern in through setters and hears about every user edit,
// and about audition notes, through the callbacks. It never touches a processor or parameter.
class StepPhraseGrid : public juce::Component,
                       public juce::ScrollBar::Listener
{
public:
    // One cell of the phrase. A default-constructed Step is a rest at velocity 0.72, which is
    // exactly what restStep returns.
    struct Step
    {
        int note = -1; // MIDI note 0..127, -1 for a rest
        bool tie = false;
        bool accent = false;
        // Matches the initial value of dragStartVelocity, so a fresh step and a fresh drag start
        // from the same level.
        float velocity = 0.72f;
    };

    // The values are pinned to fixed integers because setEditTool and getEditTool pass plain int
    // rather than this enum, so the numbering must stay stable.
    enum class EditTool : int
    {
        note = 0,
        tie = 1,
        accent = 2,
        erase = 3
    };

    // Screen regions shared by the paint helpers and by stepAtX, rowAtY and noteAtY. Computing
    // both from one Layout keeps hit tests aligned with what is drawn.
    struct Layout
    {
        juce::Rectangle<float> keyColumn, ruler, grid;
        float cellSize = 0.0f;
    };

    // Capacity of the steps array. The number of steps in use is stepCount, which is separate.
    static constexpr int maxSteps = 128;

    StepPhraseGrid();
    ~StepPhraseGrid() override;

    // Receives the changed step by value together with its index in the phrase.
    std::function<void (int index, Step step)> onStepChanged;
    // A press on the steps starts one edit, however many steps its drag then changes; called
    // before the press changes anything.
    std::function<void()> onEditStarted;
    std::function<void (int note, float velocity)> onAuditionNoteOn;
    std::function<void (int note)> onAuditionNoteOff;

    int lowestNote = 36;
    int firstVisibleStep = 0;
    bool showNoteLabels = true;

    void setNoteRange (int lowest, int rows);
    void setStepCount (int count);
    void setStepsPerBeat (int n);
    void setBeatsPerBar (int n);
    void setStep (int index, Step step);
    Step getStep (int index) const;
    void clearSteps();
    void setPlayheadStep (int step);
    void setRootNote (int note);
    void setScale (int root, int mask);
    void setEditTool (int tool);
    void setShowStepRuler (bool show);
    void setSquareCells (bool square);

    int getRows() const noexcept          { return rows; }
    int getStepCount() const noexcept     { return stepCount; }
    int getStepsPerBeat() const noexcept  { return stepsPerBeat; }
    int getBeatsPerBar() const noexcept   { return beatsPerBar; }
    int getPlayheadStep() const noexcept  { return playheadStep; }
    int getRootNote() const noexcept      { return rootNote; }
    int getScaleRoot() const noexcept     { return scaleRoot; }
    int getScaleMask() const noexcept     { return scaleMask; }
    int getEditTool() const noexcept      { return editTool; }
    int getAuditionNote() const noexcept  { return auditionNote; }
    int getHoverStep() const noexcept     { return hoverStep; }
    int getHoverRow() const noexcept      { return hoverRow; }
    juce::ScrollBar& getHorizontalScrollBar() noexcept { return horizontalBar; }
    juce::ScrollBar& getVerticalScrollBar() noexcept   { return verticalBar; }

    Layout computeLayout() const;
    int visibleColumns (const Layout& layout) const;
    int stepAtX (const Layout& layout, float x) const;
    int rowAtY (const Layout& layout, float y) const;
    int noteAtY (const Layout& layout, float y) const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;

private:
    // A value-initialised Step, which is a rest with the default flags and velocity.
    static Step restStep() { return {}; }
    Step clampedStep (Step step) const;
    void setStepFromUser (int index, Step step);
    void startAudition (int note, float velocity);
    void stopAudition();
    void applyCellAction (const Layout& layout, int step, const juce::MouseEvent& e);
    void dragResize (int step);
    void setHover (int step, int row);
    void updateScrollBars();

    int runStartOf (int step) const;
    int runEndFrom (int step) const;
    bool isOnEndHandle (const Layout& layout, float x, int step) const;
    bool noteIsOnRow (int note, int row) const;
    bool inScale (int note) const;

    void paintRows (juce::Graphics& g, const Layout& layout) const;
    void paintKeyLabels (juce::Graphics& g, const Layout& layout) const;
    void paintRulerAndLines (juce::Graphics& g, const Layout& layout, int first, int last, float columnWidth) const;
    void paintMarks (juce::Graphics& g, const Layout& layout, int first, int last, float columnWidth) const;
    void paintNoteBlocks (juce::Graphics& g, const Layout& layout, int first, int last, float columnWidth) const;

    int rows = 13;
    int stepCount = 16;
    int stepsPerBeat = 4;
    int beatsPerBar = 4;
    // These state fields start at -1, the same "none" sentinel that Step::note uses for a rest.
    int playheadStep = -1;
    int lastEditedStep = -1;
    int velocityDragStep = -1;
    int pendingEraseStep = -1;
    int resizeRunStart = -1;
    int hoverStep = -1;
    int hoverRow = -1;
    int auditionNote = -1;
    int rootNote = -1;
    int scaleRoot = 0;
    // Stored as 16 bits while setScale and getScaleMask use int. The default sets the low twelve
    // bits.
    std::uint16_t scaleMask = 0x0FFF;
    bool showStepRuler = true;
    bool squareCells = true;
    bool scrollUpdateGuard = false;
    // Holds an EditTool value as a plain int, matching the int-based setter and getter.
    int editTool = 0;
    // The bool passed to the juce::ScrollBar constructor is isVertical, so this bar is horizontal
    // and the next one is vertical.
    juce::ScrollBar horizontalBar { false };
    juce::ScrollBar verticalBar { true };
    juce::Point<int> pressPosition;
    float dragStartVelocity = 0.72f;
    // Value-initialised, so every one of the 128 entries starts as a rest.
    std::array<Step, maxSteps> steps {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepPhraseGrid)
};
} // namespace wicker::widgets
