#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace wicker::widgets
{
// A modal overlay over its whole parent: a centred card holding one content component, a scrim
// over everything outside the card, keyboard focus trapped inside. Escape, a click outside the card
// or a click anywhere else in the application while it is modal dismisses it.
class FloatingPanel : public juce::Component
{
public:
    FloatingPanel();
    ~FloatingPanel() override;

    // Called once per assignment when the panel is dismissed; it may delete the panel.
    std::function<void()> onDismiss;

    // The hosted component is not owned; passing the current content changes nothing.
    void setContent (juce::Component* newContent);
    juce::Component* getContent() const noexcept { return content; }

    // 0 from above, 1 from below, 2 from the left, 3 from the right, 4 fade in; used by the next show.
    void setEntryEdge (int edge);
    int getEntryEdge() const noexcept { return entryEdge; }

    void setAccessibleTitle (juce::String title);

    void show();
    void dismiss();
    bool isOpen() const noexcept { return open; }

    juce::Rectangle<int> cardBounds() const;

    static constexpr int maximumCardMargin = 24;
    static constexpr int contentInset = 12;
    static constexpr int animationMs = 240;

    void mouseDown (const juce::MouseEvent& e) override;
    void parentHierarchyChanged() override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void parentSizeChanged() override;
    void inputAttemptWhenModal() override;

private:
    juce::Component* content = nullptr;
    int entryEdge = 4;
    bool open = false;
    juce::String accessibleTitle { "Floating panel" };
    juce::WeakReference<juce::Component> previousFocus;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloatingPanel)
};
} // namespace wicker::widgets
