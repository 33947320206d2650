#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace lantern::ui::widgets
{
// The editor's settings. So far only the theme choice: one entry per built-in theme, in table order.
class SettingsPanel : public juce::Component
{
public:
    SettingsPanel();
    ~SettingsPanel() override;

    // The user picked a built-in theme; receives its id.
    std::function<void (juce::String)> onThemeChanged;

    // Selects the entry of that built-in theme without notification; another id selects none, and
    // "custom" also shows "Custom".
    void setThemeName (const juce::String& id);

    juce::ComboBox& getThemeChoice() noexcept { return themeChoice; }

    void resized() override;

private:
    juce::ComboBox themeChoice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPanel)
};
} // namespace lantern::ui::widgets
