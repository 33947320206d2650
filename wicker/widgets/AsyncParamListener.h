#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace wicker::widgets
{
// Moves parameter notifications to the message thread. Each change posts one message of its own
// (no coalescing: a card that follows a stepped parameter must see every step); the message carries
// copies of the callback and the ID, so it stays safe to deliver after the listener is gone. The
// forComponent helpers guard the callback with a weak reference to the component.
class AsyncParamListener : public juce::AudioProcessorValueTreeState::Listener
{
public:
    using Callback = std::function<void (const juce::String& parameterId)>;

    AsyncParamListener (juce::AudioProcessorValueTreeState& state, juce::StringArray parameterIds, Callback callback);
    AsyncParamListener (juce::AudioProcessorValueTreeState& state, juce::StringArray parameterIds, std::function<void()> callback);
    ~AsyncParamListener() override;

    // Any thread, the audio thread included during automation: allocates and posts one message.
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Changes made while the condition holds are delivered marked, so that a callback can tell them
    // apart (a whole state being loaded, say). The condition runs on the changing thread, the audio
    // thread included: it must neither block nor allocate. Set it before any change can arrive.
    void markChangesWhile (std::function<bool()> condition);
    // Message thread: true while a callback runs for a marked change.
    static bool deliveringMarkedChange() noexcept;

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
    juce::AudioProcessorValueTreeState& state;
    juce::StringArray parameterIds;
    Callback callback;
    std::function<bool()> markCondition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AsyncParamListener)
};

// Change broadcasts already arrive on the message thread, coalesced by JUCE; this adds only the
// weak-reference guard of forComponent.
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
