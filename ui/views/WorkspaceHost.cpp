#include "ui/views/WorkspaceHost.h"

#include "processor/LanternAudioProcessor.h"

namespace lantern::ui::views
{
WorkspaceHost::WorkspaceHost (LanternAudioProcessor& processor, matrix::RoutingRegistry& routing)
    : soundPage (std::make_unique<SingleCanvasView> (processor, routing)),
      performPage (processor),
      patternPage (processor),
      effectsPage (processor, routing),
      matrixPage (processor, routing)
{
    addAndMakeVisible (*soundPage);
    addAndMakeVisible (performPage);
    addAndMakeVisible (patternPage);
    addAndMakeVisible (effectsPage);
    addAndMakeVisible (matrixPage);

    // Entering a page focuses the page itself: a page that handed its focus to its first control
    // would show that control's outline as if the keyboard had moved there (and a toggle's outline
    // reads as switched on). The page outlines itself only while the keyboard is in use; Tab then
    // moves into its controls.
    for (int i = 0; i < 5; ++i)
        getPage (i)->setWantsKeyboardFocus (true);

    updatePageVisibility();
}

WorkspaceHost::~WorkspaceHost() = default;

juce::Component* WorkspaceHost::getPage (int page) const noexcept
{
    switch (page)
    {
        case 0: return soundPage.get();
        case 1: return const_cast<widgets::MacrosSlideOut*> (&performPage);
        case 2: return const_cast<widgets::PlayOverlay*> (&patternPage);
        case 3: return const_cast<widgets::FxPage*> (&effectsPage);
        case 4: return const_cast<widgets::MatrixPage*> (&matrixPage);
        default: return nullptr;
    }
}

void WorkspaceHost::setActivePage (int page)
{
    if (page == activePageIndex)
        return;

    activePageIndex = page;
    updatePageVisibility();
    focusActivePage();
}

void WorkspaceHost::focusActivePage()
{
    if (auto* page = getPage (activePageIndex))
        page->grabKeyboardFocus();
}

void WorkspaceHost::updatePageVisibility()
{
    for (int i = 0; i < 5; ++i)
        if (auto* page = getPage (i))
            page->setVisible (i == activePageIndex);

    repaint();
}

juce::Rectangle<int> WorkspaceHost::getCoachAnchorBounds() const
{
    if (soundPage == nullptr)
        return {};

    return getLocalArea (soundPage.get(), soundPage->getCoachAnchorBounds());
}

void WorkspaceHost::resized()
{
    for (int i = 0; i < 5; ++i)
        if (auto* page = getPage (i))
            page->setBounds (getLocalBounds());
}
} // namespace lantern::ui::views
