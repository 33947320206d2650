#pragma once

#include "wicker/widgets/Buttons.h"
#include "wicker/widgets/ComboBox.h"
#include "wicker/widgets/InlineChipSlider.h"
#include "wicker/widgets/InlineChipToggle.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class LanternAudioProcessor;

namespace lantern::ui::widgets
{
// The Perform page's live controls: octave, glide and legato; the pattern preview loop and the
// note latch; the playback mode (Off, Seq, Arp) with the sequencer's retrigger and release
// behaviour; key root and scale; arpeggiator pattern and rate. Bound controls follow their
// parameters through attachments; the tabs that mirror processor state (loop, hold, mode) are
// refreshed by a 24 Hz timer, so changes made elsewhere show within a tick. Message thread only.
class PerformControls : public juce::Component,
                        public juce::Timer
{
public:
    explicit PerformControls (LanternAudioProcessor& processor);
    ~PerformControls() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    void refreshTransportState();

    // "0 ms", "250 ms", "1.50 s".
    static juce::String formatGlideTime (double seconds);
    // The octave choice's own name ("-2" .. "+2"), "0" when there is none.
    juce::String octaveText() const;
    // The line drawn in the status area for the current processor state.
    juce::String statusText() const;

    wicker::widgets::InlineChipSlider& getOctaveChip() noexcept { return octaveChip; }
    wicker::widgets::InlineChipSlider& getGlideChip() noexcept { return glideChip; }
    wicker::widgets::InlineChipToggle& getLegatoChip() noexcept { return legatoChip; }
    wicker::widgets::Tab& getPlayTab() noexcept { return playTab; }
    wicker::widgets::Tab& getHoldTab() noexcept { return holdTab; }
    wicker::widgets::Tab& getOffTab() noexcept { return offTab; }
    wicker::widgets::Tab& getSeqTab() noexcept { return seqTab; }
    wicker::widgets::Tab& getArpTab() noexcept { return arpTab; }
    wicker::widgets::Tab& getRetrigTab() noexcept { return retrigTab; }
    wicker::widgets::ComboBox& getKeyRootBox() noexcept { return keyRootBox; }
    wicker::widgets::ComboBox& getKeyScaleBox() noexcept { return keyScaleBox; }
    wicker::widgets::ComboBox& getArpModeBox() noexcept { return arpModeBox; }
    wicker::widgets::ComboBox& getArpRateBox() noexcept { return arpRateBox; }
    wicker::widgets::ComboBox& getReleaseModeBox() noexcept { return releaseModeBox; }
    juce::Rectangle<int> getStatusArea() const noexcept { return statusArea; }
    juce::Rectangle<int> getVoiceCaption() const noexcept { return voiceCaption; }
    juce::Rectangle<int> getReleaseCaption() const noexcept { return releaseCaption; }

    // Room for the legato chip's caption, its longer state text and its switch, at least 96 px.
    static int legatoChipWidth();

private:
    void configureVoiceControls();
    void configurePhraseControls();
    void configureToggle (wicker::widgets::Tab& tab, const juce::String& tooltip, std::function<void()> handler);
    void configureChoiceControls();
    void writePerformMode (int index);
    void writeRetrigger (bool on);
    int currentPerformMode() const;

    LanternAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    wicker::widgets::InlineChipSlider octaveChip { "OCT" };
    wicker::widgets::InlineChipSlider glideChip { "GLIDE" };
    wicker::widgets::InlineChipToggle legatoChip { "LEGATO" };
    wicker::widgets::Tab playTab { "PLAY" };
    wicker::widgets::Tab holdTab { "HOLD" };
    wicker::widgets::Tab offTab { "OFF" };
    wicker::widgets::Tab seqTab { "SEQ" };
    wicker::widgets::Tab arpTab { "ARP" };
    wicker::widgets::Tab retrigTab { "RETRIG" };
    wicker::widgets::ComboBox keyRootBox, keyScaleBox, arpModeBox, arpRateBox, releaseModeBox;
    juce::Rectangle<int> voiceCaption, phraseCaption, playbackCaption, keyCaption, arpCaption, releaseCaption, statusArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformControls)
};
} // namespace lantern::ui::widgets
