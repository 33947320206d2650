#pragma once

#include "wicker/widgets/MessageThreadTag.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace wicker::widgets
{
// Moves parameter notifications to the message thread without allocating, locking or posting on
// the thread that made the change (the audio thread under automation). A change only marks its
// ID; the marks are delivered on the message thread, each changed ID once, in the order of the ID
// list: a change made on the message thread through a pre-allocated async update, a change made on
// any other thread at the next tick of the listener's timer (posting from there would take the
// message queue's lock and may grow it). Callbacks read the parameter when they run, so they see
// its latest value. Nothing is delivered once the listener is destroyed; the forComponent helpers
// also guard the callback with a weak reference to the component.
class AsyncParamListener : public juce::AudioProcessorValueTreeState::Listener,
                           private juce::AsyncUpdater,
                           private juce::Timer
{
public:
    using Callback = std::function<void (const juce::String& parameterId)>;

    // How often changes made on other threads are picked up.
    static constexpr int foreignDeliveryHz = 30;

    AsyncParamListener (juce::AudioProcessorValueTreeState& state, juce::StringArray parameterIds, Callback callback);
    AsyncParamListener (juce::AudioProcessorValueTreeState& state, juce::StringArray parameterIds, std::function<void()> callback);
    ~AsyncParamListener() override;

    // Any thread, the audio thread included: marks the ID, nothing more.
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Changes made while the condition holds are delivered marked, so that a callback can tell them
    // apart (a whole state being loaded, say); when changes coalesce, the latest decides. The
    // condition runs on the changing thread, the audio thread included: it must neither block nor
    // allocate. Set it before any change can arrive.
    void markChangesWhile (std::function<bool()> condition);
    // Message thread: true while a callback runs for a marked change.
    static bool deliveringMarkedChange() noexcept;

    // Message thread: delivers what is marked now, whichever thread marked it.
    void deliverPendingChanges();

    template <typename ComponentType, typename Callable>
    static std::unique_ptr<AsyncParamListener> forComponent (juce::AudioProcessorValueTreeState& state,
                                                             juce::StringArray parameterIds,
                                                             ComponentType& component, Callable callable)
    {
        juce::Component::SafePointer<ComponentType> safe (&component);
        return std::make_unique<AsyncParamListener> (state, std::move (parameterIds),
                                                     Callback ([safe, callable] (const juce::String&) mutable
                                                               {
                                                                   if (auto* c = safe.getComponent())
                                                                       callable (*c);
                                                               }));
    }

    template <typename ComponentType, typename Callable>
    static std::unique_ptr<AsyncParamListener> forComponentWithParameterId (juce::AudioProcessorValueTreeState& state,
                                                                            juce::StringArray parameterIds,
                                                                            ComponentType& component, Callable callable)
    {
        juce::Component::SafePointer<ComponentType> safe (&component);
        return std::make_unique<AsyncParamListener> (state, std::move (parameterIds),
                                                     Callback ([safe, callable] (const juce::String& id) mutable
                                                               {
                                                                   if (auto* c = safe.getComponent())
                                                                       callable (*c, id);
                                                               }));
    }

private:
    enum Mark : std::uint8_t
    {
        unchanged = 0,
        changed = 1,
        changedWhileMarking = 2
    };

    void handleAsyncUpdate() override;
    void timerCallback() override;
    int indexOf (const juce::String& parameterID) const noexcept;

    juce::AudioProcessorValueTreeState& state;
    juce::StringArray parameterIds;
    Callback callback;
    std::function<bool()> markCondition;
    // One mark per ID, allocated here so that marking never allocates.
    std::unique_ptr<std::atomic<std::uint8_t>[]> marks;
    std::atomic<bool> anyMarked { false };
    MessageThreadTag messageThread;
    // Set while callbacks run, so that a callback that destroys its own listener ends the delivery.
    bool* deliveryAlive = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AsyncParamListener)
};

// Change broadcasts already arrive on the message thread, coalesced by JUCE; this adds only the
// weak-reference guard of forComponent. Broadcasters must be triggered off the audio thread: JUCE
// posts their update through the message queue.
class AsyncChangeListener : public juce::ChangeListener
{
public:
    AsyncChangeListener (juce::ChangeBroadcaster& broadcaster, std::function<void()> callback);
    ~AsyncChangeListener() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    template <typename ComponentType, typename Callable>
    static std::unique_ptr<AsyncChangeListener> forComponent (juce::ChangeBroadcaster& broadcaster,
                                                              ComponentType& component, Callable callable)
    {
        juce::Component::SafePointer<ComponentType> safe (&component);
        return std::make_unique<AsyncChangeListener> (broadcaster, [safe, callable]() mutable
                                                      {
                                                          if (auto* c = safe.getComponent())
                                                              callable (*c);
                                                      });
    }

private:
    juce::ChangeBroadcaster& broadcaster;
    std::function<void()> callback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AsyncChangeListener)
};
} // namespace wicker::widgets
