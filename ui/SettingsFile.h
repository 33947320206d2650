#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace lantern::ui
{
// The per-user settings file: "<applicationName>.<suffix>" in the folder named by
// WICKER_SETTINGS_HOME when that holds an absolute path (surrounding white space ignored), else at
// JUCE's default place for the application name.
// Always returns an object; a missing file starts empty. A file JUCE's reader must not see (binary,
// over the size limit, nested too deep, with a document type declaration) is logged and left
// untouched: the object then keeps its values in memory only.
std::unique_ptr<juce::PropertiesFile> openSettingsFile (const juce::String& applicationName, const juce::String& suffix);
} // namespace lantern::ui
