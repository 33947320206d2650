/*
 * Defines the palette colours as mutable globals, then a table that names each one by section and
 * key and points at it. Theme records and token documents write the colours through this table,
 * and painters look them up by "section.key". applyPaletteRecord overwrites the table's first 34
 * entries in order from a record, and paletteColourForToken scans the table for a token path. The
 * table's order is therefore both the record layout and the document order.
 */
#include "ui/theme/Palette.h"

// Definition order matters: the derived entries at the end read the entries above them during
// static initialisation of this one unit.
namespace lantern::ui::palette
{
// Base colours, which theme records overwrite later. Only the table below fixes their record
// index; their order here matters only for the derived entries further down.
juce::Colour bgGround { 0xff030d0a };
juce::Colour bgSurface { 0xff051b1e };
juce::Colour bgSurface2 { 0xff0d2a2f };
juce::Colour bgPanel { 0xff020604 };
juce::Colour borderHair { 0xff487784 };
juce::Colour borderFocus { 0xffd7ff38 };
juce::Colour textPrimary { 0xfff7f5dd };
juce::Colour textSecondary { 0xffbcd3cd };
juce::Colour textTertiary { 0xff89a9ad };
juce::Colour textDisabled { 0xff54676d };
juce::Colour accentPrimary { 0xffc8f500 };
juce::Colour accentDisplay { 0xff9abb29 };
juce::Colour accentPrimaryText { 0xffecff7a };
juce::Colour accentBrand { 0xffc8f500 };
juce::Colour accentHero { 0xffd7ff38 };
juce::Colour accentSelection { 0xff1a2700 };
juce::Colour accentModRing { 0xff55b9ff };
juce::Colour accentEmber { 0xffff7a19 };
juce::Colour accentLive { 0xffff3c76 };
juce::Colour semanticWarn { 0xffffb23e };
juce::Colour semanticError { 0xffff5e6b };

juce::Colour debugGridFrame { 0xff7cd8ff };
juce::Colour debugGridLine { 0xfff552b5 };
juce::Colour debugGridFill { 0xffffd5b1 };
juce::Colour debugGridLabel { 0xfff2f4e8 };

juce::Colour sourceVelocity { 0xfff7f5dd };
juce::Colour sourceKey { 0xff98bbc5 };
juce::Colour sourceModwheel { 0xff39d4fe };
juce::Colour sourceAftertouch { 0xffff6ac1 };
juce::Colour sourceLfo1 { 0xff9abb29 };
juce::Colour sourceDcw1 { 0xff7bb8ff };
juce::Colour sourceDcw2 { 0xffb98cff };

juce::Colour controlFill { 0xff0d2a2f };
juce::Colour controlFillActive { 0xff063c3f };
juce::Colour controlBorder { 0xff5b8f9e };
juce::Colour controlBorderHover { 0xff79a3b2 };
juce::Colour controlText { 0xfff7f5dd };
juce::Colour controlValue { 0xff9abb29 };

// Not in the entry table, so no record, document or token lookup ever reaches it.
juce::Colour transparentFill { 0x00000000 };

// Computed from controlFill's start-up value: controlFill's RGB with alpha set to 0.72. A later
// palette record that changes controlFill does not recompute it.
juce::Colour controlValueBg = controlFill.withAlpha (0.72f);
juce::Colour controlValueBgActive = controlFillActive;
juce::Colour controlValueBorder = controlBorder;
juce::Colour controlValueMark = controlValue;
juce::Colour controlToggleBg = controlFill.withAlpha (0.76f);
juce::Colour controlToggleBgActive = controlFillActive;
juce::Colour controlToggleBorder = controlBorder;
juce::Colour controlToggleMark = accentPrimary;
juce::Colour controlDropdownBg = controlFill.withAlpha (0.78f);
juce::Colour controlDropdownBgActive = controlFillActive;
juce::Colour controlDropdownBorder = controlBorder;
juce::Colour controlDropdownMark = controlText;
juce::Colour controlButtonBg = controlFill;
juce::Colour controlButtonBgActive = controlFillActive;
juce::Colour controlButtonBorder = controlBorder;
juce::Colour controlButtonMark = accentPrimary;
} // namespace lantern::ui::palette

namespace lantern::ui
{
// The table's order fixes each entry's index. Indices 0–33 are the record slots that
// applyPaletteRecord writes. The source rows (21–27) carry no token, so a lookup by their path
// returns the fallback.
const std::array<PaletteEntry, 50>& paletteEntries()
{
    namespace p = palette;

    // A function-local static, built on the first call. Its pointers refer to namespace-scope
    // objects, so they stay valid for the whole program.
    static const std::array<PaletteEntry, 50> entries { {
        { "bg", "ground", true, &p::bgGround },
        { "bg", "surface", true, &p::bgSurface },
        { "bg", "surface2", true, &p::bgSurface2 },
        { "bg", "panel", true, &p::bgPanel },
        { "border", "hair", true, &p::borderHair },
        { "border", "focus", true, &p::borderFocus },
        { "text", "primary", true, &p::textPrimary },
        { "text", "secondary", true, &p::textSecondary },
        { "text", "tertiary", true, &p::textTertiary },
        { "text", "disabled", true, &p::textDisabled },
        { "accent", "primary", true, &p::accentPrimary },
        { "accent", "display", true, &p::accentDisplay },
        { "accent", "primaryText", true, &p::accentPrimaryText },
        { "accent", "brand", true, &p::accentBrand },
        { "accent", "hero", true, &p::accentHero },
        { "accent", "selection", true, &p::accentSelection },
        { "accent", "modRing", true, &p::accentModRing },
        { "accent", "ember", true, &p::accentEmber },
        { "accent", "live", true, &p::accentLive },
        { "semantic", "warn", true, &p::semanticWarn },
        { "semantic", "error", true, &p::semanticError },
        { "source", "velocity", false, &p::sourceVelocity },
        { "source", "key", false, &p::sourceKey },
        { "source", "modwheel", false, &p::sourceModwheel },
        { "source", "aftertouch", false, &p::sourceAftertouch },
        { "source", "lfo1", false, &p::sourceLfo1 },
        { "source", "dcw1", false, &p::sourceDcw1 },
        { "source", "dcw2", false, &p::sourceDcw2 },
        { "control", "fill", true, &p::controlFill },
        { "control", "fillActive", true, &p::controlFillActive },
        { "control", "border", true, &p::controlBorder },
        { "control", "borderHover", true, &p::controlBorderHover },
        { "control", "text", true, &p::controlText },
        { "control", "value", true, &p::controlValue },
        { "control", "valueBg", true, &p::controlValueBg },
        { "control", "valueBgActive", true, &p::controlValueBgActive },
        { "control", "valueBorder", true, &p::controlValueBorder },
        { "control", "valueMark", true, &p::controlValueMark },
        { "control", "toggleBg", true, &p::controlToggleBg },
        { "control", "toggleBgActive", true, &p::controlToggleBgActive },
        { "control", "toggleBorder", true, &p::controlToggleBorder },
        { "control", "toggleMark", true, &p::controlToggleMark },
        { "control", "dropdownBg", true, &p::controlDropdownBg },
        { "control", "dropdownBgActive", true, &p::controlDropdownBgActive },
        { "control", "dropdownBorder", true, &p::controlDropdownBorder },
        { "control", "dropdownMark", true, &p::controlDropdownMark },
        { "control", "buttonBg", true, &p::controlButtonBg },
        { "control", "buttonBgActive", true, &p::controlButtonBgActive },
        { "control", "buttonBorder", true, &p::controlButtonBorder },
        { "control", "buttonMark", true, &p::controlButtonMark },
    } };

    return entries;
}

// Writes entry i from record[i] for each i below 34. Entries 34 and up, the derived control
// colours, are left as they were.
void applyPaletteRecord (const PaletteRecord& record)
{
    const auto& entries = paletteEntries();

    // OR-ing in 0xff000000 forces full opacity whatever the record's top byte holds, so 0x00102030
    // is written as 0xff102030.
    for (size_t i = 0; i < record.size(); ++i)
        *entries[i].colour = juce::Colour (0xff000000 | record[i]);
}

juce::Colour paletteColourForToken (const juce::String& token, juce::Colour fallback)
{
    // Checked before the table, because no entry has this path. It returns fully transparent black
    // whatever the fallback is.
    if (token == "transparent")
        return juce::Colour (0x00000000);

    // Token paths are built once; lookups happen while painting.
    static const auto paths = []
    {
        std::array<juce::String, 50> built;

        // Entries without a token keep an empty path. The lookup loop skips empty paths, so an
        // empty token can never match them.
        for (size_t i = 0; i < built.size(); ++i)
            if (paletteEntries()[i].hasToken)
                built[i] = juce::String (paletteEntries()[i].section) + "." + paletteEntries()[i].key;

        return built;
    }();

    // A linear, case-sensitive scan of all 50 paths. The colour is read through the pointer at
    // lookup time, so it reflects the latest record or document write.
    for (size_t i = 0; i < paths.size(); ++i)
        if (paths[i].isNotEmpty() && token == paths[i])
            return *paletteEntries()[i].colour;

    // Reached for unknown tokens, the untokened source names, names outside the table and an empty
    // token.
    return fallback;
}
} // namespace lantern::ui
