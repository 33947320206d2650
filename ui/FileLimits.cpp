#include "ui/FileLimits.h"

namespace lantern::ui
{
juce::String readTextFileWithin (const juce::File& file, juce::int64 maxBytes, const juce::String& what)
{
    const auto refuse = [&]
    {
        juce::Logger::writeToLog (what + " skipped, larger than " + juce::String (maxBytes) + " bytes: "
                                  + file.getFullPathName());
        return juce::String();
    };

    // The size is checked first so that a large file is not even opened; the bounded read then
    // covers files whose size says nothing (devices, pipes, files still growing).
    if (file.getSize() > maxBytes)
        return refuse();

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return {};

    juce::MemoryBlock data;

    if ((juce::int64) in.readIntoMemoryBlock (data, (ssize_t) (maxBytes + 1)) > maxBytes)
        return refuse();

    return juce::String::createStringFromData (data.getData(), (int) data.getSize());
}
} // namespace lantern::ui
