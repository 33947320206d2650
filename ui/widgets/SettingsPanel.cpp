/*
 * Fills a combo box with the built-in themes, giving each item its table index plus one as its id.
 * A user's pick is reported by theme id. A theme id can also select an entry without firing that
 * callback.
 */
#include "ui/widgets/SettingsPanel.h"

#include "ui/theme/BuiltInThemes.h"

namespace lantern::ui::widgets
{
SettingsPanel::SettingsPanel()
{
    const auto& themes = builtInThemes();

    // Ids start at 1 because a ComboBox reserves id 0 for no selection.
    for (size_t i = 0; i < themes.size(); ++i)
        themeChoice.addItem (themes[i].displayName, (int) i + 1);

    themeChoice.setTitle ("Theme");
    themeChoice.onChange = [this]
    {
        const auto index = themeChoice.getSelectedItemIndex();

        // The index is -1 while no entry is selected.
        if (index >= 0 && index < (int) builtInThemes().size() && onThemeChanged)
            onThemeChanged (builtInThemes()[(size_t) index].id);
    };

    addAndMakeVisible (themeChoice);
}

SettingsPanel::~SettingsPanel() = default;

void SettingsPanel::setThemeName (const juce::String& id)
{
    const auto& themes = builtInThemes();
    int index = -1;

    // The loop scans the whole table, so with a duplicate id the last match wins.
    for (size_t i = 0; i < themes.size(); ++i)
        if (id == themes[i].id)
            index = (int) i;

    if (index >= 0)
        themeChoice.setSelectedItemIndex (index, juce::dontSendNotification);
    else
        themeChoice.setSelectedId (0, juce::dontSendNotification);

    // The text is set after the selection is cleared, so the box reads "Custom" although no item
    // carries that name.
    if (id == "custom")
        themeChoice.setText ("Custom", juce::dontSendNotification);
}

void SettingsPanel::resized()
{
    themeChoice.setBounds (getLocalBounds().removeFromTop (44).reduced (8, 0));
}
} // namespace lantern::ui::widgets
