/*
 * Tracks, for each root component, whether the keyboard or the mouse was used last, and stores the
 * answer as a property on the root so that showsFocusOutline can find it by walking up from any
 * widget. Key presses set it and mouse presses anywhere below the root clear it. Each change, like
 * each focus move, repaints the focused widget so its outline follows.
 */
#include "wicker/widgets/KeyboardNavigation.h"

namespace wicker::widgets
{
namespace
{
const juce::Identifier keyboardNavigationProperty ("wicker.keyboardNavigation");
} // namespace

KeyboardNavigation::KeyboardNavigation (juce::Component& r)
    : root (r)
{
    // Storing false rather than leaving the property unset is what makes showsFocusOutline stop at
    // this root instead of falling back to focus alone.
    root.getProperties().set (keyboardNavigationProperty, false);
    // true also delivers clicks on every child, so a click anywhere inside the root clears the
    // state.
    root.addMouseListener (this, true);
    root.addKeyListener (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

KeyboardNavigation::~KeyboardNavigation()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    root.removeKeyListener (this);
    root.removeMouseListener (this);
    root.getProperties().remove (keyboardNavigationProperty);
}

bool KeyboardNavigation::isActive() const
{
    return (bool) root.getProperties()[keyboardNavigationProperty];
}

void KeyboardNavigation::mouseDown (const juce::MouseEvent&)
{
    setActive (false);
}

bool KeyboardNavigation::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // A shortcut (Ctrl+Z, Cmd+S) is a command, not a step through the controls.
    if (! (key.getModifiers().isCommandDown() || key.getModifiers().isCtrlDown() || key.getModifiers().isAltDown()))
        setActive (true);

    // Returning false lets the key go on to the focused widget; this listener only observes.
    return false;
}

void KeyboardNavigation::globalFocusChanged (juce::Component* focused)
{
    // Not every widget repaints when it gains or loses the focus; its outline must still follow.
    if (auto* previous = lastFocused.getComponent())
        previous->repaint();

    // Focus outside the root is not remembered, so a later focus change never repaints a component
    // outside it.
    lastFocused = focused != nullptr && (focused == &root || root.isParentOf (focused)) ? focused : nullptr;

    if (auto* now = lastFocused.getComponent())
        now->repaint();
}

void KeyboardNavigation::setActive (bool active)
{
    if (isActive() == active)
        return;

    root.getProperties().set (keyboardNavigationProperty, active);
    repaintFocused();
}

void KeyboardNavigation::repaintFocused()
{
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent();
        focused != nullptr && (focused == &root || root.isParentOf (focused)))
        focused->repaint();
}

//==============================================================================
bool showsFocusOutline (const juce::Component& component, bool includeChildren)
{
    if (! component.hasKeyboardFocus (includeChildren))
        return false;

    // The nearest ancestor carrying the property decides; the destructor removes it, so a
    // destroyed navigator no longer does.
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (const auto* active = c->getProperties().getVarPointer (keyboardNavigationProperty))
            return (bool) *active;

    return true;
}
} // namespace wicker::widgets
