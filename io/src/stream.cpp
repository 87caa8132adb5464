/*
 * Formats stream configurations, infos and statuses as one-line text, and passes the outcome of
 * the realtime request between threads. The writer fills a plain field first and then publishes it
 * by changing the atomic state from Unknown to Granted or Refused. Readers touch that field only
 * after they have seen the matching state, so no lock is needed.
 */
#include "orvella/io/stream.hpp"

#include "debug_text.hpp"

namespace orvella::io {

using detail::boolean;

std::string debug_text(const StreamConfig& c) {
    return "StreamConfig { input_device: " + detail::optional_text(c.input_device) +
           ", output_device: " + detail::optional_text(c.output_device) +
           ", sample_rate: " + detail::optional_number(c.sample_rate) +
           ", buffer_size: " + std::to_string(c.buffer_size) +
           ", inputs: " + std::to_string(c.inputs) + ", outputs: " + std::to_string(c.outputs) +
           " }";
}

std::string debug_text(const StreamInfo& i) {
    return "StreamInfo { backend: " + std::string(debug_name(i.backend)) +
           ", device: " + quoted_text(i.device) +
           ", sample_rate: " + std::to_string(i.sample_rate) +
           ", buffer_size: " + std::to_string(i.buffer_size) +
           ", inputs: " + std::to_string(i.inputs) + ", outputs: " + std::to_string(i.outputs) +
           " }";
}

std::string device_label(const std::optional<std::string>& capture, const std::optional<std::string>& playback) {
    return "in: " + capture.value_or("none") + ", out: " + playback.value_or("none");
}

// Keeps the label and the two names in step. The label has to be built first, because the moves
// below leave the strings unspecified: no capture and playback "hw" give "in: none, out: hw".
void set_devices(StreamInfo& info, std::optional<std::string> capture, std::optional<std::string> playback) {
    info.device = device_label(capture, playback);
    info.capture_device = std::move(capture);
    info.playback_device = std::move(playback);
}

// The first outcome stands, and a later grant or refusal changes nothing. Check and store are
// separate steps, so the two setters must not run at the same time.
void StreamStatus::grant_realtime(int priority) noexcept {
    if (realtime.load(std::memory_order_relaxed) != RealtimeState::Unknown)
        return;
    priority_ = priority;
    // Release: a reader that sees Granted also sees the priority.
    realtime.store(RealtimeState::Granted, std::memory_order_release);
}

void StreamStatus::refuse_realtime(std::string why) {
    if (realtime.load(std::memory_order_relaxed) != RealtimeState::Unknown)
        return;
    refusal_ = std::move(why);
    // Release: a reader that sees Refused also sees the text.
    realtime.store(RealtimeState::Refused, std::memory_order_release);
}

std::optional<std::string> StreamStatus::realtime_refusal() const {
    // Acquire pairs with the release store in refuse_realtime; the text is not written again after
    // that, so copying it here is no race.
    if (realtime.load(std::memory_order_acquire) != RealtimeState::Refused)
        return std::nullopt;
    return refusal_;
}

std::optional<int> StreamStatus::realtime_priority() const noexcept {
    if (realtime.load(std::memory_order_acquire) != RealtimeState::Granted)
        return std::nullopt;
    return priority_;
}

std::string debug_text(const StreamStatus& s) {
    // Relaxed is enough for a printout, though the values may stem from slightly different
    // moments.
    constexpr auto r = std::memory_order_relaxed;
    std::string out = "StreamStatus { cycles: " + std::to_string(s.cycles.load(r));
    out += ", xruns: " + std::to_string(s.xruns.load(r));
    out += ", alloc_violations: " + std::to_string(s.alloc_violations.load(r));
    out += ", panicked: ";
    out += boolean(s.panicked.load(r));
    out += ", failed: ";
    out += boolean(s.failed.load(r));
    out += ", frames: " + std::to_string(s.frames.load(r));
    out += ", sample_rate: " + std::to_string(s.sample_rate.load(r));
    out += ", load: " + std::to_string(s.load.load(r));
    out += ", load_peak: " + std::to_string(s.load_peak.load(r));
    out += " }";
    return out;
}

} // namespace orvella::io
