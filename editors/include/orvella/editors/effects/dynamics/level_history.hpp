#pragma once
// The wide scrolling graph of the compressor, gate and de-esser editors:
// the last frames of input level (a filled area), output level (a line)
// and gain change (a red band hanging from the top), one step per frame,
// newest at the right. Over it the threshold as a dashed line dragged up
// and down (a whole height is 60 dB, up raises it), optionally the gate's
// close threshold, a large gain readout and a legend. The ring belongs to
// the editor, which pushes one entry a frame before drawing; the graph
// keeps nothing and writes only "threshold", leaving the range to the
// access.
//
// Threads: [ui], inside a frame (the points: [any]).

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <cstddef>
#include <deque>
#include <span>
#include <vector>

namespace orvella::editors {

/** (gain change, input level, output level) in dB per frame, oldest
    first: `EditorState::dynamics_history`. */
using DynamicsHistory = std::deque<std::array<float, 3>>;

/** How many frames the history keeps and the graph spans. */
inline constexpr std::size_t dynamics_history_length = 240;

/** Reading `index` of `meters`, `missing` when there is none.  [any] */
float meter_reading(std::span<const float> meters, std::size_t index, float missing) noexcept;

/** Appends this frame's entry, dropping the oldest beyond the length. */
void push_dynamics_history(DynamicsHistory& history, std::array<float, 3> entry);

/** Which trace of the history a point list follows. */
enum class HistoryTrace { input, output, gain };

/** One point per entry, oldest first, in `rect`: entry i of n at
    right − step × (n − i) with step = width / 240; the levels on the axis
    from -60 dB (bottom) to 0 dB (top), the gain change from the top down,
    `gain_scale` dB reaching the bottom; both kept inside.  [any] */
std::vector<Vec2> history_points(const DynamicsHistory& history, Rect rect, HistoryTrace trace, float gain_scale);
/** The same into `points`, reusing its storage.  [any] */
void history_points_into(std::vector<Vec2>& points, const DynamicsHistory& history, Rect rect, HistoryTrace trace,
                         float gain_scale);

/** A horizontal dashed line from `x0` to `x1` at `y`: dashes of `dash`
    with `gap` between, the last one cut at `x1`; the threshold and the
    limiter's ceiling marks.  [any] */
void dashed_line(Painter& p, float x0, float x1, float y, float dash, float gap, Stroke stroke);

/** The dashed lines over the traces. */
struct HistoryMarkers {
    float threshold = 0.0f;
    bool show_close = false;
    float close = 0.0f;  // drawn when shown and below the threshold
};

/** The graph, `size` at the cursor. `gain_now` is the current reading
    (0 or negative when reducing); `gain_scale` the depth of gain change
    that reaches the bottom (24 for the compressor and de-esser). */
void level_history_graph(Ui& ui, ParamAccess& params, const DynamicsHistory& history, const HistoryMarkers& markers,
                         Vec2 size, float gain_now, float gain_scale);

} // namespace orvella::editors
