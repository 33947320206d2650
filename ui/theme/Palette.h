#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <array>

// The product palette: named colours read by the editor, its pages and the stock JUCE components,
// by code or by token path ("text.primary"). Message thread only.
namespace lantern::ui::palette
{
extern juce::Colour bgGround, bgSurface, bgSurface2, bgPanel;
extern juce::Colour borderHair, borderFocus;
extern juce::Colour textPrimary, textSecondary, textTertiary, textDisabled;
extern juce::Colour accentPrimary, accentDisplay, accentPrimaryText, accentBrand, accentHero,
                    accentSelection, accentModRing, accentEmber, accentLive;
extern juce::Colour semanticWarn, semanticError;

// Layout debug overlay only; no token, never themed.
extern juce::Colour debugGridFrame, debugGridLine, debugGridFill, debugGridLabel;

// Written by documents (section "source"); no token path.
extern juce::Colour sourceVelocity, sourceKey, sourceModwheel, sourceAftertouch, sourceLfo1,
                    sourceDcw1, sourceDcw2;

extern juce::Colour controlFill, controlFillActive, controlBorder, controlBorderHover, controlText,
                    controlValue;

// Label backgrounds; no token.
extern juce::Colour transparentFill;

// Derived from the entries above once at start-up; afterwards only token documents write them.
extern juce::Colour controlValueBg, controlValueBgActive, controlValueBorder, controlValueMark;
extern juce::Colour controlToggleBg, controlToggleBgActive, controlToggleBorder, controlToggleMark;
extern juce::Colour controlDropdownBg, controlDropdownBgActive, controlDropdownBorder, controlDropdownMark;
extern juce::Colour controlButtonBg, controlButtonBgActive, controlButtonBorder, controlButtonMark;
} // namespace lantern::ui::palette

namespace lantern::ui
{
constexpr int numThemedPaletteEntries = 34;

// The 34 themed entries in order (bg.ground .. semantic.error, source.velocity .. control.value),
// each 0x00RRGGBB; written opaque.
using PaletteRecord = std::array<juce::uint32, numThemedPaletteEntries>;

// One palette entry as token documents name it: section, key and whether "section.key" is also a
// lookup token. The table holds the 50 document entries in document order; the first 34 are the
// themed ones.
struct PaletteEntry
{
    const char* section;
    const char* key;
    bool hasToken;
    juce::Colour* colour;
};

const std::array<PaletteEntry, 50>& paletteEntries();

void applyPaletteRecord (const PaletteRecord& record);

// The colour of a token path ("control.valueBg", or "transparent"); anything else, the source
// entries' names included, returns the fallback.
juce::Colour paletteColourForToken (const juce::String& token, juce::Colour fallback = {});
} // namespace lantern::ui
