#pragma once

#include "wicker/widgets/ModulationHooks.h"
#include "wicker/widgets/ParameterAttachments.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace wicker::widgets
{
// What the routable controls (Knob, ScrubField) share as sliders: the parameter binding, the
// routing layer's hooks, the drop target for modulation sources and the context menu. It never
// touches modulation parameters itself.
class RoutableSlider : public juce::Slider,
                       public juce::DragAndDropTarget
{
public:
    using juce::Slider::Slider;
    ~RoutableSlider() override;

    void attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId);

    void setRoutingHighlight (bool on, juce::Colour colour);
    void setModulationSummary (std::function<juce::String()> summary, std::function<void()> onRemove);
    void setDepthAccessors (std::function<float()> get, std::function<void()> begin,
                            std::function<void (float)> set, std::function<void()> end);
    void setModulationColourProvider (std::function<juce::Colour()> provider);
    void setSourceMenu (juce::StringArray names, std::function<void (int)> onPick);
    void setOnMidiLearn (std::function<void()> callback);
    void setOnRevealInMatrix (std::function<void()> callback);

    bool isDragHovering() const noexcept { return dragHover; }

    // The context menu as it would open now, and what a chosen item does; the popup itself only
    // connects the two.
    juce::PopupMenu buildContextMenu();
    virtual void handleContextMenuResult (int result) = 0;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

protected:
    void showContextMenu();

    // The summary or the depth accessors were replaced; what the control shows of them may change.
    virtual void modulationInfoChanged() = 0;

    // A dropped source the owner took, just before the menu opens for it.
    virtual void sourceAccepted() {}

    ModulationHooks hooks;
    bool modulatable = false;
    bool dragHover = false;
    bool routingHighlight = false;
    bool midiLearnActive = false;
    juce::Colour highlightColour { juce::Colours::transparentBlack };
    std::unique_ptr<wicker::widgets::SliderAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoutableSlider)
};
} // namespace wicker::widgets
