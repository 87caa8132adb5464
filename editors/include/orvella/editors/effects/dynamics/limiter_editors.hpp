#pragma once
// The limiter ("Kesto-Limit") and maximizer ("Kesto-Max") editors and the
// graph they share: six seconds of peaks sampled by the toolkit's clock,
// mirrored about a centre line, between two side columns that are meters
// and, at once, the drag handles of the threshold (ceiling − gain) and the
// ceiling; under it the loudness and peak readouts and the loudness target
// the editor learns by stepping the gain. Times are the toolkit's input
// time, so tests drive them.
//
// Threads: [ui], inside a frame (the numbers: [any]).

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace orvella::editors {

/** How many pairs the peak history keeps (six seconds at 30 a second). */
inline constexpr std::size_t peak_history_length = 180;
/** The graph's least width and its height. */
inline constexpr float limiter_graph_min_width = 560.0f;
inline constexpr float limiter_graph_height = 230.0f;
/** The repaint interval that keeps the history moving, nanoseconds. */
inline constexpr std::uint64_t limiter_repaint_ns = 33'333'333;

/** The larger of two levels; a not-a-number operand is ignored.  [any] */
float level_max(float a, float b) noexcept;

/** Samples the history at `now` (toolkit seconds): one pair per whole
    1/30 s since the last sample, a single one after a pause over 1 s, at
    most 180 kept.  [any] */
void sample_peak_history(LoudnessLearning& learning, double now, float input, float output);

/** The per-channel mean of the accent and the well, rounded half up:
    the output band's colour.  [any] */
Rgba output_band_color(const Palette& palette) noexcept;

/** What a side column of the graph reports. */
struct GutterEdit {
    Response response;
    bool changed = false;  // only while dragged and moved
    float value = 0.0f;  // the new handle value when changed
};

/** Where a level sits on a gutter's bars from `bottom` up over `height`:
    -36 dB at the bottom, 0 dB at the top, kept inside.  [any] */
float gutter_level_y(float bottom, float height, float db) noexcept;

/** One side column: two level bars, their scale, the handle, the caption
    and the value readout; the whole column drags the handle (Shift fine)
    and double-clicks. Ids are salted with "limiter" and the caption. */
GutterEdit level_gutter(Ui& ui, Painter& painter, Rect column, std::string_view caption, std::string_view tooltip,
                        float left, float right, float handle, Rgba color, bool on_left);

/** One readout: its caption (English) and what it shows. */
struct ReadoutText {
    std::string_view caption;
    std::string text;
    Rgba color;
};

/** The six readouts, left to right, from the meter values, the ceiling and
    the palette's text and accent colours.  [any] */
std::array<ReadoutText, 6> readout_texts(std::span<const float> meters, float ceiling, Rgba text, Rgba accent);

/** A small framed cell: the translated caption over the value. */
void readout_cell(Ui& ui, std::string_view caption, std::string_view value, Rgba color);

/** The readouts, then the target group, in the wrapping row the graph
    opens. */
void loudness_readouts(Ui& ui, ParamAccess& params, std::span<const float> meters, float ceiling,
                       LoudnessLearning& learning, std::string_view gain_id);

/** The loudness the target list and learning aim at: the chosen one, else
    -14 LUFS.  [any] */
float effective_target(const LoudnessLearning& learning) noexcept;

/** The target list's closed text, "-14 LUFS".  [any] */
std::string target_text(float lufs);

/** The target list's entries (value, English text), loudest first. */
struct TargetEntry {
    float lufs;
    std::string_view text;
};
extern const std::array<TargetEntry, 5> target_entries;

/** "TARGET": the list, the Learn button, a spinner while learning, and
    at most one gain step a frame, each a finished undo step. */
void target_group(Ui& ui, ParamAccess& params, LoudnessLearning& learning, float short_term,
                  std::string_view gain_id);

/** The graph with its gutters and the readouts row; edits `gain_id` and
    "ceiling". */
void limiter_view(Ui& ui, ParamAccess& params, std::span<const float> meters, LoudnessLearning& learning,
                  std::string_view gain_id);

/** The limiter's graph, then its "Time", "Stereo" and "Listen" cards. */
void limiter_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, LoudnessLearning& learning,
                    ListenView& listen);

/** The style cards, the limiter's graph on "gain", then the "Release" and
    "Listen" cards. */
void maximizer_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, LoudnessLearning& learning,
                      ListenView& listen);

/** The maximizer's style descriptions, by choice. */
extern const std::array<std::string_view, 3> maximizer_style_descriptions;

} // namespace orvella::editors
