#pragma once

#include "wicker/widgets/BypassToggleChip.h"
#include "wicker/widgets/SectionFrame.h"
#include "wicker/widgets/SectionHeader.h"

#include <memory>
#include <vector>

namespace wicker::widgets
{
// A section frame with a title row and an optional enable chip. While the section is disabled its
// title and its registered children are drawn at 42 % opacity, or as much more as their captions
// need to stay readable in the current theme.
class BypassablePanel : public SectionFrame,
                        public theme::ThemeAware
{
public:
    explicit BypassablePanel (juce::String title);
    ~BypassablePanel() override;

    void registerBypassable (juce::Component& component);
    void setSectionEnabled (bool enabled);
    int headerReserve() const;
    SectionTitle& sectionTitle() { return title; }

    bool isSectionEnabled() const noexcept { return sectionEnabled; }

    // The alpha the title and the registered controls are meant to take while the section is off;
    // dimmingNow is what they take, raised as far as the current theme needs for their captions'
    // drawn colour to stand 3:1 from the card.
    void setDisabledAlpha (float alpha);
    float getDisabledAlpha() const noexcept { return dimmedAlpha; }
    float dimmingNow() const;

    // Takes the dimming again from the current theme.
    void themeChanged() override;

    BypassToggleChip* getEnableChip() const noexcept { return enableChip; }

    void adoptEnableControl (BypassToggleChip* chip, int width);

    void resized() override;

protected:
    // The caller owns the chip (a member declared after this base) for the card's life.
    std::unique_ptr<BypassToggleChip> installEnableControl (juce::AudioProcessorValueTreeState& state,
                                                            const juce::String& parameterId,
                                                            const juce::String& name,
                                                            const juce::String& tooltip, int size);

private:
    static constexpr float disabledAlpha = 0.42f;
    static constexpr int defaultHeaderReserve = 48;

    SectionTitle title;
    std::vector<juce::Component::SafePointer<juce::Component>> bypassables;
    bool sectionEnabled = true;
    float dimmedAlpha = disabledAlpha;
    BypassToggleChip* enableChip = nullptr;
    int chipWidth = 22;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BypassablePanel)
};
} // namespace wicker::widgets
