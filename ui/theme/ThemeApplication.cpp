/*
 * Re-derives the colours that stock JUCE labels, combo boxes, text editors and section frames
 * hold, from the palette and from properties set on each component, then passes the change on to
 * theme-aware components. applyThemeToTree walks a tree and calls applyThemeToComponent on each
 * node. styleFrame stores a frame's tier as a name in its properties, so every later walk reads it
 * back and rebuilds that frame's colours from the palette as it then stands.
 */
#include "ui/theme/ThemeApplication.h"

#include "ui/theme/Palette.h"
#include "wicker/widgets/SectionFrame.h"

namespace lantern::ui
{
namespace
{
// Any tier other than 0 or 2, such as 1 or 5, is named "secondary"; styleFrame stores this name
// and tierFromName reads it back.
const char* tierName (int tier)
{
    return tier == 0 ? "primary" : tier == 2 ? "utility" : "secondary";
}

// The reverse of tierName; any other string, a misspelt one included, reads as tier 1.
int tierFromName (const juce::String& name)
{
    return name == "primary" ? 0 : name == "utility" ? 2 : 1;
}

// The tier is recorded before colouring, so a later theme walk finds the property and calls this
// again with fresh palette colours.
void styleFrame (wicker::widgets::SectionFrame& frame, int tier)
{
    const auto style = hierarchyTierStyle (tier);
    frame.getProperties().set (hierarchyTierKey(), tierName (tier));
    frame.setBackgroundColour (style.background);
    frame.setBorderColour (style.border);
    frame.setStrokeWidth (style.borderWidth);
}
} // namespace

const juce::Identifier& hierarchyTierKey()
{
    static const juce::Identifier key ("lanternHierarchyTier");
    return key;
}

TierStyle hierarchyTierStyle (int tier)
{
    switch (tier)
    {
        case 0:  return { palette::bgSurface2, palette::accentDisplay.withAlpha (0.34f), 1.0f, 1.0f, 1.0f, 0.5f };
        case 2:  return { palette::bgSurface.withAlpha (0.58f), palette::borderHair.withAlpha (0.28f), 1.0f, 0.7f, 0.76f, 0.36f };
        default: return { palette::bgSurface, palette::borderHair.withAlpha (0.54f), 1.0f, 0.88f, 0.92f, 0.42f };
    }
}

void applyTokenColour (juce::Component& component, const juce::Identifier& property, int colourId)
{
    const auto token = component.getProperties()[property].toString();

    if (token.isEmpty())
        return;

    // The fallback is the colour set on this component itself, not one inherited from a parent
    // component.
    component.setColour (colourId, paletteColourForToken (token, component.findColour (colourId, false)));
}

void applyThemeToComponent (juce::Component& component)
{
    // Each cast below is tested on its own, so a component matching several, such as a frame that
    // is also ThemeAware, gets every matching step, with themeChanged last.
    if (auto* label = dynamic_cast<juce::Label*> (&component))
    {
        if (label->getProperties()[labelTokenProperty].toString().isNotEmpty())
        {
            applyTokenColour (*label, labelTokenProperty, juce::Label::textColourId);
        }
        else
        {
            // Capitalised captions (and numbers) read stronger than sentence-case hints.
            const auto text = label->getText().trim();
            // Text equal to its upper-case form reads as a caption: "CUTOFF" and "12" get the
            // secondary colour, "drag to set" the tertiary.
            label->setColour (juce::Label::textColourId, text == text.toUpperCase() ? palette::textSecondary : palette::textTertiary);
        }
    }

    // A combo box makes its text label again whenever its hierarchy or look-and-feel changes (the
    // editor going into its window is one), colouring the new label from the box's own text colour.
    // Giving the box the colour the walk gives its capitalised label keeps a later label themed.
    if (auto* box = dynamic_cast<juce::ComboBox*> (&component))
        box->setColour (juce::ComboBox::textColourId, palette::textSecondary);

    if (auto* editor = dynamic_cast<juce::TextEditor*> (&component))
    {
        applyTokenColour (*editor, editorBackgroundTokenProperty, juce::TextEditor::backgroundColourId);
        applyTokenColour (*editor, editorOutlineTokenProperty, juce::TextEditor::outlineColourId);
        applyTokenColour (*editor, editorFocusTokenProperty, juce::TextEditor::focusedOutlineColourId);
        applyTokenColour (*editor, editorTextTokenProperty, juce::TextEditor::textColourId);
        applyTokenColour (*editor, editorTextTokenProperty, juce::TextEditor::highlightedTextColourId);
        applyTokenColour (*editor, editorFocusTokenProperty, juce::CaretComponent::caretColourId);
    }

    if (auto* frame = dynamic_cast<wicker::widgets::SectionFrame*> (&component))
    {
        const auto tier = frame->getProperties()[hierarchyTierKey()].toString();

        // Frames with no recorded tier follow the widget theme's roles instead of the palette tier
        // styles.
        if (tier.isEmpty())
        {
            frame->setBackgroundRole (wicker::theme::ColourRole::surfaceRaised);
            frame->setBorderRole (wicker::theme::ColourRole::borderSubtle);
        }
        else
        {
            styleFrame (*frame, tierFromName (tier));
        }
    }

    if (auto* aware = dynamic_cast<wicker::theme::ThemeAware*> (&component))
        aware->themeChanged();
}

void applyThemeToTree (juce::Component& root)
{
    applyThemeToComponent (root);

    for (auto* child : root.getChildren())
        applyThemeToTree (*child);
}

void applyHierarchyTier (wicker::widgets::SectionFrame& frame, int tier)
{
    styleFrame (frame, tier);
}
} // namespace lantern::ui
