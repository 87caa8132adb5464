#pragma once
/** The Inspector pane: the rows of the one selected clip, of the current
    track (with its move and freeze rows and its stored playlists) or of the
    master. Everything shown is read from the frame's snapshot of the
    project; every change is one undo step on the document's history, so a
    change shows from the next frame on. Continuous controls carry a merge
    id and end their run when their interaction ends.

    Interface thread, inside the drawing step.  [ui] */

#include "orvella/ui/document/document.hpp"

#include "orvella/core/project.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui {

/** Draws the pane in `area` (screen points) inside a scroll area of its
    own: the clip part, a separator, then the track or the master.  [ui] */
void inspector_ui(editors::Ui& ui, editors::Rect area, const std::vector<std::uint64_t>& selected_clips,
                  Document& document, const Project& snapshot, std::optional<std::uint64_t> current_track);

/** The rows of the "Clip" grid for a copy of the clip.  [ui] */
void inspector_clip_section(editors::Ui& ui, Document& document, const Clip& clip, std::uint64_t clip_id,
                            const Project& snapshot, std::uint32_t sample_rate);
/** The rows of the "Track" grid: rows 1 to 3 for buses and VCAs, all six
    for audio tracks.  [ui] */
void inspector_track_section(editors::Ui& ui, Document& document, const Track& track, std::uint64_t track_id,
                             const Project& snapshot);
/** The playlist buttons and the stored playlists with their clips.  [ui] */
void inspector_playlist_rows(editors::Ui& ui, Document& document, const Track& track, std::uint64_t track_id,
                             std::uint32_t sample_rate);

// The changes the rows make, each one undo step (nothing recorded when the
// clip or track is gone or nothing changes).  [ui]

/** One fade of the clip set in milliseconds; the other fade keeps the
    value of the copy; the fade in wins where they would overlap. */
void set_clip_fade(Document& document, const Clip& copy, std::uint64_t clip_id, bool fade_in, double ms,
                   std::uint32_t sample_rate);
/** The shape of the fade in (the fade out keeping its look) or of the
    fade out. Choosing the shape shown records nothing. */
void set_clip_fade_shape(Document& document, const Clip& copy, std::uint64_t clip_id, bool fade_in, FadeShape shape);
/** The clip's length for `percent` of its unstretched length. */
void set_clip_stretch(Document& document, const Clip& copy, std::uint64_t clip_id, double percent);
/** The current track's first input channel shown counted from 1. */
void set_track_input(Document& document, std::uint64_t track_id, int shown, bool stereo);
void set_master_gain(Document& document, float db);

/** The merge id of a run of master volume changes, shared with the
    mixer's master strip so that a run merges across both places. */
inline constexpr std::string_view k_master_gain_merge = "gain:master";

/** A sample count as "mm:ss.sss" (a rate of 0 counts as 1).  [any] */
std::string inspector_time_text(std::uint64_t samples, std::uint32_t sample_rate);
/** The start of a clip: its time, three spaces, then bar.beat.tick.  [any] */
std::string inspector_start_text(std::uint64_t start, const Project& snapshot);
/** Milliseconds as samples, halves away from zero, negative as 0.  [any] */
std::uint64_t fade_samples(double ms, std::uint32_t sample_rate);
/** A fade in samples as milliseconds.  [any] */
double fade_ms(std::uint64_t samples, std::uint32_t sample_rate);
/** "{mix} in the mix, {monitor} for monitoring only" of the master.  [ui] */
std::string master_effects_text(const Master& master);
/** The ids among `selected` that a main lane of the snapshot holds, each
    once, in the order of `selected`.  [any] */
std::vector<std::uint64_t> found_clips(const Project& snapshot, const std::vector<std::uint64_t>& selected);
/** Whether the track can be frozen: clips on its main lane, or a track
    routed into it.  [any] */
bool can_freeze(const Project& snapshot, const Track& track);

} // namespace orvella::ui
