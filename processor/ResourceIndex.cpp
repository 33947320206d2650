/*
 * Looks up embedded binary resources by file name, replacing '.' with '_' to form the resource
 * name. When built without binary data, every lookup returns nullptr with size 0.
 */
#include "processor/ResourceIndex.h"

#if LANTERN_HAS_BINARY_DATA
 #include "BinaryData.h"
#endif

namespace lantern::resources
{
juce::String resourceNameFor (const juce::String& fileName)
{
    return fileName.replaceCharacter ('.', '_');
}

const char* getNamedResource (const juce::String& resourceName, int& size)
{
    size = 0;

    if (resourceName.isEmpty())
        return nullptr;

   #if LANTERN_HAS_BINARY_DATA
    if (auto* data = BinaryData::getNamedResource (resourceName.toRawUTF8(), size))
        return data;
   #endif

    size = 0;
    return nullptr;
}

const char* getResourceForFile (const juce::String& fileName, int& size)
{
    return getNamedResource (resourceNameFor (fileName), size);
}
} // namespace lantern::resources
