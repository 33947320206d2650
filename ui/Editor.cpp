#include "ui/Editor.h"

#include "processor/LanternAudioProcessor.h"
#include "ui/ThemeSelection.h"
#include "ui/WidgetServices.h"
#include "ui/theme/BuiltInThemes.h"
#include "ui/theme/Palette.h"
#include "ui/theme/ThemeApplication.h"
#include "ui/theme/ThemePublishing.h"
#include "ui/theme/TokenTheme.h"

namespace lantern::ui
{
std::unique_ptr<juce::PropertiesFile> openSettingsFile (const juce::String& applicationName, const juce::String& suffix)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = suffix;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.storageFormat = juce::PropertiesFile::storeAsXML;

    const auto home = juce::SystemStats::getEnvironmentVariable ("WICKER_SETTINGS_HOME", {});

    if (home.isNotEmpty())
    {
        const auto fileName = suffix.startsWithChar ('.') ? applicationName + suffix : applicationName + "." + suffix;
        return std::make_unique<juce::PropertiesFile> (juce::File (home).getChildFile (fileName), options);
    }

    return std::make_unique<juce::PropertiesFile> (options);
}

Editor::Editor (LanternAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    installWidgetServices();
    setLookAndFeel (&lookAndFeel);
    setSize (designWidth, designHeight);

    settingsFile = openSettingsFile ("Lantern", "settings");
    themeName = settingsFile->getValue ("themeName", "dark");
    appearanceMode = settingsFile->getValue ("appearanceMode", "auto");

    juce::Desktop::getInstance().addDarkModeSettingListener (this);

    // Shown later from the header; a hidden child so theme walks reach it.
    settingsPanel.onThemeChanged = [this] (juce::String id)
    {
        persistTheme (id, {});
        applyTheme();
    };
    settingsPanel.setThemeName (themeName);
    addChildComponent (settingsPanel);

    applyTheme();
}

Editor::~Editor()
{
    juce::Desktop::getInstance().removeDarkModeSettingListener (this);
    setLookAndFeel (nullptr);
}

void Editor::applyTheme()
{
    const auto finish = [this]
    {
        reapplyThemeColours();
        repaint();
    };

    if (applyBuiltInTheme (themeName, isDarkAppearance (appearanceMode)))
    {
        publishPalette();
        finish();
        return;
    }

    if (themeName == "custom" && settingsFile != nullptr)
    {
        const auto json = settingsFile->getValue ("themeJson");
        const auto parsed = juce::JSON::parse (json);

        if (isWickerThemeDocument (parsed, json))
        {
            juce::String error;
            const auto loaded = loadWickerThemeJson (json, error);

            if (loaded.has_value() && loaded->message.isEmpty())
            {
                publishTheme (loaded->theme);
                finish();
                return;
            }
        }
        else if (parseTokenTheme (parsed, nullptr))
        {
            publishPalette();
            finish();
            return;
        }
    }

    applyBuiltInTheme ("dark", isDarkAppearance (appearanceMode));
    themeName = "dark";
    publishPalette();
    finish();
}

void Editor::importThemeJson (const juce::String& jsonText)
{
    juce::String error;
    const auto parsed = juce::JSON::parse (jsonText);

    if (isWickerThemeDocument (parsed, jsonText))
    {
        const auto loaded = loadWickerThemeJson (jsonText, error);

        if (! loaded.has_value() || loaded->message.isNotEmpty())
        {
            showThemeImportFailure (error.isNotEmpty()  ? error
                                    : loaded.has_value() ? loaded->message
                                                         : juce::String ("Theme JSON could not be parsed."));
            return;
        }

        if (error.isNotEmpty())
        {
            showThemeImportFailure (error);
            return;
        }

        publishTheme (loaded->theme);
    }
    else
    {
        if (! parseTokenTheme (parsed, &error))
        {
            showThemeImportFailure (error);
            return;
        }

        publishPalette();
    }

    persistTheme ("custom", jsonText);
    reapplyThemeColours();
    repaint();
}

void Editor::persistTheme (const juce::String& name, const juce::String& json)
{
    themeName = name;

    if (settingsFile != nullptr)
    {
        settingsFile->setValue ("themeName", name);

        if (json.isNotEmpty())
            settingsFile->setValue ("themeJson", json);

        settingsFile->saveIfNeeded();
    }

    settingsPanel.setThemeName (name);
}

void Editor::reapplyThemeColours()
{
    applyThemeToTree (*this);
}

void Editor::darkModeSettingChanged()
{
    if (appearanceMode != "light" && appearanceMode != "dark")
        applyTheme();
}

void Editor::paint (juce::Graphics& g)
{
    g.fillAll (palette::bgGround);
}
} // namespace lantern::ui
