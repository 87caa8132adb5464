#pragma once
/** The audio (retouch) editor's record: which clip it shows, its view, its
    own selection, the detector results it shows and caches, the gesture in
    progress and the request the chips panel leaves for the canvas; with the
    kinds its parts share and the mapping between the clip's source frames
    and project samples.

    The record lives in the tab's TimelineView while the editor is open; it
    is neither saved nor undone: only committed edit lists reach the project.

    Threads: [ui] only, apart from the [any] computations marked so. */

#include <orvella/core/project.hpp>
#include <orvella/ui/document/analysis_workers.hpp>
#include <orvella/ui/timeline/loop_link.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvella {
struct History;
}

namespace orvella::ui {

class Document;
struct TimelineView;

/** The seven detector results the editor can show, in chip order. */
enum class ChipKind : std::uint8_t { Phrases = 0, Background, Breaths, Sibilants, Clicks, Clipping, Hits };

inline constexpr std::size_t k_chip_kind_count = 7;

/** Every kind, in chip order.  [any] */
inline constexpr std::array<ChipKind, k_chip_kind_count> k_chip_kinds{
    ChipKind::Phrases, ChipKind::Background, ChipKind::Breaths, ChipKind::Sibilants,
    ChipKind::Clicks,  ChipKind::Clipping,   ChipKind::Hits,
};

/** The word of a kind in `AE_SHOW` and `AE_DO` ("phrases" ... "hits").  [any] */
std::string_view chip_kind_word(ChipKind kind) noexcept;
/** The kind a word names, exactly (no trimming, case-sensitive).  [any] */
std::optional<ChipKind> chip_kind_of_word(std::string_view word) noexcept;
/** The variant index of the entry that retouches a kind (Hits: moves).  [any] */
std::size_t chip_edit_kind(ChipKind kind) noexcept;
/** The kind's colour, RGBA.  [any] */
std::array<std::uint8_t, 4> chip_kind_color(ChipKind kind) noexcept;

/** A time span in project samples. */
struct EditorSpan {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    friend bool operator==(const EditorSpan&, const EditorSpan&) = default;
};

/** A span the user set aside, in source frames (start <= end). */
struct AsideRegion {
    ChipKind kind = ChipKind::Phrases;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    friend bool operator==(const AsideRegion&, const AsideRegion&) = default;
};

/** Phrases, pauses and breaths of the clip in source frames, with the
    threshold they were found at. */
struct Detections {
    std::vector<EditorSpan> phrases{};
    std::vector<EditorSpan> pauses{};
    std::vector<EditorSpan> breaths{};
    float threshold_db = 0.0f;
    friend bool operator==(const Detections&, const Detections&) = default;
};

/** The gestures of the editor's tools. `band` and `region` index the
    overlay bands of the current frame. */
namespace editor_drag {
struct Select {
    std::uint64_t anchor = 0;
    friend bool operator==(const Select&, const Select&) = default;
};
struct Level {
    std::uint64_t band = 0;
    std::uint64_t region = 0;
    float db = 0.0f;
    bool alone = false;
    friend bool operator==(const Level&, const Level&) = default;
};
struct Edge {
    std::uint64_t band = 0;
    std::uint64_t region = 0;
    bool start = false;
    std::uint64_t at = 0;
    friend bool operator==(const Edge&, const Edge&) = default;
};
struct Pause {
    std::uint64_t pause = 0;
    std::uint64_t keep = 0;
    std::uint64_t press = 0;
    bool alone = false;
    friend bool operator==(const Pause&, const Pause&) = default;
};
struct Threshold {
    float db = 0.0f;
    friend bool operator==(const Threshold&, const Threshold&) = default;
};
struct Hit {
    std::uint64_t at = 0;
    std::uint64_t to = 0;
    std::int64_t grab = 0;
    bool snapped = false;
    friend bool operator==(const Hit&, const Hit&) = default;
};
struct Shift {
    std::uint64_t press = 0;
    std::int64_t by = 0;
    friend bool operator==(const Shift&, const Shift&) = default;
};
struct Erase {
    std::uint64_t press = 0;
    friend bool operator==(const Erase&, const Erase&) = default;
};
} // namespace editor_drag

using EditorDrag = std::variant<std::monostate, editor_drag::Select, editor_drag::Level, editor_drag::Edge,
                                editor_drag::Pause, editor_drag::Threshold, editor_drag::Hit, editor_drag::Shift,
                                editor_drag::Erase>;

/** What lies under the pointer on the canvas. */
namespace editor_zone {
struct LevelHandle {
    std::uint64_t band = 0;
    std::uint64_t region = 0;
    friend bool operator==(const LevelHandle&, const LevelHandle&) = default;
};
struct Edge {
    std::uint64_t band = 0;
    std::uint64_t region = 0;
    bool start = false;
    friend bool operator==(const Edge&, const Edge&) = default;
};
struct PauseHandle {
    std::uint64_t pause = 0;
    friend bool operator==(const PauseHandle&, const PauseHandle&) = default;
};
struct Badge {
    std::uint64_t badge = 0;
    friend bool operator==(const Badge&, const Badge&) = default;
};
struct ThresholdLine {
    friend bool operator==(const ThresholdLine&, const ThresholdLine&) = default;
};
struct Hit {
    std::uint64_t hit = 0;
    friend bool operator==(const Hit&, const Hit&) = default;
};
struct Inside {
    std::uint64_t band = 0;
    std::uint64_t region = 0;
    friend bool operator==(const Inside&, const Inside&) = default;
};
} // namespace editor_zone

using Zone = std::variant<std::monostate, editor_zone::LevelHandle, editor_zone::Edge, editor_zone::PauseHandle,
                          editor_zone::Badge, editor_zone::ThresholdLine, editor_zone::Hit, editor_zone::Inside>;

/** What was under the pointer at the last secondary click. */
struct MenuTarget {
    Zone zone{};
    bool start_edge = false;
    std::uint64_t index = 0;
    std::uint64_t index2 = 0;
    std::uint64_t at = 0;
    friend bool operator==(const MenuTarget&, const MenuTarget&) = default;
};

/** An action asked of the canvas, carried out later in the same frame;
    action -1 is none. The actions: 0 set the kind's level to `value` dB,
    1 build the kind's entry anew, 2 even out the phrases, 3 shorten the
    pauses to `value` seconds, 4 pauses back, 5 hits onto the Under track,
    6 hits onto the grid, 7 hits back in place, 8 nothing, 9 switch the
    kind's entry, 10 take it out. */
struct EditorRequest {
    ChipKind kind = ChipKind::Phrases;
    std::int32_t action = -1;
    float value = 0.0f;
    friend bool operator==(const EditorRequest&, const EditorRequest&) = default;
};

/** An edit list held aside from its clip (the "Original" switch). */
struct PendingEdits {
    std::uint64_t clip = 0;
    std::vector<AudioEdits::Entry> entries{};
    friend bool operator==(const PendingEdits&, const PendingEdits&) = default;
};

/** Where a band of regions over the waveform comes from. */
enum class BandOrigin : std::uint8_t { Detection = 0, Entry = 1, Selection = 2 };

/** One row of regions the canvas draws over the waveform (source frames). */
struct Band {
    std::vector<AudioEdits::Region> regions{};
    BandOrigin origin = BandOrigin::Detection;
    ChipKind kind = ChipKind::Phrases;
    /** The entry's index in the edit list, for an Entry band. */
    std::uint64_t entry = 0;
};

/** A level asked for by a level line or a menu row. */
struct LevelChange {
    std::uint64_t region = 0;
    bool per_region = false;
    float level = 0.0f;
};

struct PositionMapping;

/** A hit's recorded source position and where it sounds (after the moves,
    before the cuts), in source frames. */
using HitMove = AudioEdits::Moved;

inline constexpr double k_editor_min_zoom = 0.05;
inline constexpr double k_editor_max_zoom = 200000.0;

struct AudioEditor {
    std::uint64_t clip = 0;
    /** Project samples per canvas pixel, within 0.05 ... 200000. */
    double zoom = 400.0;
    /** The project sample at the canvas' left edge, never below 0. */
    double scroll = 0.0;
    float amp_zoom = 1.0f;
    bool fitted = false;
    bool refit = false;
    /** The editor's own time selection, kept in step with the loop. */
    std::optional<SampleRange> selection{};
    LoopLink loop_link{};
    bool select_clip_request = false;
    std::optional<std::uint64_t> under_track{};
    /** Shown detector results, no duplicates. */
    std::vector<ChipKind> shown{};
    std::vector<AsideRegion> aside_regions{};
    std::optional<Detections> detections{};
    float detections_threshold_db = 0.0f;
    /** The background threshold the user chose; none: the analysis' own. */
    std::optional<float> threshold_db{};
    std::shared_ptr<const std::vector<std::uint64_t>> hits{};
    float hits_sensitivity_cached = 0.0f;
    float hits_sensitivity = 0.5f;
    std::optional<Clip> ready_clip{};
    EditorDrag drag{};
    std::optional<MenuTarget> menu_target{};
    std::optional<float> zoom_drag{};
    /** 4 eraser, 5 zoom; anything else acts as the hand. */
    std::uint8_t tool = 1;
    EditorRequest request{};
    std::optional<std::string> hint{};
    /** 2 idle, 0 playback started by a press on the ruler, 1 already playing. */
    std::uint8_t audition = 2;

    /** The whole-file analysis of the clip's source: the worker's receiving
        end while it runs and the clip it was started for, then its answer. */
    std::optional<OneShotReceiver<ClipAnalysis>> analysis{};
    std::optional<std::uint64_t> analysed_clip{};
    std::shared_ptr<const ClipAnalysis> analysis_result{};

    /** Stores `entries` as the clip's whole edit list: one undo step under
        `label` (already translated), never merged, recorded only when the
        project changed. Entries that change nothing are dropped first; a
        held list of this clip is dropped.  [ui] */
    static void commit_edits(TimelineView& view, History& history, std::uint64_t clip,
                             std::vector<AudioEdits::Entry> entries, const std::string& label);
    /** Sets a level on a band's region or entry and commits "Set a level";
        a level at or below -60 dB silences (-80 dB).  [ui] */
    static void set_level(TimelineView& view, History& history, std::uint64_t clip_id, const Clip* clip,
                          AudioEditor& editor, const Band& band, float threshold, LevelChange change, bool reset);
    /** Replaces the moves of the hits inside the clip's used span with
        `moves` (only the pairs that matter, the clip's end anchored) and
        commits under `label`.  [ui] */
    static void set_hit_moves(TimelineView& view, History& history, std::uint64_t clip_id, const Clip* clip,
                              const PositionMapping& mapping, std::uint64_t source_length,
                              std::vector<HitMove> moves, const std::string& label);
    /** The hits of the clip's used span with where they sound under the
        edit list in force; the tolerance is 10 ms at `rate`.  [ui] */
    static std::vector<HitMove> clip_hit_placements(const TimelineView& view, std::uint64_t clip_id,
                                                    const Clip* clip, const PositionMapping& mapping,
                                                    std::span<const std::uint64_t> hits, std::uint32_t rate);

    /** The phrases, pauses and breaths of the clip at the threshold in
        force (a threshold drag's, the user's, else the analysis' own),
        found again only when that threshold changed.  [ui] */
    static Detections detected_regions(AudioEditor& editor, const ClipAnalysis& analysis);
    /** The clip's hits (source frames) at the editor's sensitivity, cached
        in the editor; an empty list, not cached, while the analysis, the
        source or its decoded audio is missing.  [ui] */
    static std::shared_ptr<const std::vector<std::uint64_t>> clip_hits(const Document& document,
                                                                       std::uint64_t source, AudioEditor& editor);

    /** Fits the view to the clip (`start`, `length` in project samples) at a
        canvas `width` above 10 pixels; nothing at 10 or less.  [any] */
    void fit_view(std::uint64_t start, std::uint64_t length, float width) noexcept;
    /** Zooms by `factor` keeping the sample under `x` (canvas left `left`).  [any] */
    void zoom_about(float x, float left, double factor) noexcept;
    float x_of(double sample, float left) const noexcept;
    double sample_at(float x, float left) const noexcept;
};

/** The kinds `AE_SHOW`'s text adds, each once, in its order; unknown
    pieces are skipped.  [any] */
std::vector<ChipKind> shown_from_text(std::string_view text);

/** How a clip's source frames and project samples map: the plan of the
    clip's stored edits (never a held list's), its start, offset and end,
    and project samples per source frame. */
struct PositionMapping {
    EditPlan plan{};
    std::uint64_t start = 0;
    std::uint64_t offset = 0;
    std::uint64_t end = 0;
    double ratio = 1.0;

    /** The mapping of `clip` in `project` (a missing source, or a rate of
        0, counts as the project's rate).  [any] */
    static PositionMapping of(const Project& project, const Clip& clip);

    /** A source frame's project sample; 0 when it falls before the
        project's start.  [any] */
    std::uint64_t project_sample(std::uint64_t source) const noexcept;
    /** A project sample's source frame.  [any] */
    std::uint64_t source_frame(std::uint64_t sample) const noexcept;
    /** A position after the moves and before the cuts, in project samples.  [any] */
    std::uint64_t moved_to_project(std::uint64_t moved) const noexcept;
    /** A project sample's position after the moves, before the cuts.  [any] */
    std::uint64_t project_to_moved(std::uint64_t sample) const noexcept;
    /** The used source span [start, end) of the clip.  [any] */
    EditorSpan used_span() const noexcept;
};

/** The edit list in force for a clip: the held list when it is the
    clip's, else a copy of the clip's stored list, else none.  [ui] */
std::vector<AudioEdits::Entry> edits_in_force(const TimelineView& view, std::uint64_t clip_id, const Clip* clip);

/** The entries of `entries` that change something, in order: no phrases
    entry without a level, no moves entry without a moved pair, no entry
    without regions (a normalize entry always stays).  [any] */
std::vector<AudioEdits::Entry> prune_entries(std::vector<AudioEdits::Entry> entries);

/** The hits as (position, target) pairs under the moves of `entries`: the
    moved pairs, the unmoved ones near a hit, and every hit without a pair
    within `tolerance`, with targets kept rising; those at positions in
    [span_start, span_end).  [any] */
std::vector<HitMove> hit_targets(std::span<const std::uint64_t> hits, std::span<const AudioEdits::Entry> entries,
                                 std::uint64_t span_start, std::uint64_t span_end, std::uint64_t tolerance);

/** Puts the editor on a clip: the clip alone is selected; an editor on
    another clip (or none) starts afresh, `AE_SHOW` read; the same clip keeps
    its record; the note and automation editors close. A list held aside
    for another clip goes back onto that clip first.  [ui] */
void open_audio_editor(TimelineView& view, std::uint64_t clip);

/** Closes the editor; a held list goes back onto its clip.  [ui] */
void close_audio_editor(TimelineView& view);

/** A held list put back onto its clip without an undo step (the change
    counter goes up by one); nothing without one.  [ui] */
void restore_pending_edits(TimelineView& view);

} // namespace orvella::ui
