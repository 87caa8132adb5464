#pragma once
/** What the note editor's canvas keeps of its view between frames: zoom
    and scroll, the key rows, the tool, the gesture in progress with the
    notes it would leave, and the grid's rectangle as last drawn. One lives
    in each `PianoRollView`; the canvas (canvas.hpp) keeps it consistent
    with the clips it shows.  [ui] */

#include "orvella/core/clip.hpp"
#include "orvella/editors/toolkit/geometry.hpp"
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
    The notes area fills in what it drags; the lane under the grid has the
    last two kinds: drawing values (a straight line with `line_mode`) and
    dragging the value of the note at `anchor_index`. */
enum class NoteGestureKind : std::uint8_t { Move, ResizeEnd, ResizeStart, Rectangle, Paint, Create, Erase, LaneDraw, LaneDrag };

/** Whether the lane under the grid runs the gesture, not the notes area.  [any] */
inline bool is_lane_gesture(NoteGestureKind kind) noexcept {
    return kind == NoteGestureKind::LaneDraw || kind == NoteGestureKind::LaneDrag;
}

struct NoteGesture {
    editors::Vec2 press{};
    NoteGestureKind kind = NoteGestureKind::Rectangle;
    /** The notes and their clips at the press (an Alt-drag's copies
        appended); every frame recomputes from them. */
    std::vector<Note> snapshot{};
    std::vector<std::size_t> owners_snapshot{};
    std::vector<Note> added{};
    std::vector<std::size_t> erased{};
    std::vector<std::size_t> kept_selection{};
    std::optional<Note> anchor{};
    /** Where horizontal movement counts from; moves with auto-scroll. */
    editors::Vec2 origin{};
    editors::Vec2 last{};
    std::size_t part = 0;
    bool copied = false;
    /** Lanes: Shift was held at the press, so values follow the straight
        line from `press` to the pointer. */
    bool line_mode = false;
    /** Lanes: the note whose value head the press grabbed. */
    std::optional<std::size_t> anchor_index{};
    friend bool operator==(const NoteGesture&, const NoteGesture&) = default;
};

/** A key to sound until a time of the interface clock, in seconds. */
struct NotePreview {
    std::uint8_t key = 60;
    double until = 0.0;
    friend bool operator==(const NotePreview&, const NotePreview&) = default;
};

/** The key the editor has switched on, and on which track. */
struct SoundingNote {
    std::uint64_t track = 0;
    std::uint8_t key = 60;
    friend bool operator==(const SoundingNote&, const SoundingNote&) = default;
};

/** A right click on the grid: where, and the note under it; the note
    menu's body reads it. */
struct NoteMenuRequest {
    editors::Vec2 at{};
    std::optional<std::size_t> note{};
    friend bool operator==(const NoteMenuRequest&, const NoteMenuRequest&) = default;
};

/** The notes as a gesture in progress would leave them, with the open
    clip of each; drawn instead of the clips' notes. */
struct GestureNotes {
    std::vector<Note> notes{};
    std::vector<std::size_t> clip_indexes{};
};

/** What the lane under the grid edits: the notes' velocity or chance of
    playing, a controller stream of the notes' channel, or the selected
    note's own expression (MPE). */
enum class LaneKind : std::uint16_t { Velocity, Probability, Controller, NoteExpression };

/** The working copy of the clip's controller points while a lane drag
    runs, with the pointer's clip time of the previous frame. */
struct ControllerPreview {
    std::vector<ControlPoint> points{};
    std::uint64_t last_time = 0;
    friend bool operator==(const ControllerPreview&, const ControllerPreview&) = default;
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
    LaneKind lane_kind = LaneKind::Velocity;
    /** Controller and expression lanes: the controller number 0..127, 128
        pitch bend, 129 channel pressure. */
    std::uint16_t lane_number = 0;
    std::optional<ControllerPreview> controller_preview{};
    /** Fit the view to the notes on the next frame; consumed once. */
    bool frame_request = false;
    /** The editor over the whole window: its own tool row, no digit keys. */
    bool full_window = false;
    NoteTool tool = NoteTool::Selection;
    std::optional<NoteGesture> gesture{};
    std::optional<GestureNotes> gesture_result{};
    ZoomDrag zoom_drag{};
    std::optional<NotePreview> note_preview{};
    std::optional<SoundingNote> sounding_note{};
    /** Other tracks' MIDI clips drawn faintly behind the notes. */
    bool show_other_tracks = true;
    std::optional<std::size_t> hovered_note{};
    std::optional<NoteMenuRequest> note_menu{};
    /** Set by a drag that ends a Pencil, Brush or resize gesture: what a
        click then gives a new note. */
    std::optional<std::uint64_t> last_length{};
    /** The note grid as last drawn; empty until then. */
    editors::Rect grid_rect{ { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity() },
                             { -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() } };
};

} // namespace orvella::ui
