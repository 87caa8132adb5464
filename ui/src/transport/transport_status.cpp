/*
 * Works out what the transport bar shows about the audio stream: monitoring latency, dropouts and
 * the recording time left on the disk. The free functions do the arithmetic and keep no state. The
 * keeper refreshes the stream figures and the play's dropout count on each update, but measures
 * the rest at intervals, and just while a track is armed or a recording runs. Once neither holds,
 * it drops its baseline, so the next arming counts from zero.
 */
#include "orvella/ui/transport/transport_status.hpp"

#include <orvella/core/numeric.hpp>

#include <algorithm>
#include <system_error>

namespace orvella::ui {

std::optional<std::uintmax_t> free_bytes_for(const std::filesystem::path& folder) {
    std::filesystem::path at = folder.empty() ? std::filesystem::path(".") : folder;
    std::error_code ec;
    // The recordings folder is made by the first take: until then the
    // nearest folder that exists stands for its file system.
    while (!std::filesystem::exists(at, ec)) {
        // A root is its own parent, which ends the climb there; a relative path ends it when no
        // parent is left.
        if (!at.has_parent_path() || at.parent_path() == at)
            return std::nullopt;
        at = at.parent_path();
    }
    const std::filesystem::space_info space = std::filesystem::space(at, ec);
    if (ec || space.available == static_cast<std::uintmax_t>(-1))
        return std::nullopt;
    return space.available;
}

std::uint32_t live_chain_latency(ChainOwner owner, const std::vector<Insert>& inserts,
                                 const std::function<std::uint32_t(ChainOwner, const Insert&)>& latency) {
    if (!latency)
        return 0;
    std::uint32_t sum = 0;
    for_each_insert(inserts, [&](const Insert& insert) {
        if (!insert.bypass)
            sum = saturating_add_u32(sum, latency(owner, insert));
    });
    return sum;
}

float monitoring_latency_ms(const StatusInputs& in) {
    if (in.project == nullptr)
        return 0.0f;
    std::uint32_t slowest = 0;
    for (const Shared<Track>& shared : in.project->tracks) {
        const Track& track = shared.get();
        if (track.kind != TrackKind::Audio || !(track.armed || track.monitor == MonitorMode::Input))
            continue;
        // Tracks run side by side, so the slowest chain sets the delay: chains of 64 and 256
        // frames count as 256, with the master chain added on top.
        slowest = std::max(slowest, live_chain_latency(ChainOwner::track(track.id), track.inserts, in.insert_latency));
    }
    const std::uint32_t chains = saturating_add_u32(
        slowest, live_chain_latency(ChainOwner::master(), in.project->master.inserts, in.insert_latency));
    const double engine_rate = std::max<std::uint32_t>(in.engine_rate, 1);
    // A stream whose rate is not known yet has no round trip to speak of.
    double base = 0.0;
    // A record offset replaces the estimate of two buffers: 480 frames at an engine rate of 48000
    // give 10 ms, while without one a 128-frame buffer at 48000 gives about 5.3 ms.
    if (in.record_offset >= 1)
        base = static_cast<double>(in.record_offset) * 1000.0 / engine_rate;
    else if (in.sample_rate != 0)
        base = 2.0 * in.buffer_size * 1000.0 / in.sample_rate;
    return static_cast<float>(chains * 1000.0 / engine_rate + base);
}

std::uint64_t recording_seconds_left(std::uintmax_t free_bytes, std::uint32_t sample_rate, const Project& project) {
    std::uint64_t channels = 0;
    for (const Shared<Track>& shared : project.tracks) {
        const Track& track = shared.get();
        if (track.armed && track.kind == TrackKind::Audio)
            channels += track.stereo ? 2 : 1;
    }
    // Four bytes per channel and frame: one armed stereo track at 48000 takes 384000 bytes a
    // second, so 1000000000 free bytes last 2604 s. The lower bounds keep the divisor above zero;
    // with no audio track armed, one channel is assumed.
    const std::uint64_t per_second = std::max<std::uint64_t>(sample_rate, 1) * std::max<std::uint64_t>(channels, 1) * 4;
    return static_cast<std::uint64_t>(free_bytes / per_second);
}

// Adds what the stream's counter gained since the previous call: from 3 to 5 adds 2. The call that
// sees the start only zeroes the sum, and a stop keeps it until the next start.
void TransportStatusKeeper::count_played_dropouts(const StatusInputs& in) {
    const bool rolling = in.playing || in.recording;
    const std::uint64_t xruns = in.stream ? in.stream->xruns : 0;
    // A take started during a play counts from its own start, as its
    // dropout marks do.
    if ((rolling && !rolling_) || (in.recording && !recording_))
        played_dropouts_ = 0;
    else if (rolling)
        // A stream opened anew counts from 0 again: all of its count is new.
        played_dropouts_ += xruns >= seen_xruns_ ? xruns - seen_xruns_ : xruns;
    rolling_ = rolling;
    recording_ = in.recording;
    seen_xruns_ = xruns;
    if (status_.stream)
        status_.stream->played_dropouts = played_dropouts_;
}

TransportStatus& TransportStatusKeeper::update(const StatusInputs& in) {
    status_.audio_settings_request = false;
    status_.stream = in.stream;
    // Needs status_.stream assigned first, since it writes the sum there, and runs ahead of the
    // early returns so that the count also moves on calls that measure nothing.
    count_played_dropouts(in);
    status_.sample_rate = in.sample_rate;
    status_.buffer_size = in.buffer_size;

    const bool armed = in.project != nullptr &&
                       std::any_of(in.project->tracks.begin(), in.project->tracks.end(),
                                   [](const Shared<Track>& track) { return track.get().armed; });
    if (!in.recording && !armed) {
        status_.mode = 2;
        status_.seconds_left = 0;
        status_.dropouts = 0;
        status_.monitoring_latency_ms = 0.0f;
        baseline_.reset();
        measured_at_.reset();
        return status_;
    }
    const std::uint64_t xruns = in.stream ? in.stream->xruns : 0;
    // The first call after arming takes the baseline and measures at once; the wait applies to
    // later calls.
    if (!baseline_)
        baseline_ = xruns;
    // A clock that went back keeps the figures until it passes them again.
    else if (measured_at_ && (in.now < *measured_at_ || in.now - *measured_at_ < 1.0))
        return status_;
    measured_at_ = in.now;

    status_.dropouts = saturating_sub(xruns, *baseline_);
    status_.monitoring_latency_ms = monitoring_latency_ms(in);
    std::optional<std::uintmax_t> free;
    if (in.recording_folder)
        free = in.free_bytes ? in.free_bytes(*in.recording_folder) : free_bytes_for(*in.recording_folder);
    // Mode 1 says that seconds_left holds a figure, mode 0 that it could not be worked out.
    if (free && in.project != nullptr) {
        status_.mode = 1;
        status_.seconds_left = recording_seconds_left(*free, in.engine_rate, *in.project);
    } else {
        status_.mode = 0;
        status_.seconds_left = 0;
    }
    return status_;
}

} // namespace orvella::ui
