#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Modal dialogs drawn inside the editor window, never as separate windows. Each covers its parent
// with a floating panel, owns itself and is deleted when it closes; exactly one of its two
// callbacks runs, after the dialog's components are gone, so a callback may open another dialog.
// A dialog whose parent is deleted while it is open (a host closing the plug-in window) goes with
// it and runs neither callback.
namespace wicker::widgets
{
// Asks for a single-line name.
class NamePromptDialog
{
public:
    struct Config
    {
        juce::String title;
        juce::String message;          // line under the title; empty for none
        juce::String initialText;
        juce::String confirmLabel { "Save" };
        juce::String cancelLabel { "Cancel" };
        juce::String accessibleTitle { "Name prompt dialog" };
    };

    // onAccept receives the entered name, trimmed and never empty; onCancel runs when the prompt
    // closes without a name. Either may be empty. Returns at once.
    static void show (juce::Component& parent, Config config,
                      std::function<void (juce::String)> onAccept, std::function<void()> onCancel);

    static int numOpen();
};

// Asks to confirm or cancel an action; destructive 1 marks the confirm button and the message.
class ConfirmDialog
{
public:
    struct Config
    {
        juce::String title;
        juce::String message;
        juce::String confirmLabel { "Confirm" };
        juce::String cancelLabel { "Cancel" };
        int destructive = 0;
    };

    // Starts with the cancel button focused. Either callback may be empty. Returns at once.
    static void show (juce::Component& parent, Config config,
                      std::function<void()> onConfirm, std::function<void()> onCancel);

    static int numOpen();
};
} // namespace wicker::widgets
