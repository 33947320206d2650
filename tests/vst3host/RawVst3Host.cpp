/*
 * Loads a VST3 module by hand and plays the host's part for one or more plug-in instances, so
 * tests can watch how the plug-in calls back into its host. RawVst3Host opens the library, keeps
 * its factory and owns the run loop and the host-application objects; each Instance creates a
 * component and a controller, connects them, and gives the controller a ComponentHandler that logs
 * every callback against the shared HostLock. Instance::Impl keeps the host's copy of each value
 * and a queue of changes, which processBlock feeds to the processor on an audio thread. The Habits
 * chosen at construction decide where the run loop is offered, whether restarts take the lock, and
 * how copied values are forwarded back to the controller. Instances hold a reference into the
 * host's Impl, so every instance must be destroyed before its host.
 */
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
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <utility>

namespace lantern::vst3_test
{
using namespace Steinberg;

namespace
{
// Each of the host's objects answers for its interface and, where the host offers its run loop
// through it, for that loop. Reference counting is left to the instance that owns these objects:
// the plug-in may add and release references, but the objects live as long as the host.
template <typename Interface>
struct HostObject : Interface
{
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        // The interface and FUnknown both resolve to the same pointer; the run loop is answered
        // only when one was offered through this object.
        if (FUnknownPrivate::iidEqual (iid, Interface::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
            *obj = static_cast<Interface*> (this);
        else if (offeredRunLoop != nullptr && FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
            *obj = offeredRunLoop;
        else
            *obj = nullptr;

        // An unknown interface leaves obj null, so a caller that ignores the result still sees no
        // pointer.
        return *obj != nullptr ? kResultOk : kNoInterface;
    }

    // A fixed count that never reaches zero: the plug-in's releases never delete these objects,
    // whose lifetime is that of their owning member.
    uint32 PLUGIN_API addRef() override { return 1000; }
    uint32 PLUGIN_API release() override { return 1000; }

    Linux::IRunLoop* offeredRunLoop = nullptr;
};

struct HostApplication final : HostObject<Vst::IHostApplication>
{
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        // The name follows the restart habit, so a plug-in that reads the host name sees the name
        // that matches the lock behaviour being imitated.
        const std::u16string text = restartTakesItsLock ? u"Ardour" : u"Lantern raw test host";
        // Copies the terminator too; both names are far below the 128 units a String128 holds.
        std::memcpy (name, text.c_str(), (text.size() + 1) * sizeof (char16));
        return kResultOk;
    }

    // The host makes no objects for the plug-in, so anything it asks to create here comes back
    // null.
    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kNotImplemented;
    }

    // Set by the host's constructor from its Habits, for both the plug-in and the factory
    // application.
    bool restartTakesItsLock = false;
};

struct RunLoop final : HostObject<Linux::IRunLoop>
{
    // Handlers are kept by pointer with their descriptor; one handler may register several
    // descriptors, each polled as its own entry.
    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        handlers.emplace_back (handler, fd);
        return kResultOk;
    }

    // Removes every entry of that handler, whatever descriptors it registered.
    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [handler] (const auto& h) { return h.first == handler; }),
                        handlers.end());
        return kResultOk;
    }

    // The interval is ignored: every registered timer fires once on every pump.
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

    // Runs what is ready, waiting up to the bound for a descriptor; returns whether one was.
    bool pumpOnce (int waitMs = 5)
    {
        // Ready handlers and timers are collected under the lock and called after it is released,
        // so a callback may register or unregister without deadlocking on this non-recursive
        // mutex.
        std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> ready;
        std::vector<Linux::ITimerHandler*> dueTimers;

        {
            const std::lock_guard<std::mutex> lock (mutex);
            std::vector<pollfd> fds;

            for (const auto& h : handlers)
                fds.push_back ({ h.second, POLLIN, 0 });

            // With no descriptors poll is skipped; the sleep below then keeps the same pacing.
            if (! fds.empty() && poll (fds.data(), (nfds_t) fds.size(), waitMs) > 0)
                for (size_t i = 0; i < fds.size(); ++i)
                    if ((fds[i].revents & POLLIN) != 0)
                        ready.push_back (handlers[i]);

            // A copy, so a timer that unregisters itself during onTimer does not disturb this
            // loop.
            dueTimers = timers;
        }

        if (handlers.empty() && waitMs > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (waitMs));

        for (const auto& h : ready)
            h.first->onFDIsSet (h.second);

        for (auto* timer : dueTimers)
            timer->onTimer();

        // Only ready descriptors count, not timers: pumpPending stops at the first pass where no
        // descriptor was ready.
        return ! ready.empty();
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

struct PlugFrame final : HostObject<IPlugFrame>
{
    // Every editor frame offers the host's run loop, whatever the habit for the other objects.
    explicit PlugFrame (RunLoop& loop) { offeredRunLoop = &loop; }

    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
    {
        // The request is handed straight back to the view as its new size; the parent window keeps
        // its original size.
        return view != nullptr && newSize != nullptr ? view->onSize (newSize) : kInvalidArgument;
    }
};

// The handler checks every call against the host's lock: a call on the thread that holds it would
// deadlock a real host, and a call that cannot get it means its caller waits for another thread.
struct ComponentHandler final : HostObject<Vst::IComponentHandler>
{
    // The log and lock belong to the test and must outlive the handler; mainThread is the host's
    // thread, against which foreign calls are judged.
    ComponentHandler (RawVst3Host::HandlerLog& l, RawVst3Host::HostLock& h, std::thread::id main, Linux::IRunLoop* loop,
                      bool restartLocks)
        : log (l), hostLock (h), mainThread (main), restartTakesItsLock (restartLocks)
    {
        offeredRunLoop = loop;
    }

    bool enterHost()
    {
        // A call from the thread that holds the lock, such as the audio thread inside process, is
        // not counted as foreign.
        if (std::this_thread::get_id() != mainThread && hostLock.holder.load() != std::this_thread::get_id())
            ++log.foreignThreadCalls;

        // Reentry: the caller already holds the host's lock, for example inside
        // setNormalizedHoldingLock, loadState or a process call, so the lock is not tried.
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

        // The lock is only probed to show it can be had; the handler does its work without holding
        // it.
        hostLock.mutex.unlock();
        return true;
    }

    bool isInsideMainThreadCall() const
    {
        // True only while the main thread itself holds the lock, which is what
        // setNormalizedHoldingLock and loadState do when called from it.
        return std::this_thread::get_id() == mainThread && hostLock.holder.load() == mainThread;
    }

    // An edit and its gesture inside the host's own call on its main thread are an answer to what
    // it set there, which it takes without its lock.
    tresult PLUGIN_API beginEdit (Vst::ParamID id) override
    {
        // The result of the check is ignored: the gesture is logged whether or not the host could
        // be entered.
        if (! isInsideMainThreadCall())
            enterHost();

        log.recordGesture (id, true);
        return kResultOk;
    }

    tresult PLUGIN_API endEdit (Vst::ParamID id) override
    {
        if (! isInsideMainThreadCall())
            enterHost();

        log.recordGesture (id, false);
        return kResultOk;
    }

    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override
    {
        // An edit inside the host's main-thread call is counted as such instead of being checked;
        // it is still logged and passed to onEdit.
        if (isInsideMainThreadCall())
            ++log.editsInsideCall;
        else
            enterHost();

        ++log.edits;
        log.recordEdit (id, value);

        if (onEdit)
            onEdit (id, value);

        return kResultOk;
    }

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        // With restartTakesItsLock a restart inside the host's call is not an answer: enterHost
        // then finds the main thread holding the lock, counts a reentry and returns false, so the
        // restart and its values-changed work are skipped.
        const auto isAnswer = ! restartTakesItsLock && isInsideMainThreadCall();

        if (isAnswer)
            ++log.answersInsideCall;

        if (isAnswer || enterHost())
        {
            ++log.restarts;

            // Only the values-changed flag triggers the host's re-read; other flags are just
            // counted as restarts.
            if ((flags & Vst::kParamValuesChanged) != 0)
            {
                ++log.valueRestarts;

                if (onValuesChanged)
                    onValuesChanged();
            }
        }

        return kResultOk;
    }

    RawVst3Host::HandlerLog& log;
    RawVst3Host::HostLock& hostLock;
    std::thread::id mainThread;
    bool restartTakesItsLock;
    // What the host does with an edit, and with a values-changed restart, besides logging them.
    std::function<void (Vst::ParamID, Vst::ParamValue)> onEdit;
    std::function<void()> onValuesChanged;
};

struct ParamValueQueue final : HostObject<Vst::IParamValueQueue>
{
    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return (int32) points.size(); }

    // Out-of-range indexes, including any index on an empty queue, return kInvalidArgument and
    // leave the outputs untouched.
    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount())
            return kInvalidArgument;

        std::tie (sampleOffset, value) = points[(size_t) index];
        return kResultOk;
    }

    tresult PLUGIN_API addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index) override
    {
        // Points are appended unsorted and never merged; the returned index is the new point's
        // position.
        index = (int32) points.size();
        points.emplace_back (sampleOffset, value);
        return kResultOk;
    }

    Vst::ParamID id = Vst::kNoParamId;
    std::vector<std::pair<int32, Vst::ParamValue>> points;
};

// One block's changes, one queue per parameter. The queues are made before processing starts and
// reused from block to block.
struct ParameterChanges final : HostObject<Vst::IParameterChanges>
{
    // The capacity is fixed at creation: one queue per parameter the controller listed, each with
    // room for 8 points before it must allocate.
    explicit ParameterChanges (size_t capacity) : queues (capacity)
    {
        for (auto& queue : queues)
            queue.points.reserve (8);
    }

    int32 PLUGIN_API getParameterCount() override { return (int32) used; }

    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && (size_t) index < used ? &queues[(size_t) index] : nullptr;
    }

    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        // A second change for the same id reuses that parameter's queue, so one id has at most one
        // queue per block.
        for (size_t i = 0; i < used; ++i)
        {
            if (queues[i].id == id)
            {
                index = (int32) i;
                return &queues[i];
            }
        }

        // When every queue is taken the change is refused with null, and processBlock drops it.
        if (used == queues.size())
            return nullptr;

        index = (int32) used;
        auto& queue = queues[used++];
        queue.id = id;
        // A reused queue still holds last block's points, which are cleared here rather than in
        // clear().
        queue.points.clear();
        return &queue;
    }

    // Only the count is reset; each queue's points are cleared when addParameterData hands it out
    // again.
    void clear() { used = 0; }

    std::vector<ParamValueQueue> queues;
    size_t used = 0;
};

template <typename Interface>
Interface* queryFrom (FUnknown* object)
{
    void* result = nullptr;

    // A successful query hands over a counted reference, which the caller must release.
    if (object != nullptr && object->queryInterface (Interface::iid, &result) == kResultOk)
        return static_cast<Interface*> (result);

    return nullptr;
}

// A parameter a host shows as one of the plug-in's own: automatable, neither the program nor the
// bypass switch.
bool isShown (const Vst::ParameterInfo& info)
{
    // Example: an automatable parameter that is also flagged as bypass is excluded, as is any
    // parameter without kCanAutomate.
    return (info.flags & (Vst::ParameterInfo::kIsProgramChange | Vst::ParameterInfo::kIsBypass)) == 0
        && (info.flags & Vst::ParameterInfo::kCanAutomate) != 0;
}

// Only a factory that answers IPluginFactory3 gets a context; a null factory makes queryFrom
// return null and nothing happens.
void setFactoryContext (IPluginFactory* factory, FUnknown* context)
{
    if (auto* factory3 = queryFrom<IPluginFactory3> (factory))
    {
        factory3->setHostContext (context);
        factory3->release();
    }
}
} // namespace

//==============================================================================
struct RawVst3Host::Impl
{
    void* library = nullptr;
    IPluginFactory* factory = nullptr;
    // What the host gives each plug-in's initialize, and what it gives the factory.
    HostApplication application, factoryApplication;
    RunLoop runLoop;
    std::thread::id mainThread;
    // Copied from the constructor and read by every instance of this host.
    Habits habits;
};

struct RawVst3Host::Instance::Impl
{
    // The owning host's state, which must outlive this instance.
    RawVst3Host::Impl& host;
    std::unique_ptr<ComponentHandler> handler;
    // The test's lock, shared with the handler, which judges every callback by who holds it.
    RawVst3Host::HostLock& hostLock;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    // Every parameter the controller listed, keyed and so ordered by id, including program and
    // bypass.
    std::map<Vst::ParamID, Vst::ParameterInfo> parameters;
    Vst::ParamID programId = Vst::kNoParamId, bypassId = Vst::kNoParamId;
    // Number of programs, taken from the program-change parameter's step count; 0 when there is
    // none.
    int programs = 0;

    std::unique_ptr<PlugFrame> frame;
    std::unique_ptr<clap_test::X11ParentWindow> window;
    IPlugView* view = nullptr;
    bool terminated = false;

    // Processing, once the first process call starts it.
    Vst::IAudioProcessor* processor = nullptr;
    bool processing = false;
    std::vector<std::vector<float>> channels;
    std::vector<std::vector<float*>> channelPointers;
    std::vector<Vst::AudioBusBuffers> inputBuses, outputBuses;
    std::unique_ptr<ParameterChanges> inputChanges, outputChanges;

    // The host's copy of each parameter and the value it has still to forward to the controller;
    // the changes the host queued for the next process call.
    struct HostCopy
    {
        Vst::ParamValue shown = 0.0;
        // Set only when a value waits to be sent to the controller; readControl or flushForwards
        // clears it.
        std::optional<Vst::ParamValue> forward;
    };

    // Guards copies, queued, editsQueued and reportedChanges between the main thread, the audio
    // thread and handler callbacks.
    std::mutex hostSideMutex;
    std::map<Vst::ParamID, HostCopy> copies;

    // A value the host takes into its copy from an edit or its own set: a copy that is forwarded
    // sends it to the controller at the next read.
    void keep (Vst::ParamID id, Vst::ParamValue value)
    {
        // operator[] creates a copy for an id never seen, so an unknown id gains an entry.
        const std::lock_guard<std::mutex> lock (hostSideMutex);
        auto& copy = copies[id];
        copy.shown = value;

        // Only the fromItsCopy habit marks the value for forwarding; the other habits keep it as
        // shown only.
        if (host.habits.forwards == Forward::fromItsCopy)
            copy.forward = value;
    }

    // An edit: into the host's copy at once, and into the queue for the processor behind the
    // changes the host queued before it, as long as the edits of one block fit.
    void edit (Vst::ParamID id, Vst::ParamValue value)
    {
        // With Forward::never the host keeps no copy of edits and reads the controller directly
        // instead.
        if (host.habits.forwards != Forward::never)
            keep (id, value);

        const std::lock_guard<std::mutex> lock (hostSideMutex);

        // Only edits count against the capacity. Example: with 10 shown parameters the capacity is
        // 138, so the 139th edit in one block is kept in the copy but not queued for the
        // processor.
        if (host.habits.replaysEdits && editsQueued < editCapacity)
        {
            queued.emplace_back (id, value);
            ++editsQueued;
        }
    }

    // A values-changed restart: a host that queues forwards re-reads every value into its copy and
    // leaves the queue as it is.
    void rereadAll()
    {
        const std::lock_guard<std::mutex> lock (hostSideMutex);

        // Only ids already in the copy are re-read; the controller is called while the host-side
        // mutex is held.
        for (auto& [id, copy] : copies)
            copy.shown = controller->getParamNormalized (id);
    }

    // Parameter reports taken from the processor's output changes, one per parameter per block
    // that had points.
    int reportedChanges = 0;
    std::vector<std::pair<Vst::ParamID, Vst::ParamValue>> queued;
    // Reset to zero after each block's queue is drained.
    size_t editsQueued = 0;
    // Ardour's: 128 values more than the parameters it shows.
    size_t editCapacity = 128;
    // Read by processBlock on the audio thread to set the playing flag.
    std::atomic<bool> transportRolling { false };

    // The audio thread that runs blocks back to back when started.
    std::atomic<bool> audioRuns { false };
    std::thread audio;

    bool startProcessing();
    void stopProcessing();
    void processBlock (Vst::ProcessData&, Vst::ProcessContext&);
    void runBlocks (const std::function<bool()>& goOn);
};

// Delegates with default habits.
RawVst3Host::RawVst3Host (const std::string& bundlePath) : RawVst3Host (bundlePath, Habits {}) {}

RawVst3Host::RawVst3Host (const std::string& bundlePath, Habits habits)
    : impl (std::make_unique<Impl>())
{
    // The handler later compares callers with this thread; mainThread is the host's own member.
    impl->mainThread = mainThread;
    impl->habits = habits;
    impl->application.restartTakesItsLock = impl->factoryApplication.restartTakesItsLock = habits.restartTakesItsLock;

    // The run loop is offered through at most one place, chosen by the habit.
    if (habits.offer == RunLoopOffer::context)
        impl->application.offeredRunLoop = &impl->runLoop;

    if (habits.offer == RunLoopOffer::factoryContext)
        impl->factoryApplication.offeredRunLoop = &impl->runLoop;

    // The binary is expected at a fixed path inside the bundle, for 64-bit x86 Linux only.
    const auto module = bundlePath + "/Contents/x86_64-linux/Lantern.so";
    impl->library = dlopen (module.c_str(), RTLD_NOW | RTLD_LOCAL);

    // On failure the factory stays null, so isLoaded is false and createInstance returns nothing.
    if (impl->library == nullptr)
        return;

    using EntryFn = bool (*) (void*);
    using FactoryFn = IPluginFactory* (*)();

    // The entry function's result is not checked; the factory is still asked for.
    if (auto entry = reinterpret_cast<EntryFn> (dlsym (impl->library, "ModuleEntry")))
        entry (impl->library);

    if (auto getFactory = reinterpret_cast<FactoryFn> (dlsym (impl->library, "GetPluginFactory")))
        impl->factory = getFactory();

    // Runs even when no factory was found, which makes it a no-op.
    setFactoryContext (impl->factory, &impl->factoryApplication);
}

RawVst3Host::~RawVst3Host()
{
    // The module's factory may outlive this host (another host in the process holds it too).
    setFactoryContext (impl->factory, nullptr);

    // Releases the reference from GetPluginFactory before the module's exit function runs and the
    // library is closed.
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

void RawVst3Host::pumpPending()
{
    // At most 64 passes without waiting, stopping at the first pass with no ready descriptor;
    // timers fire on every pass.
    for (int turn = 0; turn < 64 && impl->runLoop.pumpOnce (0); ++turn)
    {
    }
}
int RawVst3Host::registeredHandlerCount() const { return impl->runLoop.handlerCount(); }

std::unique_ptr<RawVst3Host::Instance> RawVst3Host::createInstance (HandlerLog& log, HostLock& lock)
{
    if (impl->factory == nullptr)
        return {};

    // The handler is left empty here and made next, since it needs the lock and log passed in.
    std::unique_ptr<Instance::Impl> state (new Instance::Impl { *impl, {}, lock });
    // The handler carries the run loop only when the habit offers it through the component
    // handler.
    state->handler = std::make_unique<ComponentHandler> (log, lock, mainThread,
                                                         impl->habits.offer == RunLoopOffer::componentHandler ? &impl->runLoop : nullptr,
                                                         impl->habits.restartTakesItsLock);

    // Only the first class of the audio-effect category is tried; the loop stops there even if
    // creating it failed.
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

    // Without a component that initializes with the host's application, no instance is returned.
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

    // Connects in both directions only when both sides offer a connection point.
    if (state->componentPoint != nullptr && state->controllerPoint != nullptr)
    {
        state->componentPoint->connect (state->controllerPoint);
        state->controllerPoint->connect (state->componentPoint);
    }

    // The handler is in place before parameters are read, so callbacks during the reads are
    // already logged.
    state->controller->setComponentHandler (state->handler.get());

    // The callbacks hold the raw state pointer, valid for as long as the Instance that will own
    // it.
    state->handler->onEdit = [copy = state.get()] (Vst::ParamID id, Vst::ParamValue value) { copy->edit (id, value); };

    // Only a host that forwards through a queue re-reads its copy on a values-changed restart.
    if (impl->habits.forwards == Forward::fromAQueue)
        state->handler->onValuesChanged = [copy = state.get()] { copy->rereadAll(); };

    for (int32 i = 0; i < state->controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};

        if (state->controller->getParameterInfo (i, info) != kResultOk)
            continue;

        state->parameters[info.id] = info;
        // Each copy starts from the controller's current value, with nothing to forward.
        state->copies[info.id].shown = state->controller->getParamNormalized (info.id);

        if ((info.flags & Vst::ParameterInfo::kIsProgramChange) != 0)
        {
            state->programId = info.id;
            // Example: a program parameter with stepCount 7 gives 8 programs.
            state->programs = info.stepCount + 1;
        }

        if ((info.flags & Vst::ParameterInfo::kIsBypass) != 0)
            state->bypassId = info.id;
    }

    // Adds one slot per shown parameter to the base of 128.
    for (const auto& [id, info] : state->parameters)
        state->editCapacity += isShown (info) ? 1 : 0;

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
    // Runs once; the destructor calls it again and it then returns at once.
    if (impl->terminated)
        return;

    impl->terminated = true;
    // The audio thread stops first so no process call can run while the plug-in is torn down;
    // processing stops before the connections and the handler go away.
    stopAudio();
    closeEditor();
    impl->stopProcessing();

    if (impl->componentPoint != nullptr && impl->controllerPoint != nullptr)
    {
        impl->componentPoint->disconnect (impl->controllerPoint);
        impl->controllerPoint->disconnect (impl->componentPoint);
        impl->componentPoint->release();
        impl->controllerPoint->release();
    }

    if (impl->controller != nullptr)
    {
        // The handler is removed before terminate, so no callback reaches it once the controller
        // shuts down.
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

    // Shown parameters only, in ascending id order since they come from the map.
    for (const auto& p : impl->parameters)
        if (isShown (p.second))
            ids.push_back (p.first);

    return ids;
}

unsigned int RawVst3Host::Instance::programParameterId() const { return impl->programId; }
unsigned int RawVst3Host::Instance::bypassParameterId() const { return impl->bypassId; }
int RawVst3Host::Instance::programCount() const { return impl->programs; }

int RawVst3Host::Instance::stepCount (unsigned int id) const
{
    const auto found = impl->parameters.find (id);
    // An unknown id gives 0 steps, the same as a continuous parameter.
    return found != impl->parameters.end() ? (int) found->second.stepCount : 0;
}

double RawVst3Host::Instance::getNormalized (unsigned int id) const
{
    return impl->controller->getParamNormalized (id);
}

void RawVst3Host::Instance::setNormalizedHoldingLock (unsigned int id, double value)
{
    // Marks this thread as the holder while the controller is called, so any callback the plug-in
    // makes from inside the call is seen as a reentry or an answer to the host's own call.
    auto& lock = impl->hostLock;
    lock.mutex.lock();
    lock.holder = std::this_thread::get_id();
    ++lock.controllerCalls;
    impl->controller->setParamNormalized (id, value);
    lock.holder = std::thread::id {};
    lock.mutex.unlock();
}

std::vector<char> RawVst3Host::Instance::saveState()
{
    MemoryStream stream;

    // Only the component's state is saved; a failure gives an empty vector.
    if (impl->component->getState (&stream) != kResultOk)
        return {};

    return { stream.getData(), stream.getData() + stream.getSize() };
}

bool RawVst3Host::Instance::loadState (const std::vector<char>& state)
{
    auto& lock = impl->hostLock;
    // The lock is held for the whole load, component and controller alike.
    const std::lock_guard<std::timed_mutex> held (lock.mutex);
    lock.holder = std::this_thread::get_id();
    // Declared after the guard, so it is destroyed first: the holder is cleared before the mutex
    // unlocks, on every return path.
    struct Release { std::atomic<std::thread::id>& holder; ~Release() { holder = std::thread::id {}; } } release { lock.holder };

    MemoryStream component;
    int32 written = 0;
    component.write (const_cast<char*> (state.data()), (int32) state.size(), &written);
    // Rewinds so the component reads from the start.
    component.seek (0, IBStream::kIBSeekSet, nullptr);

    if (impl->component->setState (&component) != kResultOk)
        return false;

    // Rewound again so the controller reads the same bytes from the start.
    component.seek (0, IBStream::kIBSeekSet, nullptr);
    const auto result = impl->controller->setComponentState (&component);

    if (result == kResultOk && impl->host.habits.rereadsAfterAState)
    {
        const std::lock_guard<std::mutex> hostSide (impl->hostSideMutex);

        for (auto& [id, copy] : impl->copies)
            if (const auto value = impl->controller->getParamNormalized (id); copy.shown != value)
                copy.shown = value, impl->queued.emplace_back (id, value);
    }

    // A controller that does not implement setComponentState still counts as a successful load; a
    // refused component state returns false earlier.
    return result == kResultOk || result == kNotImplemented;
}

bool RawVst3Host::Instance::openEditor()
{
    // An open editor is reused.
    if (impl->view != nullptr)
        return true;

    impl->view = impl->controller->createView (Vst::ViewType::kEditor);

    if (impl->view == nullptr)
        return false;

    ViewRect size;
    impl->view->getSize (&size);
    // A view that reports a zero size still gets a 1 by 1 window.
    impl->window = std::make_unique<clap_test::X11ParentWindow> (std::max (size.getWidth(), 1), std::max (size.getHeight(), 1));
    impl->frame = std::make_unique<PlugFrame> (impl->host.runLoop);
    // The frame is set before the view is attached, so it can ask for a resize or the run loop
    // while attaching.
    impl->view->setFrame (impl->frame.get());

    if (! impl->window->isOpen()
        || impl->view->attached (reinterpret_cast<void*> (impl->window->id()), kPlatformTypeX11EmbedWindowID) != kResultOk)
    {
        // Undoes the view, frame and window made so far.
        closeEditor();
        return false;
    }

    return true;
}

void RawVst3Host::Instance::closeEditor()
{
    if (impl->view == nullptr)
        return;

    // The view is detached and loses its frame before it is released; the frame and window go
    // after it.
    impl->view->removed();
    impl->view->setFrame (nullptr);
    impl->view->release();
    impl->view = nullptr;
    impl->frame.reset();
    impl->window.reset();
}

//==============================================================================
namespace
{
constexpr double processSampleRate = 48000.0;
constexpr int32 processBlockSize = 256;
} // namespace

// Called by process and startAudio on the main thread before an audio thread starts; a second call
// does nothing.
bool RawVst3Host::Instance::Impl::startProcessing()
{
    if (processing)
        return true;

    // The counted reference from the query is released in stopProcessing.
    processor = queryFrom<Vst::IAudioProcessor> (component);

    if (processor == nullptr)
        return false;

    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, processBlockSize, processSampleRate };

    if (processor->setupProcessing (setup) != kResultOk)
        return false;

    for (const auto direction : { Vst::kInput, Vst::kOutput })
    {
        auto& buses = direction == Vst::kInput ? inputBuses : outputBuses;

        // Every audio bus in both directions is activated and given zeroed buffers of one block;
        // pointers into them stay valid as the vectors grow, since moving a vector keeps its
        // buffer.
        for (int32 i = 0; i < component->getBusCount (Vst::kAudio, direction); ++i)
        {
            Vst::BusInfo info {};
            component->getBusInfo (Vst::kAudio, direction, i, info);
            component->activateBus (Vst::kAudio, direction, i, true);

            auto& pointers = channelPointers.emplace_back();

            for (int32 c = 0; c < info.channelCount; ++c)
                pointers.push_back (channels.emplace_back ((size_t) processBlockSize, 0.0f).data());

            Vst::AudioBusBuffers bus {};
            bus.numChannels = info.channelCount;
            bus.channelBuffers32 = pointers.data();
            buses.push_back (bus);
        }
    }

    // Only the first event input bus is activated.
    if (component->getBusCount (Vst::kEvent, Vst::kInput) > 0)
        component->activateBus (Vst::kEvent, Vst::kInput, 0, true);

    // One queue per listed parameter, so each can change once per block before changes are
    // dropped.
    inputChanges = std::make_unique<ParameterChanges> (parameters.size());
    outputChanges = std::make_unique<ParameterChanges> (parameters.size());

    // If activation fails, processing stays off and the processor is kept for stopProcessing to
    // release.
    if (component->setActive (true) != kResultOk)
        return false;

    processor->setProcessing (true);
    processing = true;
    return true;
}

void RawVst3Host::Instance::Impl::stopProcessing()
{
    // Nothing to undo if processing never got a processor.
    if (processor == nullptr)
        return;

    if (processing)
    {
        processor->setProcessing (false);
        component->setActive (false);
        processing = false;
    }

    // Clears the pointer as it releases, so a second call returns early.
    std::exchange (processor, nullptr)->release();
}

// A host-side change: no copy, and no count against the edit capacity.
void RawVst3Host::Instance::queueChange (unsigned int id, double value)
{
    const std::lock_guard<std::mutex> lock (impl->hostSideMutex);
    impl->queued.emplace_back (id, value);
}

void RawVst3Host::Instance::restoreControl (unsigned int id, double value)
{
    queueChange (id, value);
    // Kept in the copy whatever the forwarding habit, without calling the controller.
    impl->keep (id, value);
}

void RawVst3Host::Instance::setControl (unsigned int id, double value)
{
    // Queued for the processor, copied, then set on the controller under the host's lock, in that
    // order.
    queueChange (id, value);

    if (impl->host.habits.forwards != Forward::never)
        impl->keep (id, value);

    setNormalizedHoldingLock (id, value);
}

void RawVst3Host::Instance::setProgram (int program)
{
    // Example: with 8 programs, program 3 becomes 3 divided by 7, about 0.4286; with 0 or 1
    // program the divisor is 1.
    setControl (impl->programId, (double) program / (double) std::max (1, impl->programs - 1));
}

// One block of the host's: the changes and edits it queued go in, in order, with its lock
// held around the call; every change the plug-in reports goes into its copy. On the audio thread.
void RawVst3Host::Instance::Impl::processBlock (Vst::ProcessData& data, Vst::ProcessContext& context)
{
    // Tempo is always valid; the playing flag follows setTransportRolling.
    context.state = Vst::ProcessContext::kTempoValid | (transportRolling ? Vst::ProcessContext::kPlaying : 0);
    inputChanges->clear();
    outputChanges->clear();

    {
        const std::lock_guard<std::mutex> lock (hostSideMutex);

        // Each entry becomes a point at offset 0; two entries for one id share its queue as two
        // points, in the order they were queued.
        for (const auto& [id, value] : queued)
        {
            int32 index = 0, point = 0;

            if (auto* queue = inputChanges->addParameterData (id, index))
                queue->addPoint (0, value, point);
        }

        queued.clear();
        editsQueued = 0;
    }

    // The audio thread holds the lock for the process call, so the plug-in's callbacks from inside
    // it are counted as reentries.
    hostLock.mutex.lock();
    hostLock.holder = std::this_thread::get_id();
    processor->process (data);
    hostLock.holder = std::thread::id {};
    hostLock.mutex.unlock();

    {
        const std::lock_guard<std::mutex> lock (hostSideMutex);

        for (int32 i = 0; i < outputChanges->getParameterCount(); ++i)
        {
            auto* queue = outputChanges->getParameterData (i);
            int32 offset = 0;
            Vst::ParamValue value = 0.0;

            // Only the last point of each reported queue is taken as the parameter's new value.
            if (queue->getPointCount() > 0 && queue->getPoint (queue->getPointCount() - 1, offset, value) == kResultOk)
            {
                // A queue takes every report; a copy only one that changes it.
                if (auto& copy = copies[queue->getParameterId()]; copy.shown != value || host.habits.forwards == Forward::fromAQueue)
                    copy.shown = value, copy.forward = value;

                ++reportedChanges;
            }
        }
    }

    // The context persists across blocks, so project time grows by 256 samples per block.
    context.projectTimeSamples += processBlockSize;
}

void RawVst3Host::Instance::Impl::runBlocks (const std::function<bool()>& goOn)
{
    // Made once per run of blocks and shared by all of them; only the buffers, changes and context
    // change between blocks.
    Vst::ProcessContext context {};
    context.sampleRate = processSampleRate;
    context.tempo = 120.0;

    Vst::ProcessData data {};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = processBlockSize;
    data.numInputs = (int32) inputBuses.size();
    data.numOutputs = (int32) outputBuses.size();
    data.inputs = inputBuses.data();
    data.outputs = outputBuses.data();
    data.inputParameterChanges = inputChanges.get();
    data.outputParameterChanges = outputChanges.get();
    data.processContext = &context;

    while (goOn())
        processBlock (data, context);
}

void RawVst3Host::Instance::process (int blocks)
{
    // Does nothing while the audio thread runs, or when processing cannot start.
    if (impl->audio.joinable() || ! impl->startProcessing())
        return;

    // The blocks run on a separate thread that is joined at once, so the plug-in sees a non-main
    // audio thread. Example: blocks 3 runs three blocks; 0 or less runs none.
    std::thread audio ([&state = *impl, blocks, done = 0] () mutable { state.runBlocks ([&] { return done++ < blocks; }); });
    audio.join();
}

void RawVst3Host::Instance::startAudio()
{
    if (impl->audio.joinable() || ! impl->startProcessing())
        return;

    // Set before the thread starts, so its first check already sees it true.
    impl->audioRuns = true;
    impl->audio = std::thread ([&state = *impl]
    {
        state.runBlocks ([&]
        {
            // The host's audio thread waits for its next period between blocks, here a short one:
            // many blocks, each a chance for a call of the host's to land between two of them.
            std::this_thread::sleep_for (std::chrono::microseconds (200));
            return state.audioRuns.load();
        });
    });
}

void RawVst3Host::Instance::stopAudio()
{
    // Safe to call when no audio thread was started; it only joins a running one.
    impl->audioRuns = false;

    if (impl->audio.joinable())
        impl->audio.join();
}

void RawVst3Host::Instance::setTransportRolling (bool rolling)
{
    impl->transportRolling = rolling;
}

int RawVst3Host::Instance::reportedChangeCount() const
{
    const std::lock_guard<std::mutex> lock (impl->hostSideMutex);
    return impl->reportedChanges;
}

double RawVst3Host::Instance::readControl (unsigned int id)
{
    const auto forwards = impl->host.habits.forwards;

    // A host that keeps no copy reads the controller each time.
    if (forwards == Forward::never)
        return impl->controller->getParamNormalized (id);

    std::unique_lock<std::mutex> lock (impl->hostSideMutex);
    // An id never copied gets an entry here, shown as 0.
    auto& copy = impl->copies[id];
    const auto value = copy.shown;

    if (forwards == Forward::fromItsCopy && copy.forward.has_value())
    {
        copy.forward.reset();
        // The lock is released before the controller is called, so an edit the plug-in reports
        // from inside the call can take it in edit without deadlocking.
        lock.unlock();
        impl->controller->setParamNormalized (id, value);
    }

    return value;
}

void RawVst3Host::Instance::flushForwards()
{
    // Pending forwards are collected under the lock and sent after it is released, for the same
    // reason as in readControl.
    std::vector<std::pair<Vst::ParamID, Vst::ParamValue>> due;

    {
        const std::lock_guard<std::mutex> lock (impl->hostSideMutex);

        for (auto& [id, copy] : impl->copies)
            if (copy.forward.has_value())
                due.emplace_back (id, *std::exchange (copy.forward, std::nullopt));
    }

    for (const auto& [id, value] : due)
        impl->controller->setParamNormalized (id, value);
}
} // namespace lantern::vst3_test
