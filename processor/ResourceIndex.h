#pragma once

#include <juce_core/juce_core.h>

namespace lantern::resources
{
// The embedded-resource name of a file: every '.' becomes '_' ("init_clean.xml" -> "init_clean_xml").
juce::String resourceNameFor (const juce::String& fileName);

// Bytes of an embedded resource by resource name, or null with size 0. The bytes live as long
// as the program.
const char* getNamedResource (const juce::String& resourceName, int& size);

// The same, starting from a file name.
const char* getResourceForFile (const juce::String& fileName, int& size);
} // namespace lantern::resources
