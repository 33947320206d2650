#pragma once

// What Lantern's copy of JUCE's VST3 wrapper adds to it (WrapperMends.cmake includes this file
// after the wrapper's own headers, and EditControllerMembers.h and EventHandlerMembers.h inside its
// classes): how the plug-in answers a host, and on which thread.
//
// The hosts whose habits shaped these rules, each modelled by a host in the tests:
// - A host may hold a lock of its own while it calls the plug-in, and take it again in its
//   component handler (Ardour 7 in restartComponent while it sets a program or loads a preset).
// - A host may forward a value the plug-in reported through a process call back to the controller
//   long after, when it next reads that control (Ardour, all versions).
// - A JUCE-based host re-reads every value on each values-changed restart, and holds its own copy
//   of each value, which only a restart or an edit updates.

#include "processor/ParameterClasses.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace lantern::vst3
{
// Set while a program the host chose is being applied, on the thread the host called from.
inline thread_local bool inHostProgramChange = false;

// The step a stepped value the host left between two steps plays as, once the host's call has set
// it; negative when the call set nothing of the kind. On the thread the host called from.
inline thread_local double heldStep = -1.0;

// On the host's UI thread when JUCE's messages run there. On Linux that is so only once a host run
// loop runs them; until then they run on the wrapper's own message thread, a juce::Thread, which is
// no thread of the host's.
inline bool isOnHostMessageThread()
{
    return juce::MessageManager::getInstance()->isThisTheMessageThread()
        && juce::Thread::getCurrentThread() == nullptr;
}

// A value the host set off the step it plays as, by more than a host's rounding, is held on that
// step, and the call's answer says so.
inline double holdOn (double step, double value)
{
    if (std::abs (step - value) <= (double) hostRounding)
        return value;

    heldStep = step;
    return step;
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

// The value each parameter last reached the host with through a process call, and the one a
// program or a state the host set since has replaced. A host that forwards reported values back to
// the controller when it next reads a control (Ardour's get_parameter) may forward a replaced one
// after the newer program is in: that forward moves nothing. Written by the process call and the
// host's UI thread without locks; a report in flight while the host sets a program may leave one
// forward honoured.
class ReportedValues
{
public:
    // Before processing starts, on the thread that builds the parameter list.
    void resize (size_t count)
    {
        last = std::make_unique<std::atomic<float>[]> (count);
        replaced = std::make_unique<std::atomic<float>[]> (count);
        replacedCount = 0;
        size = count;

        for (size_t i = 0; i < count; ++i)
        {
            last[i] = none();
            replaced[i] = none();
        }
    }

    // The process call reports the value that plays now, so that a later value the host set wins
    // over one queued earlier. Audio thread.
    float report (int index, const juce::AudioProcessorParameter* parameter, float queued) noexcept
    {
        const auto value = parameter != nullptr ? parameter->getValue() : queued;

        if (isIndex (index))
        {
            last[(size_t) index].store (value, std::memory_order_relaxed);
            take (index);
        }

        return value;
    }

    // A program or a state the host set gives the parameter a new value.
    void replace (int index, float newValue) noexcept
    {
        if (! isIndex (index))
            return;

        const auto reported = last[(size_t) index].load (std::memory_order_relaxed);

        if (! std::isnan (reported) && std::abs (reported - newValue) > hostRounding
            && std::isnan (replaced[(size_t) index].exchange (reported, std::memory_order_relaxed)))
            replacedCount.fetch_add (1, std::memory_order_relaxed);
    }

    // Whether any report waits to be forwarded: a host's every value set asks, and only then looks
    // its parameter up.
    bool anyReplaced() const noexcept { return replacedCount.load (std::memory_order_relaxed) > 0; }

    // Whether a value the host sets is a forward of a replaced report. Either way the host has now
    // sent what it held: a later value of the same is the host's own.
    bool isLateForward (int index, double value) noexcept
    {
        if (! isIndex (index))
            return false;

        const auto old = take (index);
        return ! std::isnan (old) && std::abs ((float) value - old) <= hostRounding;
    }

    // The host heard of the current values (a restart): nothing it holds is older.
    void forgetReplaced() noexcept
    {
        for (size_t i = 0; i < size; ++i)
            take ((int) i);
    }

private:
    static float none() noexcept { return std::numeric_limits<float>::quiet_NaN(); }

    float take (int index) noexcept
    {
        const auto old = replaced[(size_t) index].exchange (none(), std::memory_order_relaxed);

        if (! std::isnan (old))
            replacedCount.fetch_sub (1, std::memory_order_relaxed);

        return old;
    }

    bool isIndex (int index) const noexcept { return index >= 0 && (size_t) index < size; }

    std::unique_ptr<std::atomic<float>[]> last, replaced;
    std::atomic<int> replacedCount { 0 };
    size_t size = 0;
};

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
