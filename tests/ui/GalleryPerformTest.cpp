#include "support/Gallery.h"
#include "support/ProcessorHarness.h"
#include "ui/LookAndFeel.h"
#include "ui/widgets/perform/PerformPage.h"
#include "wicker/theme/Theme.h"

#include <gtest/gtest.h>

// The Perform page at its full workspace size: silent with the oscillator preview, playing a held
// note with assigned macros, and in edit-targets mode.
namespace
{
using lantern::test::differingPixels;
using lantern::test::renderOnGround;
using lantern::ui::widgets::MacrosSlideOut;

class GalleryPerform : public testing::Test
{
protected:
    void SetUp() override { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    lantern::ui::LookAndFeel lookAndFeel;
};

TEST_F (GalleryPerform, FullPageSilentPlayingAndEditingTargets)
{
    lantern::test::ProcessorHarness host;
    MacrosSlideOut page (host.processor);
    page.setBounds (0, 0, 1284, 688);

    // The preview of a silent voice, as the scope shows it once on screen: a click on "MIX".
    auto& scope = page.getVoiceScope();
    const auto mix = scope.selectorBounds().getTopRight().translated (-10.0f, 20.0f);
    const auto now = juce::Time::getCurrentTime();
    scope.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), mix, {}, 1.0f, 0.0f, 0.0f,
                                       0.0f, 0.0f, &scope, &scope, now, mix, now, 1, false));
    ASSERT_EQ (scope.getPreviewSource(), lantern::ui::widgets::VoiceScope::mix);
    page.getVoiceScope().timerCallback();
    const auto silent = renderOnGround (page);
    ASSERT_TRUE (lantern::test::saveGalleryImage (silent, "perform_page_silent.png"));

    host.setParameter ("macro1Target1Dest", 1.0f);
    host.setParameter ("macro1Target1Depth", 0.6f);
    host.setParameter ("macro1Target2Dest", 2.0f);
    host.setParameter ("macro1Target2Depth", -0.35f);
    host.setParameter ("macro2Target1Dest", 4.0f);
    host.setParameter ("macro2Target1Depth", 0.8f);
    host.setParameter ("performMode", 2.0f);
    host.processor.setMacroValue (0, 0.62f, 1);
    host.processor.setMacroValue (1, 0.3f, 1);
    host.processor.setMacroName (3, "");

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 48, 0.9f), 0);
    host.process (512, midi);

    // A tick takes at most 1024 samples, so the scope catches up with the held note over several.
    for (int i = 0; i < 12; ++i)
    {
        host.process (512);
        host.process (512);
        page.getVoiceScope().timerCallback();
    }

    page.timerCallback();
    page.getControls().timerCallback();
    ASSERT_FALSE (page.getVoiceScope().isPreviewMode());

    const auto playing = renderOnGround (page);
    ASSERT_TRUE (lantern::test::saveGalleryImage (playing, "perform_page_playing.png"));
    EXPECT_GT (differingPixels (silent, playing), 2000);

    page.getEditTargetsButton().onClick();
    page.timerCallback();
    const auto editing = renderOnGround (page);
    ASSERT_TRUE (lantern::test::saveGalleryImage (editing, "perform_page_edit_targets.png"));
    EXPECT_GT (differingPixels (playing, editing), 2000);
}
} // namespace
