#include "HostTestSupport.h"

#include "tests/support/RefusedNames.h"
#include "tests/support/ScopedLocale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using lantern::vst3_test::Faults;
using lantern::vst3_test::RawVst3Host;
using lantern::vst3_test::ardourHabits;

namespace
{
struct ProgramCall
{
    const char* name;
    bool fromOtherThread;
};

void PrintTo (const ProgramCall& call, std::ostream* os) { *os << call.name; }

// One instance in a raw host, with the host's log and lock beside it.
class RawHostInstance
{
protected:
    RawVst3Host host { LANTERN_VST3_BUNDLE };
    RawVst3Host::HandlerLog log;
    RawVst3Host::HostLock lock;
    std::unique_ptr<RawVst3Host::Instance> instance = host.createInstance (log, lock);
};

class HostProgramChange : public testing::TestWithParam<ProgramCall>,
                          protected RawHostInstance
{
};

class HostSteppedValue : public testing::Test,
                         protected RawHostInstance
{
};
} // namespace

// A host may hold its own lock while it sets the program parameter, and its component handler
// takes that lock again for anything but the answer it waits for. Set on the host's UI thread, the
// program is answered inside the call with a values-changed restart, once the controller holds the
// new values; set from another thread, the call returns without calling the host back and the host
// is told later, on its own thread. Either way nothing waits for another thread.
TEST_P (HostProgramChange, IsAnsweredOnTheHostsThreadWithoutWaiting)
{
    ASSERT_TRUE (host.isLoaded());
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
        EXPECT_EQ (log.answersInsideCall.load(), 0) << "the host was called back on a thread that is not its UI thread";
    }
    else
    {
        instance->setNormalizedHoldingLock (instance->programParameterId(), value);
        EXPECT_GT (log.answersInsideCall.load(), 0) << "the host set the program on its UI thread and was not told inside the call";
        EXPECT_GT (log.valueRestarts.load(), 0);
        EXPECT_EQ (log.edits.load(), 0) << "the host was answered with edits";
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

// With no editor open, a host that sets a program or a state on its UI thread hears of the new
// values inside that call, whether or not it offers a run loop. A host whose restartComponent takes
// the lock it holds there (Ardour 7) gets no restart, inside the call or later (one later would
// have it read every value again and mark its preset modified): it hears of a program's or a
// state's values as edits inside the call. One that sets a program from
// another thread hears of it later on its own thread: through the run loop it offers in either
// context or with its component handler, or, when it offers none, once an editor is given one.
// Until then the request waits; it is never made from a thread the host never calls on, nor from
// inside an editor's attached() or removed() (a validator may open and close an editor inside one
// call of its own, never running its loop meanwhile), nor lost.
TEST (HostProgramChange, TheHostHearsOfTheNewValuesWithNoEditorOpen)
{
    using Offer = RawVst3Host::RunLoopOffer;
    enum class Change { programOnUiThread, stateOnUiThread, programFromOtherThread };
    struct Case { const char* what; Offer offer; Change change; bool editorFlashesFirst; bool restartTakesLock; };
    const Case cases[] = {
        { "a program set on the UI thread of a host offering no run loop", Offer::editorsOnly, Change::programOnUiThread, false, false },
        { "a program set on the UI thread of a host offering its run loop", Offer::context, Change::programOnUiThread, false, false },
        { "a state set on the UI thread of a host offering no run loop", Offer::editorsOnly, Change::stateOnUiThread, false, false },
        { "a program set from another thread, the run loop offered in the context", Offer::context, Change::programFromOtherThread, false, false },
        { "a program set from another thread, the run loop offered in the factory's context only", Offer::factoryContext, Change::programFromOtherThread, false, false },
        { "a program set from another thread, the run loop offered with the handler", Offer::componentHandler, Change::programFromOtherThread, false, false },
        { "a program set from another thread, the run loop handed to editors only", Offer::editorsOnly, Change::programFromOtherThread, false, false },
        { "a program set from another thread, an editor opened and closed without the loop running", Offer::editorsOnly, Change::programFromOtherThread, true, false },
        { "a program set on the UI thread of a host whose restart takes its lock", Offer::editorsOnly, Change::programOnUiThread, false, true },
        { "a state set on the UI thread of a host whose restart takes its lock", Offer::editorsOnly, Change::stateOnUiThread, false, true },
        { "a program set on the UI thread of a host whose restart takes its lock, its run loop offered", Offer::context, Change::programOnUiThread, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RawVst3Host host (LANTERN_VST3_BUNDLE, { c.offer, c.restartTakesLock });
        ASSERT_TRUE (host.isLoaded());

        RawVst3Host::HandlerLog log, sourceLog;
        RawVst3Host::HostLock lock;
        auto instance = host.createInstance (log, lock);
        ASSERT_NE (instance, nullptr);

        // The program's values, set where the host does not wait for an answer.
        const auto program = instance->programCount() - 3;
        const auto value = (double) program / (double) (instance->programCount() - 1);
        auto source = host.createInstance (sourceLog, lock);
        ASSERT_NE (source, nullptr);
        std::thread sourceCaller ([&] { source->setNormalizedHoldingLock (source->programParameterId(), value); });
        sourceCaller.join();

        // A program or a state a host that hears of values as edits gives an instance that plays
        // (one given before the instance has played restores a session, and is told no edits).
        if (c.restartTakesLock || c.change == Change::stateOnUiThread)
        {
            instance->process (2);
            host.pumpPending();
        }

        // Whatever the plug-in asked before the change (its first process call's) is not its answer.
        const auto restartsBefore = log.restarts.load(), valueRestartsBefore = log.valueRestarts.load();

        if (c.change == Change::programFromOtherThread)
        {
            std::thread caller ([&] { instance->setNormalizedHoldingLock (instance->programParameterId(), value); });
            caller.join();
        }
        else if (c.change == Change::programOnUiThread)
        {
            instance->setNormalizedHoldingLock (instance->programParameterId(), value);
        }
        else
        {
            ASSERT_TRUE (instance->loadState (source->saveState()));
        }

        EXPECT_EQ (log.reentries.load(), 0);
        EXPECT_EQ (log.stalls.load(), 0);

        if (c.change != Change::programFromOtherThread && ! c.restartTakesLock)
        {
            EXPECT_EQ (log.answersInsideCall.load(), 1) << "the host was not told inside its call, once";
            EXPECT_EQ (log.valueRestarts.load(), 1);
            EXPECT_EQ (log.edits.load(), 0) << "the host was answered with edits";
            EXPECT_EQ (log.foreignThreadCalls.load(), 0);
            continue;
        }

        EXPECT_EQ (log.restarts.load(), restartsBefore) << "the host was called back inside its call";

        if (c.restartTakesLock)
        {
            // A program's or a state's values reach the host's own copy as edits inside its call,
            // each inside a gesture.
            EXPECT_GT (log.editsInsideCall.load(), 10);
            EXPECT_EQ (log.editsInsideCall.load(), log.edits.load());
            EXPECT_EQ (log.editsOutsideGesture.load(), 0);

            const auto readsTheProgram = [&]
            {
                Faults faults;
                for (const auto id : instance->parameterIds())
                    if (std::abs (instance->getNormalized (id) - source->getNormalized (id)) > 1.0e-6)
                        faults.add ("parameter ", id, " reads ", instance->getNormalized (id), ", the program has ", source->getNormalized (id));
                return faults;
            };

            EXPECT_TRUE (readsTheProgram().empty()) << "right after the call: " << readsTheProgram();

            // A program another instance takes from another thread waits for this host's loop as
            // a restart for this one would: once it has arrived, this one's would have too.
            RawVst3Host::HandlerLog markerLog;
            auto marker = host.createInstance (markerLog, lock);
            ASSERT_NE (marker, nullptr);
            std::thread markerCaller ([&] { marker->setNormalizedHoldingLock (marker->programParameterId(), value); });
            markerCaller.join();

            ASSERT_TRUE (instance->openEditor());
            EXPECT_TRUE (host.pumpUntil ([&] { return markerLog.valueRestarts.load() > 0; }))
                << "the other instance's program never reached the host";
            EXPECT_EQ (log.valueRestarts.load(), valueRestartsBefore) << "the host was told later of values it set itself";
            EXPECT_TRUE (readsTheProgram().empty()) << "once the loop ran: " << readsTheProgram();
            instance->closeEditor();
            continue;
        }

        const auto offersLoop = c.offer != Offer::editorsOnly;

        if (! offersLoop)
        {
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

        if (! offersLoop)
            instance->closeEditor();
    }
}

// A host may send a value the plug-in reported through a process call back to the controller long
// after: Ardour from its own copy of the parameter when it next reads that control, JUCE's host from
// a queue its timer empties, which a restart leaves as it is. A value sent back that way after a
// newer program or state replaced it moves nothing: the controller, the host's copy, the state and
// what plays keep the newer values. A value the host sets itself once it can no longer be holding
// the old report, the old value included, is taken: at once where the host was told the new values
// as edits, once its queue has gone out or the new values have been reported through a process call
// otherwise.
TEST (HostLateForward, AValueReportedBeforeANewerProgramMovesNothing)
{
    using Forward = RawVst3Host::Forward;
    enum class Change { program, state };
    enum class Then { reads, setsOldValues, setsOldValuesOnTheControllerOnly, playsThenSetsOldValues, loadsOldState };
    struct Case { int from, to; Change change; Then then; const char* what; };
    const Case cases[] = {
        { 117, 72, Change::program, Then::reads, "the host reads" },
        { 33, 92, Change::program, Then::reads, "the host reads" },
        { 92, 5, Change::program, Then::reads, "the host reads" },
        { 40, 10, Change::program, Then::reads, "the host reads" },
        { 117, 72, Change::state, Then::reads, "the host reads" },
        { 117, 72, Change::program, Then::setsOldValues, "the host sets the old values before it reads" },
        { 117, 72, Change::state, Then::setsOldValues, "the host sets the old values before it reads" },
        { 33, 92, Change::program, Then::setsOldValuesOnTheControllerOnly, "the host sets the old values on the controller alone" },
        { 33, 92, Change::state, Then::playsThenSetsOldValues, "the host plays some blocks, then sets the old values" },
        { 117, 72, Change::program, Then::loadsOldState, "a state brings the older program back" },
    };

    struct Host { const char* what; RawVst3Host::Habits habits; };
    const Host hosts[] = {
        { "a host that forwards from its copy and hears of values as edits", ardourHabits },
        { "a host that queues its forwards and takes restarts", { RawVst3Host::RunLoopOffer::editorsOnly, false, Forward::fromAQueue } },
    };

    for (const auto& h : hosts)
    {
        SCOPED_TRACE (h.what);
        RawVst3Host host (LANTERN_VST3_BUNDLE, h.habits);
        ASSERT_TRUE (host.isLoaded());
        RawVst3Host::HandlerLog log;
        RawVst3Host::HostLock lock;
        const auto queues = h.habits.forwards == Forward::fromAQueue;

        for (const auto& c : cases)
        {
            // A host that keeps a copy sets a value there too; only one that queues its forwards
            // sends a value to the controller alone.
            if (c.then == Then::setsOldValuesOnTheControllerOnly && ! queues)
                continue;

            SCOPED_TRACE (testing::Message() << "program " << c.from << " then " << c.to << " as "
                                             << (c.change == Change::state ? "a state" : "a program") << ", then " << c.what);
            auto newer = host.createInstance (log, lock);
            auto instance = host.createInstance (log, lock);
            ASSERT_NE (newer, nullptr);
            ASSERT_NE (instance, nullptr);
            ASSERT_GT (instance->programCount(), 117);
            newer->setProgram (c.to);

            const auto ids = instance->parameterIds();

            // What the host's forwards and reads send the controller, as its habits have them.
            const auto hostCatchesUp = [&]
            {
                if (queues)
                    instance->flushForwards();

                for (const auto id : ids)
                    instance->readControl (id);
            };

            // A program chosen on another thread of the host reaches it through process calls, and
            // the host has sent those values back: it is one that forwards.
            std::thread ([&] { instance->setProgram (c.from == 1 ? 2 : 1); }).join();
            instance->process (2);
            hostCatchesUp();

            // The older program, chosen there too, plays a second; its reports wait in the host,
            // unsent.
            const auto reportedBefore = instance->reportedChangeCount();
            std::thread ([&] { instance->setProgram (c.from); }).join();
            instance->process (188);
            ASSERT_GT (instance->reportedChangeCount() - reportedBefore, 10) << "the plug-in reported none of the program's values";
            std::vector<double> older;
            for (const auto id : ids)
                older.push_back (instance->getNormalized (id));

            if (c.change == Change::state)
                ASSERT_TRUE (instance->loadState (newer->saveState()));
            else
                instance->setProgram (c.to);

            const auto expectEverywhere = [&] (const std::vector<double>& expected, const char* when, const char* what)
            {
                Faults faults;
                // A value read back from a state may differ from the program's in the last bits of
                // a float; a stale one is off by far more. A value the host sent the controller
                // alone is not in its own copy.
                for (size_t i = 0; i < ids.size(); ++i)
                {
                    if (const auto copy = instance->readControl (ids[i]);
                        c.then != Then::setsOldValuesOnTheControllerOnly && std::abs (copy - expected[i]) > 1.0e-6)
                        faults.add (when, ": the host's copy of parameter ", ids[i], " reads ", copy, ", ", what, " has ", expected[i]);

                    if (const auto held = instance->getNormalized (ids[i]); std::abs (held - expected[i]) > 1.0e-6)
                        faults.add (when, ": the controller holds ", held, " for parameter ", ids[i], ", ", what, " has ", expected[i]);
                }

                RawVst3Host::HandlerLog checkLog;
                auto check = host.createInstance (checkLog, lock);
                EXPECT_TRUE (check != nullptr && check->loadState (instance->saveState()));
                for (size_t i = 0; i < ids.size(); ++i)
                    if (const auto saved = check->getNormalized (ids[i]); std::abs (saved - expected[i]) > 1.0e-6)
                        faults.add (when, ": the state holds ", saved, " for parameter ", ids[i], ", ", what, " has ", expected[i]);

                EXPECT_TRUE (faults.empty()) << faults;
            };

            std::vector<double> newest;
            for (const auto id : ids)
                newest.push_back (newer->getNormalized (id));

            const auto differing = [&]
            {
                std::vector<size_t> moved;
                for (size_t i = 0; i < ids.size(); ++i)
                    if (std::abs (older[i] - newest[i]) > 1.0e-6)
                        moved.push_back (i);
                return moved;
            }();
            ASSERT_GT (differing.size(), 10u);

            switch (c.then)
            {
                case Then::reads:
                    hostCatchesUp();
                    expectEverywhere (newest, "right after the call", "the newer one");
                    instance->process (8);
                    hostCatchesUp();
                    expectEverywhere (newest, "once the newer values played", "the newer one");
                    EXPECT_TRUE (instance->saveState() == newer->saveState()) << "the state is not the newer one's to the byte";
                    break;

                case Then::setsOldValues:
                case Then::setsOldValuesOnTheControllerOnly:
                case Then::playsThenSetsOldValues:
                    if (c.then == Then::playsThenSetsOldValues)
                        instance->process (4);

                    for (const auto i : differing)
                    {
                        if (c.then == Then::setsOldValuesOnTheControllerOnly)
                            instance->setNormalizedHoldingLock (ids[i], older[i]);
                        else
                            instance->setControl (ids[i], older[i]);

                        // A host told the new values as edits, or one whose process calls carried
                        // them, holds nothing older: its own value is taken at once.
                        if (! queues || c.then == Then::playsThenSetsOldValues)
                            EXPECT_NEAR (instance->getNormalized (ids[i]), older[i], 1.0e-6) << "parameter " << ids[i] << " was dropped";
                    }

                    hostCatchesUp();
                    expectEverywhere (older, "once the host set the old values", "the host");
                    instance->process (8);
                    hostCatchesUp();
                    expectEverywhere (older, "once the old values played", "the host");
                    break;

                case Then::loadsOldState:
                {
                    // A state that brings the older program back, before the host has read or
                    // played anything, brings back the values reported before the newer one: they
                    // are the state's own, and every one of them is taken.
                    RawVst3Host::HandlerLog olderLog;
                    auto olderSource = host.createInstance (olderLog, lock);
                    ASSERT_NE (olderSource, nullptr);
                    olderSource->setProgram (c.from);
                    ASSERT_TRUE (instance->loadState (olderSource->saveState()));
                    hostCatchesUp();
                    expectEverywhere (older, "right after the older state", "the older program");
                    break;
                }
            }
        }

        EXPECT_EQ (log.reentries.load(), 0);
        EXPECT_EQ (log.stalls.load(), 0);
        EXPECT_EQ (log.foreignThreadCalls.load(), 0);
        EXPECT_EQ (log.editsOutsideGesture.load(), 0);
    }
}

// After a program or a state the host set, the controller and the host's copy hold the program's or
// the state's value of every parameter, also where the host had left a value the processor plays
// as another (a whole number the host sees as continuous, between two numbers) and the program's
// value is the one that played.
TEST (HostProgramChange, LeavesTheProgramsValueInEveryParameter)
{
    using Forward = RawVst3Host::Forward;
    struct Host { const char* what; RawVst3Host::Habits habits; };
    const Host hosts[] = {
        { "a host that takes restarts", { RawVst3Host::RunLoopOffer::editorsOnly, false, Forward::fromAQueue } },
        { "a host that hears of values as edits", ardourHabits },
    };

    for (const auto& h : hosts)
    {
        for (const auto asState : { false, true })
        {
            SCOPED_TRACE (testing::Message() << h.what << (asState ? ", a state" : ", a program"));
            RawVst3Host host (LANTERN_VST3_BUNDLE, h.habits);
            ASSERT_TRUE (host.isLoaded());
            RawVst3Host::HandlerLog log, sourceLog;
            RawVst3Host::HostLock lock;
            auto instance = host.createInstance (log, lock);
            auto source = host.createInstance (sourceLog, lock);
            ASSERT_NE (instance, nullptr);
            ASSERT_NE (source, nullptr);
            source->setProgram (17);

            // An instance that plays: one given a program or a state before it has played is being
            // restored, and hears of it through its first process call.
            instance->process (2);
            const auto ids = instance->parameterIds();
            for (const auto id : ids)
                instance->setControl (id, 0.137062);

            if (asState)
                ASSERT_TRUE (instance->loadState (source->saveState()));
            else
                instance->setProgram (17);

            Faults faults;
            for (const auto id : ids)
            {
                const auto expected = source->getNormalized (id);

                if (const auto held = instance->getNormalized (id); std::abs (held - expected) > 1.0e-6)
                    faults.add ("the controller holds ", held, " for parameter ", id, ", the program has ", expected);

                if (const auto copy = instance->readControl (id); std::abs (copy - expected) > 1.0e-6)
                    faults.add ("the host's copy of parameter ", id, " reads ", copy, ", the program has ", expected);
            }

            EXPECT_TRUE (faults.empty()) << faults;
        }
    }
}

// Ardour hands the edits it hears of to the processor at its next process call, through a queue
// that drops what does not fit, and when a session opens it queues the copy of every value it saved
// beside the state before it sets the state. Choices with no process call between them, however
// many, and a saved copy older than the state leave what plays, the state and the host's copy at
// the last choice. A session opening on an instance that has not played yet (the program it last
// chose, the copy, the state) hears no edit or gesture: a lane saved in Write opens in Touch, and
// would record each as a touch, and the host's copy would keep a program's edit over the lane.
TEST (HostState, TheLastChoiceWinsOverWhatTheHostQueuedBeforeIt)
{
    struct Choice { int program; bool asState; bool restoresCopy; };
    struct Case { const char* what; std::vector<Choice> choices; bool played = true; };
    std::vector<Choice> twelvePrograms;
    for (int round = 0; round < 4; ++round)
        for (const auto program : { 92, 117, 40 })
            twelvePrograms.push_back ({ program, false, false });

    const Case cases[] = {
        { "programs 92 and 117 four times, then a state of program 40",
          { { 92, false, false }, { 117, false, false }, { 92, false, false }, { 117, false, false },
            { 92, false, false }, { 117, false, false }, { 92, false, false }, { 117, false, false }, { 40, true, false } } },
        { "twelve programs", twelvePrograms },
        { "a session opening: the copy saved beside the state holds program 117's values, the state program 40's",
          { { 117, false, true }, { 40, true, false } } },
        { "a session opening before the instance played, the copy saved beside the state as the state",
          { { 40, false, true }, { 40, true, false } }, false },
        { "a session opening before the instance played, the copy saved beside the state older than it",
          { { 117, false, true }, { 40, true, false } }, false },
        { "a session opening before the instance played: its last program, then the copy saved beside the state and the state",
          { { 40, false, false }, { 117, false, true }, { 117, true, false } }, false },
    };

    RawVst3Host host (LANTERN_VST3_BUNDLE, ardourHabits);
    ASSERT_TRUE (host.isLoaded());
    RawVst3Host::HandlerLog log, sourceLog;
    RawVst3Host::HostLock lock;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto instance = host.createInstance (log, lock);
        ASSERT_NE (instance, nullptr);

        if (c.played)
            instance->process (4);

        const auto ids = instance->parameterIds();
        const auto editsBefore = log.edits.load(), gesturesBefore = log.gestures.load();

        for (const auto& choice : c.choices)
        {
            auto source = host.createInstance (sourceLog, lock);
            ASSERT_NE (source, nullptr);
            source->setProgram (choice.program);

            if (choice.restoresCopy)
                for (const auto id : ids)
                    instance->restoreControl (id, source->getNormalized (id));
            else if (choice.asState)
                ASSERT_TRUE (instance->loadState (source->saveState()));
            else
                instance->setProgram (choice.program);
        }

        if (! c.played)
        {
            EXPECT_EQ (log.edits.load(), editsBefore) << "the session's state was answered with edits";
            EXPECT_EQ (log.gestures.load(), gesturesBefore) << "the session's state was answered with gestures";
        }

        RawVst3Host::HandlerLog lastLog;
        auto last = host.createInstance (lastLog, lock);
        ASSERT_NE (last, nullptr);
        last->setProgram (c.choices.back().program);

        instance->process (4);
        Faults faults;
        for (const auto id : ids)
        {
            const auto expected = last->getNormalized (id);

            if (const auto copy = instance->readControl (id); std::abs (copy - expected) > 1.0e-6)
                faults.add ("the host's copy of parameter ", id, " reads ", copy, ", the last choice has ", expected);
        }

        EXPECT_TRUE (faults.empty()) << faults;
        EXPECT_TRUE (instance->saveState() == last->saveState()) << "what plays is not the last choice";
    }

    EXPECT_EQ (log.reentries.load(), 0);
    EXPECT_EQ (log.stalls.load(), 0);
}

// Ardour replays a program's edits to the processor through the queue its own changes take. Once
// the replay came, a lane the host starts plays; the value a lane that was playing before the choice
// queued once more, before the edit's touch reached it, does not.
TEST (HostLane, PlaysOnceAnEditsReplayCameUnlessItQueuedItBeforeTheTouch)
{
    struct Case { const char* what; bool laneBefore; int program; };
    const Case cases[] = {
        { "a lane the host starts after the program's replay", false, 117 },
        { "a lane that played before the program, queued once more after its replay", true, 117 },
    };

    RawVst3Host host (LANTERN_VST3_BUNDLE, ardourHabits);
    ASSERT_TRUE (host.isLoaded());
    RawVst3Host::HandlerLog log, otherLog;
    RawVst3Host::HostLock lock;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto instance = host.createInstance (log, lock);
        auto lane = host.createInstance (otherLog, lock);
        ASSERT_NE (instance, nullptr);
        ASSERT_NE (lane, nullptr);

        // The lane holds program 40's value of a parameter the program changes.
        lane->setProgram (40);
        auto chosen = host.createInstance (otherLog, lock);
        ASSERT_NE (chosen, nullptr);
        chosen->setProgram (c.program);
        const auto ids = instance->parameterIds();
        const auto differs = std::find_if (ids.begin(), ids.end(), [&] (auto id) { return std::abs (lane->getNormalized (id) - chosen->getNormalized (id)) > 0.01; });
        ASSERT_NE (differs, ids.end());
        const auto id = *differs;
        const auto laneValue = lane->getNormalized (id);

        instance->process (2);
        const auto laneBlock = [&] { instance->restoreControl (id, laneValue); instance->process (1); };

        if (c.laneBefore)
            for (int block = 0; block < 3; ++block)
                laneBlock();

        instance->setProgram (c.program);
        instance->process (1);
        laneBlock();

        // What plays: the program's value, or the lane's.
        auto expected = host.createInstance (otherLog, lock);
        ASSERT_NE (expected, nullptr);
        expected->setProgram (c.program);

        if (! c.laneBefore)
            expected->setControl (id, laneValue);

        expected->process (2);
        instance->process (2);
        EXPECT_TRUE (instance->saveState() == expected->saveState())
            << "parameter " << id << " plays " << (c.laneBefore ? "the lane's older value" : "the program's value over the lane");
    }
}

// A state the host sets answers a value it left between two steps as each host is answered: Ardour,
// which is told no step when it sets one and keeps the value in its copy, hears the step of each
// such value as an edit inside the state's call, even where the state leaves the step as it was; a
// host that was told the step when it set the value hears nothing from inside the call, the bypass
// switch included, since it may hold its lock there.
TEST (HostState, AnswersValuesTheHostLeftOffAStepAsEachHostIsAnswered)
{
    struct Case { const char* what; RawVst3Host::Habits habits; bool hearsStepsFromTheState; };
    const Case cases[] = {
        { "a host that hears of values as edits", ardourHabits, true },
        { "a host that re-reads on a restart", {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RawVst3Host host (LANTERN_VST3_BUNDLE, c.habits);
        ASSERT_TRUE (host.isLoaded());
        RawVst3Host::HandlerLog log;
        RawVst3Host::HostLock lock;
        auto instance = host.createInstance (log, lock);
        ASSERT_NE (instance, nullptr);
        instance->setProgram (40);
        instance->process (2);

        // Values between two steps, the bypass switch among them, as a lane drawn freely sets them.
        std::vector<std::pair<unsigned int, double>> steps;
        for (const auto id : instance->parameterIds())
            if (const auto count = instance->stepCount (id); count > 0 && steps.size() < 12)
                steps.emplace_back (id, (double) std::lround (instance->getNormalized (id) * count) / (double) count);

        ASSERT_NE (instance->bypassParameterId(), 0xffffffffu);
        steps.emplace_back (instance->bypassParameterId(), 0.0);

        for (const auto& [id, step] : steps)
            instance->setControl (id, step + (step < 0.5 ? 0.3 : -0.3) / (double) std::max (1, instance->stepCount (id)));

        const auto state = instance->saveState();
        const auto editsBefore = log.edits.load(), gesturesBefore = log.gestures.load(), insideBefore = log.editsInsideCall.load();
        ASSERT_TRUE (instance->loadState (state));

        Faults faults;
        const auto edited = log.editedValues();
        for (const auto& [id, step] : steps)
        {
            const auto told = std::count_if (edited.begin() + editsBefore, edited.end(), [&, id = id, step = step] (const auto& e)
            {
                return e.first == id && std::abs (e.second - step) <= 1.0e-6;
            });

            if (told != (c.hearsStepsFromTheState ? 1 : 0))
                faults.add ("parameter ", id, " was told its step ", step, " by ", told, " edits from inside the state");

            if (const auto copy = instance->readControl (id); std::abs (copy - step) > 1.0e-6)
                faults.add ("the host's copy of parameter ", id, " reads ", copy, " off its step ", step);
        }

        EXPECT_TRUE (faults.empty()) << faults;
        EXPECT_EQ (log.editsInsideCall.load() - insideBefore, log.edits.load() - editsBefore) << "an edit reached the host outside the state's call";

        if (! c.hearsStepsFromTheState)
        {
            EXPECT_EQ (log.edits.load(), editsBefore) << "the host was answered with an edit from inside the state";
            EXPECT_EQ (log.gestures.load(), gesturesBefore) << "a gesture reached the host from inside the state";
        }

        EXPECT_EQ (log.reentries.load(), 0);
        EXPECT_EQ (log.editsOutsideGesture.load(), 0);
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

// A name XML refuses costs only what it names, in every locale: the state loads as it would
// without it. A root with such a name leaves no state and is refused.
TEST (HostState, ANameXmlRefusesLeavesOutOnlyWhatItNames)
{
    namespace refused = lantern::test::refused_names;

    RawVst3Host host (LANTERN_VST3_BUNDLE);
    ASSERT_TRUE (host.isLoaded());

    RawVst3Host::HandlerLog log;
    RawVst3Host::HostLock lock;
    auto source = host.createInstance (log, lock);
    auto plain = host.createInstance (log, lock);
    auto target = host.createInstance (log, lock);
    ASSERT_TRUE (source != nullptr && plain != nullptr && target != nullptr);
    source->setNormalizedHoldingLock (source->programParameterId(), 20.0 / (double) (source->programCount() - 1));
    const auto fresh = target->saveState();

    // The processor's chunk (magic number, text length, text, zero), then the wrapper's trailer.
    const auto state = source->saveState();
    std::uint32_t length = 0;
    std::memcpy (&length, state.data() + 4, 4);
    const std::string text (state.begin() + 8, state.begin() + 8 + (long) length);
    const std::vector<char> trailer (state.begin() + 8 + (long) length + 1, state.end());

    const auto stateOf = [&] (const std::string& withText)
    {
        std::vector<char> bytes (state.begin(), state.begin() + 4);
        const auto size = (std::uint32_t) withText.size();
        bytes.insert (bytes.end(), reinterpret_cast<const char*> (&size), reinterpret_cast<const char*> (&size) + 4);
        bytes.insert (bytes.end(), withText.begin(), withText.end());
        bytes.push_back (0);
        bytes.insert (bytes.end(), trailer.begin(), trailer.end());
        return bytes;
    };

    // The wrapper answers every state it is given as taken: the load before each shows whether
    // this one was.
    for (const auto* locale : lantern::test::hostLocales())
    {
        const lantern::test::ScopedLocale scoped (locale);
        ASSERT_TRUE (scoped.wasApplied()) << locale;

        for (const auto& place : refused::places)
        {
            ASSERT_TRUE (plain->loadState (stateOf (refused::withoutName (text, place))));
            const auto expected = plain->saveState();
            ASSERT_FALSE (expected == fresh) << place.what;

            for (const auto& name : refused::names)
            {
                SCOPED_TRACE (std::string (locale) + ", " + place.what + ": " + name);
                ASSERT_TRUE (target->loadState (fresh));
                ASSERT_TRUE (target->loadState (stateOf (refused::withName (text, place, name))));
                EXPECT_TRUE (target->saveState() == expected);
            }
        }

        for (const auto& name : refused::names)
        {
            SCOPED_TRACE (std::string (locale) + ", the root: " + name);
            ASSERT_TRUE (target->loadState (fresh));
            target->loadState (stateOf (refused::withRootNamed (text, name)));
            EXPECT_TRUE (target->saveState() == fresh);
        }
    }
}

// A host sends every value back as it read it, rounded its own way (a float of its own, a few ulps
// off), for instance when it reopens a session. Within the parameter's own rounding that is the
// value the plug-in holds: the state it saves stays the same to the byte, skewed values included.
// A real move, however small it looks, still lands.
TEST (HostEcho, LeavesTheStoredValuesAsTheyAre)
{
    const auto ulpsAway = [] (int ulps)
    {
        return [ulps] (double read)
        {
            auto value = (float) read;
            for (int i = 0; i < std::abs (ulps); ++i)
                value = std::nextafter (value, ulps > 0 ? 2.0f : -1.0f);
            return (double) std::clamp (value, 0.0f, 1.0f);
        };
    };

    struct Case { const char* name; std::function<double (double)> echo; };
    const Case cases[] = {
        { "as a float", [] (double read) { return (double) (float) read; } },
        { "one ulp up", ulpsAway (1) },
        { "one ulp down", ulpsAway (-1) },
        { "two ulps up", ulpsAway (2) },
        { "two ulps down", ulpsAway (-2) },
    };

    RawVst3Host host (LANTERN_VST3_BUNDLE);
    ASSERT_TRUE (host.isLoaded());
    RawVst3Host::HandlerLog log;
    RawVst3Host::HostLock lock;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (const auto program : { 0, 33, 92 })
        {
            SCOPED_TRACE (program);
            auto instance = host.createInstance (log, lock);
            ASSERT_NE (instance, nullptr);
            instance->setNormalizedHoldingLock (instance->programParameterId(), (double) program / (double) (instance->programCount() - 1));
            const auto before = instance->saveState();

            for (const auto id : instance->parameterIds())
                instance->setNormalizedHoldingLock (id, c.echo (instance->getNormalized (id)));

            EXPECT_TRUE (instance->saveState() == before) << "an echo moved a stored value";

            // A move of a hundredth of a percent is an edit and is kept.
            const auto id = instance->parameterIds().front();
            const auto read = instance->getNormalized (id);
            instance->setNormalizedHoldingLock (id, read < 0.5 ? read + 1.0e-4 : read - 1.0e-4);
            EXPECT_FALSE (instance->saveState() == before);
        }
    }
}

// A continuous value the host sets is its own at any point of its travel, skewed ranges included:
// the controller keeps it exactly as set, it plays as the same value in a process call does, and
// nothing is asked of the host, then or later. A
// stepped value the host leaves between two steps (a fuzzer, an automation lane drawn freely) plays
// as its step and the controller holds that step. A host that set it on its UI thread, which holds
// its own copy, hears of the step inside its call with one edit carrying it, inside a gesture (no
// restart); one that set it from another thread is not called back inside its call.
TEST_F (HostSteppedValue, IsHeldAndAnsweredAsTheStepThatPlays)
{
    ASSERT_TRUE (host.isLoaded());
    ASSERT_NE (instance, nullptr);

    // Reads what the state plays; the values reach the other one through process calls alone.
    RawVst3Host::HandlerLog checkLog, automatedLog;
    auto check = host.createInstance (checkLog, lock);
    auto automated = host.createInstance (automatedLog, lock);
    ASSERT_NE (check, nullptr);
    ASSERT_NE (automated, nullptr);

    std::vector<unsigned int> continuous, stepped;
    for (const auto id : instance->parameterIds())
        (instance->stepCount (id) == 0 ? continuous : stepped).push_back (id);

    ASSERT_GT (continuous.size(), 20u);
    ASSERT_GT (stepped.size(), 10u);

    Faults faults;
    int values = 0;

    for (const auto point : { 0.0, 0.001, 0.01, 0.4321, 0.99, 1.0 })
    {
        for (const auto id : continuous)
        {
            const auto edits = log.edits.load();
            instance->setNormalizedHoldingLock (id, point);
            ++values;

            if (const auto held = instance->getNormalized (id); held != point)
                faults.add ("parameter ", id, " set to ", point, " holds ", held);

            if (log.edits.load() != edits)
                faults.add ("parameter ", id, " set to ", point, " was answered with an edit");
        }

        // What plays is what the processor makes of the value (some ranges have an interval of
        // their own), as it does of the same value in a process call.
        for (const auto id : continuous)
            automated->queueChange (id, point);

        automated->process (1);
        std::vector<double> automatedPlays;
        ASSERT_TRUE (check->loadState (automated->saveState()));
        for (const auto id : continuous)
            automatedPlays.push_back (check->getNormalized (id));

        ASSERT_TRUE (check->loadState (instance->saveState()));
        for (size_t i = 0; i < continuous.size(); ++i)
            if (const auto plays = check->getNormalized (continuous[i]); plays != automatedPlays[i])
                faults.add ("parameter ", continuous[i], " set to ", point, " plays ", plays, ", in a process call ", automatedPlays[i]);
    }

    // Each value is set twice: off the step that plays before, then off the step it moved to.
    std::vector<double> steps;
    for (const auto id : stepped)
    {
        const auto count = instance->stepCount (id);
        const auto step = std::lround (instance->getNormalized (id) * count) == 0 ? 1 : 0;
        const auto onStep = (double) step / (double) count;
        steps.push_back (onStep);

        for (const auto offset : { 0.3, 0.2 })
        {
            const auto edits = log.edits.load();
            const auto value = ((double) step + (step == count ? -offset : offset)) / (double) count;
            instance->setNormalizedHoldingLock (id, value);
            ++values;

            if (const auto held = instance->getNormalized (id); std::abs (held - onStep) > 1.0e-6)
                faults.add ("parameter ", id, " set to ", value, " holds ", held, " off its step ", onStep);

            const auto edited = log.editedValues();
            const auto carriesStep = ! edited.empty() && edited.back().first == id && std::abs (edited.back().second - onStep) <= 1.0e-6;
            if (log.edits.load() != edits + 1 || ! carriesStep)
                faults.add ("parameter ", id, " set to ", value, ": ", log.edits.load() - edits, " edits, not one carrying ", onStep);
        }
    }

    ASSERT_TRUE (check->loadState (instance->saveState()));
    for (size_t i = 0; i < stepped.size(); ++i)
        if (const auto plays = check->getNormalized (stepped[i]); std::abs (plays - steps[i]) > 1.0e-6)
            faults.add ("parameter ", stepped[i], " plays ", plays, " off its step ", steps[i]);

    EXPECT_TRUE (faults.empty()) << faults;
    EXPECT_EQ (log.restarts.load(), 0) << log.restarts.load() << " restarts for " << values << " values set";
    EXPECT_EQ (log.editsInsideCall.load(), log.edits.load()) << "an edit reached the host outside its call";
    EXPECT_EQ (log.editsOutsideGesture.load(), 0);
    EXPECT_EQ (log.gestures.load(), 2 * log.edits.load()) << "an edit's gesture was left open";
    EXPECT_EQ (log.reentries.load(), 0);
    EXPECT_EQ (log.stalls.load(), 0);

    // Nor is anything left to tell the host later: a program another instance takes from another
    // thread waits for the host's loop as a restart for this one would.
    const auto restartsInsideCalls = log.restarts.load();
    RawVst3Host::HandlerLog markerLog;
    auto marker = host.createInstance (markerLog, lock);
    ASSERT_NE (marker, nullptr);
    std::thread markerCaller ([&] { marker->setNormalizedHoldingLock (marker->programParameterId(), 0.5); });
    markerCaller.join();
    ASSERT_TRUE (instance->openEditor());
    EXPECT_TRUE (host.pumpUntil ([&] { return markerLog.valueRestarts.load() > 0; }));
    instance->closeEditor();
    EXPECT_EQ (log.restarts.load(), restartsInsideCalls) << "the host was told later";

    // From another thread the same values are held on their steps without a call back.
    const auto editsBefore = log.edits.load(), restartsBefore = log.restarts.load();
    std::thread caller ([&]
    {
        for (const auto id : stepped)
            instance->setNormalizedHoldingLock (id, 0.6 / (double) instance->stepCount (id));
    });
    caller.join();

    Faults offStep;
    for (const auto id : stepped)
        if (const auto held = instance->getNormalized (id), onStep = 1.0 / (double) instance->stepCount (id); std::abs (held - onStep) > 1.0e-6)
            offStep.add ("parameter ", id, " set from another thread holds ", held, " off its step ", onStep);

    EXPECT_TRUE (offStep.empty()) << offStep;
    EXPECT_EQ (log.edits.load(), editsBefore) << "the host was called back inside a call from another thread";
    EXPECT_EQ (log.restarts.load(), restartsBefore);
    EXPECT_EQ (log.reentries.load(), 0);
    EXPECT_EQ (log.foreignThreadCalls.load(), 0);
}

// While the host's transport rolls, a stepped value between steps comes from its automation or a
// touch of its own: it plays as its step and the controller holds that step, but the host is not
// answered, since an edit, a touch of the plug-in's, would have a lane in Touch or Latch record it.
// A host that hears of values as edits sets its lanes' values with the transport stopped too (a lane
// switched to Touch, the playhead moved), and an edit there writes the lane at the playhead: it is
// never answered. Other hosts are answered once the transport stops.
TEST (HostSteppedValueAnswer, IsNoTouchWhereTheValueMayComeFromALane)
{
    struct Case
    {
        const char* what;
        RawVst3Host::Habits habits;
        bool answeredWhenStopped;
    };

    const Case cases[] = {
        { "a host that re-reads on a restart", {}, true },
        { "a host that hears of values as edits", ardourHabits, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RawVst3Host host (LANTERN_VST3_BUNDLE, c.habits);
        RawVst3Host::HandlerLog log;
        RawVst3Host::HostLock lock;
        ASSERT_TRUE (host.isLoaded());
        auto instance = host.createInstance (log, lock);
        ASSERT_NE (instance, nullptr);

        std::vector<unsigned int> stepped;
        for (const auto id : instance->parameterIds())
            if (instance->stepCount (id) > 0)
                stepped.push_back (id);

        for (const auto rolling : { true, false })
        {
            SCOPED_TRACE (rolling ? "rolling" : "stopped");
            instance->setTransportRolling (rolling);
            instance->process (1);
            const auto edits = log.edits.load(), gestures = log.gestures.load();
            const auto answers = rolling || ! c.answeredWhenStopped ? 0 : (int) stepped.size();
            Faults faults;

            for (const auto id : stepped)
            {
                const auto count = instance->stepCount (id);
                const auto step = std::lround (instance->getNormalized (id) * count) == 0 ? 1 : 0;
                instance->setNormalizedHoldingLock (id, ((double) step + (step == count ? -0.3 : 0.3)) / (double) count);

                if (const auto held = instance->getNormalized (id); std::abs (held - (double) step / (double) count) > 1.0e-6)
                    faults.add ("parameter ", id, " holds ", held, " off its step");
            }

            EXPECT_TRUE (faults.empty()) << faults;
            EXPECT_EQ (log.edits.load() - edits, answers);
            EXPECT_EQ (log.gestures.load() - gestures, 2 * answers);
        }

        EXPECT_EQ (log.restarts.load(), 0);
        EXPECT_EQ (log.reentries.load(), 0);
    }
}
