/*
 * Installs itself as JUCE's current logger when built and restores the previous logger when
 * destroyed, keeping every message so that contains can search them for a fragment.
 */
#pragma once

#include <juce_core/juce_core.h>

namespace lantern::test
{
// Collects the application log while it lives.
struct LogCapture final : juce::Logger
{
    LogCapture() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (previous); }

    void logMessage (const juce::String& message) override { lines.add (message); }

    bool contains (const juce::String& fragment) const
    {
        for (const auto& line : lines)
            if (line.contains (fragment))
                return true;

        return false;
    }

    juce::Logger* previous;
    juce::StringArray lines;
};
} // namespace lantern::test
