/*
 * Renders the Sound page and three oscillator-card states to PNG review images after setting
 * parameters and matrix routes through the fixture's set and route helpers. Each test builds
 * widgets on the fixture's processor and registry and gives them the fixture's look-and-feel. It
 * calls refresh and timerCallback directly so that timer-driven displays show the new values. It
 * then paints and saves the result, and detaches the look-and-feel from every widget before the
 * test ends.
 */
#include "ui/RoutingTestSupport.h"
#include "wicker/WidgetTestHost.h"

#include "processor/ChoiceLists.h"
#include "support/Gallery.h"
#include "ui/LookAndFeel.h"
#include "ui/matrix/RoutingRegistry.h"
#include "ui/widgets/sound/FilterPanel.h"
#include "ui/widgets/sound/OscillatorCard.h"
#include "ui/widgets/sound/SoundPage.h"

// Review sheets of the Sound page, written to <build>/gallery: the whole page at its design size,
// and the oscillator cards in their states. The checks only make sure something was drawn and saved.
namespace
{
using namespace lantern::test;
using lantern::ui::views::SingleCanvasView;
using lantern::ui::widgets::OscCard;

// Fills with the theme's base surface colour first, so transparent parts of the page show the
// editor background rather than empty alpha in the saved image.
juce::Image renderOnCanvas (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (wicker::theme::current().colour (wicker::theme::ColourRole::surfaceBase));
    c.paintEntireComponent (g, false);
    return image;
}

// Adds the look-and-feel and routing registry that the widgets are built with. As fixture members,
// they are destroyed after the widgets local to each test body.
class GallerySound : public MatrixFixture
{
public:
    lantern::ui::LookAndFeel lookAndFeel;
    lantern::ui::matrix::RoutingRegistry registry;
};

TEST_F (GallerySound, WholePageAtDesignSize)
{
    set ("osc1Wave", 5.0f);
    set ("osc1DcwDepth", 0.7f);
    set ("osc2Wave", 2.0f);
    set ("osc2DcwDepth", 0.35f);
    set ("filterCutoff", 1800.0f);
    set ("filterReso", 0.45f);
    // Routes lfo1 to osc1Level at depth 0.35, so the page has an active modulation to draw.
    route (1, lfo1, 1, modDestinationIndexFor ("osc1Level"), 0.35f);

    SingleCanvasView page (processor, registry);
    page.setLookAndFeel (&lookAndFeel);
    page.setSize (1284, 688);
    // Delivers queued messages so that asynchronous updates from the parameter changes reach the
    // page before it is drawn.
    wicker::widget_test::pump();

    // Drives both cards' visualisers and timers by hand, so the image does not depend on a timer
    // having fired.
    for (int i : { 1, 2 })
    {
        page.getOscCard (i)->getDcwVisualiser().refresh();
        page.getOscCard (i)->timerCallback();
    }

    page.getFilterPanel()->getResponseStrip().refresh();
    const auto image = renderOnCanvas (page);
    EXPECT_TRUE (saveGalleryImage (image, "sound-page.png"));
    // A blank render, or one drawn in a single colour, would fail this comparison.
    EXPECT_NE (image.getPixelAt (200, 200), image.getPixelAt (426, 200)) << "a card differs from the gutter";
    page.setLookAndFeel (nullptr);
}

TEST_F (GallerySound, OscillatorCardStates)
{
    set ("oscRelation", 0.0f);
    OscCard free (processor, registry, 2);
    free.setSize (420, 312);
    free.setLookAndFeel (&lookAndFeel);
    // Taken before oscRelation changes below, so this image keeps card 2 in its free state.
    const auto freeImage = free.createComponentSnapshot (free.getLocalBounds());

    set ("osc1Wave", 8.0f);
    OscCard badge (processor, registry, 1);
    // Added after the card is built; the timerCallback call below is what brings the route's badge
    // into the card.
    route (1, velocity, 1, modDestinationIndexFor ("osc1DcwDepth"), -0.2f);
    badge.timerCallback();
    badge.setSize (420, 312);
    badge.setLookAndFeel (&lookAndFeel);

    OscCard following (processor, registry, 2);
    following.setSize (420, 312);
    following.setLookAndFeel (&lookAndFeel);
    // Set after the card exists, so the pump and timerCallback must carry the change into it.
    set ("oscRelation", 2.0f);
    wicker::widget_test::pump();
    following.timerCallback();

    GallerySheet sheet (3, 440, 340);
    sheet.add (freeImage, "osc 2, free");
    sheet.add (badge, "osc 1, velocity on shape");
    sheet.add (following, "osc 2, following osc 1");
    EXPECT_TRUE (sheet.write ("sound-osc-cards.png").existsAsFile());

    for (auto* c : { &free, &badge, &following })
        c->setLookAndFeel (nullptr);
}
} // namespace
