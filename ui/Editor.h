#pragma once

#include "ui/LookAndFeel.h"
#include "ui/widgets/SettingsPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class LanternAudioProcessor;

namespace lantern::ui
{
// The per-user settings file: "<applicationName>.<suffix>" in the folder named by
// WICKER_SETTINGS_HOME when that is set, else at JUCE's default place for the application name.
// Always returns an object; a missing file starts empty.
std::unique_ptr<juce::PropertiesFile> openSettingsFile (const juce::String& applicationName, const juce::String& suffix);

// The plug-in window: a fixed 1332 x 926 design. It is also the drag-and-drop container that
// encloses every source chip.
class Editor : public juce::AudioProcessorEditor,
               public juce::DragAndDropContainer,
               private juce::DarkModeSettingListener
{
public:
    static constexpr int designWidth = 1332;
    static constexpr int designHeight = 926;

    explicit Editor (LanternAudioProcessor& processor);
    ~Editor() override;

    // A built-in theme id or "custom"; from the settings key "themeName". After a failed custom
    // theme it reads "dark" while the settings file keeps its value.
    juce::String themeName { "dark" };
    // "light", "dark", or anything else ("auto") to follow the operating system.
    juce::String appearanceMode { "auto" };

    // Applies the stored choice; a custom theme that no longer loads gives the "dark" built-in
    // theme, silently.
    void applyTheme();
    // Imports a theme from the text of a ".json" file; every failure shows a message box and
    // changes nothing.
    void importThemeJson (const juce::String& jsonText);
    // Stores the choice; an empty json keeps the last imported custom theme.
    void persistTheme (const juce::String& name, const juce::String& json);
    // Derives the colours of stock components and section frames again from the palette.
    void reapplyThemeColours();

    juce::PropertiesFile* getSettingsFile() const noexcept { return settingsFile.get(); }
    widgets::SettingsPanel& getSettingsPanel() noexcept { return settingsPanel; }

    void paint (juce::Graphics& g) override;

private:
    void darkModeSettingChanged() override;

    LanternAudioProcessor& processor;
    LookAndFeel lookAndFeel;
    std::unique_ptr<juce::PropertiesFile> settingsFile;
    widgets::SettingsPanel settingsPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};
} // namespace lantern::ui
