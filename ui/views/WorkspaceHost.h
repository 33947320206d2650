#pragma once

#include "ui/widgets/effects/FxPage.h"
#include "ui/widgets/matrix/MatrixPage.h"
#include "ui/widgets/pattern/PatternPage.h"
#include "ui/widgets/perform/PerformPage.h"
#include "ui/widgets/sound/SoundPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class LanternAudioProcessor;

namespace lantern::ui::matrix
{
class RoutingRegistry;
}

namespace lantern::ui::views
{
// The middle of the editor: owns the five workspace pages for the editor's whole life and shows
// exactly one of them. It decides nothing; the editor tells it which page to show, and it only
// switches visibility and keyboard focus. Every page fills the host.
class WorkspaceHost : public juce::Component
{
public:
    // The pages register their routable controls in the editor's registry, which outlives the host.
    WorkspaceHost (LanternAudioProcessor& processor, matrix::RoutingRegistry& routing);
    ~WorkspaceHost() override;

    // Nothing happens for the page already shown. An index outside 0..4 hides every page.
    void setActivePage (int page);
    int getActivePage() const noexcept { return activePageIndex; }

    // Hands the keyboard focus back to the shown page (after an overlay or the tutorial closes).
    void focusActivePage();

    // Where the tutorial points, in host coordinates; empty while the Sound page has no anchor.
    juce::Rectangle<int> getCoachAnchorBounds() const;

    // The editor installs the Matrix page's "Show me" callback through this.
    widgets::MatrixPage& getMatrixPage() noexcept { return matrixPage; }

    // The page component of a page index, null outside 0..4.
    juce::Component* getPage (int page) const noexcept;

    void resized() override;

private:
    void updatePageVisibility();

    std::unique_ptr<SingleCanvasView> soundPage;
    widgets::MacrosSlideOut performPage;
    widgets::PlayOverlay patternPage;
    widgets::FxPage effectsPage;
    widgets::MatrixPage matrixPage;
    int activePageIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WorkspaceHost)
};
} // namespace lantern::ui::views
