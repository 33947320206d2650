#include "wicker/widgets/AsyncParamListener.h"

namespace wicker::widgets
{
namespace
{
bool markedChangeInDelivery = false;

class ParameterMessage final : public juce::MessageManager::MessageBase
{
public:
    ParameterMessage (AsyncParamListener::Callback cb, const juce::String& id, bool isMarked)
        : callback (std::move (cb)), parameterId (id), marked (isMarked) {}

    void messageCallback() override
    {
        if (! callback)
            return;

        const juce::ScopedValueSetter<bool> delivering (markedChangeInDelivery, marked);
        callback (parameterId);
    }

private:
    AsyncParamListener::Callback callback;
    juce::String parameterId;
    bool marked;
};
} // namespace

AsyncParamListener::AsyncParamListener (juce::AudioProcessorValueTreeState& s, juce::StringArray ids, Callback cb)
    : state (s), parameterIds (std::move (ids)), callback (std::move (cb))
{
    for (const auto& id : parameterIds)
        state.addParameterListener (id, this);
}

AsyncParamListener::AsyncParamListener (juce::AudioProcessorValueTreeState& s, juce::StringArray ids, std::function<void()> cb)
    : AsyncParamListener (s, std::move (ids),
                          cb ? Callback ([cb] (const juce::String&) { cb(); }) : Callback())
{
}

AsyncParamListener::~AsyncParamListener()
{
    for (const auto& id : parameterIds)
        state.removeParameterListener (id, this);

    callback = nullptr;
}

void AsyncParamListener::parameterChanged (const juce::String& parameterID, float)
{
    (new ParameterMessage (callback, parameterID, markCondition && markCondition()))->post();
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
