#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace wicker::widgets
{
// A labelled chip standing for one modulation source. Dragging it starts a drag-and-drop whose
// description is the source id, through the enclosing drag-and-drop container; a click, Return or
// Space asks the owner to choose a destination. What a drop does belongs to the target.
class SourceChip : public juce::Component,
                   public juce::TooltipClient
{
public:
    SourceChip (juce::String sourceId, juce::String label);
    ~SourceChip() override;

    void setSource (juce::String sourceId, juce::String label, juce::String detail, juce::Colour colour, bool muted);
    void setDraggable (bool shouldBeDraggable);
    void setCompact (bool shouldBeCompact);
    void setMuted (bool shouldBeMuted);
    void setOnActivate (std::function<void()> callback);
    void setDragCallbacks (std::function<void (const juce::String&, juce::Colour)> started, std::function<void()> ended);

    const juce::String& getSourceId() const noexcept { return sourceId; }
    const juce::String& getLabel() const noexcept { return label; }
    const juce::String& getDetail() const noexcept { return detail; }
    juce::Colour getColour() const noexcept { return colour; }
    bool isDraggable() const noexcept { return draggable; }
    bool isCompact() const noexcept { return compact; }
    // Where the label is drawn: after the colour dot, up to the grip (when draggable) and an
    // inset from the right edge.
    juce::Rectangle<float> labelArea() const;
    bool isMuted() const noexcept { return muted; }
    bool isDraggingSource() const noexcept { return dragging; }

    // The picture that follows the pointer while the chip is dragged.
    juce::Image createDragImage() const;

    // Six 3 x 3 dots in two columns around the centre of area.
    static void paintDragGrip (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool active, bool enabled);

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    juce::String getTooltip() override;

private:
    void refreshHelpText();
    void activate();

    juce::String sourceId;
    juce::String label;
    juce::String detail;
    juce::Colour colour { 0x00000000 };
    bool muted = false;
    bool draggable = true;
    bool compact = false;
    bool dragging = false;
    bool hovered = false;
    bool pressed = false;
    std::function<void()> onActivate;
    std::function<void (const juce::String&, juce::Colour)> onDragStarted;
    std::function<void()> onDragEnded;
    juce::String helpText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SourceChip)
};
} // namespace wicker::widgets
