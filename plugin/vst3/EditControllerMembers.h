// Inside JuceVST3EditController (Lantern's copy of JUCE's VST3 wrapper, see WrapperMends.cmake):
// how the controller answers the host. The rules and the hosts behind them are in HostAnswers.h.

public:
    tresult PLUGIN_API setParamNormalized (Vst::ParamID tag, Vst::ParamValue value) override
    {
        if (lanternIsLateForward (tag, value))
            return kResultOk;

        lantern::vst3::heldStep = -1.0;
        const auto result = EditController::setParamNormalized (tag, value);
        const auto held = std::exchange (lantern::vst3::heldStep, -1.0);

        // A program the host chose here: the answer carries every value it holds, the held step too.
        if (const auto flags = hostCallRestart.exchange (0); flags != 0)
        {
            audioProcessor->reportedValues.forgetWithheld();
            lanternTakeWholeProgram();
            lanternAnswerHost (flags);
        }
        else
        {
            lanternNoteHostCopy (tag, held);
        }

        return result;
    }

    // A value withheld as a late forward that the host has since played is the host's own.
    Vst::ParamValue PLUGIN_API getParamNormalized (Vst::ParamID tag) override
    {
        lanternTakeOwed();
        return EditController::getParamNormalized (tag);
    }

    tresult PLUGIN_API setComponentHandler (Vst::IComponentHandler* handler) override
    {
        const auto result = EditController::setComponentHandler (handler);

       #if JUCE_LINUX || JUCE_BSD
        contextRunLoop.attach (handler);
       #endif

        return result;
    }

    // The host's UI thread: the one it initialised the controller on, or the one whose run loop
    // runs JUCE's messages.
    bool isOnHostUiThread() const
    {
        return Thread::getCurrentThreadId() == hostUiThread.load() || lantern::vst3::isOnHostMessageThread();
    }

private:
    void lanternInitialise (FUnknown* context)
    {
        hostUiThread = Thread::getCurrentThreadId();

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
        hostHearsValuesAsEdits = lantern::vst3::isHostNamed (context, restartTakesHostLock)
                                || lantern::vst3::isHostNamed (hostContext.get(), restartTakesHostLock);

       #if JUCE_LINUX || JUCE_BSD
        contextRunLoop.attach (hostContext.get()); // the factory's
        contextRunLoop.attach (context);
       #endif
    }

    void lanternTerminate()
    {
        deferredRestart.cancel();

       #if JUCE_LINUX || JUCE_BSD
        contextRunLoop.detach();
       #endif
    }

    // Neither a gesture nor an edit reaches the host from inside a state or a program it sets (a
    // host that holds a lock there may take it again), nor from a thread it does not call on.
    bool lanternMayTellHostOfEdits() const
    {
        return ! inSetState && ! lantern::vst3::inHostProgramChange && lantern::vst3::isOnHostMessageThread();
    }

    // A value the plug-in reported, sent back late after a newer value replaced it, moves nothing
    // (HostAnswers.h). One that is what plays now (a state bringing the old value back sets it so)
    // undoes nothing. The values a state puts in place are the plug-in's own, not the host's.
    bool lanternIsLateForward (Vst::ParamID tag, double value)
    {
        if (audioProcessor == nullptr || inHostState)
            return false;

        lanternTakeOwed();
        auto& reported = audioProcessor->reportedValues;
        const auto index = reported.indexOf (tag);
        reported.forgetLapsed();

        auto* param = audioProcessor->getParamForVSTParamID (tag);

        if (reported.isLateForward (index, value, param != nullptr ? (double) param->getValue() : value))
            return true;

        // The host's own value: a host that keeps a copy now holds it there, and plays it over an
        // edit it has yet to hand to the processor; one that queues its forwards may still hold a
        // report it replaced.
        if (hostHearsValuesAsEdits)
        {
            reported.hostHolds (index);
            reported.hostSetAfterEdit (index, value);
        }
        else
        {
            reported.replace (index, (float) value);
        }

        return false;
    }

    void lanternTakeOwed()
    {
        if (audioProcessor != nullptr)
            audioProcessor->reportedValues.takeOwed ([this] (int index, double value)
            {
                EditController::setParamNormalized (audioProcessor->getParamIDs()[index], value);
            });
    }

    // A value a program the host chose changes: the controller holds it at once, the host hears of
    // it at the end of its call, and the value reaches it through the next process call too.
    bool lanternTakeHostProgramValue (Steinberg::int32 index, Vst::ParamID vstParamId, double newValue)
    {
        if (! lanternHoldForHostProgramChange())
            return false;

        lanternTakeProgramValue (index, vstParamId, newValue);
        return true;
    }

    void lanternTakeProgramValue (Steinberg::int32 index, Vst::ParamID vstParamId, double newValue)
    {
        EditController::setParamNormalized (vstParamId, newValue);
        audioProcessor->setParameterValue (index, (float) newValue);
        audioProcessor->reportedValues.replace (index, (float) newValue);

        if (hostHearsValuesAsEdits)
        {
            // The edit tells the step too: the whole-program pass must not queue it again.
            audioProcessor->reportedValues.hostKeepsOffStep (index, false);
            valueEdits.push_back (vstParamId);
        }
    }

    // A value the program left where the processor already had it still replaces what the host set
    // there: a whole-number value the host left between two numbers plays as the number, and the
    // program's number is that one.
    void lanternTakeWholeProgram()
    {
        const auto& ids = audioProcessor->getParamIDs();

        for (int index = 0; index < ids.size(); ++index)
        {
            auto* param = audioProcessor->getParamForVSTParamID (ids[index]);

            if (param == nullptr || ids[index] == audioProcessor->getProgramParamID())
                continue;

            if (const auto plays = (double) param->getValue();
                std::abs (EditController::getParamNormalized (ids[index]) - plays) > (double) hostRounding)
                lanternTakeProgramValue (index, ids[index], plays);
            else if (audioProcessor->reportedValues.hostKeepsOffStep (index))
                valueEdits.push_back (ids[index]);
        }
    }

    bool lanternHoldForHostProgramChange()
    {
        if (! lantern::vst3::inHostProgramChange)
            return false;

        hostCallRestart.fetch_or (Vst::kParamValuesChanged);
        return true;
    }

    // A state the host sets: the controller's values before it, to tell what it changed.
    void lanternBeginHostState()
    {
        inHostState = true;
        audioProcessor->reportedValues.forgetWithheld();
        valuesBeforeState.clear();

        for (auto vstParamId : audioProcessor->getParamIDs())
            valuesBeforeState.push_back (EditController::getParamNormalized (vstParamId));
    }

    // A state the host set replaces every value the plug-in reported before it. Each value that
    // replaced a report the host may still send back reaches the host through the next process
    // call too, as a program's values do, so that the host's newer copy closes the window.
    void lanternAnswerHostState()
    {
        inHostState = false;
        const auto& ids = audioProcessor->getParamIDs();

        for (int index = 0; index < ids.size(); ++index)
        {
            const auto value = EditController::getParamNormalized (ids[index]);

            if (audioProcessor->reportedValues.replace (index, (float) value))
                audioProcessor->setParameterValue (index, (float) value);

            if (hostHearsValuesAsEdits && (size_t) index < valuesBeforeState.size()
                && (std::abs (value - valuesBeforeState[(size_t) index]) > (double) hostRounding || audioProcessor->reportedValues.hostKeepsOffStep (index)))
                valueEdits.push_back (ids[index]);
        }

        lanternAnswerHost (Vst::kParamValuesChanged);
    }

    // A program or state the host set: answered inside its call on its UI thread, later on that
    // thread otherwise. A host whose restart takes its own lock hears of each value the call
    // changed as an edit; its copy then holds the new values, and no older one can come back.
    void lanternAnswerHost (int32 flags)
    {
        const auto edits = std::exchange (valueEdits, {});

        if (! isOnHostUiThread())
        {
            deferredRestart.request (flags);
        }
        else if (! hostHearsValuesAsEdits)
        {
            restartComponentOnMessageThread (flags);
        }
        else if (auto* handler = getComponentHandler())
        {
            for (const auto id : edits)
                lanternEdit (*handler, id, EditController::getParamNormalized (id));

            audioProcessor->reportedValues.hostHoldsAll();
        }
    }

    // The host set a value: held on a step when it is non-negative. Ardour keeps the value it set
    // in its copy (see lanternTellHostOfStep) until a program or a state tells it otherwise.
    void lanternNoteHostCopy (Vst::ParamID tag, double held)
    {
        if (! hostHearsValuesAsEdits)
        {
            if (held >= 0.0)
                lanternTellHostOfStep (tag, held);
        }
        else if (audioProcessor != nullptr)
        {
            audioProcessor->reportedValues.hostKeepsOffStep (audioProcessor->reportedValues.indexOf (tag), held >= 0.0);
        }
    }

    // A stepped value the host left between two steps plays as its step: the host's copy learns it
    // from one edit of that value, where a restart would have it re-read every value. Not while the
    // host's transport rolls: the value then comes from the host's automation or a touch of its
    // own, and an edit, a touch of the plug-in's, would have a lane in Touch or Latch record it.
    // Ardour sets a lane's value with the transport stopped too (a lane switched to Touch, the
    // playhead moved), where such an edit writes the lane at the playhead: it is not told, and its
    // copy keeps the value it set, which plays as the same step, until a program or a state.
    void lanternTellHostOfStep (Vst::ParamID tag, double step)
    {
        if (vst3IsPlaying)
            return;

        if (isOnHostUiThread())
        {
            if (auto* handler = getComponentHandler())
                lanternEdit (*handler, tag, step);
        }
        else
        {
            deferredRestart.request (Vst::kParamValuesChanged);
        }
    }

    // An edit of the wrapper's own, inside a gesture as the host expects every edit: a host that
    // records automation takes it as a touch, as it does a preset of its own plug-ins. A host that
    // hands edits to the processor through a queue of its own plays only the last of them.
    void lanternEdit (Vst::IComponentHandler& handler, Vst::ParamID id, double value)
    {
        if (hostHearsValuesAsEdits)
            audioProcessor->reportedValues.edited (audioProcessor->reportedValues.indexOf (id), value);

        handler.beginEdit (id);
        handler.performEdit (id, value);
        handler.endEdit (id);
    }

    // Restarts reach the host on its UI thread only, and not once the controller is terminated.
    bool lanternMayRestartHere (int32 flags)
    {
        if (audioProcessor == nullptr)
            return false;

        if (! isOnHostUiThread())
        {
            deferredRestart.request (flags);
            return false;
        }

        return true;
    }

    std::atomic<Thread::ThreadID> hostUiThread { nullptr };
    std::atomic<int32> hostCallRestart { 0 };
    bool hostHearsValuesAsEdits = false;
    std::vector<Vst::ParamID> valueEdits;
    bool inHostState = false;
    std::vector<double> valuesBeforeState;

    lantern::vst3::DeferredRestart deferredRestart { [this] { return isOnHostUiThread(); },
                                                     [this] (int32 flags) { restartComponentOnMessageThread (flags); } };

   #if JUCE_LINUX || JUCE_BSD
    // The run loop a host offers through a context or its component handler (as the SDK asks
    // hosts to), attached as an editor's would be: JUCE's messages then run on the host's thread
    // with no editor open.
    struct ContextRunLoop
    {
        ~ContextRunLoop() { detach(); }

        void attach (FUnknown* context)
        {
            if (loop != nullptr || context == nullptr)
                return;

            void* found = nullptr;

            if (context->queryInterface (Steinberg::Linux::IRunLoop::iid, &found) == kResultOk && found != nullptr)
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

        // Held only while attached: a host that offers no run loop keeps JUCE's own message thread.
        std::optional<SharedResourcePointer<EventHandler>> eventHandler;
        Steinberg::Linux::IRunLoop* loop = nullptr;
    };

    ContextRunLoop contextRunLoop;
   #endif

public:
