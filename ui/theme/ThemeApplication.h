#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace wicker::widgets
{
class SectionFrame;
}

// Stock JUCE components and section frames hold colours of their own; after every theme change the
// editor walks its tree and derives them again from the palette, steered by component properties
// their owners set: a palette token per label or text-editor colour, a hierarchy tier per frame.
namespace lantern::ui
{
// Property names (entries of juce::Component::getProperties).
inline constexpr const char* labelTokenProperty = "lantern.theme.label";
inline constexpr const char* editorBackgroundTokenProperty = "lantern.theme.editor.bg";
inline constexpr const char* editorOutlineTokenProperty = "lantern.theme.editor.outline";
inline constexpr const char* editorFocusTokenProperty = "lantern.theme.editor.focus";
inline constexpr const char* editorTextTokenProperty = "lantern.theme.editor.text";

// "lanternHierarchyTier" on a section frame: "primary", "secondary" or "utility".
const juce::Identifier& hierarchyTierKey();

// How a section frame of one tier looks, and the alphas pages give its title and controls.
struct TierStyle
{
    juce::Colour background;
    juce::Colour border;
    float borderWidth = 1.0f;
    float titleAlpha = 1.0f;
    float contentAlpha = 1.0f;
    float inactiveAlpha = 1.0f;
};

// 0 primary, 1 secondary, 2 utility; any other tier reads as secondary. Colours are taken from
// the palette at the time of the call.
TierStyle hierarchyTierStyle (int tier);

// Sets one colour id from the token in the named property. An empty property changes nothing; an
// unknown token leaves the component's own colour for that id.
void applyTokenColour (juce::Component& component, const juce::Identifier& property, int colourId);

void applyThemeToComponent (juce::Component& component);

// The component first, then each child in child order, recursively.
void applyThemeToTree (juce::Component& root);

// Gives a frame its tier now and records it so later walks recompute the colours.
void applyHierarchyTier (wicker::widgets::SectionFrame& frame, int tier);
} // namespace lantern::ui
