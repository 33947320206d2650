#include "support/Gallery.h"
#include "support/ProcessorHarness.h"
#include "ui/widgets/PatternPage.h"
#include "wicker/WidgetTestHost.h"
#include "wicker/theme/Theme.h"

#include <gtest/gtest.h>

// The Pattern page at its full workspace size, once empty and once with a random pattern, a
// playing loop and a held key.
namespace
{
using lantern::ui::widgets::PlayOverlay;

template <typename T>
T* findChild (juce::Component& parent, const std::function<bool (T&)>& matches)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<T*> (child); typed != nullptr && matches (*typed))
            return typed;

        if (auto* found = findChild<T> (*child, matches))
            return found;
    }

    return nullptr;
}

// The page paints no background of its own, so it is drawn over the workspace's ground colour.
juce::Image render (PlayOverlay& page)
{
    juce::Image image (juce::Image::ARGB, page.getWidth(), page.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (wicker::theme::current().colour (wicker::theme::ColourRole::surfaceBase));
    page.paintEntireComponent (g, false);
    return image;
}

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;

    for (int y = 0; y < a.getHeight(); y += 2)
        for (int x = 0; x < a.getWidth(); x += 2)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

    return count;
}

TEST (GalleryPattern, FullPageEmptyAndPlaying)
{
    lantern::test::ProcessorHarness host;
    host.setParameter ("keyScale", 1.0f);

    juce::Component window;
    window.setBounds (0, 0, 1284, 688);
    PlayOverlay page (host.processor);
    page.setBounds (window.getLocalBounds());
    window.addAndMakeVisible (page);

    const auto empty = render (page);
    ASSERT_TRUE (lantern::test::saveGalleryImage (empty, "pattern_page_empty.png"));

    auto button = [&page] (const juce::String& text)
    {
        return findChild<juce::Button> (page, [&] (juce::Button& b) { return b.getButtonText() == text; });
    };

    button ("RANDOM")->triggerClick();
    button ("PREVIEW LOOP")->triggerClick();
    wicker::widget_test::pump();

    for (int i = 0; i < 30; ++i)
        host.process (512);

    page.timerCallback();
    auto* keyboard = findChild<wicker::widgets::PianoKeyboard> (page, [] (auto&) { return true; });
    keyboard->onNoteOn (43, 0.8f);

    const auto playing = render (page);
    ASSERT_TRUE (lantern::test::saveGalleryImage (playing, "pattern_page_playing.png"));
    EXPECT_GT (differingPixels (empty, playing), 1000);

    keyboard->onNoteOff (43);
}
} // namespace
