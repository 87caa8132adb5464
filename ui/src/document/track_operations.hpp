#pragma once
/** The open project's track operations that the Track menu, the mixer and
    the actions share: one audio track, an empty bus, a bus fed by tracks, a
    VCA over the selection and a group of tracks. Each change is one undo
    step; a new track becomes the only selection.  [ui] */

#include "orvella/ui/document/document.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvella::ui {

/** Where a new track goes beside its anchor. */
enum class TrackSide : std::uint8_t { Above = 0, Below = 1, None = 2 };

/** The sixteen colours the interface offers for tracks and groups. */
inline constexpr std::array<Color, 16> track_swatches{ {
    { 224, 82, 82 },  { 232, 128, 64 }, { 230, 176, 60 }, { 196, 204, 70 },
    { 120, 196, 84 }, { 64, 176, 112 }, { 52, 182, 168 }, { 62, 164, 214 },
    { 80, 124, 226 }, { 120, 100, 220 }, { 160, 92, 210 }, { 204, 86, 180 },
    { 222, 92, 132 }, { 150, 120, 96 }, { 128, 140, 150 }, { 96, 104, 120 },
} };

/** The name a new audio track gets when nobody names it: "Audio {number}",
    translated.  [ui] */
std::string default_track_name(std::size_t number);

/** The selected track that stands last in the track list; none when no
    selected id names a track.  [any] */
std::optional<std::uint64_t> last_selected_track(const Document& document);

/** Adds the empty audio track "Audio {n}" (n: the number of tracks of every
    kind plus one), stereo or mono, above or below `anchor` (nothing moves
    when the anchor is gone or the side is None), as the undo step "Add
    track"; the new track becomes the only selection.  [ui] */
void add_audio_track(Document& document, bool stereo, std::uint64_t anchor, TrackSide side);

/** The name of a new bus fed by `tracks`: "Drums" when every found track
    carries a drum icon, the label of an icon all of them share (not the
    plain audio one), unless a track has that name already; else the first
    free "Bus {n}".  [any] */
std::string new_bus_name(const Project& project, const std::vector<std::uint64_t>& tracks);

/** A bus fed by `tracks`, placed where the first of them is, as the undo
    step "New bus" (kept when the routing was refused after the bus was
    made); the bus becomes the selection. The refusal's text when refused.  [ui] */
std::optional<std::string> add_bus_for_tracks(Document& document, const std::vector<std::uint64_t>& tracks);

/** Routes `targets` to the master (none) or a bus as the undo step
    "Output", turning their output on. Stops at the first refusal, whose
    text (untranslated) is returned; what changed before it stays in the
    step.  [ui] */
std::optional<std::string> set_track_output(History& history, const std::vector<std::uint64_t>& targets,
                                            std::optional<std::uint64_t> output);

/** What a strip's output button reads: "No output" with the output off,
    the name of the bus it feeds, else "Master" (also for a bus gone).  [any] */
std::string output_label(std::span<const Shared<Track>> tracks, const Track& track);

/** An empty bus after the current track (at the end without one), as the
    undo step "Add bus"; it becomes the selection.  [ui] */
void add_bus(Document& document);

/** "VCA {n}" at the end of the track list (n: the VCAs there were plus
    one), followed by the selected tracks that are not VCAs, as the undo
    step "Add VCA". With followers it becomes the selection; without, the
    notice "VCA added: assign tracks from their output menu (→ Master)".  [ui] */
void add_vca(Document& document);

/** A new group "Group {n}" of `tracks` in their order, each taken out of
    any group it was in, as the undo step "Group tracks"; nothing for an
    empty list.  [ui] */
void group_tracks(Document& document, const std::vector<std::uint64_t>& tracks);

/** `group_tracks` with the selected tracks in selection order.  [ui] */
void group_selected_tracks(Document& document);

/** The default name of a new mix snapshot after `count` stored ones:
    "Mix {letter}", A to Z and round again.  [any] */
std::string mix_snapshot_name(std::uint64_t count);

/** The tracks an action started on `clicked` applies to: the selection in
    its order, less ids naming no track and VCAs, when `clicked` is one of
    two or more selected ids and that leaves any; else `clicked` alone.  [any] */
std::vector<std::uint64_t> action_targets(const std::vector<std::uint64_t>& selection, const Project& project,
                                          std::uint64_t clicked);

/** The ids of the project's audio tracks in track order: what Express Mix
    works on when no track is selected.  [any] */
std::vector<std::uint64_t> express_mix_default_tracks(const Project& project);

} // namespace orvella::ui
