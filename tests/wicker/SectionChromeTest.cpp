/*
 * Tests the section chrome widgets: the rounded panel painter and SectionFrame, the bypassable
 * card with its dimming and enable chip, and the section header's trailing action chip. It also
 * covers the empty-state column, FieldBox placement and chip width snapping. Layout expectations
 * are worked pixel values at fixed sizes, and the values computed during painting are read after
 * widget_test::snapshot. The last test swaps the global theme for each case and then reinstalls
 * the saved one, so later tests see the theme they started with.
 */
#include "WidgetTestHost.h"

#include "wicker/theme/Contrast.h"
#include "wicker/theme/Theme.h"
#include "wicker/typography/Typography.h"
#include "wicker/widgets/BypassablePanel.h"
#include "wicker/widgets/EmptyState.h"
#include "wicker/widgets/FieldBox.h"
#include "wicker/widgets/SectionFrame.h"
#include "wicker/widgets/SectionHeader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using namespace wicker;
using theme::ColourRole;
using widget_test::GestureHost;
using widget_test::left;
using widget_test::mouseAt;
using widget_test::pump;

// Colour the current theme gives a role, so the frame's defaults are compared with the theme
// instead of fixed values.
juce::Colour chromeRole (ColourRole r) { return theme::current().colour (r); }

// Paints one panel with corner radius 0 into a cleared 40 x 40 image, so single pixels on the edge
// and inside can be checked.
juce::Image panel (juce::Rectangle<int> area, juce::Colour fill, juce::Colour border, float stroke)
{
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (image);
    widgets::paintRoundedPanel (g, area, fill, border, 0.0f, stroke);
    return image;
}

TEST (SectionFrame, OutlineOnlyWithPositiveStrokeAndVisibleBorder)
{
    const auto fill = juce::Colour (0xff102030);
    const auto border = juce::Colour (0xffe0c040);

    // Pixel (0, 20) sits on the left edge. It keeps the fill when the stroke is 0 or the border is
    // transparent, and changes only with a visible 1 px outline. The centre stays fill either way.
    EXPECT_EQ (panel ({ 0, 0, 40, 40 }, fill, border, 0.0f).getPixelAt (0, 20), fill);
    EXPECT_EQ (panel ({ 0, 0, 40, 40 }, fill, border.withAlpha (0.0f), 2.0f).getPixelAt (0, 20), fill);
    EXPECT_NE (panel ({ 0, 0, 40, 40 }, fill, border, 1.0f).getPixelAt (0, 20), fill);
    EXPECT_EQ (panel ({ 0, 0, 40, 40 }, fill, border, 1.0f).getPixelAt (20, 20), fill);

    // A zero-width or zero-height area paints nothing, so the image keeps its cleared alpha of 0.
    EXPECT_EQ (panel ({ 0, 0, 0, 40 }, fill, border, 1.0f).getPixelAt (0, 20).getAlpha(), 0);
    EXPECT_EQ (panel ({ 5, 5, 30, 0 }, fill, border, 1.0f).getPixelAt (20, 5).getAlpha(), 0);
}

TEST (SectionFrame, SettersClampAndIgnoreTinyChanges)
{
    widgets::SectionFrame frame;
    EXPECT_EQ (frame.getInset(), 12);
    EXPECT_EQ (frame.getBackgroundColour(), chromeRole (ColourRole::surfaceRaised));
    EXPECT_EQ (frame.getBorderColour(), chromeRole (ColourRole::borderSubtle));
    bool self = true, children = false;
    // The frame lets clicks pass through itself but still routes them to its children.
    frame.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_TRUE (children);

    frame.setInset (-5);
    EXPECT_EQ (frame.getInset(), 0);

    frame.setCornerRadius (8.0005f);
    // 8.0005 reads back as 8.0, and a negative radius or stroke clamps to 0.
    EXPECT_EQ (frame.getCornerRadius(), 8.0f);
    frame.setCornerRadius (-3.0f);
    EXPECT_EQ (frame.getCornerRadius(), 0.0f);
    frame.setStrokeWidth (-1.0f);
    EXPECT_EQ (frame.getStrokeWidth(), 0.0f);

    frame.setInset (12);
    frame.setSize (100, 20);
    // With inset 12 on 100 x 20 the width is 100 - 24 = 76, and the height 20 - 24 = -4 clamps to
    // 0.
    EXPECT_EQ (frame.getContentBounds(), juce::Rectangle<int> (12, 12, 76, 0));

    frame.setBorderRole (ColourRole::accentPrimary);
    EXPECT_EQ (frame.getBorderColour(), chromeRole (ColourRole::accentPrimary));
}

// A card that installs its enable chip the way the effect cards do.
struct Card : widgets::BypassablePanel
{
    Card (juce::AudioProcessorValueTreeState& state, const juce::String& id)
        : BypassablePanel ("Delay")
    {
        // installEnableControl hands the chip back, and the card holds it in the member so it
        // lives as long as the card.
        chip = installEnableControl (state, id, "Delay enable", "Turn the delay on or off.", 22);
    }

    std::unique_ptr<widgets::BypassToggleChip> chip;
};

TEST (BypassablePanel, RegisteredChildrenDimWithTheSection)
{
    widgets::BypassablePanel card ("Filter");
    juce::Component first, second;
    auto third = std::make_unique<juce::Component>();

    card.registerBypassable (first);
    card.registerBypassable (*third);
    card.setSectionEnabled (false);
    // Disabling dims each registered child and the title to at least 0.42. The 1/255 tolerance
    // allows for component alpha being stored in 8 bits.
    EXPECT_GE (card.dimmingNow(), 0.42f);
    EXPECT_NEAR (first.getAlpha(), card.dimmingNow(), 1.0f / 255.0f);
    EXPECT_NEAR (card.sectionTitle().getAlpha(), card.dimmingNow(), 1.0f / 255.0f);

    card.registerBypassable (second);
    // A child registered while the section is disabled is dimmed at once.
    EXPECT_NEAR (second.getAlpha(), card.dimmingNow(), 1.0f / 255.0f) << "registered while disabled";

    // The third child is destroyed while still registered, and re-enabling must restore the others
    // without touching it.
    third.reset();
    card.setSectionEnabled (true);
    EXPECT_FLOAT_EQ (first.getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ (second.getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ (card.sectionTitle().getAlpha(), 1.0f);
}

TEST (BypassablePanel, SameStateTwiceChangesNothing)
{
    widgets::BypassablePanel card ("Filter");
    card.sectionTitle().setTrailingText ("edited");
    // Setting the state it already has leaves the trailing text alone, while a real change to
    // disabled clears it.
    card.setSectionEnabled (true);
    EXPECT_EQ (card.sectionTitle().getTrailingText(), "edited");

    card.setSectionEnabled (false);
    EXPECT_TRUE (card.sectionTitle().getTrailingText().isEmpty());
}

TEST (BypassablePanel, TitleRowAndChipLayout)
{
    struct Case
    {
        bool withChip;
        int width;
        juce::Rectangle<int> title, chip;
    };

    // With a chip on a 300 px card, the 22 px chip ends 20 px from the right edge at x 258, and
    // the title stops 4 px before it: 258 - 4 - 20 = 234. At 30 px both widths collapse to 0.
    const Case cases[] = {
        { false, 300, { 20, 8, 212, 22 }, {} },
        { true, 300, { 20, 8, 234, 22 }, { 258, 12, 22, 22 } },
        { true, 30, { 20, 8, 0, 22 }, { 20, 12, 0, 22 } },
    };

    for (const auto& c : cases)
    {
        GestureHost host;
        std::unique_ptr<widgets::BypassablePanel> card;

        if (c.withChip)
            card = std::make_unique<Card> (host.state, "enabled");
        else
            card = std::make_unique<widgets::BypassablePanel> ("Filter");

        card->setSize (c.width, 200);
        EXPECT_EQ (card->sectionTitle().getBounds(), c.title) << c.width;
        // The header reserve is 26 with a chip and 48 without.
        EXPECT_EQ (card->headerReserve(), c.withChip ? 26 : 48);

        if (c.withChip)
        {
            EXPECT_EQ (card->getEnableChip()->getBounds(), c.chip) << c.width;
        }
    }
}

TEST (BypassablePanel, EnableChipBringsInAndFollowsItsParameter)
{
    GestureHost host;
    // The parameter is off before the card exists, so the card must start disabled and already
    // dimmed.
    host.parameter ("enabled").setValueNotifyingHost (0.0f);
    Card card (host.state, "enabled");
    juce::Component knob;
    card.registerBypassable (knob);
    EXPECT_FALSE (card.isSectionEnabled());
    EXPECT_NEAR (knob.getAlpha(), card.dimmingNow(), 1.0f / 255.0f);

    host.parameter ("enabled").setValueNotifyingHost (1.0f);
    // Parameter changes reach the card asynchronously, hence the pump before checking.
    pump();
    EXPECT_TRUE (card.isSectionEnabled());
    EXPECT_FLOAT_EQ (knob.getAlpha(), 1.0f);

    // Clicking the chip writes 0 to the parameter as well as disabling the section.
    card.chip->triggerClick();
    pump();
    EXPECT_FALSE (card.isSectionEnabled());
    EXPECT_EQ (host.parameter ("enabled").getValue(), 0.0f);
}

TEST (SectionHeader, TrailingChipIsAtMostHalfTheRow)
{
    widgets::SectionHeader header;
    header.setSize (60, 60);
    header.setTitle ("Osc");
    header.setTrailingText ("a rather long trailing text");
    // Chip bounds are set while painting, hence the snapshot. On a 60 px wide header the chip is
    // capped at half the width, 30 px, and at the 44 px row height.
    widget_test::snapshot (header);
    EXPECT_EQ (header.getChipBounds(), juce::Rectangle<int> (30, 0, 30, 44)) << "44 px row, 16 px left empty";

    header.setSize (300, 30);
    header.setTrailingText ("ab");
    widget_test::snapshot (header);
    // The trailing text is drawn upper-case, so its width is measured on "AB". The chip is that
    // width plus 4, right-aligned and as tall as the 30 px header.
    const auto tw = (int) std::ceil (typography::glyphBoundsWidth (typography::font (typography::TextStyle::label), "AB"));
    EXPECT_EQ (header.getChipBounds(), juce::Rectangle<int> (300 - (tw + 4), 0, tw + 4, 30));

    header.setTrailingText ({});
    widget_test::snapshot (header);
    EXPECT_TRUE (header.getChipBounds().isEmpty());
}

TEST (SectionHeader, ChipActsOnlyWhileOnActionIsSet)
{
    widgets::SectionHeader header;
    header.setSize (300, 44);
    header.setTrailingText ("reset");
    widget_test::snapshot (header);
    const auto chip = header.getChipBounds().getCentre().toFloat();

    // Without onAction the chip takes neither keys nor clicks and shows no hover.
    EXPECT_FALSE (header.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (header.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    header.mouseDown (mouseAt (header, chip, left()));
    header.mouseMove (mouseAt (header, chip));
    EXPECT_FALSE (header.isChipHovered());

    int actions = 0;
    header.onAction = [&actions] { ++actions; };
    header.actionTooltip = "Reset the section";

    header.mouseDown (mouseAt (header, chip, left()));
    header.mouseDown (mouseAt (header, { 5.0f, 20.0f }, left()));
    // Only the press on the chip fires, since the press at (5, 20) lies outside it.
    EXPECT_EQ (actions, 1);
    EXPECT_TRUE (header.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (header.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_FALSE (header.keyPressed (juce::KeyPress ('x')));
    // Return and Space fire the action too, while any other key stays unhandled.
    EXPECT_EQ (actions, 3);

    header.mouseMove (mouseAt (header, chip));
    EXPECT_TRUE (header.isChipHovered());
    // The tooltip is offered only while the chip is hovered, and leaving the component clears the
    // hover.
    EXPECT_EQ (header.getTooltip(), "Reset the section");
    header.mouseMove (mouseAt (header, { 5.0f, 20.0f }));
    EXPECT_FALSE (header.isChipHovered());
    EXPECT_TRUE (header.getTooltip().isEmpty());
    header.mouseMove (mouseAt (header, chip));
    header.mouseExit (mouseAt (header, { -5.0f, 20.0f }));
    EXPECT_FALSE (header.isChipHovered());
}

// A title takes neither clicks nor the keyboard focus; a header, which may carry an action, does.
TEST (SectionHeader, TitleIsClickThroughAndUnfocusableAndVariantTwo)
{
    widgets::SectionTitle title ("Drive");
    EXPECT_EQ (title.getTitleText(), "Drive");
    EXPECT_EQ (title.getVariant(), 2);
    bool self = true, children = true;
    // A title lets clicks fall through itself and its children.
    title.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    EXPECT_FALSE (title.getWantsKeyboardFocus());

    widgets::SectionHeader header;
    EXPECT_TRUE (header.getWantsKeyboardFocus());
    // A header defaults to 420 x 44.
    EXPECT_EQ (header.getWidth(), 420);
    EXPECT_EQ (header.getHeight(), 44);
}

TEST (EmptyState, BlockHeightAndColumnFollowTheParts)
{
    const auto iconPainter = [] (juce::Graphics&, const juce::Rectangle<float>&, juce::Colour) {};

    struct Case
    {
        bool icon;
        const char* message;
        const char* action;
        int blockHeight;
    };

    // The block height adds up its parts: the title is 22, an icon makes it 66, a one-line message
    // adds 4 + 22 and an action adds 56. A long message is capped at three lines, so 66 + 4 + 3 x
    // 22 = 136.
    const Case cases[] = {
        { false, "", "", 22 },
        { true, "", "", 66 },
        { true, "Nothing here yet.", "Show me", 148 }, // 66 + 22 + 4 + 56
        { false, "Nothing here yet.", "", 48 },
        { true, "This message is long enough to need many lines in a column of three hundred and twelve pixels, "
                "because it keeps going on and on with words that wrap again and again and again, far past "
                "the three lines the block will ever reserve for a message of the empty state. And then it "
                "goes on for a while longer still, so that even a generous column would need five lines of "
                "this small text, which the block does not give it.", "", 136 },
    };

    for (const auto& c : cases)
    {
        widgets::EmptyState state;
        state.setSize (400, 400);

        if (c.icon)
            state.setIcon (iconPainter);

        state.setTitle ("No routes");
        state.setMessage (c.message);
        state.setActionText (c.action);
        EXPECT_EQ (state.blockHeight(), c.blockHeight) << c.message;
    }
}

TEST (EmptyState, ColumnIsCentredAndClampedIntoTheBounds)
{
    widgets::EmptyState state;
    state.setIcon ([] (juce::Graphics&, const juce::Rectangle<float>&, juce::Colour) {});
    state.setTitle ("No routes");
    state.setMessage ("Nothing here yet.");
    state.setActionText ("Show me");

    state.setSize (400, 400);
    // The 312 px column is centred: (400 - 312) / 2 = 44 and (400 - 148) / 2 = 126. The 96 px
    // button is centred in it at (312 - 96) / 2 = 108, 12 px below the 92 px taken by icon, title
    // and message.
    EXPECT_EQ (state.column(), juce::Rectangle<int> (44, 126, 312, 148));
    EXPECT_EQ (state.getActionButton()->getBounds(), juce::Rectangle<int> (44 + 108, 126 + 92 + 12, 96, 44));

    state.setSize (200, 100);
    // When the bounds are smaller than the block, the column starts at the top-left and narrows to
    // the 200 px width but keeps its full height.
    EXPECT_EQ (state.column(), juce::Rectangle<int> (0, 0, 200, 148)) << "starts at the top, cuts the bottom";
}

TEST (EmptyState, ActionButtonExistsExactlyWhileThereIsActionText)
{
    widgets::EmptyState state;
    state.setSize (400, 400);
    state.setTitle ("No presets");
    EXPECT_EQ (state.getTitle(), "No presets");
    state.setMessage ("Save one first.");
    EXPECT_EQ (state.getDescription(), "Save one first.");

    int actions = 0;
    state.onAction = [&actions] { ++actions; };
    state.setActionText ("Show me");
    auto* button = state.getActionButton();
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getWidth(), 96) << "8 x 7 + 24 = 80 is below the minimum";

    state.setActionText ("Open browser");
    EXPECT_EQ (state.getActionButton(), button) << "relabelled, not rebuilt";
    EXPECT_EQ (button->getButtonText(), "Open browser");
    EXPECT_EQ (button->getTitle(), "Open browser");
    // "Open browser" has 12 characters, so 8 x 12 + 24 = 120, which is above the 96 minimum.
    EXPECT_EQ (button->getWidth(), 120);

    button->triggerClick();
    // The click reaches onAction asynchronously, so the test pumps before counting.
    pump();
    EXPECT_EQ (actions, 1);

    state.setActionText ({});
    // Clearing the text removes the button.
    EXPECT_EQ (state.getActionButton(), nullptr);
}

TEST (FieldBox, StackedAndUnstackedPlacement)
{
    widgets::FieldBox box ("Rate");
    juce::Component control;
    box.setSize (200, 100);
    box.setControl (&control);
    EXPECT_EQ (control.getParentComponent(), &box);
    // setControl makes the box the control's parent. Unstacked, the 22 px caption sits at y 30,
    // and the control, inset 12 px at the sides, fills the 44 px below it.
    EXPECT_EQ (control.getBounds(), juce::Rectangle<int> (12, 52, 176, 44));
    EXPECT_EQ (box.captionBounds(), juce::Rectangle<int> (0, 30, 200, 22));

    box.setStacked (true);
    // Stacked, the caption moves to the top and the control takes the full width beneath it.
    EXPECT_EQ (control.getBounds(), juce::Rectangle<int> (0, 22, 200, 44));
    EXPECT_EQ (box.captionBounds(), juce::Rectangle<int> (0, 0, 200, 22));

    box.setSize (200, 40);
    // At 40 px tall only 40 - 22 = 18 px are left for the control.
    EXPECT_EQ (control.getBounds(), juce::Rectangle<int> (0, 22, 200, 18));

    juce::Component other;
    box.setControl (&other);
    EXPECT_EQ (control.getParentComponent(), nullptr) << "removed, not deleted";
    // A null control leaves the box with no children at all.
    box.setControl (nullptr);
    EXPECT_EQ (box.getNumChildComponents(), 0);
}

TEST (ChipWidthForText, SnapsToTheControlGrid)
{
    // Mirrors the width the chip needs: the glyph width in the chip style for up to 8 characters,
    // otherwise in the label style, plus 16 of padding, or 36 with an icon.
    const auto needOf = [] (const juce::String& text, bool withIcon)
    {
        const auto style = text.length() <= 8 ? typography::TextStyle::chip : typography::TextStyle::label;
        return (int) std::ceil (typography::glyphBoundsWidth (typography::font (style), text)) + (withIcon ? 36 : 16);
    };

    EXPECT_EQ (widgets::chipWidthForText ({}, false), 44);
    EXPECT_EQ (widgets::chipWidthForText ("ab", false), 44);

    for (const auto* text : { "Bass", "Favourites", "Experimental textures", "A chip with a text far too long for one slot" })
    {
        for (const auto withIcon : { false, true })
        {
            const auto need = needOf (text, withIcon);
            const auto width = widgets::chipWidthForText (text, withIcon);

            // A need of 44 or less keeps the single-slot width of 44.
            if (need <= 44)
            {
                EXPECT_EQ (width, 44) << text;
                continue;
            }

            EXPECT_GE (width, need) << text;
            // Wider chips land on the grid 96, 148, 200 and so on, 52 apart, with width + 8 a
            // multiple of 52. They take the smallest grid width that holds the need: a need of 100
            // gives 148, because 96 is too small.
            EXPECT_EQ ((width + 8) % 52, 0) << text << " " << width;
            EXPECT_GE (width, 96);
            EXPECT_TRUE (width == 96 || width - 52 < need) << text << " " << width;
        }
    }
}
} // namespace

// A switched-off section dims as far as asked where its captions' drawn colour stays at 3:1 on the
// card and on the controls' own surfaces, and only as far as it does elsewhere.
TEST (BypassablePanel, DimmingKeepsCaptionsReadableInTheTheme)
{
    // The theme is global, so it is saved here and reinstalled at the end.
    const auto saved = theme::current();
    struct Case { juce::uint32 caption, card, controls; float asked; bool raised; };
    // Each case gives the caption, card and control colours, the dimming asked for, and whether
    // the card must raise that dimming to keep contrast.
    const Case cases[] = {
        { 0xff000000, 0xffffffff, 0xffffffff, 0.8f, false },
        { 0xff89a9ad, 0xff051b1e, 0xff051b1e, 0.42f, true },
        // Readable on the card as asked, not on the controls' darker surface: only full opacity does.
        { 0xff000000, 0xffffffff, 0xff404040, 0.8f, true },
    };

    for (const auto& c : cases)
    {
        auto t = theme::builtInDarkTheme();
        t.colours[ColourRole::textMuted] = juce::Colour (c.caption);
        t.colours[ColourRole::surfaceBase] = juce::Colour (c.card);
        t.colours[ColourRole::surfaceOverlay] = juce::Colour (c.controls);
        // Makes the modified dark theme current before the card is built, so the card's dimming is
        // worked out against these colours.
        theme::install (theme::current(), std::move (t));

        widgets::BypassablePanel card ("Filter");
        card.setBackgroundColour (juce::Colour (c.card));
        card.setDisabledAlpha (c.asked);
        // Lowest contrast of the caption drawn at the given alpha over the card and over the
        // control surface. It starts from 21, the highest contrast ratio possible.
        const auto contrastAt = [&c] (float alpha)
        {
            auto weakest = 21.0f;

            for (const auto surface : { juce::Colour (c.card), juce::Colour (c.controls) })
                weakest = std::min (weakest, theme::contrast::contrastRatio (
                                                 theme::contrast::drawnColour (juce::Colour (c.caption).withAlpha (alpha), surface), surface));

            return weakest;
        };

        const auto alpha = card.dimmingNow();
        // Allowing 0.005 for rounding, the dimming counts as raised only when it ends above what
        // was asked.
        EXPECT_EQ (alpha > c.asked + 0.005f, c.raised) << alpha;

        // At full opacity nothing is dimmed, so the contrast check runs only below 1.
        if (alpha < 1.0f)
        {
            EXPECT_GE (contrastAt (alpha), theme::contrast::minimumNonTextContrast) << alpha;
        }

        if (c.raised)
        {
            // A raised level must be the least that works, so 0.02 dimmer must fall below the 3:1
            // minimum.
            EXPECT_LT (contrastAt (alpha - 0.02f), theme::contrast::minimumNonTextContrast) << "no dimmer than needed";
        }
    }

    // install takes the theme by move, so a copy of the saved theme is handed over.
    auto restored = saved;
    theme::install (theme::current(), std::move (restored));
}
