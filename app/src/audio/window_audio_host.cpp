#include "audio/window_audio_host.hpp"

#include "window_start.hpp"
#include "orvella/core/log.hpp"

#include <algorithm>

namespace orvella::app {

namespace {
// The window's own target: the warning reads as it did when the window
// opened its stream itself.
constexpr std::string_view k_log_target = "orvella";
}

WindowAudioHost::WindowAudioHost(std::unique_ptr<io::Backend> backend, ui::AudioPrefs prefs)
    : backend_(std::move(backend)), prefs_(std::move(prefs)) {
    refresh_devices();
}

// The stream calls into the document's engine: it stops first.
WindowAudioHost::~WindowAudioHost() { stream_.reset(); }

void WindowAudioHost::replace_processor(ui::Document& document) {
    document_ = &document;
    reopen();
}

void WindowAudioHost::open_stream(const ui::AudioPrefs& config) {
    prefs_ = config;
    reopen();
}

std::optional<ui::StreamInfo> WindowAudioHost::stream() const {
    if (!stream_)
        return std::nullopt;
    const auto& info = stream_->info();
    return ui::StreamInfo{ info.sample_rate, info.buffer_size, info.inputs, info.outputs };
}

std::optional<std::uint64_t> WindowAudioHost::dropouts() const {
    if (!stream_)
        return std::nullopt;
    return stream_->status().xruns.load(std::memory_order_relaxed);
}

ui::StreamFigures WindowAudioHost::stream_figures() const {
    if (!stream_)
        return {};
    const auto& status = stream_->status();
    return { status.sample_rate.load(std::memory_order_relaxed), status.frames.load(std::memory_order_relaxed),
             status.xruns.load(std::memory_order_relaxed) };
}

void WindowAudioHost::refresh_devices() {
    if (!backend_)
        return;
    device_generation_ = backend_->device_generation();
    auto listed = backend_->devices();
    if (!listed) {
        error_ = listed.error().message();
        return;
    }
    devices_ = std::move(*listed);
}

std::optional<ui::AudioHostChanges> WindowAudioHost::poll() {
    if (!backend_ || backend_->device_generation() == device_generation_)
        return std::nullopt;
    const std::vector<io::DeviceInfo> before = devices_;
    refresh_devices();
    const auto listed = [](const std::vector<io::DeviceInfo>& list, const std::string& id) {
        return std::any_of(list.begin(), list.end(), [&](const io::DeviceInfo& d) { return d.id == id; });
    };
    ui::AudioHostChanges changes;
    for (const auto& device : devices_)
        if (!listed(before, device.id))
            changes.connected.push_back(device.name);
    for (const auto& device : before)
        if (!listed(devices_, device.id))
            changes.disconnected.push_back(device.name);

    const bool broken = !stream_ || stream_->status().failed.load(std::memory_order_relaxed);
    const auto present = [&](const std::optional<std::string>& id) { return !id || listed(devices_, *id); };
    const bool configured_present = devices_.empty() ? !prefs_.input_device && !prefs_.output_device
                                                     : present(prefs_.input_device) && present(prefs_.output_device);
    // A device that went away leaves the stream failed; it is opened again
    // once a device comes back and the chosen ones are among those listed.
    if (broken && !changes.connected.empty() && configured_present && document_ != nullptr) {
        reopen();
        changes.restarted = stream_ != nullptr;
    }
    return changes;
}

void WindowAudioHost::reopen() {
    stream_.reset();
    if (!backend_ || document_ == nullptr)
        return;
    source_ = std::make_unique<DocumentCallbackSource>(*document_);
    StreamCallbackInputs inputs;
    inputs.pending = &pending_;
    inputs.engine_callback = [source = source_.get()](const io::StreamInfo& info) { return source->take(info); };
    inputs.tone = tone_;
    inputs.levels = &levels_;
    stream_source_ = std::make_unique<StreamCallbackSource>(std::move(inputs));
    auto opened = backend_->open(stream_config_from(prefs_), *stream_source_);
    if (!opened) {
        error_ = opened.error().message();
        log::warn(k_log_target, "cannot open the audio stream: " + *error_);
        return;
    }
    error_.reset();
    stream_ = std::move(*opened);
}

} // namespace orvella::app
