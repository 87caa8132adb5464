// LV2 plug-ins and an editor of our own whose behaviour the tests know
// exactly: a probe effect that counts MIDI events, reports a latency and
// makes work requests on demand, a synth and an instrument-class effect for
// the instrument rule, a level meter without audio outputs, one that
// refuses to be created, and a gain whose factors declare ranges that bound
// nothing (and one that does).

#include "lv2/test_bundle.hpp"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

using orvella::plugins::testing::Lv2TestRecord;

namespace {

// The record is a function-local static of this library, so plug-in, worker and editor callbacks
// all write to the same object that orvella_test_lv2_record hands to the tests. It is rebuilt in
// place between tests, so its address stays valid.
Lv2TestRecord& record() {
    static Lv2TestRecord r;
    return r;
}

// The kind is fixed per descriptor through instantiate_kind. Only Probe writes to the record from
// its plug-in callbacks; the other kinds show their behaviour through their ports, or through a
// failed creation.
enum class Kind { Probe, Synth, InstrumentFx, Refuse, Sink, Open };

// State of one instance. The port pointers belong to the host and are never freed here.
struct Plugin {
    Kind kind = Kind::Probe;
    // Sixteen slots cover the probe's indices 0 to 11 and the open gain's 0 to 9. They start null,
    // which lets run_probe tell an unconnected CV port.
    void* ports[16] {};
    // Stays null when the host offers no schedule feature; run_probe then notes 99 instead of a
    // status.
    LV2_Worker_Schedule* schedule = nullptr;
    std::uint32_t midi_urid = 0;
};

// Checks neither range nor null: the caller passes an index below 16 whose port is connected to
// float data. The MIDI port holds an atom sequence, so run_probe reads it from the array directly.
float* port(Plugin* p, std::uint32_t index) { return static_cast<float*>(p->ports[index]); }

// Common creation for all kinds. For the probe it notes the offered features and decodes the
// host's options, which needs the URID map because option keys are numbers that the host assigns.
LV2_Handle instantiate(const LV2_Descriptor* descriptor, double rate, const char*, const LV2_Feature* const* features,
                       Kind kind) {
    (void)descriptor;
    // Returns before anything is allocated. A null handle is LV2's sign of failed instantiation,
    // which the host test expects back as an error text.
    if (kind == Kind::Refuse)
        return nullptr;
    auto* plugin = new Plugin;
    plugin->kind = kind;
    // The other kinds leave before the record is touched, so creating one next to a probe does not
    // disturb the probe's counts.
    if (kind != Kind::Probe)
        return plugin;
    Lv2TestRecord& r = record();
    // Counted before the map is looked for, so an attempt that fails for want of it counts too.
    ++r.instantiate_calls;
    r.sample_rate = rate;
    // Cleared so that the flags describe the latest creation. The block lengths and the option
    // rate are not cleared and keep their former values when an option is absent.
    r.had_map = r.had_unmap = r.had_schedule = r.had_bounded = false;
    LV2_URID_Map* map = nullptr;
    const LV2_Options_Option* options = nullptr;
    // The list ends at a null pointer and promises no order, so map and options are only noted
    // here and decoded after the loop.
    for (std::size_t i = 0; features != nullptr && features[i] != nullptr; ++i) {
        const char* uri = features[i]->URI;
        if (std::strcmp(uri, LV2_URID__map) == 0) {
            map = static_cast<LV2_URID_Map*>(features[i]->data);
            r.had_map = true;
        } else if (std::strcmp(uri, LV2_URID__unmap) == 0) {
            r.had_unmap = true;
        } else if (std::strcmp(uri, LV2_WORKER__schedule) == 0) {
            // Used again in later runs, so the host's struct has to outlive this instance.
            plugin->schedule = static_cast<LV2_Worker_Schedule*>(features[i]->data);
            r.had_schedule = true;
        } else if (std::strcmp(uri, LV2_BUF_SIZE__boundedBlockLength) == 0) {
            r.had_bounded = true;
        } else if (std::strcmp(uri, LV2_OPTIONS__options) == 0) {
            options = static_cast<const LV2_Options_Option*>(features[i]->data);
        }
    }
    // The host gets no handle to pass to cleanup in this case, so the instance is deleted here.
    if (map == nullptr) {
        delete plugin;
        return nullptr;
    }
    plugin->midi_urid = map->map(map->handle, LV2_MIDI__MidiEvent);
    // Published because the number depends on the order in which URIs were mapped; a test compares
    // event types with this value instead of a constant.
    r.midi_urid = plugin->midi_urid;
    const LV2_URID min_key = map->map(map->handle, LV2_BUF_SIZE__minBlockLength);
    const LV2_URID max_key = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
    const LV2_URID nominal_key = map->map(map->handle, LV2_BUF_SIZE__nominalBlockLength);
    const LV2_URID rate_key = map->map(map->handle, LV2_PARAMETERS__sampleRate);
    // The option list ends at key 0, which is never a mapped URID. Lengths are read as 32-bit
    // integers and the rate as a float, so the host must pass them in those types.
    for (const LV2_Options_Option* o = options; o != nullptr && o->key != 0; ++o) {
        if (o->key == min_key)
            r.min_block = *static_cast<const std::int32_t*>(o->value);
        else if (o->key == max_key)
            r.max_block = *static_cast<const std::int32_t*>(o->value);
        else if (o->key == nominal_key)
            r.nominal_block = *static_cast<const std::int32_t*>(o->value);
        else if (o->key == rate_key)
            r.option_rate = *static_cast<const float*>(o->value);
    }
    return plugin;
}

// Keeps the pointer alone, so the host may connect new buffers before any run.
void connect_port(LV2_Handle handle, std::uint32_t index, void* data) {
    auto* plugin = static_cast<Plugin*>(handle);
    // An index of 16 or more is ignored and cannot write past the array.
    if (index < 16)
        plugin->ports[index] = data;
}

void activate(LV2_Handle handle) {
    if (static_cast<Plugin*>(handle)->kind == Kind::Probe)
        ++record().activate_calls;
}

void deactivate(LV2_Handle handle) {
    if (static_cast<Plugin*>(handle)->kind == Kind::Probe)
        ++record().deactivate_calls;
}

// The kind is read before the delete, since the handle is dead afterwards.
void cleanup(LV2_Handle handle) {
    auto* plugin = static_cast<Plugin*>(handle);
    if (plugin->kind == Kind::Probe)
        ++record().cleanup_calls;
    delete plugin;
}

// One block in a fixed order: audio, events, control outputs, work requests, and the run counter
// last. Answers that the host delivers after this run therefore see a count that includes it.
void run_probe(Plugin* p, std::uint32_t frames) {
    using namespace orvella::plugins::testing;
    Lv2TestRecord& r = record();
    // Read once, so one gain holds for the whole block.
    const float gain = *port(p, probe_gain);
    for (std::uint32_t i = 0; i < frames; ++i) {
        // Each sample depends on the input of the same channel and frame alone, so this also holds
        // when a channel's input and output share a buffer.
        port(p, probe_out_left)[i] = port(p, probe_in_left)[i] * gain;
        port(p, probe_out_right)[i] = port(p, probe_in_right)[i] * gain;
    }
    r.cv_connected = p->ports[probe_cv] != nullptr;
    r.last_frames = frames;
    // Starts again at zero, so the count and the stored events describe the last block and not a
    // sum.
    r.event_count = 0;
    const auto* sequence = static_cast<const LV2_Atom_Sequence*>(p->ports[probe_midi]);
    LV2_ATOM_SEQUENCE_FOREACH(sequence, ev) {
        // The first 400 events are stored, the size of the array, while the count goes on past
        // that.
        if (r.event_count < 400) {
            Lv2SeenEvent& seen = r.events[r.event_count];
            seen.time = ev->time.frames;
            seen.size = ev->body.size;
            seen.type = ev->body.type;
            // Three bytes are copied whatever the size. Sequence events are padded to eight bytes,
            // so a two-byte message can be read this way, and seen.size tells how many bytes
            // count.
            std::memcpy(seen.bytes, LV2_ATOM_BODY_CONST(&ev->body), 3);
        }
        ++r.event_count;
    }
    *port(p, probe_meter) = static_cast<float>(r.event_count);
    *port(p, probe_latency) = *port(p, probe_latency_in);

    // Static, so the run neither allocates nor puts 2048 bytes on the audio thread's stack. No
    // requested size may exceed it.
    static std::uint8_t payload[2048];
    for (std::uint32_t i = 0; i < r.schedule_count && i < 80; ++i) {
        // The fill value names the request: index 3 sends bytes of 4. The buffer is refilled for
        // the next request, so the host must have copied it when schedule_work returns.
        std::memset(payload, static_cast<int>(i + 1), sizeof payload);
        r.schedule_results[i] = p->schedule == nullptr
            ? 99u
            : static_cast<std::uint32_t>(p->schedule->schedule_work(p->schedule->handle, r.schedule_sizes[i],
                                         r.schedule_null_data ? nullptr : payload));
    }
    // Cleared so that the requests are made in one run; the results stay for the test to read.
    r.schedule_count = 0;
    r.runs.fetch_add(1);
}

void run(LV2_Handle handle, std::uint32_t frames) {
    auto* p = static_cast<Plugin*>(handle);
    switch (p->kind) {
    case Kind::Probe: run_probe(p, frames); break;
    // Ignores its MIDI input and plays a constant, so any run is visible as 0.25.
    case Kind::Synth:
        for (std::uint32_t i = 0; i < frames; ++i)
            port(p, 1)[i] = 0.25f;
        break;
    case Kind::InstrumentFx:
        for (std::uint32_t i = 0; i < frames; ++i)
            port(p, 1)[i] = port(p, 0)[i];
        break;
    // The control output gets the largest absolute sample, or 0 for a block without frames.
    case Kind::Sink: {
        float peak = 0.0f;
        for (std::uint32_t i = 0; i < frames; ++i)
            peak = std::max(peak, std::fabs(port(p, 0)[i]));
        *port(p, 1) = peak;
        break;
    }
    case Kind::Open: {
        using namespace orvella::plugins::testing;
        float gain = 1.0f;
        // The six factors sit at indices 0 to 5, right below the audio inputs. With the declared
        // defaults the product is 5 * 1 * 1 * 2 * 1 * 1 = 10, so a default altered on the way
        // shows in the output.
        for (std::uint32_t factor = 0; factor < open_factor_count; ++factor)
            gain *= *port(p, factor);
        for (std::uint32_t i = 0; i < frames; ++i) {
            port(p, open_out_left)[i] = port(p, open_in_left)[i] * gain;
            port(p, open_out_right)[i] = port(p, open_in_right)[i] * gain;
        }
        break;
    }
    // Not reached, as this kind never gets a handle; the case keeps the switch complete.
    case Kind::Refuse: break;
    }
}

// Runs on the worker thread: notes the request and echoes it as its own answer, so a test can
// follow one payload from schedule to response.
LV2_Worker_Status work(LV2_Handle, LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle respond_handle,
                       std::uint32_t size, const void* data) {
    Lv2TestRecord& r = record();
    // Raised before the wait below, so a test that sees 1 knows the request has left the queue and
    // is being held.
    r.work_running.store(1);
    while (r.hold_work.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The first byte is read only when there is one, because an empty request may come with null
    // data.
    if (r.work_count < 80)
        r.works[r.work_count++] = { size, size > 0 ? *static_cast<const std::uint8_t*>(data) : std::uint8_t { 0 },
                                    r.runs.load() };
    respond(respond_handle, size, data);
    // Cleared before work_done rises, so a test that waits for the done count finds no call
    // running and the notes above complete.
    r.work_running.store(0);
    r.work_done.fetch_add(1);
    return LV2_WORKER_SUCCESS;
}

// Stores the number of finished runs with the answer, which is how a test tells after which block
// it was delivered.
LV2_Worker_Status work_response(LV2_Handle, std::uint32_t size, const void* data) {
    Lv2TestRecord& r = record();
    if (r.response_count < 80)
        r.responses[r.response_count++] = { size,
                                            size > 0 ? *static_cast<const std::uint8_t*>(data) : std::uint8_t { 0 },
                                            r.runs.load() };
    return LV2_WORKER_SUCCESS;
}

// Counted even when no answer came, so the tests can check that it is called once per block.
LV2_Worker_Status end_run(LV2_Handle) {
    ++record().end_runs;
    return LV2_WORKER_SUCCESS;
}

// The interface is static because the host keeps the pointer after the call. URIs are compared by
// text, as the host's string has another address.
const void* extension_data(const char* uri) {
    static const LV2_Worker_Interface worker { work, work_response, end_run };
    return std::strcmp(uri, LV2_WORKER__interface) == 0 ? &worker : nullptr;
}

// An LV2 descriptor holds a plain function pointer without user data, so the kind travels as a
// template argument and each kind gets a function of its own.
template <Kind K>
LV2_Handle instantiate_kind(const LV2_Descriptor* d, double rate, const char* bundle, const LV2_Feature* const* f) {
    return instantiate(d, rate, bundle, f, K);
}

// A plug-in's place here is its index in lv2_descriptor, and only the probe offers the worker
// interface.
const LV2_Descriptor descriptors[] = {
    { "urn:orvella:test:probe", instantiate_kind<Kind::Probe>, connect_port, activate, run, deactivate, cleanup,
      extension_data },
    { "urn:orvella:test:synth", instantiate_kind<Kind::Synth>, connect_port, activate, run, deactivate, cleanup,
      nullptr },
    { "urn:orvella:test:instrument-fx", instantiate_kind<Kind::InstrumentFx>, connect_port, activate, run,
      deactivate, cleanup, nullptr },
    { "urn:orvella:test:refuse", instantiate_kind<Kind::Refuse>, connect_port, activate, run, deactivate, cleanup,
      nullptr },
    { "urn:orvella:test:sink", instantiate_kind<Kind::Sink>, connect_port, activate, run, deactivate, cleanup,
      nullptr },
    { "urn:orvella:test:open", instantiate_kind<Kind::Open>, connect_port, activate, run, deactivate, cleanup,
      nullptr },
};

// ---- the editor -------------------------------------------------------------

struct Ui {
    // Given by the host at creation; ui_idle passes the controller back unchanged with each write.
    LV2UI_Write_Function write = nullptr;
    LV2UI_Controller controller = nullptr;
};

// Notes what the host offers the editor and makes the resize request, so those steering fields
// must be set before the window opens.
LV2UI_Handle ui_instantiate(const LV2UI_Descriptor*, const char* plugin_uri, const char* bundle_path,
                            LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                            const LV2_Feature* const* features) {
    Lv2TestRecord& r = record();
    ++r.ui_instantiate_calls;
    // The call is already counted, so a test can tell an editor that failed from one that was
    // never reached.
    if (r.ui_fail)
        return nullptr;
    // Copies at most 511 characters; the last byte stays zero from the record's construction and
    // ends the text.
    std::strncpy(r.ui_bundle, bundle_path, sizeof r.ui_bundle - 1);
    std::strncpy(r.ui_plugin, plugin_uri, sizeof r.ui_plugin - 1);
    // Cleared so that a reopened editor does not show the instance of an earlier one.
    r.ui_had_instance = false;
    r.ui_instance = nullptr;
    LV2_URID_Map* map = nullptr;
    const LV2_Options_Option* options = nullptr;
    const LV2UI_Resize* resize = nullptr;
    for (std::size_t i = 0; features[i] != nullptr; ++i) {
        const char* uri = features[i]->URI;
        // The data pointer is itself the X11 window id and is not followed.
        if (std::strcmp(uri, LV2_UI__parent) == 0)
            r.ui_parent = reinterpret_cast<unsigned long>(features[i]->data);
        else if (std::strcmp(uri, LV2_INSTANCE_ACCESS_URI) == 0) {
            r.ui_had_instance = true;
            r.ui_instance = features[i]->data;
        } else if (std::strcmp(uri, LV2_URID__map) == 0)
            map = static_cast<LV2_URID_Map*>(features[i]->data);
        else if (std::strcmp(uri, LV2_OPTIONS__options) == 0)
            options = static_cast<const LV2_Options_Option*>(features[i]->data);
        else if (std::strcmp(uri, LV2_UI__resize) == 0)
            resize = static_cast<const LV2UI_Resize*>(features[i]->data);
    }
    if (map != nullptr) {
        const LV2_URID rate_key = map->map(map->handle, LV2_PARAMETERS__sampleRate);
        for (const LV2_Options_Option* o = options; o != nullptr && o->key != 0; ++o)
            if (o->key == rate_key)
                r.ui_rate = *static_cast<const float*>(o->value);
    }
    // One size other than zero is enough to ask, so 0 by 300 still reaches the host. The answer
    // stays -1 when nothing was asked.
    if (resize != nullptr && (r.ui_resize_width != 0 || r.ui_resize_height != 0))
        r.ui_resize_answer = resize->ui_resize(resize->handle, r.ui_resize_width, r.ui_resize_height);
    *widget = nullptr;
    return new Ui { write, controller };
}

void ui_cleanup(LV2UI_Handle handle) {
    ++record().ui_cleanup_calls;
    delete static_cast<Ui*>(handle);
}

// Takes plain floats alone, which LV2 marks as format 0 with four bytes, and stops at the 256 that
// the arrays hold.
void ui_port_event(LV2UI_Handle, std::uint32_t index, std::uint32_t size, std::uint32_t format, const void* buffer) {
    Lv2TestRecord& r = record();
    if (format != 0 || size != 4 || r.port_event_count >= 256)
        return;
    r.port_event_ports[r.port_event_count] = index;
    r.port_event_values[r.port_event_count] = *static_cast<const float*>(buffer);
    ++r.port_event_count;
}

// Sends the prepared writes, then returns the steered answer; anything but 0 tells the host that
// the editor has closed.
int ui_idle(LV2UI_Handle handle) {
    Lv2TestRecord& r = record();
    auto* ui = static_cast<Ui*>(handle);
    ++r.ui_idle_calls;
    for (std::uint32_t i = 0; i < r.ui_write_count && i < 8; ++i)
        ui->write(ui->controller, r.ui_write_ports[i], 4, 0, &r.ui_write_values[i]);
    // Cleared so that the next idle does not repeat the writes.
    r.ui_write_count = 0;
    return r.ui_idle_answer;
}

const void* ui_extension_data(const char* uri) {
    static const LV2UI_Idle_Interface idle { ui_idle };
    return std::strcmp(uri, LV2_UI__idleInterface) == 0 ? &idle : nullptr;
}

const LV2UI_Descriptor ui_descriptor { "urn:orvella:test:probe#ui", ui_instantiate, ui_cleanup, ui_port_event,
                                       ui_extension_data };

} // namespace

extern "C" {

// Exported by name for the host, which asks with rising indices until it gets null.
__attribute__((visibility("default"))) const LV2_Descriptor* lv2_descriptor(std::uint32_t index) {
    return index < std::size(descriptors) ? &descriptors[index] : nullptr;
}

__attribute__((visibility("default"))) const LV2UI_Descriptor* lv2ui_descriptor(std::uint32_t index) {
    return index == 0 ? &ui_descriptor : nullptr;
}

__attribute__((visibility("default"))) Lv2TestRecord* orvella_test_lv2_record() { return &record(); }

} // extern "C"
