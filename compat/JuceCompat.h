#pragma once

// JUCE 8 spellings on top of JUCE 7. The code base is written against JUCE 8's names; this header
// is the one place that maps them to the JUCE 7 that the build machines ship.

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace compat
{
// JUCE 8's approximatelyEqual: equal within an absolute tolerance (the smallest normal value) or a
// tolerance relative to the larger magnitude. JUCE 7's version compares against a fixed epsilon
// without taking magnitudes, which is wrong for large and for negative values.
template <typename Type>
constexpr bool approximatelyEqual (Type a, Type b,
                                   Type absoluteTolerance = std::numeric_limits<Type>::min(),
                                   Type relativeTolerance = std::numeric_limits<Type>::epsilon())
{
    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;

    const auto diff = std::abs (a - b);
    return diff <= absoluteTolerance
        || diff <= relativeTolerance * std::max (std::abs (a), std::abs (b));
}
} // namespace compat

#if JUCE_MAJOR_VERSION >= 8
namespace compat
{
using FontOptions = juce::FontOptions;
} // namespace compat
#else
namespace compat
{
// JUCE 8's FontOptions: the description of a font (typeface or family and style, height, kerning,
// horizontal scale, underline) that JUCE 8 builds every Font from. It converts to a juce::Font so
// that `juce::Font (options)` and `juce::Font f = options` read as they do under JUCE 8.
class FontOptions
{
public:
    FontOptions() = default;
    explicit FontOptions (float fontHeight) : height (fontHeight) {}
    FontOptions (float fontHeight, int styleFlags) : height (fontHeight), flags (styleFlags) {}
    FontOptions (const juce::String& typefaceName, float fontHeight, int styleFlags)
        : name (typefaceName), height (fontHeight), flags (styleFlags) {}
    FontOptions (const juce::String& typefaceName, const juce::String& typefaceStyle, float fontHeight)
        : name (typefaceName), style (typefaceStyle), height (fontHeight) {}
    explicit FontOptions (const juce::Typeface::Ptr& face) : typeface (face) {}

    [[nodiscard]] FontOptions withName (const juce::String& x) const           { auto o = *this; o.name = x; o.typeface = nullptr; return o; }
    [[nodiscard]] FontOptions withStyle (const juce::String& x) const          { auto o = *this; o.style = x; o.typeface = nullptr; return o; }
    [[nodiscard]] FontOptions withTypeface (const juce::Typeface::Ptr& x) const { auto o = *this; o.typeface = x; return o; }
    [[nodiscard]] FontOptions withHeight (float x) const                      { auto o = *this; o.height = x; return o; }
    [[nodiscard]] FontOptions withKerningFactor (float x) const               { auto o = *this; o.kerning = x; return o; }
    [[nodiscard]] FontOptions withHorizontalScale (float x) const             { auto o = *this; o.horizontalScale = x; return o; }
    [[nodiscard]] FontOptions withUnderline (bool x = true) const             { auto o = *this; o.underline = x; return o; }

    juce::String getName() const                  { return name; }
    juce::String getStyle() const                 { return style; }
    juce::Typeface::Ptr getTypeface() const       { return typeface; }
    float getHeight() const                       { return height; }
    float getKerningFactor() const                { return kerning; }
    float getHorizontalScale() const              { return horizontalScale; }
    bool getUnderline() const                     { return underline; }

    operator juce::Font() const
    {
        auto font = [this]
        {
            if (typeface != nullptr)
                return juce::Font (typeface).withHeight (height);

            const auto family = name.isNotEmpty() ? name : juce::Font::getDefaultSansSerifFontName();

            if (style.isNotEmpty())
                return juce::Font (family, style, height);

            return juce::Font (family, height, flags);
        }();

        if (underline)
            font.setUnderline (true);

        return font.withExtraKerningFactor (kerning).withHorizontalScale (horizontalScale);
    }

private:
    juce::String name, style;
    juce::Typeface::Ptr typeface;
    float height = 14.0f;
    int flags = juce::Font::plain;
    float kerning = 0.0f;
    float horizontalScale = 1.0f;
    bool underline = false;
};
} // namespace compat

namespace juce
{
using FontOptions = ::compat::FontOptions;
} // namespace juce
#endif

namespace compat
{
// Font::italicised for a font made from an embedded typeface. JUCE 7 drops the typeface when a
// style flag changes and looks the family up among the installed fonts, which draws nothing where
// the family is not installed; so under JUCE 7 the font is rebuilt from the given italic typeface
// at the same height and tracking. JUCE 8 keeps the embedded face.
inline juce::Font italicised (const juce::Font& font, [[maybe_unused]] const juce::Typeface::Ptr& italicFace)
{
   #if JUCE_MAJOR_VERSION >= 8
    return font.italicised();
   #else
    if (italicFace == nullptr)
        return font.italicised();

    return juce::Font (italicFace).withHeight (font.getHeight())
                                  .withExtraKerningFactor (font.getExtraKerningFactor())
                                  .withHorizontalScale (font.getHorizontalScale());
   #endif
}
} // namespace compat
