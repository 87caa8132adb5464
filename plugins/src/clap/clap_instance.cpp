/*
 * Drives one CLAP plug-in from the main thread: loading, activation, parameters, state, editor
 * window and polling. The ClapPlugin handle is shared with the processor that activate returns,
 * and its use count tells whether that processor is still alive; deactivate, activate and the
 * destructor all decide by it. Plug-in callbacks only leave records in the host state, so poll
 * must be called regularly to run timers and descriptors and to turn those records into requests.
 * Optional extensions and function pointers are checked for null before use, with a fallback
 * result.
 */
#include "orvella/plugins/clap_host.hpp"

#include "clap/clap_plugin.hpp"
#include "clap/clap_processor.hpp"

#include "orvella/core/log.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

namespace orvella::plugins {

namespace {

struct OutputBytes {
    std::vector<std::uint8_t> bytes;
};

// Stream callback for save_state: appends to the OutputBytes behind ctx and accepts the whole
// block each time. The size is checked because the result is signed and -1 means failure.
std::int64_t write_bytes(const clap_ostream* stream, const void* buffer, std::uint64_t size) {
    auto* out = static_cast<OutputBytes*>(stream->ctx);
    if (buffer == nullptr || size > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return -1;
    const auto* first = static_cast<const std::uint8_t*>(buffer);
    out->bytes.insert(out->bytes.end(), first, first + size);
    return static_cast<std::int64_t>(size);
}

// Read cursor over bytes owned by the caller of load_state. position never passes data.size(),
// which keeps the subtraction in read_bytes from wrapping.
struct InputBytes {
    std::span<const std::uint8_t> data;
    std::size_t position = 0;
};

// Hands out at most what is left: with 10 bytes and position 8, a request for 4 returns 2, and the
// next returns 0, which marks the end of the stream.
std::int64_t read_bytes(const clap_istream* stream, void* buffer, std::uint64_t size) {
    auto* in = static_cast<InputBytes*>(stream->ctx);
    const std::size_t count = static_cast<std::size_t>(
        std::min<std::uint64_t>(size, in->data.size() - in->position));
    if (count > 0 && buffer != nullptr)
        std::memcpy(buffer, in->data.data() + in->position, count);
    in->position += count;
    return static_cast<std::int64_t>(count);
}

} // namespace

// Builds the handle step by step, and any failure returns an error with the handle dropped. The
// host state must exist before create_plugin, since the plug-in receives a pointer into it and may
// call back during creation or init.
Result<std::unique_ptr<ClapInstance>> ClapInstance::load(const PluginDescriptor& descriptor) {
    auto library = open_clap_library(descriptor.path);
    if (!library)
        return fail(library.error().message);

    auto handle = std::make_shared<ClapPlugin>();
    handle->library = std::move(*library);
    handle->host = std::make_unique<ClapHostState>();

    // The id is passed on as a C string, which would end at the first nul: "ab\0c" would silently
    // look up "ab". Such an id is refused with the position, here 2.
    if (auto zero = descriptor.id.find('\0'); zero != std::string::npos)
        return fail("nul byte found in provided data at position: " + std::to_string(zero));

    const auto* factory =
        static_cast<const clap_plugin_factory*>(handle->library->entry->get_factory != nullptr
                                                    ? handle->library->entry->get_factory(CLAP_PLUGIN_FACTORY_ID)
                                                    : nullptr);
    if (factory == nullptr)
        return fail("No plugin factory was provided");
    if (factory->create_plugin == nullptr)
        return fail("Plugin Factory's create_plugin function is null");
    const clap_plugin* plugin = factory->create_plugin(factory, &handle->host->host, descriptor.id.c_str());
    if (plugin == nullptr)
        return fail("Specified plugin was not found");
    // A missing init counts as success. After a failed init the plug-in is destroyed right here,
    // because the handle does not know about it yet.
    if (plugin->init != nullptr && !plugin->init(plugin)) {
        if (plugin->destroy != nullptr)
            plugin->destroy(plugin);
        return fail("Could not instantiate");
    }
    handle->plugin = plugin;
    return std::unique_ptr<ClapInstance>(new ClapInstance(descriptor, std::move(handle)));
}

ClapInstance::ClapInstance(PluginDescriptor plugin, std::shared_ptr<ClapPlugin> handle)
    : plugin_(std::move(plugin)), handle_(std::move(handle)) {}

ClapInstance::~ClapInstance() {
    // The editor must go first: closing it reaches the plug-in through handle_, which may be moved
    // away below.
    if (gui_open_)
        close_gui();
    // A processor still alive may be called by the audio thread at any
    // moment: the plug-in must then outlive it, so it is left created for
    // the rest of the process rather than destroyed under it.
    if (handle_.use_count() > 1) {
        // Kept reachable for good, never destroyed, not even at exit.
        static std::mutex kept_mutex;
        static auto* kept = new std::vector<std::shared_ptr<ClapPlugin>>;
        std::lock_guard lock(kept_mutex);
        kept->push_back(std::move(handle_));
    }
}

std::string ClapInstance::debug_description() const {
    return "ClapInstance { plugin: " + plugin_.key() + ", .. }";
}

// Returns a processor that shares the handle. Until it is released and deactivate has succeeded, a
// further call fails.
Result<std::unique_ptr<PluginProcessor>> ClapInstance::activate(std::uint32_t sample_rate, std::size_t max_frames) {
    const ClapPorts ports = clap_audio_ports(*handle_);
    const clap_plugin* plugin = handle_->plugin;

    // Finds the first input port that is not the main one, treats it as the sidechain and passes
    // sidechain_active_ to the plug-in; the break leaves further ports alone. With the main port
    // at 0, that is port 1.
    for (std::size_t p = 0; p < ports.inputs.channels.size(); ++p) {
        if (p == ports.inputs.main)
            continue;
        // The port is switched only while the plug-in is inactive, so this has to come before
        // plugin->activate below.
        if (!handle_->active.load()) {
            const auto* ext = static_cast<const clap_plugin_audio_ports_activation*>(
                handle_->extension(CLAP_EXT_AUDIO_PORTS_ACTIVATION));
            if (ext != nullptr && ext->set_active != nullptr)
                (void)ext->set_active(plugin, true, static_cast<std::uint32_t>(p), sidechain_active_, 32);
        }
        break;
    }

    max_frames = std::max<std::size_t>(max_frames, 1);
    // Either sign is enough: a second owner of the handle is a processor still alive, and active
    // stays set after that processor is gone until deactivate runs.
    if (handle_.use_count() > 1 || handle_->active.load())
        return fail("Plugin was already activated");
    if (plugin->activate == nullptr)
        return fail("Plugin's activate function is null");
    // Set before the call and taken back if the plug-in refuses, so a failed activation can be
    // tried again.
    handle_->active.store(true);
    const auto frames = static_cast<std::uint32_t>(
        std::min<std::size_t>(max_frames, std::numeric_limits<std::uint32_t>::max()));
    if (!plugin->activate(plugin, static_cast<double>(sample_rate), 1, frames)) {
        handle_->active.store(false);
        return fail("Unable to activate");
    }
    return std::unique_ptr<PluginProcessor>(std::make_unique<ClapProcessor>(handle_, ports, frames));
}

// Returns true if the plug-in is inactive afterwards, including when it already was. It returns
// false, changing nothing, while a processor still holds the handle, so the caller must release
// the processor first.
bool ClapInstance::deactivate() {
    if (!handle_->active.load())
        return true;
    if (handle_.use_count() > 1)
        return false;
    const clap_plugin* plugin = handle_->plugin;
    // CLAP wants processing stopped before deactivation, so a plug-in left processing is stopped
    // here first.
    if (handle_->processing.load()) {
        if (plugin->stop_processing != nullptr)
            plugin->stop_processing(plugin);
        handle_->processing.store(false);
    }
    if (plugin->deactivate != nullptr)
        plugin->deactivate(plugin);
    handle_->active.store(false);
    return true;
}

// A plug-in without the params extension, or without count, gives an empty list.
std::vector<ParamDesc> ClapInstance::params() {
    std::vector<ParamDesc> list;
    const auto* ext = static_cast<const clap_plugin_params*>(handle_->extension(CLAP_EXT_PARAMS));
    if (ext == nullptr || ext->get_info == nullptr)
        return list;
    const std::uint32_t count = ext->count != nullptr ? ext->count(handle_->plugin) : 0;
    for (std::uint32_t index = 0; index < count; ++index) {
        clap_param_info info {};
        // Entries that cannot be read or carry the invalid id are skipped, so a position in the
        // result can differ from the plug-in's own index; parameters are to be addressed by id.
        if (!ext->get_info(handle_->plugin, index, &info) || info.id == CLAP_INVALID_ID)
            continue;
        ParamDesc desc;
        desc.id = info.id;
        desc.name = clap_text(info.name, sizeof info.name);
        desc.module = clap_text(info.module, sizeof info.module);
        desc.min = info.min_value;
        desc.max = info.max_value;
        desc.default_value = info.default_value;
        desc.stepped = (info.flags & CLAP_PARAM_IS_STEPPED) != 0;
        desc.hidden = (info.flags & CLAP_PARAM_IS_HIDDEN) != 0;
        desc.read_only = (info.flags & CLAP_PARAM_IS_READONLY) != 0;
        list.push_back(std::move(desc));
    }
    return list;
}

std::optional<double> ClapInstance::param_value(std::uint32_t id) {
    const auto* ext = static_cast<const clap_plugin_params*>(handle_->extension(CLAP_EXT_PARAMS));
    if (id == CLAP_INVALID_ID || ext == nullptr || ext->get_value == nullptr)
        return std::nullopt;
    double value = 0.0;
    if (!ext->get_value(handle_->plugin, id, &value))
        return std::nullopt;
    return value;
}

std::optional<std::string> ClapInstance::value_text(std::uint32_t id, double value) {
    const auto* ext = static_cast<const clap_plugin_params*>(handle_->extension(CLAP_EXT_PARAMS));
    if (id == CLAP_INVALID_ID || ext == nullptr || ext->value_to_text == nullptr)
        return std::nullopt;
    // Zero-filled, and its size is given both to the plug-in and to clap_text, so the text is
    // bounded by 128 bytes.
    char buffer[128] = {};
    if (!ext->value_to_text(handle_->plugin, id, value, buffer, sizeof buffer))
        return std::nullopt;
    return clap_text(buffer, sizeof buffer);
}

void ClapInstance::set_param(std::uint32_t, double) {
    // Parameter changes reach a CLAP plug-in only through the processor's
    // event list.
}

std::uint32_t ClapInstance::latency() {
    const auto* ext = static_cast<const clap_plugin_latency*>(handle_->extension(CLAP_EXT_LATENCY));
    return ext != nullptr && ext->get != nullptr ? ext->get(handle_->plugin) : 0;
}

// nullopt means the plug-in has no save function or reported failure; a successful save that wrote
// nothing gives an empty vector instead.
std::optional<std::vector<std::uint8_t>> ClapInstance::save_state() {
    const auto* ext = static_cast<const clap_plugin_state*>(handle_->extension(CLAP_EXT_STATE));
    if (ext == nullptr || ext->save == nullptr)
        return std::nullopt;
    OutputBytes out;
    const clap_ostream stream { &out, write_bytes };
    if (!ext->save(handle_->plugin, &stream))
        return std::nullopt;
    return std::move(out.bytes);
}

// The stream and its cursor live on this stack frame, so they are valid only during the load call.
// The result is the plug-in's own verdict.
bool ClapInstance::load_state(std::span<const std::uint8_t> state) {
    const auto* ext = static_cast<const clap_plugin_state*>(handle_->extension(CLAP_EXT_STATE));
    if (ext == nullptr || ext->load == nullptr)
        return false;
    InputBytes in { state, 0 };
    const clap_istream stream { &in, read_bytes };
    return ext->load(handle_->plugin, &stream);
}

// One round of main-thread work. The shared flags are cleared as they are read, so each is acted
// on once, and one set again during the callbacks below is kept for the next round.
std::vector<PluginRequest> ClapInstance::poll() {
    ClapHostShared& shared = handle_->host->shared;
    const bool callback = shared.callback_requested.exchange(false);
    const bool restart = shared.restart_requested.exchange(false);
    const bool gui_closed = shared.gui_closed.exchange(false);
    const clap_plugin* plugin = handle_->plugin;
    if (callback && plugin->on_main_thread != nullptr)
        plugin->on_main_thread(plugin);
    run_clap_timers(*handle_);
    run_clap_fds(*handle_);

    // Taken after on_main_thread, the timers and the descriptors have run, so notices they queue
    // are returned in this same round.
    std::vector<PluginRequest> requests = std::exchange(handle_->host->main_thread.pending, {});
    if (restart) {
        log::debug("orvella_plugins::clap", "CLAP plugin: asked for a restart plugin=" + plugin_.name);
        // A port rescan may already have queued a Restart; the caller gets just one.
        if (std::none_of(requests.begin(), requests.end(),
                         [](const PluginRequest& r) { return std::holds_alternative<request::Restart>(r); }))
            requests.emplace_back(request::Restart {});
    }
    // Zero means no request. For 800 by 600 the high half gives 800 and the low half 600. The
    // value is cleared even without a window_, so a request made while a floating editor is open
    // is dropped.
    const std::uint64_t size = shared.requested_size.exchange(0);
    bool closed = false;
    if (window_) {
        if (size != 0)
            window_->resize(static_cast<std::uint32_t>(size >> 32), static_cast<std::uint32_t>(size & 0xFFFFFFFFu));
        closed = window_->poll_events();
        // Keys are taken before the closing step, since close_editor discards window_ along with
        // whatever it still holds.
        for (const PendingKey& key : window_->take_keys())
            requests.emplace_back(request::Key { key.keysym, key.modifiers });
    }
    // The plug-in's closed callback and the window's own close can both arrive in one round;
    // gui_open_ makes them a single GuiClosed, and none follows if the editor was already closed.
    if ((gui_closed || closed) && gui_open_) {
        close_editor();
        requests.emplace_back(request::GuiClosed {});
    }
    return requests;
}

// Remembers a positive answer and skips the question from then on. A negative one leaves the state
// Unprobed, so the plug-in is asked again next time.
bool ClapInstance::has_gui() {
    if (gui_config_ != GuiConfig::Unprobed)
        return true;
    const auto* gui = static_cast<const clap_plugin_gui*>(handle_->extension(CLAP_EXT_GUI));
    if (gui == nullptr || gui->is_api_supported == nullptr)
        return false;
    if (gui->is_api_supported(handle_->plugin, CLAP_WINDOW_API_X11, true))
        gui_config_ = GuiConfig::FloatingX11;
    else if (gui->is_api_supported(handle_->plugin, CLAP_WINDOW_API_X11, false))
        gui_config_ = GuiConfig::EmbeddedX11;
    return gui_config_ != GuiConfig::Unprobed;
}

// Does nothing and succeeds if the editor is already open. A floating editor is preferred;
// otherwise the plug-in is embedded in a PluginWindow made here. gui_open_ is set only once show
// has succeeded.
Status<> ClapInstance::open_gui(const std::string& title) {
    if (gui_open_)
        return k_ok;
    const clap_plugin* plugin = handle_->plugin;
    const auto* gui = static_cast<const clap_plugin_gui*>(handle_->extension(CLAP_EXT_GUI));
    if (gui == nullptr || gui->is_api_supported == nullptr)
        return fail("this plugin has no window for this system");
    const bool floating = gui->is_api_supported(plugin, CLAP_WINDOW_API_X11, true);
    if (!floating && !gui->is_api_supported(plugin, CLAP_WINDOW_API_X11, false))
        return fail("this plugin has no window for this system");
    gui = static_cast<const clap_plugin_gui*>(handle_->extension(CLAP_EXT_GUI));
    if (gui == nullptr)
        return fail("this plugin has no window");
    if (gui->create == nullptr || !gui->create(plugin, CLAP_WINDOW_API_X11, floating))
        return fail("cannot create the window: CreateError");
    // Once create has succeeded, each failing path must call this, or the plug-in would be left
    // with a GUI that nobody closes.
    auto destroy = [&] {
        if (gui->destroy != nullptr)
            gui->destroy(plugin);
    };

    if (floating) {
        // A title with a nul inside is not suggested, as the C string would be cut short there.
        if (title.find('\0') == std::string::npos && gui->suggest_title != nullptr)
            gui->suggest_title(plugin, title.c_str());
        if (const std::uint64_t host = host_window_id(); host != 0 && gui->set_transient != nullptr) {
            clap_window parent {};
            parent.api = CLAP_WINDOW_API_X11;
            parent.x11 = static_cast<unsigned long>(host);
            (void)gui->set_transient(plugin, &parent);
        }
    } else {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        // The window must exist before set_parent, so its size is asked for first; a plug-in that
        // gives none gets 640 by 480.
        if (gui->get_size == nullptr || !gui->get_size(plugin, &width, &height)) {
            width = 640;
            height = 480;
        }
        auto opened = PluginWindow::open(title, width, height);
        if (!opened) {
            destroy();
            return fail(opened.error().message);
        }
        clap_window parent {};
        parent.api = CLAP_WINDOW_API_X11;
        parent.x11 = opened->window();
        // On failure the plug-in's GUI is destroyed while its parent window still exists; opened
        // closes only on return.
        if (gui->set_parent == nullptr || !gui->set_parent(plugin, &parent)) {
            destroy();
            return fail("cannot embed the window: SetParentError");
        }
        window_.reset();
        window_.emplace(std::move(*opened));
    }

    // A missing show function is treated like a refusal and ends in ShowError.
    if (gui->show != nullptr && gui->show(plugin)) {
        gui_open_ = true;
        return k_ok;
    }
    destroy();
    window_.reset();
    return fail("cannot show the window: ShowError");
}

// Plug-in GUI first, window second: an embedded editor lives inside window_, so the parent has to
// outlast it. It does not check gui_open_; the callers do.
void ClapInstance::close_editor() {
    const auto* gui = static_cast<const clap_plugin_gui*>(handle_->extension(CLAP_EXT_GUI));
    if (gui != nullptr) {
        if (gui->hide != nullptr)
            gui->hide(handle_->plugin);
        if (gui->destroy != nullptr)
            gui->destroy(handle_->plugin);
    }
    window_.reset();
    gui_open_ = false;
}

void ClapInstance::close_gui() {
    if (gui_open_)
        close_editor();
}

// Only an embedded editor has a window_, so this does nothing for a floating one.
void ClapInstance::raise_gui() {
    if (window_)
        window_->raise();
}

// Counts input ports afresh on each call; anything beyond one is taken as a sidechain.
bool ClapInstance::has_sidechain() { return clap_audio_ports(*handle_).inputs.channels.size() > 1; }

} // namespace orvella::plugins
