/*
 * Adapts a JUCE AudioProcessor to the CLAP plug-in ABI. The host calls through the function
 * pointers that the constructor places in a clap_plugin_t, and each pointer recovers the
 * ClapPlugin from plugin_data and forwards to a member. init creates the processor and builds a
 * parameter table plus a sorted id-to-index list. process splits each host block into chunks at
 * parameter and transport events, turns note and MIDI events into a MidiBuffer and renders each
 * chunk with processBlock. Edits made inside the plug-in travel the other way through a queue that
 * process or flush drains into host events. Work that must run on the main thread is gathered as
 * bits and carried out in onMainThread after request_callback.
 */
#include "plugin/clap/ClapPlugin.h"

#include "plugin/clap/HostEventLoop.h"
#include "processor/ParameterClasses.h"
#include "processor/ParameterText.h"
#include "processor/StateChunkLoader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>

namespace lantern::clap
{
namespace
{
// The editor embeds into the host's window of the platform's own kind.
#if defined(_WIN32)
constexpr const char* nativeWindowApi = CLAP_WINDOW_API_WIN32;
#else
constexpr const char* nativeWindowApi = CLAP_WINDOW_API_X11;
#endif

// The two platforms keep the parent window in different union members; an X11 window is an integer
// id, so it is cast to the pointer that JUCE's addToDesktop takes as its native parent.
void* nativeWindowHandle (const clap_window_t& window)
{
#if defined(_WIN32)
    return window.win32;
#else
    return reinterpret_cast<void*> (window.x11);
#endif
}

// Parameter events closer than this to the start of the pending chunk take effect at that start,
// which bounds the number of processBlock calls per host block; automation is resolved to 32
// samples at worst (0.7 ms at 44.1 kHz).
constexpr int minimumChunkLength = 32;

// MIDI storage reserved in activate; events beyond this in one chunk are dropped rather than
// letting the buffer grow on the audio thread.
constexpr int maxMidiEventsPerChunk = 2048;
// activate reserves the product of these two constants: 2048 × 16 = 32768 bytes of MIDI storage.
constexpr int bytesPerMidiEvent = 16;

// The processor is configured with no inputs and this many outputs, and the audio-ports extension
// reports the same count, so the two must stay in step.
constexpr int numOutputChannels = 2;

// Returns null when the host or its get_extension is missing. Every host extension pointer cached
// in init may therefore be null, and each use below checks it and its function pointer first.
template <typename Extension>
const Extension* hostExtension (const clap_host_t* host, const char* id)
{
    if (host == nullptr || host->get_extension == nullptr)
        return nullptr;

    return static_cast<const Extension*> (host->get_extension (host, id));
}

void copyText (const juce::String& text, char* destination, std::size_t capacity)
{
    if (destination == nullptr || capacity == 0)
        return;

    // The buffer is zeroed first so that every byte after the copied text is zero; copyToUTF8
    // writes no more than capacity bytes and leaves room for the terminating null.
    std::memset (destination, 0, capacity);
    text.copyToUTF8 (destination, capacity);
}

// Stepped wherever every legal value is a whole number: bool and choice parameters, and ranges that
// start on a whole number and move in whole steps (ints, and floats such as semitones). A host
// that knows this offers and records only those values, so what it sends is what it reads back.
bool isStepped (const juce::AudioProcessorParameter& parameter)
{
    // Discrete and boolean parameters count as stepped whatever their range.
    if (parameter.isDiscrete() || parameter.isBoolean())
        return true;

    const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&parameter);

    // A parameter without a range has nothing further to inspect and is reported as continuous.
    if (ranged == nullptr)
        return false;

    const auto& range = ranged->getNormalisableRange();
    const auto isWhole = [] (float x) { return std::isfinite (x) && x == std::round (x); };
    // Example: a range of -24 to 24 with interval 1 is stepped; interval 0 (continuous) fails the
    // interval test, and a range starting at -12.5 fails the whole-number test for its start.
    return range.interval >= 1.0f && isWhole (range.interval) && isWhole (range.start) && isWhole (range.end);
}
} // namespace

// The id depends only on the parameter's ID string, or on its index when it has none, so it stays
// the same as long as those do. The mask clears the top bit, which keeps every id at or below
// 0x7fffffff and so never equal to CLAP_INVALID_ID. Two strings can hash to the same id; init logs
// that case.
clap_id parameterIdFor (const juce::AudioProcessorParameter& parameter)
{
    const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter);
    const auto key = withId != nullptr ? withId->getParameterID() : juce::String (parameter.getParameterIndex());
    return static_cast<clap_id> (key.hashCode()) & 0x7fffffffu;
}

double ClapPlugin::Parameter::toPlain (float normalised) const noexcept
{
    // Parameters without a range report their normalised 0 to 1 value as the plain value, which
    // matches the 0 to 1 bounds that parameterInfo gives them.
    return ranged != nullptr ? (double) ranged->convertFrom0to1 (normalised) : (double) normalised;
}

// Host values are clamped into the range before conversion: custom range mappings (skews, logs)
// are not defined outside it and can return NaN, which a clamp afterwards would let through.
float ClapPlugin::Parameter::toNormalised (double plain) const noexcept
{
    // Without a range the plain value is the normalised value, so clamping is the whole
    // conversion.
    if (ranged == nullptr)
        return juce::jlimit (0.0f, 1.0f, (float) plain);

    const auto& range = ranged->getNormalisableRange();
    const auto normalised = ranged->convertTo0to1 (juce::jlimit (range.start, range.end, (float) plain));
    // If the conversion still yields NaN or infinity, the parameter's default normalised value is
    // used rather than an arbitrary end of the range.
    return std::isfinite (normalised) ? juce::jlimit (0.0f, 1.0f, normalised) : ranged->getDefaultValue();
}

//==============================================================================
// Marks the calling thread as writing parameters on the host's behalf (automation, flush, state
// loads), so that those writes are not echoed back to the host as changes made in the plug-in.
// Thread ids in atomics rather than a thread_local flag: the first touch of a thread_local in a
// dlopen'ed module allocates its storage, which must not happen on the audio thread.
static_assert (std::atomic<std::thread::id>::is_always_lock_free, "the audio thread must not take a lock to mark its writes");

// Each instance claims the first free slot in hostWriters for the current thread and releases it
// on destruction. When every slot is held by another thread, slot stays -1, nothing is marked and
// the destructor releases nothing.
class ClapPlugin::ScopedHostChange
{
public:
    explicit ScopedHostChange (ClapPlugin& ownerIn) noexcept : owner (ownerIn)
    {
        const auto self = std::this_thread::get_id();

        for (std::size_t i = 0; i < owner.hostWriters.size() && slot < 0; ++i)
        {
            auto expected = std::thread::id {};

            // The compare-and-exchange only succeeds on an empty slot, so two threads can never
            // claim the same one.
            if (owner.hostWriters[i].compare_exchange_strong (expected, self))
                slot = (int) i;
        }
    }

    ~ScopedHostChange()
    {
        // Only the slot this instance claimed is cleared; other threads' marks stay in place.
        if (slot >= 0)
            owner.hostWriters[(std::size_t) slot].store (std::thread::id {});
    }

private:
    ClapPlugin& owner;
    int slot = -1;
};

// Scans every slot; the parameter-listener callbacks call this to decide whether a change came
// from the host and must not be queued back to it.
bool ClapPlugin::isHostChangeOnThisThread() const noexcept
{
    const auto self = std::this_thread::get_id();

    return std::any_of (hostWriters.begin(), hostWriters.end(),
                        [self] (const std::atomic<std::thread::id>& writer) { return writer.load() == self; });
}

//==============================================================================
// The host's transport as the processor's play head. Positions are advanced to the start of each
// chunk that a block is split into; without a host transport the play head reports no position.
class ClapPlugin::TransportPlayHead final : public juce::AudioPlayHead
{
public:
    // Reports no position until update has been given a transport.
    juce::Optional<PositionInfo> getPosition() const override { return position; }

    // offsetSamples is the chunk's start within the host block, used to move the block-start
    // positions forward. Example: tempo 120 with an offset of 441 samples at 44100 Hz is 0.01 s,
    // which adds 0.02 beats to song_pos_beats.
    void update (const clap_event_transport_t* transport, int offsetSamples, double sampleRate) noexcept
    {
        if (transport == nullptr || sampleRate <= 0.0)
        {
            position = juce::nullopt;
            return;
        }

        const auto flags = transport->flags;
        const auto offsetSeconds = offsetSamples / sampleRate;
        PositionInfo info;

        const auto hasTempo = (flags & CLAP_TRANSPORT_HAS_TEMPO) != 0;

        if (hasTempo)
            info.setBpm (transport->tempo);

        if ((flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0)
        {
            // Beat positions arrive as fixed-point integers scaled by CLAP_BEATTIME_FACTOR.
            auto beats = (double) transport->song_pos_beats / (double) CLAP_BEATTIME_FACTOR;

            // Without a tempo the offset cannot be turned into beats, so every chunk reports the
            // block's starting beat.
            if (hasTempo)
                beats += offsetSeconds * transport->tempo / 60.0;

            info.setPpqPosition (beats);
            // The bar start and bar number are taken as they are and are not advanced by the chunk
            // offset.
            info.setPpqPositionOfLastBarStart ((double) transport->bar_start / (double) CLAP_BEATTIME_FACTOR);
            info.setBarCount (transport->bar_number);

            if ((flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0)
                info.setLoopPoints (LoopPoints { (double) transport->loop_start_beats / (double) CLAP_BEATTIME_FACTOR,
                                                 (double) transport->loop_end_beats / (double) CLAP_BEATTIME_FACTOR });
        }

        if ((flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) != 0)
        {
            // The seconds timeline is advanced by the offset whether or not a tempo is known.
            const auto seconds = (double) transport->song_pos_seconds / (double) CLAP_SECTIME_FACTOR + offsetSeconds;
            info.setTimeInSeconds (seconds);
            // The sample position is derived from the seconds timeline, so it is only set when
            // that timeline is present.
            info.setTimeInSamples ((juce::int64) std::llround (seconds * sampleRate));
        }

        // A zero numerator or denominator is left out rather than reported as a time signature.
        if ((flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) != 0 && transport->tsig_num > 0 && transport->tsig_denom > 0)
            info.setTimeSignature (TimeSignature { transport->tsig_num, transport->tsig_denom });

        info.setIsPlaying ((flags & CLAP_TRANSPORT_IS_PLAYING) != 0);
        info.setIsRecording ((flags & CLAP_TRANSPORT_IS_RECORDING) != 0);
        info.setIsLooping ((flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0);

        // The whole position is replaced, so anything the latest transport lacks is absent for
        // this chunk too.
        position = info;
    }

private:
    juce::Optional<PositionInfo> position;
};

//==============================================================================
// Holds the editor inside the window JUCE creates in the host's parent window, and applies the
// host's scale to it as a transform so that the editor keeps its own unscaled layout.
class ClapPlugin::EditorHost final : public juce::Component,
                                     private juce::ComponentListener
{
public:
    // Takes ownership of the editor. onResize receives the scaled size whenever the editor resizes
    // itself.
    EditorHost (juce::AudioProcessorEditor* editorToOwn, std::function<void (int, int)> onResize)
        : editor (editorToOwn), resized (std::move (onResize))
    {
        setOpaque (true);
        addAndMakeVisible (*editor);
        // Listening to the editor is what carries its own size changes through to this component
        // and on to the host.
        editor->addComponentListener (this);
        fitToEditor();
    }

    ~EditorHost() override
    {
        // The listener is removed before the editor is destroyed, so no callback reaches a
        // half-destroyed editor.
        editor->removeComponentListener (this);
        editor.reset();
    }

    // The transform scales the editor's drawing and input, and fitToEditor sizes this component to
    // the scaled bounds. Example: an 800 × 500 editor at scale 1.5 makes this component 1200 ×
    // 750.
    void setScale (float newScale)
    {
        scale = newScale;
        editor->setTransform (juce::AffineTransform::scale (scale));
        fitToEditor();
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

private:
    void fitToEditor()
    {
        editor->setTopLeftPosition (0, 0);
        // The editor's own size stays unscaled; only this outer component takes the scaled size.
        setSize (juce::roundToInt ((float) editor->getWidth() * scale),
                 juce::roundToInt ((float) editor->getHeight() * scale));
    }

    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        // Moves alone change nothing the host must know about.
        if (! wasResized)
            return;

        fitToEditor();

        // The host is told the new scaled size only when a resize callback was supplied.
        if (resized)
            resized (getWidth(), getHeight());
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::function<void (int, int)> resized;
    float scale = 1.0f;
};


//==============================================================================
ClapPlugin::ClapPlugin (const clap_host_t* hostIn, const clap_plugin_descriptor_t* descriptor, ProcessorFactory factory)
    : host (hostIn), createProcessor (factory)
{
    // The descriptor is not copied; it must outlive the instance.
    plugin.desc = descriptor;
    plugin.plugin_data = this;
    plugin.init = [] (const clap_plugin_t* p) { return from (p).init(); };
    // Deleting through the host's destroy call runs the destructor below, which tears down the
    // editor and processor.
    plugin.destroy = [] (const clap_plugin_t* p) { delete &from (p); };
    plugin.activate = [] (const clap_plugin_t* p, double rate, uint32_t minFrames, uint32_t maxFrames)
    {
        return from (p).activate (rate, minFrames, maxFrames);
    };
    plugin.deactivate = [] (const clap_plugin_t* p) { from (p).deactivate(); };
    plugin.start_processing = [] (const clap_plugin_t* p) { return from (p).startProcessing(); };
    plugin.stop_processing = [] (const clap_plugin_t* p) { from (p).stopProcessing(); };
    plugin.reset = [] (const clap_plugin_t* p) { from (p).reset(); };
    plugin.process = [] (const clap_plugin_t* p, const clap_process_t* data) -> clap_process_status
    {
        // A null process pointer is answered with an error rather than passed on as a reference.
        return data != nullptr ? from (p).process (*data) : CLAP_PROCESS_ERROR;
    };
    plugin.get_extension = [] (const clap_plugin_t* p, const char* id) { return from (p).getExtension (id); };
    plugin.on_main_thread = [] (const clap_plugin_t* p) { from (p).onMainThread(); };
}

// The editor is torn down first, while the processor it belongs to still exists.
ClapPlugin::~ClapPlugin()
{
    guiDestroy();

    if (processor != nullptr)
    {
        // A host that destroys an active instance still gets releaseResources called on the
        // processor.
        if (active.load())
            deactivate();

        processor->removeListener (this);
        // The play head is unregistered before the processor is destroyed, so the processor never
        // holds a dangling play-head pointer.
        processor->setPlayHead (nullptr);
        processor.reset();
    }

    // Detaching from the host event loop comes last, after the editor that relied on it is gone.
    if (attachedToEventLoop)
        HostEventLoop::detach (host);
}

ClapPlugin& ClapPlugin::from (const clap_plugin_t* p) noexcept
{
    // Valid only for a clap_plugin_t built by this class's constructor, whose plugin_data points
    // back at the instance.
    return *static_cast<ClapPlugin*> (p->plugin_data);
}

bool ClapPlugin::init()
{
    // A second init fails because the processor already exists; so does a missing factory.
    if (processor != nullptr || createProcessor == nullptr)
        return false;

    // Host extensions are looked up once here and cached; any of them may be null.
    hostParams = hostExtension<clap_host_params_t> (host, CLAP_EXT_PARAMS);
    hostState = hostExtension<clap_host_state_t> (host, CLAP_EXT_STATE);
    hostLatency = hostExtension<clap_host_latency_t> (host, CLAP_EXT_LATENCY);
    hostGui = hostExtension<clap_host_gui_t> (host, CLAP_EXT_GUI);
    hostLog = hostExtension<clap_host_log_t> (host, CLAP_EXT_LOG);
    hostThreadCheck = hostExtension<clap_host_thread_check_t> (host, CLAP_EXT_THREAD_CHECK);

    // A failed attach is only logged; init still goes on and the processor can render without an
    // editor.
    if (! HostEventLoop::attach (host))
        log (CLAP_LOG_WARNING, "the host offers neither timer-support nor posix-fd-support; the editor cannot run");

    attachedToEventLoop = true;

    // The processor is created here rather than in the constructor, so a failed creation is
    // reported to the host as a failed init.
    processor.reset (createProcessor());

    if (processor == nullptr)
        return false;

    playHead = std::make_unique<TransportPlayHead>();
    processor->setPlayHead (playHead.get());

    // parameters keeps the processor's parameter order, so a processor index is also an index into
    // it; parameterIndexById pairs each id with that index.
    const auto& all = processor->getParameters();
    parameters.reserve ((std::size_t) all.size());

    for (auto* parameter : all)
    {
        Parameter entry;
        entry.parameter = parameter;
        entry.ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        entry.id = parameterIdFor (*parameter);
        parameterIndexById.emplace_back (entry.id, (std::uint32_t) parameters.size());
        parameters.push_back (entry);
    }

    // Sorting orders the pairs by id and then by index, which is what findParameter's binary
    // search needs. Of two equal ids the lower index sorts first, so the later parameter is never
    // found.
    std::sort (parameterIndexById.begin(), parameterIndexById.end());

    for (std::size_t i = 1; i < parameterIndexById.size(); ++i)
        if (parameterIndexById[i].first == parameterIndexById[i - 1].first)
            log (CLAP_LOG_PLUGIN_MISBEHAVING, "two parameters share one id; automation of the second is unreachable");

    processor->addListener (this);
    return true;
}

bool ClapPlugin::activate (double rate, uint32_t, uint32_t maxFrames)
{
    // Rejects a second activation, a zero, negative or NaN rate (the negated comparison catches
    // NaN), a zero maximum, and a maximum that does not fit in an int. The minimum frame count is
    // not used.
    if (processor == nullptr || active.load() || ! (rate > 0.0) || maxFrames == 0
        || maxFrames > (uint32_t) std::numeric_limits<int>::max())
        return false;

    // Latency is read before and after prepareToPlay so that a change made while preparing can be
    // reported to the host below.
    const auto latencyBefore = processor->getLatencySamples();

    sampleRate = rate;
    maxFramesPerBlock = (int) maxFrames;

    // While activating is set, audioProcessorChanged does not ask for a restart on a latency
    // change, since the change is reported through hostLatency below instead.
    activating = true;
    processor->setPlayConfigDetails (0, numOutputChannels, rate, maxFramesPerBlock);
    processor->setNonRealtime (false);
    processor->prepareToPlay (rate, maxFramesPerBlock);
    activating = false;

    // Scratch is sized for the largest block and stands in for any output channel the host leaves
    // out.
    scratch.setSize (numOutputChannels, maxFramesPerBlock);
    scratch.clear();

    // The chunk buffer only ever refers to other memory; making it do so here frees anything it
    // owned on this thread rather than in the first process call.
    chunkBuffer.setDataToReferTo (scratch.getArrayOfWritePointers(), numOutputChannels, maxFramesPerBlock);
    // MIDI storage is reserved here so that adding up to maxMidiEventsPerChunk events in process
    // does not allocate.
    midi.ensureSize ((std::size_t) (maxMidiEventsPerChunk * bytesPerMidiEvent));
    midi.clear();
    midiEventsInChunk = 0;

    // The host is only told about a latency change from within activate, and only when the latency
    // actually moved.
    if (processor->getLatencySamples() != latencyBefore && hostLatency != nullptr && hostLatency->changed != nullptr)
        hostLatency->changed (host);

    // active is set only once every buffer is prepared, so process never sees it true with buffers
    // still unsized.
    active.store (true);
    return true;
}

void ClapPlugin::deactivate()
{
    // The exchange makes a repeated deactivate do nothing; processing is cleared with it, so
    // startProcessing must follow the next activate.
    if (processor == nullptr || ! active.exchange (false))
        return;

    processing.store (false);
    processor->releaseResources();
}

bool ClapPlugin::startProcessing() noexcept
{
    // Processing can only start on an active instance.
    if (! active.load())
        return false;

    processing.store (true);
    return true;
}

void ClapPlugin::stopProcessing() noexcept
{
    processing.store (false);

    // Edits queued for a block that will not come now wait for a flush, which only the main
    // thread may ask for.
    if (outgoingPending.load())
        notifyOnMainThread (requestFlush);
}

// Resetting before activation would reach a processor that has not been prepared, so it is
// skipped.
void ClapPlugin::reset() noexcept
{
    if (processor != nullptr && active.load())
        processor->reset();
}

//==============================================================================
clap_process_status ClapPlugin::process (const clap_process_t& data) noexcept
{
    // A process call before activate, or after deactivate, fails without touching the processor.
    if (processor == nullptr || ! active.load())
        return CLAP_PROCESS_ERROR;

    // Frame counts above INT_MAX are clamped before conversion to int, and then rejected by the
    // check against the maximum.
    const auto numFrames = (int) std::min<uint32_t> (data.frames_count, (uint32_t) std::numeric_limits<int>::max());

    // Hosts promise blocks no longer than activate's maximum; buffers are sized for that alone.
    if (numFrames > maxFramesPerBlock)
        return CLAP_PROCESS_ERROR;

    // The processor always renders into two channels; channels the host did not provide go to
    // scratch memory.
    std::array<float*, numOutputChannels> channels {};
    // Only the first output port is used; the others get nothing written except their constant
    // mask.
    const clap_audio_buffer_t* output = data.audio_outputs_count > 0 ? data.audio_outputs : nullptr;

    // Example: a host that gives one channel on its port has channel 0 written to its buffer and
    // channel 1 rendered into scratch and discarded.
    for (int ch = 0; ch < numOutputChannels; ++ch)
    {
        const auto fromHost = output != nullptr && output->data32 != nullptr && (uint32_t) ch < output->channel_count
                              && output->data32[ch] != nullptr;
        channels[(std::size_t) ch] = fromHost ? output->data32[ch] : scratch.getWritePointer (ch);
    }

    const auto* transport = data.transport;
    // A local copy, so transport events in the block can replace it without writing into the
    // host's structure.
    clap_event_transport_t blockTransport {};

    if (transport != nullptr)
    {
        blockTransport = *transport;
        transport = &blockTransport;
    }

    // Both are reset per block; a chunk's MIDI never carries over from the last block.
    midi.clear();
    midiEventsInChunk = 0;
    int chunkStart = 0;

    const auto* in = data.in_events;
    // An event list missing its size or get function is treated as empty.
    const auto numEvents = in != nullptr && in->size != nullptr && in->get != nullptr ? in->size (in) : 0u;

    for (uint32_t i = 0; i < numEvents; ++i)
    {
        const auto* header = in->get (in, i);

        // Events from other event spaces are skipped.
        if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID)
            continue;

        // Times past the end of the block are clamped to its end.
        const auto time = (int) std::min<uint32_t> (header->time, (uint32_t) numFrames);

        const auto splitsBlock = header->type == CLAP_EVENT_PARAM_VALUE || header->type == CLAP_EVENT_TRANSPORT;

        // Example with a 128-frame block and parameter events at 10, 40, 50 and 100: 10 is too
        // close to 0 and takes effect from 0; at 40 frames 0 to 40 render; 50 joins the chunk
        // starting at 40; at 100 frames 40 to 100 render; process then renders 100 to 128. The
        // preceding chunk is rendered before the new value is applied, which is what keeps the
        // earlier frames on the old value.
        if (splitsBlock && time - chunkStart >= minimumChunkLength)
        {
            renderChunk (channels.data(), numOutputChannels, chunkStart, time, transport);
            chunkStart = time;
        }

        if (header->type == CLAP_EVENT_TRANSPORT && header->size >= sizeof (clap_event_transport_t))
        {
            // The new transport applies to the chunks that follow; continue keeps it out of
            // handleInputEvent. A transport event shorter than the structure goes to
            // handleInputEvent instead, which ignores it.
            blockTransport = *reinterpret_cast<const clap_event_transport_t*> (header);
            transport = &blockTransport;
            continue;
        }

        // Positions are relative to the current chunk. An event earlier than the chunk start, as
        // from out-of-order input, is placed at its start.
        handleInputEvent (*header, std::max (0, time - chunkStart));
    }

    // The final chunk renders when frames remain, when MIDI waits after a split at the very end of
    // the block (delivered in a chunk of length 0), or when the host sent a block of zero frames.
    if (numFrames > chunkStart || midiEventsInChunk > 0 || numFrames == 0)
        renderChunk (channels.data(), numOutputChannels, chunkStart, numFrames, transport);

    // Every port is marked as having no constant channels, including ports this adapter did not
    // write.
    if (output != nullptr)
        for (uint32_t port = 0; port < data.audio_outputs_count; ++port)
            data.audio_outputs[port].constant_mask = 0;

    // Draining after rendering lets edits made during processBlock reach the host in this same
    // block.
    drainOutgoing (data.out_events);
    return CLAP_PROCESS_CONTINUE;
}

void ClapPlugin::renderChunk (float* const* channels, int numChannels, int start, int end,
                              const clap_event_transport_t* transport) noexcept
{
    // A reversed range gives length 0 rather than a negative size.
    const auto length = std::max (0, end - start);

    std::array<float*, numOutputChannels> offsetChannels {};

    // numChannels must not exceed numOutputChannels, the size of offsetChannels; each pointer is
    // moved to the chunk's first frame.
    for (int ch = 0; ch < numChannels; ++ch)
        offsetChannels[(std::size_t) ch] = channels[ch] + start;

    // References the host's memory; for up to 32 channels AudioBuffer keeps the channel list
    // inside itself, so this does not allocate.
    chunkBuffer.setDataToReferTo (offsetChannels.data(), numChannels, length);
    // The play head is updated before processBlock so that the processor reads the chunk's own
    // start position.
    playHead->update (transport, start, sampleRate);

    processor->processBlock (chunkBuffer, midi);

    // Clearing after the render keeps each chunk's MIDI to the events placed since the previous
    // split.
    midi.clear();
    midiEventsInChunk = 0;
}

void ClapPlugin::handleInputEvent (const clap_event_header_t& header, int position) noexcept
{
    // Each case checks the event's declared size before reinterpreting it, so a short event is
    // never read past its end; unknown types are ignored.
    switch (header.type)
    {
        case CLAP_EVENT_NOTE_ON:
        case CLAP_EVENT_NOTE_OFF:
        case CLAP_EVENT_NOTE_CHOKE:
            if (header.size >= sizeof (clap_event_note_t))
                addNoteEvent (header, position);
            break;

        case CLAP_EVENT_MIDI:
            if (header.size >= sizeof (clap_event_midi_t))
                addMidiEvent (*reinterpret_cast<const clap_event_midi_t*> (&header), position);
            break;

        case CLAP_EVENT_PARAM_VALUE:
            if (header.size >= sizeof (clap_event_param_value_t))
                applyParameterValue (*reinterpret_cast<const clap_event_param_value_t*> (&header));
            break;

        default:
            break;
    }
}

void ClapPlugin::addNoteEvent (const clap_event_header_t& header, int position) noexcept
{
    const auto& note = *reinterpret_cast<const clap_event_note_t*> (&header);
    // Channels are clamped to 0–15, so a wildcard channel of -1 becomes channel 0. A NaN velocity
    // becomes 0.
    const auto channel = (juce::uint8) juce::jlimit (0, 15, (int) note.channel);
    const auto velocity = std::isfinite (note.velocity) ? juce::jlimit (0.0, 1.0, note.velocity) : 0.0;

    if (note.key < 0 || note.key > 127)
    {
        // A wildcard key (-1) ends every note; a key outside MIDI's range names no note at all.
        if (note.key == -1 && header.type != CLAP_EVENT_NOTE_ON)
        {
            // Controller 123 with value 0 is the MIDI all-notes-off message. Example: channel 2
            // gives status 0xb2.
            const juce::uint8 allNotesOff[] = { (juce::uint8) (0xb0 | channel), 123, 0 };
            addMidiBytes (allNotesOff, 3, position);
        }

        return;
    }

    const auto key = (juce::uint8) note.key;

    if (header.type == CLAP_EVENT_NOTE_ON)
    {
        // Velocity 0 would read as a note-off in MIDI; the quietest note-on is 1.
        const auto midiVelocity = (juce::uint8) juce::jlimit (1, 127, (int) std::lround (velocity * 127.0));
        const juce::uint8 bytes[] = { (juce::uint8) (0x90 | channel), key, midiVelocity };
        addMidiBytes (bytes, 3, position);
    }
    else
    {
        // The processor has no separate choke; a choke releases the note like a note-off.
        const auto midiVelocity = (juce::uint8) juce::jlimit (0, 127, (int) std::lround (velocity * 127.0));
        const juce::uint8 bytes[] = { (juce::uint8) (0x80 | channel), key, midiVelocity };
        addMidiBytes (bytes, 3, position);
    }
}

void ClapPlugin::addMidiEvent (const clap_event_midi_t& event, int position) noexcept
{
    // Events whose first byte lacks the status bit are running-status data and are dropped.
    const auto status = event.data[0];

    // Running status and system exclusive cannot be carried by a three-byte event.
    if ((status & 0x80) == 0 || status == 0xf0 || status == 0xf7)
        return;

    // The status byte fixes the length. Example: 0xC0 (program change) gives 2 bytes, 0xF8 (clock)
    // gives 1, 0x90 gives 3.
    const auto size = juce::MidiMessage::getMessageLengthFromFirstByte (status);

    // A data byte with its top bit set makes the whole message malformed, so it is dropped.
    for (int i = 1; i < size; ++i)
        if ((event.data[i] & 0x80) != 0)
            return;

    addMidiBytes (event.data, size, position);
}

void ClapPlugin::addMidiBytes (const juce::uint8* bytes, int size, int position) noexcept
{
    // Once a chunk holds the maximum, further events are dropped until renderChunk clears the
    // buffer.
    if (midiEventsInChunk >= maxMidiEventsPerChunk)
        return;

    midi.addEvent (bytes, size, position);
    ++midiEventsInChunk;
}

void ClapPlugin::applyParameterValue (const clap_event_param_value_t& event) noexcept
{
    const auto* entry = findParameter (event.param_id);

    // Unknown ids and NaN or infinite values are ignored.
    if (entry == nullptr || ! std::isfinite (event.value))
        return;

    const auto normalised = entry->toNormalised (event.value);

    // A host sending back the value it read keeps the stored value as it is.
    const auto echo = entry->ranged != nullptr ? isPlainHostEcho (*entry->ranged, event.value, normalised)
                                               : isHostEcho (*entry->parameter, normalised);
    if (echo)
        return;

    // While marked, the listener callbacks that setValueNotifyingHost triggers on this thread skip
    // queueing, so the host's own automation is not sent back to it.
    const ScopedHostChange hostChange (*this);
    entry->parameter->setValueNotifyingHost (normalised);
}

void ClapPlugin::drainOutgoing (const clap_output_events_t* out) noexcept
{
    // The flags are cleared before draining, so an event queued while draining sets them again and
    // gets its own block or flush.
    flushRequested.store (false);
    outgoingPending.store (false);

    ParameterEvent event;

    while (outgoing.pop (event))
    {
        // Events are popped even when there is nowhere to send them, so a null output list
        // discards them; an index outside the table is discarded too.
        if (out == nullptr || out->try_push == nullptr || event.index >= parameters.size())
            continue;

        const auto id = parameters[event.index].id;

        if (event.kind == ParameterEvent::Kind::value)
        {
            clap_event_param_value_t value {};
            // Time 0 puts the event at the start of the block; the flags field is 0.
            value.header = { (uint32_t) sizeof (value), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
            value.param_id = id;
            value.cookie = nullptr;
            // The -1 fields are wildcards, so the value applies to the whole parameter rather than
            // to one note, port, channel or key.
            value.note_id = -1;
            value.port_index = -1;
            value.channel = -1;
            value.key = -1;
            // The plain value was converted with toPlain when the event was queued.
            value.value = event.plainValue;
            out->try_push (out, &value.header);
        }
        else
        {
            clap_event_param_gesture_t gesture {};
            const auto type = event.kind == ParameterEvent::Kind::gestureBegin ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                                                               : CLAP_EVENT_PARAM_GESTURE_END;
            // A gesture event carries only the parameter id; its type tells begin from end.
            gesture.header = { (uint32_t) sizeof (gesture), 0, CLAP_CORE_EVENT_SPACE_ID, (uint16_t) type, 0 };
            gesture.param_id = id;
            out->try_push (out, &gesture.header);
        }
    }
}

//==============================================================================
const ClapPlugin::Parameter* ClapPlugin::findParameter (clap_id id) const noexcept
{
    // Binary search over the sorted ids; with duplicates it lands on the lower index.
    const auto found = std::lower_bound (parameterIndexById.begin(), parameterIndexById.end(), id,
                                         [] (const auto& entry, clap_id wanted) { return entry.first < wanted; });

    if (found == parameterIndexById.end() || found->first != id)
        return nullptr;

    return &parameters[found->second];
}

uint32_t ClapPlugin::parameterCount() const noexcept
{
    return (uint32_t) parameters.size();
}

bool ClapPlugin::parameterInfo (uint32_t index, clap_param_info_t& info) const
{
    if (index >= parameters.size())
        return false;

    const auto& entry = parameters[index];
    const auto& parameter = *entry.parameter;

    // Zeroing clears every flag and text field before only the chosen ones are set.
    std::memset (&info, 0, sizeof (info));
    info.id = entry.id;
    info.cookie = nullptr;

    if (parameter.isAutomatable())
        info.flags |= CLAP_PARAM_IS_AUTOMATABLE;

    if (isStepped (parameter))
        info.flags |= CLAP_PARAM_IS_STEPPED;

    if (dynamic_cast<const juce::AudioParameterChoice*> (&parameter) != nullptr)
        info.flags |= CLAP_PARAM_IS_ENUM;

    // The name is limited to CLAP_NAME_SIZE - 1 characters, and copyText also bounds it by bytes.
    copyText (parameter.getName (CLAP_NAME_SIZE - 1), info.name, sizeof (info.name));

    juce::StringArray groupNames;

    // The module path joins the names of the groups containing the parameter with '/', in the
    // order the tree returns them; a parameter outside any group gets an empty path.
    for (const auto* group : processor->getParameterTree().getGroupsForParameter (entry.parameter))
        groupNames.add (group->getName());

    copyText (groupNames.joinIntoString ("/"), info.module, sizeof (info.module));

    // Ranged parameters report their plain range; all others report 0 to 1, matching toPlain.
    if (entry.ranged != nullptr)
    {
        const auto& range = entry.ranged->getNormalisableRange();
        info.min_value = range.start;
        info.max_value = range.end;
    }
    else
    {
        info.min_value = 0.0;
        info.max_value = 1.0;
    }

    // The default is stored normalised and is converted to the same plain units as the range.
    info.default_value = entry.toPlain (parameter.getDefaultValue());
    return true;
}

bool ClapPlugin::parameterValue (clap_id id, double& value) const noexcept
{
    const auto* entry = findParameter (id);

    if (entry == nullptr)
        return false;

    // The current value is read normalised and reported in plain units.
    value = entry->toPlain (entry->parameter->getValue());
    return true;
}

bool ClapPlugin::valueToText (clap_id id, double value, char* buffer, uint32_t capacity) const
{
    const auto* entry = findParameter (id);

    if (entry == nullptr || buffer == nullptr || capacity == 0 || ! std::isfinite (value))
        return false;

    // capacity - 1 leaves room for the terminating null that copyText keeps.
    copyText (entry->parameter->getText (entry->toNormalised (value), (int) capacity - 1), buffer, capacity);
    return true;
}

bool ClapPlugin::textToValue (clap_id id, const char* text, double& value) const
{
    const auto* entry = findParameter (id);

    if (entry == nullptr || text == nullptr)
        return false;

    // hostValueForText yields a normalised value or nothing; an empty result or a non-finite value
    // fails the call.
    const auto normalised = hostValueForText (*entry->parameter, juce::String::fromUTF8 (text));

    if (! normalised.has_value() || ! std::isfinite (*normalised))
        return false;

    // The result is clamped to 0 to 1 before conversion, so the host always gets a value within
    // the range.
    value = entry->toPlain (juce::jlimit (0.0f, 1.0f, *normalised));
    return true;
}

void ClapPlugin::flush (const clap_input_events_t* in, const clap_output_events_t* out) noexcept
{
    if (processor == nullptr)
        return;

    // Only parameter-value events are applied here; notes need a rendered block and are skipped.
    const auto numEvents = in != nullptr && in->size != nullptr && in->get != nullptr ? in->size (in) : 0u;

    for (uint32_t i = 0; i < numEvents; ++i)
        if (const auto* header = in->get (in, i);
            header != nullptr && header->space_id == CLAP_CORE_EVENT_SPACE_ID && header->type == CLAP_EVENT_PARAM_VALUE
            && header->size >= sizeof (clap_event_param_value_t))
            applyParameterValue (*reinterpret_cast<const clap_event_param_value_t*> (header));

    // Outgoing edits are sent in the same flush call that applies the incoming ones.
    drainOutgoing (out);
}

//==============================================================================
void ClapPlugin::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    // Changes the host itself made on this thread are not queued; out-of-range indices are
    // ignored.
    if (isHostChangeOnThisThread() || index < 0 || (std::size_t) index >= parameters.size())
        return;

    // The value is converted to plain units here, while the parameter's range is at hand.
    queueOutgoing ({ ParameterEvent::Kind::value, (std::uint32_t) index, parameters[(std::size_t) index].toPlain (newValue) });
}

void ClapPlugin::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    if (isHostChangeOnThisThread() || index < 0 || (std::size_t) index >= parameters.size())
        return;

    queueOutgoing ({ ParameterEvent::Kind::gestureBegin, (std::uint32_t) index, 0.0 });
}

void ClapPlugin::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (isHostChangeOnThisThread() || index < 0 || (std::size_t) index >= parameters.size())
        return;

    queueOutgoing ({ ParameterEvent::Kind::gestureEnd, (std::uint32_t) index, 0.0 });
}

void ClapPlugin::queueOutgoing (const ParameterEvent& event)
{
    // When the queue is full the event is lost, and the host is asked to read every value again.
    if (! outgoing.push (event))
    {
        // The host missed changes; it reads every value again instead.
        notifyOnMainThread (rescanValues);
        return;
    }

    // outgoingPending tells stopProcessing and onMainThread that events still wait to be drained.
    outgoingPending.store (true);

    // While processing, the next block delivers the event; otherwise the host is asked for a flush
    // (not from the audio thread, where request_flush must not be called).
    if (processing.load() || isAudioThread())
        return;

    // The exchange lets only the first edit request a flush; later ones wait until drainOutgoing
    // clears the flag.
    if (! flushRequested.exchange (true) && hostParams != nullptr && hostParams->request_flush != nullptr)
        hostParams->request_flush (host);
}

void ClapPlugin::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // Latency may change only while the host activates the plug-in; later changes need a restart.
    if (details.latencyChanged && active.load() && ! activating && host != nullptr && host->request_restart != nullptr)
        host->request_restart (host);

    // Each change detail maps to bits that onMainThread acts on later on the main thread.
    std::uint32_t notifications = 0;

    if (details.parameterInfoChanged)
        notifications |= rescanInfo;

    if (details.programChanged)
        notifications |= rescanValues | markDirty;

    if (details.nonParameterStateChanged)
        notifications |= markDirty;

    if (notifications != 0)
        notifyOnMainThread (notifications);
}

void ClapPlugin::notifyOnMainThread (std::uint32_t notifications)
{
    // fetch_or merges the new bits with any still waiting.
    const auto before = pendingNotifications.fetch_or (notifications);

    // A callback is requested only when at least one bit is new. Example: with rescanValues
    // waiting, adding markDirty asks again, while adding rescanValues a second time does not.
    if ((before & notifications) != notifications && host != nullptr && host->request_callback != nullptr)
        host->request_callback (host);
}

void ClapPlugin::onMainThread()
{
    // The exchange takes every waiting bit and clears them, so bits set after this point come with
    // their own callback request.
    const auto notifications = pendingNotifications.exchange (0);

    if (hostParams != nullptr && hostParams->rescan != nullptr)
    {
        if ((notifications & rescanInfo) != 0)
            hostParams->rescan (host, CLAP_PARAM_RESCAN_INFO | CLAP_PARAM_RESCAN_TEXT);

        if ((notifications & rescanValues) != 0)
            hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES);
    }

    if ((notifications & markDirty) != 0 && hostState != nullptr && hostState->mark_dirty != nullptr)
        hostState->mark_dirty (host);

    // Before asking for a flush the conditions are checked again: processing may have restarted,
    // or the queue may have been drained, since the request was made.
    if ((notifications & requestFlush) != 0 && outgoingPending.load() && ! processing.load()
        && hostParams != nullptr && hostParams->request_flush != nullptr)
        hostParams->request_flush (host);
}

//==============================================================================
bool ClapPlugin::saveState (const clap_ostream_t& stream)
{
    // A stream without a write function is refused.
    if (processor == nullptr || stream.write == nullptr)
        return false;

    juce::MemoryBlock state;
    processor->getStateInformation (state);

    const auto* data = static_cast<const char*> (state.getData());
    auto remaining = (std::int64_t) state.getSize();

    // A stream may take fewer bytes than offered; writing goes on until it takes none.
    while (remaining > 0)
    {
        // Each write reports how many bytes it took; a negative count is an error.
        const auto written = stream.write (&stream, data, (uint64_t) remaining);

        // Zero bytes would loop forever, and more than offered would move past the data; both fail
        // the save.
        if (written <= 0 || written > remaining)
            return false;

        data += written;
        remaining -= written;
    }

    return true;
}

bool ClapPlugin::loadState (const clap_istream_t& stream)
{
    if (processor == nullptr || stream.read == nullptr)
        return false;

    // The whole state is read into memory first, so the processor sees one complete chunk.
    juce::MemoryBlock state;
    char chunk[8192];

    // Streams may return fewer bytes than asked for; only 0 marks the end.
    for (;;)
    {
        const auto read = stream.read (&stream, chunk, sizeof (chunk));

        if (read == 0)
            break;

        // A negative count, more bytes than the buffer holds, or a total over maxStateChunkBytes
        // fails the load before anything reaches the processor.
        if (read < 0 || (std::uint64_t) read > sizeof (chunk) || state.getSize() + (std::size_t) read > maxStateChunkBytes)
            return false;

        state.append (chunk, (std::size_t) read);
    }

    // An empty stream is refused rather than passed to the processor.
    if (state.isEmpty())
        return false;

    auto accepted = true;

    {
        // Parameter changes made by the load are not queued as outgoing events; the host learns
        // the new values through the rescan requested below.
        const ScopedHostChange hostChange (*this);

        // A processor that can tell refuses a chunk it cannot read; the host learns the load failed.
        if (auto* loader = dynamic_cast<StateChunkLoader*> (processor.get()))
            accepted = loader->loadStateChunk (state.getData(), (int) state.getSize());
        else
            processor->setStateInformation (state.getData(), (int) state.getSize());
    }

    if (! accepted)
        return false;

    // The host reads the loaded values from its main-thread callback, not from inside its own call,
    // where it may still hold the lock its rescan takes.
    notifyOnMainThread (rescanValues);
    return true;
}

//==============================================================================
bool ClapPlugin::guiCreate (const char* api, bool isFloating)
{
    // Only one embedded editor at a time, and only for the platform's native window API.
    if (processor == nullptr || editorHost != nullptr || api == nullptr || isFloating
        || std::strcmp (api, nativeWindowApi) != 0 || ! processor->hasEditor())
        return false;

    auto* editor = processor->createEditorIfNeeded();

    if (editor == nullptr)
        return false;

    // When the editor resizes itself, the host is asked to give the window its new scaled size.
    editorHost = std::make_unique<EditorHost> (editor, [this] (int width, int height)
    {
        if (hostGui != nullptr && hostGui->request_resize != nullptr)
            hostGui->request_resize (host, (uint32_t) width, (uint32_t) height);
    });

    // A scale the host set before the editor existed is applied now.
    editorHost->setScale ((float) guiScale);
    return true;
}

void ClapPlugin::guiDestroy()
{
    if (editorHost == nullptr)
        return;

    // The window is hidden and taken out of the host's parent before the editor is destroyed.
    editorHost->setVisible (false);

    if (editorHost->isOnDesktop())
        editorHost->removeFromDesktop();

    editorHost.reset();
}

bool ClapPlugin::guiSetScale (double scale)
{
    // Zero, negative and non-finite scales are refused.
    if (! std::isfinite (scale) || scale <= 0.0)
        return false;

    // The scale is remembered even without an editor, for guiCreate to apply later.
    guiScale = scale;

    if (editorHost != nullptr)
        editorHost->setScale ((float) scale);

    return true;
}

bool ClapPlugin::guiGetSize (uint32_t& width, uint32_t& height) const
{
    if (editorHost == nullptr)
        return false;

    // The size reported is the scaled one.
    width = (uint32_t) editorHost->getWidth();
    height = (uint32_t) editorHost->getHeight();
    return true;
}

bool ClapPlugin::guiSetParent (const clap_window_t& window)
{
    if (editorHost == nullptr || window.api == nullptr || std::strcmp (window.api, nativeWindowApi) != 0
        || nativeWindowHandle (window) == nullptr)
        return false;

    // A window already attached elsewhere is detached first, so calling set_parent again moves the
    // editor.
    if (editorHost->isOnDesktop())
        editorHost->removeFromDesktop();

    editorHost->addToDesktop (0, nativeWindowHandle (window));
    editorHost->setVisible (true);
    // Success is whether JUCE actually placed the component in the host's window.
    return editorHost->isOnDesktop();
}

bool ClapPlugin::guiShow (bool shouldBeVisible)
{
    if (editorHost == nullptr)
        return false;

    editorHost->setVisible (shouldBeVisible);
    return true;
}

//==============================================================================
uint32_t ClapPlugin::tailSamples() const noexcept
{
    if (processor == nullptr)
        return 0;

    // The processor's own sample rate is used, which is 0 before it has been prepared, giving a
    // tail of 0.
    const auto seconds = processor->getTailLengthSeconds();

    // An infinite tail is reported as UINT32_MAX; any finite tail is capped one below that.
    if (std::isinf (seconds))
        return UINT32_MAX;

    const auto samples = seconds * processor->getSampleRate();
    // Example: 2.5 s at 48000 Hz gives 120000 samples; a negative or zero result gives 0.
    return samples > 0.0 ? (uint32_t) std::min (std::llround (samples), (long long) UINT32_MAX - 1) : 0u;
}

void ClapPlugin::log (clap_log_severity severity, const char* message) const
{
    // Messages are dropped when the host has no log extension.
    if (hostLog != nullptr && hostLog->log != nullptr)
        hostLog->log (host, severity, message);
}

bool ClapPlugin::isAudioThread() const
{
    // Without the thread-check extension this returns false, and queueOutgoing then relies on the
    // processing flag alone.
    return hostThreadCheck != nullptr && hostThreadCheck->is_audio_thread != nullptr
        && hostThreadCheck->is_audio_thread (host);
}

//==============================================================================
const void* ClapPlugin::getExtension (const char* id) const noexcept
{
    if (id == nullptr)
        return nullptr;

    // A linear search by name; only extensions listed here exist for the host.
    const std::pair<const char*, const void*> extensions[] = {
        { CLAP_EXT_PARAMS, &paramsExtension },
        { CLAP_EXT_STATE, &stateExtension },
        { CLAP_EXT_AUDIO_PORTS, &audioPortsExtension },
        { CLAP_EXT_NOTE_PORTS, &notePortsExtension },
        { CLAP_EXT_LATENCY, &latencyExtension },
        { CLAP_EXT_TAIL, &tailExtension },
        { CLAP_EXT_GUI, &guiExtension },
        { CLAP_EXT_TIMER_SUPPORT, &timerExtension },
       #if JUCE_LINUX || JUCE_BSD
        { CLAP_EXT_POSIX_FD_SUPPORT, &fdExtension },
       #endif
    };

    for (const auto& [name, extension] : extensions)
        if (std::strcmp (id, name) == 0)
            return extension;

    return nullptr;
}

// The extension tables are static and shared by every instance; each entry recovers its own
// instance through from.
const clap_plugin_params_t ClapPlugin::paramsExtension {
    [] (const clap_plugin_t* p) { return from (p).parameterCount(); },
    [] (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info)
    {
        // Null output pointers from the host fail the call rather than being dereferenced.
        return info != nullptr && from (p).parameterInfo (index, *info);
    },
    [] (const clap_plugin_t* p, clap_id id, double* value)
    {
        return value != nullptr && from (p).parameterValue (id, *value);
    },
    [] (const clap_plugin_t* p, clap_id id, double value, char* buffer, uint32_t capacity)
    {
        return from (p).valueToText (id, value, buffer, capacity);
    },
    [] (const clap_plugin_t* p, clap_id id, const char* text, double* value)
    {
        return value != nullptr && from (p).textToValue (id, text, *value);
    },
    [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out)
    {
        from (p).flush (in, out);
    },
};

const clap_plugin_state_t ClapPlugin::stateExtension {
    [] (const clap_plugin_t* p, const clap_ostream_t* stream) { return stream != nullptr && from (p).saveState (*stream); },
    [] (const clap_plugin_t* p, const clap_istream_t* stream) { return stream != nullptr && from (p).loadState (*stream); },
};

// Reports no input ports and one stereo main output port.
const clap_plugin_audio_ports_t ClapPlugin::audioPortsExtension {
    [] (const clap_plugin_t*, bool isInput) -> uint32_t { return isInput ? 0 : 1; },
    [] (const clap_plugin_t*, uint32_t index, bool isInput, clap_audio_port_info_t* info)
    {
        if (isInput || index != 0 || info == nullptr)
            return false;

        std::memset (info, 0, sizeof (*info));
        info->id = 0;
        // strncpy stops one short of the zeroed buffer's end, which keeps the name terminated.
        std::strncpy (info->name, "Out", sizeof (info->name) - 1);
        info->flags = CLAP_AUDIO_PORT_IS_MAIN;
        info->channel_count = numOutputChannels;
        info->port_type = CLAP_PORT_STEREO;
        info->in_place_pair = CLAP_INVALID_ID;
        return true;
    },
};

// Reports one note input port that accepts both CLAP notes and MIDI, preferring CLAP notes.
const clap_plugin_note_ports_t ClapPlugin::notePortsExtension {
    [] (const clap_plugin_t*, bool isInput) -> uint32_t { return isInput ? 1 : 0; },
    [] (const clap_plugin_t*, uint32_t index, bool isInput, clap_note_port_info_t* info)
    {
        if (! isInput || index != 0 || info == nullptr)
            return false;

        std::memset (info, 0, sizeof (*info));
        info->id = 0;
        info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
        info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
        std::strncpy (info->name, "Notes", sizeof (info->name) - 1);
        return true;
    },
};

const clap_plugin_latency_t ClapPlugin::latencyExtension {
    [] (const clap_plugin_t* p) -> uint32_t
    {
        auto& self = from (p);
        // A negative processor latency is reported as 0.
        return self.processor != nullptr ? (uint32_t) std::max (0, self.processor->getLatencySamples()) : 0u;
    },
};

const clap_plugin_tail_t ClapPlugin::tailExtension {
    [] (const clap_plugin_t* p) { return from (p).tailSamples(); },
};

const clap_plugin_gui_t ClapPlugin::guiExtension {
    [] (const clap_plugin_t*, const char* api, bool isFloating)
    {
        // Whether an API is supported depends only on the platform, not on the instance.
        return api != nullptr && ! isFloating && std::strcmp (api, nativeWindowApi) == 0;
    },
    [] (const clap_plugin_t*, const char** api, bool* isFloating)
    {
        if (api == nullptr || isFloating == nullptr)
            return false;

        *api = nativeWindowApi;
        *isFloating = false;
        return true;
    },
    [] (const clap_plugin_t* p, const char* api, bool isFloating) { return from (p).guiCreate (api, isFloating); },
    [] (const clap_plugin_t* p) { from (p).guiDestroy(); },
    [] (const clap_plugin_t* p, double scale) { return from (p).guiSetScale (scale); },
    [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
    {
        return width != nullptr && height != nullptr && from (p).guiGetSize (*width, *height);
    },
    [] (const clap_plugin_t*) { return false; },
    [] (const clap_plugin_t*, clap_gui_resize_hints_t* hints)
    {
        // Zeroed hints allow no resizing; the editor's size stays its own.
        if (hints == nullptr)
            return false;

        *hints = {};
        return true;
    },
    // The editor has fixed sizes of its own; whatever the host proposes, the answer is the current one.
    [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
    {
        return width != nullptr && height != nullptr && from (p).guiGetSize (*width, *height);
    },
    [] (const clap_plugin_t* p, uint32_t width, uint32_t height)
    {
        uint32_t currentWidth = 0, currentHeight = 0;
        // A host size request succeeds only when it asks for exactly the current size.
        return from (p).guiGetSize (currentWidth, currentHeight) && width == currentWidth && height == currentHeight;
    },
    [] (const clap_plugin_t* p, const clap_window_t* window) { return window != nullptr && from (p).guiSetParent (*window); },
    [] (const clap_plugin_t*, const clap_window_t*) { return false; },
    [] (const clap_plugin_t*, const char*) {},
    [] (const clap_plugin_t* p) { return from (p).guiShow (true); },
    [] (const clap_plugin_t* p) { return from (p).guiShow (false); },
};

// Timer callbacks are passed on to the host event loop, keyed by this instance's host.
const clap_plugin_timer_support_t ClapPlugin::timerExtension {
    [] (const clap_plugin_t* p, clap_id timerId) { HostEventLoop::onTimer (from (p).host, timerId); },
};

#if JUCE_LINUX || JUCE_BSD
// Only Linux hosts offer descriptors to watch; elsewhere JUCE's messages arrive through the
// platform's own message queue, which the host pumps.
const clap_plugin_posix_fd_support_t ClapPlugin::fdExtension {
    [] (const clap_plugin_t*, int fd, clap_posix_fd_flags_t) { HostEventLoop::onFd (fd); },
};
#endif
} // namespace lantern::clap
