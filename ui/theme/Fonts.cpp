/*
 * Maps text styles to fonts. A table of style specs is indexed by TextStyle, and eight embedded
 * typeface resources are indexed by typeface kind, each parsed only when first asked for.
 * fontForStyle looks up the spec and fetches its kind's typeface. It builds the font from that
 * typeface, or from an installed family when the typeface is null, then applies the spec's
 * tracking.
 */
#include "ui/theme/Fonts.h"

#include "compat/JuceCompat.h"
#include "wicker/typography/EmbeddedTypeface.h"

#include <array>
#include <mutex>

namespace lantern::ui
{
namespace
{
// Indexed by TypefaceKind. Kinds 2 and 4 name the same resource, so that data is parsed into two
// distinct typeface objects.
constexpr std::array<const char*, 8> typefaceResources {
    "SohneBuch_otf", "SohneBuchKursiv_otf", "SohneHalbfett_otf", "SohneFett_otf",
    "SohneHalbfett_otf", "SohneMonoBuch_woff2", "SohneBreitBuch_otf", "SohneBreitFett_otf"
};

// Rows must follow the TextStyle values, because textStyleSpec indexes this array with the enum's
// integer. Each row's first field indexes typefaceResources.
constexpr TextStyleSpec textStyles[] = {
    { 2, "Sohne", "Halbfett", 15.0f, 0.375f, false },
    { 2, "Sohne", "Halbfett", 18.0f, 0.0f, false },
    { 2, "Sohne", "Halbfett", 10.0f, 0.8f, true },
    { 4, "Sohne", "Halbfett", 12.0f, 0.0f, false },
    { 0, "Sohne", "Buch", 14.0f, 0.0f, false },
    { 0, "Sohne", "Buch", 11.0f, 0.0f, false },
    { 2, "Sohne", "Halbfett", 12.0f, 0.0f, false },
    { 2, "Sohne", "Halbfett", 13.0f, 0.0f, false },
    { 0, "Sohne", "Buch", 10.0f, 0.0f, false },
    { 4, "Sohne", "Halbfett", 11.0f, 0.0f, false },
    { 5, "Sohne Mono", "Buch", 11.0f, 0.0f, false },
    { 0, "Sohne", "Buch", 10.0f, 0.0f, false },
    { 1, "Sohne", "Buch Kursiv", 11.0f, 0.0f, false },
    { 0, "Sohne", "Buch", 11.0f, 0.0f, false },
    { 0, "Sohne", "Buch", 10.0f, 0.0f, false },
    { 4, "Sohne", "Halbfett", 10.0f, 0.0f, false },
    { 0, "Sohne", "Buch", 30.0f, 0.0f, false },
};

constexpr int numTextStyles = (int) (sizeof (textStyles) / sizeof (textStyles[0]));
} // namespace

juce::Typeface::Ptr typeface (TypefaceKind kind)
{
    if (kind < 0 || kind >= (int) typefaceResources.size())
        return nullptr;

    // Eight independent objects, kinds 2 and 4 included, each parsed once on first use.
    static std::array<juce::Typeface::Ptr, typefaceResources.size()> faces;
    static std::array<std::once_flag, typefaceResources.size()> loaded;

    // Each kind has its own flag, so loading one face never waits on another. A resource that
    // yields null stays null, because its flag is already used up.
    std::call_once (loaded[(size_t) kind], [] (int k)
    {
        faces[(size_t) k] = wicker::typography::typefaceFromResource (typefaceResources[(size_t) k]);
    }, kind);

    return faces[(size_t) kind];
}

const TextStyleSpec& textStyleSpec (TextStyle style)
{
    const auto index = (int) style;
    return textStyles[index >= 0 && index < numTextStyles ? index : (int) TextStyle::body];
}

juce::Font makeFont (const TextStyleSpec& spec, juce::Typeface::Ptr face)
{
    if (face != nullptr)
        return juce::Font (juce::FontOptions (face).withHeight (spec.size));

    auto options = juce::FontOptions (spec.family, spec.size, juce::Font::plain);

    if (const juce::String styleName (spec.style); styleName.isNotEmpty() && styleName != "Regular")
        options = options.withStyle (styleName);

    return juce::Font (options);
}

juce::Font fontForStyle (TextStyle style)
{
    const auto& spec = textStyleSpec (style);
    auto font = makeFont (spec, typeface (spec.typefaceKind));

    // Tracking in px becomes a size-relative kerning factor: overline gives 0.8 / 10 = 0.08 and
    // section titles give 0.375 / 15 = 0.025. The size check keeps a zero size from dividing by
    // zero.
    if (spec.tracking != 0.0f && spec.size > 0.0f)
        font.setExtraKerningFactor (spec.tracking / spec.size);

    return font;
}
} // namespace lantern::ui
