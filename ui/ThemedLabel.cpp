/*
 * Maps a colour back to the palette token that currently produces it, and tags labels with that
 * token so a theme change can recolour captions later. The lookup scans a fixed token list and the
 * first match wins; styleThemedLabel then sets the text, font, colour and layout of a static
 * caption.
 */
#include "ui/ThemedLabel.h"

#include "ui/theme/Palette.h"
#include "ui/theme/ThemeApplication.h"

namespace lantern::ui
{
namespace
{
// Text tokens first: a caption that shares its colour with a control or background entry should
// follow the text entry when themes pull them apart.
constexpr const char* tokenOrder[] = {
    "text.primary", "text.secondary", "text.tertiary", "text.disabled",
    "bg.ground", "bg.surface", "bg.surface2", "bg.panel",
    "border.hair", "border.focus",
    "accent.primary", "accent.display", "accent.primaryText", "accent.brand", "accent.hero",
    "accent.selection", "accent.modRing", "accent.ember", "accent.live",
    "semantic.warn", "semantic.error",
    "control.fill", "control.fillActive", "control.border", "control.borderHover", "control.text",
    "control.value", "control.valueBg", "control.valueBgActive", "control.valueBorder", "control.valueMark",
    "control.toggleBg", "control.toggleBgActive", "control.toggleBorder", "control.toggleMark",
    "control.dropdownBg", "control.dropdownBgActive", "control.dropdownBorder", "control.dropdownMark",
    "control.buttonBg", "control.buttonBgActive", "control.buttonBorder", "control.buttonMark",
};
} // namespace

juce::String themeTokenForColour (juce::Colour colour)
{
    // Colours are compared with the live palette, so the same colour can match a different token
    // after a theme change; tokens with equal colours resolve to the earlier one in tokenOrder.
    for (const auto* token : tokenOrder)
        if (paletteColourForToken (token) == colour)
            return token;

    // Tested after the tokens, so a palette entry that is fully transparent black is named by its
    // token, not "transparent".
    if (colour == juce::Colour (0x00000000))
        return "transparent";

    return {};
}

void styleThemedLabel (juce::Label& label, const juce::String& text, const juce::Font& font, juce::Colour colour)
{
    const auto token = themeTokenForColour (colour);

    if (token.isNotEmpty())
        label.getProperties().set (labelTokenProperty, token);

    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    label.setColour (juce::Label::textColourId, colour);
    label.setJustificationType (juce::Justification::centredLeft);
    label.setInterceptsMouseClicks (false, false);
}
} // namespace lantern::ui
