/*
 * Checks the pointer against the clip area, turns its x into a time, then uses its y to choose
 * between an existing audio track and new tracks.
 */
#include "frame/window_events.hpp"

#include <cmath>
#include <limits>

namespace orvella::ui {

ImportPlacement drop_placement(std::optional<editors::Vec2> pointer, const TimelineView& view, const Project& project,
                               const TimelineSettings& settings) {
    const editors::Rect& area = view.clip_area;
    if (!pointer || !(pointer->x >= area.min.x && pointer->x <= area.max.x && pointer->y >= area.min.y &&
                      pointer->y <= area.max.y))
        return ImportPlacement::new_tracks();

    // At 10 samples per pixel and a scroll of 4000, a pointer 250 pixels right of the area's edge
    // gives 250 * 10 + 4000 = 6500.
    const double samples = static_cast<double>(pointer->x - area.min.x) * view.samples_per_pixel + view.scroll_samples;
    // Truncated to whole samples, never before the start, saturating far right.
    std::uint64_t position = 0;
    // The bound is 2^64, one past the largest position. Casting a double that large to 64 bits is
    // undefined, so it must be caught before the cast below.
    if (samples >= 18446744073709551616.0)
        position = std::numeric_limits<std::uint64_t>::max();
    else if (samples > 0.0)
        position = static_cast<std::uint64_t>(samples);
    if (settings.edit_mode == EditMode::Grid || settings.snap)
        position = project.tempo.snap(position, grid_of_division(settings.division), project.sample_rate);

    const auto hit = view.track_at_y(project.tracks, pointer->y - area.min.y);
    if (hit) {
        const Track* track = project.track(hit->track);
        if (track != nullptr && track->kind == TrackKind::Audio)
            return ImportPlacement::on_track(track->id, position);
    }
    return ImportPlacement::new_tracks_at(position);
}

} // namespace orvella::ui
