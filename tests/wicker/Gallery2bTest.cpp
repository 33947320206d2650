/*
 * Renders dialogs, toasts, the preset navigator and SVG icon painters into images, checks each
 * against its own top-left pixel with hasInk, and lays them out with captions on a CaptionedSheet
 * that save writes as a PNG. Dialogs are opened over a striped Backdrop, settled by pumping
 * messages and cancelling animations, snapshotted, then dismissed before the backdrop goes. Toasts
 * need a parent on the desktop and a test clock, which is moved to the end of the fade before the
 * snapshot. Navigator cells are built, varied and snapshotted one at a time, and button states are
 * painted straight into images.
 */
#include "wicker/MessagePump.h"
#include "wicker/theme/Theme.h"
#include "wicker/typography/Typography.h"
#include "wicker/widgets/Dialogs.h"
#include "wicker/widgets/FloatingPanel.h"
#include "wicker/widgets/PresetNavigator.h"
#include "wicker/widgets/SvgIcon.h"
#include "wicker/widgets/Toast.h"

#include "support/Gallery.h"
#include "support/IgnoreXErrors.h"

#include <gtest/gtest.h>

// Sheets for review by eye, written to <build>/gallery: the dialogs, toasts, preset navigator and
// icon painter in their main states. The checks only make sure something was drawn and saved.
namespace
{
using namespace wicker::widgets;
using wicker::theme::ColourRole;

// Forwards to the shared gallery saver and passes on its success flag, which each test checks.
bool save (const juce::Image& image, const juce::String& name) { return lantern::test::saveGalleryImage (image, name); }

// Reads the current theme each call, so colours follow whatever theme is active at that moment.
juce::Colour sheetRole (ColourRole r)
{
    return wicker::theme::current().colour (r);
}

// A sheet in the theme's base colour with a caption over each cell.
struct CaptionedSheet
{
    // image is declared before g, so member initialisation builds the image first and the Graphics
    // then draws into an existing image; swapping the two members would break this.
    CaptionedSheet (int width, int height) : image (juce::Image::ARGB, width, height, true), g (image)
    {
        g.fillAll (sheetRole (ColourRole::surfaceBase));
    }

    // The caption takes an 18 px strip as wide as the cell at y, and the cell goes 20 px lower, so
    // each placed cell uses its height plus 20.
    void place (const juce::Image& cell, int x, int y, const juce::String& caption)
    {
        wicker::typography::drawText (g, wicker::typography::TextStyle::label, caption, { x, y, cell.getWidth(), 18 },
                                      sheetRole (ColourRole::textMuted), juce::Justification::centredLeft);
        g.drawImageAt (cell, x, y + 20);
    }

    juce::Image image;
    juce::Graphics g;
};

// Samples every third pixel in each direction against the top-left one and stops at the first
// difference, so marks that fall between sample points are not seen.
bool hasInk (const juce::Image& image)
{
    const auto base = image.getPixelAt (0, 0);

    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            if (image.getPixelAt (x, y) != base)
                return true;

    return false;
}

// A stand-in for the controls a dialog covers, so the scrim shows against something.
struct Backdrop : juce::Component
{
    // Fills the panel colour, then draws 20 px accent stripes every 40 px, e.g. at x = 0, 40, 80,
    // so a scrim over it darkens both colours.
    void paint (juce::Graphics& g) override
    {
        g.fillAll (sheetRole (ColourRole::surfacePanel));
        g.setColour (sheetRole (ColourRole::accentPrimary));
        for (int x = 0; x < getWidth(); x += 40)
            g.fillRect (x, 0, 20, getHeight());
    }
};

juce::Image snapshotWithDialog (const std::function<void (juce::Component&)>& show)
{
    Backdrop parent;
    parent.setSize (560, 300);
    // show adds the dialog to parent.
    show (parent);
    // Shown as they stand when the entry animation is over, however late the animator would run.
    lantern::test::pumpMessages (5);
    // Passing true moves animated components straight to their final positions, so the snapshot
    // shows the settled dialog.
    juce::Desktop::getInstance().getAnimator().cancelAllAnimations (true);
    auto image = parent.createComponentSnapshot (parent.getLocalBounds(), true, 1.0f);

    // At most four passes dismiss any FloatingPanel found as the first child of parent's first
    // child, before the local backdrop is destroyed on return.
    for (int i = 0; i < 4; ++i)
        if (auto* owner = parent.getNumChildComponents() > 0 ? parent.getChildComponent (0) : nullptr)
            if (auto* panel = dynamic_cast<FloatingPanel*> (owner->getChildComponent (0)))
                panel->dismiss();

    return image;
}

TEST (Gallery2b, Dialogs)
{
    CaptionedSheet sheet (1160, 680);

    // Each factory returns a show function that keeps its argument by value, so it stays usable
    // after the loop below copies it into the table.
    const auto prompt = [] (const juce::String& initial)
    {
        return [initial] (juce::Component& parent)
        {
            NamePromptDialog::show (parent, { "Save preset", "Name your preset", initial, "Save", "Cancel", "Save preset dialog" }, {}, {});
        };
    };

    const auto confirm = [] (int destructive)
    {
        return [destructive] (juce::Component& parent)
        {
            ConfirmDialog::show (parent, { "Clear pattern?", "This removes every note in the current pattern.", "Clear", "Cancel", destructive }, {}, {});
        };
    };

    const struct
    {
        const char* caption;
        std::function<void (juce::Component&)> show;
    } cells[] = {
        { "name prompt", prompt ("Glass Bass") },
        { "name prompt, empty: Save disabled", prompt ("") },
        { "confirm", confirm (0) },
        { "confirm, destructive", confirm (1) },
    };

    // Two columns at x 16 and 592 and two rows at y 8 and 344: i = 3 gives (592, 344), and its 300
    // px image plus the 20 px caption ends at 664, inside the 680 px sheet.
    for (int i = 0; i < 4; ++i)
    {
        const auto image = snapshotWithDialog (cells[i].show);
        EXPECT_TRUE (hasInk (image)) << cells[i].caption;
        sheet.place (image, 16 + (i % 2) * 576, 8 + (i / 2) * 336, cells[i].caption);
    }

    EXPECT_TRUE (save (sheet.image, "dialogs.png"));
}

TEST (Gallery2b, Toasts)
{
    // On the desktop: a toast's time, and so its fade-in, starts once it is on screen.
    lantern::test::ignoreXErrors();
    juce::Component parent;
    parent.setSize (520, 300);
    parent.addToDesktop (0);
    parent.setVisible (true);

    const struct
    {
        const char* text;
        Toast::Tone tone;
    } toasts[] = {
        { "Preset saved", Toast::Tone::neutral },
        { "LFO 1 now modulates Filter Cutoff", Toast::Tone::success },
        { "Matrix is full. Clear a route before adding another.", Toast::Tone::warning },
        { "The preset file could not be read.", Toast::Tone::error },
    };

    // Shown on a clock that stands still once their fade-in is over.
    double now = 0.0;
    // Each toast gets a 5000 duration and a clock that reads now by reference, so moving now moves
    // every toast's time at once.
    for (const auto& t : toasts)
        Toast::show (parent, t.text, t.tone, 5000, [&now] { return now; });

    // With the clock at the end of the fade, advance makes each toast work out its state at that
    // moment.
    now = Toast::fadeMs;
    for (auto* child : parent.getChildren())
        dynamic_cast<Toast&> (*child).advance();

    CaptionedSheet sheet (560, 340);
    const auto image = parent.createComponentSnapshot (parent.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (hasInk (image));
    sheet.place (image, 20, 8, "four tones, newest at the bottom");
    EXPECT_TRUE (save (sheet.image, "toasts.png"));

    // deleteAllChildren deletes the toasts themselves, and the parent then leaves the desktop
    // before it is destroyed.
    parent.deleteAllChildren();
    parent.removeFromDesktop();
}

TEST (Gallery2b, PresetNavigator)
{
    CaptionedSheet sheet (900, 420);

    // Every cell starts from the same 44 px high navigator, 420 wide unless given, named "Glass
    // Bass" at position 3 of 12; setUp then applies the variation and only the snapshot is kept.
    const auto navigatorCell = [] (const std::function<void (PresetNavigator&)>& setUp, int width = 420)
    {
        PresetNavigator navigator;
        navigator.setSize (width, 44);
        navigator.setPresetName ("Glass Bass");
        navigator.setPosition (3, 12);
        setUp (navigator);
        return navigator.createComponentSnapshot (navigator.getLocalBounds(), true, 1.0f);
    };

    const struct
    {
        const char* caption;
        juce::Image image;
    } cells[] = {
        { "idle", navigatorCell ([] (PresetNavigator&) {}) },
        { "name hovered", navigatorCell ([] (PresetNavigator& n)
          {
              const auto now = juce::Time::getCurrentTime();
              const juce::Point<float> p (150.0f, 22.0f);
              // A hand-built move event at (150, 22) with no buttons, pressure 0 and click count
              // 0, delivered straight to the navigator.
              n.mouseMove ({ juce::Desktop::getInstance().getMainMouseSource(), p, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &n, &n, now, p, now, 0, false });
          }) },
        { "renaming", navigatorCell ([] (PresetNavigator& n)
          {
              const auto now = juce::Time::getCurrentTime();
              const juce::Point<float> p (150.0f, 22.0f);
              // Unlike the move, this event carries the left button, pressure 1 and click count 1.
              n.mouseDown ({ juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                             1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &n, &n, now, p, now, 1, false });
          }) },
        { "100 / 128, long name", navigatorCell ([] (PresetNavigator& n)
          {
              n.setPresetName ("A Rather Long Preset Name That Will Not Fit");
              n.setPosition (100, 128);
          }) },
        { "buttons disabled", navigatorCell ([] (PresetNavigator& n)
          {
              n.getPreviousButton().setEnabled (false);
              n.getNextButton().setEnabled (false);
              n.getBrowseButton().setEnabled (false);
          }) },
        { "300 px wide", navigatorCell ([] (PresetNavigator&) {}, 300) },
    };

    for (int i = 0; i < 6; ++i)
    {
        EXPECT_TRUE (hasInk (cells[i].image)) << cells[i].caption;
        // Two columns at x 16 and 456 and rows 72 px apart: 44 px of navigator, a 20 px caption
        // offset and an 8 px gap, so cell 5 lands at (456, 152).
        sheet.place (cells[i].image, 16 + (i % 2) * 440, 8 + (i / 2) * 72, cells[i].caption);
    }

    // Button states painted directly: normal, hovered, pressed.
    PresetNavigator navigator;
    const char* states[] = { "normal", "hovered", "pressed" };

    for (int s = 0; s < 3; ++s)
    {
        juce::Image cell (juce::Image::ARGB, 200, 44, true);
        juce::Graphics g (cell);
        auto& previous = navigator.getPreviousButton();
        auto& browse = navigator.getBrowseButton();

        {
            // The saved state is restored after the arrow paints, so nothing it changes on g
            // reaches the browse button, which is then drawn 60 px to the right.
            juce::Graphics::ScopedSaveState state (g);
            // The two flags are highlighted and down: s = 1 gives the hovered look, s = 2 the
            // pressed one.
            previous.paintButton (g, s == 1, s == 2);
        }

        g.setOrigin (60, 0);
        browse.paintButton (g, s == 1, s == 2);
        sheet.place (cell, 16 + s * 220, 240, juce::String ("arrow and browse, ") + states[s]);
    }

    EXPECT_TRUE (save (sheet.image, "navigator.png"));
}

TEST (Gallery2b, Icons)
{
    // A play triangle over a ring, all in the white the painters replace, and one green square
    // that keeps its own colour.
    constexpr const char* playIcon = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">
        <circle cx="12" cy="12" r="10" fill="none" stroke="#ffffff" stroke-width="2"/>
        <path d="M10 7 L17 12 L10 17 Z" fill="#ffffff"/></svg>)";
    constexpr const char* greenSquare = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">
        <rect x="2" y="2" width="12" height="12" fill="#00c060"/></svg>)";

    // Two icons, loaded on request by index from the SVG text; text that fails to parse gives a
    // null drawable.
    wicker::svg_icon::IconSet icons (2, [&] (int index)
    {
        auto xml = juce::parseXML (index == 0 ? playIcon : greenSquare);
        return xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;
    });

    CaptionedSheet sheet (560, 180);
    juce::Image cell (juce::Image::ARGB, 520, 110, true);
    {
        // The Graphics lives in this block, so it is gone before hasInk reads the cell.
        juce::Graphics g (cell);
        const ColourRole colours[] = { ColourRole::textPrimary, ColourRole::textMuted, ColourRole::accentPrimary, ColourRole::semanticError };
        const int sizes[] = { 12, 16, 24, 32 };

        for (int i = 0; i < 4; ++i)
        {
            // Four 44 px tiles at x 0, 60, 120 and 180, each holding the icon painted at the next
            // size and colour role.
            const juce::Rectangle<float> area ((float) (i * 60), 0.0f, 44.0f, 44.0f);
            g.setColour (sheetRole (ColourRole::surfaceRaised));
            g.fillRect (area);
            icons.painter (0, sizes[i]) (g, area, sheetRole (colours[i]));
        }

        g.setColour (sheetRole (ColourRole::surfaceRaised));
        g.fillRect (260.0f, 0.0f, 24.0f, 44.0f);
        icons.painter (0, 16) (g, { 260.0f, 0.0f, 24.0f, 44.0f }, sheetRole (ColourRole::textPrimary));

        icons.draw (g, 0, { 320.0f, 0.0f, 88.0f, 88.0f }, sheetRole (ColourRole::accentDisplay), 8.0f);
        icons.draw (g, 1, { 420.0f, 0.0f, 44.0f, 44.0f }, sheetRole (ColourRole::textPrimary), 0.0f);
    }

    EXPECT_TRUE (hasInk (cell));
    sheet.place (cell, 20, 8, "sizes 12-32 in 44 px; 16 in 24 x 44; drawn with inset 8; own colours kept");
    EXPECT_TRUE (save (sheet.image, "icons.png"));
}
} // namespace
