/*
 * Paints the Matrix page inside a backdrop filled with the editor's ground colour: once with every
 * slot's mode and curve cleared, and once with a mix of routes and a selected slot. It also paints
 * the four macro target rows on the same backdrop. Each image must contain a pixel that differs
 * from its top-left corner, and each is saved as a PNG in the build's gallery folder. The fixture
 * adds the routing registry the page needs to MatrixFixture's processor and its set and route
 * helpers. paintPage builds a fresh page on each call.
 */
#include "ui/RoutingTestSupport.h"
#include "ui/matrix/RoutingRegistry.h"
#include "ui/theme/Palette.h"
#include "ui/widgets/perform/MacroRow.h"
#include "ui/widgets/matrix/MatrixPage.h"
#include "wicker/MessagePump.h"

#include <gtest/gtest.h>

// Sheets for review by eye, written to <build>/gallery: the Matrix page at its workspace size with
// active, partial and empty slots, the same page with no routes, and the four macro target rows.
// The checks only make sure something was drawn and saved.
namespace
{
using lantern::ui::matrix::RoutingRegistry;

// Creates the gallery folder if needed and deletes any earlier file first, because
// FileOutputStream appends to an existing file instead of replacing it. Returns false if the
// stream fails to open or PNG writing fails.
bool save (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File (LANTERN_BUILD_DIR).getChildFile ("gallery");
    folder.createDirectory();
    const auto file = folder.getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

// The editor's ground behind a page, which paints no background of its own.
struct Backdrop : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (lantern::ui::palette::bgGround); }
};

// Compares every third pixel in each direction with the top-left one and returns true at the first
// difference, so a single-colour image gives false.
bool hasInk (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const auto first = data.getPixelColour (0, 0);

    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            if (data.getPixelColour (x, y) != first)
                return true;

    return false;
}

class GalleryMatrix : public lantern::test::MatrixFixture
{
public:

    juce::Image paintPage (int selectedSlot)
    {
        Backdrop backdrop;
        // The backdrop is 48 pixels larger each way, which leaves the 24-pixel margin the page is
        // placed with below.
        backdrop.setSize (1284 + 48, 688 + 48);
        lantern::ui::widgets::MatrixPage page (processor, registry);
        backdrop.addAndMakeVisible (page);
        page.setBounds (24, 24, 1284, 688);
        // The slot is selected after the page exists, and messages are pumped before the snapshot
        // so the page can react to the selection.
        registry.setSelectedSlot (selectedSlot);
        lantern::test::pumpMessages (10);
        return backdrop.createComponentSnapshot (backdrop.getLocalBounds(), true, 1.0f);
    }

    RoutingRegistry registry;
};

TEST_F (GalleryMatrix, PaintsThePageWithRoutesAndEmpty)
{
    // Clears mode and curve on all eight slots, so the first render shows the page without
    // content.
    for (int s = 1; s <= 8; ++s)
    {
        set ("matrix" + juce::String (s) + "Mode", 0.0f);
        set ("matrix" + juce::String (s) + "Curve", 0.0f);
    }

    const auto empty = paintPage (1);
    ASSERT_TRUE (hasInk (empty));
    EXPECT_TRUE (save (empty, "matrix_page_empty.png"));

    route (1, lantern::test::lfo1, 1, lantern::test::cutoffDestination, 0.35f);
    route (2, lantern::test::velocity, 1, lantern::test::driveDestination, -0.8f);
    set ("matrix2Mode", 2.0f);
    set ("matrix2Curve", 1.0f);
    route (5, 13, 1, 14, 0.0f);   // macro 1 onto resonance, depth still 0: partial
    set ("matrix7Mode", 3.0f);    // content without a route

    // Selects slot 2, the velocity route that was given mode 2 and curve 1 just above.
    const auto routed = paintPage (2);
    ASSERT_TRUE (hasInk (routed));
    EXPECT_TRUE (save (routed, "matrix_page.png"));
}

TEST_F (GalleryMatrix, PaintsTheMacroTargetRows)
{
    // Zeroes the depth of all 4 x 8 macro targets, so only the targets set below are active.
    for (int m = 1; m <= 4; ++m)
        for (int t = 1; t <= 8; ++t)
            set ("macro" + juce::String (m) + "Target" + juce::String (t) + "Depth", 0.0f);

    set ("macro1Target1Dest", (float) lantern::test::cutoffDestination);
    set ("macro1Target1Depth", 0.6f);
    set ("macro1Target2Dest", (float) lantern::test::driveDestination);
    set ("macro1Target2Depth", -0.4f);
    set ("macro3Target4Dest", 14.0f);
    set ("macro3Target4Depth", 1.0f);
    processor.setMacroName (0, "Brightness");

    Backdrop backdrop;
    // Width is 704 plus 16 on each side. Height is 296 = 4 x 60 rows + 3 x 8 gaps + 32, matching
    // rows placed every 68 pixels (60 + 8) from y 16.
    backdrop.setSize (704 + 32, 4 * 60 + 3 * 8 + 32);
    std::vector<std::unique_ptr<lantern::ui::widgets::MacroRow>> rows;

    for (int m = 0; m < 4; ++m)
    {
        rows.push_back (std::make_unique<lantern::ui::widgets::MacroRow> (processor, m));
        backdrop.addAndMakeVisible (*rows.back());
        rows.back()->setBounds (16, 16 + m * 68, 704, 60);
    }

    const auto image = backdrop.createComponentSnapshot (backdrop.getLocalBounds(), true, 1.0f);
    ASSERT_TRUE (hasInk (image));
    EXPECT_TRUE (save (image, "macro_target_rows.png"));
}
} // namespace
