#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace juce
{
// JUCE's own message-queue step (juce_events, platform messaging); not in its public headers, and
// runDispatchLoopUntil needs modal loops, which the build leaves off.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace lantern::test
{
// Runs the message loop for about ms milliseconds: timers, async calls and posted messages. Each
// step of JUCE's queue runs messages until the queue is empty, those posted meanwhile included, so
// on a busy machine one step can outlast ms by seconds, and a state that a later message ends can
// come and go within it unseen: such a state is caught from inside the call that makes it (as
// WhenMenuShows in MenuWatch.h catches a menu).
inline void pumpMessages (int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, ms);

    do
    {
        for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i) {}
        juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounter() < end);
}

// Pumps until the condition holds or the time runs out; returns the condition. The time only stops
// a hung test: a loaded machine runs timers late by seconds, so it is never shorter than 20 s, and
// a test that needs "not before" reasons with pumpTimerTicks or a clock of its own instead.
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (timeoutMs, 20000);

    while (! condition() && juce::Time::getMillisecondCounter() < end)
        pumpMessages (5);

    return condition();
}

// Pumps until a timer of the given period, started now, has ticked twice. JUCE runs due timers in
// the order of their countdowns, so by then every timer of that period or shorter that was already
// running has ticked at least once, however late the machine let either of them run. This waits
// for a tick without guessing how long a tick takes; the bound only stops a hung test.
inline bool pumpTimerTicks (int periodMs, int boundMs = 30000)
{
    struct Barrier final : juce::Timer
    {
        int ticks = 0;
        void timerCallback() override { ++ticks; }
    } barrier;

    barrier.startTimer (periodMs);
    return pumpUntil ([&barrier] { return barrier.ticks >= 2; }, boundMs);
}
} // namespace lantern::test
