/*
 * Implements a small CLAP host for tests: the constructor fills the host struct and each host
 * extension struct with captureless lambdas that find this TestHost through host_data, then count,
 * record or refuse each request. getExtension hands those structs to the plug-in by id. pump plays
 * a host's main loop: it waits on registered descriptors (or drains Windows messages), fires due
 * timers and serves pending callback requests, all on the calling thread. EventList and
 * OutputEvents adapt plain containers to the CLAP input and output event lists, and
 * vst3ParameterId reproduces a 31-bit string hash.
 */
#include "ClapTestHost.h"

#if defined(_WIN32)
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #define WIN32_LEAN_AND_MEAN
 #include <windows.h>
#else
 #include <poll.h>
#endif

#include <cstring>

namespace lantern::clap_test
{
//==============================================================================
TestHost::TestHost() : mainThread (std::this_thread::get_id())
{
    host.clap_version = CLAP_VERSION_INIT;
    // Captureless lambdas convert to plain function pointers, so host_data is their only route
    // back to this object through from().
    host.host_data = this;
    host.name = "Lantern test host";
    host.vendor = "Sorrel Harbor";
    host.url = "";
    host.version = "1.0";
    host.get_extension = getExtension;
    host.request_restart = [] (const clap_host_t* h) { ++from (h).restartRequests; };
    host.request_process = [] (const clap_host_t*) {};
    host.request_callback = [] (const clap_host_t* h) { ++from (h).callbackRequests; };

    threadCheck.is_main_thread = [] (const clap_host_t* h) { return from (h).onMainThread(); };
    threadCheck.is_audio_thread = [] (const clap_host_t* h)
    {
        // Until setAudioThread runs, audioThread is a default id that equals no running thread, so
        // this answers false everywhere.
        return std::this_thread::get_id() == from (h).audioThread;
    };

    timerSupport.register_timer = [] (const clap_host_t* h, std::uint32_t periodMs, clap_id* id)
    {
        auto& self = from (h);

        // A registration off the main thread is counted as a violation but still granted.
        if (! self.onMainThread())
            ++self.threadViolations;

        *id = self.nextTimerId++;
        // Ids start at 1 and only grow, so an unregistered id is never handed out again.
        self.timers[*id] = periodMs;
        // The first tick is one period after registration: a 50 ms timer registered at t is first
        // due at t + 50 ms.
        self.timerDue[*id] = std::chrono::steady_clock::now() + std::chrono::milliseconds (periodMs);
        return true;
    };
    timerSupport.unregister_timer = [] (const clap_host_t* h, clap_id id)
    {
        auto& self = from (h);
        // Dropping the due time as well keeps pump from firing the timer again.
        self.timerDue.erase (id);
        return self.timers.erase (id) == 1;
    };

    fdSupport.register_fd = [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags)
    {
        auto& self = from (h);

        if (! self.onMainThread())
            ++self.threadViolations;

        // emplace fails for a descriptor already registered, returning false and keeping the old
        // flags.
        return self.fds.emplace (fd, flags).second;
    };
    fdSupport.modify_fd = [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags)
    {
        auto& self = from (h);
        const auto found = self.fds.find (fd);

        if (found == self.fds.end())
            return false;

        found->second = flags;
        return true;
    };
    fdSupport.unregister_fd = [] (const clap_host_t* h, int fd) { return from (h).fds.erase (fd) == 1; };

    params.rescan = [] (const clap_host_t* h, clap_param_rescan_flags flags)
    {
        // The two flags are checked separately, so one call with both bits set raises both
        // counters.
        if ((flags & CLAP_PARAM_RESCAN_VALUES) != 0)
            ++from (h).valueRescans;

        if ((flags & CLAP_PARAM_RESCAN_INFO) != 0)
            ++from (h).infoRescans;
    };
    params.clear = [] (const clap_host_t*, clap_id, clap_param_clear_flags) {};
    params.request_flush = [] (const clap_host_t* h)
    {
        auto& self = from (h);

        // A flush request from the audio thread is counted as a violation and still counted as a
        // request.
        if (std::this_thread::get_id() == self.audioThread)
            ++self.threadViolations;

        ++self.flushRequests;
    };

    logExtension.log = [] (const clap_host_t* h, clap_log_severity, const char* message)
    {
        // A null message is stored as an empty string, so logMessages keeps one entry per call.
        from (h).logMessages.emplace_back (message != nullptr ? message : "");
    };

    latency.changed = [] (const clap_host_t* h) { ++from (h).latencyChanges; };
    state.mark_dirty = [] (const clap_host_t* h) { ++from (h).dirtyMarks; };

    gui.resize_hints_changed = [] (const clap_host_t*) {};
    // Every resize is granted and recorded; show and hide requests below are always refused.
    gui.request_resize = [] (const clap_host_t* h, std::uint32_t width, std::uint32_t height)
    {
        from (h).resizeRequests.emplace_back (width, height);
        return true;
    };
    gui.request_show = [] (const clap_host_t*) { return false; };
    gui.request_hide = [] (const clap_host_t*) { return false; };
    gui.closed = [] (const clap_host_t*, bool) {};
}

const void* CLAP_ABI TestHost::getExtension (const clap_host_t* h, const char* id)
{
    auto& self = from (h);

    const std::pair<const char*, const void*> extensions[] = {
        { CLAP_EXT_THREAD_CHECK, &self.threadCheck },
        { CLAP_EXT_TIMER_SUPPORT, &self.timerSupport },
        { CLAP_EXT_POSIX_FD_SUPPORT, &self.fdSupport },
        { CLAP_EXT_PARAMS, &self.params },
        { CLAP_EXT_LOG, &self.logExtension },
        { CLAP_EXT_LATENCY, &self.latency },
        { CLAP_EXT_STATE, &self.state },
        { CLAP_EXT_GUI, &self.gui },
    };

    // A linear search; a null or unknown id yields nullptr.
    for (const auto& [name, extension] : extensions)
        if (id != nullptr && std::strcmp (id, name) == 0)
            return extension;

    return nullptr;
}

void TestHost::pump (const clap_plugin_t* plugin, std::chrono::milliseconds duration)
{
    // Either plug-in extension may be null; timers are still rescheduled when it is, but nothing
    // is called.
    const auto* timerExtension = static_cast<const clap_plugin_timer_support_t*> (
        plugin->get_extension (plugin, CLAP_EXT_TIMER_SUPPORT));
   #if ! defined(_WIN32)
    const auto* fdExtension = static_cast<const clap_plugin_posix_fd_support_t*> (
        plugin->get_extension (plugin, CLAP_EXT_POSIX_FD_SUPPORT));
   #endif

    // Each pass waits about 5 ms (sleep or poll timeout), so a 100 ms pump runs at most about 20
    // passes.
    const auto end = std::chrono::steady_clock::now() + duration;

    while (std::chrono::steady_clock::now() < end)
    {
       #if defined(_WIN32)
        // Descriptors are a Linux host's; on Windows the plug-in's messages arrive through a window
        // of its own on this thread, as in a host's message loop.
        MSG message;

        // Drains every message queued for this thread before sleeping.
        while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageW (&message);
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
       #else
        // Rebuilt each pass so descriptors added or removed by callbacks take effect on the next
        // pass.
        std::vector<pollfd> polled;

        for (const auto& [fd, flags] : fds)
            polled.push_back ({ fd, (short) (((flags & CLAP_POSIX_FD_READ) != 0 ? POLLIN : 0)
                                             | ((flags & CLAP_POSIX_FD_WRITE) != 0 ? POLLOUT : 0)), 0 });

        // With no descriptors this is just the 5 ms wait; the return value is ignored and revents
        // is read directly.
        poll (polled.data(), (nfds_t) polled.size(), 5);

        // The fds check skips a descriptor unregistered by an earlier on_fd in this pass; any
        // readiness without POLLIN is reported as an error.
        for (const auto& p : polled)
            if (p.revents != 0 && fdExtension != nullptr && fds.count (p.fd) != 0)
                fdExtension->on_fd (plugin, p.fd, (p.revents & POLLIN) != 0 ? CLAP_POSIX_FD_READ : CLAP_POSIX_FD_ERROR);
       #endif

        const auto now = std::chrono::steady_clock::now();

        // Iterating a copy lets on_timer register or unregister timers without invalidating the
        // loop.
        for (auto& [id, due] : std::map<clap_id, std::chrono::steady_clock::time_point> (timerDue))
        {
            // count skips timers unregistered by an earlier callback in this same pass.
            if (now < due || timerDue.count (id) == 0)
                continue;

            // Rescheduling from now rather than from the old due time keeps late ticks from
            // bunching: period 50 ms due at 100 and seen at 103 is next due at 153. It happens
            // before on_timer because operator[] afterwards would re-add a timer the callback
            // unregistered.
            timerDue[id] = now + std::chrono::milliseconds (timers[id]);

            if (timerExtension != nullptr)
                timerExtension->on_timer (plugin, id);
        }

        // exchange collapses any number of request_callback calls, from any thread, into one
        // on_main_thread call.
        if (callbackRequests.exchange (0) > 0)
            plugin->on_main_thread (plugin);
    }
}

//==============================================================================
template <typename Event>
void EventList::add (const Event& event)
{
    // Rounds up to whole 8-byte words, e.g. a 36-byte event gets 5 words; the uint64_t buffer
    // keeps the header suitably aligned for the event struct.
    std::vector<std::uint64_t> copy ((sizeof (Event) + 7) / 8);
    std::memcpy (copy.data(), &event, sizeof (Event));
    storage.push_back (std::move (copy));
}

void EventList::noteOn (std::uint32_t time, int key, double velocity, int channel)
{
    clap_event_note_t note {};
    // The header size is the whole struct and flags are 0; note id -1 means no particular note.
    note.header = { sizeof (note), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_ON, 0 };
    note.note_id = -1;
    note.port_index = 0;
    note.channel = (std::int16_t) channel;
    note.key = (std::int16_t) key;
    note.velocity = velocity;
    add (note);
}

void EventList::noteOff (std::uint32_t time, int key, int channel)
{
    clap_event_note_t note {};
    note.header = { sizeof (note), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_OFF, 0 };
    note.note_id = -1;
    note.port_index = 0;
    note.channel = (std::int16_t) channel;
    note.key = (std::int16_t) key;
    note.velocity = 0.0;
    add (note);
}

void EventList::midi (std::uint32_t time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    clap_event_midi_t event {};
    event.header = { sizeof (event), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0 };
    event.port_index = 0;
    event.data[0] = status;
    event.data[1] = data1;
    event.data[2] = data2;
    add (event);
}

void EventList::paramValue (std::uint32_t time, clap_id id, double value)
{
    clap_event_param_value_t event {};
    event.header = { sizeof (event), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
    event.param_id = id;
    event.note_id = -1;
    // -1 for note id, port, channel and key makes the value apply to all of them.
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    add (event);
}

const clap_input_events_t* EventList::input() noexcept
{
    // The context and function pointers refer to this object, so the returned list is usable only
    // while this EventList stays alive and in place.
    list.ctx = this;
    list.size = [] (const clap_input_events_t* l) { return (std::uint32_t) static_cast<EventList*> (l->ctx)->storage.size(); };
    list.get = [] (const clap_input_events_t* l, std::uint32_t index) -> const clap_event_header_t*
    {
        const auto& events = static_cast<EventList*> (l->ctx)->storage;
        // Events come back in insertion order, not sorted by time; an out-of-range index gives
        // nullptr.
        return index < events.size() ? reinterpret_cast<const clap_event_header_t*> (events[index].data()) : nullptr;
    };
    return &list;
}

OutputEvents::OutputEvents()
{
    list.ctx = this;
    list.try_push = [] (const clap_output_events_t* l, const clap_event_header_t* header)
    {
        auto& self = *static_cast<OutputEvents*> (l->ctx);

        // Only parameter values and gesture begin/end are recorded; every other event is dropped
        // yet still reported as accepted.
        if (header->type == CLAP_EVENT_PARAM_VALUE)
        {
            const auto& value = *reinterpret_cast<const clap_event_param_value_t*> (header);
            self.events.push_back ({ header->type, value.param_id, value.value });
        }
        else if (header->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || header->type == CLAP_EVENT_PARAM_GESTURE_END)
        {
            const auto& gesture = *reinterpret_cast<const clap_event_param_gesture_t*> (header);
            // Gestures carry no value, so 0.0 is recorded.
            self.events.push_back ({ header->type, gesture.param_id, 0.0 });
        }

        return true;
    };
}

//==============================================================================
std::uint32_t vst3ParameterId (const std::string& text)
{
    // JUCE hashes Unicode code points: result = 31 * result + codePoint, in 32 bits.
    std::uint32_t hash = 0;

    for (std::size_t i = 0; i < text.size();)
    {
        const auto lead = (unsigned char) text[i];
        std::uint32_t codePoint = lead;
        std::size_t length = 1;

        // Bytes below 0xc0, stray continuation bytes included, count as one code point of their
        // own value.
        if (lead >= 0xf0)      { codePoint = lead & 0x07u; length = 4; }
        else if (lead >= 0xe0) { codePoint = lead & 0x0fu; length = 3; }
        else if (lead >= 0xc0) { codePoint = lead & 0x1fu; length = 2; }

        // Each continuation byte adds six bits; a sequence cut off at the end uses only the bytes
        // present. For "é" (0xC3 0xA9): 3 << 6 | 0x29 = 233.
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
            codePoint = (codePoint << 6) | ((unsigned char) text[i + k] & 0x3fu);

        // Wraps modulo 2^32; "ab" gives 31 * 97 + 98 = 3105.
        hash = 31u * hash + codePoint;
        i += length;
    }

    // Clearing the top bit keeps the id within non-negative 32-bit signed range.
    return hash & 0x7fffffffu;
}
} // namespace lantern::clap_test
