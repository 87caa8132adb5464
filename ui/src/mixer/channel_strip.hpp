#pragma once
// The channel strip of one track in the mixer: a column whose top part
// depends on the track's kind (a VCA's member list, or the input row,
// INSERTS, SENDS, the output selector and pan), then the fader area, the
// badge row and the name plate with its fold button and gestures. The
// parts of all strips of one pane line up: each strip raises the pane's
// measured heights and pads itself to last frame's tallest, so the fader
// areas and the plates start on one line from the second frame on.
//
// The strip draws from the pane's copy of the project for the frame and
// edits the document's project at once (VCA assignment, take-out, fold),
// so an edit shows from the next frame. It keeps nothing between frames
// beyond the toolkit's scroll and popup states.  [ui]

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/mixer/pane_state.hpp"

#include "orvella/core/project.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui {

/** What the mixer hands one strip each frame; valid for the call. */
struct StripContext {
    /** The strip's track, from `project`. */
    const Track& track;
    /** The copy of the document's project the mixer took for this frame. */
    const Project& project;
    Document& document;
    PaneState& view;
    /** The strip's inner width. */
    float width = 122.0f;
    /** The layout's INSERTS height; 0 shows neither INSERTS nor SENDS. */
    float inserts_height = 0.0f;
    /** The layout's SENDS height; none: no SENDS section. */
    std::optional<float> sends_height{};
    bool show_input_row = true;
    /** How deep the track sits under buses. */
    std::size_t depth = 0;
    /** The track is selected: a drag on its plate carries the selection. */
    bool selected = false;
};

/** Draws the strip of `ctx.track` at the layout cursor and applies its
    edits.  [ui] */
void mixer_track_strip(editors::Ui& ui, const StripContext& ctx);

/** How many tracks of the project the VCA `vca` controls.  [any] */
std::size_t vca_member_count(const Project& project, std::uint64_t vca);

/** The tracks the VCA controls, in track order.  [any] */
std::vector<const Track*> vca_members(const Project& project, std::uint64_t vca);

/** Puts `candidates` under the VCA `vca` as the undo step "Assign VCA":
    ids naming no track or a VCA are skipped, and nothing happens unless
    `vca` names a VCA; nothing is recorded when nothing changed.  [ui] */
void assign_to_vca(Document& document, std::uint64_t vca, const std::vector<std::uint64_t>& candidates);

/** Takes the track out of its VCA as the undo step "Take out of the VCA";
    a VCA, or an id naming no track, is left alone.  [ui] */
void take_out_of_vca(Document& document, std::uint64_t track);

/** Opens or folds the bus: the project changes without an undo step.  [ui] */
void flip_bus_fold(Document& document, std::uint64_t bus);

/** The fill of a strip's output selector: the second surface shade; with
    `bus_colour` (the track feeds that bus, its output on) the first shade
    moved 35 % toward it; hovered, that moved 60 % toward the third shade.  [any] */
editors::Rgba output_row_fill(const editors::Palette& palette, std::optional<editors::Rgba> bus_colour, bool hovered);

/** The name on the plate: "› " for each level under buses, then the name.  [any] */
std::string strip_display_name(const std::string& name, std::size_t depth);

/** The plate's badge: "BUS" (translated) for a bus, "VCA" for a VCA, none
    for other tracks.  [any] */
std::optional<std::string> strip_kind_label(TrackKind kind);

/** The body of the plate's context menu: the track menu of `track`, its
    requests left in the pane state for the application.  [ui] */
void strip_track_menu(PaneState& view, editors::Ui& ui, Document& document, std::uint64_t track);

} // namespace orvella::ui
