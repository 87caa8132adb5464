/*
 * Works out which clips or stretches of track a processing command applies to, then runs it or
 * opens its panel state. Heal and consolidate work on spans, from `selected_or_range_spans`; strip
 * silence and clip processing work on clip ids, from `selected_or_range_clips`. The two differ in
 * precedence: spans take the range before the selection, ids the selection before the range. The
 * panels receive a list of ids fixed at the moment they open. The remaining functions prepare
 * texts, colours and default values.
 */
#include "timeline/processing/processing_commands.hpp"

#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/fonts.hpp"
#include "orvella/editors/toolkit/ui.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"

#include <algorithm>

namespace orvella::ui {

namespace {

// A range with nothing between its ends selects nothing.
const TimeRange* active_range(const TimelineView& view) {
    // The pointer leads into the view, so it holds only until the view's range is changed.
    return view.range && view.range->counts() ? &*view.range : nullptr;
}

bool contains(const std::vector<std::uint64_t>& ids, std::uint64_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

std::vector<std::uint64_t> selected_or_range_clips(const TimelineView& view, std::span<const Shared<Track>> tracks) {
    // Returned as it stands, without a look at the tracks, so it may hold ids that no clip has any
    // more.
    if (!view.selected_clips.empty())
        return view.selected_clips;
    std::vector<std::uint64_t> ids;
    const TimeRange* range = active_range(view);
    if (range == nullptr)
        return ids;
    for (const auto& track : tracks) {
        if (!contains(range->tracks, track->id))
            continue;
        for (const Clip& clip : track->clips)
            if (clip.start < range->end && clip.end() > range->start)
                ids.push_back(clip.id);
    }
    return ids;
}

std::vector<ClipSpan> selected_or_range_spans(const TimelineView& view, std::span<const Shared<Track>> tracks) {
    std::vector<ClipSpan> spans;
    if (const TimeRange* range = active_range(view)) {
        // One span per track the range names, cut at the range's ends and not at clip edges. The
        // tracks are not looked up, so a span may name one that holds no clips.
        for (const std::uint64_t track : range->tracks)
            spans.push_back(ClipSpan{ track, range->start, range->end });
        return spans;
    }
    for (const auto& track : tracks) {
        std::optional<ClipSpan> span;
        for (const Clip& clip : track->clips) {
            if (!contains(view.selected_clips, clip.id))
                continue;
            // Starts from the first selected clip found, so a track without one yields no span.
            if (!span)
                span = ClipSpan{ track->id, clip.start, clip.end() };
            // One span covers all selected clips of the track, including gaps and unselected clips
            // between them: 0..100 and 300..400 give 0..400.
            span->start = std::min(span->start, clip.start);
            span->end = std::max(span->end, clip.end());
        }
        if (span)
            spans.push_back(*span);
    }
    return spans;
}

void heal_command(TimelineView& view, Document& document) {
    std::uint64_t joins = 0;
    // The spans are plain ids and positions gathered before the first heal, so edits made along
    // the way do not disturb the loop.
    for (const ClipSpan& span : selected_or_range_spans(view, document.project().tracks))
        joins += heal_clips(document, { span.track }, span.start, span.end);
    // Judged over all spans together: a single join anywhere is enough to suppress the notice.
    if (joins == 0)
        document.push_notice(std::string(editors::tr(k_nothing_to_heal)));
}

void consolidate_command(TimelineView& view, Document& document) {
    // Held in a local, so clearing the selection below does not touch them.
    const auto spans = selected_or_range_spans(view, document.project().tracks);
    if (auto started = consolidate_clips(document, spans); !started) {
        // The document's reason comes in English, as assistants get it: it
        // is translated here, as is the frame around it, before the filling.
        document.push_notice(editors::fill_placeholders(editors::tr("Cannot consolidate: {error}"),
                                                        { { "error", std::string(editors::tr(started.error())) } }));
    }
    view.selected_clips.clear();
}

void open_strip_silence(TimelineView& view, Document& document) {
    auto clips = selected_or_range_clips(view, document.project().tracks);
    // Returning here keeps the state of a panel that is already open.
    if (clips.empty()) {
        document.push_notice(std::string(editors::tr(k_select_clips_or_range_first)));
        return;
    }
    StripSilenceState fresh;
    fresh.job = StripSilenceState::Job::Idle;
    fresh.clip_ids = std::move(clips);
    // Assigning drops the old receiver, which abandons its analysis.
    view.processing.strip_silence = std::move(fresh);
}

void open_process_clips(TimelineView& view, Document& document) {
    auto clips = selected_or_range_clips(view, document.project().tracks);
    if (clips.empty()) {
        document.push_notice(std::string(editors::tr(k_select_clips_or_range_first)));
        return;
    }
    // Built anew, so settings from an earlier opening are not carried over.
    ProcessClipsState fresh;
    fresh.choice = ProcessClipsState::Choice::Normalize;
    fresh.clip_ids = std::move(clips);
    view.processing.process_clips = std::move(fresh);
}

std::string selection_summary(std::span<const Shared<Track>> tracks, const std::vector<std::uint64_t>& clip_ids) {
    std::vector<std::string_view> names;
    // By reference, because `names` holds views into the tracks' own names and these must outlive
    // the loop.
    for (const auto& track : tracks)
        if (std::any_of(track->clips.begin(), track->clips.end(),
                        [&](const Clip& clip) { return contains(clip_ids, clip.id); }))
            names.push_back(track->name);

    std::string listed;
    // Up to three names are listed in full; from four on, two are shown and the rest counted. Five
    // tracks give "A, B and 3 more" in English, and "more" therefore never stands for a single
    // track.
    const std::size_t shown = names.size() > 3 ? 2 : names.size();
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0)
            listed += ", ";
        listed += names[i];
    }
    if (names.size() > 3)
        listed = editors::fill_placeholders(editors::tr("{names} and {more} more"),
                                            { { "names", listed }, { "more", std::to_string(names.size() - 2) } });
    // Counts the ids given, not the clips found, so an id without a clip still adds to the number.
    return editors::fill_placeholders(editors::tr("{count} clip(s) on {tracks}"),
                                      { { "count", std::to_string(clip_ids.size()) }, { "tracks", listed } });
}

editors::Rgba hint_label_color(bool dark) {
    // The built-in palettes' weak text is the fallback colour of each mode,
    // so the theme of the mode gives the right colour either way.
    return editors::theme_palette(dark).text_weak;
}

void hint_label(editors::Ui& ui, std::string_view text) {
    editors::label(ui, text, editors::FontId{ editors::proportional_family, 11.5f }, hint_label_color(ui.dark_mode()));
}

std::map<std::string, float> default_param_values(std::span<const dsp::ParamSpec> params) {
    std::map<std::string, float> values;
    for (const dsp::ParamSpec& spec : params)
        values.insert_or_assign(spec.id, spec.default_value);
    return values;
}

std::string process_display_name(const ClipProcess& process) { return process_label(process); }

} // namespace orvella::ui
