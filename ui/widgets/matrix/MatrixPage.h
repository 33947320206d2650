#pragma once

#include "ui/primitives/PageHeader.h"
#include "ui/widgets/matrix/MatrixSlotInspector.h"
#include "ui/widgets/matrix/RoutingRow.h"
#include "wicker/widgets/AsyncParamListener.h"
#include "wicker/widgets/EmptyState.h"
#include "wicker/widgets/SectionFrame.h"

#include <array>
#include <functional>
#include <memory>

class LanternAudioProcessor;

namespace lantern::ui::matrix
{
class RoutingRegistry;
}

namespace lantern::ui::widgets
{
// The Matrix workspace page: the eight matrix slots as routing rows in two columns, a route count,
// and under the rows either an empty state or the inspector of the selected slot. The selection
// lives in the editor's routing registry (which must outlive the page); the page follows it through
// the registry's slot listener, and a control's "Reveal in matrix" reaches it through the reveal
// listener. Message thread only.
class MatrixPage : public wicker::widgets::SectionFrame
{
public:
    MatrixPage (LanternAudioProcessor& processor, matrix::RoutingRegistry& routing);
    ~MatrixPage() override;

    // The empty state's "Show me".
    std::function<void()> onShowMe;

    // Marks the slot's row and points the inspector at it; the registry calls this.
    void selectSlot (int slot);
    // Recounts the routes and shows the empty state or the inspector.
    void rebuild();

    int getSelectedSlot() const noexcept { return selectedSlot; }
    int getActiveRoutes() const noexcept { return activeRoutes; }
    int getPartialRoutes() const noexcept { return partialRoutes; }
    const juce::String& getStatusText() const noexcept { return header.getStatus(); }
    primitives::PageHeader& getHeader() noexcept { return header; }

    RoutingRow& getRow (int slot) { return *rows[(size_t) juce::jlimit (1, 8, slot) - 1]; }
    MatrixSlotInspector& getInspector() noexcept { return *inspector; }
    wicker::widgets::EmptyState& getEmptyState() noexcept { return emptyState; }

    // "2 ACTIVE ROUTES, 1 PARTIAL ROUTE".
    static juce::String statusFor (int active, int partial);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void highlightDestination (int destination);
    juce::Rectangle<int> columnHeaderStrip() const;

    LanternAudioProcessor& processor;
    matrix::RoutingRegistry& routing;
    primitives::PageHeader header;
    wicker::widgets::EmptyState emptyState;
    std::array<std::unique_ptr<RoutingRow>, 8> rows;
    std::unique_ptr<MatrixSlotInspector> inspector;
    std::unique_ptr<wicker::widgets::AsyncParamListener> parameterListener;
    int activeRoutes = 0;
    int partialRoutes = 0;
    int selectedSlot = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MatrixPage)
};
} // namespace lantern::ui::widgets
