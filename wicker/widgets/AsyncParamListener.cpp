/*
 * Records parameter changes as atomic per-ID marks on whichever thread makes them and delivers
 * them later on the message thread. parameterChanged sets a mark and the shared anyMarked flag; on
 * the message thread it also triggers the async update, while the timer polls the flag for changes
 * made elsewhere. deliverPendingChanges clears the flag, swaps each mark back to unchanged and
 * calls the callback for each one that was set, guarding against a callback that destroys the
 * listener. A file-level flag tells a callback whether its change was marked while the condition
 * held.
 */
#include "wicker/widgets/AsyncParamListener.h"

#include <utility>

namespace wicker::widgets
{
namespace
{
// Shared by all listeners, and set only for the length of one callback by deliverPendingChanges.
bool markedChangeInDelivery = false;
} // namespace

AsyncParamListener::AsyncParamListener (juce::AudioProcessorValueTreeState& s, juce::StringArray ids, Callback cb)
    : state (s), parameterIds (std::move (ids)), callback (std::move (cb)),
      marks (std::make_unique<std::atomic<std::uint8_t>[]> ((size_t) parameterIds.size()))
{
    for (int i = 0; i < parameterIds.size(); ++i)
    {
        marks[(size_t) i].store (unchanged, std::memory_order_relaxed);

        // Share the parameter's own ID text, so that a change is found by its address.
        if (auto* parameter = state.getParameter (parameterIds[i]))
            parameterIds.set (i, parameter->paramID);
    }

    // Registration comes after every mark is initialised and every ID replaced, since a change may
    // arrive from another thread as soon as a listener is added.
    for (const auto& id : parameterIds)
        state.addParameterListener (id, this);

    startTimerHz (foreignDeliveryHz);
}

AsyncParamListener::AsyncParamListener (juce::AudioProcessorValueTreeState& s, juce::StringArray ids, std::function<void()> cb)
    : AsyncParamListener (s, std::move (ids),
                          cb ? Callback ([cb] (const juce::String&) { cb(); }) : Callback())
{
}

AsyncParamListener::~AsyncParamListener()
{
    // Once removed, no change is being marked, so nothing can schedule a delivery after this.
    for (const auto& id : parameterIds)
        state.removeParameterListener (id, this);

    stopTimer();
    cancelPendingUpdate();

    if (deliveryAlive != nullptr)
        *deliveryAlive = false;
}

int AsyncParamListener::indexOf (const juce::String& parameterID) const noexcept
{
    // The first pass matches by buffer address, which holds when the notifier passes the
    // parameter's own ID string shared in the constructor. The second compares text.
    const auto* text = parameterID.getCharPointer().getAddress();

    for (int i = 0; i < parameterIds.size(); ++i)
        if (parameterIds.getReference (i).getCharPointer().getAddress() == text)
            return i;

    for (int i = 0; i < parameterIds.size(); ++i)
        if (parameterIds.getReference (i) == parameterID)
            return i;

    return -1;
}

void AsyncParamListener::parameterChanged (const juce::String& parameterID, float)
{
    const auto index = indexOf (parameterID);

    if (index < 0)
        return;

    // The condition runs at mark time on the changing thread. A later change to the same ID
    // overwrites the mark, so the latest decides.
    const auto marked = markCondition && markCondition();
    marks[(size_t) index].store (marked ? changedWhileMarking : changed, std::memory_order_relaxed);
    // Release pairs with the acquiring reads of the flag, so a reader that sees the flag also sees
    // the mark stored before it.
    anyMarked.store (true, std::memory_order_release);

    // On the message thread the pre-allocated update may be posted; elsewhere the timer collects.
    if (messageThread.isCurrentThread())
        triggerAsyncUpdate();
}

void AsyncParamListener::deliverPendingChanges()
{
    // The flag is cleared before the marks are read. A change arriving during delivery sets it
    // again and is delivered on a later pass.
    if (! anyMarked.exchange (false, std::memory_order_acq_rel))
        return;

    // A callback may destroy this listener (its component rebuilt, say): the flag tells, and the
    // loop then ends without touching a member.
    bool alive = true;
    // Saves an enclosing delivery's flag, so a nested call restores it and a destruction seen here
    // can be passed outward.
    auto* const outerAlive = std::exchange (deliveryAlive, &alive);

    for (int i = 0; i < parameterIds.size(); ++i)
    {
        const auto mark = marks[(size_t) i].exchange (unchanged, std::memory_order_acq_rel);

        if (mark == unchanged || ! callback)
            continue;

        // Copied before the call, because the callback may destroy the listener and its ID list.
        const auto id = parameterIds[i];

        {
            const juce::ScopedValueSetter<bool> delivering (markedChangeInDelivery, mark == changedWhileMarking);
            callback (id);
        }

        // The destructor cleared alive; the enclosing delivery is told too, and no member is
        // touched again.
        if (! alive)
        {
            if (outerAlive != nullptr)
                *outerAlive = false;
            return;
        }
    }

    deliveryAlive = outerAlive;
}

void AsyncParamListener::handleAsyncUpdate()
{
    deliverPendingChanges();
}

void AsyncParamListener::timerCallback()
{
    if (anyMarked.load (std::memory_order_acquire))
        deliverPendingChanges();
}

void AsyncParamListener::markChangesWhile (std::function<bool()> condition)
{
    markCondition = std::move (condition);
}

bool AsyncParamListener::deliveringMarkedChange() noexcept
{
    return markedChangeInDelivery;
}

AsyncChangeListener::AsyncChangeListener (juce::ChangeBroadcaster& b, std::function<void()> cb)
    : broadcaster (b), callback (std::move (cb))
{
    broadcaster.addChangeListener (this);
}

AsyncChangeListener::~AsyncChangeListener()
{
    broadcaster.removeChangeListener (this);
}

void AsyncChangeListener::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (callback)
        callback();
}
} // namespace wicker::widgets
