/*
 * Lays out the Sound page: a header over nine cards that all share one processor and routing
 * registry. The constructor makes the cards, and getCards lists them in one fixed order for adding
 * to the view. resized gives each card a fixed column and a height derived from the view's height,
 * on an 8-pixel grid. getCoachAnchorBounds passes the filter panel's cutoff area up in this view's
 * coordinates.
 */
#include "ui/widgets/sound/SoundPage.h"

#include "processor/LanternAudioProcessor.h"
#include "ui/theme/ThemeApplication.h"
#include "ui/widgets/sound/AmpEnvelopePanel.h"
#include "ui/widgets/sound/DetuneBar.h"
#include "ui/widgets/sound/DriveCard.h"
#include "ui/widgets/sound/FilterPanel.h"
#include "ui/widgets/sound/LfoCard.h"
#include "ui/widgets/sound/NoiseCard.h"
#include "ui/widgets/sound/OscillatorCard.h"
#include "ui/widgets/sound/SubCard.h"

#include <cmath>

namespace lantern::ui::views
{
namespace
{
// std::round takes halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int roundHalfAway (double v)
{
    return (int) std::round (v);
}
} // namespace

SingleCanvasView::SingleCanvasView (LanternAudioProcessor& processor, matrix::RoutingRegistry& routing)
{
    applyHierarchyTier (*this, 1);
    setInset (0);

    header.setTitle ("Sound");
    header.setSubtitle ("Oscillators - filter - drive - modulation");
    header.setStatus ("VOICE ARCHITECTURE");
    addAndMakeVisible (header);

    auto& parameters = processor.getValueTreeState();
    osc1Card = std::make_unique<widgets::OscCard> (processor, routing, 1);
    osc2Card = std::make_unique<widgets::OscCard> (processor, routing, 2);
    detuneBar = std::make_unique<widgets::DetuneBar> (processor, routing);
    subCard = std::make_unique<widgets::SubCard> (processor, routing);
    noiseCard = std::make_unique<widgets::NoiseCard> (processor, routing);
    filterPanel = std::make_unique<widgets::VoiceFilterPanel> (parameters, processor, routing);
    ampEnvelopePanel = std::make_unique<widgets::AmpEnvelopePanel> (parameters, processor, routing);
    driveCard = std::make_unique<widgets::DriveCard> (parameters, processor, routing);
    lfoCard = std::make_unique<widgets::LfoCard> (parameters, processor, routing);

    // A z-order of -1 puts each card in front of the children added before it, the header
    // included.
    for (auto* card : getCards())
        if (card != nullptr)
            addAndMakeVisible (card, -1);
}

SingleCanvasView::~SingleCanvasView()
{
    // Cards are released in the reverse of the order they were made, while the header still
    // exists.
    lfoCard.reset();
    driveCard.reset();
    ampEnvelopePanel.reset();
    filterPanel.reset();
    noiseCard.reset();
    subCard.reset();
    detuneBar.reset();
    osc2Card.reset();
    osc1Card.reset();
}

std::array<juce::Component*, 9> SingleCanvasView::getCards() const
{
    return { osc1Card.get(), osc2Card.get(), detuneBar.get(), subCard.get(), noiseCard.get(),
             filterPanel.get(), ampEnvelopePanel.get(), driveCard.get(), lfoCard.get() };
}

widgets::OscCard* SingleCanvasView::getOscCard (int index) const
{
    // Any index other than 1 or 2 gives null.
    return index == 1 ? osc1Card.get() : index == 2 ? osc2Card.get() : nullptr;
}

juce::Rectangle<int> SingleCanvasView::getCoachAnchorBounds() const
{
    if (filterPanel == nullptr)
        return {};

    // The anchor is given in the filter panel's own coordinates and is converted to this view's;
    // with no panel the result is empty.
    return getLocalArea (filterPanel.get(), filterPanel->getCutoffAnchorBounds());
}

void SingleCanvasView::paint (juce::Graphics&)
{
    // No background of its own: the editor's canvas shows between the cards.
}

void SingleCanvasView::resized()
{
    const auto b = getLocalBounds();
    // Position and size are cut down to multiples of 8, so a 1290 by 805 view is laid out as 1288
    // by 800.
    const auto x = b.getX() / 8 * 8;
    const auto y = b.getY() / 8 * 8;
    const auto width = b.getWidth() / 8 * 8;
    const auto height = b.getHeight() / 8 * 8;

    if (width <= 0 || height <= 0)
        return;

    const auto headerHeight = juce::jmin (44, height);
    header.setBounds (x, y, width, headerHeight);

    auto y1 = y + headerHeight;
    auto remaining = height - headerHeight;

    // The 8-pixel gap under the header is taken only when more than 8 pixels remain.
    if (remaining > 8)
    {
        y1 += 8;
        remaining -= 8;
    }

    // Six unit rows with 12 px gaps fill the height; u is one unit row plus its gap.
    const auto u = (double) (remaining - 60) / 6.0 + 12.0;
    const auto tall = roundHalfAway (3.0 * (u - 12.0) + 24.0);
    const auto shortHeight = roundHalfAway (1.5 * (u - 12.0) + 6.0);
    const auto row1 = roundHalfAway ((double) y1);
    const auto row2 = roundHalfAway (y1 + 3.0 * u);
    const auto noiseTop = roundHalfAway (y1 + 1.5 * u);

    struct Place
    {
        juce::Component* card;
        int xOffset, width, top, height;
    };

    // Fixed columns with 12 px gutters, independent of the width.
    const Place places[] {
        { osc1Card.get(), 0, 420, row1, tall },
        { detuneBar.get(), 432, 204, row1, tall },
        { osc2Card.get(), 648, 420, row1, tall },
        { subCard.get(), 1080, 204, row1, shortHeight },
        { noiseCard.get(), 1080, 204, noiseTop, shortHeight },
        { filterPanel.get(), 0, 420, row2, tall },
        { ampEnvelopePanel.get(), 432, 420, row2, tall },
        { driveCard.get(), 864, 204, row2, tall },
        { lfoCard.get(), 1080, 204, row2, tall },
    };

    for (const auto& p : places)
        if (p.card != nullptr)
            p.card->setBounds (x + p.xOffset, p.top, p.width, p.height);
}
} // namespace lantern::ui::views
