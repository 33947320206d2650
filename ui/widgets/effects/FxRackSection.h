#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace lantern::ui::widgets
{
// One titled effect chain of the Effects page. It lays the page's cards out left to right and draws
// the signal-flow arrows between neighbours; it does not own the cards.
class FxRackSection : public juce::Component
{
public:
    explicit FxRackSection (juce::String title);
    ~FxRackSection() override;

    // Null entries keep an empty slot, with no arrow into or out of it.
    void setCards (std::vector<juce::Component*> newCards);

    const juce::Label& getTitleLabel() const noexcept { return titleLabel; }
    const std::vector<juce::Component*>& getCards() const noexcept { return cards; }

    // Index of the left card of each neighbouring pair that gets an arrow: both present and more
    // than 8 px apart.
    std::vector<int> arrowPositions() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int cardGap = 16;

private:
    juce::Label titleLabel;
    std::vector<juce::Component*> cards;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxRackSection)
};
} // namespace lantern::ui::widgets
