#pragma once
// What the pieces of one header row share while the column draws it, and the
// pieces themselves: the controls of its two lines and its meter
// (header_controls.cpp), the gestures of the row (header_gestures.cpp), the
// headers of its take and automation lanes (lane_headers.cpp), and the
// helpers they share (header_helpers.cpp).  [ui]

#include "orvella/ui/timeline/headers/track_headers.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/toolkit/visuals.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui::headers {

using editors::Rect;
using editors::Rgba;
using editors::Vec2;

inline constexpr Rgba k_record_red = Rgba::rgb(232, 72, 72);

/** The colours of the column, taken by role once a frame. */
struct HeaderColors {
    editors::Palette palette{};
    Rgba panel{};
    Rgba text{};
    Rgba weak{};
    Rgba strong{};
    Rgba accent{};
    Rgba hover_fill{};
    Rgba faint{};
    bool dark = true;
};

/** Lines drawn over every row once the rows are painted: the drop line and
    the height edge's line, which the next row's background would cover. */
struct Overlay {
    Vec2 from{};
    Vec2 to{};
    float width = 0.0f;
    Rgba color{};
};

struct RowContext {
    TimelineView& view;
    editors::Ui& ui;
    Rect column{};
    Document& document;
    const Project& project;
    const HeaderColors& colors;
    std::vector<Overlay>& overlays;
    const Track& track;
    std::uint64_t id = 0;
    HeaderRowGeometry g{};
    bool selected = false;
    /** The track's nesting depth under buses. */
    std::uint64_t depth = 0;
    /** The name's hit rectangle (from 4 px left of the name to 4 px past
        its drawn end, y1 ± 13) and whether it was cut short. */
    Rect name_rect{};
    bool name_cut = false;
    /** The rename field's place: from 2 px left of the name to 2 px past
        the available width, around the name's drawn extent. */
    Rect rename_rect{};
};

/** What the row's background shows at `at`: its panel shaded toward the
    top and, on a chosen row, the wash of the track's colour fading to the
    right; the ground its texts are made readable on.  [ui] */
Rgba row_ground(const RowContext& row, Vec2 at);

/** Widget id made of a word and a track id, inside the current window.  [ui] */
ImGuiID widget_id(std::string_view word, std::uint64_t track);

/** Whether the command modifier is held this frame.  [ui] */
bool command_held(const editors::Ui& ui);

/** A plain framed button in `rect` with its text centred at `size` px and
    its hover text.  [ui] */
editors::Response rect_button(editors::Ui& ui, Rect rect, ImGuiID id, std::string_view text, float size,
                              std::string_view tooltip);

/** One undo step with a translated label on the document's history.  [ui] */
void edit_step(Document& document, std::string_view english_label, const std::function<void(Project&)>& edit);
/** An in-place change of view-like settings: `change` gets the document's
    project, whose tracks it changes through `track_make_mut`; the change
    counter rises by one. No undo step.  [ui] */
void change_in_place(Document& document, const std::function<void(Project&)>& change);

// Header controls ------------------------------------------------------------

/** The meter (unless a VCA): a click clears the clip light before it is
    painted, the tooltip gives the held peaks.  [ui] */
void header_meter(RowContext& row, bool led);
/** M, S and the third switch of line 1.  [ui] */
void line1_switches(RowContext& row);
/** Monitor button, "+" and "A", and the line-2 label with its button.  [ui] */
void line2_controls(RowContext& row, bool led);

// Row gestures ---------------------------------------------------------------

/** The row's hit area and height edge, registered before anything of the
    row is painted; they stay in `row` for `row_gestures`.  [ui] */
struct RowSense {
    editors::Response area{};
    /** The pointer's y over this row while a payload of track ids is
        dragged, and whether it was let go this frame. */
    std::optional<float> drop_y{};
    bool delivered = false;
    std::vector<std::uint64_t> payload{};
};
RowSense register_row(RowContext& row);
/** The rename field in place of the name while this track is renamed.  [ui] */
void rename_field(RowContext& row);
/** Rename start, selection, context menu and reordering.  [ui] */
void row_gestures(RowContext& row, RowSense& sense);

// Lane headers -----------------------------------------------------------------

/** The headers of the track's take lanes under its row while its takes are
    shown; their height (36 px a take), 0 while hidden.  [ui] */
float take_lane_headers(RowContext& row);
/** The headers of the track's shown automation lanes, the first from
    `top` (the row's bottom and its take lanes) down.  [ui] */
void automation_lane_headers(RowContext& row, float top);

/** The input selector's popup: the track's input menu, closed on a choice.  [ui] */
void input_popup_body(editors::Ui& ui, Document& document, std::uint64_t track);

/** Opens the popup `id` with its top-left corner at `at`, below a control
    whose top is `anchor_top`: where it would run past the bottom of the
    window it goes above the control.  [ui] */
void open_popup_at(ImGuiID id, Vec2 at, float anchor_top);
/** The same for a menu opened at the pointer.  [ui] */
inline void open_popup_at(ImGuiID id, Vec2 at) { open_popup_at(id, at, at.y); }
/** Runs `body` while the popup `id` is open.  [ui] */
void popup(ImGuiID id, const std::function<void()>& body);

} // namespace orvella::ui::headers
