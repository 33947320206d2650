#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace lantern::ui
{
// The editor's look-and-feel: stock JUCE controls painted with the control-surface painter and the
// product's text styles, so that a theme change restyles them with the custom widgets. Everything
// it does not override keeps LookAndFeel_V4's look.
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();
    ~LookAndFeel() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isHighlighted, bool isDown) override;

    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    // Every menu of the editor has rows of one height, whatever height its caller asks for.
    static constexpr int menuItemHeight = 24;

    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    // Menus open inside the editor: a desktop window, or one in the standalone's whole window, can
    // reach past it into the title bar or off the screen. The editor names its scaled surface here;
    // menus of everything on it (and menus without a target) open on that surface, so they are
    // drawn at the editor's display scale like the rest of it. A target elsewhere in an editor
    // opens its menu on that editor.
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options& options) override;
    void setMenuParent (juce::Component* surface) { menuParent = surface; }
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

    // Tooltips in the product's body face on the theme's raised surface, wrapped at 360 px.
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;
    static juce::TextLayout layoutTooltip (const juce::String& text, juce::Colour colour);

    // Alert windows live on the desktop, outside the editor, so they are given this look-and-feel
    // (and the palette's colours) explicitly; the icon is drawn whole inside the window.
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                       juce::TextLayout& textLayout) override;

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;

    void drawLabel (juce::Graphics& g, juce::Label& label) override;

    void drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                        bool isMouseDown) override;
    juce::Font getLabelFont (juce::Label& label) override;

    juce::Font getSliderPopupFont (juce::Slider& slider) override;

    // Width of the arrow zone at the right of a combo box.
    static int arrowZoneWidth (const juce::ComboBox& box);

private:
    juce::Component::SafePointer<juce::Component> menuParent;
    // Alert windows given this look-and-feel; they drop it when it goes, should one outlive it.
    juce::Array<juce::Component::SafePointer<juce::Component>> alertWindows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};
} // namespace lantern::ui
