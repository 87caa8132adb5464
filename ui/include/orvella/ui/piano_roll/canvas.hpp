#pragma once
/** The note editor's canvas: the editor of the open MIDI clips, drawn once a
    frame inside the Piano roll pane or the timeline's full-window note
    editor. From top to bottom a tool row, the chord strip, the ruler with
    the playhead, the note grid with the keyboard column on its left, and
    the lane under the grid.

    The layout and the mapping between screen and music are public so that
    the notes area and the lanes work in the same coordinates.  [ui] */

#include "orvella/core/project.hpp"
#include "orvella/editors/toolkit/geometry.hpp"
#include "orvella/editors/toolkit/ui.hpp"
#include "orvella/ui/piano_roll/ops.hpp"
#include "orvella/ui/piano_roll/piano_roll_view.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

inline constexpr float k_note_tool_row_height = 34.0f;
inline constexpr float k_note_full_window_tool_row_height = 36.0f;
inline constexpr float k_tracks_list_width = 176.0f;
inline constexpr float k_chord_strip_height = 18.0f;
inline constexpr float k_note_ruler_height = 22.0f;
inline constexpr float k_keyboard_width = 74.0f;
inline constexpr float k_lane_splitter_height = 6.0f;

inline constexpr std::string_view k_empty_editor_text =
    "Select a MIDI clip to edit its notes.\nCreate one with Track › New MIDI clip, or by double-clicking an "
    "empty part of a track.";

/** The canvas's rectangles for the space below the tool row. */
struct CanvasLayout {
    editors::Rect space{};    ///< filled with the well colour first
    editors::Rect chords{};   ///< the chord strip over the grid's width
    editors::Rect ruler{};    ///< between the chord strip and the grid
    editors::Rect keyboard{}; ///< the keyboard column beside the grid
    editors::Rect grid{};
    editors::Rect lane{};     ///< from the lane's top to the bottom
};

/** The layout of `space` (below the tool row; its left edge is that of the
    editor, one pixel right of the Tracks list in the full-window editor):
    the lane takes max(min(lane height, 30 % of the space), 48) at the
    bottom, 6 px above it hold the splitter; chord strip 18 px and ruler
    22 px on top; keyboard 74 px on the left.  [any] */
CanvasLayout canvas_layout(editors::Rect space, float lane_height) noexcept;

/** Screen ↔ music of one frame: x(t) = left + (t − scroll_x) /
    samples_per_pixel; row i spans top + i × row_height − scroll_y and one
    row height down.  [any] */
struct CanvasMapping {
    double scroll_x = 0.0;
    double samples_per_pixel = 100.0;
    float left = 0.0f;
    float top = 0.0f;
    float row_height = 14.0f;
    float scroll_y = 0.0f;
    std::size_t rows = 0;

    float x_of(double sample) const noexcept {
        return left + static_cast<float>((sample - scroll_x) / samples_per_pixel);
    }
    /** The sample under x, 0 before the first. */
    double sample_at(float x) const noexcept;
    float row_top(std::size_t row) const noexcept {
        return top + static_cast<float>(row) * row_height - scroll_y;
    }
    /** The row under y, clamped to the first and last (0 without rows). */
    std::size_t row_at(float y) const noexcept;
};

/** The mapping of the view onto its grid rectangle as last drawn.  [any] */
CanvasMapping canvas_mapping(const PianoRollView& view) noexcept;

/** Each frame's clip list: when it differs from the open clips and no
    gesture runs, the view asks to frame the notes (none of the new ids was
    shown, or the list is empty), shows the new clips, clears the selection
    and drops the gesture's notes and the transform preview; the active clip stays when still shown,
    else becomes the last given id.  [ui] */
void sync_open_clips(PianoRollView& view, std::span<const std::uint64_t> clip_ids);

/** What framing reads of the open clips: their starts and lengths. */
struct ClipSpan {
    std::uint64_t start = 0;
    std::uint64_t length = 0;
};

/** Fits the view to the notes' keys and the clips' time in a grid of
    `grid` size (see the canvas's framing rules).  [any] */
void frame_notes(PianoRollCanvasState& view, std::span<const Note> notes, std::span<const ClipSpan> clips,
                 editors::Vec2 grid);

/** The wheel and pointer input of one frame over the editor.  [any] */
struct ViewInput {
    double zoom = 1.0; ///< a pinch, or Ctrl with the wheel
    float dx = 0.0f;
    float dy = 0.0f;
    bool alt = false;
    bool shift = false;
    std::optional<editors::Vec2> pointer{};
    bool middle_held = false;
    editors::Vec2 pointer_delta{};
};

/** Zoom by `zoom` about the pointer (the grid's middle without one), else
    Alt+wheel row height about the pointer, else Shift+wheel in time, else
    plain scrolling; then the middle-button drag. True when the middle
    button moved the view (the grabbing hand shows).  [any] */
bool apply_view_input(PianoRollCanvasState& view, const ViewInput& input);

/** Zoom by k about screen x (tool-row buttons, the Zoom tool): new =
    clamp(old × k), the time under x kept.  [any] */
void zoom_about(PianoRollCanvasState& view, double k, float x);

/** Both scrolls back in range for `rows` rows in the grid as drawn.  [any] */
void clamp_scroll(PianoRollCanvasState& view);

/** The playhead follow: while playing and no gesture runs, a playhead past
    8 px before the right edge or left of the grid puts it 5 % from the left.
    [any] */
void follow_note_playhead(PianoRollCanvasState& view, std::uint64_t playhead, bool playing);

/** The rows of the keys: all 128 without folding; folded, the notes' keys,
    plus the in-scale keys 24..108 with a scale; falling.  [any] */
std::vector<std::uint8_t> key_rows_for(bool fold, const ScaleSetting& scale, std::span<const Note> notes);

/** Stores a changed row list, keeping the notes' average key (60 without
    notes) at the same height on screen. Nothing when the list is the same.  [any] */
void update_key_rows(PianoRollCanvasState& view, std::vector<std::uint8_t> rows, std::span<const Note> notes);

/** The length in samples of one grid step from `position`, at least 16.  [any] */
std::uint64_t grid_step_length(std::uint8_t grid, const TempoMap& tempo, std::uint32_t sample_rate,
                               std::uint64_t position) noexcept;

/** Where ruler clicks and pasted notes snap for a grid division: bar lines
    for "1 bar", else its beats.  [any] */
SnapGrid grid_snap(std::uint8_t grid) noexcept;

/** The step between two grid lines in beats for a grid at `pixels_per_beat`:
    the division's line step, doubled while under 7 px and under 4 beats.  [any] */
double grid_line_step(std::uint8_t grid, double pixels_per_beat) noexcept;

/** Whether bar `bar` (counted from 1) is numbered on the ruler when four
    beats are `four_beats` px wide.  [any] */
bool bar_numbered(std::uint32_t bar, float four_beats) noexcept;

/** The name of a grid division ("1/16 T"; "1 bar" translated).  [ui] */
std::string grid_division_name(std::uint8_t grid);

/** The note editor for one frame in `area`, on the given clips (the pane:
    the last selected MIDI clip; the full-window editor: every selected
    one).  [ui], inside a toolkit window. */
void piano_roll_canvas(PianoRollView& view, editors::Ui& ui, editors::Rect area,
                       std::span<const std::uint64_t> clip_ids);

} // namespace orvella::ui
