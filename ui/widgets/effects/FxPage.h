/*
 * Declares FxPage. Its getters return the header, both racks and each card by reference so that
 * callers can check the layout. The card getters dereference owning pointers, which the
 * constructor fills and the destructor empties, so they are valid only between the two.
 */
#pragma once

#include "ui/primitives/PageHeader.h"
#include "ui/widgets/effects/EffectCards.h"
#include "ui/widgets/effects/FxRackSection.h"
#include "wicker/widgets/SectionFrame.h"

#include <memory>

// Forward declaration is enough because the page stores only a reference.
class LanternAudioProcessor;

namespace lantern::ui::widgets
{
// The Effects page: the voice rack (multiband drive, modulation effect, post EQ) above the master
// rack (delay, reverb, bit crusher, limiter). The page owns the cards; the racks only place them.
class FxPage : public wicker::widgets::SectionFrame
{
public:
    FxPage (LanternAudioProcessor& processor, matrix::RoutingRegistry& routing);
    ~FxPage() override;

    // Height reserved for the page header in resized.
    static constexpr int headerHeight = 44;
    // Height of each rack. One voice rack plus one master rack, with the header and the gaps,
    // comes to 640 px.
    static constexpr int rackHeight = 286;

    const primitives::PageHeader& getHeader() const noexcept { return header; }
    const FxRackSection& getVoiceRack() const noexcept { return voiceRack; }
    const FxRackSection& getMasterRack() const noexcept { return masterRack; }

    // These dereference unique_ptrs without a check, so they must not be called after the
    // destructor has reset the cards.
    MultibandDriveCard& getMultibandDriveCard() const noexcept { return *multibandDriveCard; }
    ModFxCard& getModFxCard() const noexcept { return *modFxCard; }
    PostEqCard& getPostEqCard() const noexcept { return *postEqCard; }
    DelayCard& getDelayCard() const noexcept { return *delayCard; }
    ReverbCard& getReverbCard() const noexcept { return *reverbCard; }
    BitCrushCard& getBitCrushCard() const noexcept { return *bitCrushCard; }
    LimiterCard& getLimiterCard() const noexcept { return *limiterCard; }

    void resized() override;

private:
    // Held by reference, so the processor must outlive the page.
    LanternAudioProcessor& processor;
    primitives::PageHeader header;
    FxRackSection voiceRack;
    FxRackSection masterRack;
    // The cards are declared after the racks. Default destruction would also remove the cards
    // before the racks that point to them.
    std::unique_ptr<MultibandDriveCard> multibandDriveCard;
    std::unique_ptr<ModFxCard> modFxCard;
    std::unique_ptr<PostEqCard> postEqCard;
    std::unique_ptr<DelayCard> delayCard;
    std::unique_ptr<ReverbCard> reverbCard;
    std::unique_ptr<BitCrushCard> bitCrushCard;
    std::unique_ptr<LimiterCard> limiterCard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxPage)
};
} // namespace lantern::ui::widgets
