# The VST3 bundle compiles JUCE 7.0.5's VST3 wrapper from a copy with a few mends, made at configure
# time from the installed JUCE, so that no JUCE source is kept here. Each mend names the text it
# replaces; configuring stops if that text is missing (another JUCE version needs the mends read
# again).
#
# - Closing one editor erased every registration of a run loop shared by several editors, so the
#   other open editors stopped getting their events (newer JUCE erases one).
# - A program or a state the host sets on its UI thread (the thread it initialised the controller
#   on, or its run loop's) changes the other parameters inside the host's own call, and the host
#   hears of it inside that call, on that thread, with a values-changed restart once the values are
#   in the controller: hosts re-read them then, with or without an editor open (not Ardour 7, whose
#   restartComponent takes a lock it holds while it sets a program or a preset). No edit gesture
#   reaches the host from inside its call (hosts that hold a lock there take it again). From any
#   other thread the restart waits for the host's own thread.
# - Nothing reaches the host's component handler from a thread the host does not call on (on Linux
#   the wrapper runs a message thread of its own until an editor gives it the host's run loop), nor
#   after the controller is terminated. Values changed there reach the host through the next
#   process call, carrying the value that plays then.
# - A restart asked for while no host loop runs JUCE's messages (Linux with no editor open) waits
#   for one instead of being dropped, polling only while one waits; a run loop the host offers
#   with its factory context, its initialize context or its component handler runs them without an
#   editor.
# - A value a host sends back within the parameter's own rounding of the current one leaves the
#   stored value as it is; a stepped value it leaves between steps is held, and answered, as the step
#   that plays.
# - A state whose wrapper trailer is damaged is refused instead of read outside its bounds.

function(lantern_mend text_var anchor replacement)
    string(FIND "${${text_var}}" "${anchor}" position)
    if(position EQUAL -1)
        message(FATAL_ERROR "The VST3 wrapper mend does not apply: text not found:\n${anchor}")
    endif()
    string(REPLACE "${anchor}" "${replacement}" mended "${${text_var}}")
    set(${text_var} "${mended}" PARENT_SCOPE)
endfunction()

function(lantern_use_mended_vst3_wrapper plugin_target)
    get_target_property(sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
    set(unit "")
    foreach(source IN LISTS sources)
        if(source MATCHES "juce_audio_plugin_client_VST3\\.cpp$")
            set(unit "${source}")
        endif()
    endforeach()
    if(NOT unit)
        message(FATAL_ERROR "JUCE's VST3 wrapper unit was not found among ${sources}")
    endif()

    get_filename_component(client_dir "${unit}" DIRECTORY)
    set(original "${client_dir}/VST3/juce_VST3_Wrapper.cpp")
    file(READ "${original}" text)

    # A host's echo of the current value moves nothing.
    lantern_mend(text
        [=[static void setValueAndNotifyIfChanged (AudioProcessorParameter& param, float newValue)
{
    if (param.getValue() == newValue)
        return;]=]
        [=[} // namespace juce

#include "processor/ParameterClasses.h"

namespace juce
{

static void setValueAndNotifyIfChanged (AudioProcessorParameter& param, float newValue)
{
    if (::isHostEcho (param, newValue))
        return;]=])

    # One erase per removed editor.
    lantern_mend(text
        [=[refreshAttachedEventLoop ([this, runLoop] { hostRunLoops.erase (runLoop); });]=]
        [=[refreshAttachedEventLoop ([this, runLoop]
                                     {
                                         if (const auto it = hostRunLoops.find (runLoop); it != hostRunLoops.end())
                                             hostRunLoops.erase (it);
                                     });]=])

    # A value the host left between two steps plays as its step: the controller holds that step, and
    # the host hears of it as it hears of a program.
    lantern_mend(text
        [=[                if (! owner.vst3IsPlaying)
                    setValueAndNotifyIfChanged (param, (float) v);

                changed();
                return true;]=]
        [=[                if (! owner.vst3IsPlaying)
                    setValueAndNotifyIfChanged (param, (float) v);

                // Playing or not, the value plays on its step (further off than a host's rounding).
                if (auto* ranged = dynamic_cast<RangedAudioParameter*> (&param))
                {
                    const auto held = (double) ranged->convertTo0to1 (ranged->convertFrom0to1 ((float) v));

                    if (std::abs (held - v) > (double) ::hostRounding)
                    {
                        valueNormalized = held;
                        hostValueHeldOnStep = true;
                    }
                }

                changed();
                return true;]=])

    # Whether the message thread is the host's own.
    lantern_mend(text
        [=[    void assertHostMessageThread()
    {
        const std::lock_guard<std::mutex> lock { m };]=]
        [=[    bool isAttached()
    {
        const std::lock_guard<std::mutex> lock { m };
        return state == HostMessageThreadAttached::yes;
    }

    void assertHostMessageThread()
    {
        const std::lock_guard<std::mutex> lock { m };]=])
    lantern_mend(text
        [=[    static void assertHostMessageThread()
    {
        hostMessageThreadState.assertHostMessageThread();
    }]=]
        [=[    static void assertHostMessageThread()
    {
        hostMessageThreadState.assertHostMessageThread();
    }

    static bool isHostMessageThreadAttached()
    {
        return hostMessageThreadState.isAttached();
    }]=])
    lantern_mend(text
        [=[static void assertHostMessageThread()
{
   #if JUCE_LINUX || JUCE_BSD]=]
        [=[static bool isOnHostMessageThread()
{
    if (! MessageManager::getInstance()->isThisTheMessageThread())
        return false;

   #if JUCE_LINUX || JUCE_BSD
    return EventHandler::isHostMessageThreadAttached();
   #else
    return true;
   #endif
}

static void assertHostMessageThread()
{
   #if JUCE_LINUX || JUCE_BSD]=])

    # A run loop given directly, as a host's context offers it.
    lantern_mend(text
        [=[    void unregisterHandlerForFrame (IPlugFrame* plugFrame)
    {]=]
        [=[    void registerHandlerForRunLoop (Steinberg::Linux::IRunLoop* runLoop)
    {
        refreshAttachedEventLoop ([this, runLoop] { hostRunLoops.insert (runLoop); });
        updateCurrentMessageThread();
    }

    void unregisterHandlerForRunLoop (Steinberg::Linux::IRunLoop* runLoop)
    {
        refreshAttachedEventLoop ([this, runLoop]
                                  {
                                      if (const auto it = hostRunLoops.find (runLoop); it != hostRunLoops.end())
                                          hostRunLoops.erase (it);
                                  });
    }

    void unregisterHandlerForFrame (IPlugFrame* plugFrame)
    {]=])
    lantern_mend(text
        [=[        if (hostContext != context)
            hostContext = context;

        blueCatPatchwork |= isBlueCatHost (context);]=]
        [=[        hostUiThread = Thread::getCurrentThreadId();
        restartTakesHostLock = isHostNamed (context, "Ardour") || isHostNamed (hostContext.get(), "Ardour");

       #if JUCE_LINUX || JUCE_BSD
        contextRunLoop.attach (hostContext.get()); // the factory's
        contextRunLoop.attach (context);
       #endif

        if (hostContext != context)
            hostContext = context;

        blueCatPatchwork |= isBlueCatHost (context);]=])

    # The host's program change, marked for the calls it makes on this thread.
    lantern_mend(text
        [=[static thread_local bool inParameterChangedCallback = false;]=]
        [=[static thread_local bool inParameterChangedCallback = false;
static thread_local bool inHostProgramChange = false;
static thread_local bool hostValueHeldOnStep = false;]=])
    lantern_mend(text
        [=[            if (programValue != owner.getCurrentProgram())
                owner.setCurrentProgram (programValue);]=]
        [=[            if (programValue != owner.getCurrentProgram())
            {
                const InParameterChangedCallbackSetter hostProgramChange { inHostProgramChange };
                owner.setCurrentProgram (programValue);
            }

            // The program's own step is what the controller holds.
            if (const auto onStep = (Vst::ParamValue) programValue / (Vst::ParamValue) info.stepCount;
                std::abs (onStep - v) > (double) ::hostRounding)
            {
                v = onStep;
                hostValueHeldOnStep = true;
            }]=])

    lantern_mend(text
        [=[    void beginGesture (Vst::ParamID vstParamId)
    {
        if (! inSetState && MessageManager::getInstance()->isThisTheMessageThread())
            beginEdit (vstParamId);
    }

    void endGesture (Vst::ParamID vstParamId)
    {
        if (! inSetState && MessageManager::getInstance()->isThisTheMessageThread())
            endEdit (vstParamId);
    }

    void paramChanged (Steinberg::int32 parameterIndex, Vst::ParamID vstParamId, double newValue)
    {
        if (inParameterChangedCallback || inSetState)
            return;

        if (MessageManager::getInstance()->isThisTheMessageThread())]=]
        [=[    void beginGesture (Vst::ParamID vstParamId)
    {
        if (! inSetState && ! inHostProgramChange && isOnHostMessageThread())
            beginEdit (vstParamId);
    }

    void endGesture (Vst::ParamID vstParamId)
    {
        if (! inSetState && ! inHostProgramChange && isOnHostMessageThread())
            endEdit (vstParamId);
    }

    void paramChanged (Steinberg::int32 parameterIndex, Vst::ParamID vstParamId, double newValue)
    {
        if (inParameterChangedCallback || inSetState)
            return;

        if (inHostProgramChange)
        {
            EditController::setParamNormalized (vstParamId, newValue);
            audioProcessor->setParameterValue (parameterIndex, (float) newValue);
            hostCallRestart.fetch_or (Vst::kParamValuesChanged);
            return;
        }

        if (isOnHostMessageThread())]=])

    lantern_mend(text
        [=[    void audioProcessorChanged (AudioProcessor*, const ChangeDetails& details) override
    {
        int32 flags = 0;]=]
        [=[    void audioProcessorChanged (AudioProcessor*, const ChangeDetails& details) override
    {
        if (inHostProgramChange)
        {
            hostCallRestart.fetch_or (Vst::kParamValuesChanged);
            return;
        }

        int32 flags = 0;]=])

    lantern_mend(text
        [=[        if (auto* handler = getComponentHandler())
            handler->restartComponent (Vst::kParamValuesChanged);

        return Vst::EditController::setComponentState (stream);]=]
        [=[        answerHost (Vst::kParamValuesChanged);

        return Vst::EditController::setComponentState (stream);
    }

    tresult PLUGIN_API setParamNormalized (Vst::ParamID tag, Vst::ParamValue value) override
    {
        hostValueHeldOnStep = false;
        const auto result = EditController::setParamNormalized (tag, value);

        // A program the host chose here changed the other values, or the value it set plays on a
        // step of its own: the host hears of it now.
        if (std::exchange (hostValueHeldOnStep, false))
            hostCallRestart.fetch_or (Vst::kParamValuesChanged);

        if (const auto flags = hostCallRestart.exchange (0); flags != 0)
            answerHost (flags);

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
        return Thread::getCurrentThreadId() == hostUiThread.load() || isOnHostMessageThread();
    }

    std::atomic<Thread::ThreadID> hostUiThread { nullptr };
    std::atomic<int32> hostCallRestart { 0 };

    static bool isHostNamed (FUnknown* context, const char* prefix)
    {
        VSTComSmartPtr<Vst::IHostApplication> host;
        host.loadFrom (context);
        Vst::String128 name;
        return host != nullptr && host->getName (name) == kResultOk && toString (name).startsWith (prefix);
    }

    // Ardour 7 holds its process lock while it sets a program or loads a preset, and its
    // restartComponent takes that lock again: an answer inside its call would hang it. It hears of
    // the values through the next process call, and of the restart once it runs JUCE's messages.
    bool restartTakesHostLock = false;

    // Tells the host inside its own call when it made the call on its UI thread; otherwise the
    // restart waits for that thread.
    void answerHost (int32 flags)
    {
        if (isOnHostUiThread() && ! restartTakesHostLock)
            restartComponentOnMessageThread (flags);
        else
            deferredRestart.request (flags);]=])

    lantern_mend(text
        [=[        if (auto* pluginInstance = getPluginInstance())
            pluginInstance->removeListener (this);

        audioProcessor = nullptr;

        return EditController::terminate();]=]
        [=[        if (auto* pluginInstance = getPluginInstance())
            pluginInstance->removeListener (this);

        audioProcessor = nullptr;
        deferredRestart.cancel();

       #if JUCE_LINUX || JUCE_BSD
        contextRunLoop.detach();
       #endif

        return EditController::terminate();]=])

    lantern_mend(text
        [=[    void restartComponentOnMessageThread (int32 flags) override
    {]=]
        [=[    void restartComponentOnMessageThread (int32 flags) override
    {
        if (audioProcessor == nullptr)
            return;

        if (! isOnHostUiThread())
        {
            deferredRestart.request (flags);
            return;
        }
]=])

    lantern_mend(text
        [=[    ComponentRestarter componentRestarter { *this };]=]
        [=[    ComponentRestarter componentRestarter { *this };

    // Restarts asked for off the host's UI thread wait for the message loop, and reach the host on
    // its own thread only. Until a host loop runs JUCE's messages (on Linux an editor's or one the
    // host offers otherwise; until then JUCE runs its own message thread) they keep waiting, looked
    // at again every 50 ms while one waits and never otherwise.
    struct DeferredRestart final : private AsyncUpdater,
                                   private Timer
    {
        explicit DeferredRestart (JuceVST3EditController& o) : owner (o) {}
        ~DeferredRestart() override { cancel(); }

        void request (int32 newFlags)
        {
            flags.fetch_or (newFlags);
            triggerAsyncUpdate();
        }

        void cancel()
        {
            cancelPendingUpdate();
            stopTimer();
            flags = 0;
        }

        void handleAsyncUpdate() override { deliver(); }
        void timerCallback() override     { deliver(); }

        void deliver()
        {
            if (owner.audioProcessor == nullptr)
                return cancel();

            if (flags.load() == 0)
                return stopTimer();

            if (! owner.isOnHostUiThread())
            {
                if (! isTimerRunning())
                    startTimer (50);

                return;
            }

            stopTimer();

            if (const auto pending = flags.exchange (0); pending != 0)
                owner.restartComponentOnMessageThread (pending);
        }

        JuceVST3EditController& owner;
        std::atomic<int32> flags { 0 };
    };

    DeferredRestart deferredRestart { *this };

   #if JUCE_LINUX || JUCE_BSD
    // The run loop a host offers through its context (as the SDK asks hosts to), attached as an
    // editor's would be: JUCE's messages then run on the host's thread with no editor open.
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
   #endif]=])

    # Changes sent through a process call carry the value that plays then, so that a later value the
    # host set wins over one queued earlier.
    lantern_mend(text
        [=[        cachedParamValues.ifSet ([&] (Steinberg::int32 index, float value)
        {
            callback (cachedParamValues.getParamID (index), value);
        });]=]
        [=[        cachedParamValues.ifSet ([&] (Steinberg::int32 index, float value)
        {
            const auto paramID = cachedParamValues.getParamID (index);

            if (auto* param = getParamForVSTParamID (paramID))
                value = param->getValue();

            callback (paramID, value);
        });]=])

    # The wrapper's own trailer at the end of a state is read only when it fits inside the chunk,
    # and its private data only when it is one of the two blocks the wrapper itself writes (the
    # bypass switch off or on): a damaged trailer otherwise sends the reader outside the chunk or
    # into counts of billions.
    lantern_mend(text
        [=[                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);]=]
        [=[                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);

                if (size < jucePrivDataIdentifierSize + 2 * sizeof (uint64)
                    || privateDataSize > size - jucePrivDataIdentifierSize - 2 * sizeof (uint64))
                    return;

                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);]=])
    lantern_mend(text
        [=[            if (comPluginInstance->getBypassParameter() != nullptr)
            {
                auto privateData = ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));]=]
        [=[            const auto isWrittenBlock = [&] (bool bypassed)
            {
                MemoryOutputStream written;
                ValueTree block (kJucePrivateDataIdentifier);
                block.setProperty ("Bypass", var (bypassed), nullptr);
                block.writeToStream (written);
                return written.getDataSize() == (size_t) sizeInBytes
                    && std::memcmp (written.getData(), data, (size_t) sizeInBytes) == 0;
            };

            if (comPluginInstance->getBypassParameter() != nullptr && (isWrittenBlock (false) || isWrittenBlock (true)))
            {
                auto privateData = ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));]=])

    set(mended_file "${CMAKE_CURRENT_BINARY_DIR}/vst3/juce_VST3_Wrapper.cpp")
    set(previous "")
    if(EXISTS "${mended_file}")
        file(READ "${mended_file}" previous)
    endif()
    if(NOT previous STREQUAL text)
        file(WRITE "${mended_file}" "${text}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")

    list(REMOVE_ITEM sources "${unit}")
    list(APPEND sources "${mended_file}")
    set_target_properties(juce_audio_plugin_client_VST3 PROPERTIES INTERFACE_SOURCES "${sources}")
    # The copy's own relative includes resolve against the original's folder.
    target_include_directories(${plugin_target} PRIVATE "${client_dir}/VST3")
endfunction()
