#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace lantern::vst3_test
{
// A host written against the VST3 interfaces alone, for the habits JUCE's own host does not have:
// a component handler that takes the host's own lock, a run loop shared by every editor, calls from
// a thread of the host's choosing. The SDK's types stay behind this class.
class RawVst3Host
{
public:
    // The host's lock: a host may hold it while it calls the plug-in, and its component handler
    // takes it again. Not recursive, as in the hosts that showed the fault.
    struct HostLock
    {
        std::timed_mutex mutex;
        std::atomic<std::thread::id> holder {};
        // Calls of the host's into the controller that hold the lock, counted once the lock is
        // taken: a thread of the host's can wait for another's call to have begun.
        std::atomic<long> controllerCalls { 0 };
    };

    // What the plug-in asked of the host's component handler.
    struct HandlerLog
    {
        std::atomic<int> restarts { 0 }, valueRestarts { 0 }, edits { 0 }, gestures { 0 };
        // Restarts made inside a call of the host's on its main thread: the answer a host that set
        // a program or a state there expects, and takes without its lock.
        std::atomic<int> answersInsideCall { 0 };
        // Edits made inside such a call: how a host that left a value off its step hears the step.
        std::atomic<int> editsInsideCall { 0 };
        // Edits that came outside a gesture of their parameter (beginEdit ... endEdit).
        std::atomic<int> editsOutsideGesture { 0 };
        // Any other call made on the thread that held the host's lock: a real host would deadlock.
        std::atomic<int> reentries { 0 };
        // Calls that waited for the lock past any reasonable bound: the caller is waiting for them.
        std::atomic<int> stalls { 0 };
        // Calls that arrived on a thread other than the host's main thread.
        std::atomic<int> foreignThreadCalls { 0 };

        // Every edit's parameter and value, in order.
        std::vector<std::pair<unsigned int, double>> editedValues() const
        {
            const std::lock_guard<std::mutex> lock (editMutex);
            return editValues;
        }

        void recordEdit (unsigned int id, double value)
        {
            const std::lock_guard<std::mutex> lock (editMutex);
            editValues.emplace_back (id, value);

            if (std::find (openGestures.begin(), openGestures.end(), id) == openGestures.end())
                ++editsOutsideGesture;
        }

        void recordGesture (unsigned int id, bool begins)
        {
            const std::lock_guard<std::mutex> lock (editMutex);
            ++gestures;

            if (begins)
                openGestures.push_back (id);
            else if (const auto open = std::find (openGestures.begin(), openGestures.end(), id); open != openGestures.end())
                openGestures.erase (open);
        }

    private:
        mutable std::mutex editMutex;
        std::vector<std::pair<unsigned int, double>> editValues;
        std::vector<unsigned int> openGestures;
    };

    class Instance;

    // Where the host offers its run loop besides an editor's frame, for plug-ins with no editor
    // open (the SDK asks Linux hosts to offer it in their context): the context it initialises
    // the plug-in with, the one it gives the factory (IPluginFactory3::setHostContext) or its
    // component handler.
    enum class RunLoopOffer { editorsOnly, context, factoryContext, componentHandler };

    enum class Forward
    {
        never,
        // The host keeps its own copy of each parameter, as Ardour does: a value the plug-in
        // reports through a process call or an edit, or one the host sets, goes into it; a read of
        // the control gives that copy, and sends a value the controller has not had from it yet to
        // the controller first.
        fromItsCopy,
        // The host queues each reported value for the controller, as JUCE's host does, and sends
        // the queue when its timer fires (flushForwards); only a newer report of the same
        // parameter replaces a queued one. Its own copy of each value, which a read gives, takes
        // the reports, the edits, the values it sets and, on a values-changed restart, every value
        // the controller holds.
        fromAQueue
    };

    struct Habits
    {
        RunLoopOffer offer = RunLoopOffer::editorsOnly;
        // The host takes the lock it holds while it sets a program in its restartComponent, as
        // Ardour 7 does (the host then names itself so): an answer inside its call hangs it.
        bool restartTakesItsLock = false;
        // How the host sends a value the plug-in reported through a process call back to the
        // controller, however much has changed in between.
        Forward forwards = Forward::never;
        // The host hands each edit to the processor at its next process call, after the changes it
        // queued itself, through a queue of 128 values more than there are parameters that drops
        // what does not fit, and takes each into its copy then (Ardour's).
        bool replaysEdits = false;
        // When the controller took a state (setComponentState succeeded), the host re-reads every
        // value into its copy, and queues each that changed for the processor (Ardour's).
        bool rereadsAfterAState = false;
    };

    explicit RawVst3Host (const std::string& bundlePath);
    RawVst3Host (const std::string& bundlePath, Habits habits);
    ~RawVst3Host();

    bool isLoaded() const noexcept;
    std::unique_ptr<Instance> createInstance (HandlerLog& log, HostLock& lock);

    // The run loop every editor of this host is given (and the context, when offered): one object,
    // as hosts that run all plug-in windows from one loop have it. Runs the plug-in's descriptors
    // and timers on the calling thread until the condition holds or the bound passes.
    template <typename Condition>
    bool pumpUntil (Condition&& condition, std::chrono::milliseconds bound = std::chrono::seconds (20))
    {
        const auto end = std::chrono::steady_clock::now() + bound;

        while (! condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;

            pumpOnce();
        }

        return true;
    }

    void pumpOnce();
    // Runs what the loop has ready, without waiting for more.
    void pumpPending();
    int registeredHandlerCount() const;

    std::thread::id mainThread = std::this_thread::get_id();

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};

class RawVst3Host::Instance
{
public:
    ~Instance();

    // Parameter IDs the controller describes, with the program-change parameter found among them.
    std::vector<unsigned int> parameterIds() const;
    unsigned int programParameterId() const;
    unsigned int bypassParameterId() const;
    int programCount() const;

    double getNormalized (unsigned int id) const;
    // The parameter's steps less one, as the controller describes it: 0 for a continuous one.
    int stepCount (unsigned int id) const;
    // Calls the controller's setParamNormalized with the host's lock held, as hosts do.
    void setNormalizedHoldingLock (unsigned int id, double value);

    // A value set as Ardour sets one: the controller is told inside the call, with the host's lock
    // held, and the change is queued for the next process call too.
    void setControl (unsigned int id, double value);
    void setProgram (int program);
    // A change for the next process call alone, as automation reaches the processor.
    void queueChange (unsigned int id, double value);
    // A value restored as Ardour restores the copy it saved beside a state when a session opens:
    // into the host's copy and queued for the next process call, the controller not told.
    void restoreControl (unsigned int id, double value);

    // Runs blocks of 256 samples at 48 kHz on a thread of their own, the host's lock held around
    // each, with the changes queued since the last call in the first block. Every change the
    // plug-in reports goes into the host's copy of its parameter.
    void process (int blocks);
    // Runs blocks as process does, back to back, until stopAudio: the host's audio running while
    // its other threads call the plug-in.
    void startAudio();
    void stopAudio();
    // How many changes the plug-in has reported through process calls.
    int reportedChangeCount() const;
    // Whether the process calls say the host's transport rolls.
    void setTransportRolling (bool rolling);

    // A read of a control on the host's UI thread. A host that forwards reported values from its
    // copy sends one it has not forwarded yet to the controller first (its lock not held) and gives
    // its own copy, as Ardour's get_parameter does; one that queues them gives its copy; any other
    // asks the controller.
    double readControl (unsigned int id);
    // The host's timer: every forward still queued reaches the controller (its lock not held).
    void flushForwards();

    // Opens the editor inside an X11 window and gives it the host's run loop; closes it again.
    bool openEditor();
    void closeEditor();
    // Asks the open editor's top component to repaint and reports whether it did paint.
    bool editorIsAlive();

    // The component's state as the host saves it, and a state put back as the host restores one
    // (component, then controller, with the host's lock held).
    std::vector<char> saveState();
    bool loadState (const std::vector<char>& state);

    void terminate();

    struct Impl;
    explicit Instance (std::unique_ptr<Impl>);

private:
    std::unique_ptr<Impl> impl;
};
} // namespace lantern::vst3_test
