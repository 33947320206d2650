#include "wicker/typography/EmbeddedTypeface.h"

#if LANTERN_HAS_BINARY_DATA
 #include <BinaryData.h>
#endif

namespace wicker::typography
{
juce::Typeface::Ptr typefaceFromResource (const char* resourceName)
{
   #if LANTERN_HAS_BINARY_DATA
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resourceName, size);

    if (data == nullptr || size <= 0)
        return nullptr;

    // The mono cut is stored as WOFF2; FreeType (built with Brotli, as Debian's is) and DirectWrite
    // read it as they read OpenType, so the bytes go to the font engine unchanged.
    auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);

    if (typeface == nullptr)
        return nullptr;

    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface->getGlyphPositions ("A", glyphs, offsets);

    if (glyphs.isEmpty() || offsets.getLast() <= 0.0f)
        return nullptr;

    return typeface;
   #else
    juce::ignoreUnused (resourceName);
    return nullptr;
   #endif
}
} // namespace wicker::typography
