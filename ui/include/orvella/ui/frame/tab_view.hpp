#pragma once
/** The view state of one project tab. The active tab's lives in the App;
    the others are parked with their documents. Only the parts the App's
    own operations reset or flip live here until the timeline, mixer and
    note editor views land with their windows.  [ui] */

#include "orvella/ui/frame/editor_keys.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace orvella::ui {

/** The state of a note editor that a new project resets. */
struct NoteEditorView {
    std::optional<std::uint64_t> clip{};
    std::vector<std::size_t> selected_notes{};
    bool focused = false;

    /** Back to no clip, no selection, no focus.  [ui] */
    void reset() { *this = {}; }
};

struct TabView {
    /** The timeline's own state: selection, range, clipboard and zoom. */
    TimelineView timeline{};
    std::vector<std::uint64_t> selected_clips{};
    /** The timeline's range selection in project frames (start, end). */
    std::optional<std::pair<std::uint64_t, std::uint64_t>> range_selection{};
    /** A drag or other gesture under way in the timeline. */
    bool gesture_active = false;
    double scroll_x = 0.0;
    double scroll_y = 0.0;
    NoteEditorView timeline_notes{}; ///< the editor under a MIDI clip of the timeline
    bool timeline_notes_open = false;
    NoteEditorView roll_notes{}; ///< the piano roll pane's editor
    bool compact_mixer = false;
    bool master_left = false;
    bool master_track = false;
    /** Asks the timeline to bring the playhead into view next frame. */
    bool follow = false;
    /** What the editor keys set in the editors' views. */
    EditorKeyViews editor_keys{};
};

} // namespace orvella::ui
