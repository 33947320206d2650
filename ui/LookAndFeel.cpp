#include "ui/LookAndFeel.h"

#include "ui/theme/Fonts.h"
#include "ui/theme/Palette.h"
#include "ui/theme/SurfacePainter.h"
#include "wicker/typography/TextRecorder.h"

namespace lantern::ui
{
LookAndFeel::LookAndFeel() = default;
LookAndFeel::~LookAndFeel() = default;

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool isHighlighted, bool isDown)
{
    // The colour JUCE passes is ignored: the surface comes from the theme, like the custom widgets'.
    SurfaceState state;
    state.hovered = isHighlighted;
    state.pressed = isDown;
    state.active = button.getToggleState();
    state.focused = button.hasKeyboardFocus (false);
    state.enabled = button.isEnabled();
    state.variant = surfaceVariantOf (button, (int) SurfaceVariant::command);
    paintSurface (g, button.getLocalBounds().toFloat(), state);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    const auto font = fontForStyle (TextStyle::label);

    // Buttons under 20 px keep 4 px above and below the text, down to an 8 px floor.
    if (buttonHeight < 20)
        return font.withHeight ((float) juce::jmax (8, buttonHeight - 8));

    return font;
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isHighlighted, bool)
{
    const auto colour = ! button.isEnabled() ? palette::textDisabled
                      : (button.getToggleState() || isHighlighted) ? palette::controlText
                                                                   : palette::textSecondary;

    g.setFont (getTextButtonFont (button, button.getHeight()));

    const auto bounds = button.getLocalBounds();
    const juce::Rectangle<int> area (bounds.getX() + 8, bounds.getY(), juce::jmax (0, bounds.getWidth() - 16),
                                     bounds.getHeight());
    wicker::typography::drawFittedText (g, button.getButtonText(), area, colour, juce::Justification::centred, 1,
                                        0.0f, ! button.isEnabled());
}

juce::Font LookAndFeel::getAlertWindowTitleFont()
{
    return fontForStyle (TextStyle::heading);
}

juce::Font LookAndFeel::getAlertWindowMessageFont()
{
    return fontForStyle (TextStyle::body);
}

juce::Font LookAndFeel::getAlertWindowFont()
{
    return fontForStyle (TextStyle::body);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return fontForStyle (TextStyle::body);
}

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return fontForStyle (TextStyle::value);
}

juce::Font LookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return fontForStyle (TextStyle::value);
}

int LookAndFeel::arrowZoneWidth (const juce::ComboBox& box)
{
    return isCompactChoice (box) ? 20 : 30;
}

void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                int, int, int, int, juce::ComboBox& box)
{
    SurfaceState state;
    state.hovered = box.isMouseOver (true);
    state.pressed = isButtonDown;
    state.focused = box.hasKeyboardFocus (false);
    state.enabled = box.isEnabled();
    state.variant = surfaceVariantOf (box, (int) SurfaceVariant::choice);
    paintSurface (g, juce::Rectangle<int> (0, 0, width, height).toFloat(), state);

    const auto compact = isCompactChoice (box);
    const auto zoneWidth = arrowZoneWidth (box);
    const auto zoneX = width - zoneWidth;
    const auto enabled = box.isEnabled();

    g.setColour (palette::controlDropdownBgActive.withAlpha (enabled ? 0.72f : 0.24f));
    g.fillRoundedRectangle ((float) (zoneX + 1), 1.0f,
                            (float) juce::jmax (0, width - zoneX - 2), (float) juce::jmax (0, height - 2), 2.0f);

    g.setColour (palette::controlDropdownBorder.withAlpha (enabled ? 0.82f : 0.24f));
    g.fillRect ((float) (zoneX + 1), 5.0f, 1.0f, (float) juce::jmax (0, height - 10));

    const auto cx = (float) width - (compact ? 9.0f : 15.0f);
    const auto cy = (float) height * 0.5f;
    juce::Path chevron;
    chevron.startNewSubPath (cx - 4.0f, cy - 2.0f);
    chevron.lineTo (cx, cy + 2.0f);
    chevron.lineTo (cx + 4.0f, cy - 2.0f);

    g.setColour (enabled ? palette::controlDropdownMark : palette::textDisabled);
    g.strokePath (chevron, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void LookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const auto compact = isCompactChoice (box);

    if (compact)
        label.setBounds (5, 1, box.getWidth() - 24, box.getHeight() - 2);
    else
        label.setBounds (8, 1, box.getWidth() - 34, box.getHeight() - 2);

    // Compact boxes take the semibold face directly: the value style's own face may be a fallback.
    const auto& valueStyle = textStyleSpec (TextStyle::value);
    label.setFont (compact ? makeFont (valueStyle, typeface (2)) : getComboBoxFont (box));
    label.setJustificationType (box.getJustificationType());
}

void LookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    if (! label.isBeingEdited())
    {
        const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = getLabelFont (label);
        const auto textArea = label.getBorderSize().subtractedFrom (label.getLocalBounds());

        g.setFont (font);
        wicker::typography::drawFittedText (g, label.getText(), textArea,
                                            label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha),
                                            label.getJustificationType(),
                                            juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                                            label.getMinimumHorizontalScale(), ! label.isEnabled());

        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds());
}

juce::Font LookAndFeel::getLabelFont (juce::Label& label)
{
    return label.getFont();
}
} // namespace lantern::ui
