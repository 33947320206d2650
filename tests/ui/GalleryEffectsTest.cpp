#include "support/Gallery.h"
#include "support/ProcessorHarness.h"
#include "ThemeStateGuard.h"

#include "ui/LookAndFeel.h"
#include "ui/matrix/RoutingRegistry.h"
#include "ui/theme/BuiltInThemes.h"
#include "ui/theme/ThemePublishing.h"
#include "ui/widgets/effects/FxPage.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

// The Effects page painted for review by eye into <build>/gallery, in the default dark theme and one
// light theme, with some effects on and some off so that both the lit and the dimmed cards show.
namespace
{
using lantern::test::ProcessorHarness;
using lantern::ui::widgets::FxPage;

class GalleryEffects : public testing::Test
{
protected:
    void SetUp() override { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    juce::Image paintPage()
    {
        lantern::ui::matrix::RoutingRegistry routing;
        ProcessorHarness harness;

        for (const auto* id : { "modFxEnable", "postEqEnable", "delayEnable", "reverbEnable" })
            harness.setParameter (id, 1.0f);

        FxPage page (harness.processor, routing);
        page.setSize (1332, FxPage::headerHeight + 8 + 2 * FxPage::rackHeight + 16);
        return page.createComponentSnapshot (page.getLocalBounds(), true, 1.0f);
    }

    lantern::test::ThemeStateGuard themeState;
    lantern::ui::LookAndFeel lookAndFeel;
};

TEST_F (GalleryEffects, PaintsTheEffectsPage)
{
    struct Sheet
    {
        const char* themeId;
        bool dark;
        const char* file;
    };

    for (const auto& sheet : { Sheet { "dark", true, "effects-page.png" }, Sheet { "candyShell", false, "effects-page-light.png" } })
    {
        ASSERT_TRUE (lantern::ui::applyBuiltInTheme (sheet.themeId, sheet.dark)) << sheet.themeId;
        lantern::ui::publishPalette();
        const auto image = paintPage();
        ASSERT_EQ (image.getWidth(), 1332);
        ASSERT_EQ (image.getHeight(), 640);

        // Something besides the page background was drawn: knob arcs, texts, frames.
        std::set<juce::uint32> colours;
        for (int y = 0; y < image.getHeight(); y += 7)
            for (int x = 0; x < image.getWidth(); x += 7)
                colours.insert (image.getPixelAt (x, y).getARGB());
        EXPECT_GT (colours.size(), 20u);

        EXPECT_TRUE (lantern::test::saveGalleryImage (image, sheet.file));
    }
}
} // namespace
