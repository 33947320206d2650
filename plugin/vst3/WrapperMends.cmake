# The VST3 bundle compiles JUCE 7.0.5's VST3 wrapper from a copy with a few mends, made at configure
# time from the installed JUCE, so that no JUCE source is kept here. The mends' code is C++ in this
# folder (HostAnswers.h, HostValues.h, ControllerAnswers.h, EventHandlerMembers.h); this file only
# places it: each mend names a text of the wrapper that must occur exactly once, and inserts a line
# or two that includes or calls that code. Configuring stops at another JUCE version or a text that
# is not there once: the mends must then be read again.
#
# - A program or a state the host sets on its UI thread is answered inside the host's call with a
#   values-changed restart, once the controller holds the new values; from another thread the
#   restart waits for the host's own thread, and the values reach the host through the next process
#   call meanwhile. Ardour, whose restart takes a lock it holds there, hears of a program's or a
#   state's values as edits inside its call instead. Either way the controller then holds the
#   program's or state's value of every parameter.
# - A value the host sets is its own and is taken at once. Only a host that has sent a value the
#   plug-in told it back before may still hold an older one: such a forward arriving after a newer
#   program, state or value replaced it moves nothing, and a value of the host's own that matches it
#   is held until the host's process input brings the same. A host whose copy was told a value (a
#   restart, an edit) since it last set a parameter hears of the value it sets next, in case that
#   one was on its way while the copy took the told one.
# - Every edit the wrapper sends of its own comes inside a gesture.
# - A value a host sends back within the parameter's own rounding of the current one leaves the
#   stored value as it is. A continuous value the host sets is the host's own; a stepped value it
#   leaves between steps plays, and is held, as its step, and the host hears of it by one edit
#   (not Ardour, which sets its lanes' values through the same call).
# - Nothing reaches the host's component handler from a thread the host does not call on (on Linux
#   the wrapper runs a message thread of its own until a host loop is given), nor after the
#   controller is terminated. A restart that must wait for the host's thread is kept without
#   polling until a host loop arrives: the factory's or initialize context's, the component
#   handler's, or an editor's.
# - Closing one editor erased every registration of a run loop shared by several editors.
# - A state whose wrapper trailer is damaged is refused instead of read outside its bounds.

set(LANTERN_MENDED_JUCE_VERSION 7.0.5)

function(lantern_mend text_var anchor replacement)
    string(FIND "${${text_var}}" "${anchor}" first)
    string(FIND "${${text_var}}" "${anchor}" last REVERSE)
    if(first EQUAL -1)
        message(FATAL_ERROR "A VST3 wrapper mend does not apply: this text is not in the wrapper:\n${anchor}")
    endif()
    if(NOT first EQUAL last)
        message(FATAL_ERROR "A VST3 wrapper mend does not apply: this text is in the wrapper more than once:\n${anchor}")
    endif()
    string(REPLACE "${anchor}" "${replacement}" mended "${${text_var}}")
    set(${text_var} "${mended}" PARENT_SCOPE)
endfunction()

# Inserts a line after the anchor, keeping the anchor.
function(lantern_mend_after text_var anchor insertion)
    lantern_mend(${text_var} "${anchor}" "${anchor}\n${insertion}")
    set(${text_var} "${${text_var}}" PARENT_SCOPE)
endfunction()

function(lantern_check_juce_version modules_dir)
    file(STRINGS "${modules_dir}/juce_core/system/juce_StandardHeader.h" lines
         REGEX "^#define JUCE_(MAJOR|MINOR)_VERSION|^#define JUCE_BUILDNUMBER")
    set(parts "")
    foreach(line IN LISTS lines)
        string(REGEX MATCH "[0-9]+$" number "${line}")
        list(APPEND parts "${number}")
    endforeach()
    list(JOIN parts "." version)
    if(NOT version VERSION_EQUAL LANTERN_MENDED_JUCE_VERSION)
        message(FATAL_ERROR "The VST3 wrapper mends were written for JUCE ${LANTERN_MENDED_JUCE_VERSION}; "
                            "this JUCE is ${version}. Read the mends against its wrapper again.")
    endif()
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
    get_filename_component(modules_dir "${client_dir}" DIRECTORY)
    lantern_check_juce_version("${modules_dir}")
    set(original "${client_dir}/VST3/juce_VST3_Wrapper.cpp")
    file(READ "${original}" text)

    lantern_mend_after(text [=[#include <juce_audio_processors/format_types/juce_VST3Common.h>]=]
        [=[#include "plugin/vst3/ControllerAnswers.h"]=])

    # A host's echo of the current value moves nothing.
    lantern_mend(text [=[    if (param.getValue() == newValue)
        return;]=]
        [=[    if (::isHostEcho (param, newValue))
        return;]=])

    # Run loops: one erase per removed editor, a loop given other than by a frame, and a kept
    # restart looked at again once a loop is there.
    lantern_mend(text [=[refreshAttachedEventLoop ([this, runLoop] { hostRunLoops.erase (runLoop); });]=]
        [=[refreshAttachedEventLoop ([this, runLoop] { lantern::vst3::eraseOne (hostRunLoops, runLoop); });]=])
    lantern_mend(text [=[    void unregisterHandlerForFrame (IPlugFrame* plugFrame)
    {]=]
        [=[#include "plugin/vst3/EventHandlerMembers.h"
    void unregisterHandlerForFrame (IPlugFrame* plugFrame)
    {]=])
    lantern_mend_after(text [=[            refreshAttachedEventLoop ([this, runLoop] { hostRunLoops.insert (runLoop); });
            updateCurrentMessageThread();]=]
        [=[            lantern::vst3::DeferredRestart::hostLoopArrived();]=])

    # What each process call reported to the host, for the late forwards of it.
    lantern_mend_after(text [=[    Vst::ParamID getProgramParamID()         const noexcept { return programParamID; }]=]
        [=[    lantern::vst3::HostValues hostValues;]=])
    lantern_mend_after(text [=[        cachedParamValues = CachedParamValues { { vstParamIDs.begin(), vstParamIDs.end() } };]=]
        [=[        hostValues.resize (vstParamIDs);]=])
    lantern_mend_after(text [=[    void forAllChangedParameters (Callback&& callback)
    {]=]
        [=[        hostValues.beginReports();]=])
    lantern_mend(text [=[            callback (cachedParamValues.getParamID (index), value);]=]
        [=[            callback (cachedParamValues.getParamID (index), hostValues.report (index, getParamForVSTParamID (cachedParamValues.getParamID (index)), value));]=])

    # What the host's process input brings: a value withheld as a late forward, or the replay of an
    # edit that a newer value replaced.
    lantern_mend(text [=[                    if (auto* param = comPluginInstance->getParamForVSTParamID (vstParamID))
                        setValueAndNotifyIfChanged (*param, (float) change->value);]=]
        [=[                    if (auto* param = comPluginInstance->getParamForVSTParamID (vstParamID))
                        setValueAndNotifyIfChanged (*param, lantern::vst3::takeHostInput (*comPluginInstance, vstParamID, change->value));]=])

    # The controller: its host answers, where the host calls it.
    lantern_mend(text [=[    tresult PLUGIN_API initialize (FUnknown* context) override
    {]=]
        [=[    tresult PLUGIN_API initialize (FUnknown* context) override
    {
        lanternAnswers.initialise (context);]=])
    lantern_mend(text [=[        audioProcessor = nullptr;

        return EditController::terminate();]=]
        [=[        audioProcessor = nullptr;
        lanternAnswers.terminate();

        return EditController::terminate();]=])
    lantern_mend_after(text [=[                if (! owner.vst3IsPlaying)
                    setValueAndNotifyIfChanged (param, (float) v);
]=]
        [=[                valueNormalized = lantern::vst3::holdOnStep (param, info.stepCount, v);]=])
    lantern_mend(text [=[            if (programValue != owner.getCurrentProgram())
                owner.setCurrentProgram (programValue);]=]
        [=[            if (programValue != owner.getCurrentProgram())
                owner.setCurrentProgram (programValue);

            v = lantern::vst3::holdOnProgramStep (v, programValue, info.stepCount);]=])
    lantern_mend(text [=[        assertHostMessageThread();

        if (auto* pluginInstance = getPluginInstance())
        {
            for (auto vstParamId : audioProcessor->getParamIDs())]=]
        [=[        assertHostMessageThread();
        lanternAnswers.beginHostState();

        if (auto* pluginInstance = getPluginInstance())
        {
            for (auto vstParamId : audioProcessor->getParamIDs())]=])
    lantern_mend(text [=[        if (auto* handler = getComponentHandler())
            handler->restartComponent (Vst::kParamValuesChanged);

        return Vst::EditController::setComponentState (stream);
    }]=]
        [=[        lanternAnswers.answerHostState();

        // The controller now holds the state's values: a host that re-reads every value when this
        // succeeds (Ardour) takes them over the values it set before the state.
        Vst::EditController::setComponentState (stream);
        return kResultOk;
    }

    // Every value the host sets, and what it reads, passes the controller's answers.
    tresult PLUGIN_API setParamNormalized (Vst::ParamID tag, Vst::ParamValue value) override  { return lanternAnswers.setParamNormalized (tag, value); }
    Vst::ParamValue PLUGIN_API getParamNormalized (Vst::ParamID tag) override                { return lanternAnswers.getParamNormalized (tag); }
    tresult PLUGIN_API setComponentHandler (Vst::IComponentHandler* handler) override         { return lanternAnswers.setComponentHandler (handler); }

private:
    friend class lantern::vst3::ControllerAnswers<JuceVST3EditController>;
   #if JUCE_LINUX || JUCE_BSD
    lantern::vst3::ContextRunLoop<EventHandler> lanternContextRunLoop;
   #endif
    lantern::vst3::ControllerAnswers<JuceVST3EditController> lanternAnswers { *this };

public:]=])
    lantern_mend(text [=[    void beginGesture (Vst::ParamID vstParamId)
    {
        if (! inSetState && MessageManager::getInstance()->isThisTheMessageThread())]=]
        [=[    void beginGesture (Vst::ParamID vstParamId)
    {
        if (lanternAnswers.mayTellHostOfEdits())]=])
    lantern_mend(text [=[    void endGesture (Vst::ParamID vstParamId)
    {
        if (! inSetState && MessageManager::getInstance()->isThisTheMessageThread())]=]
        [=[    void endGesture (Vst::ParamID vstParamId)
    {
        if (lanternAnswers.mayTellHostOfEdits())]=])
    lantern_mend(text [=[        if (inParameterChangedCallback || inSetState)
            return;

        if (MessageManager::getInstance()->isThisTheMessageThread())]=]
        [=[        if (inParameterChangedCallback || inSetState || lanternAnswers.takeProgramValue (parameterIndex, vstParamId, newValue))
            return;

        if (lantern::vst3::isOnHostMessageThread())]=])
    lantern_mend_after(text [=[    void audioProcessorChanged (AudioProcessor*, const ChangeDetails& details) override
    {]=]
        [=[        if (lanternAnswers.holdForProgramCall())
            return;
]=])
    lantern_mend_after(text [=[    void restartComponentOnMessageThread (int32 flags) override
    {]=]
        [=[        if (! lanternAnswers.mayRestartHere (flags))
            return;
]=])

    # The wrapper's trailer at the end of a state.
    lantern_mend(text [=[                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);]=]
        [=[                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);

                if (! lantern::vst3::trailerFits (size, privateDataSize, jucePrivDataIdentifierSize))
                    return;

                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);]=])
    lantern_mend(text [=[            if (comPluginInstance->getBypassParameter() != nullptr)
            {
                auto privateData = ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));]=]
        [=[            if (comPluginInstance->getBypassParameter() != nullptr
                && lantern::vst3::isWrittenPrivateBlock (data, sizeInBytes, kJucePrivateDataIdentifier))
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
