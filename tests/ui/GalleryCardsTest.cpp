/*
 * Paints the Sound page's link bar and its sub, noise, drive and LFO cards, laid out in columns on
 * a plain component, once with lively parameter values and once with quiet ones, for a dark and a
 * light built-in theme. For each theme, the two renders are stacked into one image, checked for
 * colour variety and saved to the gallery. Each paintCards call builds its own processor harness,
 * routing registry and cards, so the two states share no widget state. The fixture makes its
 * look-and-feel the JUCE default for the test's duration.
 */
#include "support/Gallery.h"
#include "support/ProcessorHarness.h"
#include "ThemeStateGuard.h"
#include "wicker/WidgetTestHost.h"

#include "ui/LookAndFeel.h"
#include "ui/matrix/RoutingRegistry.h"
#include "ui/theme/BuiltInThemes.h"
#include "ui/theme/ThemePublishing.h"
#include "ui/widgets/sound/DetuneBar.h"
#include "ui/widgets/sound/DriveCard.h"
#include "ui/widgets/sound/LfoCard.h"
#include "ui/widgets/sound/NoiseCard.h"
#include "ui/widgets/sound/SubCard.h"

#include <gtest/gtest.h>

#include <set>

// The link bar, sub, noise, drive and LFO cards painted for review by eye into <build>/gallery,
// in the dark theme and one light theme: once in a lively state (drive on, noise audible, the
// edit link, a synced LFO) and once as the init sound leaves them (drive off, sources at the floor).
namespace
{
using lantern::test::ProcessorHarness;

// Sets its own lookAndFeel as the JUCE default in SetUp and clears the default in TearDown, so the
// default no longer points at the member once the fixture is destroyed.
class GalleryCards : public testing::Test
{
protected:
    void SetUp() override { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    // Sets each listed parameter to its lively or quiet value, builds the five cards against that
    // processor, pumps messages, places the cards in columns and returns the rendered gallery
    // sheet. Because the harness, registry and cards are locals, each call starts from a fresh
    // processor.
    juce::Image paintCards (bool lively)
    {
        lantern::ui::matrix::RoutingRegistry routing;
        ProcessorHarness harness;

        struct Setting
        {
            const char* id;
            float lively, quiet;
        };

        // Each entry pairs a parameter id with its value for the lively sheet and for the quiet
        // sheet. The values are passed to setParameter exactly as written.
        const Setting settings[] = {
            { "oscRelation", 1.0f, 0.0f },    { "osc2Detune", 7.0f, 0.0f },   { "oscDrift", 0.3f, 0.0f },
            { "osc2PhaseOffset", 90.0f, 0.0f }, { "stereoWidth", 0.6f, 0.0f }, { "mode", 1.0f, 0.0f },
            { "subMode", 1.0f, 0.0f },        { "subWave", 5.0f, 0.0f },      { "subLevel", -12.0f, -120.0f },
            { "noiseColour", 1.0f, 0.0f },    { "noiseLevel", -18.0f, -90.0f }, { "driveMix", 1.0f, 0.0f },
            { "drive", 14.0f, 6.0f },         { "driveMode", 2.0f, 0.0f },    { "lfo1Sync", 1.0f, 0.0f },
            { "lfo1Rate", 2.0f, 1.0f },       { "lfo1Depth", 0.7f, 0.0f },    { "lfo1Shape", 3.0f, 0.0f },
        };

        for (const auto& s : settings)
            harness.setParameter (s.id, lively ? s.lively : s.quiet);

        auto& state = harness.processor.getValueTreeState();
        // The cards are built after every parameter is set, so they are created against the chosen
        // values.
        lantern::ui::widgets::DetuneBar link (harness.processor, routing);
        lantern::ui::widgets::SubCard sub (harness.processor, routing);
        lantern::ui::widgets::NoiseCard noise (harness.processor, routing);
        lantern::ui::widgets::DriveCard drive (state, harness.processor, routing);
        lantern::ui::widgets::LfoCard lfo (state, harness.processor, routing);

        // Let the cards' listeners catch up with the settings.
        wicker::widget_test::pump();

        link.setSize (204, 312);
        sub.setSize (204, 150);
        noise.setSize (204, 150);
        drive.setSize (204, 312);
        lfo.setSize (204, 312);

        // Columns as on the Sound page: link bar, sub over noise, drive, LFO.
        juce::Component page;
        // 4 * 216 + 12 = 876 gives four 216-pixel column steps (a 204-pixel card plus 12 of
        // spacing) and a 12-pixel right margin: the LFO card at x 660 ends at 864. The height is
        // 336 = 12 + 312 + 12. Noise sits at 174 = 12 + 150 + 12, under sub.
        page.setSize (4 * 216 + 12, 336);
        page.addAndMakeVisible (link);
        page.addAndMakeVisible (sub);
        page.addAndMakeVisible (noise);
        page.addAndMakeVisible (drive);
        page.addAndMakeVisible (lfo);
        link.setTopLeftPosition (12, 12);
        sub.setTopLeftPosition (228, 12);
        noise.setTopLeftPosition (228, 174);
        drive.setTopLeftPosition (444, 12);
        lfo.setTopLeftPosition (660, 12);

        // The sheet cell is the page size plus 8 pixels of width and 24 of height.
        lantern::test::GallerySheet sheet (1, page.getWidth() + 8, page.getHeight() + 24);
        sheet.add (page, lively ? "link bar, sub, noise, drive, LFO: edit link, drive on, synced LFO"
                                : "init: drive off, sub and noise at the floor, LFO depth 0");
        return sheet.render();
    }

    lantern::test::ThemeStateGuard themeState;
    lantern::ui::LookAndFeel lookAndFeel;
};

TEST_F (GalleryCards, PaintsTheSoundPageCards)
{
    struct Sheet
    {
        const char* themeId;
        bool dark;
        const char* file;
    };

    for (const auto& sheet : { Sheet { "dark", true, "sound-cards.png" }, Sheet { "candyShell", false, "sound-cards-light.png" } })
    {
        // The theme must apply; publishPalette runs after it and before any card is built in
        // paintCards.
        ASSERT_TRUE (lantern::ui::applyBuiltInTheme (sheet.themeId, sheet.dark)) << sheet.themeId;
        lantern::ui::publishPalette();

        const auto lively = paintCards (true);
        const auto quiet = paintCards (false);

        // Lively goes on top and quiet below. Both renders come from a page of the same size, so
        // the lively width serves for both.
        juce::Image image (juce::Image::ARGB, lively.getWidth(), lively.getHeight() + quiet.getHeight(), true);
        {
            juce::Graphics g (image);
            g.drawImageAt (lively, 0, 0);
            g.drawImageAt (quiet, 0, lively.getHeight());
        }

        // Samples every fifth pixel in both directions across both halves and requires more than
        // 20 distinct colours.
        std::set<juce::uint32> colours;
        for (int y = 0; y < image.getHeight(); y += 5)
            for (int x = 0; x < image.getWidth(); x += 5)
                colours.insert (image.getPixelAt (x, y).getARGB());
        EXPECT_GT (colours.size(), 20u);

        EXPECT_TRUE (lantern::test::saveGalleryImage (image, sheet.file));
    }
}
} // namespace
