/*
 * Declares, as plain C structs, enums and string ids, the interface through which a host and a
 * plug-in find and drive each other. Control enters through clap_plugin_entry_t: its get_factory,
 * given CLAP_PLUGIN_FACTORY_ID, yields the factory, whose create_plugin returns a clap_plugin_t
 * table of function pointers that the host then calls. Optional features are reached by string:
 * each side's get_extension takes one of the CLAP_EXT_ ids, and the pointer it returns is read as
 * the matching clap_plugin_* or clap_host_* table. Audio and events meet in clap_process_t, which
 * carries one block's buffers, its transport and its input and output event lists.
 */
#pragma once

// The part of the CLAP 1.2 C ABI that Lantern uses: entry, plug-in factory, plug-in and host,
// process and events, streams, and the extensions params, state, audio-ports, note-ports, latency,
// tail, gui, timer-support, posix-fd-support, thread-check and log. Layouts and field order follow
// the published ABI exactly, since hosts read these structures directly. Shared by the plug-in and
// by the test host, so it depends on nothing but the C standard headers.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
 // In C++ the constants below become constexpr and can appear in constant expressions. In C they
 // stay plain static const, and stdbool.h is pulled in because the function pointer types use
 // bool.
 #define LANTERN_CLAP_CONSTEXPR constexpr
#else
 #include <stdbool.h>
 #define LANTERN_CLAP_CONSTEXPR
#endif

#if defined(_WIN32)
 // On Windows every function pointer type is pinned to __cdecl, so both sides agree on the calling
 // convention whatever the compiler's default. Other targets have one C convention, so the macro
 // is empty there.
 #define CLAP_ABI __cdecl
#else
 #define CLAP_ABI
#endif

#ifdef __cplusplus
extern "C" {
#endif

//==============================================================================
// Version
typedef struct clap_version
{
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
} clap_version_t;

// These three values fill the clap_version_t fields of the descriptor and the entry.
#define CLAP_VERSION_MAJOR 1
#define CLAP_VERSION_MINOR 2
#define CLAP_VERSION_REVISION 7
// A braced initializer, so a clap_version_t member can be set with CLAP_VERSION_INIT in a static
// aggregate.
#define CLAP_VERSION_INIT { CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR, CLAP_VERSION_REVISION }

typedef uint32_t clap_id;
// All bits set. This lies outside the ids a plug-in hands out, so it can mark "no id", as in an
// audio port's in_place_pair.
static const LANTERN_CLAP_CONSTEXPR clap_id CLAP_INVALID_ID = UINT32_MAX;

// Fixed array lengths, counting the terminating zero, for the names and module paths that are
// copied into the info structs.
#define CLAP_NAME_SIZE 256
#define CLAP_PATH_SIZE 1024

typedef int64_t clap_beattime;
typedef int64_t clap_sectime;
#define CLAP_BEATTIME_FACTOR (1LL << 31)
#define CLAP_SECTIME_FACTOR (1LL << 31)

//==============================================================================
// Events
typedef struct clap_event_header
{
    // size holds the byte size of the whole event, header included, so a reader can skip a type it
    // does not handle. time is the frame offset of the event within the current block.
    uint32_t size;
    uint32_t time;
    // Only when space_id equals CLAP_CORE_EVENT_SPACE_ID is type read against the CLAP_EVENT_
    // values below.
    uint16_t space_id;
    uint16_t type;
    uint32_t flags;
} clap_event_header_t;

static const LANTERN_CLAP_CONSTEXPR uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;

enum clap_event_flags
{
    // Bit flags that are ORed into the header's flags field.
    CLAP_EVENT_IS_LIVE = 1 << 0,
    CLAP_EVENT_DONT_RECORD = 1 << 1,
};

enum
{
    // The numeric values are part of the binary interface. Reordering or renumbering these entries
    // would make hosts misread every event.
    CLAP_EVENT_NOTE_ON = 0,
    CLAP_EVENT_NOTE_OFF = 1,
    CLAP_EVENT_NOTE_CHOKE = 2,
    CLAP_EVENT_NOTE_END = 3,
    CLAP_EVENT_NOTE_EXPRESSION = 4,
    CLAP_EVENT_PARAM_VALUE = 5,
    CLAP_EVENT_PARAM_MOD = 6,
    CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
    CLAP_EVENT_PARAM_GESTURE_END = 8,
    CLAP_EVENT_TRANSPORT = 9,
    CLAP_EVENT_MIDI = 10,
    CLAP_EVENT_MIDI_SYSEX = 11,
    CLAP_EVENT_MIDI2 = 12,
};

typedef struct clap_event_note
{
    clap_event_header_t header;
    // note_id, port_index, channel and key together tell which note the event applies to.
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double velocity;
} clap_event_note_t;

typedef struct clap_event_param_value
{
    clap_event_header_t header;
    clap_id param_id;
    // An opaque pointer that is carried through unchanged, here and in clap_param_info_t.
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;
} clap_event_param_value_t;

typedef struct clap_event_param_gesture
{
    clap_event_header_t header;
    clap_id param_id;
} clap_event_param_gesture_t;

enum clap_transport_flags
{
    // Each bit tells which group of transport fields holds valid data. For example, tempo is
    // meaningful only with CLAP_TRANSPORT_HAS_TEMPO set.
    CLAP_TRANSPORT_HAS_TEMPO = 1 << 0,
    CLAP_TRANSPORT_HAS_BEATS_TIMELINE = 1 << 1,
    CLAP_TRANSPORT_HAS_SECONDS_TIMELINE = 1 << 2,
    CLAP_TRANSPORT_HAS_TIME_SIGNATURE = 1 << 3,
    CLAP_TRANSPORT_IS_PLAYING = 1 << 4,
    CLAP_TRANSPORT_IS_RECORDING = 1 << 5,
    CLAP_TRANSPORT_IS_LOOP_ACTIVE = 1 << 6,
    CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL = 1 << 7,
};

typedef struct clap_event_transport
{
    clap_event_header_t header;
    // The fixed-point positions use clap_beattime or clap_sectime, so they are scaled by the
    // factors defined above.
    uint32_t flags;
    clap_beattime song_pos_beats;
    clap_sectime song_pos_seconds;
    double tempo;
    double tempo_inc;
    clap_beattime loop_start_beats;
    clap_beattime loop_end_beats;
    clap_sectime loop_start_seconds;
    clap_sectime loop_end_seconds;
    clap_beattime bar_start;
    int32_t bar_number;
    uint16_t tsig_num;
    uint16_t tsig_denom;
} clap_event_transport_t;

typedef struct clap_event_midi
{
    clap_event_header_t header;
    uint16_t port_index;
    // Three raw MIDI 1.0 bytes: status first, then two data bytes.
    uint8_t data[3];
} clap_event_midi_t;

typedef struct clap_input_events
{
    // ctx belongs to whoever built the list. Callers reach the events only through size and get,
    // passing the list itself back, with indices running from 0 to size - 1.
    void* ctx;
    uint32_t (CLAP_ABI* size) (const struct clap_input_events* list);
    const clap_event_header_t* (CLAP_ABI* get) (const struct clap_input_events* list, uint32_t index);
} clap_input_events_t;

typedef struct clap_output_events
{
    void* ctx;
    // Returns false when the event was not accepted, so a pusher must check the result rather than
    // assume delivery.
    bool (CLAP_ABI* try_push) (const struct clap_output_events* list, const clap_event_header_t* event);
} clap_output_events_t;

//==============================================================================
// Audio buffers and process
typedef struct clap_audio_buffer
{
    // Each of these arrays, when set, holds channel_count channel pointers. Which width is used
    // follows the port's 64-bit flags.
    float** data32;
    double** data64;
    uint32_t channel_count;
    uint32_t latency;
    // One bit per channel, set when that channel holds a single constant value for the whole
    // block. For example, 0x3 marks channels 0 and 1.
    uint64_t constant_mask;
} clap_audio_buffer_t;

typedef int32_t clap_process_status;

enum
{
    // What process reports back about whether, and how, the plug-in wants to keep being called.
    CLAP_PROCESS_ERROR = 0,
    CLAP_PROCESS_CONTINUE = 1,
    CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
    CLAP_PROCESS_TAIL = 3,
    CLAP_PROCESS_SLEEP = 4,
};

typedef struct clap_process
{
    // A monotonically counted sample position that can be used to line up blocks.
    int64_t steady_time;
    uint32_t frames_count;
    const clap_event_transport_t* transport;
    const clap_audio_buffer_t* audio_inputs;
    clap_audio_buffer_t* audio_outputs;
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const clap_input_events_t* in_events;
    const clap_output_events_t* out_events;
} clap_process_t;

//==============================================================================
// Host, plug-in, descriptor, factory, entry
typedef struct clap_host
{
    clap_version_t clap_version;
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    // Extension ids are the CLAP_EXT_ strings below. The returned pointer is read as the matching
    // clap_host_* table.
    const void* (CLAP_ABI* get_extension) (const struct clap_host* host, const char* extension_id);
    void (CLAP_ABI* request_restart) (const struct clap_host* host);
    void (CLAP_ABI* request_process) (const struct clap_host* host);
    // Asks the host to call the plug-in's on_main_thread later on the main thread.
    void (CLAP_ABI* request_callback) (const struct clap_host* host);
} clap_host_t;

typedef struct clap_plugin_descriptor
{
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    // A list of feature strings that ends with a null pointer.
    const char* const* features;
} clap_plugin_descriptor_t;

typedef struct clap_plugin
{
    const clap_plugin_descriptor_t* desc;
    // Where an implementation keeps its own object. Every callback receives the clap_plugin_t
    // pointer, so it can recover that object from here.
    void* plugin_data;
    bool (CLAP_ABI* init) (const struct clap_plugin* plugin);
    void (CLAP_ABI* destroy) (const struct clap_plugin* plugin);
    // Gives the sample rate and the bounds within which later process calls' frames_count lies.
    // Buffers sized to max_frames_count here are enough for every block until deactivate.
    bool (CLAP_ABI* activate) (const struct clap_plugin* plugin, double sample_rate,
                               uint32_t min_frames_count, uint32_t max_frames_count);
    void (CLAP_ABI* deactivate) (const struct clap_plugin* plugin);
    bool (CLAP_ABI* start_processing) (const struct clap_plugin* plugin);
    void (CLAP_ABI* stop_processing) (const struct clap_plugin* plugin);
    void (CLAP_ABI* reset) (const struct clap_plugin* plugin);
    clap_process_status (CLAP_ABI* process) (const struct clap_plugin* plugin, const clap_process_t* process);
    const void* (CLAP_ABI* get_extension) (const struct clap_plugin* plugin, const char* id);
    void (CLAP_ABI* on_main_thread) (const struct clap_plugin* plugin);
} clap_plugin_t;

// The id passed to the entry's get_factory to obtain a clap_plugin_factory_t.
static const LANTERN_CLAP_CONSTEXPR char CLAP_PLUGIN_FACTORY_ID[] = "clap.plugin-factory";

typedef struct clap_plugin_factory
{
    uint32_t (CLAP_ABI* get_plugin_count) (const struct clap_plugin_factory* factory);
    const clap_plugin_descriptor_t* (CLAP_ABI* get_plugin_descriptor) (const struct clap_plugin_factory* factory,
                                                                       uint32_t index);
    // plugin_id selects which descriptor, among those get_descriptor lists, is instantiated.
    const clap_plugin_t* (CLAP_ABI* create_plugin) (const struct clap_plugin_factory* factory,
                                                    const clap_host_t* host, const char* plugin_id);
} clap_plugin_factory_t;

typedef struct clap_plugin_entry
{
    clap_version_t clap_version;
    bool (CLAP_ABI* init) (const char* plugin_path);
    void (CLAP_ABI* deinit) (void);
    const void* (CLAP_ABI* get_factory) (const char* factory_id);
} clap_plugin_entry_t;

//==============================================================================
// Streams
typedef struct clap_istream
{
    void* ctx;
    // Both streams return the number of bytes moved, and that count can be smaller than size. A
    // caller therefore loops until the whole buffer is handled, and treats a negative result as
    // failure.
    int64_t (CLAP_ABI* read) (const struct clap_istream* stream, void* buffer, uint64_t size);
} clap_istream_t;

typedef struct clap_ostream
{
    void* ctx;
    int64_t (CLAP_ABI* write) (const struct clap_ostream* stream, const void* buffer, uint64_t size);
} clap_ostream_t;

//==============================================================================
// clap.params
static const LANTERN_CLAP_CONSTEXPR char CLAP_EXT_PARAMS[] = "clap.params";

enum
{
    // Bit flags ORed into clap_param_info_flags. For example, a stepped, automatable parameter
    // carries (1 << 0) | (1 << 5) = 33.
    CLAP_PARAM_IS_STEPPED = 1 << 0,
    CLAP_PARAM_IS_PERIODIC = 1 << 1,
    CLAP_PARAM_IS_HIDDEN = 1 << 2,
    CLAP_PARAM_IS_READONLY = 1 << 3,
    CLAP_PARAM_IS_BYPASS = 1 << 4,
    CLAP_PARAM_IS_AUTOMATABLE = 1 << 5,
    CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID = 1 << 6,
    CLAP_PARAM_IS_AUTOMATABLE_PER_KEY = 1 << 7,
    CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL = 1 << 8,
    CLAP_PARAM_IS_AUTOMATABLE_PER_PORT = 1 << 9,
    CLAP_PARAM_IS_MODULATABLE = 1 << 10,
    CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID = 1 << 11,
    CLAP_PARAM_IS_MODULATABLE_PER_KEY = 1 << 12,
    CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL = 1 << 13,
    CLAP_PARAM_IS_MODULATABLE_PER_PORT = 1 << 14,
    CLAP_PARAM_REQUIRES_PROCESS = 1 << 15,
    CLAP_PARAM_IS_ENUM = 1 << 16,
};
typedef uint32_t clap_param_info_flags;

typedef struct clap_param_info
{
    clap_id id;
    clap_param_info_flags flags;
    void* cookie;
    char name[CLAP_NAME_SIZE];
    char module[CLAP_PATH_SIZE];
    double min_value;
    double max_value;
    double default_value;
} clap_param_info_t;

typedef struct clap_plugin_params
{
    uint32_t (CLAP_ABI* count) (const clap_plugin_t* plugin);
    // get_info walks parameters by index from 0 to count - 1. The other calls address a parameter
    // by its clap_id.
    bool (CLAP_ABI* get_info) (const clap_plugin_t* plugin, uint32_t param_index, clap_param_info_t* param_info);
    bool (CLAP_ABI* get_value) (const clap_plugin_t* plugin, clap_id param_id, double* out_value);
    bool (CLAP_ABI* value_to_text) (const clap_plugin_t* plugin, clap_id param_id, double value,
                                    char* out_buffer, uint32_t out_buffer_capacity);
    bool (CLAP_ABI* text_to_value) (const clap_plugin_t* plugin, clap_id param_id,
                                    const char* param_value_text, double* out_value);
    // Lets the host send parameter events, and collect the plug-in's output events, outside a
    // process call.
    void (CLAP_ABI* flush) (const clap_plugin_t* plugin, const clap_input_events_t* in,
                            const clap_output_events_t* out);
} clap_plugin_params_t;

enum
{
    // Bits the plug-in passes to the host's rescan to say what about its parameters changed.
    CLAP_PARAM_RESCAN_VALUES = 1 << 0,
    CLAP_PARAM_RESCAN_TEXT = 1 << 1,
    CLAP_PARAM_RESCAN_INFO = 1 << 2,
    CLAP_PARAM_RESCAN_ALL = 1 << 3,
};
typedef uint32_t clap_param_rescan_flags;

enum
{
    CLAP_PARAM_CLEAR_ALL = 1 << 0,
    CLAP_PARAM_CLEAR_AUTOMATIONS = 1 << 1,
    CLAP_PARAM_CLEAR_MODULATIONS = 1 << 2,
};
typedef uint32_t clap_param_clear_flags;

typedef struct clap_host_params
{
    void (CLAP_ABI* rescan) (const clap_host_t* host, clap_param_rescan_flags flags);
    void (CLAP_ABI* clear) (const clap_host_t* host, clap_id param_id, clap_param_clear_flags flags);
    // Asks the host to arrange a flush, or a process call, so that queued parameter changes can be
    // delivered.
    void (CLAP_ABI* request_flush) (const clap_host_t* host);
} clap_host_params_t;

//==============================================================================
// clap.state
static const LANTERN_CLAP_CONSTEXPR char CLAP_EXT_STATE[] = "clap.state";

typedef struct clap_plugin_state
{
    // save writes and load reads the plug-in's state through the stream tables above.
    bool (CLAP_ABI* save) (const clap_plugin_t* plugin, const clap_ostream_t* stream);
    bool (CLAP_ABI* load) (const clap_plugin_t* plugin, const clap_istream_t* stream);
} clap_plugin_state_t;

typedef struct clap_host_state
{
    // Tells the host that the state has changed since it was last saved.
    void (CLAP_ABI* mark_dirty) (const clap_host_t* host);
} clap_host_state_t;

//==============================================================================
// clap.audio-ports
static const LANTERN_CLAP_CONSTEXPR char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";
// Values for clap_audio_port_info_t::port_type.
static const LANTERN_CLAP_CONSTEXPR char CLAP_PORT_MONO[] = "mono";
static const LANTERN_CLAP_CONSTEXPR char CLAP_PORT_STEREO[] = "stereo";

enum
{
    CLAP_AUDIO_PORT_IS_MAIN = 1 << 0,
    CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1 << 1,
    CLAP_AUDIO_PORT_PREFERS_64BITS = 1 << 2,
    CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1 << 3,
};

typedef struct clap_audio_port_info
{
    clap_id id;
    char name[CLAP_NAME_SIZE];
    uint32_t flags;
    uint32_t channel_count;
    // Points at a string such as CLAP_PORT_STEREO.
    const char* port_type;
    // The id of the port on the other side that can share this port's buffer, or CLAP_INVALID_ID
    // when there is none.
    clap_id in_place_pair;
} clap_audio_port_info_t;

typedef struct clap_plugin_audio_ports
{
    uint32_t (CLAP_ABI* count) (const clap_plugin_t* plugin, bool is_input);
    bool (CLAP_ABI* get) (const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_audio_port_info_t* info);
} clap_plugin_audio_ports_t;

//==============================================================================
// clap.note-ports
static const LANTERN_CLAP_CONSTEXPR char CLAP_EXT_NOTE_PORTS[] = "clap.note-ports";

enum clap_note_dialect
{
    // supported_dialects ORs these bits together, while preferred_dialect names one of them.
    CLAP_NOTE_DIALECT_CLAP = 1 << 0,
    CLAP_NOTE_DIALECT_MIDI = 1 << 1,
    CLAP_NOTE_DIALECT_MIDI_MPE = 1 << 2,
    CLAP_NOTE_DIALECT_MIDI2 = 1 << 3,
};

typedef struct clap_note_port_info
{
    clap_id id;
    uint32_t supported_dialects;
    uint32_t preferred_dialect;
    char name[CLAP_NAME_SIZE];
} clap_note_port_info_t;

typedef struct clap_plugin_note_ports
{
    uint32_t (CLAP_ABI* count) (const clap_plugin_t* plugin, bool is_input);
    bool (CLAP_ABI* get) (const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_note_port_info_t* info);
} clap_plugin_note_ports_t;

//==============================================================================
// clap.latency and clap.tail
static const LANTERN_CLAP_CONSTEXPR char CLAP_EXT_LATENCY[] = "clap.latency";

typedef struct clap_plugin_latency
{
    // The plug-in's latency in samples. After it changes, the plug-in calls the host's changed so
    // the host asks again.
    uint32_t (CLAP_ABI* get) (const clap_plugin_t* plugin);
} clap_plugin_latency_t;

typedef struct clap_host_latency
{
    void (CLAP_ABI* changed) (const clap_host_t* host);
} clap_host_latency_t;

static const LANTERN_CLAP_CONSTEXPR char CLAP_EXT_TAIL[] = "clap.tail";

typedef struct clap_plugin_tail
{
    // The length in samples of the output the plug-in still produces after its input falls silent.
    uint32_t (CLAP_ABI* get) (const clap_plugin_t* plugin);
} clap_plugin_tail_t;

typedef struct clap_host_tail
{
    void (CLAP_ABI* changed) (const clap_host_t* host);
} clap_host_tail_t;

//==============================================================================
// clap.gui
static const LANTERN_CLAP_CONSTEXPR char CLAP_EXT_GUI[] = "clap.gui";
static const LANTERN_CLAP_CONSTEXPR char CLAP_WINDOW_API_WIN32[] = "win32";
static const LANTERN_CLAP_CONSTEXPR char CLAP_WINDOW_API_COCOA[] = "cocoa";
static const LANTERN_CLAP_CONSTEXPR char CLAP_WINDOW_API_X11[] = "x11";
static const LANTERN_CLAP_CONSTEXPR char CLAP_WINDOW_API_WAYLAND[] = "wayland";

// Native window handle types. clap_xwnd is an integer id, while the others are pointers.
typedef void* clap_hwnd;
typedef void* clap_nsview;
typedef unsigned long clap_xwnd;

typedef struct clap_window
{
    // api holds one of the CLAP_WINDOW_API_ strings and decides which union member is valid.
    const char* api;
    union
    {
        clap_nsview cocoa;
        clap_xwnd x11;
        clap_hwnd win32;
        void* ptr;
    };
} clap_window_t;

typedef struct clap_gui_resize_hints
{
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    // The width-to-height ratio is used only when preserve_aspect_ratio is set.
    uint32_t aspect_ratio_width;
    uint32_t aspect_ratio_height;
} clap_gui_resize_hints_t;

typedef struct clap_plugin_gui
{
    bool (CLAP_ABI* is_api_supported) (const clap_plugin_t* plugin, const char* api, bool is_floating);
    bool (CLAP_ABI* get_preferred_api) (const clap_plugin_t* plugin, const char** api, bool* is_floating);
    bool (CLAP_ABI* create) (const clap_plugin_t* plugin, const char* api, bool is_floating);
    void (CLAP_ABI* destroy) (const clap_plugin_t* plugin);
    bool (CLAP_ABI* set_scale) (const clap_plugin_t* plugin, double scale);
    bool (CLAP_ABI* get_size) (const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool (CLAP_ABI* can_resize) (const clap_plugin_t* plugin);
    bool (CLAP_ABI* get_resize_hints) (const clap_plugin_t* plugin, clap_gui_resize_hints_t* hints);
    // Given a proposed size through the pointers, writes back the nearest size the plug-in
    // accepts.
    bool (CLAP_ABI* adjust_size) (const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool (CLAP_ABI* set_size) (const clap_plugin_t* plugin, uint32_t width, uint32_t height);
    bool (CLAP_ABI* set_parent) (const clap_plugin_t* plugin, const clap_window_t* window);
    bool (CLAP_ABI* set_transient) (const clap_plugin_t* plugin, const clap_window_t* window);
    void (CLAP_ABI* suggest_title) (const clap_plugin_t* plugin, const char* title);
    bool (CLAP_ABI* show) (const clap_plugin_t* plugin);
    bool (CLAP_ABI* hide) (const clap_plugin_t* plugin);
} clap_plugin_gui_t;

typedef struct clap_host_gui
{
    void (CLAP_ABI* resize_hints_changed) (const clap_host_t* host);
    bool (CLAP_ABI* request_resize) (const clap_host_t* host, uint32_t width, uint32_t height);
    bool (CLAP_ABI* request_show) (const clap_host_t* host);
    bool (CLAP_ABI* request_hide) (const clap_host_t* host);
    void (CLAP_ABI* closed) (const clap_host_t* host, bool was_destroyed);
} clap_host_gui_t;

//==============================================================================
// clap.timer-support and clap.posix-fd-support
static const LANTERN_CLAP_CONSTEXPR char CLAP_EXT_TIMER_SUPPORT[] = "clap.timer-support";

typedef struct clap_plugin_timer_support
{
    // Receives the id that the host's register_timer wrote through its out parameter.
    void (CLAP_ABI* on_timer) (const clap_plugin_t* plugin, clap_id timer_id);
} clap_plugin_timer_support_t;

typedef struct clap_host_timer_support
{
    bool (CLAP_ABI* register_timer) (const clap_host_t* host, uint32_t period_ms, clap_id* timer_id);
    bool (CLAP_ABI* unregister_timer) (const clap_host_t* host, clap_id timer_id);
} clap_host_timer_support_t;

static const LANTERN_CLAP_CONSTEXPR char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";

enum
{
    // Bits ORed into clap_posix_fd_flags_t, both for registering interest and for reporting which
    // conditions fired.
    CLAP_POSIX_FD_READ = 1 << 0,
    CLAP_POSIX_FD_WRITE = 1 << 1,
    CLAP_POSIX_FD_ERROR = 1 << 2,
};
typedef uint32_t clap_posix_fd_flags_t;

typedef struct clap_plugin_posix_fd_support
{
    void (CLAP_ABI* on_fd) (const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t flags);
} clap_plugin_posix_fd_support_t;

typedef struct clap_host_posix_fd_support
{
    bool (CLAP_ABI* register_fd) (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
    bool (CLAP_ABI* modify_fd) (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
    bool (CLAP_ABI* unregister_fd) (const clap_host_t* host, int fd);
} clap_host_posix_fd_support_t;

//==============================================================================
// clap.thread-check and clap.log
static const LANTERN_CLAP_CONSTEXPR char CLAP_EXT_THREAD_CHECK[] = "clap.thread-check";

typedef struct clap_host_thread_check
{
    // Lets a callback confirm which thread it is running on.
    bool (CLAP_ABI* is_main_thread) (const clap_host_t* host);
    bool (CLAP_ABI* is_audio_thread) (const clap_host_t* host);
} clap_host_thread_check_t;

static const LANTERN_CLAP_CONSTEXPR char CLAP_EXT_LOG[] = "clap.log";

enum
{
    // Log levels in increasing order of severity. The last two blame the host or the plug-in for
    // breaking the interface.
    CLAP_LOG_DEBUG = 0,
    CLAP_LOG_INFO = 1,
    CLAP_LOG_WARNING = 2,
    CLAP_LOG_ERROR = 3,
    CLAP_LOG_FATAL = 4,
    CLAP_LOG_HOST_MISBEHAVING = 5,
    CLAP_LOG_PLUGIN_MISBEHAVING = 6,
};
typedef int32_t clap_log_severity;

typedef struct clap_host_log
{
    void (CLAP_ABI* log) (const clap_host_t* host, clap_log_severity severity, const char* msg);
} clap_host_log_t;

#ifdef __cplusplus
} // extern "C"
#endif

//==============================================================================
// Layout checks for the LP64 targets the plug-in ships on.
#if defined(__cplusplus) && (defined(__x86_64__) || defined(_M_X64) || defined(__aarch64__))
static_assert (sizeof (clap_version_t) == 12, "clap_version layout");
// Layout: size at 0 and time at 4 put space_id at 8 and type at 10, followed by flags at 12, for
// 16 bytes in all.
static_assert (sizeof (clap_event_header_t) == 16, "clap_event_header layout");
static_assert (offsetof (clap_event_header_t, space_id) == 8 && offsetof (clap_event_header_t, type) == 10,
               "clap_event_header layout");
// After the 16-byte header come note_id at 16, port_index at 20 and channel at 22, so key sits at
// 24. The double velocity needs 8-byte alignment, which leaves a gap from 26 to 32, and ends at
// 40.
static_assert (sizeof (clap_event_note_t) == 40 && offsetof (clap_event_note_t, key) == 24
                   && offsetof (clap_event_note_t, velocity) == 32,
               "clap_event_note layout");
// param_id at 16 is followed by 4 bytes of padding so the pointer cookie lands on 24. Then note_id
// at 32, port_index at 36, channel at 38 and key at 40 are padded to 48 for value, for 56 bytes in
// all.
static_assert (sizeof (clap_event_param_value_t) == 56 && offsetof (clap_event_param_value_t, cookie) == 24
                   && offsetof (clap_event_param_value_t, value) == 48,
               "clap_event_param_value layout");
// The 16-byte header plus a 4-byte id makes 20. Nothing wider than 4 bytes needs alignment, so no
// tail padding is added.
static_assert (sizeof (clap_event_param_gesture_t) == 20, "clap_event_param_gesture layout");
// port_index at 16 puts data at 18. Its three bytes end at 21, which is padded to 24 for the
// header's 4-byte alignment.
static_assert (sizeof (clap_event_midi_t) == 24 && offsetof (clap_event_midi_t, data) == 18, "clap_event_midi layout");
// flags at 16 leaves a gap before the first 64-bit field at 24. Ten 8-byte fields run through 88,
// bar_number sits at 96, and the two uint16_t at 100 and 102 close the struct at 104.
static_assert (sizeof (clap_event_transport_t) == 104 && offsetof (clap_event_transport_t, song_pos_beats) == 24
                   && offsetof (clap_event_transport_t, bar_number) == 96,
               "clap_event_transport layout");
// Two pointers, two uint32_t and a uint64_t make 8 + 8 + 4 + 4 + 8 = 32 bytes.
static_assert (sizeof (clap_audio_buffer_t) == 32, "clap_audio_buffer layout");
// steady_time 0, frames_count 8, padding to 16 for transport, then six more 8-byte slots with the
// two counts sharing one at 40, reaching 64.
static_assert (sizeof (clap_process_t) == 64 && offsetof (clap_process_t, transport) == 16, "clap_process layout");
// The 12-byte version is padded to 16. Five pointers, from host_data to version, then bring
// get_extension to 56, and three more callbacks end at 88.
static_assert (sizeof (clap_host_t) == 88 && offsetof (clap_host_t, get_extension) == 56, "clap_host layout");
// The 12-byte version padded to 16, plus nine pointers of 8 bytes each, gives 88.
static_assert (sizeof (clap_plugin_descriptor_t) == 88, "clap_plugin_descriptor layout");
// Twelve 8-byte pointers: desc, plugin_data and ten callbacks.
static_assert (sizeof (clap_plugin_t) == 96, "clap_plugin layout");
// The 12-byte version padded to 16, plus three function pointers, gives 40.
static_assert (sizeof (clap_plugin_entry_t) == 40, "clap_plugin_entry layout");
// id 0, flags 4, cookie 8, name 16 to 272 and module 272 to 1296. The three doubles at 1296, 1304
// and 1312 end at 1320.
static_assert (sizeof (clap_param_info_t) == 1320 && offsetof (clap_param_info_t, min_value) == 1296,
               "clap_param_info layout");
// id 0, name 4 to 260, flags 260, channel_count 264, then padding to 272 for port_type,
// in_place_pair at 280 and tail padding to 288.
static_assert (sizeof (clap_audio_port_info_t) == 288 && offsetof (clap_audio_port_info_t, port_type) == 272,
               "clap_audio_port_info layout");
// id, the two dialect words and the 256-byte name are all 4-byte aligned, so 12 + 256 = 268 with
// no padding.
static_assert (sizeof (clap_note_port_info_t) == 268, "clap_note_port_info layout");
// The api pointer plus an 8-byte union of handles, on these targets, make 16 bytes.
static_assert (sizeof (clap_window_t) == 16, "clap_window layout");
#endif
