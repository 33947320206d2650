#include "ui/FileLimits.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace lantern::ui
{
bool isRegularFile (const juce::File& file)
{
   #if JUCE_WINDOWS
    // Pipes live in a namespace of their own there, never in a folder.
    return file.existsAsFile();
   #else
    struct stat info {};
    return stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
   #endif
}

juce::String readTextFileWithin (const juce::File& file, juce::int64 maxBytes, const juce::String& what)
{
    if (! isRegularFile (file))
    {
        if (file.exists())
            juce::Logger::writeToLog (what + " skipped, not a regular file: " + file.getFullPathName());

        return {};
    }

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
