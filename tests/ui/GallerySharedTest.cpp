/*
 * Draws two gallery sheets with the editor's look-and-feel and saves them. The first stacks five
 * page headers with varying titles, subtitles, statuses and action buttons. The second is a grid
 * of stock controls (text buttons, combo boxes, labels and a pop-up menu) across normal, hovered,
 * pressed, toggled and disabled columns. The headers are real components painted through their
 * parent. The controls are drawn by calling the look-and-feel's draw methods straight into a
 * Graphics whose origin and clip are moved to each cell, so no control is ever shown. Each sheet
 * is first filled with the app canvas surface, then checked against its pixel at (2, 2).
 */
#include "ui/LookAndFeel.h"
#include "ui/StyledText.h"
#include "ui/primitives/PageHeader.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Palette.h"
#include "wicker/theme/Theme.h"

#include "support/Gallery.h"

#include <gtest/gtest.h>

// Sheets for review by eye, written to <build>/gallery: page headers in their configurations and
// the stock controls as the editor's look-and-feel draws them. The checks only make sure
// something was drawn and saved.
namespace
{
using namespace lantern::ui;
using primitives::PageHeader;
using wicker::theme::SurfaceRole;

// Draws in chip style and the tertiary text colour, left-aligned and vertically centred in area.
void caption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area)
{
    drawStyledText (g, TextStyle::chip, text, area.toFloat(), palette::textTertiary, juce::Justification::centredLeft);
}

// Checks every pixel of area without skipping and returns true at the first one that differs from
// background.
bool drewSomething (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y) != background)
                return true;

    return false;
}

TEST (GalleryShared, PageHeaders)
{
    LookAndFeel lf;
    juce::Component sheet;
    sheet.setLookAndFeel (&lf);
    // The height is 5 x 76 + 16 = 396: five header rows 76 pixels apart, starting at y 8.
    sheet.setSize (1300, 5 * 76 + 16);

    struct Row
    {
        const char* title;
        const char* subtitle;
        const char* status;
        int actions;
    };

    const Row rows[] = {
        { "Sound", "", "", 0 },
        { "Matrix", "Modulation routes", "3 routes", 0 },
        { "Effects", "Voice and master chain", "2 of 8 on", 2 },
        { "Pattern", "", "16 steps", 3 },
        { "A page title that is far too long to fit beside its subtitle and status", "Subtitle that runs on",
          "Status text that runs on", 1 },
    };

    std::vector<std::unique_ptr<PageHeader>> headers;
    // Owns the action buttons, since each PageHeader::Action receives only a raw pointer to one.
    std::vector<std::unique_ptr<juce::TextButton>> buttons;
    // Names and widths pair by index, and a row with n actions takes the first n of them.
    const char* actionNames[] = { "RANDOM", "CLEAR", "SAVE" };
    const int actionWidths[] = { 112, 88, 96 };

    for (size_t i = 0; i < std::size (rows); ++i)
    {
        const auto& row = rows[i];
        auto header = std::make_unique<PageHeader>();
        header->setTitle (row.title);
        header->setSubtitle (row.subtitle);
        header->setStatus (row.status);

        std::vector<PageHeader::Action> actions;

        for (int a = 0; a < row.actions; ++a)
        {
            buttons.push_back (std::make_unique<juce::TextButton> (actionNames[a]));
            actions.push_back ({ buttons.back().get(), actionWidths[a] });
        }

        // Row 3 has three actions, and the buttons made so far number 0 + 0 + 2 + 3 = 5, so index
        // 3 is its second button, "CLEAR", which is shown toggled.
        if (i == 3)
            buttons[(size_t) buttons.size() - 2]->setToggleState (true, juce::dontSendNotification);

        sheet.addAndMakeVisible (*header);
        // Row i starts at y 8 + 76i. The Matrix row is 30 tall to show a short header, and the
        // others are 60.
        header->setBounds (24, 8 + (int) i * 76, 1252, i == 1 ? 30 : 60);
        header->setActions (std::move (actions));
        headers.push_back (std::move (header));
    }

    juce::Image image (juce::Image::ARGB, sheet.getWidth(), sheet.getHeight(), true);
    {
        juce::Graphics g (image);
        // The canvas is painted first, then the headers on top with the alpha level ignored.
        wicker::theme::paintSurfaceRole (g, image.getBounds().toFloat(), SurfaceRole::appCanvas);
        sheet.paintEntireComponent (g, true);
    }

    sheet.setLookAndFeel (nullptr);

    // Point (2, 2) lies outside every header, which start at x 24 and y 8, so it gives the canvas
    // colour.
    const auto background = image.getPixelAt (2, 2);
    // The region is the left part of the first header, where the "Sound" title is drawn.
    EXPECT_TRUE (drewSomething (image, { 24, 8, 200, 60 }, background));
    EXPECT_TRUE (lantern::test::saveGalleryImage (image, "page-headers.png"));
}

TEST (GalleryShared, LookAndFeelControls)
{
    LookAndFeel lf;
    constexpr int cellW = 120, cellH = 44, gap = 12, left = 150, top = 34;
    // Width is 150 + 5 x 132 = 810. Height is 34 + 6 x 56 + 130 = 500, where the extra 130 holds
    // the 112-pixel menu that starts at row 6.
    juce::Image image (juce::Image::ARGB, left + 5 * (cellW + gap), top + 6 * (cellH + gap) + 130, true);
    juce::Graphics g (image);
    wicker::theme::paintSurfaceRole (g, image.getBounds().toFloat(), SurfaceRole::appCanvas);

    const char* columns[] = { "normal", "hovered", "pressed", "toggled", "disabled" };

    for (int c = 0; c < 5; ++c)
        caption (g, columns[c], { left + c * (cellW + gap), 8, cellW, 18 });

    // Maps a cell to its top-left corner. For example, row 2, column 3 gives (150 + 3 x 132, 34 +
    // 2 x 56) = (546, 146).
    const auto cellAt = [&] (int row, int column) { return juce::Point<int> (left + column * (cellW + gap), top + row * (cellH + gap)); };

    // Text buttons: command, destructive, and a small 16 px one.
    struct ButtonRow
    {
        const char* name;
        const char* variant;
        int height;
    };

    // A null variant leaves the surface property unset, giving the default text button.
    const ButtonRow buttonRows[] = { { "text button", nullptr, 44 },
                                     { "destructive", "destructiveCommand", 44 },
                                     { "16 px button", nullptr, 16 } };

    for (int r = 0; r < 3; ++r)
    {
        caption (g, buttonRows[r].name, { 8, cellAt (r, 0).y, left - 16, cellH });

        for (int c = 0; c < 5; ++c)
        {
            juce::TextButton button (r == 1 ? "DELETE" : "SAVE AS");
            button.setSize (cellW, buttonRows[r].height);

            if (buttonRows[r].variant != nullptr)
                button.getProperties().set ("lantern.surfaceVariant", buttonRows[r].variant);

            // Column 3 is toggled and column 4 disabled. Hover and press are not button state
            // here; they reach the draw calls as the c == 1 and c == 2 flags.
            button.setToggleState (c == 3, juce::dontSendNotification);
            button.setEnabled (c != 4);

            juce::Graphics::ScopedSaveState state (g);
            // Centres the button vertically in its cell: the 16-pixel button is offset by (44 -
            // 16) / 2 = 14.
            g.setOrigin (cellAt (r, c) + juce::Point<int> (0, (cellH - buttonRows[r].height) / 2));
            g.reduceClipRegion (button.getLocalBounds());
            lf.drawButtonBackground (g, button, {}, c == 1, c == 2);
            lf.drawButtonText (g, button, c == 1, c == 2);
        }
    }

    // Combo boxes, normal and compact, with their text labels placed by the look-and-feel.
    for (int r = 3; r < 5; ++r)
    {
        const auto compact = r == 4;
        caption (g, compact ? "compact combo" : "combo box", { 8, cellAt (r, 0).y, left - 16, cellH });

        for (int c = 0; c < 5; ++c)
        {
            // The toggled column stays empty for combo boxes.
            if (c == 3)
                continue;

            juce::ComboBox box;
            box.setLookAndFeel (&lf);
            box.setSize (compact ? 96 : cellW, compact ? 28 : cellH);
            box.getProperties().set ("wicker.compactChoice", compact);
            box.addItem ("Ladder", 1);
            box.setSelectedId (1, juce::dontSendNotification);
            box.setEnabled (c != 4);
            // Called after the size and look-and-feel are set, so the box lays out its label
            // child, which the loop below draws at its own position.
            box.resized();

            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (cellAt (r, c) + juce::Point<int> (0, (cellH - box.getHeight()) / 2));
            g.reduceClipRegion (box.getLocalBounds());
            // Only column 2 passes isButtonDown. No hover flag is passed, so the hovered column
            // draws like the normal one.
            lf.drawComboBox (g, box.getWidth(), box.getHeight(), c == 2, 0, 0, box.getWidth(), box.getHeight(), box);

            for (auto* child : box.getChildren())
                if (auto* text = dynamic_cast<juce::Label*> (child))
                {
                    juce::Graphics::ScopedSaveState inner (g);
                    g.setOrigin (text->getPosition());
                    g.reduceClipRegion (text->getLocalBounds());
                    lf.drawLabel (g, *text);
                }

            box.setLookAndFeel (nullptr);
        }
    }

    // Labels: plain, with a background and outline, disabled.
    {
        const auto y = cellAt (5, 0).y;
        caption (g, "labels", { 8, y, left - 16, cellH });

        for (int c = 0; c < 3; ++c)
        {
            // Only three columns are drawn: plain, with background and outline, and disabled.
            juce::Label label ("l", c == 2 ? "Disabled" : "Cutoff 1.2 kHz");
            label.setSize (cellW, cellH);
            label.setFont (fontForStyle (TextStyle::value));
            label.setColour (juce::Label::textColourId, palette::textPrimary);

            if (c == 1)
            {
                label.setColour (juce::Label::backgroundColourId, palette::bgSurface2);
                label.setColour (juce::Label::outlineColourId, palette::borderHair);
            }

            label.setEnabled (c != 2);

            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (cellAt (5, c));
            g.reduceClipRegion (label.getLocalBounds());
            lf.drawLabel (g, label);
        }
    }

    // A pop-up menu as the look-and-feel draws it: V4's colours, the body text style.
    {
        const auto origin = cellAt (6, 0);
        caption (g, "popup menu", { 8, origin.y, left - 16, cellH });
        // 220 pixels wide and 4 x 26 + 8 = 112 tall, leaving 4 pixels above and below the items.
        const juce::Rectangle<int> menu (origin.x, origin.y, 220, 4 * 26 + 8);

        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (menu.getPosition());
        g.reduceClipRegion (0, 0, menu.getWidth(), menu.getHeight());
        lf.drawPopupMenuBackground (g, menu.getWidth(), menu.getHeight());

        const char* items[] = { "Load preset...", "Save preset", "Init sound", "Import theme..." };

        // The flags are: not a separator, active except "Init sound", highlighted for "Save
        // preset", and ticked for "Load preset...", which alone gets the shortcut text. There is
        // no sub-menu, icon or text colour.
        for (int i = 0; i < 4; ++i)
            lf.drawPopupMenuItem (g, { 0, 4 + i * 26, menu.getWidth(), 26 }, false, i != 2, i == 1, i == 0, false,
                                  items[i], i == 0 ? "Ctrl+O" : "", nullptr, nullptr);
    }

    const auto background = image.getPixelAt (2, 2);
    // Covers the normal text button cell at the grid's top-left.
    EXPECT_TRUE (drewSomething (image, { left, top, cellW, cellH }, background));
    // Covers the top 60 pixels of the pop-up menu.
    EXPECT_TRUE (drewSomething (image, { left, cellAt (6, 0).y, 220, 60 }, background));
    EXPECT_TRUE (lantern::test::saveGalleryImage (image, "look-and-feel.png"));
}
} // namespace
