#pragma once

#include <juce_graphics/juce_graphics.h>

namespace wicker::typography
{
// A typeface made from an embedded font resource, or null when the resource is absent or the
// font engine cannot read it. JUCE's Linux font engine returns a typeface for any bytes and then
// draws nothing, so the face must map a glyph to count as loaded.
juce::Typeface::Ptr typefaceFromResource (const char* resourceName);
} // namespace wicker::typography
