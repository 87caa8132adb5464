#pragma once
/** TimelineView: the per-tab state of the timeline and of the editors that
    open from it, with the row layout the canvas rebuilds every frame, and the
    small functions that label take lanes and size automation lanes.

    A project tab owns one view; the canvas (timeline.hpp) rebuilds the rows,
    lane labels and geometry each frame and consumes the one-shot requests;
    gestures, menus, commands and editors read and change the rest.

    Threads: [ui] only. */

#include <orvella/core/project.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/engine/media/media_key.hpp>
#include <orvella/ui/document/analysis_workers.hpp>
#include <orvella/ui/actions/action.hpp>
#include <orvella/ui/prefs/preferences.hpp>
#include <orvella/ui/timeline/automation_lane_key.hpp>
#include <orvella/ui/timeline/automation_targets.hpp>
#include <orvella/ui/timeline/audio_editor/audio_editor.hpp>
#include <orvella/ui/timeline/loop_link.hpp>
#include <orvella/ui/timeline/automation/lane_editor_state.hpp>
#include <orvella/ui/timeline/editors/zoom_drag.hpp>
#include <orvella/ui/timeline/gestures/gesture_state.hpp>
#include <orvella/ui/timeline/processing/dialog_states.hpp>
#include <orvella/ui/timeline/menus/clip_clipboard.hpp>
#include <orvella/ui/windows/prepare_window/express_mix_state.hpp>

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace orvella::ui {

class Document;

// Layout of the pane, px.
inline constexpr float k_ruler_height = 34.0f;
inline constexpr float k_overview_height = 26.0f;
inline constexpr float k_toolbar_height = 32.0f;
inline constexpr float k_take_lane_height = 36.0f;
inline constexpr float k_min_header_width = 150.0f;
inline constexpr float k_max_header_width = 420.0f;
inline constexpr float k_usual_header_width = 240.0f;
inline constexpr float k_min_track_height = 40.0f;
inline constexpr float k_max_track_height = 600.0f;
inline constexpr float k_base_track_height = 72.0f;
inline constexpr double k_min_samples_per_pixel = 0.05;
inline constexpr double k_max_samples_per_pixel = 200000.0;
inline constexpr float k_min_waveform_zoom = 1.0f;
inline constexpr float k_max_waveform_zoom = 64.0f;

/** The toolkit's drag payload type of a media file's path (its bytes),
    which the Browser pane's rows carry and the track area accepts. */
inline constexpr const char* k_media_file_payload = "media-file";

/** Media files dropped on the track area and where the pointer let them go. */
struct MediaDrop {
    std::vector<std::string> files{};
    editors::Vec2 pointer{};
    friend bool operator==(const MediaDrop&, const MediaDrop&) = default;
};

/** A time range across tracks; it counts only while start < end. */
struct TimeRange {
    std::vector<std::uint64_t> tracks{};
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool counts() const noexcept { return start < end; }
    friend bool operator==(const TimeRange&, const TimeRange&) = default;
};

/** The span of one take lane picked while comping. */
struct CompSelection {
    bool active = false;
    std::uint64_t track = 0;
    std::size_t lane = 0;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

/** A track and a position in it, for a new MIDI clip. */
struct TrackPosition {
    std::uint64_t track = 0;
    std::uint64_t position = 0;
    friend bool operator==(const TrackPosition&, const TrackPosition&) = default;
};

/** What a secondary click on the clip area hit, for the timeline's context
    menu. Positions are snapped sample positions. */
namespace context_target {
/** An empty spot, over a track's row or below every row. */
struct Canvas {
    std::optional<std::uint64_t> track{};
    std::uint64_t position = 0;
    friend bool operator==(const Canvas&, const Canvas&) = default;
};
struct Clip {
    std::uint64_t clip = 0;
    std::uint64_t position = 0;
    friend bool operator==(const Clip&, const Clip&) = default;
};
/** Inside the time range, on one of its tracks. */
struct Range {
    friend bool operator==(const Range&, const Range&) = default;
};
struct Fade {
    std::uint64_t clip = 0;
    bool fade_in = false;
    friend bool operator==(const Fade&, const Fade&) = default;
};
/** The overlap of two neighbouring clips of one track. */
struct Crossfade {
    std::uint64_t left = 0;
    std::uint64_t right = 0;
    friend bool operator==(const Crossfade&, const Crossfade&) = default;
};
} // namespace context_target

using ContextTarget = std::variant<context_target::Canvas, context_target::Clip, context_target::Range,
                                   context_target::Fade, context_target::Crossfade>;

/** What a secondary click on the ruler hit: its snapped time and the marker
    under the pointer, if any. */
struct RulerTarget {
    std::uint64_t position = 0;
    std::optional<std::uint64_t> marker{};
    friend bool operator==(const RulerTarget&, const RulerTarget&) = default;
};

/** A marker's name being edited on the ruler. */
struct MarkerRename {
    std::string text{};
    std::uint64_t marker = 0;
    /** The field took the keyboard focus in its first frame. */
    bool focus_given = false;
    friend bool operator==(const MarkerRename&, const MarkerRename&) = default;
};

/** One visible row: an index into the project's track list and its depth. */
struct TimelineRow {
    std::uint64_t track_index = 0;
    std::uint64_t depth = 0;
    friend bool operator==(const TimelineRow&, const TimelineRow&) = default;
};

/** What `TimelineView::track_at_y` found: the row's track and how far below
    the row's top the position lies. */
struct TrackHit {
    std::uint64_t track = 0;
    float offset = 0.0f;
    friend bool operator==(const TrackHit&, const TrackHit&) = default;
};

/** A take lane under a position: the track and the lane's index. */
struct TakeLaneHit {
    std::uint64_t track = 0;
    std::size_t lane = 0;
    friend bool operator==(const TakeLaneHit&, const TakeLaneHit&) = default;
};

/** The rectangle that contains nothing: left and top +inf, right and bottom -inf. */
inline constexpr editors::Rect empty_rect() noexcept {
    constexpr float inf = std::numeric_limits<float>::infinity();
    return { { inf, inf }, { -inf, -inf } };
}

/** A shown automation lane of this frame: its curve and its rectangle. */
struct LaneHit {
    AutomationLaneKey key{};
    editors::Rect rect{};
    friend bool operator==(const LaneHit&, const LaneHit&) = default;
};

/** The large automation editor while it is open: its own view (zoom in
    samples per pixel within 0.05..200000, the first visible sample, never
    below 0, the rows' vertical scroll), the least height of one row, the
    request to fit the view next frame, its snap switch, unset until the
    editor's first frame sets it from the timeline's, and the zoom tool's
    drag. */
struct AutomationEditorView {
    double samples_per_pixel = 400.0;
    double scroll = 0.0;
    float scroll_y = 0.0f;
    float band_height = 200.0f;
    bool fit_request = false;
    std::optional<bool> snap{};
    ZoomDrag zoom_drag{};
    friend bool operator==(const AutomationEditorView&, const AutomationEditorView&) = default;
};

/** A repair the audio editor hands back for one clip, applied by the
    canvas once the editor no longer shows that clip. */
struct AudioEditRequest {
    std::uint64_t clip = 0;
    AudioEdits::Entry repair{};
    friend bool operator==(const AudioEditRequest&, const AudioEditRequest&) = default;
};

/** The attacks found in one media file, for the transient commands and
    the audio editor's hit snapping: the whole-file analysis while it runs,
    then every onset and, once asked for, the real hits among them, in the
    file's frames at `rate` (the rate of the audio analysed). A list stays
    null until it is known. */
struct OnsetAnalysis {
    std::optional<OneShotReceiver<ClipAnalysis>> running{};
    std::shared_ptr<const std::vector<std::uint64_t>> onsets{};
    std::shared_ptr<const std::vector<std::uint64_t>> hits{};
    std::uint32_t rate = 0;
};

struct TimelineView {
    /** A view of `document` with every field at its starting value.  [ui] */
    static TimelineView create(std::shared_ptr<Document> document);

    /** The track whose own row height contains `y` (from the top of the
        track area, before `scroll_y`), with the offset below its top; none
        outside the rows or inside a track's take or automation lanes.
        `tracks` is the list that `rows` indexes.  [ui] */
    std::optional<TrackHit> track_at_y(std::span<const Shared<Track>> tracks, float y) const;
    /** The take lane under `y`, same coordinates; none for a track that
        hides its takes.  [ui] */
    std::optional<TakeLaneHit> take_lane_at(std::span<const Shared<Track>> tracks, float y) const;

    std::shared_ptr<Document> document{};

    // Tools and editors.
    std::uint8_t tool = 0;
    std::uint8_t automation_tool = 0;
    bool in_automation_editor = false;

    // Selections.
    std::vector<std::uint64_t> selected_clips{};
    std::optional<std::uint64_t> selection_anchor{};
    std::optional<TimeRange> range{};
    LoopLink loop_link{};
    CompSelection comp_selection{};
    /** The clips the running Erase or Mute sweep passed, in the order passed. */
    std::vector<std::uint64_t> sweep_clips{};
    /** The last secondary click on the clip area; none in a new view. */
    std::optional<ContextTarget> context_target{};
    /** The last secondary click on the ruler; none while its menu is closed. */
    std::optional<RulerTarget> ruler_target{};
    std::optional<MarkerRename> marker_rename{};
    /** The clip clipboard; it stays with the window when tabs switch. */
    ClipClipboard clipboard{};

    // Renaming a track in its header: both present while a name is edited.
    std::optional<std::uint64_t> rename_track{};
    std::optional<std::string> rename_text{};
    /** Absent while the large automation editor is closed. */
    std::optional<AutomationEditorView> automation_editor{};
    /** Absent while the audio editor is closed. */
    std::optional<AudioEditor> audio_editor{};
    /** An edit list held aside from its clip; it stands for the clip's
        stored list while the editor shows that clip. */
    std::optional<PendingEdits> pending_edits{};
    /** A repair waiting to be applied; none after it was taken. */
    std::optional<AudioEditRequest> audio_edit_request{};
    /** The onsets of each media file asked about, by media key; entries are
        added and never removed. */
    std::unordered_map<std::string, OnsetAnalysis, engine::MediaKeyHash, engine::MediaKeyEqual> onset_cache{};

    // One-shot requests, consumed by the canvas.
    std::optional<TrackPosition> new_midi_clip_request{};
    std::optional<std::uint64_t> export_track_request{};
    /** An Express Mix asked for from a track menu, for its window. */
    std::optional<ExpressMixRequest> express_mix_request{};
    /** 254: none; 255: delete the selected points; else a curve shape. */
    std::uint8_t automation_shape_request = 254;
    bool follow_request = false;
    std::optional<std::pair<std::uint64_t, bool>> clip_effects_request{};
    /** Open (true) or close (false) the note editor; the frame acts on it. */
    std::optional<bool> note_editor_request{};
    std::vector<Action> pending_actions{};
    /** Files let go over the track area by a drag from the Browser pane,
        imported by the frame as files dropped on the window are. */
    std::optional<MediaDrop> media_drop{};

    /** The Strip Silence and Process Clips dialogs. */
    ProcessingDialogs processing{};

    // Horizontal view.
    double samples_per_pixel = 400.0;
    double scroll_samples = 0.0;
    std::uint64_t last_playhead = 0;
    bool fitted = false;
    /** 255 none, 0 left edge, 1 right edge, 2 move. */
    std::uint8_t overview_drag = 255;
    std::optional<std::pair<double, double>> saved_zoom{};

    // Vertical view and rows.
    float track_height = k_base_track_height;
    std::optional<float> compact_saved_height{};
    float scroll_y = 0.0f;
    float waveform_zoom = 1.0f;
    /** How the clips' waveforms are drawn. */
    WaveView wave_view{};
    float header_width = k_usual_header_width;
    bool header_width_changed = false;
    bool show_master_lanes = false;
    std::vector<TimelineRow> rows{};
    std::vector<float> row_tops{};
    std::vector<float> row_heights{};
    float content_height = 0.0f;
    /** The description of each shown automation lane by (track id, lane
        index), and of each visible clip envelope by (clip id, lane index). */
    std::map<std::pair<std::uint64_t, std::size_t>, AutomationTargetInfo> lane_labels{};
    std::map<std::pair<std::uint64_t, std::size_t>, AutomationTargetInfo> envelope_labels{};
    /** The shown lanes under the visible rows that reach the clip area. */
    std::vector<LaneHit> lane_hits{};

    // Automation.
    /** The selected automation points, if any. */
    std::optional<AutomationPointSelection> automation_selection{};
    /** The lane editor's drag gesture, point menu target and value entry;
        `automation_owner` is the toolkit id of the area whose lane last
        started a gesture or opened the menu. */
    std::optional<AutomationDrag> automation_drag{};
    AutomationMenuTarget automation_menu{};
    std::optional<AutomationValueEntry> automation_entry{};
    std::uint64_t automation_owner = 0;
    /** The lanes the lane editor drew in the current frame, in call order,
        and the toolkit pass they were drawn in (the list starts afresh in
        each pass). */
    std::vector<LaneHit> drawn_lanes{};
    int drawn_lanes_pass = -1;
    /** The target the automation editor shows per track id; never shrinks. */
    std::unordered_map<std::uint64_t, AutomationTarget> lane_targets{};
    /** Names and ranges of hosted plug-in parameters by (track id, target). */
    PluginParamCache plugin_param_cache{};

    // Geometry of the last frame.
    /** The editor windows drawn over the pane, whose wheel is theirs. */
    std::vector<editors::Rect> editor_window_rects{};
    editors::Rect clip_area = empty_rect();
    editors::Rect ruler_rect = empty_rect();
    float clip_area_width = 800.0f;
    bool pointer_in_clip_area = false;
    std::optional<editors::Vec2> pointer_pos{};

    /** Set while a pointer gesture runs: no playhead follow, no loop link. */
    bool gesture_active = false;
    /** Drawn instead of the document's project while present. */
    std::optional<Project> preview_project{};
    /** The running pointer gesture, and the primary button as it follows it. */
    std::optional<TimelineGesture> gesture{};
    GesturePointer gesture_pointer{};
};

/** The label of a playlist or take lane: its first recorded clip's take
    ("{section} · Take {n}" or "Take {n}"), else its name ("Before
    recording" and "Take …" translated, others as they are).  [ui] */
std::string take_label(const Playlist& playlist);

/** Positions of the lanes a track shows, ascending; none while its
    automation is hidden.  [any] */
std::vector<std::size_t> visible_lane_indices(const Track& track);

/** Height of one automation lane under a track: clamp(height × 84, 40, 320) px.  [any] */
float automation_lane_height(const AutomationLane& lane);

/** Height of a track's shown automation lanes: each clamp(height × 84,
    40, 320) px.  [any] */
float lanes_height(const Track& track);

/** A track's own row height at a base height: clamp(base × the track's
    factor, 40, 600).  [any] */
float own_track_height(float base, const Track& track);

/** Rebuilds `rows`, `row_tops`, `row_heights` and `content_height` from the
    project: own height, 36 px per shown take, then the shown lanes.  [ui] */
void lay_out_rows(TimelineView& view, const Project& project);

/** `project.end()`, its walk over every clip made again only when a track's
    box differs from the last call's on this thread (the boxes are held, so
    that any change makes a new one): the timeline asks in every frame.  [ui] */
std::uint64_t project_end(const Project& project);

/** Height of the master lanes strip: the master's volume lane first (105 px
    per unit of height, present even without automation, hidden or not),
    then its other shown lanes that are not Gain (84 px per unit), each
    clamped to 40..320.  [any] */
float master_lanes_height(const Master& master);

/** The rectangles of the pane, from its area below the tool bar row. */
struct TimelineLayout {
    float header_column_width = 0.0f;
    editors::Rect corner{};
    editors::Rect ruler{};
    editors::Rect clip_area{};
    editors::Rect overview{};
    editors::Rect header_column{};
    /** The master block's header column and lane canvas, between the ruler
        and the tracks; empty (0 high) while the master track is hidden. */
    editors::Rect master_header{};
    editors::Rect master_canvas{};
};

/** Lays the pane out: a header column of `header_width` within 150 and
    min(0.6 × width, 420) (never below 150), the ruler and corner box 34 px
    high, the master lanes strip of `master_lanes` px, the clip area, and the
    26 px overview strip under it.  [any] */
TimelineLayout timeline_layout(editors::Rect area, float header_width, float master_lanes);

} // namespace orvella::ui
