#pragma once
/** The view state of one project tab. The active tab's lives in the App;
    the others are parked with their documents, so each project comes back
    with its timeline scrolled, zoomed and selected as it was left. The
    mixer view joins it when its pane is built.  [ui] */

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/keys/editor_keys.hpp"
#include "orvella/ui/piano_roll/piano_roll_view.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace orvella::ui {

struct TabView {
    /** The timeline of the tab's own document (move-only). */
    TimelineView timeline{};
    PianoRollView timeline_notes{}; ///< the editor under a MIDI clip of the timeline
    bool timeline_notes_open = false;
    PianoRollView roll_notes{}; ///< the piano roll pane's editor
    /** Plug-in windows closed when the tab was parked, opened again when
        it comes back. */
    std::vector<PluginWindowKey> plugin_windows{};
    /** The width the track strip's content took when it was last drawn
        (points); 0 until the strip's view has measured it. */
    float strip_content_width = 0.0f;
    bool compact_mixer = false;
    bool master_left = false;
    bool master_track = false;
    /** Asks the timeline to bring the playhead into view next frame. */
    bool follow = false;
    /** What the editor keys set in the editors' views. */
    EditorKeyViews editor_keys{};
};

} // namespace orvella::ui
