/*
 * Lays out the binary records through which a host and a plug-in call each other: plain data plus
 * tables of C function pointers. Control enters at `clap_plugin_entry`: `init`, then
 * `get_factory`, whose factory lists descriptors and creates a `clap_plugin` bound to a
 * `clap_host`. Further abilities are looked up by string id through `get_extension` on either
 * side, and the returned pointer is cast to the matching record. For each block, `clap_process`
 * carries audio, transport and events. Member order and types are the contract: moving a function
 * pointer makes compiled plug-ins call the wrong function.
 */
#pragma once
/** The C interface between a CLAP plug-in and its host, declared here from
    the published standard (version 1.2.2): only the records, functions and
    constants this host uses. Layouts must agree with plug-ins built against
    any other declaration of the same standard, hence the offset checks at
    the end.  [any] */

#include <cstddef>
#include <cstdint>

extern "C" {

using clap_id = std::uint32_t;
// All bits set, so 0 is an ordinary id: a zero-initialised `clap_id` does not mean "none".
inline constexpr clap_id CLAP_INVALID_ID = 0xFFFFFFFFu;

// Three 32-bit numbers make 12 bytes, so a record that starts with this one has 4 bytes of padding
// before its first pointer, which then lies at offset 16.
struct clap_version {
    std::uint32_t major;
    std::uint32_t minor;
    std::uint32_t revision;
};
using clap_version_t = clap_version;
inline constexpr clap_version_t CLAP_VERSION_HOST { 1, 2, 2 };

// The plug-in keeps this pointer, so the record must stay at its address until `destroy` has
// returned. Callbacks receive nothing but the record itself; `host_data` is the way back from it
// to the host's own object.
struct clap_host {
    clap_version_t clap_version;
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    const void* (*get_extension)(const clap_host* host, const char* extension_id);
    // The three requests may come from any thread and only ask: the host acts on them later,
    // `request_callback` being answered by `on_main_thread` on the main thread.
    void (*request_restart)(const clap_host* host);
    void (*request_process)(const clap_host* host);
    void (*request_callback)(const clap_host* host);
};

struct clap_plugin_descriptor {
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    // An array of strings ended by a null pointer; there is no count beside it.
    const char* const* features;
};

// Stands first in every event record here, so that a pointer to it can be cast to the full record
// once `space_id` and `type` are known.
struct clap_event_header {
    // Bytes of the whole event with this header, for example 56 for a `clap_event_param_value`. A
    // copy of an event must use this, not the size of the header.
    std::uint32_t size;
    // Offset in frames from the start of the block, so below `frames_count`; events in a list are
    // ordered by it.
    std::uint32_t time;
    std::uint16_t space_id;
    std::uint16_t type;
    std::uint32_t flags;
};
// Type numbers have a meaning only within their space. Test the space first, or another space's
// type 5 would be read as a parameter value.
inline constexpr std::uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;
inline constexpr std::uint16_t CLAP_EVENT_NOTE_ON = 0;
inline constexpr std::uint16_t CLAP_EVENT_NOTE_OFF = 1;
inline constexpr std::uint16_t CLAP_EVENT_PARAM_VALUE = 5;
inline constexpr std::uint16_t CLAP_EVENT_TRANSPORT = 9;
inline constexpr std::uint16_t CLAP_EVENT_MIDI = 10;

struct clap_event_note {
    clap_event_header header;
    // -1 stands for "unspecified" here; in the port, channel and key it acts as a wildcard that
    // matches any.
    std::int32_t note_id;
    std::int16_t port_index;
    std::int16_t channel;
    std::int16_t key;
    double velocity;
};

struct clap_event_param_value {
    clap_event_header header;
    clap_id param_id;
    // The pointer that `clap_param_info` gave for this parameter, handed back unchanged to spare
    // the plug-in a lookup. It belongs to the plug-in and may be null.
    void* cookie;
    std::int32_t note_id;
    std::int16_t port_index;
    std::int16_t channel;
    std::int16_t key;
    // A plain value between the parameter's `min_value` and `max_value`, not one normalized to
    // 0..1.
    double value;
};

struct clap_event_midi {
    clap_event_header header;
    std::uint16_t port_index;
    std::uint8_t data[3];
};

// Bits that say which transport fields hold something. A field whose bit is clear must not be read
// as a real zero. Tempo known and playing, for example, is 1 + 16 = 17.
inline constexpr std::uint32_t CLAP_TRANSPORT_HAS_TEMPO = 1u << 0;
inline constexpr std::uint32_t CLAP_TRANSPORT_HAS_BEATS_TIMELINE = 1u << 1;
inline constexpr std::uint32_t CLAP_TRANSPORT_HAS_SECONDS_TIMELINE = 1u << 2;
inline constexpr std::uint32_t CLAP_TRANSPORT_HAS_TIME_SIGNATURE = 1u << 3;
inline constexpr std::uint32_t CLAP_TRANSPORT_IS_PLAYING = 1u << 4;
// Scale of the fixed-point positions, 2^31 per quarter-note beat: 1.5 beats is written as
// 3221225472. That no longer fits 32 bits, hence the 64-bit fields.
inline constexpr double CLAP_BEATTIME_FACTOR = 2147483648.0;

struct clap_event_transport {
    clap_event_header header;
    std::uint32_t flags;
    std::int64_t song_pos_beats;
    std::int64_t song_pos_seconds;
    double tempo;
    double tempo_inc;
    std::int64_t loop_start_beats;
    std::int64_t loop_end_beats;
    std::int64_t loop_start_seconds;
    std::int64_t loop_end_seconds;
    // In beats with the same scale, while `bar_number` counts from 0. In a song wholly in 6/8 a
    // bar lasts 6 * 4 / 8 = 3 beats, so bar 2 starts at beat 6, written as 12884901888.
    std::int64_t bar_start;
    std::int32_t bar_number;
    std::uint16_t tsig_num;
    std::uint16_t tsig_denom;
};

// A list seen through two functions, so the host may store events as it likes; `ctx` leads back to
// that store. The pointer from `get` must stay valid for the whole call that received the list.
struct clap_input_events {
    void* ctx;
    std::uint32_t (*size)(const clap_input_events* list);
    const clap_event_header* (*get)(const clap_input_events* list, std::uint32_t index);
};

struct clap_output_events {
    void* ctx;
    // The receiver must copy the event before returning, since the plug-in may build it on its
    // stack. False means that it was not taken, for example because a fixed buffer is full.
    bool (*try_push)(const clap_output_events* list, const clap_event_header* event);
};

struct clap_audio_buffer {
    // One pointer per channel. Either this or `data64` is filled for a block, according to the
    // sample size in use.
    float** data32;
    double** data64;
    std::uint32_t channel_count;
    std::uint32_t latency;
    // Bit n set means that channel n holds one value throughout the block: 2 marks channel 1
    // alone. It is a hint, and the samples must be written all the same.
    std::uint64_t constant_mask;
};

struct clap_process {
    // A frame counter that runs on across blocks, whatever the song position does; -1 when the
    // host has none.
    std::int64_t steady_time;
    std::uint32_t frames_count;
    // The transport at the block's first frame; null when the host runs free without one. Later
    // changes within the block come as transport events.
    const clap_event_transport* transport;
    const clap_audio_buffer* audio_inputs;
    clap_audio_buffer* audio_outputs;
    std::uint32_t audio_inputs_count;
    std::uint32_t audio_outputs_count;
    const clap_input_events* in_events;
    const clap_output_events* out_events;
};

using clap_process_status = std::int32_t;
// Zero is the failure, unlike the usual C status: the block's output is then to be discarded. The
// other codes say how long the plug-in still wants to be called, `CLAP_PROCESS_SLEEP` until new
// events or input arrive.
inline constexpr clap_process_status CLAP_PROCESS_ERROR = 0;
inline constexpr clap_process_status CLAP_PROCESS_CONTINUE = 1;
inline constexpr clap_process_status CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2;
inline constexpr clap_process_status CLAP_PROCESS_TAIL = 3;
inline constexpr clap_process_status CLAP_PROCESS_SLEEP = 4;

// The calls nest: `init`, `activate`, `start_processing`, `process` per block, then
// `stop_processing`, `deactivate`, `destroy`. `start_processing`, `stop_processing`, `reset` and
// `process` belong to the audio thread, the rest of that chain to the main thread.
struct clap_plugin {
    const clap_plugin_descriptor* desc;
    void* plugin_data;
    bool (*init)(const clap_plugin* plugin);
    void (*destroy)(const clap_plugin* plugin);
    // Both bounds hold until `deactivate`: a block longer than `max_frames_count` may overrun
    // buffers that the plug-in sized here.
    bool (*activate)(const clap_plugin* plugin, double sample_rate, std::uint32_t min_frames_count,
                     std::uint32_t max_frames_count);
    void (*deactivate)(const clap_plugin* plugin);
    bool (*start_processing)(const clap_plugin* plugin);
    void (*stop_processing)(const clap_plugin* plugin);
    void (*reset)(const clap_plugin* plugin);
    clap_process_status (*process)(const clap_plugin* plugin, const clap_process* process);
    const void* (*get_extension)(const clap_plugin* plugin, const char* id);
    void (*on_main_thread)(const clap_plugin* plugin);
};

inline constexpr const char* CLAP_PLUGIN_FACTORY_ID = "clap.plugin-factory";

struct clap_plugin_factory {
    std::uint32_t (*get_plugin_count)(const clap_plugin_factory* factory);
    const clap_plugin_descriptor* (*get_plugin_descriptor)(const clap_plugin_factory* factory, std::uint32_t index);
    // Gives null for an unknown id. The new plug-in must still pass `init` before its other
    // functions are used, and `destroy` is due even when `init` fails.
    const clap_plugin* (*create_plugin)(const clap_plugin_factory* factory, const clap_host* host,
                                        const char* plugin_id);
};

// The library exports this record as the data symbol `clap_entry`, not as a function. `init` comes
// before `get_factory`, and `deinit` after the last plug-in is destroyed.
struct clap_plugin_entry {
    clap_version_t clap_version;
    bool (*init)(const char* plugin_path);
    void (*deinit)();
    const void* (*get_factory)(const char* factory_id);
};

// Plug-in extensions.

inline constexpr const char* CLAP_EXT_AUDIO_PORTS = "clap.audio-ports";
inline constexpr std::uint32_t CLAP_AUDIO_PORT_IS_MAIN = 1u << 0;

struct clap_audio_port_info {
    clap_id id;
    char name[256];
    std::uint32_t flags;
    std::uint32_t channel_count;
    // May be null for a port without a declared type, so check it before comparing text.
    const char* port_type;
    // The id of the port on the other side that may share its buffers with this one, or
    // `CLAP_INVALID_ID` for none.
    clap_id in_place_pair;
};

struct clap_plugin_audio_ports {
    std::uint32_t (*count)(const clap_plugin* plugin, bool is_input);
    bool (*get)(const clap_plugin* plugin, std::uint32_t index, bool is_input, clap_audio_port_info* info);
};

inline constexpr const char* CLAP_EXT_AUDIO_PORTS_ACTIVATION = "clap.audio-ports-activation/2";

struct clap_plugin_audio_ports_activation {
    // When this gives false, `set_active` may be called only while the plug-in is deactivated.
    bool (*can_activate_while_processing)(const clap_plugin* plugin);
    bool (*set_active)(const clap_plugin* plugin, bool is_input, std::uint32_t port_index, bool is_active,
                       std::uint32_t sample_size);
};

inline constexpr const char* CLAP_EXT_PARAMS = "clap.params";
// Combinable bits, to be tested with `&`. Bit 1 belongs to a flag of the standard that is not
// declared here, so a plug-in may still set it.
inline constexpr std::uint32_t CLAP_PARAM_IS_STEPPED = 1u << 0;
inline constexpr std::uint32_t CLAP_PARAM_IS_HIDDEN = 1u << 2;
inline constexpr std::uint32_t CLAP_PARAM_IS_READONLY = 1u << 3;

struct clap_param_info {
    clap_id id;
    std::uint32_t flags;
    void* cookie;
    char name[256];
    char module[1024];
    double min_value;
    double max_value;
    double default_value;
};

struct clap_plugin_params {
    std::uint32_t (*count)(const clap_plugin* plugin);
    bool (*get_info)(const clap_plugin* plugin, std::uint32_t param_index, clap_param_info* param_info);
    bool (*get_value)(const clap_plugin* plugin, clap_id param_id, double* out_value);
    bool (*value_to_text)(const clap_plugin* plugin, clap_id param_id, double value, char* out_buffer,
                          std::uint32_t out_buffer_capacity);
    bool (*text_to_value)(const clap_plugin* plugin, clap_id param_id, const char* param_value_text,
                          double* out_value);
    // Carries parameter events both ways when no block is running. It must never overlap
    // `process`: on the audio thread while the plug-in is active, else on the main thread.
    void (*flush)(const clap_plugin* plugin, const clap_input_events* in, const clap_output_events* out);
};

inline constexpr const char* CLAP_EXT_LATENCY = "clap.latency";

struct clap_plugin_latency {
    std::uint32_t (*get)(const clap_plugin* plugin);
};

inline constexpr const char* CLAP_EXT_STATE = "clap.state";

struct clap_istream {
    void* ctx;
    // Gives the bytes read, 0 at the end and -1 on error. Fewer than asked for is no failure: the
    // caller goes on reading until 0. `write` likewise may take only part.
    std::int64_t (*read)(const clap_istream* stream, void* buffer, std::uint64_t size);
};

struct clap_ostream {
    void* ctx;
    std::int64_t (*write)(const clap_ostream* stream, const void* buffer, std::uint64_t size);
};

struct clap_plugin_state {
    bool (*save)(const clap_plugin* plugin, const clap_ostream* stream);
    bool (*load)(const clap_plugin* plugin, const clap_istream* stream);
};

// Host extensions.

inline constexpr const char* CLAP_EXT_LOG = "clap.log";
using clap_log_severity = std::int32_t;

struct clap_host_log {
    void (*log)(const clap_host* host, clap_log_severity severity, const char* msg);
};

inline constexpr const char* CLAP_EXT_GUI = "clap.gui";
inline constexpr const char* CLAP_WINDOW_API_X11 = "x11";

// `api` says which member of the union is meant; reading another one would take a window number
// for a pointer.
struct clap_window {
    const char* api;
    union {
        unsigned long x11;
        void* cocoa;
        void* win32;
        void* ptr;
    };
};

struct clap_gui_resize_hints {
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    std::uint32_t aspect_ratio_width;
    std::uint32_t aspect_ratio_height;
};

// `create` comes before the size and window calls. An embedded editor then gets `set_parent`, a
// floating one `set_transient` and `suggest_title`; `show` follows.
struct clap_plugin_gui {
    bool (*is_api_supported)(const clap_plugin* plugin, const char* api, bool is_floating);
    bool (*get_preferred_api)(const clap_plugin* plugin, const char** api, bool* is_floating);
    bool (*create)(const clap_plugin* plugin, const char* api, bool is_floating);
    void (*destroy)(const clap_plugin* plugin);
    bool (*set_scale)(const clap_plugin* plugin, double scale);
    bool (*get_size)(const clap_plugin* plugin, std::uint32_t* width, std::uint32_t* height);
    bool (*can_resize)(const clap_plugin* plugin);
    bool (*get_resize_hints)(const clap_plugin* plugin, clap_gui_resize_hints* hints);
    bool (*adjust_size)(const clap_plugin* plugin, std::uint32_t* width, std::uint32_t* height);
    bool (*set_size)(const clap_plugin* plugin, std::uint32_t width, std::uint32_t height);
    bool (*set_parent)(const clap_plugin* plugin, const clap_window* window);
    bool (*set_transient)(const clap_plugin* plugin, const clap_window* window);
    void (*suggest_title)(const clap_plugin* plugin, const char* title);
    bool (*show)(const clap_plugin* plugin);
    bool (*hide)(const clap_plugin* plugin);
};

struct clap_host_gui {
    void (*resize_hints_changed)(const clap_host* host);
    bool (*request_resize)(const clap_host* host, std::uint32_t width, std::uint32_t height);
    bool (*request_show)(const clap_host* host);
    bool (*request_hide)(const clap_host* host);
    // With `was_destroyed` true the plug-in's window is already gone, and the host still calls
    // `destroy` to acknowledge it.
    void (*closed)(const clap_host* host, bool was_destroyed);
};

inline constexpr const char* CLAP_EXT_TIMER_SUPPORT = "clap.timer-support";

struct clap_plugin_timer_support {
    void (*on_timer)(const clap_plugin* plugin, clap_id timer_id);
};

struct clap_host_timer_support {
    // The host chooses the id and writes it to `timer_id`; `on_timer` gets the same id back, so
    // ids must be distinct among one plug-in's live timers.
    bool (*register_timer)(const clap_host* host, std::uint32_t period_ms, clap_id* timer_id);
    bool (*unregister_timer)(const clap_host* host, clap_id timer_id);
};

inline constexpr const char* CLAP_EXT_POSIX_FD_SUPPORT = "clap.posix-fd-support";
// Bits used both for what to watch and for what `on_fd` reports: reading and errors together are 1
// + 4 = 5.
inline constexpr std::uint32_t CLAP_POSIX_FD_READ = 1u << 0;
inline constexpr std::uint32_t CLAP_POSIX_FD_WRITE = 1u << 1;
inline constexpr std::uint32_t CLAP_POSIX_FD_ERROR = 1u << 2;

struct clap_plugin_posix_fd_support {
    void (*on_fd)(const clap_plugin* plugin, int fd, std::uint32_t flags);
};

struct clap_host_posix_fd_support {
    bool (*register_fd)(const clap_host* host, int fd, std::uint32_t flags);
    bool (*modify_fd)(const clap_host* host, int fd, std::uint32_t flags);
    bool (*unregister_fd)(const clap_host* host, int fd);
};

struct clap_host_latency {
    // The latency may change only during `activate`; an active plug-in that needs another one asks
    // for `request_restart` first.
    void (*changed)(const clap_host* host);
};

struct clap_host_state {
    void (*mark_dirty)(const clap_host* host);
};

struct clap_host_audio_ports {
    bool (*is_rescan_flag_supported)(const clap_host* host, std::uint32_t flag);
    void (*rescan)(const clap_host* host, std::uint32_t flags);
};

struct clap_host_params {
    void (*rescan)(const clap_host* host, std::uint32_t flags);
    void (*clear)(const clap_host* host, clap_id param_id, std::uint32_t flags);
    void (*request_flush)(const clap_host* host);
};

} // extern "C"

// The sizes and offsets below hold for 8-byte pointers; a 32-bit build stops here instead of
// exchanging misread records.
static_assert(sizeof(clap_event_header) == 16);
static_assert(offsetof(clap_event_header, time) == 4 && offsetof(clap_event_header, space_id) == 8 &&
              offsetof(clap_event_header, type) == 10 && offsetof(clap_event_header, flags) == 12);
static_assert(sizeof(clap_event_transport) == 104);
static_assert(offsetof(clap_event_transport, flags) == 16 && offsetof(clap_event_transport, song_pos_beats) == 24 &&
              offsetof(clap_event_transport, tempo) == 40 && offsetof(clap_event_transport, bar_start) == 88 &&
              offsetof(clap_event_transport, bar_number) == 96 && offsetof(clap_event_transport, tsig_num) == 100 &&
              offsetof(clap_event_transport, tsig_denom) == 102);
static_assert(sizeof(clap_event_param_value) == 56);
// The gaps are alignment: `param_id` ends at 20 but the 8-byte `cookie` starts at 24, and `key`
// ends at 42 but `value` starts at 48.
static_assert(offsetof(clap_event_param_value, param_id) == 16 && offsetof(clap_event_param_value, cookie) == 24 &&
              offsetof(clap_event_param_value, note_id) == 32 && offsetof(clap_event_param_value, port_index) == 36 &&
              offsetof(clap_event_param_value, channel) == 38 && offsetof(clap_event_param_value, key) == 40 &&
              offsetof(clap_event_param_value, value) == 48);
static_assert(sizeof(clap_event_note) == 40);
static_assert(offsetof(clap_event_note, note_id) == 16 && offsetof(clap_event_note, port_index) == 20 &&
              offsetof(clap_event_note, channel) == 22 && offsetof(clap_event_note, key) == 24 &&
              offsetof(clap_event_note, velocity) == 32);
// The data ends at 18 + 3 = 21 and is padded to 24 by the header's 4-byte alignment.
static_assert(sizeof(clap_event_midi) == 24);
static_assert(offsetof(clap_event_midi, port_index) == 16 && offsetof(clap_event_midi, data) == 18);
static_assert(sizeof(clap_host) == 88 && offsetof(clap_host, get_extension) == 56);
static_assert(sizeof(clap_plugin) == 96 && offsetof(clap_plugin, process) == 72);
static_assert(sizeof(clap_process) == 64 && offsetof(clap_process, audio_inputs_count) == 40 &&
              offsetof(clap_process, in_events) == 48);
static_assert(sizeof(clap_audio_buffer) == 32 && offsetof(clap_audio_buffer, channel_count) == 16);
static_assert(sizeof(clap_param_info) == 1320 && offsetof(clap_param_info, name) == 16 &&
              offsetof(clap_param_info, module) == 272 && offsetof(clap_param_info, min_value) == 1296);
static_assert(sizeof(clap_audio_port_info) == 288 && offsetof(clap_audio_port_info, flags) == 260 &&
              offsetof(clap_audio_port_info, port_type) == 272);
static_assert(sizeof(clap_plugin_entry) == 40 && offsetof(clap_plugin_entry, get_factory) == 32);
static_assert(sizeof(clap_plugin_descriptor) == 88 && offsetof(clap_plugin_descriptor, features) == 80);
static_assert(sizeof(clap_window) == 16 && offsetof(clap_window, x11) == 8);
// Counts the functions: `show` is the fourteenth, at 13 * 8 = 104, so one dropped or added before
// it fails to compile.
static_assert(sizeof(clap_plugin_gui) == 15 * sizeof(void*) && offsetof(clap_plugin_gui, show) == 104);
static_assert(sizeof(clap_host_gui) == 40 && offsetof(clap_host_gui, closed) == 32);
