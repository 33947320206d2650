#pragma once

// How the controller of Lantern's copy of JUCE's VST3 wrapper answers the host. The wrapper's
// controller (WrapperMends.cmake) owns one of these, hands it every value the host sets and the
// calls below, and lets it reach its own members. The hosts behind the rules are in HostAnswers.h,
// what both sides track of each value in HostValues.h.

#include "plugin/vst3/HostAnswers.h"
#include "plugin/vst3/HostValues.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

namespace lantern::vst3
{
// A program the host chose through the program parameter, applied inside its call on the thread it
// called from: what the processor's listeners hear there belongs to the call's answer, not to the
// host as edits of the plug-in's own.
class ProgramCall
{
public:
    class Scope
    {
    public:
        explicit Scope (ProgramCall& c) : call (c) { call.thread.store (std::this_thread::get_id(), std::memory_order_release); }
        ~Scope() { call.thread.store ({}, std::memory_order_release); }

        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;

    private:
        ProgramCall& call;
    };

    bool isApplyingHere() const noexcept { return thread.load (std::memory_order_acquire) == std::this_thread::get_id(); }

    // The program changed something, as heard on the applying thread.
    void changed() noexcept { didChange = true; }
    bool takeChange() noexcept { return std::exchange (didChange, false); }

private:
    std::atomic<std::thread::id> thread {};
    bool didChange = false;
};

template <typename Controller>
class ControllerAnswers
{
public:
    using ParamID = Steinberg::Vst::ParamID;
    using ParamValue = Steinberg::Vst::ParamValue;

    explicit ControllerAnswers (Controller& c) : controller (c) {}

    void initialise (Steinberg::FUnknown* context)
    {
        hostUiThread = juce::Thread::getCurrentThreadId();

        // Ardour keeps its own copy of every value, which a restart or an edit updates, and gives
        // that copy when it reads a control (its generic view reads them all as soon as it has set
        // a program). Its restartComponent takes the process lock that load_preset holds around
        // set_program in Ardour 7 up to 8.6, so a restart inside that call hangs it, and one after
        // the call marks its preset modified in every version. Its performEdit takes no lock, and
        // load_preset clears the modified mark once set_program or a preset's state returns: each
        // value a program or a state changed is told as an edit inside the call (its state preset
        // would otherwise keep the old copy, and save it beside the chunk to be replayed over it).
        // Mixbus is Ardour under another name; the name carries no version, so every Ardour is
        // answered so.
        const std::initializer_list<const char*> restartTakesHostLock { "Ardour", "Mixbus" };
        hostHearsValuesAsEdits = isHostNamed (context, restartTakesHostLock)
                              || isHostNamed (controller.hostContext.get(), restartTakesHostLock);

       #if JUCE_LINUX || JUCE_BSD
        controller.lanternContextRunLoop.attach (controller.hostContext.get()); // the factory's
        controller.lanternContextRunLoop.attach (context);
       #endif
    }

    void terminate()
    {
        deferredRestart.cancel();

       #if JUCE_LINUX || JUCE_BSD
        controller.lanternContextRunLoop.detach();
       #endif
    }

    Steinberg::tresult setComponentHandler (Steinberg::Vst::IComponentHandler* handler)
    {
        const auto result = controller.Steinberg::Vst::EditController::setComponentHandler (handler);

       #if JUCE_LINUX || JUCE_BSD
        controller.lanternContextRunLoop.attach (handler);
       #endif

        return result;
    }

    // Every value the host sets on the controller comes through here: its own values, a program it
    // chooses through the program parameter, and values it forwards from what the plug-in told it.
    Steinberg::tresult setParamNormalized (ParamID tag, ParamValue value)
    {
        auto* processor = controller.audioProcessor.get();

        // The values a state puts in place are the plug-in's own, not the host's.
        if (processor == nullptr || stateThread.load (std::memory_order_acquire) == std::this_thread::get_id())
            return setHere (tag, value);

        takeOwed();
        auto& values = processor->hostValues;
        const auto index = values.indexOf (tag);
        const auto before = getHere (tag);
        values.held.forget (index);

        // A told value sent back late after a newer one replaced it moves nothing: held, in case it
        // is the host's own after all.
        if (values.lateForwards.isLateForward (index, value, before))
        {
            values.held.hold (index, (float) value);
            return Steinberg::kResultOk;
        }

        const auto isProgram = tag == processor->getProgramParamID();
        const auto copyMayBeStale = takeHostValue (index, value, before, isProgram);

        Steinberg::tresult result = Steinberg::kResultFalse;
        auto programChanged = false;

        if (isProgram)
        {
            const ProgramCall::Scope scope { programCall };
            result = setHere (tag, value);
            programChanged = programCall.takeChange();
        }
        else
        {
            result = setHere (tag, value);
        }

        if (programChanged)
        {
            // The answer carries every value the program holds, a step held off the host's value too.
            values.held.forgetAll();
            takeWholeProgram();
            answerHost (Steinberg::Vst::kParamValuesChanged);
        }
        else if (index >= 0)
        {
            const auto holds = getHere (tag);
            noteHostCopy (index, tag, holds, std::abs (holds - juce::jlimit (0.0, 1.0, value)) > (double) hostRounding, copyMayBeStale);
        }

        return result;
    }

    // A value held as a late forward that the host has since played is the host's own.
    ParamValue getParamNormalized (ParamID tag)
    {
        takeOwed();
        return getHere (tag);
    }

    // The host's UI thread: the one it initialised the controller on, or the one whose run loop
    // runs JUCE's messages.
    bool isOnHostUiThread() const
    {
        return juce::Thread::getCurrentThreadId() == hostUiThread.load() || isOnHostMessageThread();
    }

    // Neither a gesture nor an edit reaches the host from inside a state or a program it sets (a
    // host that holds a lock there may take it again), nor from a thread it does not call on.
    bool mayTellHostOfEdits() const
    {
        return ! controller.inSetState && ! programCall.isApplyingHere() && isOnHostMessageThread();
    }

    // A value a program the host chose changes: the controller holds it at once and the host hears
    // of it at the end of its call.
    bool takeProgramValue (Steinberg::int32 index, ParamID id, double newValue)
    {
        if (! holdForProgramCall())
            return false;

        takeValueOfProgram (index, id, newValue);
        return true;
    }

    // Whatever else a program the host chose changes is answered with the program.
    bool holdForProgramCall()
    {
        if (! programCall.isApplyingHere())
            return false;

        programCall.changed();
        return true;
    }

    // A state the host sets: the controller's values before it, to tell what it changed.
    void beginHostState()
    {
        stateThread.store (std::this_thread::get_id(), std::memory_order_release);
        controller.audioProcessor->hostValues.held.forgetAll();
        valuesBeforeState.clear();

        for (auto id : controller.audioProcessor->getParamIDs())
            valuesBeforeState.push_back (getHere (id));
    }

    // A state the host set replaces every value the plug-in told it before. Each value that replaced
    // one the host may still send back reaches it through the next process call too, as a program's
    // values do, so that the host's newer copy closes the window.
    void answerHostState()
    {
        stateThread.store ({}, std::memory_order_release);
        auto& processor = *controller.audioProcessor;
        auto& values = processor.hostValues;
        const auto& ids = processor.getParamIDs();

        for (int index = 0; index < ids.size(); ++index)
        {
            const auto value = getHere (ids[index]);

            if (values.lateForwards.replace (index, (float) value))
                processor.setParameterValue (index, (float) value);

            if (hostHearsValuesAsEdits && (size_t) index < valuesBeforeState.size()
                && (std::abs (value - valuesBeforeState[(size_t) index]) > (double) hostRounding || values.copyMarks.keepsOffStep (index)))
                valueEdits.push_back (ids[index]);
        }

        answerHost (Steinberg::Vst::kParamValuesChanged);
    }

    // Restarts reach the host on its UI thread only, and not once the controller is terminated.
    bool mayRestartHere (Steinberg::int32 flags)
    {
        if (controller.audioProcessor == nullptr)
            return false;

        if (! isOnHostUiThread())
        {
            deferredRestart.request (flags);
            return false;
        }

        return true;
    }

private:
    Steinberg::tresult setHere (ParamID tag, ParamValue value) { return controller.Steinberg::Vst::EditController::setParamNormalized (tag, value); }
    ParamValue getHere (ParamID tag) { return controller.Steinberg::Vst::EditController::getParamNormalized (tag); }

    void takeOwed()
    {
        if (auto* processor = controller.audioProcessor.get())
            processor->hostValues.held.takeOwed ([this, processor] (int index, double value)
            {
                setHere (processor->getParamIDs()[index], value);
            });
    }

    // The host's own value replaces whatever the plug-in told it before: a host that forwards may
    // still send that back, and one that hands edits to the processor through a queue must play this
    // over an edit it has yet to replay. Ardour forwards what its copy holds, which its own value
    // has replaced: nothing older can come back from it. Returns whether the host's copy was told a
    // value since the host last set the parameter, which it may have taken over this one still on
    // its way here. A program the host chooses is answered as a program.
    bool takeHostValue (int index, double value, double before, bool isProgram)
    {
        auto& values = controller.audioProcessor->hostValues;

        if (hostHearsValuesAsEdits)
            values.lateForwards.hostHolds (index);
        else
            values.lateForwards.replace (index, (float) value);

        values.editReplays.hostSet (index, value);

        if (isProgram || std::abs (value - before) <= (double) hostRounding || ! values.copyMarks.takeTold (index))
            return false;

        // Ardour takes what a process call reports into its copy.
        if (hostHearsValuesAsEdits)
            controller.audioProcessor->setParameterValue (index, (float) value);

        return true;
    }

    // The host set a value, held on a step when it left it between two. Ardour keeps the value it
    // set in its copy (see tellHostOfValue) until a program or a state tells it otherwise.
    void noteHostCopy (int index, ParamID tag, double holds, bool heldOnStep, bool copyMayBeStale)
    {
        if (hostHearsValuesAsEdits)
            controller.audioProcessor->hostValues.copyMarks.keepsOffStep (index, heldOnStep);
        else if (heldOnStep || copyMayBeStale)
            tellHostOfValue (tag, holds);
    }

    // The host's copy learns the value that plays from one edit of it, where a restart would have it
    // re-read every value: a stepped value the host left between two steps plays as its step, and a
    // value that reached the controller after the copy took a told one is the host's last. Not while
    // the host's transport rolls: the value then comes from the host's automation or a touch of its
    // own, and an edit, a touch of the plug-in's, would have a lane in Touch or Latch record it.
    // Ardour sets a lane's value with the transport stopped too (a lane switched to Touch, the
    // playhead moved), where such an edit writes the lane at the playhead: it is not told, and its
    // copy keeps the value it set, which plays as the same step, until a program or a state.
    void tellHostOfValue (ParamID tag, double value)
    {
        if (controller.vst3IsPlaying)
            return;

        if (! isOnHostUiThread())
            deferredRestart.request (Steinberg::Vst::kParamValuesChanged);
        else if (auto* handler = controller.getComponentHandler())
            edit (*handler, tag, value);
    }

    // A program's value goes into the controller at once. Where the host is answered later, on its
    // own thread, it reaches the host through the next process call in the meantime; where the
    // host may still send back a value it was told before, that call tells it the newer one.
    void takeValueOfProgram (Steinberg::int32 index, ParamID id, double newValue)
    {
        auto& processor = *controller.audioProcessor;
        setHere (id, newValue);

        if (processor.hostValues.lateForwards.replace (index, (float) newValue) || ! isOnHostUiThread())
            processor.setParameterValue (index, (float) newValue);

        if (hostHearsValuesAsEdits)
        {
            // The edit tells the step too: the whole-program pass must not queue it again.
            processor.hostValues.copyMarks.keepsOffStep (index, false);
            valueEdits.push_back (id);
        }
    }

    // A value the program left where the processor already had it still replaces what the host set
    // there: a whole-number value the host left between two numbers plays as the number, and the
    // program's number is that one.
    void takeWholeProgram()
    {
        auto& processor = *controller.audioProcessor;
        const auto& ids = processor.getParamIDs();

        for (int index = 0; index < ids.size(); ++index)
        {
            auto* param = processor.getParamForVSTParamID (ids[index]);

            if (param == nullptr || ids[index] == processor.getProgramParamID())
                continue;

            if (const auto plays = (double) param->getValue(); std::abs (getHere (ids[index]) - plays) > (double) hostRounding)
                takeValueOfProgram (index, ids[index], plays);
            else if (processor.hostValues.copyMarks.keepsOffStep (index))
                valueEdits.push_back (ids[index]);
        }
    }

    // A program or state the host set: answered inside its call on its UI thread, later on that
    // thread otherwise. A host whose restart takes its own lock hears of each value the call
    // changed as an edit; its copy then holds the new values, and no older one can come back.
    //
    // A program or a state given before the instance has played is the host restoring it (Ardour
    // opening a session, its last program, then its own copy of each value and the state): such a
    // host hears of the values through the first process call instead. An edit would be a touch,
    // which its own copy keeps over what it restores after (a lane saved in Write opens in Touch,
    // and would record it).
    void answerHost (Steinberg::int32 flags)
    {
        const auto edits = std::exchange (valueEdits, {});
        auto& values = controller.audioProcessor->hostValues;

        if (! hostHearsValuesAsEdits)
            values.copyMarks.tellAll();

        if (! isOnHostUiThread())
        {
            deferredRestart.request (flags);
        }
        else if (hostHearsValuesAsEdits && values.rounds.now() == 0)
        {
            for (const auto id : edits)
                controller.audioProcessor->setParameterValue (values.indexOf (id), (float) getHere (id));
        }
        else if (! hostHearsValuesAsEdits)
        {
            controller.restartComponentOnMessageThread (flags);
        }
        else if (auto* handler = controller.getComponentHandler())
        {
            for (const auto id : edits)
                edit (*handler, id, getHere (id));

            values.lateForwards.hostHoldsAll();
        }
    }

    // An edit of the wrapper's own, inside a gesture as the host expects every edit: a host that
    // records automation takes it as a touch, as it does a preset of its own plug-ins. The host's
    // copy takes it, and may send it back; a host that hands edits to the processor through a queue
    // of its own replays it there.
    void edit (Steinberg::Vst::IComponentHandler& handler, ParamID id, double value)
    {
        auto& values = controller.audioProcessor->hostValues;
        const auto index = values.indexOf (id);
        values.lateForwards.tell (index, (float) value);

        if (hostHearsValuesAsEdits)
        {
            values.editReplays.edited (index, value);
            values.copyMarks.keepsOffStep (index, false);
            values.copyMarks.tell (index);
        }

        handler.beginEdit (id);
        handler.performEdit (id, value);
        handler.endEdit (id);
    }

    Controller& controller;
    std::atomic<juce::Thread::ThreadID> hostUiThread { nullptr };
    bool hostHearsValuesAsEdits = false;
    ProgramCall programCall;
    std::vector<ParamID> valueEdits;
    // The thread setting a state the host gave, while its own loop sets the state's values.
    std::atomic<std::thread::id> stateThread {};
    std::vector<double> valuesBeforeState;

    DeferredRestart deferredRestart { [this] { return isOnHostUiThread(); },
                                      [this] (Steinberg::int32 flags) { controller.restartComponentOnMessageThread (flags); } };
};
} // namespace lantern::vst3
