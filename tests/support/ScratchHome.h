#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace lantern::test
{
// Points HOME and WICKER_SETTINGS_HOME at a fresh folder for the guard's life, so that anything
// that reads or writes per-user settings works on a scratch copy, never the real home.
class ScratchHome
{
public:
    ScratchHome()
        : folder (juce::File::createTempFile ("lantern-home")),
          oldHome (juce::SystemStats::getEnvironmentVariable ("HOME", {}))
    {
        folder.createDirectory();
        settings().createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        setenv ("WICKER_SETTINGS_HOME", settings().getFullPathName().toRawUTF8(), 1);
    }

    ~ScratchHome()
    {
        setenv ("HOME", oldHome.toRawUTF8(), 1);
        unsetenv ("WICKER_SETTINGS_HOME");
        folder.deleteRecursively();
    }

    juce::File settings() const { return folder.getChildFile ("settings"); }

    ScratchHome (const ScratchHome&) = delete;
    ScratchHome& operator= (const ScratchHome&) = delete;

private:
    juce::File folder;
    juce::String oldHome;
};
} // namespace lantern::test
