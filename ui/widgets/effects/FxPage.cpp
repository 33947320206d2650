/*
 * Builds the Effects page from a header and two rack strips. It creates seven effect cards from
 * the processor's parameter state and the routing registry, gives the page and every card the
 * secondary hierarchy tier, and hands the racks non-owning pointers to place. resized stacks the
 * header, the voice rack and the master rack from the top, and each gets at most its fixed height.
 */
#include "ui/widgets/effects/FxPage.h"

#include "processor/LanternAudioProcessor.h"
#include "ui/theme/ThemeApplication.h"

namespace lantern::ui::widgets
{
namespace
{
// Tier given to the page and to each card through applyHierarchyTier.
constexpr int secondaryTier = 1;
// Trimmed from the left, right and bottom of the content bounds in resized; the top is not
// trimmed.
constexpr int pageMargin = 16;
} // namespace

FxPage::FxPage (LanternAudioProcessor& p, matrix::RoutingRegistry& routing)
    : processor (p),
      voiceRack ("VOICE"),
      masterRack ("MASTER")
{
    applyHierarchyTier (*this, secondaryTier);
    setInset (0);

    header.setTitle ("Effects");
    header.setSubtitle ("Voice rack into master rack");
    header.setStatus ("SERIAL FX");

    addAndMakeVisible (header);
    addAndMakeVisible (voiceRack);
    addAndMakeVisible (masterRack);

    auto& state = processor.getValueTreeState();
    multibandDriveCard = std::make_unique<MultibandDriveCard> (state, processor, routing);
    modFxCard = std::make_unique<ModFxCard> (state, processor, routing);
    postEqCard = std::make_unique<PostEqCard> (state, processor, routing);
    delayCard = std::make_unique<DelayCard> (state, processor, routing);
    reverbCard = std::make_unique<ReverbCard> (state, processor, routing);
    bitCrushCard = std::make_unique<BitCrushCard> (state, processor, routing);
    limiterCard = std::make_unique<LimiterCard> (state, processor, routing);

    // Every one of the seven cards gets the same tier and a 4 px corner radius.
    for (auto* card : std::initializer_list<wicker::widgets::SectionFrame*> { multibandDriveCard.get(), modFxCard.get(), postEqCard.get(),
                                                                               delayCard.get(), reverbCard.get(), bitCrushCard.get(),
                                                                               limiterCard.get() })
    {
        applyHierarchyTier (*card, secondaryTier);
        card->setCornerRadius (4.0f);
    }

    // The order in each list is the left-to-right order in the rack, and arrows are drawn between
    // consecutive cards.
    voiceRack.setCards ({ multibandDriveCard.get(), modFxCard.get(), postEqCard.get() });
    masterRack.setCards ({ delayCard.get(), reverbCard.get(), bitCrushCard.get(), limiterCard.get() });
}

FxPage::~FxPage()
{
    // The cards are released in reverse order of creation, while the racks that hold raw pointers
    // to them still exist.
    limiterCard.reset();
    bitCrushCard.reset();
    reverbCard.reset();
    delayCard.reset();
    postEqCard.reset();
    modFxCard.reset();
    multibandDriveCard.reset();
}

void FxPage::resized()
{
    // The same inner margin as the cards and frames of the other pages, so that neither the title
    // nor the status touches the frame's edges.
    auto area = getContentBounds().withTrimmedLeft (pageMargin).withTrimmedRight (pageMargin).withTrimmedBottom (pageMargin);

    // Each block is clamped to the height that is left. With a content height of 640 the page fits
    // 44 + 8 + 286 + 16 + 286 exactly.
    header.setBounds (area.removeFromTop (juce::jmin (headerHeight, area.getHeight())));

    // The gap is taken only when more than 8 px remain, so that a short page gives its last pixels
    // to the rack.
    if (area.getHeight() > 8)
        area.removeFromTop (8);

    voiceRack.setBounds (area.removeFromTop (juce::jmin (rackHeight, area.getHeight())));

    if (area.getHeight() > 16)
        area.removeFromTop (16);

    // The master rack gets whatever is left, up to rackHeight.
    masterRack.setBounds (area.removeFromTop (juce::jmin (rackHeight, area.getHeight())));
}
} // namespace lantern::ui::widgets
