/*
 * Hosts one LV2 plug-in through lilv: create looks it up and records its ports, activate builds
 * the running instance and hands out a processor, and deactivate takes the instance down. Control
 * values, the latency and the running flag live in cells_, shared with the processor, so
 * parameters can be read, set, saved and loaded without the host lock, with or without an
 * instance. While running is set the instance must not be freed, so activate, deactivate and the
 * destructor test it first. Calls into lilv are made under the host lock.
 */
#include "orvella/plugins/lv2_host.hpp"

#include "library_load_scope.hpp"
#include "lv2/lv2_shared.hpp"
#include "lv2/lv2_processor.hpp"
#include "lv2/lv2_world.hpp"
#include "lv2/ui/lv2_ui.hpp"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/port-props/port-props.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace orvella::plugins {

namespace {

// Opens every saved state, and load_state refuses bytes that begin otherwise; changing it makes
// states saved before unreadable.
constexpr std::uint8_t state_magic[4] = { 'L', 'V', '2', 'P' };

// Lowest byte first on every machine, so that a state can move between them: 0x01020304 is written
// as 04 03 02 01. get_u32 is the inverse.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t get_u32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

} // namespace

// The host lock is held until return, as the lookup and the port queries all use the shared lilv
// world.
Result<std::unique_ptr<Lv2Instance>> Lv2Instance::create(const PluginDescriptor& descriptor) {
    auto locked = lock_lv2_host();
    if (!locked)
        return fail(locked.error().message);
    Lv2Host& host = **locked;
    const lilv::Api& api = host.api;
    host.load_bundle(descriptor.path);
    // c_str() would end at an embedded zero, and a shortened URI could match some other plug-in.
    if (descriptor.id.find('\0') != std::string::npos)
        return fail("plugin not found by lilv");
    lilv::Node* uri = api.new_uri(host.world, descriptor.id.c_str());
    // The URI node belongs to this function and is freed whether or not the lookup succeeds. The
    // plug-in record belongs to the world and is kept for later calls.
    const lilv::Plugin* plugin =
        uri != nullptr ? api.plugins_get_by_uri(api.world_get_all_plugins(host.world), uri) : nullptr;
    if (uri != nullptr)
        api.node_free(uri);
    if (plugin == nullptr)
        return fail("plugin not found by lilv");

    const std::uint32_t count = api.plugin_get_num_ports(plugin);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // lilv fills one float per port in each array, so all three need exactly count entries.
    std::vector<float> mins(count, nan);
    std::vector<float> maxs(count, nan);
    std::vector<float> defaults(count, nan);
    api.plugin_get_port_ranges_float(plugin, mins.data(), maxs.data(), defaults.data());

    const lilv::Node* input_port = host.uri_node(LV2_CORE__InputPort);
    const lilv::Node* audio_port = host.uri_node(LV2_CORE__AudioPort);
    const lilv::Node* control_port = host.uri_node(LV2_CORE__ControlPort);
    const lilv::Node* atom_port = host.uri_node(LV2_ATOM__AtomPort);
    const lilv::Node* toggled = host.uri_node(LV2_CORE__toggled);
    const lilv::Node* integer = host.uri_node(LV2_CORE__integer);
    const lilv::Node* enumeration = host.uri_node(LV2_CORE__enumeration);
    const lilv::Node* not_on_gui = host.uri_node(LV2_PORT_PROPS__notOnGUI);
    const lilv::Node* reports_latency = host.uri_node(LV2_CORE__reportsLatency);
    const lilv::Node* midi_event = host.uri_node(LV2_MIDI__MidiEvent);

    std::vector<Lv2Port> ports(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const lilv::Port* port = api.plugin_get_port_by_index(plugin, i);
        Lv2Port& p = ports[i];
        // Index and position in the list are the same number. Parameter ids, the cells and saved
        // states all rely on it.
        p.index = i;
        const bool input = api.port_is_a(plugin, port, input_port);
        // The first matching type wins, and a port of a known type that is not an input is taken
        // as an output.
        if (api.port_is_a(plugin, port, audio_port))
            p.kind = input ? PortKind::AudioIn : PortKind::AudioOut;
        else if (api.port_is_a(plugin, port, control_port))
            p.kind = input ? PortKind::ControlIn : PortKind::ControlOut;
        else if (api.port_is_a(plugin, port, atom_port))
            p.kind = input ? PortKind::AtomIn : PortKind::AtomOut;
        else
            p.kind = PortKind::Other;
        if (lilv::Node* name = api.port_get_name(plugin, port)) {
            p.name = lilv_text(api.node_as_string(name));
            api.node_free(name);
        }
        // The range goes on as declared (NaN where a side is missing): the
        // engine decides whether it holds, by one rule for every format. A
        // port declared -inf to inf was held to 0 to 1, a gain of 100 to 1.
        p.min = mins[i];
        p.max = maxs[i];
        // std::clamp needs ordered bounds, so a default is clamped only within a finite, non-empty
        // range: 2 in a range of 0 to 1 becomes 1. With no finite default the minimum serves, or 0
        // if that is not finite either.
        const bool bounded = std::isfinite(p.min) && std::isfinite(p.max) && p.min < p.max;
        if (std::isfinite(defaults[i]))
            p.default_value = bounded ? std::clamp(defaults[i], p.min, p.max) : defaults[i];
        else
            p.default_value = std::isfinite(p.min) ? p.min : 0.0f;
        p.stepped = api.port_has_property(plugin, port, toggled) || api.port_has_property(plugin, port, integer) ||
                    api.port_has_property(plugin, port, enumeration);
        p.hidden = api.port_has_property(plugin, port, not_on_gui);
        p.reports_latency = api.port_has_property(plugin, port, reports_latency);
        p.midi = p.kind == PortKind::AtomIn && api.port_supports_event(plugin, port, midi_event);
    }
    return std::unique_ptr<Lv2Instance>(new Lv2Instance(descriptor, std::move(ports), plugin));
}

// cells_ takes its size from ports_, so ports_ must stay declared before it in the class. The
// cells start at the defaults, which makes parameters readable before the first activate.
Lv2Instance::Lv2Instance(PluginDescriptor plugin, std::vector<Lv2Port> ports, const lilv::Plugin* lilv_plugin)
    : plugin_(std::move(plugin)), ports_(std::move(ports)), lilv_plugin_(lilv_plugin),
      cells_(std::make_shared<Lv2Cells>(ports_.size())) {
    for (const Lv2Port& port : ports_)
        cells_->controls[port.index].store(port.default_value, std::memory_order_relaxed);
}

Lv2Instance::~Lv2Instance() {
    // The window was opened with the instance's handle, so it goes before the instance does.
    editor_.reset();
    if (cells_->running.load(std::memory_order_acquire)) {
        // The processor may still be running the plug-in on the audio
        // thread: the plug-in and what it was given stay, never freed.
        (void)features_.release();
        instance_ = nullptr;
        return;
    }
    free_instance();
}

std::string Lv2Instance::debug_description() const {
    return "Lv2Instance { plugin: " + plugin_.key() + ", .. }";
}

// Callers must have seen running as false. The window closes even when there is no instance, and a
// second call changes nothing more.
void Lv2Instance::free_instance() {
    editor_.reset();
    if (instance_ == nullptr)
        return;
    if (auto locked = lock_lv2_host()) {
        // The plug-in is deactivated, then freed, and features_ goes last, since a plug-in may use
        // the host features it was given until it is cleaned up.
        const LV2_Descriptor* descriptor = instance_->lv2_descriptor;
        if (active_ && descriptor->deactivate != nullptr)
            descriptor->deactivate(instance_->lv2_handle);
        (*locked)->api.instance_free(instance_);
    }
    // Without the lock the plug-in is left as it is rather than freed
    // against the rules of the library.
    instance_ = nullptr;
    features_.reset();
    active_ = false;
}

// Replaces any earlier instance, so a new sample rate or block size means activating again. On
// failure no instance is left, and features frees itself, as it is moved into the object only
// after everything has succeeded.
Result<std::unique_ptr<PluginProcessor>> Lv2Instance::activate(std::uint32_t sample_rate, std::size_t max_frames) {
    if (cells_->running.load(std::memory_order_acquire))
        return fail("the plugin is still running");
    free_instance();
    sample_rate_ = sample_rate;
    auto features = std::make_unique<Lv2Features>(sample_rate, max_frames);
    lilv::Instance* instance = nullptr;
    {
        // The block ends the lock right after instantiation; the processor is built and the
        // plug-in activated without it.
        auto locked = lock_lv2_host();
        if (!locked)
            return fail(locked.error().message);
        const detail::LibraryLoadScope loading;
        instance = (*locked)->api.plugin_instantiate(lilv_plugin_, static_cast<double>(sample_rate), features->list);
    }
    if (instance == nullptr)
        return fail("the plugin failed to instantiate (it may need host features Orvella lacks)");

    // The processor gets a bare pointer to an instance this object still owns, which is why
    // nothing may free it while running is set. A max_frames of 0 is passed on as 1.
    auto processor = std::make_unique<Lv2Processor>(ports_, cells_, instance, std::max<std::size_t>(max_frames, 1),
                                                    features->requests, features->responses);
    if (instance->lv2_descriptor->activate != nullptr)
        instance->lv2_descriptor->activate(instance->lv2_handle);
    active_ = true;
    instance_ = instance;
    features_ = std::move(features);
    // Set last and with release order: whoever reads true with acquire also sees the finished
    // instance, and from here on the freeing paths hold back.
    cells_->running.store(true, std::memory_order_release);
    return std::unique_ptr<PluginProcessor>(std::move(processor));
}

// False means the processor is still running and nothing was changed, so the caller can try again
// later. Without an instance it simply gives true.
bool Lv2Instance::deactivate() {
    if (cells_->running.load(std::memory_order_acquire))
        return false;
    free_instance();
    return true;
}

std::vector<ParamDesc> Lv2Instance::params() {
    std::vector<ParamDesc> list;
    for (const Lv2Port& port : ports_) {
        if (port.kind != PortKind::ControlIn)
            continue;
        ParamDesc desc;
        // The id is the port index, not the place in this list: with audio on ports 0 and 1, a
        // control on port 2 comes first here but has id 2.
        desc.id = port.index;
        desc.name = port.name;
        desc.min = port.min;
        desc.max = port.max;
        desc.default_value = port.default_value;
        desc.stepped = port.stepped;
        desc.hidden = port.hidden;
        list.push_back(std::move(desc));
    }
    return list;
}

std::optional<double> Lv2Instance::param_value(std::uint32_t id) {
    if (id >= ports_.size())
        return std::nullopt;
    return cells_->controls[id].load(std::memory_order_relaxed);
}

std::optional<std::string> Lv2Instance::value_text(std::uint32_t id, double value) {
    if (id >= ports_.size())
        return std::nullopt;
    char text[512];
    // Stepped ports print without decimals, so 2 reads "2" there and "2.000" elsewhere. The
    // largest double takes 309 digits before the point, so 512 characters hold any value.
    std::snprintf(text, sizeof text, "%.*f", ports_[id].stepped ? 0 : 3, value);
    return std::string(text);
}

// An id out of range is ignored. The value is narrowed to float but not clamped, and relaxed order
// is enough because each cell stands alone.
void Lv2Instance::set_param(std::uint32_t id, double value) {
    if (id < ports_.size())
        cells_->controls[id].store(static_cast<float>(value), std::memory_order_relaxed);
}

std::uint32_t Lv2Instance::latency() {
    const float value = cells_->latency.load(std::memory_order_relaxed);
    // Written as a negation so that NaN gives 0 too, along with zero and negative values.
    if (!(value > 0.0f))
        return 0;
    // 4294967296 is the first float past the 32-bit range, and converting it would be undefined.
    // Below it the fraction is cut off: 63.7 gives 63.
    if (value >= 4294967296.0f)
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

// After the four opening bytes come eight per control input, the port index and then the value:
// two such ports make 20 bytes. Copying the bits keeps the float exact.
std::optional<std::vector<std::uint8_t>> Lv2Instance::save_state() {
    std::vector<std::uint8_t> bytes(std::begin(state_magic), std::end(state_magic));
    for (const Lv2Port& port : ports_) {
        if (port.kind != PortKind::ControlIn)
            continue;
        put_u32(bytes, port.index);
        const float value = cells_->controls[port.index].load(std::memory_order_relaxed);
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        put_u32(bytes, bits);
    }
    return bytes;
}

bool Lv2Instance::load_state(std::span<const std::uint8_t> state) {
    if (state.size() < 4 || std::memcmp(state.data(), state_magic, 4) != 0)
        return false;
    // A state of 20 bytes is read at 4 and 12; a tail shorter than eight bytes is ignored. Entries
    // for ports that are not control inputs here are passed over, and ports the state does not
    // name keep their value.
    for (std::size_t at = 4; at + 8 <= state.size(); at += 8) {
        const std::uint32_t index = get_u32(state.data() + at);
        const std::uint32_t bits = get_u32(state.data() + at + 4);
        if (index >= ports_.size() || ports_[index].kind != PortKind::ControlIn)
            continue;
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        cells_->controls[index].store(value, std::memory_order_relaxed);
    }
    return true;
}

std::vector<PluginRequest> Lv2Instance::poll() {
    std::vector<PluginRequest> requests;
    if (editor_) {
        // The window reports its closing through this flag and is destroyed only after the poll
        // has returned, since the poll works on it.
        bool closed = false;
        requests = poll_lv2_ui(*editor_, ports_, *cells_, closed);
        if (closed)
            editor_.reset();
    }
    // The latency output is only known once blocks have run, and may move
    // later: without this notice the engine would never compensate it.
    const std::uint32_t now = latency();
    // Remembering the value announces each change once: a move from 0 to 64 gives one request, and
    // later polls stay silent until it moves again.
    if (now != polled_latency_) {
        polled_latency_ = now;
        requests.push_back(request::LatencyChanged {});
    }
    return requests;
}

bool Lv2Instance::has_gui() {
    if (ui_lookup_ == UiLookup::NotYet) {
        // Set before the search, so that a search that finds nothing, or a lock that fails, is
        // remembered and not repeated on each call.
        ui_lookup_ = UiLookup::None;
        if (auto locked = lock_lv2_host()) {
            if (auto info = find_lv2_ui(**locked, lilv_plugin_)) {
                ui_info_ = std::make_unique<Lv2UiInfo>(std::move(*info));
                ui_lookup_ = UiLookup::Found;
            }
        }
    }
    return ui_lookup_ == UiLookup::Found;
}

Status<> Lv2Instance::open_gui(const std::string& title) {
    if (editor_)
        return k_ok;
    // Besides answering, has_gui fills ui_info_, which the next call dereferences.
    if (!has_gui())
        return fail("this plugin has no window for this system");
    // The window may open before the plug-in is activated; it then gets a null handle.
    auto opened = open_lv2_ui(*ui_info_, title, plugin_.id, instance_ != nullptr ? instance_->lv2_handle : nullptr,
                              static_cast<float>(sample_rate_), ports_.size());
    if (!opened)
        return fail(opened.error().message);
    editor_ = std::move(*opened);
    return k_ok;
}

void Lv2Instance::close_gui() { editor_.reset(); }

void Lv2Instance::raise_gui() {
    if (editor_)
        raise_lv2_ui(*editor_);
}

Result<std::unique_ptr<PluginInstance>> instantiate_lv2_plugin(const PluginDescriptor& descriptor) {
    auto instance = Lv2Instance::create(descriptor);
    if (!instance)
        return fail(instance.error().message);
    return std::unique_ptr<PluginInstance>(std::move(*instance));
}

} // namespace orvella::plugins
