/*
 * A modal overlay that fills its parent, draws a card at cardBounds and a dimming scrim over
 * everything outside it, and hosts one unowned content component inset inside the card. show sizes
 * the panel to its parent, remembers the focused component, slides or fades the panel in, enters
 * modal state and moves focus inside. dismiss reverses this, puts focus back and runs onDismiss
 * last. Escape, a click on the scrim or any input the modal state blocks all lead to dismiss.
 * While the panel is open, the traverser below keeps Tab navigation among the panel's descendants.
 */
#include "wicker/widgets/FloatingPanel.h"

#include "wicker/theme/Theme.h"

namespace wicker::widgets
{
namespace
{
// Shared by the card paint and the scrim cutout so the hole in the scrim matches the card's
// corners.
constexpr float cardCornerRadius = 8.0f;

// Tab and Shift+Tab cycle through the panel's focusable components and never leave it, so focus
// cannot reach the controls the scrim covers.
class TrappedKeyboardFocusTraverser : public juce::KeyboardFocusTraverser
{
public:
    // A SafePointer, so a traverser that outlives the panel finds no components instead of
    // touching a deleted one.
    explicit TrappedKeyboardFocusTraverser (FloatingPanel& p) : panel (&p) {}

    juce::Component* getDefaultComponent (juce::Component* parent) override
    {
        if (panel == nullptr)
            return nullptr;

        // A parent outside the panel, such as the editor behind it, is replaced by the panel
        // itself.
        parent = insidePanel (parent);

        if (auto* c = juce::KeyboardFocusTraverser::getDefaultComponent (parent); c != nullptr && panel->isParentOf (c))
            return c;

        // Falls back to the first focusable descendant when the base default lies outside the
        // panel.
        const auto all = getAllComponents (parent);
        return all.empty() ? nullptr : all.front();
    }

    juce::Component* getNextComponent (juce::Component* current) override     { return step (current, 1); }
    juce::Component* getPreviousComponent (juce::Component* current) override { return step (current, -1); }

    std::vector<juce::Component*> getAllComponents (juce::Component* parent) override
    {
        if (panel == nullptr)
            return {};

        // The base list is filtered to the panel's descendants; the panel itself is never in it.
        auto all = juce::KeyboardFocusTraverser::getAllComponents (insidePanel (parent));
        all.erase (std::remove_if (all.begin(), all.end(), [this] (juce::Component* c) { return ! panel->isParentOf (c); }),
                   all.end());
        return all;
    }

private:
    juce::Component* insidePanel (juce::Component* parent) const
    {
        if (parent == nullptr || ! (parent == panel.getComponent() || panel->isParentOf (parent)))
            return panel.getComponent();

        return parent;
    }

    juce::Component* step (juce::Component* current, int direction)
    {
        // The cycle is always built from the whole panel, whatever the parent of the current
        // component.
        const auto all = getAllComponents (panel.getComponent());
        const auto n = (int) all.size();

        if (n == 0)
            return nullptr;

        const auto it = std::find (all.begin(), all.end(), current);

        // A current component that is not in the list, such as the panel itself, moves focus to
        // the first entry.
        if (it == all.end())
            return all.front();

        const auto i = (int) std::distance (all.begin(), it);
        // Adding n keeps the index non-negative, so stepping wraps: with n = 3, going back from i
        // = 0 gives (0 - 1 + 3) % 3 = 2, the last entry.
        return all[(size_t) ((i + direction + n) % n)];
    }

    juce::Component::SafePointer<FloatingPanel> panel;
};
} // namespace

FloatingPanel::FloatingPanel()
{
    setOpaque (false);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
    setInterceptsMouseClicks (true, true);
    setAlwaysOnTop (true);
    setVisible (false);
    // Hidden and fully transparent until show, so a fade entry starts from nothing.
    setAlpha (0.0f);
    setTitle (accessibleTitle);
}

FloatingPanel::~FloatingPanel()
{
    // Leaves modal state and stops any running animation, so neither keeps a pointer to the panel
    // once it is gone.
    if (juce::Component::getCurrentlyModalComponent() == this)
        exitModalState (0);

    juce::Desktop::getInstance().getAnimator().cancelAnimation (this, false);
}

void FloatingPanel::setContent (juce::Component* newContent)
{
    if (newContent == content)
        return;

    // The old content is only detached, not deleted, since the panel does not own it.
    if (content != nullptr)
        removeChildComponent (content);

    content = newContent;

    if (content != nullptr)
    {
        addAndMakeVisible (content);
        // For a 400 x 300 panel, the margin is min(300 / 4, 24) = 24, so the card is 352 x 252 at
        // (24, 24) and the content is 328 x 228 at (36, 36).
        content->setBounds (cardBounds().reduced (contentInset));
    }
}

void FloatingPanel::setEntryEdge (int edge)
{
    entryEdge = edge;
}

void FloatingPanel::setAccessibleTitle (juce::String title)
{
    accessibleTitle = std::move (title);
    setTitle (accessibleTitle);
}

juce::Rectangle<int> FloatingPanel::cardBounds() const
{
    const auto bounds = getLocalBounds();
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();

    if (w > 0 && h > 0)
    {
        // The margin is a quarter of the shorter side, capped at 24, and it is kept only if the
        // card stays at least 96 px each way. For 150 x 120, m = 24 leaves 72 px of height, so the
        // card takes the whole panel.
        const auto m = juce::jmin (juce::jmin (w, h) / 4, maximumCardMargin);

        if (w - 2 * m >= 96 && h - 2 * m >= 96)
            return bounds.reduced (m);
    }

    return bounds;
}

void FloatingPanel::show()
{
    if (open)
        return;

    open = true;

    // The bounds are set before the animation target is read, so the panel slides into place over
    // its whole parent.
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());

    previousFocus = juce::Component::getCurrentlyFocusedComponent();

    setVisible (true);
    // Without a peer the panel is not on screen, so it neither takes focus when brought to the
    // front nor on entering modal state.
    const auto takeFocus = getPeer() != nullptr;
    toFront (takeFocus);

    auto& animator = juce::Desktop::getInstance().getAnimator();
    animator.cancelAnimation (this, false);
    // Only the fade entry (4) starts transparent; the slide entries move in fully opaque.
    setAlpha (entryEdge == 4 ? 0.0f : 1.0f);

    const auto target = getBounds();

    switch (entryEdge)
    {
        // Each slide starts just outside the target rectangle on its edge, e.g. above the top for
        // 0, so the panel enters from off the parent.
        case 0: setTopLeftPosition (target.getX(), -target.getHeight()); break;
        case 1: setTopLeftPosition (target.getX(), target.getBottom()); break;
        case 2: setTopLeftPosition (-target.getWidth(), target.getY()); break;
        case 3: setTopLeftPosition (target.getRight(), target.getY()); break;
        default: break;
    }

    // Start speed 1 and end speed 0 make the motion ease out as it reaches the target; the final
    // alpha of 1 completes a fade entry.
    animator.animateComponent (this, target, 1.0f, animationMs, false, 1.0, 0.0);

    // The last argument is false, so leaving modal state never deletes the panel.
    enterModalState (takeFocus, nullptr, false);

    if (takeFocus)
    {
        if (content != nullptr)
            content->grabKeyboardFocus();
        else
            grabKeyboardFocus();
    }
}

void FloatingPanel::dismiss()
{
    if (! open)
        return;

    open = false;

    // Modal state is left only when the panel is the current modal component.
    if (juce::Component::getCurrentlyModalComponent() == this)
        exitModalState (0);

    auto& animator = juce::Desktop::getInstance().getAnimator();
    animator.cancelAnimation (this, false);
    // The fade is handed to the animator before the panel is hidden at once.
    animator.fadeOut (this, animationMs);
    setVisible (false);

    // Focus goes back only if the earlier component still exists and is on screen.
    if (auto* focus = previousFocus.get(); focus != nullptr && focus->getPeer() != nullptr)
        focus->grabKeyboardFocus();

    previousFocus = nullptr;

    // The callback may delete the panel, so nothing after it touches a member.
    auto callback = std::move (onDismiss);
    // Cleared before the call, so the callback runs once per assignment, and a new onDismiss the
    // callback sets survives.
    onDismiss = nullptr;

    if (callback)
        callback();
}

void FloatingPanel::mouseDown (const juce::MouseEvent& e)
{
    // Only presses on the scrim dismiss; presses on the card, outside its children, do nothing.
    if (! cardBounds().contains (e.getPosition()))
        dismiss();
}

void FloatingPanel::parentHierarchyChanged()
{
    // A panel reparented while open refills its new parent.
    if (open)
        if (auto* parent = getParentComponent())
            setBounds (parent->getLocalBounds());
}

std::unique_ptr<juce::ComponentTraverser> FloatingPanel::createKeyboardFocusTraverser()
{
    return std::make_unique<TrappedKeyboardFocusTraverser> (*this);
}

void FloatingPanel::paint (juce::Graphics& g)
{
    const auto card = cardBounds();

    if (! card.isEmpty())
        theme::paintSurfaceRole (g, card.toFloat(), theme::SurfaceRole::surfacePopup, cardCornerRadius, 1.0f);
}

void FloatingPanel::paintOverChildren (juce::Graphics& g)
{
    // Everything outside the rounded card, corners included: bands around the card's rectangle
    // would leave its four corners showing the editor at full brightness.
    const auto card = cardBounds();
    juce::Path scrim;
    // Even-odd filling turns the card shape inside the full rectangle into a hole.
    scrim.setUsingNonZeroWinding (false);
    scrim.addRectangle (getLocalBounds());

    // When the card is the whole panel, adding it cuts out everything and no scrim shows; an empty
    // card leaves the whole panel dimmed.
    if (! card.isEmpty() && card != getLocalBounds())
        scrim.addRoundedRectangle (card.toFloat(), cardCornerRadius);
    else
        scrim.addRectangle (card);

    // The base surface colour at 62 % opacity dims whatever lies outside the card.
    g.setColour (theme::current().colour (theme::ColourRole::surfaceBase).withAlpha (0.62f));
    g.fillPath (scrim);
}

bool FloatingPanel::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        dismiss();
        return true;
    }

    // Other keys return false, so they pass on to the parent.
    return false;
}

void FloatingPanel::resized()
{
    if (content != nullptr)
        content->setBounds (cardBounds().reduced (contentInset));
}

void FloatingPanel::parentSizeChanged()
{
    // Unlike parentHierarchyChanged, this resizes the panel even while it is closed.
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}

void FloatingPanel::inputAttemptWhenModal()
{
    // Any click elsewhere in the application while the panel is modal closes it.
    dismiss();
}
} // namespace wicker::widgets
