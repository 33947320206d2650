#include "WidgetTestHost.h"

#include "support/AllocationGuard.h"
#include "wicker/widgets/AsyncParamListener.h"
#include "wicker/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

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

TEST (AsyncParamListener, EachChangedIdOnceInIdOrderOnTheMessageThreadWithItsLatestValue)
{
    GestureHost host;
    Probe probe;
    std::vector<float> values;
    auto listener = widgets::AsyncParamListener::forComponentWithParameterId (
        host.state, { "amount", "cutoff" }, probe,
        [&] (Probe& p, const juce::String& id)
        {
            EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
            p.seen.add (id);
            values.push_back (host.parameter (id).getValue());
        });

    setFromAudioThread (host, { { "cutoff", 0.2f }, { "amount", 0.1f }, { "amount", 0.3f } });
    EXPECT_TRUE (probe.seen.isEmpty()) << "delivered synchronously";

    widget_test::pumpForeignChanges();
    EXPECT_EQ (probe.seen, (juce::StringArray { "amount", "cutoff" }));
    EXPECT_EQ (values, (std::vector<float> { 0.3f, 0.2f }));

    // Changes on the message thread arrive the same way, through the listener's own update.
    host.parameter ("cutoff").setValueNotifyingHost (0.6f);
    host.parameter ("cutoff").setValueNotifyingHost (0.7f);
    EXPECT_EQ (probe.seen.size(), 2);
    pump();
    EXPECT_EQ (probe.seen, (juce::StringArray { "amount", "cutoff", "cutoff" }));
}

TEST (AsyncParamListener, AudioThreadChangesNeitherAllocateNorLock)
{
    GestureHost host;
    std::vector<juce::RangedAudioParameter*> parameters;
    for (const auto* id : { "amount", "cutoff", "enabled", "shape", "mode" })
        parameters.push_back (&host.parameter (id));

    const auto changeAll = [&parameters] (float v)
    {
        const lantern::test::AllocationGuard guard;
        for (auto* parameter : parameters)
            parameter->setValueNotifyingHost (v);
        return std::pair { guard.allocations(), guard.locks() };
    };

    // What JUCE's parameters cost on their own, without this listener.
    std::pair<std::size_t, std::size_t> alone, listened;
    std::thread ([&] { alone = changeAll (1.0f); }).join();

    Probe probe;
    int calls = 0;
    auto listener = widgets::AsyncParamListener::forComponent (host.state, { "amount", "cutoff", "enabled", "shape", "mode" },
                                                               probe, [&calls] (Probe&) { ++calls; });
    pump();
    std::thread ([&] { listened = changeAll (0.0f); }).join();

    EXPECT_EQ (listened.first, 0u);
    EXPECT_EQ (listened.second, alone.second);
    EXPECT_TRUE (lantern::test::pumpUntil ([&] { return calls == 5; }, 1000));
}

TEST (AsyncParamListener, NothingArrivesOnceTheComponentOrTheListenerIsGone)
{
    GestureHost host;
    int calls = 0;

    {
        auto probe = std::make_unique<Probe>();
        auto listener = widgets::AsyncParamListener::forComponent (host.state, { "amount" }, *probe,
                                                                   [&calls] (Probe&) { ++calls; });
        host.parameter ("amount").setValueNotifyingHost (0.6f);
        setFromAudioThread (host, { { "amount", 0.9f }, { "amount", 0.8f } });
        probe.reset();
        pump();
        EXPECT_EQ (calls, 0) << "the component is gone";
    }

    // A listener destroyed with changes pending drops them: its owner goes with it or rebinds.
    Probe probe;
    auto listener = widgets::AsyncParamListener::forComponent (host.state, { "amount" }, probe,
                                                               [&calls] (Probe&) { ++calls; });
    host.parameter ("amount").setValueNotifyingHost (0.7f);
    setFromAudioThread (host, { { "amount", 0.5f } });
    listener.reset();
    widget_test::pumpForeignChanges();
    EXPECT_EQ (calls, 0);

    // Unregistered: later changes reach nothing at all.
    host.parameter ("amount").setValueNotifyingHost (0.1f);
    widget_test::pumpForeignChanges();
    EXPECT_EQ (calls, 0);
}

TEST (AsyncParamListener, ACallbackMayDestroyItsOwnListener)
{
    GestureHost host;
    Probe probe;
    std::unique_ptr<widgets::AsyncParamListener> listener;
    int calls = 0;
    listener = widgets::AsyncParamListener::forComponent (host.state, { "amount", "cutoff" }, probe,
                                                          [&] (Probe&) { ++calls; listener.reset(); });

    host.parameter ("amount").setValueNotifyingHost (0.2f);
    host.parameter ("cutoff").setValueNotifyingHost (0.2f);
    pump();
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (listener, nullptr);
}

TEST (AsyncParamListener, TheLatestOfCoalescedChangesDecidesWhetherItIsMarked)
{
    GestureHost host;
    Probe probe;
    std::atomic<bool> loading { false };
    std::vector<bool> marked;
    auto listener = widgets::AsyncParamListener::forComponent (host.state, { "amount" }, probe, [&marked] (Probe&)
                                                               { marked.push_back (widgets::AsyncParamListener::deliveringMarkedChange()); });
    listener->markChangesWhile ([&loading] { return loading.load(); });

    struct Case { bool firstMarked, lastMarked; };
    for (const auto c : { Case { false, true }, Case { true, false }, Case { true, true } })
    {
        marked.clear();
        loading = c.firstMarked;
        host.parameter ("amount").setValueNotifyingHost (0.25f);
        loading = c.lastMarked;
        host.parameter ("amount").setValueNotifyingHost (0.75f);
        loading = false;
        pump();
        EXPECT_EQ (marked, std::vector<bool> { c.lastMarked }) << c.firstMarked << c.lastMarked;
        EXPECT_FALSE (widgets::AsyncParamListener::deliveringMarkedChange());
    }
}

TEST (AsyncParamListener, EmptyCallbacksDeliverNothing)
{
    GestureHost host;
    widgets::AsyncParamListener withId (host.state, { "amount" }, widgets::AsyncParamListener::Callback());
    widgets::AsyncParamListener withoutId (host.state, { "amount" }, std::function<void()>());

    host.parameter ("amount").setValueNotifyingHost (0.2f);
    setFromAudioThread (host, { { "amount", 0.4f } });
    widget_test::pumpForeignChanges();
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
