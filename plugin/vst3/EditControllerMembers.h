// Inside JuceVST3EditController (Lantern's copy of JUCE's VST3 wrapper, see WrapperMends.cmake):
// how the controller answers the host. The rules and the hosts behind them are in HostAnswers.h.

public:
    tresult PLUGIN_API setParamNormalized (Vst::ParamID tag, Vst::ParamValue value) override
    {
        // A value the plug-in reported before a newer program or state came in, sent back late. One
        // that is what plays now (a state bringing the old value back sets it so) undoes nothing.
        if (audioProcessor != nullptr && audioProcessor->reportedValues.anyReplaced())
            if (auto* param = audioProcessor->getParamForVSTParamID (tag);
                param != nullptr && std::abs ((double) param->getValue() - value) > (double) hostRounding
                && audioProcessor->reportedValues.isLateForward (audioProcessor->findCacheIndexForParamID (tag), value))
                return kResultOk;

        lantern::vst3::heldStep = -1.0;
        const auto result = EditController::setParamNormalized (tag, value);
        const auto held = std::exchange (lantern::vst3::heldStep, -1.0);

        // A program the host chose here: the restart that answers it re-reads the held step too.
        if (const auto flags = hostCallRestart.exchange (0); flags != 0)
            lanternAnswerHost (flags);
        else if (held >= 0.0)
            lanternTellHostOfStep (tag, held);

        return result;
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
        // load_preset clears the modified mark once set_program returns: each value the program
        // changed is told as an edit inside the call. Mixbus is Ardour under another name; the
        // name carries no version, so every Ardour is answered so.
        const std::initializer_list<const char*> restartTakesHostLock { "Ardour", "Mixbus" };
        hostHearsProgramsAsEdits = lantern::vst3::isHostNamed (context, restartTakesHostLock)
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

    // A value a program the host chose changes: the controller holds it at once, the host hears of
    // it at the end of its call, and the value reaches it through the next process call too.
    bool lanternTakeHostProgramValue (Steinberg::int32 index, Vst::ParamID vstParamId, double newValue)
    {
        if (! lanternHoldForHostProgramChange())
            return false;

        EditController::setParamNormalized (vstParamId, newValue);
        audioProcessor->setParameterValue (index, (float) newValue);
        audioProcessor->reportedValues.replace (index, (float) newValue);

        if (hostHearsProgramsAsEdits)
            programEdits.push_back (vstParamId);

        return true;
    }

    bool lanternHoldForHostProgramChange()
    {
        if (! lantern::vst3::inHostProgramChange)
            return false;

        hostCallRestart.fetch_or (Vst::kParamValuesChanged);
        return true;
    }

    // A state the host set: every value the plug-in reported before it is replaced.
    void lanternAnswerHostState()
    {
        for (auto vstParamId : audioProcessor->getParamIDs())
            audioProcessor->reportedValues.replace (audioProcessor->findCacheIndexForParamID (vstParamId),
                                                   (float) EditController::getParamNormalized (vstParamId));

        lanternAnswerHost (Vst::kParamValuesChanged);
    }

    // A program or state the host set: answered inside its call on its UI thread, later on that
    // thread otherwise. A host whose restart takes its own lock hears of a program's values as
    // edits, and of a state not at all (Ardour reads its values itself after loading one).
    void lanternAnswerHost (int32 flags)
    {
        const auto edits = std::exchange (programEdits, {});

        if (! isOnHostUiThread())
        {
            deferredRestart.request (flags);
        }
        else if (! hostHearsProgramsAsEdits)
        {
            restartComponentOnMessageThread (flags);
        }
        else if (auto* handler = getComponentHandler())
        {
            for (const auto id : edits)
                handler->performEdit (id, EditController::getParamNormalized (id));
        }
    }

    // A stepped value the host left between two steps plays as its step: the host's copy learns it
    // from one edit of that value, where a restart would have it re-read every value.
    void lanternTellHostOfStep (Vst::ParamID tag, double step)
    {
        if (isOnHostUiThread())
        {
            if (auto* handler = getComponentHandler())
                handler->performEdit (tag, step);
        }
        else
        {
            deferredRestart.request (Vst::kParamValuesChanged);
        }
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

        // The host re-reads every value: nothing it holds is older than the controller's.
        if ((flags & Vst::kParamValuesChanged) != 0)
            audioProcessor->reportedValues.forgetReplaced();

        return true;
    }

    std::atomic<Thread::ThreadID> hostUiThread { nullptr };
    std::atomic<int32> hostCallRestart { 0 };
    bool hostHearsProgramsAsEdits = false;
    std::vector<Vst::ParamID> programEdits;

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
