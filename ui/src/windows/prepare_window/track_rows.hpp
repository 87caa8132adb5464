#pragma once
/** The Express Mix's list of tracks: one row per track with its switch,
    name, mute and solo and the state of its analysis or its instrument;
    the tracks of each planned bus under a header that drags to reorder
    the buses. Also the small pieces the other pages reuse: the include
    switch, the chip with its coloured dot and the "In the mix" chips of a
    row.

    Rows edit their own `include` and instrument; mute and solo go straight
    to the project as changes without an undo step.  [ui] */

#include "orvella/ui/windows/prepare_window/express_mix_state.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella {
struct History;
}

namespace orvella::ui {

inline constexpr editors::Rgba k_mute_orange = editors::Rgba::rgb(232, 140, 50);
inline constexpr editors::Rgba k_solo_yellow = editors::Rgba::rgb(232, 200, 64);
inline constexpr editors::Rgba k_warning_outline{ 184, 136, 32, 204 };
inline constexpr editors::Rgba k_not_found_amber = editors::Rgba::rgb(230, 170, 40);
inline constexpr editors::Rgba k_gain_dot = editors::Rgba::rgb(227, 162, 59);
inline constexpr editors::Rgba k_space_dot = editors::Rgba::rgb(79, 179, 200);
inline constexpr editors::Rgba k_echo_dot = editors::Rgba::rgb(95, 143, 224);
inline constexpr editors::Rgba k_pan_dot = editors::Rgba::rgb(155, 127, 217);

inline constexpr float k_track_row_height = 52.0f;
inline constexpr float k_bus_header_height = 28.0f;
inline constexpr float k_bus_indent = 16.0f;
inline constexpr float k_row_bar_width = 150.0f;

/** What the list asked for in one frame. */
struct TracksListOutcome {
    std::optional<std::size_t> clicked_row{};
    /** (bus-order position of the dragged bus, position of the header it
        was dropped on); the page applies it. */
    std::optional<std::pair<std::size_t, std::size_t>> reorder{};
    /** A row's include switch or instrument changed. */
    bool changed = false;
};

/** The list at the layout cursor, full width: each group's bus header with
    its member rows indented, then the rows that are neither a proposed bus
    nor a member of a group, in row order. `grouped` holds the ids of every
    group's members.  [ui] */
TracksListOutcome tracks_list(editors::Ui& ui, std::vector<ExpressMixRow>& rows, const std::vector<PlannedBus>& groups,
                              const std::vector<std::string>& bus_order, const std::vector<std::uint64_t>& grouped,
                              const ExpressMixView& view, const editors::Palette& palette, History& history,
                              ExpressMixMode mode, const ExpressMixSettings& settings);

struct TrackRowOutcome {
    bool clicked = false; ///< on the row itself, not on one of its controls
    bool changed = false; ///< its include switch or instrument
};

/** One 52-point row at the layout cursor, full width.  [ui] */
TrackRowOutcome track_row(editors::Ui& ui, const editors::Palette& palette, History& history, ExpressMixRow& row,
                          std::size_t index, bool selected, ExpressMixMode mode, const ExpressMixSettings& settings);

struct BusHeaderOutcome {
    /** The bus-order position a header dragged here carried, in the frame
        the pointer let go over this one. */
    std::optional<std::size_t> dropped{};
    bool clicked = false;
};

/** The 28-point header of the bus of family `key`, at the layout cursor,
    full width; `position` is its place in the bus order and what a drag
    from it carries.  [ui] */
BusHeaderOutcome bus_header(editors::Ui& ui, const editors::Palette& palette, std::string_view key,
                            std::size_t position, bool selected, bool listening);

/** Paints the include switch over `response.rect`, already sensed for
    clicks; a click flips `value` and marks the response changed.  [ui] */
editors::Response& toggle_switch(editors::Ui& ui, const editors::Palette& palette, editors::Response& response,
                                 bool& value);

/** A rounded label with a dot of `dot` at the layout cursor.  [ui] */
editors::Response chip(editors::Ui& ui, const editors::Palette& palette, std::string_view text, editors::Rgba dot);

/** One chip of "In the mix": its translated text, dot and hover text. */
struct MixChip {
    std::string text{};
    editors::Rgba dot{};
    std::string tooltip{};
    friend bool operator==(const MixChip&, const MixChip&) = default;
};

/** What the mix does to a row besides its steps, as the chips say it. */
struct MixChipValues {
    float input_gain_db = 0.0f;
    std::optional<std::string> bus{};
    std::optional<float> pan{};
    std::optional<float> space_db{};
    std::optional<float> echo_db{};
};

/** The chips of `values` in their order; a gain under 0.1 dB and a pan of
    0.005 or less have none.  [ui] */
std::vector<MixChip> mix_chip_list(const editors::Palette& palette, const MixChipValues& values);

/** The chips at the layout cursor, wrapping to the available width; sets
    `shown` when at least one was drawn.  [ui] */
void mix_chips(editors::Ui& ui, const editors::Palette& palette, const MixChipValues& values, bool& shown);

/** "M" and "S" of the project track `track_id` over two rectangles: off
    for a track that is gone; a click sets the switch on the track and its
    linked group as one change without an undo step.  [ui] */
void mute_solo_buttons(editors::Ui& ui, History& history, std::uint64_t track_id, editors::Rect mute,
                       editors::Rect solo);

/** A rectangle of the row at the layout cursor, full width, `height`
    tall; the cursor moves below it. The row takes no pointer itself.  [ui] */
editors::Rect reserve_row(float height);

/** The track of an empty well, white on a light palette: the background of
    switches, chips and progress bars.  [any] */
editors::Rgba well_track(const editors::Palette& palette) noexcept;

/** The border colour, halfway to white on a light palette.  [any] */
editors::Rgba soft_border(const editors::Palette& palette) noexcept;

/** The fill and stroke of the pages' framed cards: the well darkened by a
    quarter and the deepest shade on a dark palette, white and the deepest
    shade halfway to white on a light one.  [any] */
struct CardColours {
    editors::Rgba fill{};
    editors::Rgba stroke{};
    friend bool operator==(const CardColours&, const CardColours&) = default;
};
CardColours card_colours(const editors::Palette& palette) noexcept;

/** Draws `content` at the layout cursor inside a frame `width` wide,
    `margin` inside it, of `colours` and the palette's corner radius + 2;
    the frame is painted under the content once its height is known (by
    splitting the window's draw list, so cards of one window do not nest).
    The cursor ends below the frame; its rectangle.  [ui] */
editors::Rect framed_card(editors::Ui& ui, const editors::Palette& palette, float width, float margin,
                          CardColours colours, const std::function<void(float inner_width)>& content);

/** A progress bar 3 high from `at`, `width` wide, filled to `progress`
    (clamped) in the accent over `track`.  [ui] */
void progress_bar(editors::Painter& painter, editors::Vec2 at, float width, float progress, editors::Rgba track,
                  editors::Rgba fill);

/** How far a row's analysis got: 0 waiting, the render's share while
    listening, 1 once listened.  [ui] */
float row_progress(const ExpressMixRow& row) noexcept;

} // namespace orvella::ui
