#pragma once

#include "processor/LanternAudioProcessor.h"
#include "ui/primitives/PageHeader.h"
#include "wicker/widgets/AsyncParamListener.h"
#include "wicker/widgets/Buttons.h"
#include "wicker/widgets/ComboBox.h"
#include "wicker/widgets/EmptyState.h"
#include "wicker/widgets/ParameterAttachments.h"
#include "wicker/widgets/PerformanceSlider.h"
#include "wicker/widgets/PerformanceWheel.h"
#include "wicker/widgets/PianoKeyboard.h"
#include "wicker/widgets/PressurePad.h"
#include "wicker/widgets/ScrubField.h"
#include "wicker/widgets/SectionFrame.h"
#include "wicker/widgets/StepPhraseGrid.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace lantern::ui::widgets
{
// The Pattern page: edits the processor's step pattern on a piano-roll grid and auditions notes
// with an on-screen keyboard, bend wheel, mod and velocity sliders and a pressure pad. The pattern
// lives in the processor; every grid edit is written there at once and the grid is reloaded when
// the page shows or a preset brings a new pattern. Notes leave only through the event ring, and
// every note the page started is released when it hides or goes away.
class PlayOverlay : public wicker::widgets::SectionFrame,
                    private juce::Timer
{
public:
    explicit PlayOverlay (LanternAudioProcessor& processor);
    ~PlayOverlay() override;

    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // Texts the header shows: the status line and the step count.
    const juce::String& getSubtitle() const noexcept { return header.getSubtitle(); }
    const juce::String& getStatus() const noexcept   { return header.getStatus(); }

    // One 30 Hz step; public so tests can follow the processor without a message loop.
    void timerCallback() override;

private:
    void randomisePattern();
    void setPatternLengthBars (int bars);
    void allNotesOff();
    void stopNotePreview();
    void releaseHeldKeys();
    void syncStepCount();
    void loadPatternFromProcessor();
    void clearPattern();
    void clearPatternWithConfirmation();
    void toggleSeqRetrigger (bool on);
    void refreshLoopButton();
    void refreshScaleHighlight();
    void refreshRootLabel();
    void refreshRateLabel();
    int currentPerformMode() const;
    bool hasAnyNotes() const;
    void updateEmptyState();
    void refreshStatusLine();
    void shiftOctave (int semitones);
    void selectTool (int tool);

    float rawValue (const char* parameterId, float fallback) const;
    int patternRootValue() const;
    int syncDivisionValue() const;

    LanternAudioProcessor& processor;
    primitives::PageHeader header;
    wicker::widgets::StepPhraseGrid grid;
    wicker::widgets::PianoKeyboard keyboard;
    wicker::widgets::PerformanceWheel bendWheel;
    wicker::widgets::PerformanceSlider modSlider;
    wicker::widgets::PerformanceSlider velSlider;
    wicker::widgets::PressurePad pressurePad;
    wicker::widgets::Tab notePreviewTab { "NOTE PREVIEW" };
    wicker::widgets::Tab loopTab { "PREVIEW LOOP" };
    wicker::widgets::Tab noteToolTab { "NOTE" };
    wicker::widgets::Tab tieToolTab { "TIE" };
    wicker::widgets::Tab accentToolTab { "ACCENT" };
    wicker::widgets::Tab eraseToolTab { "ERASE" };
    wicker::widgets::Tab clearTab { "CLEAR" };
    wicker::widgets::Tab randomTab { "RANDOM" };
    wicker::widgets::Tab allOffTab { "ALL OFF" };
    wicker::widgets::EmptyState emptyState;
    wicker::widgets::CommandButton octaveUpButton { "+ OCT", 0 };
    wicker::widgets::CommandButton octaveDownButton { "- OCT", 0 };
    wicker::widgets::Tab retrigTab { "RETRIG" };
    wicker::widgets::ComboBox lengthBox;
    wicker::widgets::ComboBox rateBox;
    wicker::widgets::ScrubField rootField { wicker::widgets::ScrubField::Layout::labelled, false };
    std::unique_ptr<wicker::widgets::ComboBoxAttachment> rateAttachment;
    std::unique_ptr<wicker::widgets::AsyncChangeListener> patternListener;

    juce::Rectangle<int> previewCaption, editModeCaption, phraseCaption, restartCaption, rootCaption;

    std::array<bool, 128> heldKeys {};
    bool holdLatched = false;
    int previewNote = -1;
    int shownPlayhead = -2;
    int shownKeyRoot = -1, shownKeyScale = -1, shownPatternRoot = -1, shownSyncDiv = -1, shownMode = -1,
        shownSequencerNote = -1;
    bool shownRetrig = false, shownLoop = false, hadNotes = false;
    bool suppressGridCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayOverlay)
};
} // namespace lantern::ui::widgets
