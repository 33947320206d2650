/*
 * Paints stock JUCE controls with the product's theme. Buttons and combo boxes fill a SurfaceState
 * from the control's state and hand it to paintSurface. Text is drawn through drawFittedText with
 * fonts from fontForStyle. Menus, tooltips and warning alerts are laid out here to match the stock
 * geometry. Two weak references are held: menuParent, set by setMenuParent and read when a menu
 * opens, and alertWindows, which the destructor walks. getTooltipBounds and drawTooltip both lay
 * out text through layoutTooltip, so a tooltip is sized with the same layout it is painted with.
 */
#include "ui/LookAndFeel.h"

#include "ui/theme/Fonts.h"
#include "ui/theme/Palette.h"
#include "ui/theme/SurfacePainter.h"
#include "wicker/theme/Contrast.h"
#include "wicker/typography/TextRecorder.h"
#include "wicker/typography/Typography.h"
#include "wicker/widgets/KeyboardNavigation.h"

namespace lantern::ui
{
namespace
{
// Space between a tooltip's edge and its text. Both getTooltipBounds and drawTooltip use it, so
// the box size matches the area the text is drawn in.
constexpr int tooltipPadX = 10;
constexpr int tooltipPadY = 6;
} // namespace

LookAndFeel::LookAndFeel() = default;
LookAndFeel::~LookAndFeel()
{
    // Windows already deleted come back null from the SafePointer and are skipped. Live ones are
    // reset to the default look-and-feel.
    for (auto& window : alertWindows)
        if (auto* w = window.getComponent())
            w->setLookAndFeel (nullptr);
}

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool isHighlighted, bool isDown)
{
    // The colour JUCE passes is ignored: the surface comes from the theme, like the custom widgets'.
    SurfaceState state;
    state.hovered = isHighlighted;
    state.pressed = isDown;
    state.active = button.getToggleState();
    state.focused = wicker::widgets::showsFocusOutline (button);
    state.enabled = button.isEnabled();
    // The button's own variant is used if it has one, with command as the fallback.
    state.variant = surfaceVariantOf (button, (int) SurfaceVariant::command);
    paintSurface (g, button.getLocalBounds().toFloat(), state);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Example: a 16 px button gets an 8 px font, and a 10 px one still gets 8 px. Buttons 20 px
    // and taller keep the label style's height.
    const auto font = fontForStyle (TextStyle::label);

    // Buttons under 20 px keep 4 px above and below the text, down to an 8 px floor.
    if (buttonHeight < 20)
        return font.withHeight ((float) juce::jmax (8, buttonHeight - 8));

    return font;
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isHighlighted, bool)
{
    // Disabled wins over everything; a toggled-on or hovered button takes the brighter control
    // colour.
    const auto colour = ! button.isEnabled() ? palette::textDisabled
                      : (button.getToggleState() || isHighlighted) ? palette::controlText
                                                                   : palette::textSecondary;

    g.setFont (getTextButtonFont (button, button.getHeight()));

    const auto bounds = button.getLocalBounds();
    // 8 px margin on each side; the width is clamped at 0 for buttons narrower than 16 px.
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

void LookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int, int& idealWidth, int& idealHeight)
{
    // The caller's height is replaced by menuItemHeight, so every row comes out the same height.
    juce::LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, menuItemHeight, idealWidth, idealHeight);
}

juce::Component* LookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    auto* target = options.getTargetComponent();

    // The registered surface is used while it exists and either there is no target or the target
    // sits inside it. Otherwise the target's enclosing editor is used, and failing that the stock
    // parent.
    if (auto* surface = menuParent.getComponent(); surface != nullptr && (target == nullptr || surface->isParentOf (target)))
        return surface;

    if (target != nullptr)
        if (auto* editor = target->findParentComponentOfClass<juce::AudioProcessorEditor>())
            return editor;

    return juce::LookAndFeel_V4::getParentComponentForMenuOptions (options);
}

void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                     bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                     const juce::String& text, const juce::String& shortcutKeyText,
                                     const juce::Drawable* icon, const juce::Colour* textColour)
{
    // The stock painting without the text, then the text through the typography helpers, placed
    // as the stock painting places it.
    juce::LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, {},
                                             shortcutKeyText, icon, textColour);

    // Separators have no text, so the stock painting is all they need.
    if (isSeparator)
        return;

    // Example: a 200 x 24 row gives r = 198 x 22, then min(5, 10) = 5 px off each side, leaving
    // 188 px. maxFontHeight is 22 / 1.3 ≈ 16.9, so 17 px are removed on the left for the tick
    // column.
    auto r = area.reduced (1);
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    const auto maxFontHeight = (float) r.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    r.removeFromLeft (juce::roundToInt (maxFontHeight));

    if (icon != nullptr)
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));

    if (hasSubMenu)
        r.removeFromRight ((int) (0.6f * getPopupMenuFont().getAscent()));

    r.removeFromRight (3);

    const auto normal = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    // Only rows that are both highlighted and active take the highlight colour; inactive rows get
    // half the alpha.
    const auto colour = isHighlighted && isActive ? findColour (juce::PopupMenu::highlightedTextColourId)
                                                  : normal.withMultipliedAlpha (isActive ? 1.0f : 0.5f);
    g.setFont (font);
    wicker::typography::drawFittedText (g, text, r, colour, juce::Justification::centredLeft, 1, 0.0f, ! isActive);
}

juce::TextLayout LookAndFeel::layoutTooltip (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centredLeft);
    s.append (text, fontForStyle (TextStyle::body), colour);

    juce::TextLayout layout;
    // Lines are balanced in length, with no line wider than 360 px.
    layout.createLayoutWithBalancedLineLengths (s, 360.0f);
    return layout;
}

juce::Rectangle<int> LookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                    juce::Rectangle<int> parentArea)
{
    // The colour has no effect on size, so the bounds match what drawTooltip lays out.
    const auto layout = layoutTooltip (tipText, palette::textPrimary);
    const auto w = (int) std::ceil (layout.getWidth()) + 2 * tooltipPadX;
    const auto h = (int) std::ceil (layout.getHeight()) + 2 * tooltipPadY;

    // The box sits on whichever side of the cursor has more room. With the cursor in the right
    // half, it goes w + 12 px to the left, otherwise 24 px to the right. In the lower half it goes
    // above, otherwise 6 px below. It is then pushed inside parentArea. Example: parent 1000 wide,
    // x = 800, w = 200 gives a left edge of 588.
    return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                 screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6, w, h)
        .constrainedWithin (parentArea);
}

void LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto bounds = juce::Rectangle<float> ((float) width, (float) height);
    g.setColour (palette::bgSurface);
    g.fillRoundedRectangle (bounds, 4.0f);
    g.setColour (palette::borderHair);
    // Moved in by half a pixel so the 1 px stroke stays inside the window.
    g.drawRoundedRectangle (bounds.reduced (0.5f), 4.0f, 1.0f);

    layoutTooltip (text, palette::textPrimary)
        .draw (g, bounds.reduced ((float) tooltipPadX, (float) tooltipPadY));
}

juce::AlertWindow* LookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                   const juce::String& button1, const juce::String& button2,
                                                   const juce::String& button3, juce::MessageBoxIconType iconType,
                                                   int numButtons, juce::Component* associatedComponent)
{
    // The stock window is created first, then recoloured from the palette, because it lives on the
    // desktop and does not inherit the editor's colours.
    auto* window = juce::LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3, iconType,
                                                            numButtons, associatedComponent);
    window->setColour (juce::AlertWindow::backgroundColourId, palette::bgSurface);
    window->setColour (juce::AlertWindow::textColourId, palette::textPrimary);
    window->setColour (juce::AlertWindow::outlineColourId, palette::borderHair);
    window->setLookAndFeel (this);
    // Dead entries are pruned before each add, so the list does not grow with every closed alert.
    alertWindows.removeIf ([] (const auto& w) { return w.getComponent() == nullptr; });
    alertWindows.add (window);
    return window;
}

void LookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                juce::TextLayout& textLayout)
{
    // Only warning alerts are redrawn here; the other icon types keep the stock box.
    if (alert.getAlertType() != juce::MessageBoxIconType::WarningIcon)
        return juce::LookAndFeel_V4::drawAlertBox (g, alert, textArea, textLayout);

    // The stock box places its icon partly outside the window, cutting the triangle at its corner;
    // here the mark sits whole in the band the stock layout keeps free for it.
    constexpr int iconBand = 80;
    // The outline is stroked on the full bounds and the fill covers bounds reduced by 1, so the
    // fill overlaps the stroke's inner half.
    const auto bounds = alert.getLocalBounds().reduced (1);

    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), 4.0f, 2.0f);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), 4.0f);

    // A 48 x 42 box starting 16 px from the left, so the triangle fits within the 80 px band; the
    // apex is at the top centre.
    const auto icon = juce::Rectangle<float> (16.0f, 24.0f, 48.0f, 42.0f);
    juce::Path mark;
    mark.addTriangle (icon.getCentreX(), icon.getY(), icon.getRight(), icon.getBottom(), icon.getX(), icon.getBottom());
    g.setColour (wicker::theme::current().colour (wicker::theme::ColourRole::semanticWarn));
    g.fillPath (mark.createPathWithRoundedCorners (4.0f));
    g.setFont (fontForStyle (TextStyle::heading));
    // The mark is drawn in the surface colour, and its box is trimmed 12 px at the top so it sits
    // in the wide lower part of the triangle.
    wicker::typography::drawFittedText (g, "!", icon.withTrimmedTop (12.0f).toNearestInt(), palette::bgSurface,
                                        juce::Justification::centred, 1);

    // The text starts 30 px down and stops short of the button row plus 20 px.
    const juce::Rectangle<int> textBounds (bounds.getX() + iconBand, 30, bounds.getWidth() - iconBand,
                                           bounds.getHeight() - getAlertWindowButtonHeight() - 20);
    textLayout.draw (g, textBounds.toFloat());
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
    // Compact boxes have a 20 px zone instead of 30 px; drawComboBox and positionComboBoxText both
    // size from this.
    return isCompactChoice (box) ? 20 : 30;
}

void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                int, int, int, int, juce::ComboBox& box)
{
    SurfaceState state;
    state.hovered = box.isMouseOver (true);
    state.pressed = isButtonDown;
    state.focused = wicker::widgets::showsFocusOutline (box);
    state.enabled = box.isEnabled();
    state.variant = surfaceVariantOf (box, (int) SurfaceVariant::choice);
    paintSurface (g, juce::Rectangle<int> (0, 0, width, height).toFloat(), state);

    const auto compact = isCompactChoice (box);
    const auto zoneWidth = arrowZoneWidth (box);
    const auto zoneX = width - zoneWidth;
    const auto enabled = box.isEnabled();

    // The zone background is inset by 1 px, and jmax keeps the size from going negative in tiny
    // boxes. A disabled box shows it at a third of the alpha.
    g.setColour (palette::controlDropdownBgActive.withAlpha (enabled ? 0.72f : 0.24f));
    g.fillRoundedRectangle ((float) (zoneX + 1), 1.0f,
                            (float) juce::jmax (0, width - zoneX - 2), (float) juce::jmax (0, height - 2), 2.0f);

    g.setColour (palette::controlDropdownBorder.withAlpha (enabled ? 0.82f : 0.24f));
    // A 1 px divider on the zone's left edge, 5 px short of the top and bottom.
    g.fillRect ((float) (zoneX + 1), 5.0f, 1.0f, (float) juce::jmax (0, height - 10));

    // The chevron centre sits near the middle of the 20 or 30 px zone; the chevron is 8 px wide
    // and 4 px tall.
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

    // Each width takes off the left inset plus room for that size's arrow zone.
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
    // The background is filled even while the label is being edited, under the text editor.
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    if (! label.isBeingEdited())
    {
        const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = getLabelFont (label);
        const auto textArea = label.getBorderSize().subtractedFrom (label.getLocalBounds());

        // A combo box shows a choice: in capitals like every choice text, its units as they are.
        const auto inComboBox = dynamic_cast<juce::ComboBox*> (label.getParentComponent()) != nullptr;
        // Only labels whose direct parent is a ComboBox are upper-cased.
        const auto text = inComboBox ? wicker::typography::upperCaseKeepingUnits (label.getText()) : label.getText();

        g.setFont (font);
        // Disabled text takes the theme's disabled text colour, which is kept readable on a disabled
        // control's veil; half the label's own colour is not, in light themes.
        const auto colour = label.isEnabled() ? label.findColour (juce::Label::textColourId) : palette::textDisabled;
        // The line count is how many font-height lines fit, at least 1. Example: a 40 px area with
        // a 14 px font allows 2 lines.
        wicker::typography::drawFittedText (g, text, textArea, colour,
                                            label.getJustificationType(),
                                            juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                                            label.getMinimumHorizontalScale(), ! label.isEnabled());

        // The outline is faded like the text: half alpha when disabled.
        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds());
}

void LookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                 bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                                 bool isMouseDown)
{
    const auto thumb = isScrollbarVertical ? juce::Rectangle<int> (x, thumbStartPosition, width, thumbSize)
                                           : juce::Rectangle<int> (thumbStartPosition, y, thumbSize, height);

    // The theme's hairline, strengthened until the thumb stands out from the panels it scrolls.
    namespace contrast = wicker::theme::contrast;
    const auto colour = contrast::withContrast (palette::borderHair, { palette::bgSurface, palette::bgGround },
                                                contrast::minimumNonTextContrast, palette::textPrimary);

    // While hovered or dragged, the thumb moves 30% further toward the primary text colour.
    g.setColour (isMouseOver || isMouseDown ? colour.interpolatedWith (palette::textPrimary, 0.3f) : colour);
    // Inset by 1 px so the thumb does not touch the track edges.
    g.fillRoundedRectangle (thumb.reduced (1).toFloat(), 4.0f);
}

juce::Font LookAndFeel::getLabelFont (juce::Label& label)
{
    // Returns the label's own font, so fonts set on a label, such as the compact combo box's
    // semibold face, are what drawLabel uses.
    return label.getFont();
}
} // namespace lantern::ui
