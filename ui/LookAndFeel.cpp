#include "ui/LookAndFeel.h"

#include "ui/theme/Fonts.h"
#include "ui/theme/Palette.h"
#include "ui/theme/SurfacePainter.h"

namespace lantern::ui
{
LookAndFeel::LookAndFeel() = default;
LookAndFeel::~LookAndFeel() = default;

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
    label.setFont (compact ? makeFont (valueStyle, typeface (2)) : fontForStyle (TextStyle::value));
    label.setJustificationType (box.getJustificationType());
}
} // namespace lantern::ui
