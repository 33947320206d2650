/*
 * Builds two in-window modal dialogs, a name prompt and a confirmation, from a shared content base
 * and a self-deleting owner. show allocates a DialogOwner, which records itself in a static list
 * for its dialog kind, covers the parent and shows a FloatingPanel that holds the content. The
 * content finishes once, through accept or confirm or through cancel. finishAndRun dismisses the
 * panel, the panel's dismiss handler deletes the owner and its content, and only then does the
 * stored callback run. If the parent is deleted, the content is abandoned and the owner deletes
 * itself without running any callback. numOpen reports the size of each list.
 */
#include "wicker/widgets/Dialogs.h"

#include "wicker/theme/Theme.h"
#include "wicker/typography/TextRecorder.h"
#include "wicker/typography/Typography.h"
#include "wicker/widgets/Buttons.h"
#include "wicker/widgets/FloatingPanel.h"
#include "wicker/widgets/KeyboardNavigation.h"
#include "wicker/widgets/SectionFrame.h"
#include "wicker/widgets/TextEditorStyle.h"

#include <vector>

namespace wicker::widgets
{
namespace
{
using theme::ColourRole;
using typography::TextStyle;

juce::Colour role (ColourRole r)
{
    return theme::current().colour (r);
}

// Rounds the glyph width up, so a button sized from it never comes out narrower than the text's
// fractional width.
int measuredWidth (TextStyle style, const juce::String& text)
{
    return (int) std::ceil (typography::glyphBoundsWidth (typography::font (style), text));
}

// The part every dialog content shares: the panel it sits in and the one-shot finish.
class DialogContent : public juce::Component
{
public:
    // Set by each subclass constructor. takeCancel moves it out and abandon clears it, so it runs
    // at most once.
    std::function<void()> onCancel;

    void setPanel (FloatingPanel* p) { panel = p; }
    bool isFinished() const noexcept { return finished; }

    // A second cancel after the dialog has finished, for example Escape and then a click, does
    // nothing. The callback is taken out first because dismissing the panel deletes this object
    // and its members.
    void cancel()
    {
        if (finished)
            return;

        auto callback = takeCancel();
        finishAndRun ([callback] { if (callback) callback(); });
    }

    // Ends the dialog without running anything; the cancel callback is handed to the caller.
    std::function<void()> takeCancel()
    {
        // Marks the dialog finished before anything else. The panel's dismiss handler checks this
        // flag, so the cancel callback is not taken twice.
        finished = true;
        auto callback = std::move (onCancel);
        abandon();
        return callback;
    }

    // Ends the dialog and drops every callback.
    void abandon()
    {
        finished = true;
        onCancel = nullptr;
        dropCallbacks();
    }

protected:
    // Dismissing the panel deletes this content, so the callback is run from a local afterwards.
    void finishAndRun (std::function<void()> callback)
    {
        // Set before dismissing so the owner's dismiss handler sees a finished content and runs no
        // cancel of its own; this keeps each dialog to exactly one callback.
        finished = true;
        auto* p = panel;

        // A content never linked to a panel still runs its callback, just without closing
        // anything.
        if (p != nullptr)
            p->dismiss();

        callback();
    }

    // Each subclass clears its own success callback here.
    virtual void dropCallbacks() = 0;

    // press is wired to accept or confirm and toggle to cancel, so assistive tools can finish the
    // dialog either way.
    std::unique_ptr<juce::AccessibilityHandler> dialogHandler (std::function<void()> press, std::function<void()> toggle)
    {
        return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::dialogWindow,
                                                             juce::AccessibilityActions()
                                                                 .addAction (juce::AccessibilityActionType::press, std::move (press))
                                                                 .addAction (juce::AccessibilityActionType::toggle, std::move (toggle)));
    }

    // Not owned; the owner sets it to its own panel member, which lives exactly as long as this
    // content.
    FloatingPanel* panel = nullptr;
    bool finished = false;
};

// Owns one open dialog: covers the parent, holds the content and the panel, and deletes itself when
// the panel is dismissed or the parent is deleted.
template <typename Content>
class DialogOwner : public juce::Component,
                    private juce::ComponentListener
{
public:
    // The owner never takes mouse clicks itself. Its panel, sized to the same bounds, receives
    // them instead, and the content is linked to that panel so finishAndRun can dismiss it.
    DialogOwner (std::vector<juce::Component*>& openList, std::unique_ptr<Content> c, juce::String title)
        : registry (openList), content (std::move (c)), accessibleTitle (std::move (title))
    {
        setInterceptsMouseClicks (false, true);
        setOpaque (false);

        panel.setContent (content.get());
        panel.setEntryEdge (4);
        panel.setAccessibleTitle (accessibleTitle);
        content->setPanel (&panel);
        addAndMakeVisible (panel);
    }

    ~DialogOwner() override
    {
        // The SafePointer is null once the parent is gone, so listener removal is skipped for a
        // deleted parent.
        if (auto* parent = watchedParent.getComponent())
            parent->removeComponentListener (this);
    }

    void open (juce::Component& parent)
    {
        // Registered first, so numOpen counts the dialog for as long as it is on screen.
        registry.push_back (this);
        setBounds (parent.getLocalBounds());
        parent.addAndMakeVisible (this);
        watchedParent = &parent;
        parent.addComponentListener (this);

        panel.setBounds (getLocalBounds());
        // Capturing this is valid because the owner deletes itself only from this handler or when
        // the parent goes.
        panel.onDismiss = [this] { closed(); };
        panel.show();
    }

    Content& getContent() noexcept { return *content; }

    // Keeps covering the whole parent when the owner is reparented or the parent is resized.
    void parentHierarchyChanged() override
    {
        if (auto* parent = getParentComponent())
            setBounds (parent->getLocalBounds());
    }

    void parentSizeChanged() override
    {
        if (auto* parent = getParentComponent())
            setBounds (parent->getLocalBounds());
    }

    void resized() override
    {
        panel.setBounds (getLocalBounds());
    }

private:
    // The panel's dismiss handler. Closing by Escape or a click outside cancels; the callback runs
    // once the dialog is deleted.
    void closed()
    {
        // When the content already finished through accept, confirm or cancel, pending stays empty
        // and finishAndRun runs that callback instead. Only Escape or an outside click takes the
        // cancel here.
        std::function<void()> pending;

        if (! content->isFinished())
            pending = content->takeCancel();

        unregisterAndDelete();

        // pending is a local, so it can still be called after the owner and its content are
        // deleted.
        if (pending)
            pending();
    }

    // The parent is usually the editor, already half destroyed here: a callback would reach into
    // it, and a panel left alive would stay modal for the whole process.
    void componentBeingDeleted (juce::Component&) override
    {
        // Callbacks are cleared before deletion, so nothing reaches into the parent while it is
        // being torn down.
        content->abandon();
        unregisterAndDelete();
    }

    void unregisterAndDelete()
    {
        // Searches from the back, where the newest dialog sits. For the list [A, B] with this ==
        // B, rbegin points at B, and std::next (it).base() is the forward iterator to B, which is
        // then erased.
        const auto it = std::find (registry.rbegin(), registry.rend(), this);

        if (it != registry.rend())
            registry.erase (std::next (it).base());

        // Nothing may touch a member after this line; both callers do their remaining work with
        // locals only.
        delete this;
    }

    // Refers to a function-local static list, which outlives every owner that registers in it.
    std::vector<juce::Component*>& registry;
    std::unique_ptr<Content> content;
    // Declared after content, so it is destroyed first and never holds a pointer to destroyed
    // content.
    FloatingPanel panel;
    juce::String accessibleTitle;
    juce::Component::SafePointer<juce::Component> watchedParent;
};

// One list per dialog kind, created on first use. Entries are added by open and removed by
// unregisterAndDelete.
std::vector<juce::Component*>& openNamePrompts()
{
    static std::vector<juce::Component*> list;
    return list;
}

std::vector<juce::Component*>& openConfirmations()
{
    static std::vector<juce::Component*> list;
    return list;
}

//==============================================================================
class NamePromptChipButton : public juce::Button
{
public:
    // tone 1 draws the label in the accent colour; any other tone draws it muted. The 96 by 44
    // size is only a starting point, since the content's resized sets the real bounds.
    NamePromptChipButton (const juce::String& label, int chipTone)
        : juce::Button (label), tone (chipTone)
    {
        setButtonText (label);
        setTitle (label);
        setSize (96, 44);
        setWantsKeyboardFocus (true);
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }

    ~NamePromptChipButton() override = default;

    // Layers are drawn in order: the fill, the border, the hover tint, the press darkening, then
    // the label. The hover and press layers appear only while enabled.
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override
    {
        const auto r = getLocalBounds().toFloat();

        g.setColour (role (ColourRole::surfaceRaised));
        g.fillRoundedRectangle (r, 4.0f);

        const auto focused = showsFocusOutline (*this, true);
        const auto thickness = focused ? 2.0f : 1.0f;
        g.setColour (role (focused ? ColourRole::borderFocus : ColourRole::borderSubtle));
        // The border is inset by half its thickness so the stroke stays inside the bounds; a 2 px
        // focus border is inset by 1 px.
        g.drawRoundedRectangle (r.reduced (thickness * 0.5f), 4.0f, thickness);

        if (isEnabled())
        {
            if (highlighted)
            {
                g.setColour (role (ColourRole::surfaceOverlay).withAlpha (0.24f));
                g.fillRoundedRectangle (r, 4.0f);
            }

            if (down)
            {
                g.setColour (juce::Colours::black.withAlpha (0.18f));
                g.fillRoundedRectangle (r, 4.0f);
            }
        }

        const auto textRole = ! isEnabled() ? ColourRole::textDisabled
                            : tone == 1     ? ColourRole::accentPrimary
                                            : ColourRole::textMuted;
        typography::drawText (g, TextStyle::valueSmall, getButtonText(), getLocalBounds(), role (textRole), juce::Justification::centred);
    }

private:
    int tone;
};

class NamePromptContent : public DialogContent
{
public:
    NamePromptContent (NamePromptDialog::Config c, std::function<void (juce::String)> accepted, std::function<void()> cancelled)
        : config (std::move (c)),
          onAccept (std::move (accepted)),
          confirmChip (config.confirmLabel, 1),
          cancelChip (config.cancelLabel, 0)
    {
        onCancel = std::move (cancelled);

        setWantsKeyboardFocus (true);
        setInterceptsMouseClicks (true, true);
        setOpaque (false);
        setTitle (config.title);
        setDescription (config.message);

        // Any change message sent here finds onTextChange not yet assigned. The constructor's
        // final updateConfirmChip sets the chip state instead.
        textField.setText (config.initialText, true);
        textField.setSelectAllWhenFocused (true);
        styleTextEditor (textField, 1);

        textField.onTextChange = [this] { updateConfirmChip(); };
        textField.onReturnKey = [this] { accept(); };
        textField.onEscapeKey = [this] { cancel(); };
        confirmChip.onClick = [this] { accept(); };
        cancelChip.onClick = [this] { cancel(); };

        addAndMakeVisible (textField);
        addAndMakeVisible (confirmChip);
        addAndMakeVisible (cancelChip);
        updateConfirmChip();
    }

    ~NamePromptContent() override = default;

    juce::TextEditor textField;

    // An input of "  Bass  " is passed on as "Bass". An all-space input keeps the dialog open with
    // the confirm chip disabled.
    void accept()
    {
        if (finished)
            return;

        const auto name = textField.getText().trim();

        if (name.isEmpty())
        {
            updateConfirmChip();
            return;
        }

        // Both callbacks are cleared before finishing, so the cancel path can no longer run once a
        // name has been accepted.
        auto callback = std::move (onAccept);
        onAccept = nullptr;
        onCancel = nullptr;
        finishAndRun ([callback, name] { if (callback) callback (name); });
    }

    void paint (juce::Graphics& g) override
    {
        const auto b = getLocalBounds();
        paintRoundedPanel (g, b, role (ColourRole::surfaceRaised), role (ColourRole::borderSubtle), 8.0f, 1.0f);

        // Every row is clamped with jmin and jmax so a small panel gets zero-height rows, never
        // negative ones. At height 40, d is 8, the title gets 8 px and the message gets 0.
        const auto w = juce::jmax (0, b.getWidth() - 32);
        const auto d = juce::jmax (0, b.getHeight() - 32);
        const auto th = juce::jmin (22, d);
        typography::drawText (g, TextStyle::heading, config.title, { b.getX() + 16, b.getY() + 16, w, th },
                              role (ColourRole::textPrimary), juce::Justification::centredLeft);

        if (config.message.isNotEmpty())
        {
            const auto rest = d - th;
            const auto gap = juce::jmin (8, rest);
            typography::drawText (g, TextStyle::body, config.message,
                                  { b.getX() + 16, b.getY() + 16 + th + gap, w, juce::jmin (22, rest) },
                                  role (ColourRole::textMuted), juce::Justification::centredLeft);
        }
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        if (key == juce::KeyPress::returnKey)
        {
            accept();
            return true;
        }

        if (key == juce::KeyPress::escapeKey)
        {
            cancel();
            return true;
        }

        return false;
    }

    // Walks down from the top, with d as the height left: a 30 px title, a 22 px message row when
    // present, a 12 px gap and a field of up to 44 px. The chips sit at the bottom. At 400 by 200
    // with a message, the field lands at y 80 and the chips at y 140, ending 16 px above the
    // bottom edge.
    void resized() override
    {
        const auto b = getLocalBounds();
        const auto w = juce::jmax (0, b.getWidth() - 32);
        auto d = juce::jmax (0, b.getHeight() - 32);

        const auto t = juce::jmin (d, 30);
        auto top = b.getY() + 16 + t;
        d -= t;

        if (config.message.isNotEmpty())
        {
            const auto m = juce::jmin (d, 22);
            top += m;
            d -= m;
        }

        const auto g = juce::jmin (d, 12);
        const auto fieldHeight = juce::jmin (d - g, 44);
        textField.setBounds (b.getX() + 16, top + g, w, fieldHeight);
        const auto f = d - g - fieldHeight;

        const auto hb = juce::jmin (f, 44);
        const auto chipY = top + d - hb;
        // The chips are right-aligned: confirm touches the right inset, and cancel sits 8 px to
        // its left. At width 400, w is 368 and confirm starts at x 288. a is 264, so cancel spans
        // x 184 to 280.
        const auto cw = juce::jmin (w, 96);
        confirmChip.setBounds (b.getX() + 16 + w - cw, chipY, cw, hb);

        const auto a = w - cw - juce::jmin (8, w - cw);
        const auto cancelWidth = juce::jmin (a, 96);
        cancelChip.setBounds (b.getX() + 16 + a - cancelWidth, chipY, cancelWidth, hb);
    }

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return dialogHandler ([this] { accept(); }, [this] { cancel(); });
    }

private:
    void updateConfirmChip()
    {
        // Uses the same trimmed-empty test as accept, so the chip is enabled exactly when
        // accepting would succeed.
        confirmChip.setEnabled (textField.getText().trim().isNotEmpty());
    }

    void dropCallbacks() override
    {
        onAccept = nullptr;
    }

    // Declared before the chips, which the initialiser list builds from config's labels; members
    // are initialised in declaration order.
    NamePromptDialog::Config config;
    std::function<void (juce::String)> onAccept;
    NamePromptChipButton confirmChip, cancelChip;
};

//==============================================================================
class ConfirmChipButton : public CommandButton
{
public:
    // kind 0 cancel, 1 confirm, 2 destructive confirm
    ConfirmChipButton (const juce::String& label, int chipKind)
        : CommandButton (label, chipKind == 2 ? (int) Tone::danger : (int) Tone::standard), kind (chipKind)
    {
        // A default size only; ConfirmDialogContent::resized gives the real width and height.
        setSize (96, 44);
    }

    ~ConfirmChipButton() override = default;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override
    {
        CommandButton::paintButton (g, highlighted, down);

        // The label again over the command button's own, in the colour of the chip's kind.
        const auto colour = ! isEnabled() ? ColourRole::textDisabled
                          : kind == 1     ? ColourRole::accentPrimary
                          : kind == 2     ? ColourRole::semanticError
                                          : ColourRole::textMuted;
        typography::drawText (g, TextStyle::valueSmall, getButtonText(), getLocalBounds(), role (colour), juce::Justification::centred);
    }

private:
    int kind;
};

class ConfirmDialogContent : public DialogContent
{
public:
    // Copies the config's fields, because the config is only borrowed for the length of the call.
    ConfirmDialogContent (const ConfirmDialog::Config& config, std::function<void()> confirmed, std::function<void()> cancelled)
        : title (config.title),
          message (config.message),
          confirmLabel (config.confirmLabel),
          cancelLabel (config.cancelLabel),
          destructive (config.destructive),
          onConfirm (std::move (confirmed)),
          confirmChip (config.confirmLabel, config.destructive == 1 ? 2 : 1),
          cancelChip (config.cancelLabel, 0)
    {
        onCancel = std::move (cancelled);

        setWantsKeyboardFocus (true);
        setInterceptsMouseClicks (true, true);
        setOpaque (false);
        setTitle (title);
        setDescription (message);

        confirmChip.onClick = [this] { confirm(); };
        cancelChip.onClick = [this] { cancel(); };

        addAndMakeVisible (confirmChip);
        addAndMakeVisible (cancelChip);
    }

    ~ConfirmDialogContent() override = default;


    // Clears both callbacks before finishing, so only onConfirm can run.
    void confirm()
    {
        if (finished)
            return;

        auto callback = std::move (onConfirm);
        onConfirm = nullptr;
        onCancel = nullptr;
        finishAndRun ([callback] { if (callback) callback(); });
    }

    // Where the message is drawn: right of the warning mark when destructive.
    juce::Rectangle<int> messageArea() const
    {
        // At height 300, d is 268 and 238 px remain below the title and gap, so the message gets
        // the full 110 px cap. At height 150 only 88 px remain, and the message gets 32 px once 56
        // px are kept for the buttons.
        const auto b = getLocalBounds();
        const auto w = juce::jmax (0, b.getWidth() - 32);
        const auto d = juce::jmax (0, b.getHeight() - 32);
        const auto th = juce::jmin (22, d);
        const auto gap = juce::jmin (8, d - th);
        const auto r = d - th - gap;

        // The bottom 56 px stay free for the buttons.
        juce::Rectangle<int> area (b.getX() + 16, b.getY() + 16 + th + gap, w, juce::jmin (110, r - juce::jmin (56, r)));

        if (destructive == 1)
            area.removeFromLeft (juce::jmin (22, w));

        return area;
    }

    void paint (juce::Graphics& g) override
    {
        const auto b = getLocalBounds();
        paintRoundedPanel (g, b, role (ColourRole::surfaceRaised), role (ColourRole::borderSubtle), 8.0f, 1.0f);

        const auto w = juce::jmax (0, b.getWidth() - 32);
        const auto d = juce::jmax (0, b.getHeight() - 32);
        const auto th = juce::jmin (22, d);
        typography::drawText (g, TextStyle::heading, title, { b.getX() + 16, b.getY() + 16, w, th },
                              role (ColourRole::textPrimary), juce::Justification::centredLeft);

        const auto area = messageArea();

        if (destructive == 1)
        {
            // The warning mark is centred in the 22 px strip that messageArea removes on the left.
            // Its centre sits 11 px below the message's top, level with the first line.
            const auto cx = (float) (b.getX() + 16) + (float) juce::jmin (22, w) / 2.0f;
            const auto cy = (float) area.getY() + 11.0f;

            juce::Path mark;
            mark.addTriangle (cx, cy - 7.0f, cx + 7.7f, cy + 7.0f, cx - 7.7f, cy + 7.0f);
            g.setColour (role (ColourRole::semanticWarn));
            g.fillPath (mark);

            g.setFont (typography::font (TextStyle::chip));
            typography::drawFittedText (g, "!", { (int) (cx - 4.0f), (int) (cy - 5.0f), 8, 10 }, role (ColourRole::surfaceRaised),
                                        juce::Justification::centred, 1);
        }

        g.setFont (typography::font (TextStyle::body));
        // The message wraps onto at most five lines inside the area, which holds at most 110 px.
        typography::drawFittedText (g, message, area, role (ColourRole::textPrimary), juce::Justification::topLeft, 5, 1.0f);
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        // Escape is left to the panel, whose dismissal cancels.
        if (key == juce::KeyPress::returnKey)
        {
            confirm();
            return true;
        }

        return false;
    }

    void resized() override
    {
        // The chips are bottom-aligned and right-aligned with an 8 px gap between them. Each is at
        // least 96 px wide, or its measured label width plus 32 px, and never wider than the space
        // left. A label measuring 120 px gives a 152 px chip.
        const auto b = getLocalBounds();
        const auto w = juce::jmax (0, b.getWidth() - 32);
        const auto d = juce::jmax (0, b.getHeight() - 32);
        const auto hb = juce::jmin (44, d);
        const auto chipY = b.getY() + 16 + d - hb;

        const auto confirmWidth = juce::jmin (w, juce::jmax (96, measuredWidth (TextStyle::valueSmall, confirmLabel) + 32));
        confirmChip.setBounds (b.getX() + 16 + w - confirmWidth, chipY, confirmWidth, hb);

        const auto a = w - confirmWidth - juce::jmin (8, w - confirmWidth);
        const auto cancelWidth = juce::jmin (a, juce::jmax (96, measuredWidth (TextStyle::valueSmall, cancelLabel) + 32));
        cancelChip.setBounds (b.getX() + 16 + a - cancelWidth, chipY, cancelWidth, hb);
    }

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return dialogHandler ([this] { confirm(); }, [this] { cancel(); });
    }

private:
    // Called through abandon, which takeCancel also calls, so a cancelled or abandoned dialog can
    // never confirm.
    void dropCallbacks() override
    {
        onConfirm = nullptr;
    }

    juce::String title, message, confirmLabel, cancelLabel;
    int destructive;
    std::function<void()> onConfirm;

public:
    // Public so ConfirmDialog::show can put the initial focus on the cancel chip.
    ConfirmChipButton confirmChip, cancelChip;
};
} // namespace

void NamePromptDialog::show (juce::Component& parent, Config config,
                             std::function<void (juce::String)> onAccept, std::function<void()> onCancel)
{
    // Read before the call, because the same argument list moves config away and argument
    // evaluation order is unspecified.
    const auto accessibleTitle = config.accessibleTitle;
    // The owner is not leaked: it is a child of the parent while open and deletes itself when the
    // panel is dismissed or the parent is deleted.
    auto* owner = new DialogOwner<NamePromptContent> (openNamePrompts(),
                                                      std::make_unique<NamePromptContent> (std::move (config), std::move (onAccept), std::move (onCancel)),
                                                      accessibleTitle);
    owner->open (parent);

    auto& field = owner->getContent().textField;

    // Focus is grabbed only when the field sits in an on-screen window, since there is nothing to
    // focus otherwise. The text is selected either way.
    if (field.getPeer() != nullptr)
        field.grabKeyboardFocus();

    // Typing replaces the initial name.
    field.selectAll();
}

// Counts owners still registered, which includes only dialogs that have been opened and not yet
// deleted.
int NamePromptDialog::numOpen()
{
    return (int) openNamePrompts().size();
}

void ConfirmDialog::show (juce::Component& parent, Config config,
                          std::function<void()> onConfirm, std::function<void()> onCancel)
{
    auto* owner = new DialogOwner<ConfirmDialogContent> (openConfirmations(),
                                                         std::make_unique<ConfirmDialogContent> (config, std::move (onConfirm), std::move (onCancel)),
                                                         "Confirmation dialog");
    owner->open (parent);

    // Always starts on Cancel, so Return right away cancels.
    auto& cancelChip = owner->getContent().cancelChip;

    // Same window check as the name prompt. Without a peer, the dialog opens with no focused chip.
    if (cancelChip.getPeer() != nullptr)
        cancelChip.grabKeyboardFocus();
}

int ConfirmDialog::numOpen()
{
    return (int) openConfirmations().size();
}
} // namespace wicker::widgets
