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
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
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

// The value each parameter last reached the host with through a process call, and the one a newer
// value has replaced while the host may still send it back. A host may forward a reported value to
// the controller long after: Ardour when it next reads that control, JUCE's host from a queue that
// its timer empties, which neither a restart nor a value the host sets itself empties. Such a
// forward, arriving after a program, a state or the host itself replaced the value, moves nothing.
//
// A value that matches a replaced report is ambiguous: it may also be the host's own, set back. It
// is withheld, and taken as soon as the host's process input brings the same value (a host sends
// its own values to the processor too, never a forward); one the processor already had from the
// host's input is taken at once. The window closes as soon as the host cannot be holding the
// replaced report any more: it sent a value of the parameter, its copy was told the new value (an
// edit, or a value it set itself, in a host that keeps a copy), or a newer report went out and a
// process call began after it. A report the host already sent back opens no window.
//
// Written by the process call and the host's threads without locks; each slot is one atomic word.
class ReportedValues
{
public:
    // Before processing starts, on the thread that builds the parameter list.
    void resize (const juce::Array<Steinberg::Vst::ParamID>& ids)
    {
        size = (size_t) ids.size();

        for (auto* slots : { &last, &replaced, &opened, &input, &withheld, &expected, &offStep })
        {
            *slots = std::make_unique<std::atomic<std::uint64_t>[]> (size);

            for (size_t i = 0; i < size; ++i)
                (*slots)[i] = none;
        }

        replacedCount = 0;
        owedCount = 0;
        byId.clear();

        for (size_t i = 0; i < size; ++i)
            byId.emplace_back (ids[(int) i], (int) i);

        std::sort (byId.begin(), byId.end());
    }

    int indexOf (Steinberg::Vst::ParamID id) const noexcept
    {
        const auto found = std::lower_bound (byId.begin(), byId.end(), std::make_pair (id, 0));
        return found != byId.end() && found->first == id ? found->second : -1;
    }

    // Once per process call, before its reports: the host has taken every report of earlier calls.
    // Audio thread.
    void beginReports() noexcept { round.fetch_add (1, std::memory_order_acq_rel); }

    // The process call reports the value that plays now, so that a later value the host set wins
    // over one queued earlier. Audio thread.
    float report (int index, const juce::AudioProcessorParameter* parameter, float queued) noexcept
    {
        const auto value = parameter != nullptr ? parameter->getValue() : queued;

        if (isIndex (index))
            last[(size_t) index].store (pack (value, now(), false), std::memory_order_release);

        return value;
    }

    // An edit told to a host that hands its edits to the processor through a queue drained at its
    // next process call (Ardour's): that call must play this value, or one the host sets after it.
    void edited (int index, double value) noexcept
    {
        if (! isIndex (index))
            return;

        expected[(size_t) index].store (pack ((float) value, now(), false), std::memory_order_release);
        offStep[(size_t) index].store (none, std::memory_order_relaxed);
    }

    // A host that is told no step (Ardour's) keeps the value it left between two steps in its copy,
    // until an edit tells it the step.
    void hostKeepsOffStep (int index, bool off) noexcept
    {
        if (isIndex (index))
            offStep[(size_t) index].store (off ? 1 : none, std::memory_order_relaxed);
    }

    bool hostKeepsOffStep (int index) const noexcept
    {
        return isIndex (index) && offStep[(size_t) index].load (std::memory_order_relaxed) != none;
    }

    // A value the host sets after an edit, before its next process call, is what that call plays.
    void hostSetAfterEdit (int index, double value) noexcept
    {
        if (! isIndex (index))
            return;

        auto& slot = expected[(size_t) index];
        auto pending = slot.load (std::memory_order_acquire);

        while (pending != none && roundOf (pending) == now())
            if (slot.compare_exchange_weak (pending, pack ((float) value, roundOf (pending), false), std::memory_order_acq_rel))
                break;
    }

    // The value the host's process input should have brought in the first process call after
    // edits, when it brings another: a replay of an older edit (the queue dropped the newer ones,
    // or a touch of the host's queued the value before them), or one that the host's later value
    // replaced. Audio thread.
    std::optional<float> expectedInstead (int index, double value) const noexcept
    {
        if (! isIndex (index))
            return {};

        const auto pending = expected[(size_t) index].load (std::memory_order_acquire);

        if (pending == none || roundOf (pending) != now() || matches (valueOf (pending), value))
            return {};

        return valueOf (pending);
    }

    // A value the host's process input brings: a value withheld at the controller that the host now
    // plays was its own. Audio thread.
    void hostInput (int index, double value) noexcept
    {
        if (! isIndex (index))
            return;

        input[(size_t) index].store (pack ((float) value, now(), false), std::memory_order_release);
        auto& slot = withheld[(size_t) index];
        auto held = slot.load (std::memory_order_acquire);

        if (held != none && ! isFlagged (held) && matches (valueOf (held), value)
            && slot.compare_exchange_strong (held, held | flagBit, std::memory_order_acq_rel))
            owedCount.fetch_add (1, std::memory_order_relaxed);
    }

    // The value a program, a state or the host itself gives the parameter. Returns whether the host
    // may still send back a report the new value replaced.
    bool replace (int index, float newValue) noexcept
    {
        if (! isIndex (index))
            return false;

        // The report and the round it went out in are read as one, so that a report landing
        // meanwhile is seen as the newer one it is.
        const auto reported = last[(size_t) index].load (std::memory_order_acquire);

        if (reported == none || isFlagged (reported) || matches (valueOf (reported), newValue))
            return false;

        opened[(size_t) index].store (now(), std::memory_order_release);

        if (replaced[(size_t) index].exchange (reported, std::memory_order_acq_rel) == none)
            replacedCount.fetch_add (1, std::memory_order_relaxed);

        return true;
    }

    // Whether a value the host sent for the parameter is a forward of a replaced report, and moves
    // nothing for now. Any value the host sends closes the window, and supersedes one withheld.
    bool isLateForward (int index, double value, double current) noexcept
    {
        if (! isIndex (index))
            return false;

        withheld[(size_t) index].store (none, std::memory_order_release);
        const auto old = anyReplaced() ? take (index) : none;
        auto late = old != none && ! hasLapsed (index, old) && matches (valueOf (old), value)
                 && ! matches ((float) current, value) && ! hostPlayedSince (index, value);

        if (late)
            withheld[(size_t) index].store (pack ((float) value, 0, false), std::memory_order_release);

        markSentBack (index, value);
        return late;
    }

    // The host's copy of the parameter holds a newer value than any report (an edit told it, or
    // it set one itself): nothing it forwards later is older.
    void hostHolds (int index) noexcept
    {
        if (isIndex (index) && anyReplaced())
            take (index);
    }

    void hostHoldsAll() noexcept
    {
        if (anyReplaced())
            for (size_t i = 0; i < size; ++i)
                take ((int) i);
    }

    // A program or a state replaces whatever was withheld.
    void forgetWithheld() noexcept
    {
        for (size_t i = 0; i < size; ++i)
            withheld[i].store (none, std::memory_order_release);

        owedCount = 0;
    }

    // Closes every window the host's processing has closed since; windows lapse only as process
    // calls go by, so this looks once a call.
    void forgetLapsed() noexcept
    {
        if (anyReplaced() && sweptAt.exchange (now(), std::memory_order_acq_rel) != now())
            for (size_t i = 0; i < size; ++i)
                if (const auto old = replaced[i].load (std::memory_order_acquire); old != none && hasLapsed ((int) i, old))
                    take ((int) i);
    }

    bool anyReplaced() const noexcept { return replacedCount.load (std::memory_order_relaxed) > 0; }

    // Each withheld value the host has since played, handed once to the controller to take.
    template <typename Take>
    void takeOwed (Take&& takeValue)
    {
        if (owedCount.load (std::memory_order_relaxed) <= 0)
            return;

        for (size_t i = 0; i < size; ++i)
        {
            auto held = withheld[i].load (std::memory_order_acquire);

            if (held != none && isFlagged (held) && withheld[i].compare_exchange_strong (held, none, std::memory_order_acq_rel))
            {
                owedCount.fetch_sub (1, std::memory_order_relaxed);
                takeValue ((int) i, (double) valueOf (held));
            }
        }
    }

private:
    // A slot: the value's float bits above, the round below, less the top bit of the round, which
    // flags a report the host has sent back, or a withheld value the host has played.
    static constexpr std::uint64_t flagBit = 1ull << 31;
    static constexpr std::uint32_t roundMask = (std::uint32_t) flagBit - 1;
    static constexpr std::uint64_t none = ~0ull;

    static std::uint64_t pack (float value, std::uint32_t round, bool flagged) noexcept
    {
        std::uint32_t bits = 0;
        std::memcpy (&bits, &value, sizeof bits);
        return ((std::uint64_t) bits << 32) | (round & roundMask) | (flagged ? flagBit : 0);
    }

    static float valueOf (std::uint64_t slot) noexcept
    {
        const auto bits = (std::uint32_t) (slot >> 32);
        float value = 0.0f;
        std::memcpy (&value, &bits, sizeof value);
        return value;
    }

    static std::uint32_t roundOf (std::uint64_t slot) noexcept { return (std::uint32_t) slot & roundMask; }
    static bool isFlagged (std::uint64_t slot) noexcept { return (slot & flagBit) != 0; }
    static bool matches (float reported, double value) noexcept { return std::abs ((double) reported - value) <= (double) hostRounding; }
    static bool isAtOrAfter (std::uint32_t a, std::uint32_t b) noexcept { return ((a - b) & roundMask) < (roundMask >> 1); }

    std::uint32_t now() const noexcept { return round.load (std::memory_order_acquire) & roundMask; }

    // A report newer than the replaced one went out, and a process call began after it.
    bool hasLapsed (int index, std::uint64_t old) const noexcept
    {
        const auto newest = roundOf (last[(size_t) index].load (std::memory_order_acquire));
        return newest != roundOf (old) && newest != now();
    }

    // The processor already had the value from the host's input since the window opened.
    bool hostPlayedSince (int index, double value) const noexcept
    {
        const auto played = input[(size_t) index].load (std::memory_order_acquire);
        const auto since = opened[(size_t) index].load (std::memory_order_acquire);
        return played != none && since != none && matches (valueOf (played), value) && isAtOrAfter (roundOf (played), (std::uint32_t) since);
    }

    // Once the host sent back what was reported, a later value of the same is its own.
    void markSentBack (int index, double value) noexcept
    {
        auto& slot = last[(size_t) index];
        auto current = slot.load (std::memory_order_acquire);

        while (current != none && ! isFlagged (current) && matches (valueOf (current), value))
            if (slot.compare_exchange_weak (current, current | flagBit, std::memory_order_acq_rel))
                break;
    }

    std::uint64_t take (int index) noexcept
    {
        const auto old = replaced[(size_t) index].exchange (none, std::memory_order_acq_rel);

        if (old != none)
            replacedCount.fetch_sub (1, std::memory_order_relaxed);

        return old;
    }

    bool isIndex (int index) const noexcept { return index >= 0 && (size_t) index < size; }

    // The last report of each parameter; the report a newer value replaced and the round it was
    // replaced in; the host's last process input; a value withheld at the controller; the value the
    // first process call after edits plays.
    std::unique_ptr<std::atomic<std::uint64_t>[]> last, replaced, opened, input, withheld, expected, offStep;
    std::vector<std::pair<Steinberg::Vst::ParamID, int>> byId;
    std::atomic<std::uint32_t> round { 0 }, sweptAt { roundMask };
    std::atomic<int> replacedCount { 0 }, owedCount { 0 };
    size_t size = 0;
};

// The value the processor plays of one the host's process input brings: after edits, the one they
// or the host's later value set, reported back to the host in the same call. Audio thread.
template <typename Processor>
float takeHostInput (Processor& processor, Steinberg::Vst::ParamID id, double value) noexcept
{
    auto& reported = processor.reportedValues;
    const auto index = reported.indexOf (id);

    if (const auto instead = reported.expectedInstead (index, value))
    {
        processor.setParameterValue (index, *instead);
        return *instead;
    }

    reported.hostInput (index, value);
    return (float) value;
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
