#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

namespace lantern::ui
{
// Runs actions after a delay for as long as it lives. Destroying it cancels what is still pending
// and frees the closures at once: juce::Timer::callAfterDelay keeps its closure alive until it
// fires, which can be after the editor is gone or the plug-in's code is unloaded. Message thread
// only.
class DelayedActions
{
public:
    DelayedActions();
    ~DelayedActions();

    void callAfter (int milliseconds, std::function<void()> action);
    void cancelAll();
    int getNumPending() const noexcept { return (int) pending.size(); }

private:
    class Pending;
    void finish (Pending& done);

    std::vector<std::unique_ptr<Pending>> pending;

    JUCE_DECLARE_NON_COPYABLE (DelayedActions)
};
} // namespace lantern::ui
