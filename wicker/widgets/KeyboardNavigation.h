#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace wicker::widgets
{
// Keyboard focus follows clicks as well as the Tab key, but its outline is there for whoever steers
// with the keyboard. Attached to a root (an editor), this remembers how the user last reached the
// root: a key press turns the outline on for whatever holds the focus, a click anywhere in the root
// turns it off again, however the focus moves afterwards. Starts off, since focus given when a
// window opens came from no key.
//
// The state is a property of the root, so two editors never share it. Message thread only.
class KeyboardNavigation final : private juce::MouseListener,
                                 private juce::KeyListener,
                                 private juce::FocusChangeListener
{
public:
    explicit KeyboardNavigation (juce::Component& root);
    ~KeyboardNavigation() override;

    bool isActive() const;

private:
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override;
    void globalFocusChanged (juce::Component* focused) override;

    void setActive (bool active);
    void repaintFocused();

    juce::Component& root;
    juce::Component::SafePointer<juce::Component> lastFocused;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardNavigation)
};

// Whether a widget draws its keyboard-focus outline now: it has the focus (or, with
// includeChildren, one of its children has it) and the keyboard was the last thing used in the
// root above it. Without a KeyboardNavigation above (a widget on its own window) the focus alone
// decides. Widgets ask this, not hasKeyboardFocus, before they draw an outline.
bool showsFocusOutline (const juce::Component& component, bool includeChildren = false);
} // namespace wicker::widgets
