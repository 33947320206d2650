#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace lantern::test
{
// Points HOME and WICKER_SETTINGS_HOME at fresh folders for the guard's life, so that anything
// that reads or writes per-user settings works on a scratch copy, never the real home. The two are
// siblings, so the home holds only what the code under test put there. XDG_CONFIG_HOME is cleared
// meanwhile: set, it would take the application-data folder out of the scratch home.
class ScratchHome
{
public:
    ScratchHome()
        : root (juce::File::createTempFile ("lantern-home")),
          oldHome (juce::SystemStats::getEnvironmentVariable ("HOME", {})),
          oldSettings (juce::SystemStats::getEnvironmentVariable ("WICKER_SETTINGS_HOME", {})),
          oldConfig (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}))
    {
        folder().createDirectory();
        settings().createDirectory();
        setenv ("HOME", folder().getFullPathName().toRawUTF8(), 1);
        setenv ("WICKER_SETTINGS_HOME", settings().getFullPathName().toRawUTF8(), 1);
        unsetenv ("XDG_CONFIG_HOME");
    }

    ~ScratchHome()
    {
        restore ("HOME", oldHome);
        restore ("WICKER_SETTINGS_HOME", oldSettings);
        restore ("XDG_CONFIG_HOME", oldConfig);
        root.deleteRecursively();
    }

    juce::File folder() const { return root.getChildFile ("home"); }
    juce::File settings() const { return root.getChildFile ("settings"); }

    ScratchHome (const ScratchHome&) = delete;
    ScratchHome& operator= (const ScratchHome&) = delete;

private:
    static void restore (const char* name, const juce::String& value)
    {
        if (value.isEmpty())
            unsetenv (name);
        else
            setenv (name, value.toRawUTF8(), 1);
    }

    juce::File root;
    juce::String oldHome, oldSettings, oldConfig;
};
} // namespace lantern::test
