#pragma once

#include "plugin/clap/ClapAbi.h"

namespace lantern::clap
{
// Drives JUCE's message loop from the host's main thread, as a plug-in must on Linux: the file
// descriptors JUCE watches (its message queue, the X11 connection) are registered with the host
// through posix-fd-support, and a timer from timer-support dispatches whatever is pending in case
// the host offers no fd support. The plug-in starts no thread for this. One loop serves every
// instance in the process; the descriptors go to the first attached host that can take them.
// All functions: main thread.
namespace HostEventLoop
{
    // Returns false when the host offers neither timers nor descriptor watching: JUCE's messages,
    // and with them the editor, then wait for another instance's host to run them.
    bool attach (const clap_host_t* host);
    void detach (const clap_host_t* host);

    void onTimer (const clap_host_t* host, clap_id timerId);
    void onFd (int fd);

    // Dispatches everything pending on JUCE's queue and descriptors.
    void dispatchPending();
} // namespace HostEventLoop
} // namespace lantern::clap
