#include "WidgetTestHost.h"

#include "wicker/widgets/AsyncParamListener.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace wicker;
using widget_test::GestureHost;
using widget_test::pump;

struct Probe : juce::Component
{
    juce::StringArray seen;
};

void setFromAudioThread (GestureHost& host, std::initializer_list<std::pair<const char*, float>> writes)
{
    std::thread audio ([&]
                       {
                           for (auto& [id, v] : writes)
                               host.parameter (id).setValueNotifyingHost (v);
                       });
    audio.join();
}

TEST (AsyncParamListener, OneCallbackPerChangeInOrderOnTheMessageThread)
{
    GestureHost host;
    Probe probe;
    auto listener = widgets::AsyncParamListener::forComponentWithParameterId (
        host.state, { "amount", "cutoff" }, probe,
        [] (Probe& p, const juce::String& id)
        {
            EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
            p.seen.add (id);
        });

    setFromAudioThread (host, { { "amount", 0.1f }, { "cutoff", 0.2f }, { "amount", 0.3f } });
    EXPECT_TRUE (probe.seen.isEmpty()) << "delivered synchronously";

    pump();
    EXPECT_EQ (probe.seen, (juce::StringArray { "amount", "cutoff", "amount" }));
}

TEST (AsyncParamListener, TenChangesInOneBlockAreTenCallbacks)
{
    GestureHost host;
    Probe probe;
    int calls = 0;
    auto listener = widgets::AsyncParamListener::forComponent (host.state, { "amount" }, probe,
                                                               [&calls] (Probe&) { ++calls; });

    std::thread audio ([&]
                       {
                           for (int i = 1; i <= 10; ++i)
                               host.parameter ("amount").setValueNotifyingHost ((float) i / 20.0f);
                       });
    audio.join();

    pump();
    EXPECT_EQ (calls, 10);
}

TEST (AsyncParamListener, MessagesInFlightDoNothingOnceTheComponentIsGone)
{
    GestureHost host;
    int calls = 0;

    {
        auto probe = std::make_unique<Probe>();
        auto listener = widgets::AsyncParamListener::forComponent (host.state, { "amount" }, *probe,
                                                                   [&calls] (Probe&) { ++calls; });
        setFromAudioThread (host, { { "amount", 0.9f }, { "amount", 0.8f } });

        // Component first, then the listener with it, as an owner's members go.
        probe.reset();
        listener.reset();
    }

    pump();
    EXPECT_EQ (calls, 0);

    // Unregistered: later changes post nothing at all.
    host.parameter ("amount").setValueNotifyingHost (0.1f);
    pump();
    EXPECT_EQ (calls, 0);
}

TEST (AsyncParamListener, ListenerDestroyedWithMessagesPendingStillDeliversToALiveComponent)
{
    GestureHost host;
    Probe probe;
    int calls = 0;
    auto listener = widgets::AsyncParamListener::forComponent (host.state, { "amount" }, probe,
                                                               [&calls] (Probe&) { ++calls; });
    host.parameter ("amount").setValueNotifyingHost (0.7f);
    listener.reset();

    pump();
    EXPECT_EQ (calls, 1);
}

TEST (AsyncParamListener, EmptyCallbacksPostMessagesThatDoNothing)
{
    GestureHost host;
    widgets::AsyncParamListener withId (host.state, { "amount" }, widgets::AsyncParamListener::Callback());
    widgets::AsyncParamListener withoutId (host.state, { "amount" }, std::function<void()>());

    host.parameter ("amount").setValueNotifyingHost (0.2f);
    pump();
    SUCCEED();
}

TEST (AsyncParamListener, PlainCallbackIgnoresTheId)
{
    GestureHost host;
    int calls = 0;
    widgets::AsyncParamListener listener (host.state, { "amount", "enabled" }, [&calls] { ++calls; });

    host.parameter ("enabled").setValueNotifyingHost (0.0f);
    host.parameter ("amount").setValueNotifyingHost (0.25f);
    pump();
    EXPECT_EQ (calls, 2);
}

TEST (AsyncChangeListener, CallsBackWhileTheComponentExists)
{
    juce::ChangeBroadcaster broadcaster;
    auto probe = std::make_unique<Probe>();
    int calls = 0;
    auto listener = widgets::AsyncChangeListener::forComponent (broadcaster, *probe, [&calls] (Probe&) { ++calls; });

    broadcaster.sendChangeMessage();
    pump();
    EXPECT_EQ (calls, 1);

    broadcaster.sendChangeMessage();
    probe.reset();
    pump();
    EXPECT_EQ (calls, 1);

    listener.reset();
    broadcaster.sendChangeMessage();
    pump();
    EXPECT_EQ (calls, 1);
}
} // namespace
