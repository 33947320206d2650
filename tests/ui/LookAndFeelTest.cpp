#include "support/Gallery.h"
#include "support/ImageCompare.h"
#include "support/ProcessorHarness.h"
#include "support/ScratchHome.h"
#include "ThemeStateGuard.h"
#include "ui/Editor.h"
#include "ui/LookAndFeel.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Palette.h"
#include "ui/theme/SurfacePainter.h"
#include "ui/views/WorkspaceHost.h"
#include "ui/widgets/perform/PerformPage.h"
#include "ui/widgets/sound/AmpEnvelopePanel.h"
#include "ui/widgets/sound/FilterPanel.h"
#include "ui/widgets/sound/SoundPage.h"
#include "wicker/WidgetTestHost.h"
#include "wicker/theme/Theme.h"
#include "wicker/typography/TextRecorder.h"
#include "wicker/widgets/ChoiceDropdown.h"
#include "wicker/widgets/KeyboardNavigation.h"
#include "wicker/widgets/Knob.h"

#include <algorithm>
#include <functional>
#include <set>
#include <gtest/gtest.h>

namespace
{
using lantern::test::samePixels;
using lantern::ui::LookAndFeel;

juce::Image drawBox (LookAndFeel& lf, juce::ComboBox& box)
{
    juce::Image image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
    juce::Graphics g (image);
    lf.drawComboBox (g, box.getWidth(), box.getHeight(), false, 0, 0, box.getWidth(), box.getHeight(), box);
    return image;
}

TEST (LookAndFeel, ComboBoxTextPlacementFollowsTheCompactProperty)
{
    LookAndFeel lf;

    struct Case
    {
        const char* property;
        juce::Rectangle<int> bounds;
    };

    const Case cases[] = {
        { nullptr, { 8, 1, 126, 28 } },
        { "wicker.compactChoice", { 5, 1, 136, 28 } },
        { "lantern.compactChoice", { 5, 1, 136, 28 } },
    };

    for (const auto& c : cases)
    {
        juce::ComboBox box;
        box.setSize (160, 30);
        box.setJustificationType (juce::Justification::centredRight);

        if (c.property != nullptr)
            box.getProperties().set (c.property, true);

        juce::Label label;
        lf.positionComboBoxText (box, label);
        EXPECT_EQ (label.getBounds(), c.bounds) << (c.property != nullptr ? c.property : "normal");
        EXPECT_EQ (label.getJustificationType().getFlags(), juce::Justification::centredRight);
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), lantern::ui::fontForStyle (lantern::ui::TextStyle::value).getHeight());

        // Compact boxes are always set in the semibold face.
        if (c.property != nullptr)
        {
            EXPECT_EQ (label.getFont().getTypefacePtr(), lantern::ui::typeface (2));
        }
    }
}

TEST (LookAndFeel, ArrowZoneIsTwentyPixelsWhenCompactAndFaintWhenDisabled)
{
    LookAndFeel lf;
    juce::ComboBox normal, compact;
    normal.setSize (160, 30);
    compact.setSize (160, 30);
    compact.getProperties().set ("wicker.compactChoice", true);

    EXPECT_EQ (LookAndFeel::arrowZoneWidth (normal), 30);
    EXPECT_EQ (LookAndFeel::arrowZoneWidth (compact), 20);

    // The divider is the one pixel column right of the zone's left edge.
    const auto dividerMark = [] (const juce::Image& image, int zoneX)
    {
        return image.getPixelAt (zoneX + 1, 7) != image.getPixelAt (zoneX + 3, 7);
    };

    const auto n = drawBox (lf, normal);
    const auto c = drawBox (lf, compact);
    EXPECT_TRUE (dividerMark (n, 130));
    EXPECT_FALSE (dividerMark (n, 140));
    EXPECT_TRUE (dividerMark (c, 140));
    EXPECT_FALSE (dividerMark (c, 130));

    normal.setEnabled (false);
    const auto d = drawBox (lf, normal);
    EXPECT_NE (d.getPixelAt (131, 15), n.getPixelAt (131, 15));

    // The chevron: drawn in the mark colour, or in text.disabled while disabled.
    const auto nearestTo = [] (const juce::Image& image, juce::Colour target)
    {
        int best = 1 << 30;

        for (int y = 10; y < 20; ++y)
            for (int x = 140; x < 152; ++x)
            {
                const auto p = image.getPixelAt (x, y);
                const auto dist = std::abs (p.getRed() - target.getRed()) + std::abs (p.getGreen() - target.getGreen())
                                + std::abs (p.getBlue() - target.getBlue());
                best = std::min (best, dist);
            }

        return best;
    };

    EXPECT_LT (nearestTo (n, lantern::ui::palette::controlDropdownMark), 40);
    EXPECT_LT (nearestTo (d, lantern::ui::palette::textDisabled), 40);
}

using namespace lantern::ui;

int distance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

// Colour distance of the most opaque pixels in a region to the target: text stems drawn at full
// coverage carry the exact colour.
int nearestOpaque (const juce::Image& image, juce::Rectangle<int> region, juce::Colour target)
{
    int best = 1 << 30;

    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 240)
                best = std::min (best, distance (image.getPixelAt (x, y), target));

    return best;
}

int inkIn (const juce::Image& image, juce::Rectangle<int> region)
{
    int ink = 0;

    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            ink += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

    return ink;
}

TEST (LookAndFeel, FontsComeFromTheProductTextStyles)
{
    LookAndFeel lf;
    juce::ComboBox box;
    juce::Slider slider;
    juce::Label label;
    const auto own = juce::Font (23.0f);
    label.setFont (own);

    const auto same = [] (const juce::Font& a, const juce::Font& b)
    {
        return a.getTypefacePtr() == b.getTypefacePtr() && a.getHeight() == b.getHeight();
    };

    EXPECT_TRUE (same (lf.getAlertWindowTitleFont(), fontForStyle (TextStyle::heading)));
    EXPECT_TRUE (same (lf.getAlertWindowMessageFont(), fontForStyle (TextStyle::body)));
    EXPECT_TRUE (same (lf.getAlertWindowFont(), fontForStyle (TextStyle::body)));
    EXPECT_TRUE (same (lf.getPopupMenuFont(), fontForStyle (TextStyle::body)));
    EXPECT_TRUE (same (lf.getComboBoxFont (box), fontForStyle (TextStyle::value)));
    EXPECT_TRUE (same (lf.getSliderPopupFont (slider), fontForStyle (TextStyle::value)));
    EXPECT_FLOAT_EQ (lf.getLabelFont (label).getHeight(), 23.0f);
}

TEST (LookAndFeel, SmallTextButtonsShrinkTheirFont)
{
    LookAndFeel lf;
    juce::TextButton button ("OK");
    const auto labelFont = fontForStyle (TextStyle::label);

    struct Case
    {
        int height;
        float fontHeight;
    };

    const Case cases[] = { { 10, 8.0f }, { 16, 8.0f }, { 18, 10.0f }, { 19, 11.0f }, { 20, 11.0f }, { 24, 11.0f }, { 44, 11.0f } };

    for (const auto& c : cases)
    {
        const auto font = lf.getTextButtonFont (button, c.height);
        EXPECT_FLOAT_EQ (font.getHeight(), c.fontHeight) << c.height;
        EXPECT_EQ (font.getTypefacePtr(), labelFont.getTypefacePtr()) << c.height;
    }
}

juce::Image buttonBackground (LookAndFeel& lf, juce::Button& button, juce::Colour argument, bool highlighted, bool down)
{
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    lf.drawButtonBackground (g, button, argument, highlighted, down);
    return image;
}

juce::Image surface (int width, int height, SurfaceState state)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    paintSurface (g, { 0.0f, 0.0f, (float) width, (float) height }, state);
    return image;
}

TEST (LookAndFeel, ButtonBackgroundIsTheControlSurfaceOfTheButtonsState)
{
    LookAndFeel lf;
    juce::TextButton button ("SAVE");
    button.setSize (96, 44);

    SurfaceState plain;
    EXPECT_TRUE (samePixels (buttonBackground (lf, button, juce::Colours::red, false, false), surface (96, 44, plain)));
    EXPECT_TRUE (samePixels (buttonBackground (lf, button, juce::Colours::green, false, false), surface (96, 44, plain)))
        << "the colour JUCE passes is ignored";

    SurfaceState hovered;
    hovered.hovered = true;
    EXPECT_TRUE (samePixels (buttonBackground (lf, button, {}, true, false), surface (96, 44, hovered)));

    SurfaceState pressed;
    pressed.hovered = pressed.pressed = true;
    EXPECT_TRUE (samePixels (buttonBackground (lf, button, {}, true, true), surface (96, 44, pressed)));

    button.setToggleState (true, juce::dontSendNotification);
    SurfaceState active;
    active.active = true;
    EXPECT_TRUE (samePixels (buttonBackground (lf, button, {}, false, false), surface (96, 44, active)));
    button.setToggleState (false, juce::dontSendNotification);

    button.setEnabled (false);
    SurfaceState disabled;
    disabled.enabled = false;
    EXPECT_TRUE (samePixels (buttonBackground (lf, button, {}, false, false), surface (96, 44, disabled)));
    button.setEnabled (true);

    // The destructive surface differs from the command one by its accent, drawn while active.
    button.getProperties().set ("lantern.surfaceVariant", "destructiveCommand");
    button.setToggleState (true, juce::dontSendNotification);
    SurfaceState destructive;
    destructive.active = true;
    destructive.variant = (int) SurfaceVariant::destructiveCommand;
    const auto image = buttonBackground (lf, button, {}, false, false);
    EXPECT_TRUE (samePixels (image, surface (96, 44, destructive)));
    EXPECT_FALSE (samePixels (image, surface (96, 44, active)));
}

juce::Image buttonText (LookAndFeel& lf, juce::TextButton& button, bool highlighted)
{
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    lf.drawButtonText (g, button, highlighted, false);
    return image;
}

TEST (LookAndFeel, ButtonTextColourFollowsTheState)
{
    LookAndFeel lf;

    struct Case
    {
        const char* name;
        bool enabled, toggled, highlighted;
        juce::Colour* colour;
    };

    const Case cases[] = {
        { "idle", true, false, false, &palette::textSecondary },
        { "highlighted", true, false, true, &palette::controlText },
        { "toggled", true, true, false, &palette::controlText },
        { "disabled beats toggled", false, true, true, &palette::textDisabled },
    };

    for (const auto& c : cases)
    {
        juce::TextButton button ("MMMM");
        button.setSize (120, 44);
        button.setEnabled (c.enabled);
        button.setToggleState (c.toggled, juce::dontSendNotification);

        const auto image = buttonText (lf, button, c.highlighted);
        EXPECT_LT (nearestOpaque (image, image.getBounds(), *c.colour), 12) << c.name;
    }
}

TEST (LookAndFeel, ButtonTextKeepsAnEightPixelMargin)
{
    LookAndFeel lf;
    juce::TextButton wide ("A caption far too long for the button");
    wide.setSize (100, 24);
    const auto image = buttonText (lf, wide, false);

    EXPECT_GT (inkIn (image, { 8, 0, 84, 24 }), 0);
    EXPECT_EQ (inkIn (image, { 0, 0, 8, 24 }), 0);
    EXPECT_EQ (inkIn (image, { 92, 0, 8, 24 }), 0);

    // One line only, even where two would fit.
    juce::TextButton tall ("A caption far too long for the button");
    tall.setSize (100, 80);
    const auto twoLines = buttonText (lf, tall, false);
    EXPECT_EQ (inkIn (twoLines, { 0, 0, 100, 28 }), 0);
    EXPECT_EQ (inkIn (twoLines, { 0, 52, 100, 28 }), 0);

    juce::TextButton narrow ("X");
    narrow.setSize (16, 24);
    const auto none = buttonText (lf, narrow, false);
    EXPECT_EQ (inkIn (none, none.getBounds()), 0);
}

juce::Image labelImage (LookAndFeel& lf, juce::Label& label)
{
    juce::Image image (juce::Image::ARGB, label.getWidth(), label.getHeight(), true);
    juce::Graphics g (image);
    lf.drawLabel (g, label);
    return image;
}

TEST (LookAndFeel, LabelDrawsBackgroundTextAndOutline)
{
    LookAndFeel lf;
    juce::Label label ("l", "MMMM");
    label.setSize (80, 24);
    label.setFont (fontForStyle (TextStyle::body));
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setColour (juce::Label::outlineColourId, juce::Colour (0xffff0000));

    // A transparent background: only the text and the 1 px outline are drawn.
    const auto image = labelImage (lf, label);
    EXPECT_EQ (image.getPixelAt (0, 12), juce::Colour (0xffff0000));
    EXPECT_EQ (image.getPixelAt (40, 23), juce::Colour (0xffff0000));
    EXPECT_EQ (image.getPixelAt (3, 3).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (76, 20).getAlpha(), 0);
    EXPECT_LT (nearestOpaque (image, { 10, 3, 60, 18 }, juce::Colours::white), 6);

    // Disabled: the outline at half alpha, the text in the palette's disabled text colour, which
    // the themes keep readable on a disabled control.
    label.setEnabled (false);
    const auto faded = labelImage (lf, label);
    EXPECT_NEAR (faded.getPixelAt (0, 12).getAlpha(), 128, 2);
    EXPECT_LT (nearestOpaque (faded, { 10, 3, 60, 18 }, lantern::ui::palette::textDisabled), 6);

    label.setEnabled (true);
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0xff204060));
    EXPECT_EQ (labelImage (lf, label).getPixelAt (3, 3), juce::Colour (0xff204060));

    // The border size insets the text area.
    label.setBorderSize ({ 0, 60, 0, 0 });
    label.setJustificationType (juce::Justification::centredLeft);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    const auto inset = labelImage (lf, label);
    EXPECT_EQ (inkIn (inset, { 0, 0, 60, 24 }), 0);
    EXPECT_GT (inkIn (inset, { 60, 0, 20, 24 }), 0);
}

TEST (LookAndFeel, SetsNoColoursOfItsOwn)
{
    // Menus, labels and stock buttons keep LookAndFeel_V4's colour scheme; only fonts and the
    // painted surfaces change.
    LookAndFeel lf;
    juce::LookAndFeel_V4 stock;

    const int ids[] = {
        juce::PopupMenu::backgroundColourId, juce::PopupMenu::textColourId,
        juce::PopupMenu::highlightedBackgroundColourId, juce::PopupMenu::highlightedTextColourId,
        juce::PopupMenu::headerTextColourId,
        juce::Label::textColourId, juce::Label::backgroundColourId, juce::Label::outlineColourId,
        juce::TextButton::buttonColourId, juce::TextButton::textColourOffId,
        juce::ComboBox::backgroundColourId, juce::ComboBox::textColourId,
        juce::AlertWindow::backgroundColourId, juce::AlertWindow::textColourId,
    };

    for (const auto id : ids)
        EXPECT_EQ (lf.findColour (id), stock.findColour (id)) << juce::String::toHexString (id);
}
} // namespace

// A combo box shows its choice in capitals, with a unit after a number in its own case.
TEST (LookAndFeel, ComboBoxTextIsDrawnInCapitalsKeepingUnits)
{
    struct Recorder : wicker::typography::TextRecorder
    {
        void textDrawn (juce::Graphics&, const wicker::typography::DrawnText& t) override { texts.add (t.text); }
        juce::StringArray texts;
    };

    lantern::ui::LookAndFeel lookAndFeel;
    juce::Component parent;
    parent.setLookAndFeel (&lookAndFeel);
    juce::ComboBox stop, rate;
    stop.addItem ("stop", 1);
    rate.addItem ("48 kHz", 1);

    Recorder recorder;
    juce::Image image (juce::Image::ARGB, 120, 44, true);

    for (auto* box : { &stop, &rate })
    {
        parent.addAndMakeVisible (*box);
        box->setBounds (0, 0, 120, 44);
        box->setSelectedId (1, juce::dontSendNotification);
        juce::Graphics g (image);
        const wicker::typography::ScopedTextRecorder scope (recorder);
        box->paintEntireComponent (g, false);
    }

    EXPECT_EQ (recorder.texts, juce::StringArray ({ "STOP", "48 kHz" }));
    parent.removeAllChildren();
    parent.setLookAndFeel (nullptr);
}

// Tooltips: the product's body face in the theme's colours, not the stock bold face on black; the
// box holds its text with room around it.
TEST (LookAndFeel, TooltipsUseTheBodyFaceOnTheThemesSurface)
{
    lantern::ui::LookAndFeel lf;
    const juce::String tip ("Drag onto a highlighted control to modulate it");
    const auto bounds = lf.getTooltipBounds (tip, { 100, 100 }, { 0, 0, 1600, 1000 });
    const auto layout = lantern::ui::LookAndFeel::layoutTooltip (tip, juce::Colours::black);

    EXPECT_GE ((float) bounds.getWidth(), layout.getWidth() + 16.0f);
    EXPECT_GE ((float) bounds.getHeight(), layout.getHeight() + 8.0f);
    ASSERT_GT (layout.getNumLines(), 0);
    const auto& run = *layout.getLine (0).runs.getFirst();
    EXPECT_EQ (run.font.getTypefacePtr(), lantern::ui::fontForStyle (lantern::ui::TextStyle::body).getTypefacePtr());

    juce::Image image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
    {
        juce::Graphics g (image);
        lf.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
    }

    EXPECT_EQ (image.getPixelAt (bounds.getWidth() / 2, 2), lantern::ui::palette::bgSurface);
}

namespace
{
using lantern::ui::Editor;
using wicker::widget_test::findChild;
using wicker::widgets::showsFocusOutline;

// An editor on screen, driven through its window as the user drives it: clicks and key presses
// arrive at its peer. It needs the display's keyboard focus, so these tests run alone.
class FocusOutline : public testing::Test
{
protected:
    FocusOutline()
    {
        wicker::widget_test::ignoreXErrors();
        editor.setVisible (true);
        editor.addToDesktop (0);
        pump();
    }

    ~FocusOutline() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pump();
        editor.removeFromDesktop();
    }

    static void pump() { lantern::test::dispatchPendingMessages (1000); }

    void mouse (juce::Component& target, juce::ModifierKeys buttons)
    {
        const auto at = editor.getLocalPoint (&target, target.getLocalBounds().getCentre().toFloat());
        editor.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons,
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, time += 1000);
    }

    void click (juce::Component& target)
    {
        mouse (target, juce::ModifierKeys::leftButtonModifier);
        mouse (target, {});
        pump();
    }

    void press (const juce::KeyPress& key)
    {
        editor.getPeer()->handleKeyPress (key);
        pump();
    }

    template <typename T>
    T& showing (std::function<bool (T&)> matches = [] (T&) { return true; })
    {
        auto* found = findChild<T> (editor, [&matches] (T& c) { return c.isShowing() && matches (c); });
        EXPECT_NE (found, nullptr);
        return *found;
    }

    // Whether the outline colour is painted anywhere on the component.
    static bool paintsOutline (juce::Component& c)
    {
        const auto focus = wicker::theme::current().colour (wicker::theme::ColourRole::borderFocus);
        const auto image = wicker::widget_test::snapshot (c);

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (wicker::widget_test::close (image.getPixelAt (x, y), focus, 2))
                    return true;

        return false;
    }

    lantern::ui::views::SingleCanvasView& soundPage()
    {
        return *dynamic_cast<lantern::ui::views::SingleCanvasView*> (editor.getWorkspaceHost()->getPage (0));
    }

    const lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;
    Editor editor { host.processor };
    // A second apart, so that no two clicks make a double click.
    juce::int64 time = juce::Time::currentTimeMillis();
};

// Whatever a click leaves focused carries no outline; the Tab key that follows outlines the next
// control at once, and the next click takes the outline away again.
TEST_F (FocusOutline, ShowsOnlyAfterTheKeyboardMovedTheFocus)
{
    struct Case
    {
        const char* name;
        std::function<juce::Component&()> act; // clicks, and returns what holds the focus then
    };

    const Case cases[] = {
        { "knob clicked",
          [this]() -> juce::Component& {
              auto& knob = showing<wicker::widgets::Knob>();
              click (knob);
              return knob;
          } },
        { "dropdown after choosing from it",
          [this]() -> juce::Component& {
              auto& box = showing<wicker::widgets::ChoiceDropdown>().getComboBox();
              click (box);
              juce::PopupMenu::dismissAllActiveMenus();
              pump();
              return box;
          } },
        { "A/B clicked",
          [this]() -> juce::Component& {
              auto& button = editor.getHeader().getCompareButton();
              click (button);
              juce::PopupMenu::dismissAllActiveMenus();
              pump();
              return button;
          } },
        // A drag from the footer ends with the focus handed on by the code, not by the user.
        { "menu button given the focus after a chip was dragged",
          [this]() -> juce::Component& {
              auto& chip = *editor.getFooter().getSourceChip (0);
              click (chip);
              auto& button = editor.getHeader().getMenuButton();
              button.grabKeyboardFocus();
              pump();
              return button;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& focused = c.act();
        ASSERT_TRUE (focused.hasKeyboardFocus (false)) << "the display gave no focus";
        EXPECT_FALSE (showsFocusOutline (focused));
        EXPECT_FALSE (paintsOutline (focused));

        press (juce::KeyPress (juce::KeyPress::tabKey));
        auto* next = juce::Component::getCurrentlyFocusedComponent();
        ASSERT_NE (next, nullptr);
        EXPECT_TRUE (showsFocusOutline (*next)) << next->getName();

        click (editor.getHeader().getCompareButton());
        juce::PopupMenu::dismissAllActiveMenus();
        pump();
        EXPECT_FALSE (showsFocusOutline (editor.getHeader().getCompareButton()));
    }
}

// The knob the keyboard reached draws its outline; the same knob clicked does not.
TEST_F (FocusOutline, AKnobDrawsItsOutlineOnlyWhenReachedByKeyboard)
{
    auto& knob = showing<wicker::widgets::Knob>();
    click (knob);
    ASSERT_TRUE (knob.hasKeyboardFocus (false));
    EXPECT_FALSE (paintsOutline (knob));

    // Shift+Tab and Tab land back on the knob.
    press (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
    press (juce::KeyPress (juce::KeyPress::tabKey));
    ASSERT_TRUE (knob.hasKeyboardFocus (false));
    EXPECT_TRUE (paintsOutline (knob));
}

// The power chip shows the focus with the outline every control draws round itself, not by
// recolouring its round ring, which a light theme's focus colour barely tells from its accent:
// reached by keyboard, it paints the focus colour outside its disc, in the corners of its bounds.
TEST_F (FocusOutline, ThePowerChipDrawsTheSharedOutlineRoundItself)
{
    auto& filter = *soundPage().getFilterPanel();
    auto& chip = *filter.getEnableChip();
    click (filter.getModelKnob());
    press (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
    ASSERT_TRUE (chip.hasKeyboardFocus (false));

    const auto focus = wicker::theme::current().colour (wicker::theme::ColourRole::borderFocus);
    const auto image = wicker::widget_test::snapshot (chip);
    const auto disc = chip.getLocalBounds().toFloat().reduced (1.0f);
    int outside = 0;

    // Clear of the disc's ring and its antialiased edge.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (disc.getCentre().getDistanceFrom ({ (float) x + 0.5f, (float) y + 0.5f }) > disc.getWidth() * 0.5f + 1.0f)
                outside += wicker::widget_test::close (image.getPixelAt (x, y), focus, 2) ? 1 : 0;

    EXPECT_GE (outside, 16);
}

// The card after the filter starts with its title, which is no control: the first Tab after a
// click on the filter envelope's release, the card's last stop, goes on to the amp envelope's
// attack knob and outlines it.
TEST_F (FocusOutline, TabFromAClickedKnobOutlinesTheNextCardsFirstControl)
{
    auto& release = *soundPage().getFilterPanel()->getEnvelopeEditor().getReleaseKnob();
    click (release);
    ASSERT_TRUE (release.hasKeyboardFocus (false));

    press (juce::KeyPress (juce::KeyPress::tabKey));
    auto* next = juce::Component::getCurrentlyFocusedComponent();
    ASSERT_NE (next, nullptr);
    EXPECT_EQ (next, soundPage().getAmpEnvelopePanel()->getEnvelope().getAttackKnob()) << next->getTitle();
    EXPECT_TRUE (paintsOutline (*next));
}

// Every stop Tab makes inside a view shows where the focus went: on the Sound page (the page
// itself included, which holds the focus on entering), round the whole editor, and inside the
// Settings panel. The filter card is walked as it reads, its header and knob row before the
// envelope beside them, and hands on to the amp envelope.
TEST_F (FocusOutline, EveryTabStopDrawsItsOutlineInLayoutOrder)
{
    struct Case
    {
        const char* name;
        std::function<juce::Component&()> open; // gives the view the focus, and returns it
        int minimumStops;
        std::function<std::vector<juce::Component*>()> runInOrder; // stops that follow one another
    };

    const Case cases[] = {
        { "Sound page",
          [this]() -> juce::Component& {
              click (soundPage().getFilterPanel()->getResoKnob());
              return soundPage();
          },
          40,
          [this]() -> std::vector<juce::Component*> {
              auto& filter = *soundPage().getFilterPanel();
              auto& envelope = filter.getEnvelopeEditor();
              auto& amp = soundPage().getAmpEnvelopePanel()->getEnvelope();
              return { filter.getEnableChip(), &filter.getModelKnob(), &filter.getCutoffKnob(), &filter.getResoKnob(),
                       &filter.getEnvAmountKnob(), envelope.getAttackKnob(), envelope.getDecayKnob(),
                       envelope.getSustainKnob(), envelope.getReleaseKnob(), amp.getAttackKnob() };
          } },
        { "Settings panel",
          [this]() -> juce::Component& {
              editor.showOverlay (Editor::Overlay::settings);
              pump();
              return editor.getSettingsPanel();
          },
          4,
          {} },
    };

    // Names a stop in a failure message.
    const auto describe = [] (const juce::Component* c)
    {
        return c == nullptr ? juce::String ("(none)") : juce::String (typeid (*c).name()) + " \"" + c->getTitle() + "\"";
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& view = c.open();
        std::set<juce::Component*> visited;
        std::vector<juce::Component*> walk;
        int outlined = 0;

        for (;;)
        {
            press (juce::KeyPress (juce::KeyPress::tabKey));
            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            ASSERT_NE (focused, nullptr);

            if (! visited.insert (focused).second)
                break;

            walk.push_back (focused);

            if (focused != &view && ! view.isParentOf (focused))
                continue;

            EXPECT_TRUE (paintsOutline (*focused)) << describe (focused) << " in " << typeid (*focused->getParentComponent()).name();
            ++outlined;
        }

        EXPECT_GT (outlined, c.minimumStops) << "the walk should cross the whole view";

        if (! c.runInOrder)
            continue;

        // The walk is a round: read it from the run's first stop on.
        const auto run = c.runInOrder();
        const auto start = std::find (walk.begin(), walk.end(), run.front());
        ASSERT_NE (start, walk.end()) << describe (run.front()) << " is no Tab stop";
        std::rotate (walk.begin(), start, walk.end());

        for (size_t i = 0; i < run.size(); ++i)
            EXPECT_EQ (i < walk.size() ? walk[i] : nullptr, run[i])
                << "stop " << i << ": expected " << describe (run[i]) << ", Tab went to " << describe (i < walk.size() ? walk[i] : nullptr);
    }
}
} // namespace

// Every stop of a Tab round on the Perform page (also while it edits macro targets) and on the
// Pattern page draws the outline, in light and dark, the page itself included; none shows
// nothing. Reaching a macro's name only focuses it: Return opens its editor. The stops, focused,
// go to review sheets (focus_stops_<appearance>.png).
TEST_F (FocusOutline, EveryTabStopOfThePerformAndPatternPagesDrawsIt)
{
    const lantern::test::ThemeStateGuard themeState;

    const auto outlinePixels = [] (const juce::Image& image)
    {
        const auto focus = wicker::theme::current().colour (wicker::theme::ColourRole::borderFocus);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        int count = 0;

        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                count += wicker::widget_test::close (pixels.getPixelColour (x, y), focus, 2) ? 1 : 0;

        return count;
    };

    const auto describe = [] (juce::Component& c)
    {
        const auto title = c.getTitle().isNotEmpty() ? c.getTitle() : c.getName();
        return juce::String (typeid (c).name()) + " \"" + title + "\" at " + c.getBounds().toString();
    };

    auto& workspace = *editor.getWorkspaceHost();
    auto& perform = *dynamic_cast<lantern::ui::widgets::MacrosSlideOut*> (workspace.getPage (1));

    struct Pass
    {
        const char* name;
        lantern::ui::MainPage page;
        bool editTargets;
    };

    const Pass passes[] = {
        { "perform", lantern::ui::MainPage::perform, false },
        { "perform, editing targets", lantern::ui::MainPage::perform, true },
        { "pattern", lantern::ui::MainPage::pattern, false },
    };

    for (const auto* appearance : { "dark", "light" })
    {
        SCOPED_TRACE (appearance);
        editor.setAppearanceMode (appearance);
        lantern::test::GallerySheet sheet (4, 330, 240);

        for (const auto& pass : passes)
        {
            SCOPED_TRACE (pass.name);
            editor.setActivePage (pass.page);

            if (perform.isEditTargetsMode() != pass.editTargets)
                perform.getEditTargetsButton().onClick();

            auto& page = *workspace.getPage ((int) pass.page);
            page.grabKeyboardFocus();
            pump();
            ASSERT_TRUE (page.hasKeyboardFocus (false)) << "the display gave no focus";

            // One round of Tab through the whole editor; the page's stops keep the outline pixels
            // they show while focused.
            std::vector<juce::Component*> round;
            std::vector<std::pair<juce::Component::SafePointer<juce::Component>, int>> stops;

            for (;;)
            {
                press (juce::KeyPress (juce::KeyPress::tabKey));
                auto* focused = juce::Component::getCurrentlyFocusedComponent();
                ASSERT_NE (focused, nullptr);

                if (std::find (round.begin(), round.end(), focused) != round.end())
                    break;

                ASSERT_LT (round.size(), 300u);
                round.push_back (focused);

                if (focused != &page && ! page.isParentOf (focused))
                    continue;

                if (auto* label = dynamic_cast<juce::Label*> (focused->getParentComponent()))
                    ADD_FAILURE() << "Tab opened the editor of \"" << label->getText() << "\"";

                const auto image = wicker::widget_test::snapshot (*focused);
                stops.emplace_back (focused, outlinePixels (image));

                // The stop in its place on the page, from its top-left corner as far as a cell holds.
                const auto area = page.getLocalArea (focused, focused->getLocalBounds()).expanded (6)
                                      .getIntersection (page.getLocalBounds());
                sheet.add (page.createComponentSnapshot (area.withSize (juce::jmin (area.getWidth(), 322), juce::jmin (area.getHeight(), 220))),
                           juce::String (pass.name) + ": " + describe (*focused).fromFirstOccurrenceOf ("\"", true, false));
            }

            EXPECT_GE (stops.size(), 10u);
            editor.getHeader().getMenuButton().grabKeyboardFocus();
            pump();

            for (auto& [stop, focusedPixels] : stops)
            {
                if (stop == nullptr)
                    continue;

                EXPECT_GT (focusedPixels, outlinePixels (wicker::widget_test::snapshot (*stop))) << describe (*stop);
            }
        }

        editor.setActivePage (lantern::ui::MainPage::perform);
        auto& card = perform.getCard (0);
        auto& name = card.getNameLabel();
        name.grabKeyboardFocus();
        pump();
        ASSERT_TRUE (name.hasKeyboardFocus (false));
        EXPECT_FALSE (name.isBeingEdited());

        press (juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_TRUE (name.isBeingEdited());
        sheet.add (wicker::widget_test::snapshot (card), "perform: the first macro's name opened by Return");
        name.hideEditor (true);

        sheet.write (juce::String ("focus_stops_") + appearance + ".png");
    }
}
