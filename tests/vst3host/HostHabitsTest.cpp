#include "RawVst3Host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>

using lantern::vst3_test::RawVst3Host;

namespace
{
struct ProgramCall
{
    const char* name;
    bool fromOtherThread;
};

void PrintTo (const ProgramCall& call, std::ostream* os) { *os << call.name; }

class HostProgramChange : public testing::TestWithParam<ProgramCall>
{
};
} // namespace

// A host may hold its own lock while it sets the program parameter, and its component handler
// takes that lock again. Whichever thread the call comes from, it returns without the plug-in
// waiting for another thread or calling the handler back inside the call; the host then reads the
// program's values and is told, later and on its own thread, that they changed.
TEST_P (HostProgramChange, NeitherWaitsNorReentersTheHost)
{
    RawVst3Host host (LANTERN_VST3_BUNDLE);
    ASSERT_TRUE (host.isLoaded());

    RawVst3Host::HandlerLog log;
    RawVst3Host::HostLock lock;
    auto instance = host.createInstance (log, lock);
    ASSERT_NE (instance, nullptr);
    ASSERT_GT (instance->programCount(), 4);

    // An open editor makes the host's main thread the plug-in's message thread, as in a DAW.
    ASSERT_TRUE (instance->openEditor());

    const auto ids = instance->parameterIds();
    std::vector<double> before;
    for (const auto id : ids)
        before.push_back (instance->getNormalized (id));

    const auto program = instance->programCount() - 3;
    const auto value = (double) program / (double) (instance->programCount() - 1);

    if (GetParam().fromOtherThread)
    {
        std::atomic<bool> done { false };
        std::thread caller ([&] { instance->setNormalizedHoldingLock (instance->programParameterId(), value); done = true; });
        // The host's main thread keeps running its loop meanwhile.
        const auto returned = host.pumpUntil ([&] { return done.load(); });
        caller.join();
        ASSERT_TRUE (returned);
    }
    else
    {
        instance->setNormalizedHoldingLock (instance->programParameterId(), value);
    }

    EXPECT_EQ (log.reentries.load(), 0) << "the handler was called back inside the host's call";
    EXPECT_EQ (log.stalls.load(), 0) << "the call waited for another thread";

    std::vector<double> atOnce;
    int differing = 0;
    for (size_t i = 0; i < ids.size(); ++i)
    {
        atOnce.push_back (instance->getNormalized (ids[i]));
        differing += atOnce.back() != before[i] ? 1 : 0;
    }
    EXPECT_GT (differing, 10) << "the host read the old program's values";

    // What the host read is what the plug-in saves.
    RawVst3Host::HandlerLog savedLog;
    auto saved = host.createInstance (savedLog, lock);
    ASSERT_NE (saved, nullptr);
    ASSERT_TRUE (saved->loadState (instance->saveState()));
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_NEAR (saved->getNormalized (ids[i]), atOnce[i], 1.0e-6) << "parameter " << ids[i];

    ASSERT_TRUE (host.pumpUntil ([&] { return log.valueRestarts.load() > 0; }))
        << "the host was never told that the values changed";
    EXPECT_EQ (log.reentries.load(), 0);
    EXPECT_EQ (log.foreignThreadCalls.load(), 0) << "the handler was called on a thread the host never called from";

    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ (instance->getNormalized (ids[i]), atOnce[i]) << "parameter " << ids[i];

    instance->closeEditor();
}

INSTANTIATE_TEST_SUITE_P (Threads, HostProgramChange,
                          testing::Values (ProgramCall { "MessageThread", false }, ProgramCall { "OtherThread", true }),
                          [] (const auto& info) { return std::string (info.param.name); });

// With no editor open a host still hears that a program changed the values: through the run loop it
// offers in its context, or, when it offers none, once an editor is given one. Until then the
// request waits; it is never made inside the host's call nor from a thread the host never calls on.
// A validator may open and close an editor inside one call of its own, never running its loop
// meanwhile: the request is then neither sent from inside attached() or removed() nor lost.
TEST (HostProgramChange, TheHostHearsOfTheNewValuesWithNoEditorOpen)
{
    struct Case { const char* host; bool offersRunLoopInContext; bool editorFlashesFirst; };
    const Case cases[] = {
        { "a host offering its run loop in its context", true, false },
        { "a host handing its run loop to editors only", false, false },
        { "a host opening and closing an editor without running its loop", false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.host);
        RawVst3Host host (LANTERN_VST3_BUNDLE, c.offersRunLoopInContext);
        ASSERT_TRUE (host.isLoaded());

        RawVst3Host::HandlerLog log;
        RawVst3Host::HostLock lock;
        auto instance = host.createInstance (log, lock);
        ASSERT_NE (instance, nullptr);

        const auto program = instance->programCount() - 3;
        instance->setNormalizedHoldingLock (instance->programParameterId(), (double) program / (double) (instance->programCount() - 1));
        EXPECT_EQ (log.reentries.load(), 0);
        EXPECT_EQ (log.stalls.load(), 0);

        if (! c.offersRunLoopInContext)
        {
            // All the host runs meanwhile is its own loop, which holds nothing of the plug-in's.
            for (int i = 0; i < 20; ++i)
                host.pumpOnce();

            if (c.editorFlashesFirst)
            {
                ASSERT_TRUE (instance->openEditor());
                instance->closeEditor();
                EXPECT_EQ (log.restarts.load(), 0) << "the handler was called inside the editor's attached() or removed()";
            }

            ASSERT_TRUE (instance->openEditor());
        }

        EXPECT_TRUE (host.pumpUntil ([&] { return log.valueRestarts.load() > 0; }))
            << "the host was never told that the values changed";
        EXPECT_EQ (log.reentries.load(), 0);
        EXPECT_EQ (log.foreignThreadCalls.load(), 0) << "the handler was called on a thread the host never called from";

        if (! c.offersRunLoopInContext)
            instance->closeEditor();
    }
}

// Hosts that run every plug-in window from one loop hand each editor the same run loop. Closing one
// editor must leave the plug-in's events registered with it while another editor is still open.
TEST (HostRunLoop, EveryOpenEditorKeepsItsEventsWhenAnotherCloses)
{
    for (const auto closeFirstOpenedFirst : { true, false })
    {
        RawVst3Host host (LANTERN_VST3_BUNDLE);
        ASSERT_TRUE (host.isLoaded());

        RawVst3Host::HandlerLog log;
        RawVst3Host::HostLock lock;
        auto first = host.createInstance (log, lock);
        auto second = host.createInstance (log, lock);
        ASSERT_NE (first, nullptr);
        ASSERT_NE (second, nullptr);

        ASSERT_TRUE (first->openEditor());
        ASSERT_TRUE (second->openEditor());
        ASSERT_GT (host.registeredHandlerCount(), 0);

        (closeFirstOpenedFirst ? first : second)->closeEditor();
        EXPECT_GT (host.registeredHandlerCount(), 0)
            << "closing one editor left the other without its events (" << (closeFirstOpenedFirst ? "first" : "second") << " closed)";

        (closeFirstOpenedFirst ? second : first)->closeEditor();
        EXPECT_EQ (host.registeredHandlerCount(), 0) << "the plug-in stayed registered with no editor open";

        // A third editor opened afterwards gets its events again.
        ASSERT_TRUE (first->openEditor());
        EXPECT_GT (host.registeredHandlerCount(), 0);
        first->closeEditor();
    }
}

// Once the host terminates the controller, nothing more reaches its handler, from any thread.
TEST (HostTeardown, NothingReachesTheHostAfterTerminate)
{
    RawVst3Host host (LANTERN_VST3_BUNDLE);
    ASSERT_TRUE (host.isLoaded());

    RawVst3Host::HandlerLog log;
    RawVst3Host::HostLock lock;

    for (int round = 0; round < 8; ++round)
    {
        auto instance = host.createInstance (log, lock);
        ASSERT_NE (instance, nullptr);
        instance->setNormalizedHoldingLock (instance->programParameterId(), (double) (round + 1) / (double) (instance->programCount() - 1));
        const auto restartsBefore = log.restarts.load();
        instance->terminate();
        instance.reset();

        // Whatever the plug-in had queued would arrive now.
        for (int i = 0; i < 20; ++i)
            host.pumpOnce();

        EXPECT_EQ (log.restarts.load(), restartsBefore) << "round " << round;
    }

    EXPECT_EQ (log.foreignThreadCalls.load(), 0);
}

// The wrapper ends every state with a trailer of its own: a block of private data, its size and a
// name. A state whose trailer is damaged is refused as a whole when the sizes do not fit, and its
// private data skipped when it is not what the wrapper writes; nothing is read outside the chunk.
TEST (HostState, ADamagedWrapperTrailerIsRefusedNotRead)
{
    RawVst3Host host (LANTERN_VST3_BUNDLE);
    ASSERT_TRUE (host.isLoaded());

    RawVst3Host::HandlerLog log;
    RawVst3Host::HostLock lock;
    auto source = host.createInstance (log, lock);
    ASSERT_NE (source, nullptr);
    source->setNormalizedHoldingLock (source->programParameterId(), 20.0 / (double) (source->programCount() - 1));
    const auto state = source->saveState();

    const std::string name = "JUCEPrivateData";
    ASSERT_GT (state.size(), name.size() + 16);
    ASSERT_EQ (std::string (state.end() - (long) name.size(), state.end()), name);
    const auto sizeAt = state.size() - name.size() - 8;

    std::uint64_t privateSize = 0;
    std::memcpy (&privateSize, state.data() + sizeAt, 8);
    ASSERT_GT (privateSize, 0u);
    ASSERT_LT (privateSize, 256u);

    const auto withSize = [&] (std::uint64_t claimed)
    {
        auto damaged = state;
        std::memcpy (damaged.data() + sizeAt, &claimed, 8);
        return damaged;
    };

    struct Case { const char* what; std::vector<char> bytes; bool applied; };
    auto garbled = state;
    for (std::uint64_t i = 0; i < privateSize; ++i)
        garbled[sizeAt - privateSize + i] = (char) 0xff;

    const Case cases[] = {
        { "a size larger than the chunk", withSize (0xffffffffffull), false },
        { "a size of the whole chunk", withSize (state.size()), false },
        { "a size one past what fits", withSize (sizeAt - 8 + 1), false },
        { "private data the wrapper never writes", garbled, true },
        { "the state as saved", state, true },
    };

    const auto ids = source->parameterIds();

    for (const auto& c : cases)
    {
        auto target = host.createInstance (log, lock);
        ASSERT_NE (target, nullptr);
        std::vector<double> before;
        for (const auto id : ids)
            before.push_back (target->getNormalized (id));

        target->loadState (c.bytes);

        int asSource = 0, asBefore = 0;
        for (size_t i = 0; i < ids.size(); ++i)
        {
            asSource += std::abs (target->getNormalized (ids[i]) - source->getNormalized (ids[i])) < 1.0e-6 ? 1 : 0;
            asBefore += std::abs (target->getNormalized (ids[i]) - before[i]) < 1.0e-6 ? 1 : 0;
        }

        if (c.applied)
            EXPECT_EQ (asSource, (int) ids.size()) << c.what;
        else
            EXPECT_EQ (asBefore, (int) ids.size()) << c.what;
    }
}
