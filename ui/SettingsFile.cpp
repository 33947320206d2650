#include "ui/SettingsFile.h"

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
} // namespace lantern::ui
