#include "orvella/app/window_audio_host.hpp"

#include "orvella/app/window_start.hpp"
#include "orvella/core/log.hpp"

namespace orvella::app {

namespace {
// The window's own target: the warning reads as it did when the window
// opened its stream itself.
constexpr std::string_view k_log_target = "orvella";
}

WindowAudioHost::WindowAudioHost(std::unique_ptr<io::Backend> backend, ui::AudioPrefs prefs)
    : backend_(std::move(backend)), prefs_(std::move(prefs)) {}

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

void WindowAudioHost::reopen() {
    stream_.reset();
    if (!backend_ || document_ == nullptr)
        return;
    source_ = std::make_unique<DocumentCallbackSource>(*document_);
    auto opened = backend_->open(stream_config_from(prefs_), *source_);
    if (!opened) {
        error_ = opened.error().message();
        log::warn(k_log_target, "cannot open the audio stream: " + *error_);
        return;
    }
    error_.reset();
    stream_ = std::move(*opened);
}

} // namespace orvella::app
