/*
 * Runs JUCE's message loop from the host's main thread on Linux and BSD. One process-wide Loop is
 * created on the first attach and destroyed when the last host detaches. It records each host's
 * timer and fd extensions, listens for changes to JUCE's set of watched descriptors, and registers
 * that whole set with the first host able to take them. Timer ticks dispatch a bounded batch of
 * queued messages, and fd callbacks go to JUCE's handler for that descriptor. On other platforms
 * every entry point ignores its arguments and attach returns true.
 */
#include "plugin/clap/HostEventLoop.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <memory>
#include <vector>

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace juce
{
// Defined in juce_events (juce_linux_Messaging.cpp); JUCE's own plug-in wrappers declare it the same way.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce
#endif

namespace lantern::clap::HostEventLoop
{
namespace
{
// A frame of UI work; the descriptors deliver messages sooner when the host watches them.
constexpr uint32_t timerPeriodMs = 16;

// Bounds one timer tick so that a flood of messages cannot stall the host's main thread.
constexpr int maxMessagesPerTick = 256;

// Either extension pointer may be null; timerId stays CLAP_INVALID_ID unless the host accepted a
// timer.
struct AttachedHost
{
    const clap_host_t* host = nullptr;
    const clap_host_timer_support_t* timers = nullptr;
    const clap_host_posix_fd_support_t* fds = nullptr;
    clap_id timerId = CLAP_INVALID_ID;
};

#if JUCE_LINUX || JUCE_BSD
// Entry points call this first, so whichever thread the host calls on becomes JUCE's message
// thread; it does nothing if that thread already is.
void makeThisTheMessageThread()
{
    auto* manager = juce::MessageManager::getInstance();

    if (! manager->isThisTheMessageThread())
        manager->setCurrentThreadAsMessageThread();
}

class Loop final : private juce::LinuxEventLoopInternal::Listener
{
public:
    Loop() { juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this); }

    ~Loop() override
    {
        unregisterFds();
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
    }

    bool attach (const clap_host_t* host)
    {
        AttachedHost attached;
        attached.host = host;

        if (host != nullptr && host->get_extension != nullptr)
        {
            attached.timers = static_cast<const clap_host_timer_support_t*> (host->get_extension (host, CLAP_EXT_TIMER_SUPPORT));
            attached.fds = static_cast<const clap_host_posix_fd_support_t*> (host->get_extension (host, CLAP_EXT_POSIX_FD_SUPPORT));
        }

        // If the host refuses the timer, timerId goes back to invalid, so detach and ownsTimer
        // never act on an id the host did not grant.
        if (attached.timers != nullptr && attached.timers->register_timer != nullptr
            && ! attached.timers->register_timer (host, timerPeriodMs, &attached.timerId))
            attached.timerId = CLAP_INVALID_ID;

        // The host is added before refreshFds so that it can take over the descriptors when no
        // earlier host could.
        hosts.push_back (attached);
        refreshFds();
        return attached.timerId != CLAP_INVALID_ID || (attached.fds != nullptr && attached.fds->register_fd != nullptr);
    }

    void detach (const clap_host_t* host)
    {
        const auto found = std::find_if (hosts.begin(), hosts.end(), [host] (const AttachedHost& h) { return h.host == host; });

        if (found == hosts.end())
            return;

        // timers is non-null here, because timerId is only valid after timers->register_timer
        // succeeded.
        if (found->timerId != CLAP_INVALID_ID && found->timers->unregister_timer != nullptr)
            found->timers->unregister_timer (host, found->timerId);

        // The departing host gets its descriptors back while it is still attached; refreshFds then
        // hands them to the next capable host, if any.
        if (host == fdHost.host)
            unregisterFds();

        hosts.erase (found);
        refreshFds();
    }

    bool empty() const noexcept { return hosts.empty(); }

    bool ownsTimer (const clap_host_t* host, clap_id timerId) const
    {
        return std::any_of (hosts.begin(), hosts.end(),
                            [&] (const AttachedHost& h) { return h.host == host && h.timerId == timerId; });
    }

private:
    void fdCallbacksChanged() override { refreshFds(); }

    void unregisterFds()
    {
        if (fdHost.fds != nullptr && fdHost.fds->unregister_fd != nullptr)
            for (const auto fd : registeredFds)
                fdHost.fds->unregister_fd (fdHost.host, fd);

        registeredFds.clear();
        fdHost = {};
    }

    // Hosts offer no call to list what they watch, so the whole set is registered again whenever
    // JUCE's set of descriptors or the serving host changes.
    void refreshFds()
    {
        unregisterFds();

        const auto serving = std::find_if (hosts.begin(), hosts.end(), [] (const AttachedHost& h)
        {
            return h.fds != nullptr && h.fds->register_fd != nullptr;
        });

        if (serving == hosts.end())
            return;

        fdHost = *serving;

        // A descriptor the host refuses is left out of registeredFds, so it is never unregistered
        // later.
        for (const auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            if (fdHost.fds->register_fd (fdHost.host, fd, CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR))
                registeredFds.push_back (fd);
    }

    std::vector<AttachedHost> hosts;
    AttachedHost fdHost;
    std::vector<int> registeredFds;
};

// The instance is created lazily and reset once no host remains; all callers are on the main
// thread, so there is no locking.
std::unique_ptr<Loop>& loop()
{
    static std::unique_ptr<Loop> instance;
    return instance;
}
#endif
} // namespace

bool attach (const clap_host_t* host)
{
#if JUCE_LINUX || JUCE_BSD
    makeThisTheMessageThread();

    if (loop() == nullptr)
        loop() = std::make_unique<Loop>();

    return loop()->attach (host);
#else
    juce::ignoreUnused (host);
    return true;
#endif
}

void detach (const clap_host_t* host)
{
#if JUCE_LINUX || JUCE_BSD
    if (loop() == nullptr)
        return;

    loop()->detach (host);

    // Destroying the Loop unregisters any remaining descriptors and removes the JUCE listener.
    if (loop()->empty())
        loop().reset();
#else
    juce::ignoreUnused (host);
#endif
}

void onTimer (const clap_host_t* host, clap_id timerId)
{
#if JUCE_LINUX || JUCE_BSD
    // A timer id only has meaning for the host that issued it, so both must match; any other tick
    // is ignored.
    if (loop() != nullptr && loop()->ownsTimer (host, timerId))
        dispatchPending();
#else
    juce::ignoreUnused (host, timerId);
#endif
}

void onFd (int fd)
{
#if JUCE_LINUX || JUCE_BSD
    makeThisTheMessageThread();
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
#else
    juce::ignoreUnused (fd);
#endif
}

void dispatchPending()
{
#if JUCE_LINUX || JUCE_BSD
    makeThisTheMessageThread();

    // The cap spreads a backlog over ticks: with 600 messages queued, ticks dispatch 256, 256 and
    // then 88. The loop stops early once the queue is empty.
    for (int i = 0; i < maxMessagesPerTick; ++i)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            break;
#endif
}
} // namespace lantern::clap::HostEventLoop
