#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>

namespace wicker::widgets
{
// Audition keyboard. It plays nothing itself: presses, glides and releases come out as note-on and
// note-off callbacks that the owner queues for the audio thread. Notes the owner marks as sounding
// light up and leave a short glow when they stop.
class PianoKeyboard : public juce::Component,
                      private juce::Timer
{
public:
    PianoKeyboard();
    ~PianoKeyboard() override;

    std::function<void (int note, float velocity)> onNoteOn;
    std::function<void (int note)> onNoteOff;

    void setRange (int lowestNote, int keyCount);
    void setScale (int root, int mask);
    void setNoteActive (int note, bool on);
    void setNoteHighlighted (int note, bool on);
    void allNotesOff();

    int getLowestNote() const noexcept   { return lowestNote; }
    int getKeyCount() const noexcept     { return keyCount; }
    int getPressedNote() const noexcept  { return pressedNote; }
    int getHoveredNote() const noexcept  { return hoveredNote; }
    int getScaleRoot() const noexcept    { return scaleRoot; }
    int getScaleMask() const noexcept    { return scaleMask; }
    bool isNoteActive (int note) const noexcept;
    bool isNoteHighlighted (int note) const noexcept;
    float getGlow (int note) const noexcept;
    bool isGlowTimerRunning() const noexcept { return isTimerRunning(); }

    static bool isBlackKey (int note) noexcept;
    int noteAt (juce::Point<float> position) const;
    float velocityForY (int y) const;
    juce::Rectangle<float> keyArea (int note) const;
    float getKeyWidth() const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // One glow step (30 Hz); public so tests can advance it without a message loop.
    void timerCallback() override;

private:
    int whiteCount() const;
    int whiteIndex (int note) const;
    bool inScale (int note) const noexcept;
    void press (int note, float velocity);
    void release (int note);
    void startGlowTimer();

    int lowestNote = 36;
    int keyCount = 24;
    int pressedNote = -1;
    int hoveredNote = -1;
    int scaleRoot = 0;
    std::uint16_t scaleMask = 0xFFF;
    bool velocityFromHeight = true;
    std::array<bool, 128> active {};
    std::array<bool, 128> highlighted {};
    std::array<float, 128> glow {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoKeyboard)
};
} // namespace wicker::widgets
