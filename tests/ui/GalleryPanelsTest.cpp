/*
 * Paints the settings panel and the help panel in a dark and a light built-in theme, placing five
 * snapshots per theme on a gallery sheet: the settings panel at its top and scrolled to its end,
 * and the help panel on three pages. Each pass applies and publishes the theme before building
 * both panels with a local look-and-feel. Every snapshot must differ somewhere from its top-left
 * pixel.
 */
#include "ui/LearningCatalogue.h"
#include "ui/LookAndFeel.h"
#include "ui/theme/BuiltInThemes.h"
#include "ui/theme/ThemeApplication.h"
#include "ui/theme/ThemePublishing.h"
#include "ui/widgets/shared/HelpPanel.h"
#include "ui/widgets/shared/SettingsPanel.h"

#include "support/Gallery.h"
#include "support/ScratchHome.h"

#include "ThemeStateGuard.h"

#include <gtest/gtest.h>

// Sheets for review by eye, written to <build>/gallery: the settings panel (top of its body and
// scrolled to the end) and the help panel for three pages, once per appearance. The checks only
// make sure something was drawn and saved.
namespace
{
using namespace lantern::ui;

juce::Image snapshot (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

// Looks only at direct children and returns the first Viewport, or nullptr.
juce::Viewport* viewportOf (juce::Component& panel)
{
    for (auto* child : panel.getChildren())
        if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
            return viewport;

    return nullptr;
}

TEST (GalleryPanels, SettingsAndHelpInDarkAndLight)
{
    const lantern::test::ScratchHome home;
    const lantern::test::ThemeStateGuard themeState;
    const lantern::learning::Catalogue catalogue;

    const struct
    {
        const char* theme;
        bool dark;
        const char* file;
    } sheets[] = { { "dark", true, "panels-dark.png" }, { "candyShell", false, "panels-candy-light.png" } };

    for (const auto& sheetSpec : sheets)
    {
        ASSERT_TRUE (applyBuiltInTheme (sheetSpec.theme, sheetSpec.dark));
        publishPalette();

        // Declared before both panels, so it is destroyed after them. The panels still detach from
        // it explicitly at the end of the pass.
        LookAndFeel lf;
        widgets::SettingsPanel settings;
        settings.setLookAndFeel (&lf);
        settings.setSize (420, 708);
        settings.setDisplayScale (1.0f);
        settings.setTooltipsShown (true);
        settings.setAppearanceMode (sheetSpec.dark ? "dark" : "light");
        settings.setThemeName (sheetSpec.theme);
        // Applied after the panel's state is set, so the theme reaches its configured children.
        applyThemeToTree (settings);

        widgets::HelpPanel help (catalogue);
        help.setLookAndFeel (&lf);
        help.setSize (420, 708);

        // Each cell is the 420x708 panel plus 20 pixels of width and 32 of height.
        lantern::test::GallerySheet sheet (5, 440, 740);
        std::vector<juce::Image> images;

        images.push_back (snapshot (settings));
        auto* viewport = viewportOf (settings);
        ASSERT_NE (viewport, nullptr);
        // 10000 is far past the content. JUCE's Viewport limits the position to the furthest
        // scroll, so the second snapshot shows the end.
        viewport->setViewPosition (0, 10000);
        images.push_back (snapshot (settings));

        for (const int page : { 0, 2, 4 })
        {
            help.setPage (page);
            images.push_back (snapshot (help));
        }

        // The captions follow the push order: the two settings images, then help pages 0, 2 and 4.
        const char* captions[] = { "settings", "settings, scrolled to the end", "help: Sound", "help: Pattern",
                                   "help: Matrix" };

        for (size_t i = 0; i < images.size(); ++i)
        {
            bool drawn = false;

            // Samples every seventh pixel and stops at the first one that differs from the
            // top-left pixel.
            for (int y = 0; y < images[i].getHeight() && ! drawn; y += 7)
                for (int x = 0; x < images[i].getWidth() && ! drawn; x += 7)
                    drawn = images[i].getPixelAt (x, y) != images[i].getPixelAt (0, 0);

            EXPECT_TRUE (drawn) << captions[i];
            sheet.add (images[i], captions[i]);
        }

        EXPECT_TRUE (sheet.write (sheetSpec.file).existsAsFile()) << sheetSpec.file;

        settings.setLookAndFeel (nullptr);
        help.setLookAndFeel (nullptr);
    }
}
} // namespace
