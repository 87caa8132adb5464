/*
 * Creates a project, appends tracks to it, finds where its last clip ends and compares two
 * projects field by field. Equality takes in next_id too, so projects with the same content but
 * different id counters are unequal.
 */
#include "orvella/core/project.hpp"

#include <algorithm>

namespace orvella {

Project Project::create(std::string name, std::uint32_t sample_rate) {
    Project project;
    project.name = std::move(name);
    project.sample_rate = sample_rate;
    return project;
}

// Walks all clips because neither tracks nor clips are assumed to be in time order; a project
// without clips gives 0.
std::uint64_t Project::end() const noexcept {
    std::uint64_t latest = 0;
    for (const auto& track : tracks)
        for (const auto& clip : track->clips)
            latest = std::max(latest, clip.end());
    return latest;
}

bool operator==(const Project& a, const Project& b) {
    // Fixed-size fields first: an edit that touched only one of them is told
    // apart without a walk through the tracks.
    if (a.sample_rate != b.sample_rate || a.groups_off != b.groups_off || a.all_fx_off != b.all_fx_off ||
        a.all_fx_matched != b.all_fx_matched || a.loop_off != b.loop_off || a.loop_fixed != b.loop_fixed ||
        a.console_noise != b.console_noise || a.console_off != b.console_off || a.next_id != b.next_id)
        return false;
    // The fields are listed by hand, so one left out here would let differing projects pass as
    // equal.
    return a.name == b.name && a.tempo == b.tempo && a.sources == b.sources && a.tracks == b.tracks &&
           a.master == b.master && a.loop_range == b.loop_range && a.punch_range == b.punch_range &&
           a.markers == b.markers && a.midi_map == b.midi_map && a.metronome == b.metronome &&
           a.groups == b.groups && a.snapshots == b.snapshots && a.reference == b.reference &&
           a.console == b.console && a.extensions == b.extensions;
}

std::uint64_t Project::add_track(std::string track_name) {
    Track track;
    track.id = alloc_id();
    // Uses the count before the append, wrapped at the palette's size: with 3 tracks present, the
    // new one takes index 3 modulo that size.
    track.color = k_track_palette[tracks.size() % k_track_palette.size()];
    track.name = std::move(track_name);
    tracks.emplace_back(std::move(track));
    return tracks.back()->id;
}

} // namespace orvella
