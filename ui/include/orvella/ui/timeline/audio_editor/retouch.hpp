#pragma once
/** What the audio editor does to a clip's edit list beyond the commit
    road: the requests the chips panel leaves for the canvas, the actions of
    the tools' menu, setting a region aside, the detector results by kind,
    the hits of the clip and the level scale of the canvas.

    Every change ends in AudioEditor::commit_edits (one undo step each);
    removing the loop is an undo step of its own.

    Threads: [ui] only, apart from the [any] computations marked so. */

#include <orvella/ui/timeline/audio_editor/audio_editor.hpp>
#include <orvella/engine/shared_audio.hpp>
#include <orvella/ui/timeline/snapping.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace orvella::ui {

/** The regions of a kind over [span_start, span_end) in source frames:
    phrases, pauses and breaths from `detections`, sibilants from the
    analysis' frames, clicks and clipping from its lists, none for Hits;
    a region overlapping a set-aside one of its kind is left out.  [any] */
std::vector<AudioEdits::Region> detected_regions(const ClipAnalysis& analysis, ChipKind kind,
                                                 const Detections& detections, std::uint64_t span_start,
                                                 std::uint64_t span_end, std::span<const AsideRegion> aside);

/** Carries out the editor's pending request (and takes it), once, on the
    clip; `magnets` are the Under track's hit positions (project samples).  [ui] */
void run_editor_request(TimelineView& view, Document& document, const Clip& clip, AudioEditor& editor,
                        const TimelineSettings& settings, std::span<const std::uint64_t> magnets);

/** One action of the tools' menu: `kind` 0..10, `target` the band (kinds
    4 to 6) or the hit's recorded position (7, 8), `index` the region. */
struct RetouchAction {
    std::uint8_t kind = 0;
    std::uint64_t target = 0;
    std::uint64_t index = 0;
};

/** What the canvas drew this frame that the actions work on. */
struct RetouchView {
    std::span<const Band> bands{};
    /** The clip's detected hits, source frames. */
    std::span<const std::uint64_t> hits{};
    /** The Under track's hits, project samples. */
    std::span<const std::uint64_t> reference_hits{};
    /** The clip's file rate, for the hits' 10 ms tolerance. */
    std::uint32_t rate = 0;
};

/** Carries out one action of the tools' menu on the clip.  [ui] */
void apply_retouch_action(TimelineView& view, Document& document, const Clip& clip, AudioEditor& editor,
                          const RetouchView& drawn, RetouchAction action);

/** Takes region `index` of `band` out of the edit list ("Set a region
    aside"); a proposal only joins the editor's set-aside list.  [ui] */
void set_region_aside(TimelineView& view, Document& document, const Clip& clip, AudioEditor& editor,
                      const Band& band, std::uint64_t index);

/** The level a height on the canvas between `top` and `bottom` stands
    for: +18 dB 16 px under the top, 0 dB at 28 %, -48 dB at 95.68 %, -60.1
    dB below; within 0.5 dB of 0 it is 0.  [any] */
float level_at_height(float top, float bottom, float y) noexcept;

/** A position snapped to the timeline's grid (bar, or 2 ... 1/8 beats by
    the division) while snapping is on or the edit mode is Grid; else as
    given.  [ui] */
std::uint64_t snap_to_grid(const TimelineSettings& settings, const Project& project, std::uint64_t position);

/** The regions of the applied shorten entries that keep less than their
    length (a region's own keep, else its entry's), in order, then
    `further`.  [any] */
std::vector<AudioEdits::Region> shortened_pauses(std::span<const AudioEdits::Entry> entries,
                                                 std::span<const AudioEdits::Region> further = {});

/** The clips' files mixed to mono and decimated: `bins` values, bin t the
    mean over the project samples [start + t bin, start + (t + 1) bin) of
    every clip holding that whole span, gain applied, edits, fades and
    stretch not. A clip whose file is not loaded adds nothing.  [ui] */
std::vector<float> decimated_clip_mix(const Document& document, const Project& project, std::span<const Clip> clips,
                                      std::uint64_t start, std::uint64_t bin, std::size_t bins);

/** The decoded file of a source from the document's media pool (its
    path resolved against the project's folder); null while not loaded.  [ui] */
engine::SharedAudio source_audio(const Document& document, std::uint64_t source);

} // namespace orvella::ui
