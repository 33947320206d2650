#pragma once

#include "wicker/widgets/AsyncParamListener.h"
#include "wicker/widgets/Buttons.h"
#include "wicker/widgets/InlineChipSlider.h"
#include "wicker/widgets/PeakLevelMeter.h"
#include "wicker/widgets/PresetNavigator.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class LanternAudioProcessor;

namespace lantern::ui
{
// The editor's top bar: logo and wordmark, the workflow menu button, the preset navigator, the
// compare and sound-actions buttons, the tempo and master readouts and the output meter. It opens
// no menu and loads nothing itself; clicks leave through the callbacks, and the buttons pass
// themselves so the owner can anchor a popup to them. Its only parameter writes are the two
// readouts ("lfoSyncBpm", "outputGain").
class Header : public juce::Component
{
public:
    std::function<void()> onPrevious;
    std::function<void()> onNext;
    std::function<void()> onBrowse;
    std::function<void()> onMenu;
    std::function<void (juce::Component&)> onCompare;
    std::function<void (juce::Component&)> onSoundActions;

    class MenuButton : public wicker::widgets::IconButton
    {
    public:
        MenuButton();
    };

    explicit Header (LanternAudioProcessor& processor);
    ~Header() override;

    void setOutputLevelDb (float dB);
    void setPresetPosition (int index, int count);
    void setPresetName (const juce::String& name, bool modified = false);
    // A synced tempo display is fixed when refreshed, so the editor calls this on every tick to
    // follow a changing host tempo.
    void refreshTempo();

    wicker::widgets::PresetNavigator presetNavigator;

    wicker::widgets::CommandButton& getCompareButton() noexcept { return compareButton; }
    wicker::widgets::CommandButton& getSoundButton() noexcept { return soundButton; }
    wicker::widgets::InlineChipSlider& getTempoChip() noexcept { return tempoChip; }
    wicker::widgets::InlineChipSlider& getMasterChip() noexcept { return masterChip; }
    wicker::widgets::PeakLevelMeter& getLevelMeter() noexcept { return levelMeter; }
    MenuButton& getMenuButton() noexcept { return menuButton; }

    // The readouts' texts, shared with the tests.
    static juce::String formatTempo (double bpm);
    static juce::String formatMasterGain (double dB);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void refreshBpm();
    int rowTop() const noexcept { return (getHeight() - 44) / 2; }

    LanternAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& state;
    wicker::widgets::CommandButton compareButton { "A/B", 0 };
    wicker::widgets::CommandButton soundButton { "SOUND", 0 };
    wicker::widgets::InlineChipSlider tempoChip { "BPM" };
    wicker::widgets::InlineChipSlider masterChip { "MASTER" };
    wicker::widgets::PeakLevelMeter levelMeter;
    MenuButton menuButton;
    std::unique_ptr<wicker::widgets::AsyncParamListener> tempoListener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Header)
};
} // namespace lantern::ui
