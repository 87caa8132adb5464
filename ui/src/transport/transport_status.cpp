#include "orvella/ui/transport/transport_status.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace orvella::ui {

std::optional<std::uintmax_t> free_bytes_for(const std::filesystem::path& folder) {
    std::filesystem::path at = folder.empty() ? std::filesystem::path(".") : folder;
    std::error_code ec;
    // The recordings folder is made by the first take: until then the
    // nearest folder that exists stands for its file system.
    while (!std::filesystem::exists(at, ec)) {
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
    for (const Insert& insert : inserts)
        if (!insert.bypass)
            sum += latency(owner, insert);
    return sum;
}

float monitoring_latency_ms(const StatusInputs& in) {
    if (in.sample_rate == 0 || in.project == nullptr)
        return 0.0f;
    std::uint32_t slowest = 0;
    for (const Shared<Track>& shared : in.project->tracks) {
        const Track& track = shared.get();
        if (track.kind != TrackKind::Audio || !(track.armed || track.monitor == MonitorMode::Input))
            continue;
        slowest = std::max(slowest, live_chain_latency(ChainOwner::track(track.id), track.inserts, in.insert_latency));
    }
    const std::uint32_t chains =
        slowest + live_chain_latency(ChainOwner::master(), in.project->master.inserts, in.insert_latency);
    const double rate = in.sample_rate;
    const double interface_frames =
        in.measured_round_trip ? static_cast<double>(*in.measured_round_trip) : 2.0 * in.buffer_size;
    return static_cast<float>(chains * 1000.0 / rate + interface_frames * 1000.0 / rate);
}

std::uint64_t recording_seconds_left(std::uintmax_t free_bytes, std::uint32_t sample_rate, const Project& project) {
    std::uint64_t channels = 0;
    for (const Shared<Track>& shared : project.tracks) {
        const Track& track = shared.get();
        if (track.armed && track.kind == TrackKind::Audio)
            channels += track.stereo ? 2 : 1;
    }
    const std::uint64_t per_second = std::max<std::uint64_t>(sample_rate, 1) * std::max<std::uint64_t>(channels, 1) * 4;
    return static_cast<std::uint64_t>(free_bytes / per_second);
}

TransportStatus& TransportStatusKeeper::update(const StatusInputs& in) {
    status_.audio_settings_request = false;
    status_.stream = in.stream;
    status_.sample_rate = in.sample_rate;
    status_.buffer_size = in.buffer_size;

    const double second = std::floor(in.now);
    if (computed_second_ && *computed_second_ == second)
        return status_;
    computed_second_ = second;

    const bool armed = in.project != nullptr &&
                       std::any_of(in.project->tracks.begin(), in.project->tracks.end(),
                                   [](const Shared<Track>& track) { return track.get().armed; });
    if (!in.recording && !armed) {
        status_.mode = 2;
        status_.seconds_left = 0;
        status_.dropouts = 0;
        status_.monitoring_latency_ms = 0.0f;
        baseline_.reset();
        return status_;
    }
    const std::uint64_t xruns = in.stream ? in.stream->xruns : 0;
    if (!baseline_)
        baseline_ = xruns;
    status_.dropouts = xruns > *baseline_ ? xruns - *baseline_ : 0;
    status_.monitoring_latency_ms = monitoring_latency_ms(in);
    const auto free = in.free_bytes ? in.free_bytes(in.recording_folder) : free_bytes_for(in.recording_folder);
    if (free && in.project != nullptr) {
        status_.mode = 1;
        status_.seconds_left = recording_seconds_left(*free, in.sample_rate, *in.project);
    } else {
        status_.mode = 0;
        status_.seconds_left = 0;
    }
    return status_;
}

} // namespace orvella::ui
