/*
 * Tests NamePromptDialog and ConfirmDialog against a plain parent component, and in
 * WindowedDialogFixture against a parent placed on the desktop. Each test opens a dialog through
 * show, finds its FloatingPanel as the first child of a child of the parent, and then drives it
 * with key presses, synthetic mouse downs, button clicks or accessibility actions. The callbacks
 * only go through record, which logs each call and notes whether the dialog was already removed
 * when it ran. Messages are pumped after actions on the field and buttons so that queued reactions
 * finish before the results are checked.
 */
#include "wicker/widgets/Dialogs.h"

#include "support/IgnoreXErrors.h"
#include "wicker/MessagePump.h"
#include "wicker/theme/Theme.h"
#include "wicker/typography/Typography.h"
#include "wicker/widgets/FloatingPanel.h"

#include <gtest/gtest.h>


namespace
{
using namespace wicker::widgets;
using lantern::test::pumpMessages;

// Builds a left-button mouse-down at p in c's own coordinates, with c as both event and
// originating component, the current time as event and press time, and a single click, so tests
// can call mouseDown directly without real input.
juce::MouseEvent pressAt (juce::Component& c, juce::Point<float> p)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1, false };
}

// The editor-sized parent a dialog covers, and a record of what the callbacks saw: how often each
// ran, with what, and whether the dialog's components were already gone.
struct DialogFixture : testing::Test
{
    // An editor-sized parent: the panel's card is inset 24 px to (24, 24, 1284, 878), and the
    // content sits 12 px further in at (36, 36, 1260, 854).
    DialogFixture() { parent.setSize (1332, 926); }

    ~DialogFixture() override
    {
        // Dismisses any dialog still open, so its modal state does not reach the next test.
        closeAll();
    }

    // Leaves no dialog behind for the next test.
    void closeAll()
    {
        // Each pass dismisses the dialog found by owner. The loop is bounded, so a callback that
        // opens a further dialog is also closed, and a dismiss that removes nothing cannot spin
        // forever.
        for (int i = 0; i < 10; ++i)
            if (auto* p = panel())
                p->dismiss();
    }

    juce::Component* owner() const
    {
        // Scans from the last child down, so the most recently added dialog owner wins. The first
        // child whose own child 0 is a FloatingPanel counts as a dialog.
        for (int i = parent.getNumChildComponents(); --i >= 0;)
            if (auto* c = parent.getChildComponent (i); c->getNumChildComponents() > 0
                                                       && dynamic_cast<FloatingPanel*> (c->getChildComponent (0)) != nullptr)
                return c;

        return nullptr;
    }

    FloatingPanel* panel() const
    {
        auto* o = owner();
        return o != nullptr ? dynamic_cast<FloatingPanel*> (o->getChildComponent (0)) : nullptr;
    }

    // Null when no dialog is open. child, field and button dereference content unchecked, so they
    // need an open dialog.
    juce::Component* content() const { return panel() != nullptr ? panel()->getContent() : nullptr; }
    juce::Component* child (int i) const { return content()->getChildComponent (i); }
    // The name field is child 0 of the content. The prompt's Save and Cancel are children 1 and 2,
    // while ConfirmDialog's confirm and Cancel are children 0 and 1.
    juce::TextEditor* field() const { return dynamic_cast<juce::TextEditor*> (child (0)); }
    juce::Button* button (int i) const { return dynamic_cast<juce::Button*> (child (i)); }

    // The tests show accessibleTitle becoming the panel's title, title becoming the content's
    // title and message becoming the content's description.
    void showPrompt (const juce::String& initialText)
    {
        NamePromptDialog::Config config;
        config.title = "Save preset";
        config.message = "Name your preset";
        config.initialText = initialText;
        config.accessibleTitle = "Save preset dialog";

        NamePromptDialog::show (parent, config, [this] (juce::String name) { record ("accept:" + name); },
                                [this] { record ("cancel"); });
    }

    // destructive is passed as a number: 1 draws the warning mark and 0 does not, as
    // OnlyADestructiveConfirmationDrawsTheWarningMark checks.
    void showConfirm (int destructive = 1, const juce::String& confirmLabel = "Clear")
    {
        ConfirmDialog::Config config;
        config.title = "Clear pattern?";
        config.message = "This removes every note in the current pattern.";
        config.confirmLabel = confirmLabel;
        config.destructive = destructive;

        ConfirmDialog::show (parent, config, [this] { record ("confirm"); }, [this] { record ("cancel"); });
    }

    void record (const juce::String& what)
    {
        calls.add (what);
        // The flag is ANDed across calls, so one callback that runs while an owner is still a
        // child, or while either dialog type still counts an open one, leaves it false for the
        // rest of the test.
        dialogGoneWhenCalled = dialogGoneWhenCalled && owner() == nullptr
                               && NamePromptDialog::numOpen() + ConfirmDialog::numOpen() == 0;
    }

    juce::Component parent;
    juce::StringArray calls;
    bool dialogGoneWhenCalled = true;
};

TEST_F (DialogFixture, NamePromptAcceptsTheTrimmedNameOnceAfterItIsGone)
{
    // The padding checks that the accepted name is trimmed: "  Night Drive  " must arrive as
    // "Night Drive".
    showPrompt ("  Night Drive  ");
    ASSERT_NE (panel(), nullptr);
    EXPECT_TRUE (panel()->isCurrentlyModal());
    EXPECT_EQ (panel()->getTitle(), "Save preset dialog");
    EXPECT_EQ (NamePromptDialog::numOpen(), 1);
    // The owner fills the whole parent, and the card inside it is inset as worked out in the
    // fixture constructor.
    EXPECT_EQ (owner()->getBounds(), parent.getLocalBounds());
    EXPECT_EQ (content()->getBounds(), juce::Rectangle<int> (36, 36, 1260, 854));
    EXPECT_EQ (content()->getTitle(), "Save preset");
    EXPECT_EQ (content()->getDescription(), "Name your preset");

    EXPECT_EQ (button (1)->getButtonText(), "Save");
    EXPECT_EQ (button (2)->getButtonText(), "Cancel");
    EXPECT_TRUE (button (1)->isEnabled());

    // Return in the field accepts. The pump lets the close and the callback complete before the
    // record is checked.
    field()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages (20);

    EXPECT_EQ (calls.joinIntoString (","), "accept:Night Drive");
    EXPECT_TRUE (dialogGoneWhenCalled);
    // Closing removes the owner from the parent entirely, not just the panel, and leaves no modal
    // component behind.
    EXPECT_EQ (parent.getNumChildComponents(), 0);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}

TEST_F (DialogFixture, NamePromptWithoutANameKeepsConfirmDisabledAndStaysOpen)
{
    // Both an empty name and a whitespace-only name count as no name.
    for (const auto* initial : { "", "   " })
    {
        showPrompt (initial);
        EXPECT_FALSE (button (1)->isEnabled()) << '"' << initial << '"';

        field()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages (20);
        // Return on the content does not accept either while Save is disabled.
        content()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_NE (owner(), nullptr);
        EXPECT_TRUE (calls.isEmpty());

        // setText with notification re-evaluates the Save button. A real name enables it and a
        // single space disables it again.
        field()->setText ("Bass", true);
        pumpMessages (10);
        EXPECT_TRUE (button (1)->isEnabled());
        field()->setText (" ", true);
        pumpMessages (10);
        EXPECT_FALSE (button (1)->isEnabled());

        // A programmatic dismiss also counts as cancel, and it is the only call made in the whole
        // pass.
        panel()->dismiss();
        EXPECT_EQ (calls.joinIntoString (","), "cancel");
        calls.clear();
    }
}

TEST_F (DialogFixture, EveryWayOfClosingWithoutANameCancelsExactlyOnce)
{
    struct Case
    {
        const char* name;
        std::function<void (DialogFixture&)> close;
    };

    const Case cases[] = {
        { "escape in the field", [] (DialogFixture& f) { f.field()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); pumpMessages (20); } },
        { "escape on the content", [] (DialogFixture& f) { f.content()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); } },
        { "escape on the panel", [] (DialogFixture& f) { f.panel()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); } },
        { "click on the scrim", [] (DialogFixture& f) { f.panel()->mouseDown (pressAt (*f.panel(), { 5.0f, 5.0f })); } },
        { "click elsewhere", [] (DialogFixture& f) { f.panel()->inputAttemptWhenModal(); } },
        { "cancel button", [] (DialogFixture& f) { f.button (2)->triggerClick(); pumpMessages (20); } },
    };

    for (const auto& c : cases)
    {
        calls.clear();
        showPrompt ("Bass");
        auto* oldPanel = panel();
        c.close (*this);

        EXPECT_EQ (calls.joinIntoString (","), "cancel") << c.name;
        EXPECT_TRUE (dialogGoneWhenCalled) << c.name;
        EXPECT_EQ (owner(), nullptr) << c.name;
        EXPECT_EQ (NamePromptDialog::numOpen(), 0) << c.name;
        // Confirms that a dialog really existed before the case closed it.
        EXPECT_NE (oldPanel, nullptr);
    }
}

TEST_F (DialogFixture, AClickInsideTheCardOutsideEveryChildDoesNothing)
{
    showConfirm();
    // (600, 600) falls within the card's (24, 24, 1284, 878) bounds in this 1332 x 926 parent but,
    // per the test name, outside every child. Such a press must neither dismiss nor call back.
    panel()->mouseDown (pressAt (*panel(), { 600.0f, 600.0f }));
    EXPECT_NE (owner(), nullptr);
    EXPECT_TRUE (calls.isEmpty());
}

TEST_F (DialogFixture, ACallbackMayOpenTheNextDialog)
{
    // Default Config and no cancel callback. The confirm callback opens a prompt, which must
    // survive the confirm dialog's teardown.
    ConfirmDialog::show (parent, {}, [this] { showPrompt ("Next"); }, {});
    button (0)->triggerClick();
    pumpMessages (20);

    EXPECT_EQ (ConfirmDialog::numOpen(), 0);
    EXPECT_EQ (NamePromptDialog::numOpen(), 1);
    EXPECT_EQ (field()->getText(), "Next");
}

TEST_F (DialogFixture, TabCyclesThroughTheDialogOnly)
{
    // A focusable button beside the dialog owner, which Tab must never reach.
    juce::TextButton behind ("behind");
    behind.setBounds (10, 10, 40, 40);
    parent.addAndMakeVisible (behind);

    showPrompt ("Bass");
    auto traverser = panel()->createKeyboardFocusTraverser();

    // top to bottom, then left to right: the content, the field, Cancel, Save
    const std::vector<juce::Component*> order { content(), field(), button (2), button (1) };
    // getAllComponents is asked from the parent, yet it returns only the dialog's components, so
    // the button behind is left out.
    EXPECT_EQ (traverser->getAllComponents (&parent), order);

    // The field hands back the panel's traverser: it wraps Save to the content and sends focus
    // from outside the dialog to the content.
    auto fieldTraverser = field()->createKeyboardFocusTraverser();
    EXPECT_EQ (fieldTraverser->getNextComponent (button (1)), content());
    EXPECT_EQ (fieldTraverser->getPreviousComponent (content()), button (1));
    EXPECT_EQ (fieldTraverser->getNextComponent (&behind), content());
}

TEST_F (DialogFixture, ConfirmReturnOnTheContentConfirms)
{
    showConfirm();
    // The panel title falls back to "Confirmation dialog" because this Config sets no accessible
    // title.
    EXPECT_EQ (panel()->getTitle(), "Confirmation dialog");
    EXPECT_EQ (button (0)->getButtonText(), "Clear");
    EXPECT_EQ (button (1)->getButtonText(), "Cancel");

    // Escape is not the content's: it reaches the panel, which cancels.
    EXPECT_FALSE (content()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // Return on the content is consumed and confirms. Because the callback already reported the
    // dialog gone, closing happens before the callback runs.
    EXPECT_TRUE (content()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));

    EXPECT_EQ (calls.joinIntoString (","), "confirm");
    EXPECT_TRUE (dialogGoneWhenCalled);
}

TEST_F (DialogFixture, ConfirmButtonsWidenForLongLabels)
{
    const auto measured = [] (const juce::String& text)
    {
        // Label width is the ceiling of its glyph bounds in the valueSmall style, the same measure
        // the layout is expected to use.
        return (int) std::ceil (wicker::typography::glyphBoundsWidth (wicker::typography::font (wicker::typography::TextStyle::valueSmall), text));
    };

    for (const auto* label : { "Clear", "Remove every note from this pattern" })
    {
        showConfirm (0, label);
        // The button is 96 px or the label plus 32 px, whichever is larger. A label measuring 150
        // px gives 182, while a short one stays at 96.
        const auto expected = juce::jmax (96, measured (label) + 32);
        EXPECT_EQ (button (0)->getWidth(), expected) << label;
        // Layout from the right: confirm is 16 px in from the content's right and bottom, and the
        // fixed 96 px Cancel sits 8 px to the left of it.
        EXPECT_EQ (button (0)->getRight(), content()->getWidth() - 16) << label;
        EXPECT_EQ (button (1)->getRight(), button (0)->getX() - 8) << label;
        EXPECT_EQ (button (1)->getWidth(), 96) << label;
        EXPECT_EQ (button (0)->getBottom(), content()->getHeight() - 16) << label;
        panel()->dismiss();
    }
}

TEST_F (DialogFixture, OnlyADestructiveConfirmationDrawsTheWarningMark)
{
    // The warning mark is found by exact match with the current theme's semanticWarn colour, so
    // anti-aliased edge pixels do not count.
    const auto warn = wicker::theme::current().colour (wicker::theme::ColourRole::semanticWarn);

    auto warningPixels = [&] (int destructive)
    {
        showConfirm (destructive);
        // Only the content's top-left 60 x 100 area is captured, where the mark is expected to be
        // drawn.
        const auto image = content()->createComponentSnapshot ({ 0, 0, 60, 100 }, true, 1.0f);
        panel()->dismiss();

        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += image.getPixelAt (x, y) == warn ? 1 : 0;
        return n;
    };

    // More than 40 exact pixels for a destructive dialog and none otherwise.
    EXPECT_GT (warningPixels (1), 40);
    EXPECT_EQ (warningPixels (0), 0);
}

TEST_F (DialogFixture, ADialogWhoseParentIsDeletedGoesWithoutCallingBack)
{
    // Runs once for each dialog type: 0 is the name prompt and 1 is the confirmation.
    for (int kind = 0; kind < 2; ++kind)
    {
        auto host = std::make_unique<juce::Component>();
        host->setSize (800, 600);
        bool called = false;

        if (kind == 0)
            NamePromptDialog::show (*host, {}, [&called] (juce::String) { called = true; }, [&called] { called = true; });
        else
            ConfirmDialog::show (*host, {}, [&called] { called = true; }, [&called] { called = true; });

        // The host has no other children, so child 0 is the dialog's owner. The SafePointer goes
        // null when it is deleted.
        juce::Component::SafePointer<juce::Component> dialog (host->getChildComponent (0));
        ASSERT_NE (dialog, nullptr);
        ASSERT_EQ (juce::Component::getNumCurrentlyModalComponents(), 1);

        // Deleting the host must take the dialog, its modal state and its open count with it, all
        // synchronously.
        host.reset();

        EXPECT_EQ (dialog, nullptr) << kind;
        EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0) << kind;
        EXPECT_EQ (NamePromptDialog::numOpen() + ConfirmDialog::numOpen(), 0) << kind;

        // A long pump gives any queued callback the chance to run, so called staying false shows
        // that none was queued.
        pumpMessages (300);
        EXPECT_FALSE (called) << kind;
    }
}

// With a real window: where focus starts, what Return on the focused button does, the
// accessibility actions, and focus coming back when the dialog closes.
struct WindowedDialogFixture : DialogFixture
{
    // opener is added before any dialog and takes focus first, so tests can check where focus
    // starts and that it comes back. Tests skip when the display gives it no focus.
    WindowedDialogFixture()
    {
        opener.setBounds (10, 10, 80, 30);
        parent.addAndMakeVisible (opener);
        // Called before addToDesktop gives the parent a native window.
        lantern::test::ignoreXErrors();
        parent.addToDesktop (0);
        parent.setVisible (true);
        opener.grabKeyboardFocus();
    }

    ~WindowedDialogFixture() override
    {
        // Dialogs are closed while the window still exists. The base destructor's closeAll then
        // finds nothing left.
        closeAll();
        parent.removeFromDesktop();
    }

    juce::TextButton opener { "opener" };
};

TEST_F (WindowedDialogFixture, ConfirmStartsOnCancelSoReturnCancels)
{
    if (! opener.hasKeyboardFocus (false))
        GTEST_SKIP() << "the display gives this window no keyboard focus";

    showConfirm();
    // ConfirmDialog starts focus on Cancel, button 1, so an accidental Return cannot confirm.
    ASSERT_TRUE (button (1)->hasKeyboardFocus (false));

    juce::Component::getCurrentlyFocusedComponent()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages (20);

    EXPECT_EQ (calls.joinIntoString (","), "cancel");
    // Closing gives focus back to the component that held it before the dialog opened.
    EXPECT_TRUE (opener.hasKeyboardFocus (false)) << "focus returns to where it was";
}

TEST_F (WindowedDialogFixture, ReturnOnTheConfirmButtonConfirms)
{
    if (! opener.hasKeyboardFocus (false))
        GTEST_SKIP() << "the display gives this window no keyboard focus";

    showConfirm();
    // Focus moves to the confirm button, button 0, so Return acts on it rather than on the default
    // Cancel.
    button (0)->grabKeyboardFocus();
    juce::Component::getCurrentlyFocusedComponent()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages (20);

    EXPECT_EQ (calls.joinIntoString (","), "confirm");
}

TEST_F (WindowedDialogFixture, TabAndShiftTabWrapInsideTheNamePrompt)
{
    if (! opener.hasKeyboardFocus (false))
        GTEST_SKIP() << "the display gives this window no keyboard focus";

    showPrompt ("Bass");
    ASSERT_TRUE (field()->hasKeyboardFocus (false));

    // Forward order from the field: Cancel, Save, the content, the field, then Cancel again,
    // showing the wrap.
    const std::vector<juce::Component*> forwards { button (2), button (1), content(), field(), button (2) };

    for (auto* expected : forwards)
    {
        juce::Component::getCurrentlyFocusedComponent()->moveKeyboardFocusToSibling (true);
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), expected);
    }

    // Two backward steps from Cancel go to the field and then the content. Focus never reaches the
    // opener behind the dialog.
    juce::Component::getCurrentlyFocusedComponent()->moveKeyboardFocusToSibling (false);
    juce::Component::getCurrentlyFocusedComponent()->moveKeyboardFocusToSibling (false);
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), content());
    EXPECT_FALSE (opener.hasKeyboardFocus (false));
}

TEST_F (WindowedDialogFixture, NamePromptStartsInTheFieldWithItsTextSelected)
{
    if (! opener.hasKeyboardFocus (false))
        GTEST_SKIP() << "the display gives this window no keyboard focus";

    showPrompt ("Glass Bass");
    EXPECT_TRUE (field()->hasKeyboardFocus (false));
    // "Glass Bass" is 10 characters, so the whole initial name, from 0 to 10, starts selected and
    // is replaced by typing.
    EXPECT_EQ (field()->getHighlightedRegion(), juce::Range<int> (0, 10));
}

// What a window shows: the pixels of earlier paints, redrawn only where the components asked for a
// repaint, as the window's peer keeps them. Installed on the top-level component it sees every
// repaint request of the tree and lets each one through to the real window.
class RetainedPixels : public juce::CachedComponentImage
{
public:
    // owner must outlive this image, because only a reference is kept.
    explicit RetainedPixels (juce::Component& c) : owner (c) {}

    bool invalidateAll() override { return invalidate (owner.getLocalBounds()); }

    bool invalidate (const juce::Rectangle<int>& area) override
    {
        // Each repaint request is only recorded, and returning true lets it reach the real window
        // as well.
        stale.add (area);
        return true;
    }

    void releaseResources() override {}
    // The window is shown the retained picture, with only the recorded areas redrawn.
    void paint (juce::Graphics& g) override { g.drawImageAt (show(), 0, 0); }

    // Redraws what was asked for since the last call, and nothing else.
    const juce::Image& show()
    {
        // A new size reallocates a cleared image and marks all of it stale, since the old pixels
        // no longer match.
        if (pixels.getBounds() != owner.getLocalBounds())
        {
            pixels = juce::Image (juce::Image::ARGB, owner.getWidth(), owner.getHeight(), true);
            stale = owner.getLocalBounds();
        }

        stale.clipTo (owner.getLocalBounds());

        // Stale areas are cleared first, so translucent paint lands on empty pixels instead of
        // blending with the old picture.
        for (const auto& r : stale)
            pixels.clear (r);

        juce::Graphics g (pixels);
        // Painting the whole tree under this clip changes only the stale pixels and keeps the rest
        // as they were.
        g.reduceClipRegion (stale);

        if (! stale.isEmpty())
            owner.paintEntireComponent (g, true);

        stale.clear();
        return pixels;
    }

private:
    juce::Component& owner;
    juce::Image pixels;
    juce::RectangleList<int> stale;
};

// A window that gets the keyboard focus back hands it to the component that had it when the
// window lost it, without a focusLost for the field that took focus meanwhile: what a menu that
// holds the window's focus while it is open leads to. The area the closed menu uncovers is
// repainted, and the field's outline must then be one colour all the way round.
TEST_F (WindowedDialogFixture, TheNameFieldOutlineFollowsFocusAllTheWayRound)
{
    if (! opener.hasKeyboardFocus (false))
        GTEST_SKIP() << "the display gives this window no keyboard focus";

    auto* window = parent.getPeer();
    ASSERT_NE (window, nullptr);

    // setCachedComponentImage gives the parent ownership, and resetting it to nullptr at the end
    // deletes the image.
    auto* screen = new RetainedPixels (parent);
    parent.setCachedComponentImage (screen);

    // The field takes the focus while the window has lost it. The window's own focus-in from the
    // display (after it was mapped, or after a grab) can arrive at any time, on a loaded machine
    // after the prompt opened: it hands the focus back to the opener and spoils the scene, so the
    // scene is set again until it holds. There is only ever one such late focus-in.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        closeAll();
        // The peer is told it lost focus before the prompt opens, so the field takes focus while
        // the window has none.
        window->handleFocusLoss();
        showPrompt ("Glass Bass");
        pumpMessages (400);

        if (field()->hasKeyboardFocus (false))
            break;
    }

    // Test programs share one display: a window of another may hold its focus, and a component of an
    // unfocused window cannot take the keyboard focus at all.
    if (! window->isFocused())
        GTEST_SKIP() << "another window holds the display's keyboard focus";

    ASSERT_TRUE (field()->hasKeyboardFocus (false));
    // Captures the scene with the field focused, showing its 2 px outline, as the retained
    // starting picture.
    screen->show();

    // Regaining focus hands it back to the opener. The field gets no focusLost, which the next
    // check (including children) confirms.
    window->handleFocusGain();
    pumpMessages (50);
    EXPECT_FALSE (field()->hasKeyboardFocus (true));

    const auto fieldArea = parent.getLocalArea (field(), field()->getLocalBounds());
    // The 120 x 180 menu area is centred horizontally on the field and starts at its vertical
    // centre, so it uncovers only part of the outline.
    const juce::Rectangle<int> menuArea (fieldArea.getCentreX() - 60, fieldArea.getCentreY(), 120, 180);
    parent.repaint (menuArea);

    // shown holds only what the partial repaint produced, while truth is a full fresh paint of the
    // same moment.
    const auto shown = screen->show();
    const auto truth = parent.createComponentSnapshot (parent.getLocalBounds(), true, 1.0f);

    // Both outline widths: 2 px focused, 1 px not.
    juce::RectangleList<int> ring (fieldArea);
    // The outer 2 px band of the field covers both outline widths.
    ring.subtract (fieldArea.reduced (2));

    int stalePixels = 0;
    juce::Point<int> firstStale;

    for (const auto& r : ring)
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                if (shown.getPixelAt (x, y) != truth.getPixelAt (x, y) && stalePixels++ == 0)
                    firstStale = { x, y };

    EXPECT_EQ (stalePixels, 0) << "first at " << firstStale.toString() << ", field at " << fieldArea.toString();

    // Deletes the retained image, since the parent owns it.
    parent.setCachedComponentImage (nullptr);
}

TEST_F (WindowedDialogFixture, AccessibilityActionsAnswerTheDialog)
{
    struct Case
    {
        bool prompt;
        juce::AccessibilityActionType action;
        const char* expected;
    };

    // press answers the dialog positively, accepting the name or confirming, and toggle cancels,
    // for both dialog types.
    const Case cases[] = {
        { true, juce::AccessibilityActionType::press, "accept:Bass" },
        { true, juce::AccessibilityActionType::toggle, "cancel" },
        { false, juce::AccessibilityActionType::press, "confirm" },
        { false, juce::AccessibilityActionType::toggle, "cancel" },
    };

    for (const auto& c : cases)
    {
        calls.clear();
        c.prompt ? showPrompt ("Bass") : showConfirm();

        // The handler belongs to the content, which carries the dialogWindow role and
        // config.title, while the panel carries the accessible title.
        auto* handler = content()->getAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::dialogWindow);
        EXPECT_EQ (handler->getTitle(), c.prompt ? "Save preset" : "Clear pattern?");
        EXPECT_TRUE (handler->getActions().invoke (c.action));

        EXPECT_EQ (calls.joinIntoString (","), c.expected);
        EXPECT_TRUE (dialogGoneWhenCalled);
    }
}
} // namespace
