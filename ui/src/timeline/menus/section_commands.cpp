/*
 * Turns the passage, the clip selection and the saved zoom into project edits and view changes.
 * `section_command` takes its bounds from `passage_of`, makes the edit through the document's
 * history and only then touches selection, range and playhead, so a missing passage leaves all of
 * them alone. `fades_command` prefers the range to the selected clips. `zoom_to_selection` edits
 * nothing in the project: it swaps the view's zoom with `saved_zoom`, which makes it a toggle.
 */
#include "timeline/menus/timeline_commands.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"

#include <orvella/core/numeric.hpp>
#include <orvella/editors/text/translation.hpp>

#include <algorithm>

namespace orvella::ui {

namespace {

/** The view's range when it has one (even an empty one), else the loop;
    a passage only while start < end. */
std::optional<SampleRange> passage_of(const TimelineView& view, const Project& project) {
    std::optional<SampleRange> span;
    if (view.range)
        span = SampleRange{ view.range->start, view.range->end };
    else if (project.loop_range)
        span = project.loop_range;
    if (!span || span->first >= span->second)
        return std::nullopt;
    return span;
}

void seek(Document& document, std::uint64_t frame) {
    // Without an engine there is no playhead to move, and the commands still complete their edit.
    if (document.engine != nullptr)
        document.engine->seek(frame);
}

/** Earliest start and latest end of the selected clips (first match by id
    on the main lanes, tracks in order); none without a found clip. */
std::optional<SampleRange> selected_extent(const TimelineView& view, const Project& project) {
    std::optional<SampleRange> extent;
    for (const std::uint64_t id : view.selected_clips) {
        const Clip* clip = project.clip(id);
        // A selected id may have no clip in the project; it is skipped, so the extent can stay
        // empty even with a non-empty selection.
        if (clip == nullptr)
            continue;
        if (!extent)
            extent = SampleRange{ clip->start, clip->end() };
        extent->first = std::min(extent->first, clip->start);
        extent->second = std::max(extent->second, clip->end());
    }
    return extent;
}

} // namespace

void section_command(TimelineView& view, Document& document, Action action) {
    if (action != Action::CropToSelection && action != Action::RemoveSection && action != Action::ClearSection)
        return;
    const auto passage = passage_of(view, document.project());
    if (!passage) {
        document.push_notice(std::string(editors::tr(k_select_passage_or_loop)));
        return;
    }
    const std::uint64_t start = passage->first;
    const std::uint64_t end = passage->second;
    document.history.edit(std::string(editors::tr(action_label(action))), std::nullopt, [&](Project& p) {
        switch (action) {
        case Action::CropToSelection:
            p.crop_to_range(start, end);
            break;
        case Action::RemoveSection:
            p.remove_section(start, end);
            break;
        // Only ClearSection gets here, because the check at the top of the function turned away
        // every action but the three.
        default:
            p.cut_range_all_tracks(start, end, false);
            break;
        }
    });
    view.selected_clips.clear();
    if (action == Action::CropToSelection) {
        view.range.reset();
        seek(document, 0);
    } else if (action == Action::RemoveSection) {
        view.range.reset();
        seek(document, start);
    }
}

void fades_command(TimelineView& view, Document& document) {
    const std::string label(editors::tr(action_label(Action::Fades)));
    if (view.range) {
        // Copied, so the edit works on its own track list and bounds rather than on the view's.
        const TimeRange range = *view.range;
        document.history.edit(label, std::nullopt,
                              [&](Project& p) { p.fade_range(range.tracks, range.start, range.end); });
        return;
    }
    if (view.selected_clips.empty())
        return;
    // A hundredth of the sample rate is 10 ms: 480 samples at 48000.
    const std::uint64_t usual = document.project().sample_rate / 100;
    document.history.edit(label, std::nullopt, [&](Project& p) {
        for (const std::uint64_t id : view.selected_clips) {
            Clip* clip = p.clip_mut(id);
            if (clip == nullptr)
                continue;
            clip->fade_in = std::min(clip->fade_in > 0 ? clip->fade_in : usual, clip->length);
            // The fade out gets what the fade in leaves, so the two never overlap, and `fade_in`
            // must be settled first. With `usual` 480, a clip of 600 samples without fades gets
            // 480 in and 120 out.
            clip->fade_out = std::min(clip->fade_out > 0 ? clip->fade_out : usual, clip->length - clip->fade_in);
        }
    });
}

void zoom_to_selection(TimelineView& view, const Document& document) {
    // A saved zoom means the last call zoomed in: this one restores it and empties the slot,
    // whatever is selected by now. The next call then fits again.
    if (view.saved_zoom) {
        const auto [spp, scroll] = *std::exchange(view.saved_zoom, std::nullopt);
        view.samples_per_pixel = spp;
        view.scroll_samples = scroll;
        return;
    }
    view.saved_zoom = std::pair{ view.samples_per_pixel, view.scroll_samples };

    const Project& project = document.project();
    std::optional<SampleRange> span;
    // A range that does not count still keeps the selected clips from being considered; the whole
    // project is fitted instead.
    if (view.range) {
        if (view.range->counts())
            span = SampleRange{ view.range->start, view.range->end };
    } else if (const auto extent = selected_extent(view, project); extent && extent->first < extent->second) {
        span = extent;
    }

    const double width = std::max(static_cast<double>(view.clip_area_width), 100.0);
    if (span) {
        const double start = static_cast<double>(span->first);
        const double length = static_cast<double>(span->second - span->first);
        // The factor 1.1 leaves 5 % of the length free on each side. For 48000..96000 in 960 px
        // this gives 55 samples per pixel and a scroll of 45600, so the view ends at 98400. Near
        // the project start the left margin shrinks, since the scroll stops at 0.
        view.samples_per_pixel = std::clamp(1.1 * length / width, k_min_samples_per_pixel, k_max_samples_per_pixel);
        view.scroll_samples = std::max(start - 0.05 * length, 0.0);
        return;
    }
    // At least 1, so that an empty project does not ask for a zoom of zero.
    const double end = static_cast<double>(std::max<std::uint64_t>(project.end(), 1));
    view.samples_per_pixel = std::clamp(end * 1.05 / width, k_min_samples_per_pixel, k_max_samples_per_pixel);
    view.scroll_samples = 0.0;
}

} // namespace orvella::ui
