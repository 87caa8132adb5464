/*
 * Keeps one audio stream playing the current document while back-ends, devices and documents
 * change around it. Opening a stream makes a fresh pair of rings, one carrying new processors to
 * the audio thread and one bringing replaced ones back; a document change uses them to swap
 * processors without a gap, and falls back to a full reopen. The stored settings are what each
 * reopen asks for again. A stream is stopped before its ring ends, its back-end or the document it
 * plays may go. The queries read the stream's counters and report nothing, or zeros, when no
 * stream is open.
 */
#include "audio/window_audio_host.hpp"

#include "audio/play_render.hpp"
#include "window_start.hpp"
#include "orvella/core/log.hpp"
#include "orvella/io/diagnostics.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace orvella::app {

namespace {

constexpr std::string_view k_log_target = "orvella_ui::host";
/** How long a tab switch waits for the audio thread to take its processor
    before the stream is opened again instead. */
constexpr auto k_hand_over_limit = std::chrono::milliseconds(250);
/** Both rings hold at most one processor at a time; the second slot keeps
    a push from failing while the other end is mid-pop. */
constexpr std::size_t k_ring_capacity = 2;

bool listed(const std::vector<io::DeviceInfo>& list, const std::string& id) {
    return std::any_of(list.begin(), list.end(), [&](const io::DeviceInfo& d) { return d.id == id; });
}

} // namespace

BackendMaker BackendMaker::system() {
    return { [](io::BackendKind kind) { return io::Backend::create(kind); },
             [] { return io::open_default_backend(); } };
}

io::BackendResult<std::unique_ptr<io::Backend>> select_backend(std::optional<io::BackendKind> choice,
                                                               const BackendMaker& maker) {
    // A named back-end that cannot be made costs only a warning: its error goes to the log, and
    // the caller sees the result of the automatic choice alone.
    if (choice) {
        auto made = maker.create(*choice);
        if (made)
            return made;
        log::warn(k_log_target, fmt::format("{} unavailable ({}), falling back to auto-detection",
                                            io::display_name(*choice), made.error().message()));
    }
    return maker.automatic();
}

ProcessorFactory window_processor_factory() {
    return [](ui::Document& document, const io::StreamInfo& info) -> BlockProcessor {
        return build_document_processor(document, info);
    };
}

WindowAudioHost::WindowAudioHost(ProcessorFactory factory, ui::Document* played, BackendMaker maker)
    : factory_(std::move(factory)), maker_(std::move(maker)), document_(played) {
    // The default period and channel counts go into the settings at once, so a change of back-end
    // before the first open_stream call still has values to keep.
    const io::StreamConfig defaults = stream_config_from({});
    prefs_.buffer_size = defaults.buffer_size;
    prefs_.inputs = defaults.inputs;
    prefs_.outputs = defaults.outputs;
}

// The stream calls into the document's engine: it stops first, and only
// then go the rings, which free what is left in them here.
WindowAudioHost::~WindowAudioHost() {
    stream_.reset();
    to_audio_.reset();
    from_audio_.reset();
}

bool WindowAudioHost::select_backend(std::optional<io::BackendKind> kind) {
    // The stream is dropped while the back-end that opened it still exists; take_backend replaces
    // that back-end.
    stop_stream();
    // The qualifier is needed: inside the class the plain name finds the member, which hides the
    // free function. The result is true after a fallback too, so it does not tell that `kind`
    // itself was made.
    take_backend(app::select_backend(kind, maker_));
    return backend_ != nullptr;
}

bool WindowAudioHost::use_backend(std::unique_ptr<io::Backend> backend) {
    stop_stream();
    if (backend)
        take_backend(std::move(backend));
    else
        take_backend(fail(io::BackendError::no_backend()));
    return backend_ != nullptr;
}

// The common end of both ways to choose a back-end. A failure also empties the device list, so no
// devices of the former back-end stay on show. Success leaves an earlier error in place; only a
// stream that opens clears it.
void WindowAudioHost::take_backend(io::BackendResult<std::unique_ptr<io::Backend>> made) {
    if (!made) {
        backend_.reset();
        devices_.clear();
        error_ = made.error().message();
        return;
    }
    backend_ = std::move(*made);
    refresh_device_info();
}

void WindowAudioHost::change_device(std::optional<io::BackendKind> kind) {
    // Works on a copy, so that prefs_ keeps the former settings when no back-end is found. The
    // device ids came from the former back-end's list and may mean nothing to the next one, so
    // both are dropped.
    ui::AudioPrefs config = prefs_;
    config.input_device.reset();
    config.output_device.reset();
    if (kind)
        config.backend = std::string(io::display_name(*kind));
    else
        config.backend.reset();
    if (select_backend(kind))
        open_stream(config);
}

void WindowAudioHost::change_device(std::uint8_t backend) {
    // The bound is exclusive: with three back-ends listed, 2 is the last index that acts. Wrapping
    // the kind in an optional selects the other overload.
    if (backend < io::LINUX_BACKENDS.size())
        change_device(std::optional(io::LINUX_BACKENDS[backend]));
}

std::vector<std::string> WindowAudioHost::backends() const {
    std::vector<std::string> names;
    for (const io::BackendKind kind : io::LINUX_BACKENDS)
        names.emplace_back(io::display_name(kind));
    return names;
}

void WindowAudioHost::stop_stream() {
    if (!stream_) {
        to_audio_.reset();
        from_audio_.reset();
        return;
    }
    // The stream goes before the ring ends: once it has stopped, whatever
    // its callback still held or sent back is freed here with the rings,
    // not on the audio thread.
    stream_.reset();
    to_audio_.reset();
    from_audio_.reset();
    log::info(k_log_target, "audio stream stopped");
}

void WindowAudioHost::open_stream(const ui::AudioPrefs& config) {
    // `config` may be prefs_ itself, as in the reopen calls, so nothing ahead of the assignment
    // below may alter prefs_.
    stop_stream();
    const io::StreamConfig request = stream_config_from(config);
    log::info(k_log_target, "opening the audio stream config=" + io::debug_text(request));
    prefs_ = config;
    if (!backend_)
        return;

    // Each ring is split between the two sides: the host keeps to_audio and from_audio, and the
    // builder gets from_host and to_host for the stream's callback. New rings for each stream keep
    // processors left over from the last one out of this one.
    auto [to_audio, from_host] = engine::make_ring<BlockProcessor>(k_ring_capacity);
    auto [to_host, from_audio] = engine::make_ring<BlockProcessor>(k_ring_capacity);
    HostStreamBuilder builder([this](const io::StreamInfo& info) { return build(info); }, std::move(from_host),
                              std::move(to_host), test_tone_);
    auto opened = backend_->open(request, builder);

    // Taken before the result is checked, so meters that were made are kept even if the open
    // failed. If there are none, the earlier ones stay.
    if (const auto& made = builder.meters())
        meters_ = *made;
    if (!opened) {
        log::warn(k_log_target, "cannot open audio stream: " + opened.error().message());
        error_ = opened.error().message();
        return;
    }
    log::info(k_log_target, "audio stream started info=" + io::debug_text((*opened)->info()));
    stream_ = std::move(*opened);
    // The host's ends are stored only once the stream is open. On the failure path above they are
    // locals and go when the function returns, leaving both members empty.
    to_audio_.emplace(std::move(to_audio));
    from_audio_.emplace(std::move(from_audio));
    error_.reset();
}

// Reached both from the builder while a stream opens and from replace_processor for a running one,
// so both ways play whatever document_ names at that moment.
BlockProcessor WindowAudioHost::build(const io::StreamInfo& info) {
    if (document_ == nullptr || !factory_)
        return nullptr;
    return factory_(*document_, info);
}

void WindowAudioHost::replace_processor(ui::Document& document) {
    // Set before anything else, because build reads document_, also when open_stream calls it
    // through the builder.
    document_ = &document;
    if (!stream_ || stream_->status().failed.load(std::memory_order_relaxed) || !to_audio_) {
        open_stream(prefs_);
        return;
    }
    // The new processor is built for the rate and period the stream already runs at, since the
    // device is not asked again.
    const io::StreamInfo info = stream_->info();
    if (!to_audio_->push(build(info))) {
        reopen_after_failed_hand_over();
        return;
    }
    // Blocks the interface thread until the old processor comes back, looking about once a
    // millisecond. The steady clock keeps a change of the system time from stretching or cutting
    // the wait.
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < k_hand_over_limit) {
        if (auto replaced = from_audio_->pop()) {
            // Frees the old processor on this thread. The reopen below frees it as well, by
            // stopping the stream, so on either way out it is gone before the caller continues.
            replaced->reset();
            log::info(k_log_target, "audio processor replaced, the stream kept open");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    reopen_after_failed_hand_over();
}

// A processor that was pushed but not taken is freed with the old rings; open_stream then has a
// new one built for whatever format the new stream gets.
void WindowAudioHost::reopen_after_failed_hand_over() {
    log::warn(k_log_target, "the audio thread did not take the new processor: reopening the stream");
    open_stream(prefs_);
}

std::optional<ui::StreamInfo> WindowAudioHost::stream() const {
    if (!stream_)
        return std::nullopt;
    const auto& info = stream_->info();
    return ui::StreamInfo{ info.sample_rate, info.buffer_size, info.inputs, info.outputs,
                           std::string(io::display_name(info.backend)), info.device, info.capture_device,
                           info.playback_device };
}

std::optional<std::uint64_t> WindowAudioHost::dropouts() const {
    if (!stream_)
        return std::nullopt;
    // A stream without dropouts gives 0, which stays distinct from the empty result for no stream.
    return stream_->status().xruns.load(std::memory_order_relaxed);
}

std::optional<ui::StreamHealth> WindowAudioHost::stream_status() const {
    if (!stream_)
        return std::nullopt;
    const auto& status = stream_->status();
    // Every counter is loaded on its own with relaxed order, so the figures may come from slightly
    // different moments and should not be checked against each other.
    return ui::StreamHealth{ status.xruns.load(std::memory_order_relaxed),
                             status.load_value(),
                             status.failed.load(std::memory_order_relaxed),
                             status.alloc_violations.load(std::memory_order_relaxed),
                             status.frames.load(std::memory_order_relaxed),
                             status.sample_rate.load(std::memory_order_relaxed),
                             status.panicked.load(std::memory_order_relaxed),
                             status.late_media_frames.load(std::memory_order_relaxed),
                             status.realtime_refusal(),
                             status.realtime_priority() };
}

float WindowAudioHost::take_load_peak() { return stream_ ? stream_->status().take_load_peak() : 0.0f; }

std::vector<ui::AudioDevice> WindowAudioHost::devices() const {
    std::vector<ui::AudioDevice> list;
    list.reserve(devices_.size());
    for (const auto& d : devices_)
        list.push_back({ d.id, d.name, d.inputs, d.outputs, d.default_input, d.default_output });
    return list;
}

std::optional<std::string> WindowAudioHost::backend() const {
    if (!backend_)
        return std::nullopt;
    // Names the back-end in use, which after a fallback differs from the one stored in
    // prefs_.backend.
    return std::string(io::display_name(backend_->kind()));
}

std::vector<ui::SystemCheck> WindowAudioHost::system_checks() {
    std::vector<ui::SystemCheck> checks;
    // The real-time line tells what the running stream's audio thread got.
    for (io::AudioCheck& check : io::diagnose_audio_system({}, stream_ ? &stream_->status() : nullptr))
        checks.push_back({ std::move(check.name), static_cast<ui::CheckStatus>(check.status), std::move(check.message),
                           std::move(check.hint) });
    return checks;
}

ui::StreamFigures WindowAudioHost::stream_figures() const {
    if (!stream_)
        return {};
    const auto& status = stream_->status();
    return { status.sample_rate.load(std::memory_order_relaxed), status.frames.load(std::memory_order_relaxed),
             status.xruns.load(std::memory_order_relaxed) };
}

void WindowAudioHost::refresh_device_info() {
    if (!backend_)
        return;
    // The generation is read before the listing: a device that changes in between moves it again,
    // and the next poll notices. Read afterwards, that change could be missed.
    device_generation_ = backend_->device_generation();
    auto listed = backend_->devices();
    if (!listed) {
        error_ = listed.error().message();
        return;
    }
    devices_ = std::move(*listed);
}

std::optional<ui::AudioHostChanges> WindowAudioHost::poll() {
    const std::uint64_t generation = backend_ ? backend_->device_generation() : 0;
    if (generation == device_generation_)
        return std::nullopt;
    // Copied because the refresh overwrites devices_. With A and B before and B and C after, C is
    // reported as connected and A as disconnected. A failed refresh leaves both lists equal, so
    // neither is reported.
    const std::vector<io::DeviceInfo> before = devices_;
    refresh_device_info();
    ui::AudioHostChanges changes;
    for (const auto& device : devices_)
        if (!listed(before, device.id))
            changes.connected.push_back(device.name);
    for (const auto& device : before)
        if (!listed(devices_, device.id))
            changes.disconnected.push_back(device.name);

    const bool broken = !stream_ || stream_->status().failed.load(std::memory_order_relaxed);
    // A device that was not chosen counts as present, since the default one will do.
    const auto present = [&](const std::optional<std::string>& id) { return !id || listed(devices_, *id); };
    const bool configured_present = devices_.empty() ? !prefs_.input_device && !prefs_.output_device
                                                     : present(prefs_.input_device) && present(prefs_.output_device);
    // A device that went away leaves the stream failed; it is opened again
    // once a device comes back and the chosen ones are among those listed.
    if (broken && !changes.connected.empty() && configured_present) {
        open_stream(prefs_);
        // Reports whether the reopen worked: open_stream leaves stream_ empty when it fails.
        changes.restarted = stream_ != nullptr;
    }
    return changes;
}

} // namespace orvella::app
