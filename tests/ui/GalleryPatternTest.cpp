/*
 * Renders the Pattern page's PlayOverlay at 1284x688 on the ground colour twice, and saves both
 * images. The first render shows the empty page. The second comes after a random pattern is made,
 * the loop preview is started, audio blocks are processed and a key is held. The playing image
 * must differ from the empty one in more than 1000 pixels.
 */
#include "support/Gallery.h"
#include "support/ProcessorHarness.h"
#include "ui/widgets/pattern/PatternPage.h"
#include "wicker/WidgetTestHost.h"
#include "wicker/theme/Theme.h"

#include <gtest/gtest.h>

// The Pattern page at its full workspace size, once empty and once with a random pattern, a
// playing loop and a held key.
namespace
{
using lantern::test::differingPixels;
using lantern::test::renderOnGround;
using lantern::ui::widgets::PlayOverlay;
using wicker::widget_test::findChild;

TEST (GalleryPattern, FullPageEmptyAndPlaying)
{
    lantern::test::ProcessorHarness host;
    host.setParameter ("keyScale", 1.0f);

    juce::Component window;
    window.setBounds (0, 0, 1284, 688);
    PlayOverlay page (host.processor);
    page.setBounds (window.getLocalBounds());
    window.addAndMakeVisible (page);

    const auto empty = renderOnGround (page);
    ASSERT_TRUE (lantern::test::saveGalleryImage (empty, "pattern_page_empty.png"));

    // Finds a page button by its exact caption text.
    auto button = [&page] (const juce::String& text)
    {
        return findChild<juce::Button> (page, [&] (juce::Button& b) { return b.getButtonText() == text; });
    };

    button ("RANDOM")->triggerClick();
    button ("PREVIEW LOOP")->triggerClick();
    wicker::widget_test::pump();

    // 30 blocks of 512 samples, 15360 in all, run before the page's timer reads the playback
    // state.
    for (int i = 0; i < 30; ++i)
        host.process (512);

    page.timerCallback();
    auto* keyboard = findChild<wicker::widgets::PianoKeyboard> (page, [] (auto&) { return true; });
    // The note stays held through the render and is released after it.
    keyboard->onNoteOn (43, 0.8f);

    const auto playing = renderOnGround (page);
    ASSERT_TRUE (lantern::test::saveGalleryImage (playing, "pattern_page_playing.png"));
    EXPECT_GT (differingPixels (empty, playing), 1000);

    keyboard->onNoteOff (43);
}
} // namespace
