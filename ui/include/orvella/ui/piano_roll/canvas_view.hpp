#pragma once
/** What the note editor's canvas keeps of its view between frames: zoom
    and scroll, the key rows, the tool, the gesture in progress with the
    notes it would leave, and the grid's rectangle as last drawn. One lives
    in each `PianoRollView`; the canvas (canvas.hpp) keeps it consistent
    with the clips it shows.  [ui] */

#include "orvella/core/clip.hpp"
#include "orvella/editors/geometry.hpp"
#include "orvella/ui/keys/editor_keys.hpp"
#include "orvella/ui/timeline/editors/zoom_drag.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace orvella::ui {

inline constexpr double k_note_min_samples_per_pixel = 0.5;
inline constexpr double k_note_max_samples_per_pixel = 50000.0;
inline constexpr float k_note_min_row_height = 6.0f;
inline constexpr float k_note_max_row_height = 40.0f;

/** A pointer gesture of the notes area or a lane, spanning frames; while
    one runs the open clips stay and the view does not follow the playhead.
    The notes area fills in what it drags. */
struct NoteGesture {
    editors::Vec2 press{};
    friend bool operator==(const NoteGesture&, const NoteGesture&) = default;
};

/** The notes as a gesture in progress would leave them, with the open
    clip of each; drawn instead of the clips' notes. */
struct GestureNotes {
    std::vector<Note> notes{};
    std::vector<std::size_t> clip_indexes{};
};

/** The 128 keys from 127 down to 0: the rows without folding.  [any] */
std::vector<std::uint8_t> all_note_keys();

struct PianoRollCanvasState {
    /** Key of each row, top to bottom, always falling; the canvas lays
        them out on its first frame (all 128 unless folded). */
    std::vector<std::uint8_t> key_rows{};
    double samples_per_pixel = 100.0;
    /** Sample position at the grid's left edge. */
    double scroll_x = 0.0;
    float row_height = 14.0f;
    /** Pixels from the top of the first row to the grid's top. */
    float scroll_y = 700.0f;
    float lane_height = 120.0f;
    /** Fit the view to the notes on the next frame; consumed once. */
    bool frame_request = false;
    /** The editor over the whole window: its own tool row, no digit keys. */
    bool full_window = false;
    NoteTool tool = NoteTool::Selection;
    std::optional<NoteGesture> gesture{};
    std::optional<GestureNotes> gesture_result{};
    ZoomDrag zoom_drag{};
    /** The note grid as last drawn; empty until then. */
    editors::Rect grid_rect{ { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity() },
                             { -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() } };
};

} // namespace orvella::ui
