#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using lantern::vst3_test::Faults;
using lantern::vst3_test::RawVst3Host;
using lantern::vst3_test::ardourHabits;

namespace
{
using Forward = RawVst3Host::Forward;

const RawVst3Host::Habits plainHabits {};
// Hosts that offer their run loop: an answer the plug-in leaves for the host's loop reaches them
// while they pump it.
const RawVst3Host::Habits plainHabitsWithLoop { RawVst3Host::RunLoopOffer::context };
const RawVst3Host::Habits queueingHabits { RawVst3Host::RunLoopOffer::context, false, Forward::fromAQueue };

// One host with an instance to work on and one that reads what a state plays; each program's
// values as a fresh instance holds them, read once.
class HostBench
{
public:
    explicit HostBench (RawVst3Host::Habits habits) : host (LANTERN_VST3_BUNDLE, habits) {}

    std::unique_ptr<RawVst3Host::Instance> create() { return host.createInstance (log, lock); }

    const std::vector<double>& programValues (int program)
    {
        if (const auto found = programs.find (program); found != programs.end())
            return found->second;

        auto source = create();
        source->setProgram (program);
        std::vector<double> values;
        for (const auto id : source->parameterIds())
            values.push_back (source->getNormalized (id));
        return programs[program] = values;
    }

    std::vector<char> programState (int program)
    {
        auto source = create();
        source->setProgram (program);
        return source->saveState();
    }

    // Each parameter's value as the state the instance saves plays it.
    std::vector<double> savedValues (RawVst3Host::Instance& instance)
    {
        if (check == nullptr)
            check = create();

        std::vector<double> values;
        if (! check->loadState (instance.saveState()))
            return values;

        for (const auto id : check->parameterIds())
            values.push_back (check->getNormalized (id));
        return values;
    }

    RawVst3Host host;
    RawVst3Host::HandlerLog log;
    RawVst3Host::HostLock lock;

private:
    std::map<int, std::vector<double>> programs;
    std::unique_ptr<RawVst3Host::Instance> check;
};

// Where each of the controller, the host's copy and the saved state leaves a value expected there.
void compareEverywhere (HostBench& bench, RawVst3Host::Instance& instance, const std::vector<double>& expected,
                        const char* when, Faults& faults)
{
    const auto ids = instance.parameterIds();
    const auto saved = bench.savedValues (instance);

    if (saved.size() != ids.size())
    {
        faults.add (when, ": the state did not load");
        return;
    }

    for (size_t i = 0; i < ids.size(); ++i)
    {
        if (const auto held = instance.getNormalized (ids[i]); std::abs (held - expected[i]) > 1.0e-6)
            faults.add (when, ": the controller holds ", held, " for parameter ", ids[i], ", expected ", expected[i]);

        if (const auto copy = instance.readControl (ids[i]); std::abs (copy - expected[i]) > 1.0e-6)
            faults.add (when, ": the host's copy of parameter ", ids[i], " reads ", copy, ", expected ", expected[i]);

        if (std::abs (saved[i] - expected[i]) > 1.0e-6)
            faults.add (when, ": the state holds ", saved[i], " for parameter ", ids[i], ", expected ", expected[i]);
    }
}

std::vector<size_t> differing (const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<size_t> moved;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs (a[i] - b[i]) > 1.0e-6)
            moved.push_back (i);
    return moved;
}
} // namespace

// A host that never sends a reported value back to the controller has nothing of an older program
// in flight: a value it sets after a newer program or state, an older program's value included, is
// its own. The controller holds it as soon as the call returns, the state saves it and it plays,
// whether the host sets it on the controller alone or queues it for the processor too, at once, a
// few blocks after the change, or with no process call at all after it; and whether the older
// program's values reached the host through process calls (a program set from another thread) or
// inside the host's call.
TEST (HostOwnValue, IsNeverWithheldByAHostThatNeverForwards)
{
    enum class Change { program, state };
    enum class When { atOnce, afterEightBlocks, withNoProcessCall };
    struct Pair { int from, to; };
    const Pair pairs[] = { { 117, 72 }, { 33, 92 }, { 92, 5 }, { 40, 10 }, { 0, 117 }, { 72, 117 }, { 5, 40 }, { 10, 33 } };
    const char* whenNames[] = { "at once", "after eight blocks", "with no process call after the change" };

    HostBench bench (plainHabits);
    ASSERT_TRUE (bench.host.isLoaded());
    int lost = 0, total = 0;

    // The older program's values reach the host inside its call for half the pairs, and through
    // process calls (a program chosen on another thread) for the others.
    for (size_t p = 0; p < std::size (pairs); ++p)
    {
        const auto& pair = pairs[p];
        const auto olderFromOtherThread = p % 2 == 1;

        for (const auto change : { Change::program, Change::state })
        {
            for (const auto when : { When::atOnce, When::afterEightBlocks, When::withNoProcessCall })
            {
                for (const auto controllerAlone : { true, false })
                {
                    SCOPED_TRACE (testing::Message() << "program " << pair.from << (olderFromOtherThread ? " from another thread" : "")
                                                     << " then " << pair.to << (change == Change::state ? " as a state" : "")
                                                     << ", the older values set " << whenNames[(int) when]
                                                     << (controllerAlone ? " on the controller alone" : " and queued"));
                    auto instance = bench.create();
                    ASSERT_NE (instance, nullptr);

                    if (olderFromOtherThread)
                        std::thread ([&] { instance->setProgram (pair.from); }).join();
                    else
                        instance->setProgram (pair.from);

                    instance->process (8);

                    if (change == Change::state)
                        ASSERT_TRUE (instance->loadState (bench.programState (pair.to)));
                    else
                        instance->setProgram (pair.to);

                    if (when == When::afterEightBlocks)
                        instance->process (8);

                    const auto& older = bench.programValues (pair.from);
                    auto expected = bench.programValues (pair.to);
                    const auto ids = instance->parameterIds();
                    const auto moved = differing (older, expected);
                    ASSERT_GT (moved.size(), 5u);

                    Faults faults;
                    for (const auto i : moved)
                    {
                        if (controllerAlone)
                            instance->setNormalizedHoldingLock (ids[i], older[i]);
                        else
                            instance->setControl (ids[i], older[i]);

                        expected[i] = older[i];
                        ++total;

                        if (const auto held = instance->getNormalized (ids[i]); std::abs (held - older[i]) > 1.0e-6)
                        {
                            faults.add ("parameter ", ids[i], " set to ", older[i], " holds ", held);
                            ++lost;
                        }
                    }

                    compareEverywhere (bench, *instance, expected, "once the host set them", faults);

                    if (when != When::withNoProcessCall)
                    {
                        instance->process (8);
                        compareEverywhere (bench, *instance, expected, "eight blocks later", faults);
                    }

                    EXPECT_TRUE (faults.empty()) << faults;
                }
            }
        }
    }

    EXPECT_EQ (lost, 0) << lost << " of " << total << " values the host set were withheld";
    EXPECT_EQ (bench.log.reentries.load(), 0);
    EXPECT_EQ (bench.log.stalls.load(), 0);
}

namespace
{
struct RaceHost
{
    const char* name;
    RawVst3Host::Habits habits;
};

void PrintTo (const RaceHost& host, std::ostream* os) { *os << host.name; }

// A thousand rounds per host, in parts that run side by side.
constexpr int raceParts = 8;
constexpr int roundsPerPart = 125;

class HostOwnValueRace : public testing::TestWithParam<std::tuple<RaceHost, int>>
{
};
} // namespace

// With audio running, a thread of the host's sets a few parameters that a program on the host's UI
// thread changes, from right as the program call begins to a few blocks after it, half of them to
// the older program's value. Whatever the timing, the controller, the host's copy and the saved
// state end as they do when the same values are set once the program call has returned.
TEST_P (HostOwnValueRace, EndsAsTheSameSetsWithNoRace)
{
    struct Pair { int from, to, other; };
    const Pair pairs[] = { { 117, 72, 33 }, { 33, 92, 5 }, { 92, 5, 40 }, { 40, 10, 0 }, { 0, 117, 72 }, { 72, 117, 10 }, { 5, 40, 92 }, { 10, 33, 117 } };
    const auto& [raceHost, part] = GetParam();
    HostBench bench (raceHost.habits);
    ASSERT_TRUE (bench.host.isLoaded());
    const auto queues = raceHost.habits.forwards == Forward::fromAQueue;

    auto instance = bench.create();
    ASSERT_NE (instance, nullptr);
    const auto ids = instance->parameterIds();

    // What the host does after its calls, as its habits have it: its timer sends on what it queued,
    // and it reads every control.
    const auto hostCatchesUp = [&]
    {
        bench.host.pumpPending();

        if (queues)
            instance->flushForwards();

        for (const auto id : ids)
            instance->readControl (id);
    };

    std::mt19937 random (20261216u + (unsigned) part);
    Faults faults;
    int sets = 0;

    for (int round = part * roundsPerPart; round < (part + 1) * roundsPerPart && faults.lines.size() < 12; ++round)
    {
        const auto& pair = pairs[(size_t) round % std::size (pairs)];
        const auto& older = bench.programValues (pair.from);
        const auto& newer = bench.programValues (pair.to);
        const auto& other = bench.programValues (pair.other);

        // One to six parameters the program changes, half of them set back to the older program's
        // value, the rest to a third program's.
        auto candidates = differing (older, newer);
        std::shuffle (candidates.begin(), candidates.end(), random);
        candidates.resize (std::min<size_t> (candidates.size(), 1 + random() % 6));
        std::vector<std::pair<size_t, double>> values;
        for (size_t k = 0; k < candidates.size(); ++k)
        {
            const auto i = candidates[k];
            values.emplace_back (i, k % 2 == 0 || std::abs (other[i] - newer[i]) <= 1.0e-6 ? older[i] : other[i]);
        }

        auto expected = newer;
        for (const auto& [i, value] : values)
            expected[i] = value;

        instance->setProgram (pair.from);
        instance->process (2);
        hostCatchesUp();

        // Audio runs while the program is chosen and the values are set.
        instance->startAudio();

        // The setter starts once the program call has begun in the controller.
        const auto delay = std::chrono::microseconds (random() % 3000);
        const auto callsBefore = bench.lock.controllerCalls.load();
        std::thread setter ([&]
        {
            while (bench.lock.controllerCalls.load() == callsBefore)
                std::this_thread::yield();

            std::this_thread::sleep_for (delay);

            for (const auto& [i, value] : values)
                instance->setControl (ids[i], value);
        });

        instance->setProgram (pair.to);
        setter.join();
        sets += (int) values.size();

        instance->stopAudio();
        instance->process (3);
        hostCatchesUp();
        instance->process (3);
        hostCatchesUp();

        Faults roundFaults;
        compareEverywhere (bench, *instance, expected, "after the race", roundFaults);

        if (roundFaults.empty())
            continue;

        std::ostringstream set;
        set.precision (9);
        for (const auto& [i, value] : values)
            set << " " << ids[i] << " (" << older[i] << " then " << newer[i] << ") to " << value << ";";

        for (const auto& line : roundFaults.lines)
            faults.add ("round ", round, " (", pair.from, " then ", pair.to, ", set after ", delay.count(), " us:", set.str(),
                        ") ", line);
    }

    EXPECT_TRUE (faults.empty()) << faults << "\nover " << sets << " values set, reports " << instance->reportedChangeCount();
    EXPECT_EQ (bench.log.reentries.load(), 0);
    EXPECT_EQ (bench.log.stalls.load(), 0);
    EXPECT_EQ (bench.log.editsOutsideGesture.load(), 0);
}

INSTANTIATE_TEST_SUITE_P (Habits, HostOwnValueRace,
                          testing::Combine (testing::Values (RaceHost { "Plain", plainHabitsWithLoop }, RaceHost { "Ardour", ardourHabits },
                                                             RaceHost { "Queueing", queueingHabits }),
                                            testing::Range (0, raceParts)),
                          [] (const auto& info)
                          {
                              return std::string (std::get<0> (info.param).name) + "Part" + std::to_string (std::get<1> (info.param) + 1);
                          });
