#pragma once

#include "plugin/clap/ClapAbi.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace lantern::clap_test
{
// A host as small as the checks allow: it answers thread-check, timer-support, posix-fd-support,
// params, log, latency, state and gui, records what the plug-in asks of it, and runs the timers and
// descriptors the plug-in registered when told to pump its main loop.
class TestHost
{
public:
    TestHost();

    const clap_host_t* get() const noexcept { return &host; }

    void setAudioThread (std::thread::id id) { audioThread = id; }

    // Runs registered timers and ready descriptors on the calling (main) thread for a while.
    void pump (const clap_plugin_t* plugin, std::chrono::milliseconds duration);

    std::thread::id mainThread;
    std::thread::id audioThread;

    std::map<clap_id, std::uint32_t> timers;
    std::map<int, clap_posix_fd_flags_t> fds;
    clap_id nextTimerId = 1;

    std::atomic<int> flushRequests { 0 };
    std::atomic<int> callbackRequests { 0 };
    std::atomic<int> restartRequests { 0 };
    int valueRescans = 0;
    int infoRescans = 0;
    int latencyChanges = 0;
    int dirtyMarks = 0;
    std::vector<std::string> logMessages;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> resizeRequests;
    std::atomic<int> threadViolations { 0 };

private:
    static const void* CLAP_ABI getExtension (const clap_host_t*, const char* id);
    static TestHost& from (const clap_host_t* h) { return *static_cast<TestHost*> (h->host_data); }
    bool onMainThread() const { return std::this_thread::get_id() == mainThread; }

    clap_host_t host {};
    clap_host_thread_check_t threadCheck {};
    clap_host_timer_support_t timerSupport {};
    clap_host_posix_fd_support_t fdSupport {};
    clap_host_params_t params {};
    clap_host_log_t logExtension {};
    clap_host_latency_t latency {};
    clap_host_state_t state {};
    clap_host_gui_t gui {};

    std::map<clap_id, std::chrono::steady_clock::time_point> timerDue;
};

// Input events as a host keeps them: copies of whole events, handed out in the order added.
class EventList
{
public:
    void noteOn (std::uint32_t time, int key, double velocity, int channel = 0);
    void noteOff (std::uint32_t time, int key, int channel = 0);
    void midi (std::uint32_t time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    void paramValue (std::uint32_t time, clap_id id, double value);
    void clear() { storage.clear(); }

    const clap_input_events_t* input() noexcept;
    std::size_t size() const noexcept { return storage.size(); }

private:
    template <typename Event>
    void add (const Event& event);

    std::vector<std::vector<std::uint64_t>> storage;   // 8-byte aligned event copies
    clap_input_events_t list {};
};

// Output events collected from process or flush.
class OutputEvents
{
public:
    OutputEvents();
    const clap_output_events_t* output() const noexcept { return &list; }

    struct Recorded
    {
        std::uint16_t type;
        clap_id paramId;
        double value;
    };

    std::vector<Recorded> events;

private:
    clap_output_events_t list {};
};

// The parameter id JUCE's VST3 wrapper gives a parameter ID (String::hashCode, sign bit cleared).
std::uint32_t vst3ParameterId (const std::string& parameterIdUtf8);
} // namespace lantern::clap_test
