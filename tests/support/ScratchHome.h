#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace lantern::test
{
// Points HOME and WICKER_SETTINGS_HOME at fresh folders for the guard's life, so that anything
// that reads or writes per-user settings works on a scratch copy, never the real home. The two are
// siblings, so the home holds only what the code under test put there. XDG_CONFIG_HOME is cleared
// meanwhile: set, it would take the application-data folder out of the scratch home. Windows finds
// the application-data folder through the shell, not HOME: there only WICKER_SETTINGS_HOME moves.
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
        setVariable ("HOME", folder().getFullPathName());
        setVariable ("WICKER_SETTINGS_HOME", settings().getFullPathName());
        setVariable ("XDG_CONFIG_HOME", {});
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
    static void restore (const char* name, const juce::String& value) { setVariable (name, value); }

    // An empty value removes the variable.
    static void setVariable (const char* name, const juce::String& value)
    {
       #if JUCE_WINDOWS
        _putenv_s (name, value.toRawUTF8());
       #else
        if (value.isEmpty())
            unsetenv (name);
        else
            setenv (name, value.toRawUTF8(), 1);
       #endif
    }

    juce::File root;
    juce::String oldHome, oldSettings, oldConfig;
};
} // namespace lantern::test
