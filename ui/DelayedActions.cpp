/*
 * Each callAfter adds a Pending timer owned by the vector; on firing it stops, removes itself
 * through finish and then runs its action, so clearing the vector cancels every unfired closure.
 */
#include "ui/DelayedActions.h"

#include <algorithm>

namespace lantern::ui
{
class DelayedActions::Pending final : public juce::Timer
{
public:
    Pending (DelayedActions& o, std::function<void()> a) : owner (o), action (std::move (a)) {}
    ~Pending() override { stopTimer(); }

    void timerCallback() override
    {
        stopTimer();
        // The entry dies in finish; the action runs from a local copy and may delete the owner.
        auto run = std::move (action);
        // After this returns, the Pending is destroyed, so only locals are used below.
        owner.finish (*this);

        if (run != nullptr)
            run();
    }

private:
    DelayedActions& owner;
    std::function<void()> action;
};

DelayedActions::DelayedActions() = default;

DelayedActions::~DelayedActions()
{
    cancelAll();
}

void DelayedActions::callAfter (int milliseconds, std::function<void()> action)
{
    pending.push_back (std::make_unique<Pending> (*this, std::move (action)));
    // Delays below 1 ms are raised to 1; callAfter (0, f) starts a 1 ms timer.
    pending.back()->startTimer (juce::jmax (1, milliseconds));
}

void DelayedActions::cancelAll()
{
    pending.clear();
}

void DelayedActions::finish (Pending& done)
{
    // Erasing destroys the Pending that is still inside its own timerCallback.
    pending.erase (std::remove_if (pending.begin(), pending.end(), [&done] (const auto& p) { return p.get() == &done; }),
                   pending.end());
}
} // namespace lantern::ui
