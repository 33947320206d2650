#include "ui/widgets/sound/SourceCardFrame.h"

#include "ui/theme/ThemeApplication.h"

namespace lantern::ui::widgets
{
namespace
{
constexpr int tierSecondary = 1;
constexpr int tierUtility = 2;
} // namespace

void showSourceCardMuted (wicker::widgets::SectionFrame& card, juce::Component& title,
                          std::initializer_list<juce::Component*> content, bool muted)
{
    const auto tier = muted ? tierUtility : tierSecondary;
    applyHierarchyTier (card, tier);

    const auto style = hierarchyTierStyle (tier);
    title.setAlpha (muted ? sourceCardMutedAlpha : style.titleAlpha);

    for (auto* c : content)
        c->setAlpha (muted ? sourceCardMutedAlpha : style.contentAlpha);

    card.repaint();
}

juce::Rectangle<int> layOutSourceCard (juce::Component& title, int width, int height)
{
    const auto titleTop = juce::jmin (8, height);
    title.setBounds (20, titleTop, juce::jmax (0, width - 40), juce::jmax (0, juce::jmin (22, height - titleTop)));

    const juce::Rectangle<int> content (8, juce::jmin (38, height), juce::jmax (0, width - 16), juce::jmax (0, height - 38));
    return content.isEmpty() ? juce::Rectangle<int>()
                             : content.withTrimmedTop (content.getHeight() - juce::jmin (96, content.getHeight()));
}
} // namespace lantern::ui::widgets
