/*
 * Checks three kinds of button: the command button with a tone and an optional icon laid out with
 * its text as one centred group, the icon-only button, and the toggling tab. Expected colours are
 * theme roles looked up at test time. Icon checks replace the real icon with a probe painter that
 * records the rectangle and colour it was drawn with. Buttons are painted offscreen by calling
 * paintButton with chosen hover and press flags, so state combinations need no mouse input. Clicks
 * are triggered and the message loop is pumped before the counts are read.
 */
#include "WidgetTestHost.h"

#include "wicker/theme/Theme.h"
#include "wicker/widgets/Buttons.h"

#include <gtest/gtest.h>

namespace
{
using namespace wicker;
using theme::ColourRole;
using widget_test::pump;

// Looked up in the current theme rather than fixed, so the assertions compare roles, not
// particular colour values.
juce::Colour buttonRole (ColourRole r) { return theme::current().colour (r); }

// Records where and in which colour the button asked its icon to be drawn.
struct IconProbe
{
    juce::Rectangle<float> area;
    juce::Colour colour;
    // The colour test expects exactly one call per paint, so an icon drawn twice or not at all
    // fails it.
    int calls = 0;

    widgets::IconPainter painter()
    {
        return [this] (juce::Graphics&, const juce::Rectangle<float>& a, juce::Colour c)
        {
            area = a;
            colour = c;
            ++calls;
        };
    }
};

template <typename ButtonType>
void paint (ButtonType& b, bool highlighted, bool down)
{
    // Keeps the image at least 1 px each way, so a button with no size still gets a canvas.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, b.getWidth()), juce::jmax (1, b.getHeight()), true);
    juce::Graphics g (image);
    b.paintButton (g, highlighted, down);
}

TEST (CommandButton, ContentColourFollowsToneStateAndEnablement)
{
    struct Case
    {
        int tone;
        bool enabled, highlighted, down;
        ColourRole expected;
    };

    // Tone 2 shows the error colour when idle or hovered but primary while pressed. Being disabled
    // overrides every tone and state, even hovered and down.
    const Case cases[] = {
        { 0, true, false, false, ColourRole::textPrimary },
        { 1, true, true, false, ColourRole::textPrimary },
        { 2, true, false, false, ColourRole::semanticError },
        { 2, true, true, false, ColourRole::semanticError },
        { 2, true, true, true, ColourRole::textPrimary },
        { 2, false, false, false, ColourRole::textDisabled },
        { 0, false, true, true, ColourRole::textDisabled },
    };

    for (const auto& c : cases)
    {
        widgets::CommandButton button ("Delete", c.tone);
        button.setSize (120, 44);
        button.setEnabled (c.enabled);
        IconProbe probe;
        button.setIcon (probe.painter(), 16);
        paint (button, c.highlighted, c.down);

        ASSERT_EQ (probe.calls, 1);
        EXPECT_EQ (probe.colour, buttonRole (c.expected)) << "tone " << c.tone << " enabled " << c.enabled
                                                    << " highlighted " << c.highlighted << " down " << c.down;
    }
}

TEST (CommandButton, IconAndTextAreCentredAsOneGroup)
{
    struct Case
    {
        const char* text;
        int width, iconSize;
        juce::Rectangle<float> icon;
        int gap, group;
    };

    const Case cases[] = {
        // Alone: no gap, the 16 px icon centred in the 104 px text area (8 + (104 - 16) / 2).
        { "", 120, 16, { 52, 14, 16, 16 }, 0, 16 },
        // 30 px wide: the group shrinks to the 14 px area; the icon keeps 16 px, shifted 1 px left.
        { "Load", 30, 16, { 7, 14, 16, 16 }, 4, 14 },
        // Size 0 keeps the painter but leaves an empty square and no gap.
        { "Load", 120, 0, { 0, 22, 0, 0 }, 0, -1 },
    };

    for (const auto& c : cases)
    {
        widgets::CommandButton button (c.text, 0);
        button.setSize (c.width, 44);
        IconProbe probe;
        button.setIcon (probe.painter(), c.iconSize);
        paint (button, false, false);

        const auto layout = button.contentLayout();
        EXPECT_EQ (layout.gap, c.gap) << c.text << " " << c.width;

        // A negative group marks the size-0 case, where only the emptiness of the drawn square is
        // checked.
        if (c.group >= 0)
        {
            EXPECT_EQ (layout.group, c.group) << c.text << " " << c.width;
            EXPECT_EQ (probe.area, c.icon) << c.text << " " << c.width;
        }
        else
        {
            EXPECT_TRUE (probe.area.isEmpty());
        }
    }

    // The 30 px case leaves the text no room at all.
    widgets::CommandButton narrow ("Load", 0);
    narrow.setSize (30, 44);
    narrow.setIcon ([] (juce::Graphics&, const juce::Rectangle<float>&, juce::Colour) {}, 16);
    // The group takes the whole 14 px area, so the text rectangle gets width 0.
    EXPECT_EQ (narrow.contentLayout().text.getWidth(), 0);
}

TEST (CommandButton, TextIsTitleAndTooltipAndThereIsNoDefaultSize)
{
    widgets::CommandButton button ("Save as", 1);
    EXPECT_EQ (button.getButtonText(), "Save as");
    EXPECT_EQ (button.getName(), "Save as");
    EXPECT_EQ (button.getTitle(), "Save as");
    EXPECT_EQ (button.getTooltip(), "Save as");
    EXPECT_TRUE (button.getWantsKeyboardFocus());
    EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    // The constructor sets no size, and clicking does not toggle the state.
    EXPECT_EQ (button.getWidth(), 0);
    EXPECT_EQ (button.getHeight(), 0);
    EXPECT_FALSE (button.getClickingTogglesState());

    int clicks = 0;
    button.onClick = [&clicks] { ++clicks; };
    // triggerClick delivers the click asynchronously, so the loop must be pumped before counting.
    button.triggerClick();
    pump();
    EXPECT_EQ (clicks, 1);
    EXPECT_FALSE (button.getToggleState());
}

TEST (IconButton, IconInsetByFourInTheStandardContentColour)
{
    IconProbe probe;
    widgets::IconButton button ("Menu", probe.painter());
    button.setSize (44, 44);
    EXPECT_EQ (button.getTitle(), "Menu");
    EXPECT_EQ (button.getTooltip(), "Menu");

    paint (button, true, false);
    // A 44 px square inset by 4 on each side leaves 36 × 36 at (4, 4); hovering alone keeps the
    // primary content colour.
    EXPECT_EQ (probe.area, juce::Rectangle<float> (4, 4, 36, 36));
    EXPECT_EQ (probe.colour, buttonRole (ColourRole::textPrimary));

    // Disabling switches the icon to the disabled role.
    button.setEnabled (false);
    paint (button, false, false);
    EXPECT_EQ (probe.colour, buttonRole (ColourRole::textDisabled));

    // An empty painter is accepted; painting only has to complete, with nothing to assert.
    widgets::IconButton empty ("Empty", {});
    empty.setSize (44, 44);
    paint (empty, false, false);
}

TEST (Tab, IsA96By44ToggleWithoutTooltip)
{
    widgets::Tab tab ("Sound");
    EXPECT_EQ (tab.getWidth(), 96);
    EXPECT_EQ (tab.getHeight(), 44);
    EXPECT_EQ (tab.getTitle(), "Sound");
    EXPECT_TRUE (tab.getTooltip().isEmpty());
    EXPECT_TRUE (tab.getWantsKeyboardFocus());

    int clicks = 0;
    tab.onClick = [&clicks] { ++clicks; };
    // Unlike the command button, the tab toggles on each click: selected after the first, cleared
    // after the second.
    tab.triggerClick();
    pump();
    EXPECT_TRUE (tab.getToggleState());
    EXPECT_EQ (clicks, 1);
    tab.triggerClick();
    pump();
    EXPECT_FALSE (tab.getToggleState());
}

TEST (Tab, DangerToneShowsErrorTextOnlyWhileHoveredOrPressed)
{
    struct Case
    {
        int tone;
        bool selected, enabled, highlighted, down;
        ColourRole expected;
    };

    // Tone 1 shows the error colour only on an enabled, unselected tab that is hovered or pressed.
    // A selected tab shows primary, an idle unselected tab is muted, and disabled overrides all.
    const Case cases[] = {
        { 0, false, true, false, false, ColourRole::textMuted },
        { 0, true, true, false, false, ColourRole::textPrimary },
        { 0, true, true, true, false, ColourRole::textPrimary },
        { 1, false, true, true, false, ColourRole::semanticError },
        { 1, false, true, false, true, ColourRole::semanticError },
        { 1, true, true, false, false, ColourRole::textPrimary },
        { 1, false, true, false, false, ColourRole::textMuted },
        { 1, true, false, true, true, ColourRole::textDisabled },
    };

    for (const auto& c : cases)
    {
        widgets::Tab tab ("Clear");
        tab.setTone (c.tone);
        tab.setToggleState (c.selected, juce::dontSendNotification);
        tab.setEnabled (c.enabled);
        // textColour takes the hover and press flags directly, so no painting is needed.
        EXPECT_EQ (tab.textColour (c.highlighted, c.down), buttonRole (c.expected))
            << "tone " << c.tone << " selected " << c.selected << " highlighted " << c.highlighted << " down " << c.down;
    }
}
} // namespace
