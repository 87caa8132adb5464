/*
 * Finds a plug-in's X11 editor, opens it in a window and keeps it in step with the control cells.
 * `find_lv2_ui` collects the paths, `open_lv2_ui` loads the library and instantiates the editor
 * with pointers into the `Lv2Ui`, and `poll_lv2_ui` then services it. The editor's callbacks only
 * note what it asks for in the shared `UiCallbackState`; the opening code and each poll act on
 * those notes, so a callback never touches the window or the cells itself.
 */
#include "lv2/ui/lv2_ui.hpp"

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/parameters/parameters.h>

#include <cstring>

#include <dlfcn.h>

namespace orvella::plugins {

std::optional<Lv2UiInfo> find_lv2_ui(Lv2Host& host, const lilv::Plugin* plugin) {
    const lilv::Api& api = host.api;
    lilv::Uis* uis = api.plugin_get_uis(plugin);
    if (uis == nullptr)
        return std::nullopt;
    const lilv::Node* x11 = host.uri_node(LV2_UI__X11UI);
    std::optional<Lv2UiInfo> taken;
    for (lilv::Iter* i = api.uis_begin(uis); !api.uis_is_end(uis, i); i = api.uis_next(uis, i)) {
        const lilv::Ui* ui = api.uis_get(uis, i);
        if (!api.ui_is_a(ui, x11))
            continue;
        const lilv::Node* uri = api.ui_get_uri(ui);
        // Loads the further files that describe this editor into the shared world. The result is
        // ignored, as the two paths are asked for either way.
        api.world_load_resource(host.world, uri);
        std::string bundle = host.file_uri_path(api.ui_get_bundle_uri(ui));
        std::string binary = host.file_uri_path(api.ui_get_binary_uri(ui));
        if (bundle.empty() || binary.empty())
            continue;
        // LV2 wants the bundle path to end in a separator, so that an editor can append a file
        // name: "/a/b.lv2" becomes "/a/b.lv2/".
        if (bundle.back() != '/')
            bundle.push_back('/');
        // As a C string the path would stop at the nul and name another folder. The editor is
        // still taken, with an empty bundle path.
        if (bundle.find('\0') != std::string::npos)
            bundle.clear();
        // The three texts are copies, so the result stays valid after the collection is freed
        // below.
        taken = Lv2UiInfo { std::move(binary), lilv_text(api.node_as_uri(uri)), std::move(bundle) };
        break;
    }
    api.uis_free(uis);
    return taken;
}

// `controller` is the `UiCallbackState` given to `instantiate`. The port index is not checked here
// because the port list is not at hand; `poll_lv2_ui` drops the ones out of range.
void ui_write_callback(LV2UI_Controller controller, std::uint32_t port_index, std::uint32_t buffer_size,
                       std::uint32_t format, const void* buffer) {
    // Only plain float values; events and other protocols are not taken.
    if (controller == nullptr || buffer_size != 4 || format != 0 || buffer == nullptr)
        return;
    float value = 0.0f;
    // Copied bytewise, since a void pointer promises no alignment for a float.
    std::memcpy(&value, buffer, sizeof value);
    static_cast<UiCallbackState*>(controller)->writes.emplace_back(port_index, value);
}

// Returns 0 for accepted and 1 for refused. Only the latest size is kept: 300x200 followed by
// 400x300 before the next poll gives one resize, to 400x300.
int ui_resize_callback(LV2UI_Feature_Handle handle, int width, int height) {
    if (handle == nullptr || width <= 0 || height <= 0)
        return 1;
    auto* state = static_cast<UiCallbackState*>(handle);
    state->resize_requested = true;
    state->width = static_cast<std::uint32_t>(width);
    state->height = static_cast<std::uint32_t>(height);
    return 0;
}

// Cleanup comes first because it runs code from the library and may still use the window and the
// callback state; closing the library comes last. The null checks let this also undo an `Lv2Ui`
// that `open_lv2_ui` gave up on halfway.
Lv2Ui::~Lv2Ui() {
    if (descriptor != nullptr && handle != nullptr && descriptor->cleanup != nullptr)
        descriptor->cleanup(handle);
    callbacks.reset();
    last_sent.clear();
    window.reset();
    if (library != nullptr)
        dlclose(library);
}

Result<std::unique_ptr<Lv2Ui>> open_lv2_ui(const Lv2UiInfo& info, const std::string& title,
                                           const std::string& plugin_uri, LV2_Handle instance, float sample_rate,
                                           std::size_t ports) {
    auto ui = std::make_unique<Lv2Ui>();
    // Clears an older error, so that the text read after a failed `dlopen` belongs to that call.
    dlerror();
    ui->library = dlopen(info.binary.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (ui->library == nullptr) {
        const char* error = dlerror();
        return fail("cannot load the plugin window: " + std::string(error != nullptr ? error : info.binary));
    }
    auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(ui->library, "lv2ui_descriptor"));
    if (entry == nullptr)
        return fail("the plugin window library has no LV2 UI");
    // The library hands out its descriptors by index and ends them with null. One library can hold
    // several editors, hence the match by URI.
    for (std::uint32_t index = 0;; ++index) {
        const LV2UI_Descriptor* d = entry(index);
        if (d == nullptr)
            return fail("the plugin window is not in its library");
        if (d->URI != nullptr && info.uri == d->URI) {
            ui->descriptor = d;
            break;
        }
    }
    auto window = PluginWindow::open(title, 640, 480);
    if (!window)
        return fail(window.error().message);
    ui->window.emplace(std::move(*window));

    // The same address serves as write controller and as resize handle, so both callbacks fill one
    // state.
    UiCallbackState* callbacks = ui->callbacks.get();
    ui->resize = LV2UI_Resize { callbacks, ui_resize_callback };
    ui->map = LV2_URID_Map { nullptr, urid_map_callback };
    ui->unmap = LV2_URID_Unmap { nullptr, urid_unmap_callback };
    ui->sample_rate = sample_rate;
    // The option holds a pointer to the rate, not the rate, so it must point at the member and not
    // at the parameter. The size 4 is that of a float, and the zeroed entry after it ends the
    // array.
    ui->options[0] = { LV2_OPTIONS_INSTANCE, 0, urid_map(LV2_PARAMETERS__sampleRate), 4, urid_map(LV2_ATOM__Float),
                       &ui->sample_rate };
    ui->options[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
    // The parent window's id travels in the pointer itself.
    ui->features[0] = { LV2_UI__parent, reinterpret_cast<void*>(static_cast<std::uintptr_t>(ui->window->window())) };
    ui->features[1] = { LV2_UI__resize, &ui->resize };
    ui->features[2] = { LV2_UI__idleInterface, nullptr };
    ui->features[3] = { LV2_URID__map, &ui->map };
    ui->features[4] = { LV2_URID__unmap, &ui->unmap };
    ui->features[5] = { LV2_OPTIONS__options, ui->options };
    // Six features are always offered and instance access is the seventh. The list is closed by
    // null at index 6 without an instance and at index 7 with one, which is the last slot of
    // `list`.
    std::size_t count = 6;
    if (instance != nullptr)
        ui->features[count++] = { LV2_INSTANCE_ACCESS_URI, instance };
    for (std::size_t i = 0; i < count; ++i)
        ui->list[i] = &ui->features[i];
    ui->list[count] = nullptr;

    if (auto zero = plugin_uri.find('\0'); zero != std::string::npos)
        return fail("nul byte found in provided data at position: " + std::to_string(zero));
    if (ui->descriptor->instantiate == nullptr)
        return fail("the plugin window cannot be created");
    LV2UI_Widget widget = nullptr;
    // The editor may call back from inside this call, so the window, the features and the callback
    // state have to be complete before it.
    ui->handle = ui->descriptor->instantiate(ui->descriptor, plugin_uri.c_str(), info.bundle.c_str(),
                                             ui_write_callback, callbacks, &widget, ui->list);
    if (ui->handle == nullptr)
        return fail("the plugin window failed to open");
    if (ui->descriptor->extension_data != nullptr)
        ui->idle = static_cast<const LV2UI_Idle_Interface*>(ui->descriptor->extension_data(LV2_UI__idleInterface));
    // No port counts as sent yet, so the first poll tells the editor every control value.
    ui->last_sent.assign(ports, Lv2Ui::Sent {});
    if (callbacks->resize_requested) {
        callbacks->resize_requested = false;
        ui->window->resize(callbacks->width, callbacks->height);
    }
    return ui;
}

// A close, from the editor or from the window, returns before queued writes and keys are looked
// at.
std::vector<PluginRequest> poll_lv2_ui(Lv2Ui& ui, const std::vector<Lv2Port>& ports, Lv2Cells& cells, bool& closed) {
    closed = false;
    if (ui.idle != nullptr && ui.idle->idle != nullptr && ui.idle->idle(ui.handle) != 0) {
        closed = true;
        return { request::GuiClosed {} };
    }
    UiCallbackState& state = *ui.callbacks;
    if (state.resize_requested) {
        state.resize_requested = false;
        ui.window->resize(state.width, state.height);
    }
    if (ui.window->poll_events()) {
        closed = true;
        return { request::GuiClosed {} };
    }
    // Taken before port_event below, which may make the editor write again.
    const auto writes = std::exchange(state.writes, {});
    for (const auto& [index, value] : writes) {
        if (index >= ports.size())
            continue;
        // Noting the value as sent stops the loop below from echoing it: 0.5 written to control
        // input 3 puts 0.5 in both the cell and `last_sent[3]`. A write to an output leaves its
        // cell alone, so the real value goes back to the editor if it differs.
        ui.last_sent[index] = Lv2Ui::Sent { true, value };
        if (ports[index].kind == PortKind::ControlIn)
            cells.controls[index].store(value, std::memory_order_relaxed);
    }
    if (ui.descriptor->port_event != nullptr) {
        for (const Lv2Port& port : ports) {
            if ((port.kind != PortKind::ControlIn && port.kind != PortKind::ControlOut) ||
                port.index >= cells.controls.size())
                continue;
            float value = cells.controls[port.index].load(std::memory_order_relaxed);
            Lv2Ui::Sent& sent = ui.last_sent[port.index];
            // Compares bits, not numbers: an unchanged NaN is not sent again on each poll, while a
            // change from 0.0 to -0.0 is sent.
            if (sent.sent && std::memcmp(&sent.value, &value, sizeof value) == 0)
                continue;
            sent = Lv2Ui::Sent { true, value };
            ui.descriptor->port_event(ui.handle, port.index, 4, 0, &value);
        }
    }
    std::vector<PluginRequest> requests;
    for (const PendingKey& key : ui.window->take_keys())
        requests.emplace_back(request::Key { key.keysym, key.modifiers });
    // Each write gives its own request in arrival order, even where the cell kept just the last:
    // 0.2 then 0.4 on one port gives two changes.
    for (const auto& [index, value] : writes)
        if (index < ports.size() && ports[index].kind == PortKind::ControlIn)
            requests.emplace_back(request::ParamChanged { index, static_cast<double>(value) });
    return requests;
}

void raise_lv2_ui(Lv2Ui& ui) {
    if (ui.window)
        ui.window->raise();
}

} // namespace orvella::plugins
