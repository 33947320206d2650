#pragma once

// What Lantern's copy of JUCE's VST3 wrapper adds to it (WrapperMends.cmake includes this file
// after the wrapper's own headers): the pieces the controller's answers (ControllerAnswers.h) are
// made of, the values both sides track (HostValues.h), and the wrapper's own small mends.
//
// The hosts whose habits shaped these rules, each modelled by a host in the tests:
// - A host may hold a lock of its own while it calls the plug-in, and take it again in its
//   component handler (Ardour 7 in restartComponent while it sets a program or loads a preset).
// - A host may forward a value the plug-in reported through a process call back to the controller
//   long after, when it next reads that control (Ardour, all versions).
// - A JUCE-based host re-reads every value on each values-changed restart, and holds its own copy
//   of each value, which only a restart or an edit updates.
// - A host may never send a reported value back at all, and set values on the controller alone.

#include "processor/ParameterClasses.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace lantern::vst3
{
// On the host's UI thread when JUCE's messages run there. On Linux that is so only once a host run
// loop runs them; until then they run on the wrapper's own message thread, a juce::Thread, which is
// no thread of the host's.
inline bool isOnHostMessageThread()
{
    return juce::MessageManager::getInstance()->isThisTheMessageThread()
        && juce::Thread::getCurrentThread() == nullptr;
}

// A value the host set off the step it plays as, by more than a host's rounding, is held on that
// step.
inline double holdOn (double step, double value)
{
    return std::abs (step - value) <= (double) hostRounding ? value : step;
}

// A stepped value plays on its step, as the parameter's own conversion decides.
inline double holdOnStep (juce::AudioProcessorParameter& parameter, int stepCount, double value)
{
    auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (&parameter);

    if (stepCount <= 0 || ranged == nullptr)
        return value;

    return holdOn ((double) ranged->convertTo0to1 (ranged->convertFrom0to1 ((float) value)), value);
}

inline double holdOnProgramStep (double value, int program, int stepCount)
{
    return holdOn ((double) program / (double) stepCount, value);
}

// Restarts asked for off the host's UI thread wait for JUCE's message loop, and reach the host on
// its own thread only. On Linux, until a host loop runs JUCE's messages (an editor's, or one the
// host offers otherwise), they are kept, with no polling, and looked at again when one arrives.
class DeferredRestart final : private juce::AsyncUpdater
{
public:
    DeferredRestart (std::function<bool()> isOnHostUiThreadIn, std::function<void (Steinberg::int32)> restartIn)
        : isOnHostUiThread (std::move (isOnHostUiThreadIn)), restart (std::move (restartIn))
    {
        const std::lock_guard<std::mutex> lock (waitingMutex());
        waiting().push_back (this);
    }

    ~DeferredRestart() override
    {
        {
            const std::lock_guard<std::mutex> lock (waitingMutex());
            auto& list = waiting();
            list.erase (std::remove (list.begin(), list.end(), this), list.end());
        }

        cancel();
    }

    void request (Steinberg::int32 newFlags)
    {
        flags.fetch_or (newFlags);
        triggerAsyncUpdate();
    }

    void cancel()
    {
        cancelPendingUpdate();
        flags = 0;
    }

    bool isWaiting() const noexcept { return flags.load() != 0; }

    // A host loop now runs JUCE's messages (any instance's): every request still kept is looked at
    // again there.
    static void hostLoopArrived()
    {
        const std::lock_guard<std::mutex> lock (waitingMutex());

        for (auto* waiter : waiting())
            if (waiter->isWaiting())
                waiter->triggerAsyncUpdate();
    }

private:
    void handleAsyncUpdate() override
    {
        if (! isOnHostUiThread())
            return;

        if (const auto pending = flags.exchange (0); pending != 0)
            restart (pending);
    }

    static std::mutex& waitingMutex()
    {
        static std::mutex mutex;
        return mutex;
    }

    static std::vector<DeferredRestart*>& waiting()
    {
        static std::vector<DeferredRestart*> list;
        return list;
    }

    std::function<bool()> isOnHostUiThread;
    std::function<void (Steinberg::int32)> restart;
    std::atomic<Steinberg::int32> flags { 0 };
};

#if JUCE_LINUX || JUCE_BSD
// The run loop a host offers through a context or its component handler (as the SDK asks hosts
// to), attached as an editor's would be: JUCE's messages then run on the host's thread with no
// editor open. The wrapper's event handler is held only while attached: a host that offers no run
// loop keeps JUCE's own message thread.
template <typename EventHandler>
class ContextRunLoop
{
public:
    ~ContextRunLoop() { detach(); }

    void attach (Steinberg::FUnknown* context)
    {
        if (loop != nullptr || context == nullptr)
            return;

        void* found = nullptr;

        if (context->queryInterface (Steinberg::Linux::IRunLoop::iid, &found) == Steinberg::kResultOk && found != nullptr)
        {
            loop = static_cast<Steinberg::Linux::IRunLoop*> (found);
            eventHandler.emplace();
            (*eventHandler)->registerHandlerForRunLoop (loop);
        }
    }

    void detach()
    {
        if (loop == nullptr)
            return;

        (*eventHandler)->unregisterHandlerForRunLoop (loop);
        eventHandler.reset();
        std::exchange (loop, nullptr)->release();
    }

private:
    std::optional<juce::SharedResourcePointer<EventHandler>> eventHandler;
    Steinberg::Linux::IRunLoop* loop = nullptr;
};
#endif

// Whether the host names itself with one of these (IHostApplication::getName). The name carries no
// version.
inline bool isHostNamed (Steinberg::FUnknown* context, std::initializer_list<const char*> prefixes)
{
    juce::VSTComSmartPtr<Steinberg::Vst::IHostApplication> host;
    host.loadFrom (context);
    Steinberg::Vst::String128 name;

    if (host == nullptr || host->getName (name) != Steinberg::kResultOk)
        return false;

    const auto text = juce::toString (name);

    for (const auto* prefix : prefixes)
        if (text.startsWith (prefix))
            return true;

    return false;
}

// One registration less, where erasing the key would drop every editor's that shares the loop.
template <typename Set, typename Key>
void eraseOne (Set& set, const Key& key)
{
    if (const auto found = set.find (key); found != set.end())
        set.erase (found);
}

// The wrapper's trailer (private data, its size, a name) is read only when it fits inside the
// chunk.
inline bool trailerFits (juce::uint64 size, juce::uint64 privateDataSize, size_t identifierSize)
{
    const auto fixed = (juce::uint64) identifierSize + 2 * sizeof (juce::uint64);
    return size >= fixed && privateDataSize <= size - fixed;
}

// Private data is read only when it is one of the two blocks the wrapper itself writes (the bypass
// switch off or on): anything else may hold counts of billions.
inline bool isWrittenPrivateBlock (const void* data, juce::int64 sizeInBytes, const char* identifier)
{
    const auto matches = [&] (bool bypassed)
    {
        juce::MemoryOutputStream written;
        juce::ValueTree block (identifier);
        block.setProperty ("Bypass", juce::var (bypassed), nullptr);
        block.writeToStream (written);
        return written.getDataSize() == (size_t) sizeInBytes && std::memcmp (written.getData(), data, (size_t) sizeInBytes) == 0;
    };

    return matches (false) || matches (true);
}
} // namespace lantern::vst3
