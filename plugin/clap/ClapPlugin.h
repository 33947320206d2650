#pragma once

#include "plugin/clap/ClapAbi.h"
#include "plugin/clap/ParameterEventQueue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace lantern::clap
{
// The 32-bit id JUCE's VST3 wrapper gives a parameter (String::hashCode of its ID with the sign bit
// cleared, JUCE_USE_STUDIO_ONE_COMPATIBLE_PARAMETERS), so that CLAP and VST3 automation name the
// same parameters by the same numbers. Parameters without an ID are named by their index.
clap_id parameterIdFor (const juce::AudioProcessorParameter& parameter);

// One CLAP plug-in instance around one juce::AudioProcessor. The wrapper owns the processor and,
// while it is open, the editor; it keeps JUCE initialised for as long as it lives.
//
// Threads: construction, init, destroy, activate, deactivate, state, GUI and the parameter queries
// run on the host's main thread, which is also JUCE's message thread. process, reset and flush
// (while active) run on the audio thread; they allocate nothing and take no lock of their own.
// Host automation reaches the processor through setValueNotifyingHost, as in JUCE's own wrappers,
// so that the parameter tree and its listeners see it; JUCE guards each parameter's listener list
// with a lock, contended only while a listener is being added or removed.
class ClapPlugin final : private juce::AudioProcessorListener
{
public:
    using ProcessorFactory = juce::AudioProcessor* (*)();

    ClapPlugin (const clap_host_t* host, const clap_plugin_descriptor_t* descriptor, ProcessorFactory factory);
    ~ClapPlugin() override;

    const clap_plugin_t* getClapPlugin() const noexcept { return &plugin; }

private:
    class EditorHost;
    class TransportPlayHead;
    class ScopedHostChange;

    struct Parameter
    {
        juce::AudioProcessorParameter* parameter = nullptr;
        juce::RangedAudioParameter* ranged = nullptr;   // null for parameters without a plain range
        clap_id id = CLAP_INVALID_ID;

        double toPlain (float normalised) const noexcept;
        float toNormalised (double plain) const noexcept;
    };

    static ClapPlugin& from (const clap_plugin_t* plugin) noexcept;

    static const clap_plugin_params_t paramsExtension;
    static const clap_plugin_state_t stateExtension;
    static const clap_plugin_audio_ports_t audioPortsExtension;
    static const clap_plugin_note_ports_t notePortsExtension;
    static const clap_plugin_latency_t latencyExtension;
    static const clap_plugin_tail_t tailExtension;
    static const clap_plugin_gui_t guiExtension;
    static const clap_plugin_timer_support_t timerExtension;
   #if JUCE_LINUX || JUCE_BSD
    static const clap_plugin_posix_fd_support_t fdExtension;
   #endif

    // clap_plugin
    bool init();
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    bool startProcessing() noexcept;
    void stopProcessing() noexcept;
    void reset() noexcept;
    clap_process_status process (const clap_process_t& process) noexcept;
    const void* getExtension (const char* id) const noexcept;
    void onMainThread();

    // Audio path
    void renderChunk (float* const* channels, int numChannels, int start, int end,
                      const clap_event_transport_t* transport) noexcept;
    void addNoteEvent (const clap_event_header_t& header, int position) noexcept;
    void addMidiEvent (const clap_event_midi_t& event, int position) noexcept;
    void addMidiBytes (const juce::uint8* data, int size, int position) noexcept;
    void applyParameterValue (const clap_event_param_value_t& event) noexcept;
    void handleInputEvent (const clap_event_header_t& header, int position) noexcept;
    void drainOutgoing (const clap_output_events_t* out) noexcept;

    // params
    const Parameter* findParameter (clap_id id) const noexcept;
    uint32_t parameterCount() const noexcept;
    bool parameterInfo (uint32_t index, clap_param_info_t& info) const;
    bool parameterValue (clap_id id, double& value) const noexcept;
    bool valueToText (clap_id id, double value, char* buffer, uint32_t capacity) const;
    bool textToValue (clap_id id, const char* text, double& value) const;
    void flush (const clap_input_events_t* in, const clap_output_events_t* out) noexcept;

    // state
    bool saveState (const clap_ostream_t& stream);
    bool loadState (const clap_istream_t& stream);

    // gui
    bool guiCreate (const char* api, bool isFloating);
    void guiDestroy();
    bool guiSetScale (double scale);
    bool guiGetSize (uint32_t& width, uint32_t& height) const;
    bool guiSetParent (const clap_window_t& window);
    bool guiShow (bool shouldBeVisible);

    uint32_t tailSamples() const noexcept;

    // juce::AudioProcessorListener: parameter changes made inside the plug-in go to the host.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void queueOutgoing (const ParameterEvent& event);
    bool isHostChangeOnThisThread() const noexcept;

    void log (clap_log_severity severity, const char* message) const;
    bool isAudioThread() const;

    // The initialiser comes first so that JUCE outlives everything else the instance holds.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const clap_host_t* host = nullptr;
    const clap_host_params_t* hostParams = nullptr;
    const clap_host_state_t* hostState = nullptr;
    const clap_host_latency_t* hostLatency = nullptr;
    const clap_host_gui_t* hostGui = nullptr;
    const clap_host_log_t* hostLog = nullptr;
    const clap_host_thread_check_t* hostThreadCheck = nullptr;

    clap_plugin_t plugin {};
    ProcessorFactory createProcessor = nullptr;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<TransportPlayHead> playHead;

    std::vector<Parameter> parameters;
    std::vector<std::pair<clap_id, std::uint32_t>> parameterIndexById;   // sorted by id

    // Threads writing parameters for the host right now; CLAP allows two at once (the audio
    // thread, and the main thread loading a state).
    std::array<std::atomic<std::thread::id>, 2> hostWriters {};

    ParameterEventQueue<4096> outgoing;
    std::atomic<bool> flushRequested { false };
    std::atomic<bool> outgoingPending { false };

    // Host notifications that must come from the main thread, collected from any thread and sent
    // from on_main_thread.
    enum PendingNotification : std::uint32_t
    {
        rescanValues = 1u << 0,
        rescanInfo = 1u << 1,
        markDirty = 1u << 2,
        requestFlush = 1u << 3,
    };

    std::atomic<std::uint32_t> pendingNotifications { 0 };
    void notifyOnMainThread (std::uint32_t notifications);

    std::atomic<bool> active { false };
    std::atomic<bool> processing { false };
    std::atomic<bool> activating { false };
    bool attachedToEventLoop = false;
    double sampleRate = 0.0;
    int maxFramesPerBlock = 0;

    juce::AudioBuffer<float> scratch;   // channels the host did not provide
    juce::AudioBuffer<float> chunkBuffer;
    juce::MidiBuffer midi;
    int midiEventsInChunk = 0;

    std::unique_ptr<EditorHost> editorHost;
    double guiScale = 1.0;

    JUCE_DECLARE_NON_COPYABLE (ClapPlugin)
};
} // namespace lantern::clap
