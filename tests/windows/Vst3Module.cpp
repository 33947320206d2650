// Loads the VST3 module file and drives its audio component through the VST3 interfaces alone,
// as a host does; the controller is made, and connected to the component, only for the editor or
// when a test asks for it.

#include "PluginModules.h"

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <public.sdk/source/common/memorystream.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace Steinberg
{
// Gives these two interface ids their definition in this file; PlugFrame's queryInterface compares
// against IPlugFrame::iid.
DEF_CLASS_IID (IPlugView)
DEF_CLASS_IID (IPlugFrame)
} // namespace Steinberg

namespace lantern::windows_test
{
namespace
{
using namespace Steinberg;
using namespace Steinberg::Vst;

// Objects below live on the test's stack or in its instances: reference counts are not theirs
// to end.
template <typename Interface>
class HostObject : public Interface
{
public:
    // Answers only for FUnknown and the one interface the object implements, handing out the
    // pointer without counting a reference; any other id gets nullptr and kNoInterface.
    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, Interface::iid))
        {
            *object = static_cast<Interface*> (this);
            return kResultOk;
        }

        *object = nullptr;
        return kNoInterface;
    }

    // Both counts stay at 1 and nothing is ever deleted, so however often the plug-in releases
    // these objects, they end only with the stack frame, global or instance that holds them.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// The host the plug-in is initialised with: it has a name but makes no objects.
class HostApplication final : public HostObject<IHostApplication>
{
public:
    tresult PLUGIN_API getName (String128 name) override
    {
        // The array holds the terminating zero, and copying the whole array ends the name with it;
        // the 18 characters fit in String128.
        const char16 text[] = STR16 ("Lantern test host");
        std::copy (std::begin (text), std::end (text), name);
        return kResultOk;
    }

    // A plug-in that asks the host to create an object, such as a message, gets nullptr and
    // kNotImplemented.
    tresult PLUGIN_API createInstance (TUID, TUID, void** object) override
    {
        *object = nullptr;
        return kNotImplemented;
    }
};

// Events are kept in a plain vector; renderNote fills it with at most one note-on per block.
class EventList final : public HostObject<IEventList>
{
public:
    int32 PLUGIN_API getEventCount() override { return (int32) events.size(); }

    tresult PLUGIN_API getEvent (int32 index, Event& e) override
    {
        // An index outside 0 to count − 1 gives kInvalidArgument and leaves `e` untouched.
        if (index < 0 || index >= getEventCount())
            return kInvalidArgument;

        e = events[(std::size_t) index];
        return kResultOk;
    }

    tresult PLUGIN_API addEvent (Event& e) override
    {
        events.push_back (e);
        return kResultOk;
    }

    std::vector<Event> events;
};

// One host application for every instance and module in the process; its fixed reference count
// lets the plug-in keep it for as long as it likes.
HostApplication hostApplication;

// The host's frame around an editor: a resize the editor asks for is granted at once.
class PlugFrame final : public HostObject<IPlugFrame>
{
public:
    // Returns whatever the view's own onSize returns for the requested rectangle; a null view or
    // size gives kInvalidArgument.
    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
    {
        return view != nullptr && newSize != nullptr ? view->onSize (newSize) : kInvalidArgument;
    }
};

// The host's component handler, which records what the plug-in asks of it, on which thread, and
// whether from inside one of the host's calls.
class ComponentHandler final : public HostObject<IComponentHandler>
{
public:
    // Edits are only recorded; the host acts on none of them.
    tresult PLUGIN_API beginEdit (ParamID) override { return note(); }
    tresult PLUGIN_API performEdit (ParamID, ParamValue) override { return note(); }
    tresult PLUGIN_API endEdit (ParamID) override { return note(); }

    // Counts every restart and, separately, those with kParamValuesChanged. For example, a restart
    // made on the host thread from inside setNormalized counts as an answer and not as a call back
    // into the host; the same restart made later from a timer on that thread is counted by note(),
    // which finds no host call.
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        ++log.restarts;

        if ((flags & kParamValuesChanged) != 0)
            ++log.valueRestarts;

        if (inHostCall && GetCurrentThreadId() == hostThread)
        {
            ++log.answersInsideCall;
            return kResultOk;
        }

        return note();
    }

    Vst3Controller::HandlerLog log;
    // Taken when the handler is constructed, that is on the thread that makes the Vst3Instance.
    const DWORD hostThread = GetCurrentThreadId();
    // Set and restored only by HostCall.
    bool inHostCall = false;

private:
    // A call can count both as inside a host call and as off the host thread.
    tresult note()
    {
        if (inHostCall)
            ++log.insideHostCalls;

        if (GetCurrentThreadId() != hostThread)
            ++log.offHostThread;

        return kResultOk;
    }
};

// nullptr for a null object or a failed query; a pointer it returns carries the reference the
// query added, which the caller releases.
template <typename Interface>
Interface* queryFrom (FUnknown* object)
{
    void* result = nullptr;
    return object != nullptr && object->queryInterface (Interface::iid, &result) == kResultOk ? static_cast<Interface*> (result) : nullptr;
}

class Vst3Instance final : public Instance,
                           public Vst3Controller
{
public:
    // The component is initialised before anything else is asked of it. Without IAudioProcessor,
    // processor stays null, valid() is false and Vst3Module::create drops the instance again.
    Vst3Instance (IPluginFactory& f, IComponent* c) : factory (f), component (c)
    {
        component->initialize (&hostApplication);
        component->queryInterface (IAudioProcessor::iid, reinterpret_cast<void**> (&processor));
    }

    // Undoes construction in reverse: the editor belongs to the controller and goes first,
    // processing stops before the component is terminated, and the connections are cut before
    // either side is terminated.
    ~Vst3Instance() override
    {
        closeEditor();
        stop();

        // Disconnects only under the same condition makeController connected under.
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }

        // A point is released even when its counterpart was missing and nothing was connected.
        for (auto* point : { componentPoint, controllerPoint })
            if (point != nullptr)
                point->release();

        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }

        if (processor != nullptr)
            processor->release();

        component->terminate();
        component->release();
    }

    // Refuses a second editor while one is open, and makes the controller on demand. The frame is
    // set before attached, so that a resize the view asks for while attaching goes through
    // PlugFrame.
    bool openEditor (void* parent, int& width, int& height) override
    {
        if (view != nullptr || ! makeController())
            return false;

        view = controller->createView (ViewType::kEditor);

        if (view == nullptr)
            return false;

        ViewRect size;
        view->setFrame (&frame);

        // On any failure the view is closed and released; width and height are written only on
        // success.
        if (view->isPlatformTypeSupported (kPlatformTypeHWND) != kResultTrue || view->getSize (&size) != kResultOk
            || view->attached (parent, kPlatformTypeHWND) != kResultOk)
        {
            closeEditor();
            return false;
        }

        width = size.getWidth();
        height = size.getHeight();
        return true;
    }

    // Does nothing when no view is open, so the destructor can call it whatever happened before.
    void closeEditor() override
    {
        if (view == nullptr)
            return;

        view->removed();
        view->setFrame (nullptr);
        view->release();
        view = nullptr;
    }

    // Only the audio processor is required; the controller is made later, if at all.
    bool valid() const { return processor != nullptr; }

    // The controller, as a host makes it: from the class the component names, initialised,
    // connected to the component both ways, and given the host's component handler.
    bool makeController()
    {
        // Making it is done once; later calls return at once.
        if (controller != nullptr)
            return true;

        // Marks all of the controller's setup as one of the host's calls.
        const HostCall call { handler };
        TUID controllerClass {};
        void* object = nullptr;

        // The controller class comes from the component and is made from the same factory.
        if (component->getControllerClassId (controllerClass) != kResultOk
            || factory.createInstance (controllerClass, IEditController::iid, &object) != kResultOk || object == nullptr)
            return false;

        controller = static_cast<IEditController*> (object);

        if (controller->initialize (&hostApplication) != kResultOk)
            return false;

        // Each side is connected to the other only when both offer IConnectionPoint; a point found
        // on one side alone is still kept, for the destructor to release.
        componentPoint = queryFrom<IConnectionPoint> (component);
        controllerPoint = queryFrom<IConnectionPoint> (controller);

        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }

        // Set last, so the handler logs nothing the controller does while it is initialised and
        // connected.
        controller->setComponentHandler (&handler);
        return true;
    }

    // Reached only through vst3Controller, which has made the controller first.
    std::vector<std::uint32_t> parameterIds() override
    {
        const HostCall call { handler };
        std::vector<std::uint32_t> ids;

        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            ParameterInfo info {};

            if (controller->getParameterInfo (i, info) == kResultOk
                && (info.flags & (ParameterInfo::kIsProgramChange | ParameterInfo::kIsBypass)) == 0)
                ids.push_back (info.id);
        }

        return ids;
    }

    std::uint32_t programParameterId() override { return programParameter().id; }
    // With stepCount 127 this gives 128 programs; with no program parameter, stepCount −1 gives 0
    // and the id is kNoParamId.
    int programCount() override { return programParameter().stepCount + 1; }

    // Inside a HostCall, so a restart the plug-in makes from within this call on this thread
    // counts as an answer.
    double getNormalized (std::uint32_t id) override
    {
        const HostCall call { handler };
        return controller->getParamNormalized (id);
    }

    void setNormalized (std::uint32_t id, double value) override
    {
        const HostCall call { handler };
        controller->setParamNormalized (id, value);
    }

    const HandlerLog& handlerLog() const override { return handler.log; }

    // Processes whole blocks of blockSize with the note held throughout and keeps the left
    // channel. For 48000 frames that is 94 blocks, 48128 samples, cut back to 48000.
    std::vector<float> renderNote (int key, std::uint32_t frames) override
    {
        start();

        // Only left is copied out; right is written by the plug-in and discarded.
        std::vector<float> left (blockSize), right (blockSize), rendered;
        std::vector<Sample32*> channels { left.data(), right.data() };
        AudioBusBuffers output {};
        output.numChannels = 2;
        output.channelBuffers32 = channels.data();

        // Any input bus a synth declares is fed silence.
        std::vector<float> silence (blockSize, 0.0f);
        // Both channels of every input bus point at the one silent buffer.
        std::vector<Sample32*> silentChannels { silence.data(), silence.data() };
        std::vector<AudioBusBuffers> inputs ((std::size_t) component->getBusCount (kAudio, kInput));

        for (auto& input : inputs)
        {
            input.numChannels = 2;
            input.channelBuffers32 = silentChannels.data();
        }

        // Tempo 120 is flagged valid; projectTimeSamples starts at 0 and grows by one block each
        // round.
        ProcessContext context {};
        context.sampleRate = sampleRate;
        context.tempo = 120.0;
        context.state = ProcessContext::kTempoValid;

        EventList events;

        for (std::uint32_t done = 0; done < frames; done += blockSize)
        {
            // Cleared each block, so the note-on is sent once, at offset 0 of the first block, and
            // no note-off ever follows.
            events.events.clear();

            if (done == 0)
            {
                Event on {};
                on.type = Event::kNoteOnEvent;
                on.noteOn.pitch = (int16) key;
                on.noteOn.velocity = 0.8f;
                on.noteOn.noteId = -1;
                events.events.push_back (on);
            }

            ProcessData data {};
            data.processMode = kRealtime;
            data.symbolicSampleSize = kSample32;
            data.numSamples = (int32) blockSize;
            data.numInputs = (int32) inputs.size();
            data.inputs = inputs.empty() ? nullptr : inputs.data();
            data.numOutputs = 1;
            data.outputs = &output;
            data.inputEvents = &events;
            data.processContext = &context;

            // A block that fails makes the whole render empty.
            if (processor->process (data) != kResultOk)
                return {};

            rendered.insert (rendered.end(), left.begin(), left.end());
            context.projectTimeSamples += blockSize;
        }

        stop();
        rendered.resize (frames);
        return rendered;
    }

    // Saves the component's state only; a failed getState gives an empty vector.
    std::vector<char> saveState() override
    {
        MemoryStream stream;

        if (component->getState (&stream) != kResultOk)
            return {};

        const auto* data = stream.getData();
        return { data, data + stream.getSize() };
    }

    // The stream takes a writable pointer, so it wraps a local copy rather than the caller's const
    // bytes; the copy is declared first and outlives the stream.
    bool loadState (const std::vector<char>& state) override
    {
        auto copy = state;
        MemoryStream stream (copy.data(), (TSize) copy.size());
        return component->setState (&stream) == kResultOk;
    }

private:
    // Marks the span of one of the host's calls into the plug-in.
    struct HostCall
    {
        explicit HostCall (ComponentHandler& h) : handler (h), outer (std::exchange (h.inHostCall, true)) {}
        ~HostCall() { handler.inHostCall = outer; }
        ComponentHandler& handler;
        const bool outer;
    };

    // The first parameter flagged as program change; with none, the id is kNoParamId and stepCount
    // −1.
    ParameterInfo programParameter()
    {
        const HostCall call { handler };

        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            ParameterInfo info {};

            if (controller->getParameterInfo (i, info) == kResultOk && (info.flags & ParameterInfo::kIsProgramChange) != 0)
                return info;
        }

        ParameterInfo none {};
        none.id = kNoParamId;
        none.stepCount = -1;
        return none;
    }

    // Only the first audio bus in each direction and the first event input are activated. Setup
    // comes before activation, and activation before processing; the flag lets renderNote call
    // this whatever state it finds.
    void start()
    {
        if (processing)
            return;

        for (int32 i = 0; i < component->getBusCount (kAudio, kOutput); ++i)
            component->activateBus (kAudio, kOutput, i, i == 0);

        for (int32 i = 0; i < component->getBusCount (kAudio, kInput); ++i)
            component->activateBus (kAudio, kInput, i, i == 0);

        if (component->getBusCount (kEvent, kInput) > 0)
            component->activateBus (kEvent, kInput, 0, true);

        ProcessSetup setup { kRealtime, kSample32, (int32) blockSize, sampleRate };
        processor->setupProcessing (setup);
        component->setActive (true);
        processor->setProcessing (true);
        processing = true;
    }

    // Stops in the reverse order of start.
    void stop()
    {
        if (! processing)
            return;

        processor->setProcessing (false);
        component->setActive (false);
        processing = false;
    }

    // Owned by the Vst3Module, which must outlive this instance.
    IPluginFactory& factory;
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    IConnectionPoint* componentPoint = nullptr;
    IConnectionPoint* controllerPoint = nullptr;
    // Frame and handler are handed to the plug-in by address; their fixed counts let them end with
    // the instance.
    PlugFrame frame;
    ComponentHandler handler;
    IPlugView* view = nullptr;
    bool processing = false;
};

class Vst3Module final : public Module
{
public:
    // The base Module, and with it error, is built before library, so the library can write its
    // failure there. Then the module is started, its factory taken and its classes searched.
    explicit Vst3Module (const std::string& file) : library (file, error)
    {
        if (! library.isLoaded())
            return;

        using InitDll = bool (*)();
        using GetFactory = IPluginFactory* (PLUGIN_API*)();
        // Stored before the checks, so the destructor calls ExitDll whenever the module exports
        // it.
        exitDll = library.symbol<InitDll> ("ExitDll");
        const auto initDll = library.symbol<InitDll> ("InitDll");
        const auto getFactory = library.symbol<GetFactory> ("GetPluginFactory");

        if (initDll == nullptr || exitDll == nullptr || getFactory == nullptr)
        {
            error = "InitDll, ExitDll or GetPluginFactory not exported";
            return;
        }

        // When InitDll returns false, factory stays null and getFactory is never called.
        if (! initDll() || (factory = getFactory()) == nullptr)
        {
            error = "the module did not start";
            return;
        }

        // Every class is scanned; with several audio module classes the last one found is used.
        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info {};

            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            {
                std::memcpy (componentClass, info.cid, sizeof (TUID));
                found = true;
            }
        }

        if (! found)
            error = "no audio module class";
    }

    // The library member is destroyed after this body, so ExitDll runs and the factory is released
    // before FreeLibrary.
    ~Vst3Module() override
    {
        if (factory != nullptr)
            factory->release();

        if (exitDll != nullptr)
            exitDll();
    }

    // nullptr when no class was found, when the factory cannot make the component, or when it has
    // no audio processor.
    std::unique_ptr<Instance> create() override
    {
        if (! found)
            return {};

        IComponent* component = nullptr;

        if (factory->createInstance (componentClass, IComponent::iid, reinterpret_cast<void**> (&component)) != kResultOk
            || component == nullptr)
            return {};

        auto instance = std::make_unique<Vst3Instance> (*factory, component);
        return instance->valid() ? std::move (instance) : nullptr;
    }

private:
    ModuleLibrary library;
    bool (*exitDll)() = nullptr;
    IPluginFactory* factory = nullptr;
    TUID componentClass {};
    bool found = false;
};
} // namespace

// dynamic_cast tells a VST3 instance from another format; the first request also makes its
// controller.
Vst3Controller* vst3Controller (Instance& instance)
{
    auto* vst3 = dynamic_cast<Vst3Instance*> (&instance);
    return vst3 != nullptr && vst3->makeController() ? vst3 : nullptr;
}

std::unique_ptr<Module> loadVst3 (const std::string& moduleFile)
{
    return std::make_unique<Vst3Module> (moduleFile);
}

// LoadLibraryW is given the path converted for Windows.
ModuleLibrary::ModuleLibrary (const std::string& file, std::string& error)
    : handle (LoadLibraryW (windowsPath (file).c_str()))
{
    if (handle == nullptr)
        error = "LoadLibrary failed for " + file;
}

ModuleLibrary::~ModuleLibrary()
{
    if (handle != nullptr)
        FreeLibrary (static_cast<HMODULE> (handle));
}

// nullptr when nothing is loaded or the name is not exported.
void* ModuleLibrary::find (const char* name) const
{
    return handle != nullptr ? reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (handle), name)) : nullptr;
}

// "/home/a/x.vst3" becomes "Z:\home\a\x.vst3"; a relative "build/x" becomes "build\x". Each byte
// becomes one wide character.
std::wstring windowsPath (const std::string& path)
{
    auto windows = (path.rfind ("/", 0) == 0 ? "Z:" : "") + path;
    std::replace (windows.begin(), windows.end(), '/', '\\');
    return { windows.begin(), windows.end() };
}
} // namespace lantern::windows_test
