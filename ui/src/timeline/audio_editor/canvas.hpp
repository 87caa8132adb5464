#pragma once
/** The audio editor's canvas: the ruler, the clip's waveform in the
    editor's own view, and over it the bands of what was found and what was
    retouched, the issue badges, the hits against the Under track, the
    background threshold, the selection and the playhead; then the view's
    own input (wheel, ruler, zoom tool) and the hand-over to the request
    executor or the tools.

    `ToolView` is everything the canvas drew in one frame, rebuilt every
    frame, for the tools and the hit test. The debugging variables
    (`AE_VIEW`, `AE_HOVER`, `AE_DO`, `AE_DRAG`) are read here on every
    frame; their parsers are pure so that tests read them too.

    Threads: [ui] only. */

#include <orvella/core/project.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/ui.hpp>
#include <orvella/ui/timeline/audio_editor/audio_editor.hpp>
#include <orvella/ui/timeline/snapping.hpp>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace orvella::ui {

class Document;
struct TimelineView;

/** Pixels of the ruler strip at the canvas' top. */
inline constexpr float k_audio_ruler_height = 34.0f;

/** Issues of one kind close enough on screen to read as one mark. */
struct CanvasBadge {
    std::uint64_t first_issue = 0;
    std::uint64_t count = 0;
    /** Start of the first issue and end of the last, source frames. */
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    float x0 = 0.0f;
    float x1 = 0.0f;
    ChipKind kind = ChipKind::Clicks;
    bool repaired = false;
};

/** How a band is drawn: the level of its regions that carry none of
    their own, its colour and its entry's switch (off for proposals and the
    selection). */
struct BandLook {
    float level = 0.0f;
    editors::Rgba color{};
    bool on = false;
};

/** What the canvas drew this frame, with its mapping and view. */
struct ToolView {
    editors::Rect rect{};
    float body_top = 0.0f;
    float split = 0.0f;
    /** The clip area less 16 px above and below: where levels are drawn. */
    editors::Rect inner{};
    double zoom = 1.0;
    double scroll = 0.0;
    std::uint32_t project_rate = 1;
    std::uint32_t analysis_rate = 1;
    PositionMapping mapping{};
    /** The edit list in force. */
    std::vector<AudioEdits::Entry> entries{};
    std::vector<Band> bands{};
    /** One per band. */
    std::vector<BandLook> looks{};
    /** Per band and region: the level drawn (dB) and its line's y. */
    std::vector<std::vector<float>> levels{};
    std::vector<std::vector<float>> level_ys{};
    std::vector<CanvasBadge> badges{};
    /** The clip's hits in its used span: recorded place and where they sound. */
    std::vector<HitMove> hits{};
    /** The Under track's hits, project samples. */
    std::vector<std::uint64_t> magnets{};
    float threshold_db = -50.0f;
    bool threshold_visible = false;
    /** Where the threshold is grabbed (its label box) while it shows. */
    std::optional<editors::Rect> threshold_line{};
    bool hits_shown = false;
    /** The clip's detected hits, source frames. */
    std::vector<std::uint64_t> hit_sources{};
    /** Phrases, pauses and breaths at the threshold in force, with an analysis. */
    std::optional<Detections> detections{};
    std::uint64_t source_length = 0;
    std::uint32_t source_rate = 1;
    TimelineSettings snap{};
    const Project* project = nullptr;
    Zone hover{};
    bool pointer_inside = false;
    /** The clip as drawn (its start moved during a Shift drag). */
    Clip drawn{};

    float x_of(double sample) const noexcept {
        return rect.min.x + static_cast<float>((sample - scroll) / zoom);
    }
    double sample_at(float x) const noexcept;
};

/** The height of level `db` between `top` and `bottom`: -60 dB and below
    at the bottom, +18 dB and above at the top, 0 dB at 28 %.  [any] */
float level_y(float db, float top, float bottom) noexcept;

/** Draws and runs one frame of the canvas over `rect` (below the chips,
    above the hint line); what it drew.  [ui] */
ToolView audio_editor_canvas(TimelineView& view, editors::Ui& ui, Document& document, const Project& project,
                         const Clip& clip, AudioEditor& editor, editors::Rect rect, const TimelineSettings& settings,
                         bool delete_request = false);

/** The ruler's menu inside its open popup: "Deselect" with a selection,
    "Remove loop" (one step "Clear loop") with a loop.  [ui] */
void canvas_ruler_menu(editors::Ui& ui, std::optional<SampleRange>& selection, bool has_loop, History& history);

// --- debugging variables ---------------------------------------------------

/** `AE_VIEW`: start and length in seconds, pieces that are no numbers
    skipped; none with fewer than two.  [any] */
std::optional<std::pair<double, double>> view_of_variable(std::string_view text);

/** The view `AE_VIEW` asks for on a canvas `width` px wide: the zoom kept
    within its bounds whatever the length or width.  [any] */
void apply_view_variable(AudioEditor& editor, std::pair<double, double> view, std::uint32_t rate,
                         float width) noexcept;

/** `AE_HOVER`'s zone; `first_hit` is the index of the first hit at or
    right of the canvas' left edge. None for text it does not take.  [any] */
std::optional<Zone> hover_of_variable(std::string_view text, std::uint64_t first_hit);

/** `AE_DO`'s items in order, one per item; none for an unknown word.  [any] */
std::vector<std::optional<EditorRequest>> requests_of_variable(std::string_view text);

/** The canvas frames counted for `AE_DO` and `AE_DRAG` (frames with an
    analysis of the clip), shared by every editor of the process.  [ui] */
std::uint64_t audio_editor_frame_count() noexcept;
/** Back to 0, for tests.  [ui] */
void reset_audio_editor_frame_count() noexcept;

} // namespace orvella::ui
