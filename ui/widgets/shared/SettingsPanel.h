#pragma once

#include "wicker/widgets/Buttons.h"
#include "wicker/widgets/ComboBox.h"
#include "wicker/widgets/SectionHeader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace lantern::ui::widgets
{
// The editor's settings overlay: display scale, tooltips, appearance mode, colour theme, theme
// import, the themes and preset folders, and the version texts, in a scrolling body. It changes
// nothing itself: every control reports through a callback and the editor pushes the resulting
// state back through the setters, which never call back.
class SettingsPanel : public juce::Component,
                      public juce::FileDragAndDropTarget
{
public:
    // The scrolled content; paints and lays out through its panel.
    class Body : public juce::Component
    {
    public:
        explicit Body (SettingsPanel& owner) : panel (owner) {}

        void paint (juce::Graphics& g) override;
        void resized() override;

    private:
        SettingsPanel& panel;
    };

    static constexpr std::array<float, 4> scaleTable { 0.75f, 1.0f, 1.25f, 1.5f };
    static constexpr std::array<const char*, 3> modeTable { "auto", "light", "dark" };

    // Never lower than this, so at the editor's size the body scrolls.
    static constexpr int minimumBodyHeight = 952;
    static constexpr int scrollBarThickness = 8;
    static constexpr int maxSeparators = 5;

    SettingsPanel();
    ~SettingsPanel() override;

    std::function<void (float)> onDisplayScaleChanged;
    std::function<void (bool)> onTooltipsChanged;
    std::function<void()> onOpenPresetFolder;
    std::function<void (juce::String)> onThemeChanged;     // a built-in theme's id, or empty
    std::function<void (juce::String)> onAppearanceChanged; // "auto", "light" or "dark"
    std::function<void()> onImportTheme;
    std::function<void()> onOpenThemesFolder;
    std::function<void (const juce::File&)> onThemeFileDropped;
    std::function<void()> onClose;

    // Marks the scale tab whose value approximately equals scale; none for a value off the table.
    void setDisplayScale (float scale);
    // Scales above this do not fit the screen: their tabs are shown disabled, and their tooltips
    // say so.
    void setLargestDisplayScale (float scale);
    void setTooltipsShown (bool shown);
    // Case-sensitive; an unknown mode marks "auto".
    void setAppearanceMode (const juce::String& mode);
    // Selects the entry of that built-in theme; another id selects none, and "custom" also shows
    // "Custom".
    void setThemeName (const juce::String& id);

    juce::ComboBox& getThemeChoice() noexcept { return themeBox; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    void paintBody (juce::Graphics& g);
    void resizedBody (juce::Rectangle<int> bounds);

    std::unique_ptr<Body> body;
    juce::Viewport viewport;

    wicker::widgets::SectionHeader titleHeader;
    juce::Label subtitleLabel;
    wicker::widgets::IconButton closeButton;

    wicker::widgets::SectionHeader displayHeader;
    juce::Label scaleLabel, tooltipsLabel;
    std::array<wicker::widgets::Tab, 4> scaleTabs;
    wicker::widgets::Tab tooltipsOnTab, tooltipsOffTab;

    wicker::widgets::SectionHeader appearanceHeader;
    juce::Label modeLabel;
    std::array<wicker::widgets::Tab, 3> modeTabs;
    juce::Label themeLabel;
    wicker::widgets::ComboBox themeBox;
    wicker::widgets::CommandButton importThemeButton, themesFolderButton;

    wicker::widgets::SectionHeader presetsHeader;
    juce::Label userPresetsLabel;
    wicker::widgets::CommandButton presetFolderButton;

    wicker::widgets::SectionHeader aboutHeader;
    juce::Label versionLabel, frameworkLabel;

    std::array<int, maxSeparators> separatorTops {};
    int numSeparators = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPanel)
};
} // namespace lantern::ui::widgets
