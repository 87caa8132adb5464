// Small CLAP plug-ins for the host's tests. The plug-in id picks the
// behaviour; everything a plug-in receives lands in one record that the test
// reads through the exported `orvella_test_clap_record`.
//
//   orvella.test.gain      stereo main in + stereo sidechain in, stereo out,
//                          parameters, latency, state; output = input x gain
//   orvella.test.plain     no extensions at all: the host's defaults
//   orvella.test.no-output audio ports without any output
//   orvella.test.fail-init init refuses
//   orvella.test.side-first  the second input is the main one
//
// Built three times: the full factory, a scan-only factory
// (ORVELLA_TEST_CLAP_SCAN) and a library without a factory
// (ORVELLA_TEST_CLAP_NO_FACTORY).

#include "test_plugin.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

using orvella::plugins::testing::ClapTestRecord;

namespace {

// One object per loaded library, shared by all instances created from it, so the counts add up
// across plug-ins until a test assigns a fresh record.
ClapTestRecord record;

// The `clap_plugin` handed to the host is a member of this object, so deleting the Instance also
// ends the struct the host points at. `kind` views the id text in the static descriptor table and
// needs no copy.
struct Instance {
    clap_plugin plugin {};
    std::string_view kind;
    double gain = 1.0;
};

// Works only for plug-ins made by `factory_create`, which stores the Instance in `plugin_data`.
Instance* self(const clap_plugin* plugin) { return static_cast<Instance*>(plugin->plugin_data); }

// The refusal comes after creation, so the host already holds a plug-in that it still has to
// destroy; `destroy_calls` shows whether it did.
bool plugin_init(const clap_plugin* plugin) { return self(plugin)->kind != "orvella.test.fail-init"; }

void plugin_destroy(const clap_plugin* plugin) {
    ++record.destroy_calls;
    delete self(plugin);
}

// Keeps the values of the latest activation. `plugin_process` reads `max_frames` back as the
// length of the sidechain it checks.
bool plugin_activate(const clap_plugin*, double sample_rate, std::uint32_t min_frames, std::uint32_t max_frames) {
    ++record.activate_calls;
    record.sample_rate = sample_rate;
    record.min_frames = min_frames;
    record.max_frames = max_frames;
    return true;
}

void plugin_deactivate(const clap_plugin*) { ++record.deactivate_calls; }

// Refused starts are counted too, which is how a test sees that the host tries again.
bool plugin_start(const clap_plugin*) {
    ++record.start_calls;
    return !record.start_fails;
}

void plugin_stop(const clap_plugin*) { ++record.stop_calls; }
void plugin_reset(const clap_plugin*) { ++record.reset_calls; }

// Events come first, then the audio, then the pushed parameters. Event times are ignored: a gain
// change applies to the whole block and the last one wins. The output is written whatever
// `record.status` says, so on CLAP_PROCESS_ERROR it is up to the host to drop it.
clap_process_status plugin_process(const clap_plugin* plugin, const clap_process* process) {
    Instance& instance = *self(plugin);
    ++record.process_calls;
    record.frames = process->frames_count;
    record.steady_time = process->steady_time;
    record.had_transport = process->transport != nullptr;
    // Copied by value, because the host's struct need not outlive this call. Without a transport
    // the previous copy stays, so `had_transport` has to be checked first.
    if (process->transport != nullptr)
        record.transport = *process->transport;
    const std::uint32_t count = process->in_events->size(process->in_events);
    // The full count is kept even where the loop below stops at the room of `record.events`.
    record.event_count = count;
    for (std::uint32_t i = 0; i < count && i < std::size(record.events); ++i) {
        const clap_event_header* event = process->in_events->get(process->in_events, i);
        // The size in the header varies by event type, and the smaller of it and the union's size
        // is copied, so a larger event is cut instead of overrunning its slot. A shorter one
        // leaves the old bytes behind it in place.
        std::memcpy(&record.events[i], event, std::min<std::size_t>(event->size, sizeof record.events[i]));
        if (event->type == CLAP_EVENT_PARAM_VALUE) {
            // Every CLAP event starts with its header, so the type checked above decides which
            // struct the pointer may be read as.
            const auto* param = reinterpret_cast<const clap_event_param_value*>(event);
            if (param->param_id == record.gain_param_id)
                instance.gain = param->value;
        }
    }
    // Has to agree with the port that `ports_get` flags as main. With two inputs the sidechain is
    // then `1 - main_input`: port 1 for the gain plug-in, port 0 for side-first.
    const std::uint32_t main_input = instance.kind == "orvella.test.side-first" ? 1 : 0;
    if (process->audio_inputs_count > 1) {
        const clap_audio_buffer& side = process->audio_inputs[1 - main_input];
        record.sidechain_first = side.data32[0][0];
        record.sidechain_silent = true;
        // Runs over the activated block size, not just this call's frames, so samples left behind
        // past `frames_count` also make the sidechain count as not silent.
        for (std::uint32_t c = 0; c < side.channel_count; ++c)
            for (std::uint32_t f = 0; f < record.max_frames; ++f)
                record.sidechain_silent = record.sidechain_silent && side.data32[c][f] == 0.0f;
    }
    if (process->audio_inputs_count > 0 && process->audio_outputs_count > 0) {
        const clap_audio_buffer& in = process->audio_inputs[main_input];
        const clap_audio_buffer& out = process->audio_outputs[0];
        // An input with fewer channels repeats its last one: with a mono input, output channel 1
        // reads input channel 0.
        for (std::uint32_t c = 0; c < out.channel_count; ++c)
            for (std::uint32_t f = 0; f < process->frames_count; ++f)
                out.data32[c][f] = in.data32[std::min(c, in.channel_count - 1)][f] * static_cast<float>(instance.gain);
    }
    // Describes the latest block only, unlike the call counters, which keep growing.
    record.pushes_refused = 0;
    // Event i carries id 100 + i and value 0.5 * i, so i = 3 gives id 103 and value 1.5.
    for (std::uint32_t i = 0; i < record.out_param_events; ++i) {
        clap_event_param_value event {};
        event.header = { sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
        event.param_id = 100 + i;
        // In CLAP -1 is the wildcard for note, port, channel and key, so the value addresses the
        // whole plug-in and no single note.
        event.note_id = -1;
        event.port_index = -1;
        event.channel = -1;
        event.key = -1;
        event.value = 0.5 * i;
        // `event` ends with this pass of the loop, so the host's list has to copy it during the
        // call.
        if (!process->out_events->try_push(process->out_events, &event.header))
            ++record.pushes_refused;
    }
    return record.status;
}

// Audio ports.

std::uint32_t ports_count(const clap_plugin* plugin, bool is_input) {
    // One input and no output here; the other kinds have two inputs and one output.
    if (self(plugin)->kind == "orvella.test.no-output")
        return is_input ? 1 : 0;
    return is_input ? 2 : 1;
}

// Ids differ from indexes: inputs are 10 and 11, the output is 20. A host that mixes up the two
// asks for a port that does not exist.
bool ports_get(const clap_plugin* plugin, std::uint32_t index, bool is_input, clap_audio_port_info* info) {
    info->id = (is_input ? 10 : 20) + index;
    std::snprintf(info->name, sizeof info->name, "%s %u", is_input ? "in" : "out", index);
    // Only the inputs of side-first move the main port to index 1; the main output is index 0 for
    // each kind.
    const std::uint32_t main = is_input && self(plugin)->kind == "orvella.test.side-first" ? 1 : 0;
    info->flags = index == main ? CLAP_AUDIO_PORT_IS_MAIN : 0;
    info->channel_count = 2;
    info->port_type = "stereo";
    info->in_place_pair = CLAP_INVALID_ID;
    return true;
}

const clap_plugin_audio_ports audio_ports { ports_count, ports_get };

// Only the arguments of the latest call are kept, next to the number of calls.
bool activation_set_active(const clap_plugin*, bool is_input, std::uint32_t index, bool active, std::uint32_t) {
    ++record.set_active_calls;
    record.set_active_input = is_input;
    record.set_active_index = index;
    record.set_active_state = active;
    return true;
}

const clap_plugin_audio_ports_activation audio_ports_activation { nullptr, activation_set_active };

// Parameters: 1 "Gain" (0..2), 2 "Mode" (stepped, hidden), an invalid id in
// between that the host must skip, and 3 with a name of invalid UTF-8 filling
// its whole room, and 4 "Dry/Wet" (0..1) for the faces that look for a
// mix control by name.

std::uint32_t params_count(const clap_plugin*) { return 5; }

// Writes just the fields that matter to each entry, for instance no flags for "Gain" and no
// minimum for "Mode". The rest keeps what the caller put there, so the struct has to arrive
// zeroed.
bool params_get_info(const clap_plugin*, std::uint32_t index, clap_param_info* info) {
    switch (index) {
    case 0:
        info->id = 1;
        std::strcpy(info->name, "Gain");
        std::strcpy(info->module, "Main");
        info->min_value = 0.0;
        info->max_value = 2.0;
        info->default_value = 1.0;
        return true;
    case 1:
        // Still returns true, so the host must judge by the id and not by the result: five entries
        // become four parameters.
        info->id = CLAP_INVALID_ID;
        std::strcpy(info->name, "Never");
        return true;
    case 2:
        info->id = 2;
        info->flags = CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_HIDDEN | CLAP_PARAM_IS_READONLY;
        std::strcpy(info->name, "Mode");
        info->max_value = 3.0;
        return true;
    case 3:
        info->id = 3;
        // No terminating zero is left, so a reader must stop at the end of the array.
        std::memset(info->name, 'a', sizeof info->name);
        info->name[0] = static_cast<char>(0xFF);
        return true;
    case 4:
        info->id = 4;
        std::strcpy(info->name, "Dry/Wet");
        info->max_value = 1.0;
        info->default_value = 1.0;
        return true;
    default:
        return false;
    }
}

// "Mode" and "Dry/Wet" are listed but have no readable value, which the host has to report as
// absent.
bool params_get_value(const clap_plugin* plugin, clap_id id, double* value) {
    if (id != 1)
        return false;
    *value = self(plugin)->gain;
    return true;
}

bool params_value_to_text(const clap_plugin*, clap_id id, double value, char* buffer, std::uint32_t capacity) {
    if (id == 1) {
        std::snprintf(buffer, capacity, "%.2f x", value);
        return true;
    }
    if (id == 2) {
        // Fills the whole room without a terminating zero.
        std::memset(buffer, 'm', capacity);
        return true;
    }
    return false;
}

// The null entries are `text_to_value` and `flush`, so parameter changes reach the gain only as
// events in `plugin_process`.
const clap_plugin_params params { params_count, params_get_info, params_get_value, params_value_to_text, nullptr,
                                  nullptr };

std::uint32_t latency_get(const clap_plugin*) { return record.latency; }
const clap_plugin_latency latency { latency_get };

// The state is the eight raw bytes of the gain. A short write of either piece, 3 or 5 bytes, fails
// the save.
bool state_save(const clap_plugin* plugin, const clap_ostream* stream) {
    const double gain = self(plugin)->gain;
    // Written in two pieces, as plug-ins may.
    const auto* bytes = reinterpret_cast<const char*>(&gain);
    return stream->write(stream, bytes, 3) == 3 && stream->write(stream, bytes + 3, 5) == 5;
}

// Reads into a local, so a refused state leaves the gain as it was. The extra read must report the
// end of the stream: five bytes fail the first read, nine bytes the second.
bool state_load(const clap_plugin* plugin, const clap_istream* stream) {
    double gain = 0.0;
    char extra = 0;
    if (stream->read(stream, &gain, sizeof gain) != sizeof gain || stream->read(stream, &extra, 1) != 0)
        return false;
    self(plugin)->gain = gain;
    return true;
}

const clap_plugin_state state { state_save, state_load };

void timer_on_timer(const clap_plugin*, clap_id id) {
    // Ids beyond the array's room are dropped and the count stops there.
    if (record.timer_count < std::size(record.timers))
        record.timers[record.timer_count++] = id;
}

const clap_plugin_timer_support timer_support { timer_on_timer };

void fd_on_fd(const clap_plugin*, int fd, std::uint32_t flags) {
    if (record.fd_count < std::size(record.fds)) {
        record.fds[record.fd_count] = fd;
        // Descriptor and flags share one index, so the count goes up only after both are written.
        record.fd_flags[record.fd_count++] = flags;
    }
}

const clap_plugin_posix_fd_support fd_support { fd_on_fd };

bool gui_is_api_supported(const clap_plugin*, const char* api, bool floating) {
    return std::string_view(api) == CLAP_WINDOW_API_X11 && (floating ? record.gui_floating : record.gui_embedded);
}

// A refused creation is counted as well.
bool gui_create(const clap_plugin*, const char*, bool floating) {
    ++record.gui_create_calls;
    record.gui_created_floating = floating;
    return record.gui_create_ok;
}

void gui_destroy(const clap_plugin*) { ++record.gui_destroy_calls; }

// A width of 0 stands for a plug-in that cannot tell its size, and the host then picks one.
bool gui_get_size(const clap_plugin*, std::uint32_t* width, std::uint32_t* height) {
    if (record.gui_width == 0)
        return false;
    *width = record.gui_width;
    *height = record.gui_height;
    return true;
}

// The window id is kept even when the parent is refused, and it stays after the editor closes, so
// a test can check that the window is gone.
bool gui_set_parent(const clap_plugin*, const clap_window* window) {
    record.gui_parent = window->x11;
    return record.gui_set_parent_ok;
}

void gui_suggest_title(const clap_plugin*, const char* title) {
    std::snprintf(record.gui_title, sizeof record.gui_title, "%s", title);
}

bool gui_show(const clap_plugin*) {
    ++record.gui_show_calls;
    return record.gui_show_ok;
}

bool gui_hide(const clap_plugin*) {
    ++record.gui_hide_calls;
    return true;
}

// Filled by position, so the order must follow the CLAP struct. The null entries cover the
// preferred API, scaling, resizing and the transient window.
const clap_plugin_gui gui { gui_is_api_supported, nullptr, gui_create, gui_destroy, nullptr, gui_get_size, nullptr,
                            nullptr, nullptr, nullptr, gui_set_parent, nullptr, gui_suggest_title, gui_show,
                            gui_hide };

// The order of the checks decides who offers what: plain nothing, no-output and fail-init only the
// ports, side-first the ports and their activation, gain everything listed here.
const void* plugin_get_extension(const clap_plugin* plugin, const char* id) {
    const std::string_view kind = self(plugin)->kind;
    const std::string_view name = id;
    if (kind == "orvella.test.plain")
        return nullptr;
    if (name == CLAP_EXT_AUDIO_PORTS)
        return &audio_ports;
    if (kind == "orvella.test.side-first" && name == CLAP_EXT_AUDIO_PORTS_ACTIVATION)
        return &audio_ports_activation;
    if (kind != "orvella.test.gain")
        return nullptr;
    if (name == CLAP_EXT_AUDIO_PORTS_ACTIVATION)
        return &audio_ports_activation;
    if (name == CLAP_EXT_PARAMS)
        return &params;
    if (name == CLAP_EXT_LATENCY)
        return &latency;
    if (name == CLAP_EXT_STATE)
        return &state;
    if (name == CLAP_EXT_TIMER_SUPPORT)
        return &timer_support;
    if (name == CLAP_EXT_GUI)
        return &gui;
    if (name == CLAP_EXT_POSIX_FD_SUPPORT)
        return &fd_support;
    return nullptr;
}

void plugin_on_main_thread(const clap_plugin*) { ++record.main_thread_calls; }

// The scan looks for the exact feature "instrument"; the "instruments" in the next list must not
// count as one. Both lists end with a null pointer, as CLAP requires.
const char* const effect_features[] = { "audio-effect", "instrument", "stereo", nullptr };
const char* const other_features[] = { "instruments", nullptr };

#ifdef ORVELLA_TEST_CLAP_SCAN
// Strings left null and the empty id in the second entry are cases the scan has to cope with.
const clap_plugin_descriptor descriptors[] = {
    { CLAP_VERSION_HOST, "orvella.test.first", "First", "Orvella tests", nullptr, nullptr, nullptr, "1.0", nullptr,
      effect_features },
    { CLAP_VERSION_HOST, "", "Unnamed", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr },
    { CLAP_VERSION_HOST, "orvella.test.third", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
      other_features },
};
#else
const clap_plugin_descriptor descriptors[] = {
    { CLAP_VERSION_HOST, "orvella.test.gain", "Gain", "Orvella tests", nullptr, nullptr, nullptr, "1.0", nullptr,
      effect_features },
    { CLAP_VERSION_HOST, "orvella.test.plain", "Plain", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
      other_features },
    { CLAP_VERSION_HOST, "orvella.test.no-output", "No output", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
      nullptr },
    { CLAP_VERSION_HOST, "orvella.test.fail-init", "Fail init", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
      nullptr },
    { CLAP_VERSION_HOST, "orvella.test.side-first", "Sidechain first", nullptr, nullptr, nullptr, nullptr, nullptr,
      nullptr, nullptr },
};
#endif

std::uint32_t factory_count(const clap_plugin_factory*) { return std::size(descriptors); }

const clap_plugin_descriptor* factory_descriptor(const clap_plugin_factory*, std::uint32_t index) {
    return index < std::size(descriptors) ? &descriptors[index] : nullptr;
}

// Only builds the plug-in; the host calls `init` afterwards. `record.host` is set here, so it
// belongs to the plug-in created last. The instance points into the static table, which outlives
// it.
const clap_plugin* factory_create(const clap_plugin_factory*, const clap_host* host, const char* id) {
    for (const auto& descriptor : descriptors) {
        if (descriptor.id[0] == '\0' || std::string_view(descriptor.id) != id)
            continue;
        record.host = host;
        auto* instance = new Instance;
        instance->kind = descriptor.id;
        instance->plugin = clap_plugin { &descriptor,    instance,       plugin_init,           plugin_destroy,
                                         plugin_activate, plugin_deactivate, plugin_start, plugin_stop,
                                         plugin_reset,   plugin_process, plugin_get_extension, plugin_on_main_thread };
        return &instance->plugin;
    }
    return nullptr;
}

const clap_plugin_factory factory { factory_count, factory_descriptor, factory_create };

bool entry_init(const char*) {
    ++record.init_calls;
    return true;
}

void entry_deinit() { ++record.deinit_calls; }

const void* entry_get_factory(const char* id) {
#ifdef ORVELLA_TEST_CLAP_NO_FACTORY
    (void)id;
    (void)factory;
    // Load and scan both have to turn this null into an error. The casts above only quiet warnings
    // about unused names.
    return nullptr;
#else
    return std::string_view(id) == CLAP_PLUGIN_FACTORY_ID ? &factory : nullptr;
#endif
}

} // namespace

extern "C" {
// A const at namespace scope has internal linkage by default; this extern declaration makes the
// symbol visible to the host's lookup.
__attribute__((visibility("default"))) extern const clap_plugin_entry clap_entry;
const clap_plugin_entry clap_entry { CLAP_VERSION_HOST, entry_init, entry_deinit, entry_get_factory };

// C linkage keeps the name unmangled, so `dlsym` finds it by its plain text.
__attribute__((visibility("default"))) ClapTestRecord* orvella_test_clap_record() { return &record; }
}
