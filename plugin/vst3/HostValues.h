#pragma once

// What the plug-in and the host have told each other of each parameter, where a host's habits make
// a value it sends ambiguous: a piece for each habit, written by the process call and the host's
// threads without locks (every slot is one atomic word).
//
// - LateForwardWindow: a host may send a value the plug-in told it (a report through a process
//   call, or an edit) back to the controller long after: Ardour when it next reads that control,
//   JUCE's host from a queue its timer empties. Arriving after a newer program, state or value of
//   the host's own replaced it, such a forward moves nothing.
// - HeldHostValues: a value the host sets that matches such a replaced one may also be its own;
//   it is held until the host's process input brings the same value.
// - EditReplays: a host that hands the plug-in's edits to the processor through a queue of its own
//   (Ardour's) replays them in a later process call, in one queue with its own changes, possibly
//   dropping some; that call plays what the edits or the host's later values set.
// - HostCopyMarks: a host's own copy of a value may take what the plug-in told it over a value of
//   the host's own still on its way to the controller, or keep a value between two steps.

#include "processor/ParameterClasses.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace lantern::vst3
{
// A value with the process call it belongs to in one word: the float's bits above, the call's count
// below, less the count's top bit, which flags the slot.
namespace slot
{
using Word = std::uint64_t;

constexpr Word flagBit = 1ull << 31;
constexpr std::uint32_t roundMask = (std::uint32_t) flagBit - 1;
constexpr Word none = ~0ull;

inline Word pack (float value, std::uint32_t round, bool flagged = false) noexcept
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof bits);
    return ((Word) bits << 32) | (round & roundMask) | (flagged ? flagBit : 0);
}

inline float valueOf (Word word) noexcept
{
    const auto bits = (std::uint32_t) (word >> 32);
    float value = 0.0f;
    std::memcpy (&value, &bits, sizeof value);
    return value;
}

inline std::uint32_t roundOf (Word word) noexcept { return (std::uint32_t) word & roundMask; }
inline bool isFlagged (Word word) noexcept { return (word & flagBit) != 0; }
inline bool matches (float told, double value) noexcept { return std::abs ((double) told - value) <= (double) hostRounding; }
inline std::uint32_t roundsSince (std::uint32_t now, std::uint32_t then) noexcept { return (now - then) & roundMask; }
inline bool isAtOrAfter (std::uint32_t a, std::uint32_t b) noexcept { return roundsSince (a, b) < (roundMask >> 1); }

// One atomic per parameter, sized before processing starts and cleared to `empty`.
template <typename T, T empty>
class AtomicArray
{
public:
    void resize (size_t count)
    {
        size = count;
        items = std::make_unique<std::atomic<T>[]> (count);
        clear();
    }

    void clear() noexcept
    {
        for (size_t i = 0; i < size; ++i)
            items[i].store (empty, std::memory_order_relaxed);
    }

    std::atomic<T>& operator[] (int index) noexcept { return items[(size_t) index]; }
    const std::atomic<T>& operator[] (int index) const noexcept { return items[(size_t) index]; }
    bool holds (int index) const noexcept { return index >= 0 && (size_t) index < size; }
    size_t count() const noexcept { return size; }

private:
    std::unique_ptr<std::atomic<T>[]> items;
    size_t size = 0;
};

using Array = AtomicArray<Word, none>;
using Flags = AtomicArray<bool, false>;
} // namespace slot

// The process calls so far: each begins a round, once its reports go out.
class ProcessRounds
{
public:
    void begin() noexcept { round.fetch_add (1, std::memory_order_acq_rel); }
    std::uint32_t now() const noexcept { return round.load (std::memory_order_acquire) & slot::roundMask; }

private:
    std::atomic<std::uint32_t> round { 0 };
};

// The value each parameter was last told the host with, and the told value a newer one replaced
// while the host may still send it back. Only a host that has sent a told value back at least once
// can have one in flight: until then nothing it sends is taken for a late forward.
//
// The window closes as soon as the host cannot be holding the replaced value any more: it sent a
// value of the parameter, its copy was told the new value, or a newer value was told through a
// process call and another call began after it. A told value the host already sent back opens none,
// and a value the host's own input brought since it was told (a forward is not queued for the
// processor, nor counted is an edit's replay) is the host's own when it sends it.
class LateForwardWindow
{
public:
    explicit LateForwardWindow (const ProcessRounds& roundsIn) : rounds (roundsIn) {}

    void resize (size_t count)
    {
        for (auto* words : { &told, &replaced, &input })
            words->resize (count);

        replacedCount = 0;
    }

    // A report through a process call (audio thread), or an edit (the host's thread).
    void tell (int index, float value) noexcept
    {
        if (told.holds (index))
            told[index].store (slot::pack (value, rounds.now()), std::memory_order_release);
    }

    // A value the host's process input brings. Audio thread.
    void hostInput (int index, double value) noexcept
    {
        if (input.holds (index))
            input[index].store (slot::pack ((float) value, rounds.now()), std::memory_order_release);
    }

    // The value a program, a state or the host itself gives the parameter. Returns whether the host
    // may still send back the told value this replaced.
    bool replace (int index, float newValue) noexcept
    {
        if (! told.holds (index))
            return false;

        // The told value and its round are read as one, so that a report landing meanwhile is seen
        // as the newer one it is.
        const auto last = told[index].load (std::memory_order_acquire);

        if (last == slot::none || slot::isFlagged (last) || slot::matches (slot::valueOf (last), newValue))
            return false;


        if (replaced[index].exchange (last, std::memory_order_acq_rel) == slot::none)
            replacedCount.fetch_add (1, std::memory_order_relaxed);

        return true;
    }

    // Whether a value the host sent is the late forward of a replaced one, and moves nothing. Any
    // value the host sends closes the window.
    bool isLateForward (int index, double value, double current) noexcept
    {
        if (! told.holds (index))
            return false;

        forgetLapsed();
        const auto old = anyReplaced() ? take (index) : slot::none;
        const auto late = hostForwards.load (std::memory_order_acquire) && old != slot::none && ! hasLapsed (index, old)
                       && slot::matches (slot::valueOf (old), value) && ! slot::matches ((float) current, value)
                       && ! hostPlayedSince (index, value, old);

        markSentBack (index, value, old);
        return late;
    }

    // The host's copy holds a value newer than any told one: nothing it sends later is older.
    void hostHolds (int index) noexcept
    {
        if (told.holds (index) && anyReplaced())
            take (index);
    }

    void hostHoldsAll() noexcept
    {
        if (anyReplaced())
            for (int i = 0; i < (int) told.count(); ++i)
                take (i);
    }

    bool knowsTheHostForwards() const noexcept { return hostForwards.load (std::memory_order_acquire); }

private:
    bool anyReplaced() const noexcept { return replacedCount.load (std::memory_order_relaxed) > 0; }

    // A newer value was told and a process call began after it.
    bool hasLapsed (int index, slot::Word old) const noexcept
    {
        const auto newest = slot::roundOf (told[index].load (std::memory_order_acquire));
        return newest != slot::roundOf (old) && newest != rounds.now();
    }

    // Windows lapse only as process calls go by: looked at once a call.
    void forgetLapsed() noexcept
    {
        if (anyReplaced() && sweptAt.exchange (rounds.now(), std::memory_order_acq_rel) != rounds.now())
            for (int i = 0; i < (int) told.count(); ++i)
                if (const auto old = replaced[i].load (std::memory_order_acquire); old != slot::none && hasLapsed (i, old))
                    take (i);
    }

    // The host's input brought the value since it was told: its own, queued for the processor
    // (a forward is not, nor is an edit's replay, which is not counted as input).
    bool hostPlayedSince (int index, double value, slot::Word toldWord) const noexcept
    {
        const auto played = input[index].load (std::memory_order_acquire);
        return played != slot::none && slot::matches (slot::valueOf (played), value)
            && slot::isAtOrAfter (slot::roundOf (played), slot::roundOf (toldWord));
    }

    // The host sent back what it was told: a later value of the same is its own. Unless a newer
    // value replaced it, which the host may just as well be setting back itself, that shows the host
    // is one that forwards.
    void markSentBack (int index, double value, slot::Word replacedWord) noexcept
    {
        auto& word = told[index];
        auto current = word.load (std::memory_order_acquire);

        while (current != slot::none && ! slot::isFlagged (current) && slot::matches (slot::valueOf (current), value))
        {
            if (word.compare_exchange_weak (current, current | slot::flagBit, std::memory_order_acq_rel))
            {
                if (replacedWord == slot::none || (replacedWord & ~slot::flagBit) != current)
                    hostForwards.store (true, std::memory_order_release);

                break;
            }
        }
    }

    slot::Word take (int index) noexcept
    {
        const auto old = replaced[index].exchange (slot::none, std::memory_order_acq_rel);

        if (old != slot::none)
            replacedCount.fetch_sub (1, std::memory_order_relaxed);

        return old;
    }

    const ProcessRounds& rounds;
    // The last told value, flagged once the host sent it back; the one a newer value replaced; the
    // host's last process input.
    slot::Array told, replaced, input;
    std::atomic<int> replacedCount { 0 };
    std::atomic<std::uint32_t> sweptAt { slot::roundMask };
    std::atomic<bool> hostForwards { false };
};

// A value the host set that the late-forward window kept from the controller, flagged once the
// host's process input brought the same value: it was the host's own, and the controller takes it.
class HeldHostValues
{
public:
    void resize (size_t count)
    {
        held.resize (count);
        owedCount = 0;
    }

    void hold (int index, float value) noexcept
    {
        if (held.holds (index))
            held[index].store (slot::pack (value, 0), std::memory_order_release);
    }

    // Any value the host sends supersedes a held one; a program or a state replaces them all.
    void forget (int index) noexcept
    {
        if (held.holds (index))
            if (const auto word = held[index].exchange (slot::none, std::memory_order_acq_rel); word != slot::none && slot::isFlagged (word))
                owedCount.fetch_sub (1, std::memory_order_relaxed);
    }

    void forgetAll() noexcept
    {
        held.clear();
        owedCount = 0;
    }

    // Audio thread.
    // Audio thread. Returns whether the value was a held one.
    bool hostPlayed (int index, double value) noexcept
    {
        if (! held.holds (index))
            return false;

        auto word = held[index].load (std::memory_order_acquire);

        if (word != slot::none && ! slot::isFlagged (word) && slot::matches (slot::valueOf (word), value)
            && held[index].compare_exchange_strong (word, word | slot::flagBit, std::memory_order_acq_rel))
        {
            owedCount.fetch_add (1, std::memory_order_relaxed);
            return true;
        }

        return false;
    }

    // Each held value the host has since played, handed once to the controller.
    template <typename Take>
    void takeOwed (Take&& takeValue)
    {
        if (owedCount.load (std::memory_order_relaxed) <= 0)
            return;

        for (int i = 0; i < (int) held.count(); ++i)
        {
            auto word = held[i].load (std::memory_order_acquire);

            if (word != slot::none && slot::isFlagged (word) && held[i].compare_exchange_strong (word, slot::none, std::memory_order_acq_rel))
            {
                owedCount.fetch_sub (1, std::memory_order_relaxed);
                takeValue (i, (double) slot::valueOf (word));
            }
        }
    }

private:
    slot::Array held;
    std::atomic<int> owedCount { 0 };
};

// The value the process call that replays an edit must play: the edit's, or the one the host set
// after it. The replay comes in the first process call whose input the host put together after the
// edit, which is the next call or, when one was already under way, the call after it; it may bring
// an older value instead (the host's own change queued before the edit, or an older edit where the
// host's queue dropped the newer one). A value the host set after the edit may reach the processor
// ahead of the replay, in a call of its own, and ends no wait.
//
// Once the replay came, the host's input is newer than the edit (a lane it plays from now on, say)
// except for what its automation queued before the edit's touch reached it: the value its input
// brought before the edit, which the edit still replaces until the wait ends.
class EditReplays
{
public:
    explicit EditReplays (const ProcessRounds& roundsIn) : rounds (roundsIn) {}

    void resize (size_t count)
    {
        for (auto* words : { &pending, &lastInput, &stale })
            words->resize (count);

        replayed.resize (count);
    }

    void edited (int index, double value) noexcept
    {
        if (! pending.holds (index))
            return;

        stale[index].store (lastInput[index].load (std::memory_order_acquire), std::memory_order_release);
        replayed[index].store (false, std::memory_order_release);
        pending[index].store (slot::pack ((float) value, rounds.now()), std::memory_order_release);
    }

    // A value the host sets while an edit waits for its replay: the replay must play it instead.
    // The same value (the host sending the edit back, or setting it too) changes nothing.
    void hostSet (int index, double value) noexcept
    {
        if (! pending.holds (index))
            return;

        auto& word = pending[index];
        auto waiting = word.load (std::memory_order_acquire);

        while (isWaiting (waiting) && ! slot::matches (slot::valueOf (waiting), value))
            if (word.compare_exchange_weak (waiting, slot::pack ((float) value, slot::roundOf (waiting), true), std::memory_order_acq_rel))
                break;
    }

    // The host's input brought a value of its own set after the edit. Audio thread.
    void end (int index, double value) noexcept
    {
        if (! pending.holds (index))
            return;

        lastInput[index].store (slot::pack ((float) value, 0), std::memory_order_release);
        pending[index].store (slot::none, std::memory_order_release);
    }

    // What plays instead of a value the host's process input brings; tells whether the value was
    // the edit's replay. Audio thread.
    std::optional<float> instead (int index, double value, bool& isReplay) noexcept
    {
        isReplay = false;

        if (! pending.holds (index))
            return {};

        lastInput[index].store (slot::pack ((float) value, 0), std::memory_order_release);
        auto& word = pending[index];
        auto waiting = word.load (std::memory_order_acquire);

        if (! isWaiting (waiting))
            return {};

        const auto plays = slot::valueOf (waiting);

        if (slot::matches (plays, value))
        {
            if (! slot::isFlagged (waiting))
            {
                isReplay = true;
                replayed[index].store (true, std::memory_order_release);
            }

            return {};
        }

        // The replay, or an older value in its place; what plays is the edit's, or the host's own
        // set after it whenever it comes.
        if (! replayed[index].exchange (true, std::memory_order_acq_rel) || slot::isFlagged (waiting))
            return plays;

        if (const auto before = stale[index].load (std::memory_order_acquire); before != slot::none && slot::matches (slot::valueOf (before), value))
            return plays;

        word.compare_exchange_strong (waiting, slot::none, std::memory_order_acq_rel);
        return {};
    }

private:
    bool isWaiting (slot::Word word) const noexcept
    {
        return word != slot::none && slot::roundsSince (rounds.now(), slot::roundOf (word)) <= 1;
    }

    const ProcessRounds& rounds;
    // The edit's value (or the host's, flagged) and its round; the host's last input; that input
    // as the edit came; whether the replay came.
    slot::Array pending, lastInput, stale;
    slot::Flags replayed;
};

// What the host's own copy of each value may hold besides what it set itself, as the controller
// answered it (on the host's threads): a value told it since it last set the parameter itself (a
// restart had it re-read every value, or an edit), which may have landed over a value of its own
// still on its way to the controller; a value it set between two steps, which it keeps there until
// a program or a state tells it the step (Ardour, which is told no step).
class HostCopyMarks
{
public:
    void resize (size_t count)
    {
        told.resize (count);
        offStep.resize (count);
    }

    void tell (int index) noexcept { set (told, index, true); }

    void tellAll() noexcept
    {
        for (int i = 0; i < (int) told.count(); ++i)
            set (told, i, true);
    }

    // Whether the host's copy was told a value since it last set the parameter; forgets it.
    bool takeTold (int index) noexcept { return told.holds (index) && told[index].exchange (false, std::memory_order_acq_rel); }

    void keepsOffStep (int index, bool off) noexcept { set (offStep, index, off); }
    bool keepsOffStep (int index) const noexcept { return offStep.holds (index) && offStep[index].load (std::memory_order_acquire); }

private:
    static void set (slot::Flags& flags, int index, bool value) noexcept
    {
        if (flags.holds (index))
            flags[index].store (value, std::memory_order_release);
    }

    slot::Flags told, offStep;
};

// The pieces, over one numbering of the parameters and one count of process calls. Owned by the
// processor's side of the wrapper.
class HostValues
{
public:
    // Before processing starts, on the thread that builds the parameter list.
    void resize (const juce::Array<Steinberg::Vst::ParamID>& ids)
    {
        const auto count = (size_t) ids.size();
        lateForwards.resize (count);
        held.resize (count);
        editReplays.resize (count);
        copyMarks.resize (count);

        byId.clear();
        for (int i = 0; i < ids.size(); ++i)
            byId.emplace_back (ids[i], i);

        std::sort (byId.begin(), byId.end());
    }

    int indexOf (Steinberg::Vst::ParamID id) const noexcept
    {
        const auto found = std::lower_bound (byId.begin(), byId.end(), std::make_pair (id, 0));
        return found != byId.end() && found->first == id ? found->second : -1;
    }

    // Once per process call, before its reports: the host has taken every report of earlier calls.
    // Audio thread.
    void beginReports() noexcept { rounds.begin(); }

    // The process call reports the value that plays now, so that a later value the host set wins
    // over one queued earlier. Audio thread.
    float report (int index, const juce::AudioProcessorParameter* parameter, float queued) noexcept
    {
        const auto value = parameter != nullptr ? parameter->getValue() : queued;
        lateForwards.tell (index, value);
        return value;
    }

    ProcessRounds rounds;
    LateForwardWindow lateForwards { rounds };
    HeldHostValues held;
    EditReplays editReplays { rounds };
    HostCopyMarks copyMarks;

private:
    std::vector<std::pair<Steinberg::Vst::ParamID, int>> byId;
};

// The value the processor plays of one the host's process input brings: while an edit waits for
// its replay, the one the edit or the host's later value set, reported back to the host in the same
// call. Audio thread.
template <typename Processor>
float takeHostInput (Processor& processor, Steinberg::Vst::ParamID id, double value) noexcept
{
    auto& values = processor.hostValues;
    const auto index = values.indexOf (id);

    // A value the host set that was held as a possible late forward is its own once its input
    // brings it: set after the program or state that replaced the forward, it is newer than any
    // edit of theirs still waiting for its replay.
    auto isReplay = false;

    if (values.held.hostPlayed (index, value))
        values.editReplays.end (index, value);
    else if (const auto instead = values.editReplays.instead (index, value, isReplay))
    {
        processor.setParameterValue (index, *instead);
        return *instead;
    }

    if (! isReplay)
        values.lateForwards.hostInput (index, value);

    return (float) value;
}
} // namespace lantern::vst3
