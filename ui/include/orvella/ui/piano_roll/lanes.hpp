#pragma once
/** The lane under the note grid: one property of the notes (velocity,
    chance of playing) drawn as bars, or one controller stream of a clip
    drawn as a step curve, edited with the pointer; the chooser of what it
    shows, its value shapes, and the spreading of notes over MPE channels.

    The edits are plain functions of the view, the frame's context and a
    `LaneFrame` (the lane's geometry), so that they run without a window;
    the `_ui` functions turn one frame's input into them.  [ui] */

#include "orvella/core/clip.hpp"
#include "orvella/editors/toolkit/geometry.hpp"
#include "orvella/ui/piano_roll/ops.hpp"
#include "orvella/ui/piano_roll/piano_roll_view.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::editors {
class Ui;
}

namespace orvella::ui {

inline constexpr float k_lane_min_height = 48.0f;
inline constexpr float k_lane_band_margin = 8.0f;

/** One row of the lane chooser. */
struct NoteLane {
    LaneKind kind = LaneKind::Velocity;
    std::uint16_t number = 0;
    std::string name{};
    friend bool operator==(const NoteLane&, const NoteLane&) = default;
};

/** The fourteen lanes in the chooser's order, names translated.  [ui] */
std::vector<NoteLane> note_lane_table();

/** The name of the lane (also the undo label of its edits); "Velocity"
    for a controller number no row lists.  [ui] */
std::string note_lane_name(LaneKind kind, std::uint16_t number);

/** The stored lane height after the splitter moved by `dy` in an editor
    `editor_height` tall: never below 48, never above 60 % of the editor.  [any] */
float dragged_lane_height(float lane_height, float dy, float editor_height) noexcept;

/** The lane's geometry for one frame. */
struct LaneFrame {
    editors::Rect lane{}; ///< from the grid's left edge to the editor's right
    editors::Rect band{}; ///< the lane less 8 px at the top and the bottom
    float grid_left = 0.0f;
    double scroll_x = 0.0;
    double samples_per_pixel = 100.0;

    /** The x of a timeline position. */
    float x_of(std::uint64_t sample) const noexcept;
    /** The timeline position under x, at least 0. */
    std::uint64_t time_at(float x) const noexcept;
    /** The height of a value v of maximum m. */
    float y_of(double v, double m) const noexcept;
    /** The fraction 0..1 of the band under y. */
    double fraction_at(float y) const noexcept;
};

/** The lane frame of an editor's lane rectangle and the view's mapping.  [any] */
LaneFrame lane_frame(const PianoRollView& view, editors::Rect lane) noexcept;

// --- Velocity and Probability ------------------------------------------------

/** The note whose value head lies under p: the first selected candidate,
    else the first (a head counts within 6 px across and 12 px up or down).  [any] */
std::optional<std::size_t> hit_test_lane_value(const PianoRollView& view, std::span<const Note> notes,
                                               const LaneFrame& frame, editors::Vec2 p) noexcept;

/** Starts a lane drag pressed at p: dragging the grabbed value, or drawing
    (a straight line with Shift).  [any] */
void start_lane_gesture(PianoRollView& view, const NoteEditContext& context, const LaneFrame& frame, editors::Vec2 p,
                        bool shift);

/** Rebuilds the running lane drag's notes for the pointer at p.  [any] */
void update_lane_gesture(PianoRollView& view, const LaneFrame& frame, editors::Vec2 p);

/** Takes the lane drag and commits its notes under the lane's name, unless
    they are the notes at the press.  [ui] */
void end_lane_gesture(PianoRollView& view);

/** A click at p sets the value of the note there (its head, else the
    first stem within 4 px) as one step.  [ui] */
void lane_value_click(PianoRollView& view, const NoteEditContext& context, const LaneFrame& frame, editors::Vec2 p);

// --- Value shapes ------------------------------------------------------------

enum class LaneShape : std::uint8_t {
    AlwaysPlay, HalfTheTime, RandomChances,
    Crescendo, Decrescendo, Compress, Expand, RandomizeSlightly, AccentBeats, AllAt100,
};

/** The shapes the lane's context menu offers, in its order.  [any] */
std::span<const LaneShape> lane_shapes(LaneKind kind) noexcept;

/** The menu row's text, untranslated.  [any] */
std::string_view lane_shape_label(LaneShape shape) noexcept;

/** Shapes the target notes' values; targets past the list are skipped.
    The random shapes repeat themselves for the same note count.  [any] */
void apply_lane_shape(LaneShape shape, std::vector<Note>& notes, std::span<const std::size_t> targets,
                      const TempoMap& tempo, std::uint32_t sample_rate);

/** Runs a shape on the selected notes (every note when none is) as one
    step named after the lane.  [ui] */
void run_lane_shape(PianoRollView& view, const NoteEditContext& context, LaneShape shape);

// --- MPE channels ------------------------------------------------------------

/** Gives every note of every open clip its own channel (2 to 16) where
    notes overlap, clip by clip, keeping the selection on the same notes:
    one step "Spread notes over MPE channels".  [ui] */
void spread_editor_notes_over_mpe_channels(PianoRollView& view, const NoteEditContext& context);

/** Whether the header offers "Own channels": an expression lane with one
    selected note whose channel is channel 1 or shared with another note.  [any] */
bool offers_own_channels(const PianoRollView& view, const NoteEditContext& context) noexcept;

// --- Controller and expression lanes -------------------------------------------

/** The stream a controller or expression lane edits this frame: the open
    clip and its points, the channel, and for an expression lane the span
    of its note (clip times). The points are those of the context it was
    made from, which must outlive it. */
struct ControllerTarget {
    std::size_t part = 0;
    std::uint64_t clip_id = 0;
    std::uint64_t origin = 0;
    std::uint8_t channel = 0;
    std::uint16_t number = 0;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> span{};
    std::span<const ControlPoint> points{};
};

/** None for an expression lane without exactly one valid selected note.
    A controller lane edits the active clip on the selection's common
    channel (0 without one); an expression lane the clip of its note.  [any] */
std::optional<ControllerTarget> controller_target(const PianoRollView& view, const NoteEditContext& context);

/** The clip time under x for the target: at least 0, inside the note's
    span in an expression lane.  [any] */
std::uint64_t controller_time_at(const ControllerTarget& target, const LaneFrame& frame, float x) noexcept;

/** Freehand: replaces the stream's points between two times by one point
    at `to` with `value`, keeping the list sorted by time, then controller.  [any] */
void draw_controller_stroke(std::vector<ControlPoint>& points, std::uint16_t number, std::uint8_t channel,
                            std::uint64_t from, std::uint64_t to, float value);

/** A ramp: replaces the stream's points between t0 and t1 by points every
    `step` samples from the earlier end, valued from a at t0 to b at t1.  [any] */
void draw_controller_ramp(std::vector<ControlPoint>& points, std::uint16_t number, std::uint8_t channel,
                          std::uint64_t t0, std::uint64_t t1, float a, float b, std::uint64_t step);

/** Starts a drawing drag on the stream at p (a ramp with Shift).  [any] */
void start_controller_drag(PianoRollView& view, const ControllerTarget& target, const LaneFrame& frame,
                           editors::Vec2 p, bool shift);

/** Draws into the preview for the pointer at p.  [any] */
void update_controller_drag(PianoRollView& view, const NoteEditContext& context, const ControllerTarget& target,
                            const LaneFrame& frame, editors::Vec2 p);

/** Stores the preview as one step "Draw controller"; the preview goes.  [ui] */
void end_controller_drag(PianoRollView& view, const ControllerTarget& target);

/** A click at p puts a point there (snapped when the view snaps),
    replacing one at the same time: "Add controller point".  [ui] */
void add_controller_point(PianoRollView& view, const NoteEditContext& context, const ControllerTarget& target,
                          const LaneFrame& frame, editors::Vec2 p);

/** A double-click removes the first point of the stream within 6 × 8 px
    of p ("Delete controller point"); false when none is that close.  [ui] */
bool delete_controller_point(PianoRollView& view, const ControllerTarget& target, const LaneFrame& frame,
                             editors::Vec2 p);

// --- One frame ---------------------------------------------------------------

/** The chooser menu's rows; a click sets the kind and number.  [ui] */
void note_lane_menu(LaneKind& kind, std::uint16_t& number, editors::Ui& ui);

/** The header beside the lane: chooser, scale labels, "Own channels".  [ui] */
void lane_header_ui(PianoRollView& view, editors::Ui& ui, const NoteEditContext& context, editors::Rect header);

/** One frame of the Velocity or Probability lane.  [ui] */
void velocity_lane_ui(PianoRollView& view, editors::Ui& ui, const NoteEditContext& context, const LaneFrame& frame);

/** One frame of a controller or expression lane.  [ui] */
void controller_lane_ui(PianoRollView& view, editors::Ui& ui, const NoteEditContext& context, const LaneFrame& frame);

/** The Velocity and Probability lanes' context menu body.  [ui] */
void lane_value_menu(PianoRollView& view, const NoteEditContext& context, editors::Ui& ui);

/** The whole lane area of one frame: splitter, background, header and the
    lane of the view's kind; `lane` is the layout's lane row (header
    included) and `editor_height` the height the layout divided.  [ui] */
void note_lanes(PianoRollView& view, editors::Ui& ui, const NoteEditContext& context, editors::Rect lane,
                float editor_height);

} // namespace orvella::ui
