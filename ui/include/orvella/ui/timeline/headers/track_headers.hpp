#pragma once
/** The track header column at the left of the timeline: one header per
    shown track with its colour strip, icon, name and group badge, the
    switches of its first line (mute, solo, record arm or freeze), the
    controls and label of its second line, a slim meter with its clip light,
    the gestures of the row itself (select, rename, reorder, resize), and
    under a row the headers of its take lanes (rate, use, delete) and of its
    shown automation lanes (hide, play, draw, delete, resize).

    `track_headers_ui` draws the column and carries out what the user did in
    it, once a frame, from the timeline's row layout. Nothing survives a
    frame except what lives in the `TimelineView` (rename state), the
    `Document` (selection, meters, notices) and the project. Undoable edits
    (mute, solo, rename, reorder, take rating, use and delete, lane playing
    and deleting) are steps of the document's history; view settings
    (track and lane heights, bus folding, record arm, lane hiding) change
    the project in place through `track_make_mut` and only raise the change
    counter.

    Threads: [ui] only; the rules that compute a row's geometry and texts
    are [any]. */

#include <orvella/core/project.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/ui.hpp>
#include <orvella/ui/document/document.hpp>
#include <orvella/ui/timeline/timeline_view.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace orvella::plugins {
struct Database;
}

namespace orvella::ui {

/** Where the pieces of one header row lie, px. */
struct HeaderRowGeometry {
    editors::Rect row{};
    float line1_y = 0.0f;
    /** Present only for rows at least 52 px tall. */
    std::optional<float> line2_y{};
    /** The indent after the fold button (16 px further right with one). */
    float x0 = 0.0f;
    std::optional<editors::Rect> fold_box{};
    editors::Rect icon_box{};
    float name_x = 0.0f;
    /** Centres of the three right-hand boxes, left to right. */
    std::array<float, 3> box_x{};
    editors::Rect meter{};
    editors::Rect height_edge{};

    /** The 22 × 18 box centred on `x` and `y`. */
    static editors::Rect box_at(float x, float y) noexcept { return { { x - 11.0f, y - 9.0f }, { x + 11.0f, y + 9.0f } }; }
};

/** The geometry of a row from its edges: left and right of the column, top
    and height of the row, its nesting depth under buses and whether it
    shows a fold button (a bus holding tracks).  [any] */
HeaderRowGeometry header_row_geometry(float left, float right, float top, float height, std::uint64_t depth,
                                      bool fold_button) noexcept;

/** The meter's tooltip: "Peak {left} / {right} dBFS. Click to clear the
    clip light", then for an armed track not led by an instrument a line
    "Input level (armed track)". A missing reading counts as -60.  [any] */
std::string meter_tooltip(const MeterReading* reading, bool armed, bool led_by_instrument);

/** The tooltip of a take's warning badge: "Clipped {count}×: the input was
    too loud" when it clipped, then "{count} dropout(s): marked in red on the
    clip" when it had dropouts, one a line; empty with neither.  [any] */
std::string take_warning_text(const TakeInfo& info);

/** The name laid out in `width` px of `font`: the whole name when it fits,
    else its longest start that fits followed by "…".  [ui] */
std::string fit_name(const editors::FontTable& fonts, std::string_view name, float width, editors::FontId font);

/** After a selection changed: the clip selection takes in the overlapping
    clips of edit-linked group members, and the member tracks of the
    selected tracks' edit-linked groups are put first in the document's
    track selection (the master no longer selected). Nothing with groups
    off.  [ui] */
void widen_selection_to_groups(TimelineView& view, Document& document);

/** Draws the column in `column` for this frame from the view's rows and
    carries out what the user did in it. `project` is the frame's copy of
    the document's project, which edits change through its history.  [ui] */
void track_headers_ui(TimelineView& view, editors::Ui& ui, editors::Rect column, Document& document,
                      const Project& project);

} // namespace orvella::ui
