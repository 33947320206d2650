#include "RawVst3Host.h"

#include "tests/clap/X11ParentWindow.h"

#include <juce_core/system/juce_TargetPlatform.h>
#include <juce_core/system/juce_CompilerWarnings.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace lantern::vst3_test
{
using namespace Steinberg;

namespace
{
// Reference counting is left to the instance that owns these objects: the plug-in may add and
// release references, but the objects live as long as the host.
#define LANTERN_STATIC_REFS                                  \
    uint32 PLUGIN_API addRef() override { return 1000; }    \
    uint32 PLUGIN_API release() override { return 1000; }

struct HostApplication final : Vst::IHostApplication
{
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, Vst::IHostApplication::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *obj = this;
            return kResultOk;
        }

        if (runLoop != nullptr && FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
        {
            *obj = runLoop;
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    LANTERN_STATIC_REFS

    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const std::u16string text = restartTakesItsLock ? u"Ardour" : u"Lantern raw test host";
        std::memcpy (name, text.c_str(), (text.size() + 1) * sizeof (char16));
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kNotImplemented;
    }

    // Offered to plug-ins through the context when the host runs its loop without an editor too.
    Linux::IRunLoop* runLoop = nullptr;
    bool restartTakesItsLock = false;
};

struct RunLoop final : Linux::IRunLoop
{
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *obj = this;
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    LANTERN_STATIC_REFS

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        handlers.emplace_back (handler, fd);
        return kResultOk;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [handler] (const auto& h) { return h.first == handler; }),
                        handlers.end());
        return kResultOk;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        timers.push_back (handler);
        return kResultOk;
    }

    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        timers.erase (std::remove (timers.begin(), timers.end(), handler), timers.end());
        return kResultOk;
    }

    void pumpOnce()
    {
        std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> ready;
        std::vector<Linux::ITimerHandler*> dueTimers;

        {
            const std::lock_guard<std::mutex> lock (mutex);
            std::vector<pollfd> fds;

            for (const auto& h : handlers)
                fds.push_back ({ h.second, POLLIN, 0 });

            if (! fds.empty() && poll (fds.data(), (nfds_t) fds.size(), 5) > 0)
                for (size_t i = 0; i < fds.size(); ++i)
                    if ((fds[i].revents & POLLIN) != 0)
                        ready.push_back (handlers[i]);

            dueTimers = timers;
        }

        if (handlers.empty())
            std::this_thread::sleep_for (std::chrono::milliseconds (5));

        for (const auto& h : ready)
            h.first->onFDIsSet (h.second);

        for (auto* timer : dueTimers)
            timer->onTimer();
    }

    int handlerCount()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return (int) handlers.size();
    }

    std::mutex mutex;
    std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> handlers;
    std::vector<Linux::ITimerHandler*> timers;
};

struct PlugFrame final : IPlugFrame
{
    explicit PlugFrame (RunLoop& loop) : runLoop (loop) {}

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *obj = static_cast<IPlugFrame*> (this);
            return kResultOk;
        }

        if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
        {
            *obj = &runLoop;
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    LANTERN_STATIC_REFS

    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
    {
        return view != nullptr && newSize != nullptr ? view->onSize (newSize) : kInvalidArgument;
    }

    RunLoop& runLoop;
};

// The handler checks every call against the host's lock: a call on the thread that holds it would
// deadlock a real host, and a call that cannot get it means its caller waits for another thread.
struct ComponentHandler final : Vst::IComponentHandler
{
    ComponentHandler (RawVst3Host::HandlerLog& l, RawVst3Host::HostLock& h, std::thread::id main, Linux::IRunLoop* loop,
                      bool restartLocks)
        : log (l), hostLock (h), mainThread (main), runLoop (loop), restartTakesItsLock (restartLocks) {}

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, Vst::IComponentHandler::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *obj = this;
            return kResultOk;
        }

        if (runLoop != nullptr && FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
        {
            *obj = runLoop;
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    LANTERN_STATIC_REFS

    bool enterHost()
    {
        if (std::this_thread::get_id() != mainThread && hostLock.holder.load() != std::this_thread::get_id())
            ++log.foreignThreadCalls;

        if (hostLock.holder.load() == std::this_thread::get_id())
        {
            ++log.reentries;
            return false;
        }

        // After one stall the host is known to be stuck: later calls count without waiting again.
        if (log.stalls.load() > 0 || ! hostLock.mutex.try_lock_for (std::chrono::seconds (20)))
        {
            ++log.stalls;
            return false;
        }

        hostLock.mutex.unlock();
        return true;
    }

    tresult PLUGIN_API beginEdit (Vst::ParamID) override { enterHost(); return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { enterHost(); return kResultOk; }

    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override
    {
        enterHost();
        ++log.edits;
        return kResultOk;
    }

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        const auto isAnswer = ! restartTakesItsLock && std::this_thread::get_id() == mainThread
                              && hostLock.holder.load() == mainThread;

        if (isAnswer)
            ++log.answersInsideCall;

        if (isAnswer || enterHost())
        {
            ++log.restarts;

            if ((flags & Vst::kParamValuesChanged) != 0)
                ++log.valueRestarts;
        }

        return kResultOk;
    }

    RawVst3Host::HandlerLog& log;
    RawVst3Host::HostLock& hostLock;
    std::thread::id mainThread;
    Linux::IRunLoop* runLoop;
    bool restartTakesItsLock;
};

template <typename Interface>
Interface* queryFrom (FUnknown* object)
{
    void* result = nullptr;

    if (object != nullptr && object->queryInterface (Interface::iid, &result) == kResultOk)
        return static_cast<Interface*> (result);

    return nullptr;
}
} // namespace

//==============================================================================
struct RawVst3Host::Impl
{
    void* library = nullptr;
    IPluginFactory* factory = nullptr;
    HostApplication application;
    RunLoop runLoop;
    std::thread::id mainThread;
    RunLoopOffer offer = RunLoopOffer::editorsOnly;
};

struct RawVst3Host::Instance::Impl
{
    RawVst3Host::Impl& host;
    std::unique_ptr<ComponentHandler> handler;
    RawVst3Host::HostLock& hostLock;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    std::map<Vst::ParamID, Vst::ParameterInfo> parameters;
    Vst::ParamID programId = Vst::kNoParamId;
    int programs = 0;

    std::unique_ptr<PlugFrame> frame;
    std::unique_ptr<clap_test::X11ParentWindow> window;
    IPlugView* view = nullptr;
    bool terminated = false;
};

RawVst3Host::RawVst3Host (const std::string& bundlePath, RunLoopOffer offer, bool restartTakesItsLock)
    : impl (std::make_unique<Impl>())
{
    impl->mainThread = mainThread;
    impl->offer = offer;
    impl->application.restartTakesItsLock = restartTakesItsLock;

    if (offer == RunLoopOffer::context)
        impl->application.runLoop = &impl->runLoop;

    const auto module = bundlePath + "/Contents/x86_64-linux/Lantern.so";
    impl->library = dlopen (module.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (impl->library == nullptr)
        return;

    using EntryFn = bool (*) (void*);
    using FactoryFn = IPluginFactory* (*)();

    if (auto entry = reinterpret_cast<EntryFn> (dlsym (impl->library, "ModuleEntry")))
        entry (impl->library);

    if (auto getFactory = reinterpret_cast<FactoryFn> (dlsym (impl->library, "GetPluginFactory")))
        impl->factory = getFactory();
}

RawVst3Host::~RawVst3Host()
{
    if (impl->factory != nullptr)
        impl->factory->release();

    if (impl->library != nullptr)
    {
        using ExitFn = bool (*)();

        if (auto exitModule = reinterpret_cast<ExitFn> (dlsym (impl->library, "ModuleExit")))
            exitModule();

        dlclose (impl->library);
    }
}

bool RawVst3Host::isLoaded() const noexcept { return impl->factory != nullptr; }
void RawVst3Host::pumpOnce() { impl->runLoop.pumpOnce(); }
int RawVst3Host::registeredHandlerCount() const { return impl->runLoop.handlerCount(); }

std::unique_ptr<RawVst3Host::Instance> RawVst3Host::createInstance (HandlerLog& log, HostLock& lock)
{
    if (impl->factory == nullptr)
        return {};

    auto state = std::make_unique<Instance::Impl> (Instance::Impl { *impl, {}, lock });
    state->handler = std::make_unique<ComponentHandler> (log, lock, mainThread,
                                                         impl->offer == RunLoopOffer::componentHandler ? &impl->runLoop : nullptr,
                                                         impl->application.restartTakesItsLock);

    for (int32 i = 0; i < impl->factory->countClasses(); ++i)
    {
        PClassInfo info;

        if (impl->factory->getClassInfo (i, &info) != kResultOk || std::strcmp (info.category, kVstAudioEffectClass) != 0)
            continue;

        void* object = nullptr;

        if (impl->factory->createInstance (info.cid, Vst::IComponent::iid, &object) == kResultOk)
            state->component = static_cast<Vst::IComponent*> (object);

        break;
    }

    if (state->component == nullptr || state->component->initialize (&impl->application) != kResultOk)
        return {};

    TUID controllerId;
    void* object = nullptr;

    if (state->component->getControllerClassId (controllerId) == kResultOk
        && impl->factory->createInstance (controllerId, Vst::IEditController::iid, &object) == kResultOk)
        state->controller = static_cast<Vst::IEditController*> (object);

    if (state->controller == nullptr || state->controller->initialize (&impl->application) != kResultOk)
        return {};

    state->componentPoint = queryFrom<Vst::IConnectionPoint> (state->component);
    state->controllerPoint = queryFrom<Vst::IConnectionPoint> (state->controller);

    if (state->componentPoint != nullptr && state->controllerPoint != nullptr)
    {
        state->componentPoint->connect (state->controllerPoint);
        state->controllerPoint->connect (state->componentPoint);
    }

    state->controller->setComponentHandler (state->handler.get());

    for (int32 i = 0; i < state->controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};

        if (state->controller->getParameterInfo (i, info) != kResultOk)
            continue;

        state->parameters[info.id] = info;

        if ((info.flags & Vst::ParameterInfo::kIsProgramChange) != 0)
        {
            state->programId = info.id;
            state->programs = info.stepCount + 1;
        }
    }

    return std::make_unique<Instance> (std::move (state));
}

//==============================================================================
RawVst3Host::Instance::Instance (std::unique_ptr<Impl> s) : impl (std::move (s)) {}

RawVst3Host::Instance::~Instance()
{
    terminate();
}

void RawVst3Host::Instance::terminate()
{
    if (impl->terminated)
        return;

    impl->terminated = true;
    closeEditor();

    if (impl->componentPoint != nullptr && impl->controllerPoint != nullptr)
    {
        impl->componentPoint->disconnect (impl->controllerPoint);
        impl->controllerPoint->disconnect (impl->componentPoint);
        impl->componentPoint->release();
        impl->controllerPoint->release();
    }

    if (impl->controller != nullptr)
    {
        impl->controller->setComponentHandler (nullptr);
        impl->controller->terminate();
        impl->controller->release();
    }

    if (impl->component != nullptr)
    {
        impl->component->terminate();
        impl->component->release();
    }
}

std::vector<unsigned int> RawVst3Host::Instance::parameterIds() const
{
    std::vector<unsigned int> ids;

    for (const auto& p : impl->parameters)
        if ((p.second.flags & (Vst::ParameterInfo::kIsProgramChange | Vst::ParameterInfo::kIsBypass)) == 0
            && (p.second.flags & Vst::ParameterInfo::kCanAutomate) != 0)
            ids.push_back (p.first);

    return ids;
}

unsigned int RawVst3Host::Instance::programParameterId() const { return impl->programId; }
int RawVst3Host::Instance::programCount() const { return impl->programs; }

int RawVst3Host::Instance::stepCount (unsigned int id) const
{
    const auto found = impl->parameters.find (id);
    return found != impl->parameters.end() ? (int) found->second.stepCount : 0;
}

double RawVst3Host::Instance::getNormalized (unsigned int id) const
{
    return impl->controller->getParamNormalized (id);
}

void RawVst3Host::Instance::setNormalizedHoldingLock (unsigned int id, double value)
{
    auto& lock = impl->hostLock;
    lock.mutex.lock();
    lock.holder = std::this_thread::get_id();
    impl->controller->setParamNormalized (id, value);
    lock.holder = std::thread::id {};
    lock.mutex.unlock();
}

std::vector<char> RawVst3Host::Instance::saveState()
{
    MemoryStream stream;

    if (impl->component->getState (&stream) != kResultOk)
        return {};

    return { stream.getData(), stream.getData() + stream.getSize() };
}

bool RawVst3Host::Instance::loadState (const std::vector<char>& state)
{
    auto& lock = impl->hostLock;
    const std::lock_guard<std::timed_mutex> held (lock.mutex);
    lock.holder = std::this_thread::get_id();
    struct Release { std::atomic<std::thread::id>& holder; ~Release() { holder = std::thread::id {}; } } release { lock.holder };

    MemoryStream component;
    int32 written = 0;
    component.write (const_cast<char*> (state.data()), (int32) state.size(), &written);
    component.seek (0, IBStream::kIBSeekSet, nullptr);

    if (impl->component->setState (&component) != kResultOk)
        return false;

    component.seek (0, IBStream::kIBSeekSet, nullptr);
    const auto result = impl->controller->setComponentState (&component);
    return result == kResultOk || result == kNotImplemented;
}

bool RawVst3Host::Instance::openEditor()
{
    if (impl->view != nullptr)
        return true;

    impl->view = impl->controller->createView (Vst::ViewType::kEditor);

    if (impl->view == nullptr)
        return false;

    ViewRect size;
    impl->view->getSize (&size);
    impl->window = std::make_unique<clap_test::X11ParentWindow> (std::max (size.getWidth(), 1), std::max (size.getHeight(), 1));
    impl->frame = std::make_unique<PlugFrame> (impl->host.runLoop);
    impl->view->setFrame (impl->frame.get());

    if (! impl->window->isOpen()
        || impl->view->attached (reinterpret_cast<void*> (impl->window->id()), kPlatformTypeX11EmbedWindowID) != kResultOk)
    {
        closeEditor();
        return false;
    }

    return true;
}

void RawVst3Host::Instance::closeEditor()
{
    if (impl->view == nullptr)
        return;

    impl->view->removed();
    impl->view->setFrame (nullptr);
    impl->view->release();
    impl->view = nullptr;
    impl->frame.reset();
    impl->window.reset();
}
} // namespace lantern::vst3_test
