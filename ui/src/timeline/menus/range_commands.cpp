/*
 * Carries out the commands that set the view's time range from the selected clips, the loop or the
 * tracks shown, and the one that adds a MIDI clip one bar long. The range commands change only the
 * view: each builds a candidate from the project and the present selection, and either installs it
 * or leaves the view alone and pushes a notice. The clip command edits the project through the
 * document's history and moves the selection to the new clip once that succeeds. Positions
 * throughout are samples at the project's rate.
 */
#include "timeline/menus/timeline_commands.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"

#include <orvella/core/numeric.hpp>
#include <orvella/editors/text/translation.hpp>

#include <algorithm>
#include <set>

namespace orvella::ui {

namespace {

/** The ids of the tracks the view shows, in row order; rows whose index no
    longer names a track are skipped. */
std::vector<std::uint64_t> displayed_track_ids(const TimelineView& view, const Project& project) {
    std::vector<std::uint64_t> ids;
    ids.reserve(view.rows.size());
    for (const TimelineRow& row : view.rows)
        if (row.track_index < project.tracks.size())
            ids.push_back(project.tracks[row.track_index]->id);
    return ids;
}

std::optional<TimeRange> range_from_clips(const TimelineView& view, const Project& project) {
    const std::set<std::uint64_t> selected(view.selected_clips.begin(), view.selected_clips.end());
    // Tracks are gathered as a set first and listed through the displayed rows afterwards, which
    // puts them in row order. Clips at 100 to 300 and 250 to 500 on two shown tracks give 100 to
    // 500 on both.
    std::set<std::uint64_t> holding;
    // Optional because 0 is a valid clip start and could not stand for "none found".
    std::optional<std::uint64_t> start;
    std::uint64_t end = 0;
    for (const auto& track : project.tracks) {
        for (const Clip& clip : track->clips) {
            if (!selected.contains(clip.id))
                continue;
            holding.insert(track->id);
            start = start ? std::min(*start, clip.start) : clip.start;
            end = std::max(end, clip.end());
        }
    }
    // Catches a selection whose ids match no clip, and a lone clip of length 0.
    if (!start || *start >= end)
        return std::nullopt;
    TimeRange range{ {}, *start, end };
    // A clip on a folded-away track widens the span but names no row.
    for (const std::uint64_t id : displayed_track_ids(view, project))
        if (holding.contains(id))
            range.tracks.push_back(id);
    return range;
}

std::uint64_t playhead(const Document& document) {
    // With an engine the live transport is read; without one, the copy kept in the document.
    const TransportView transport = document.engine != nullptr ? document.engine->transport() : document.transport;
    return playhead_at_project_rate(transport, document.project().sample_rate);
}

std::optional<TrackPosition> default_midi_target(const Document& document) {
    const Project& project = document.project();
    std::optional<std::uint64_t> track;
    // Only the last selected track is considered. If it is not an audio track, the first audio
    // track of the project is used, even when an earlier selected one would do.
    if (!document.selected_tracks.empty()) {
        const Track* last = project.track(document.selected_tracks.back());
        if (last != nullptr && last->kind == TrackKind::Audio)
            track = last->id;
    }
    if (!track) {
        const auto audio = std::find_if(project.tracks.begin(), project.tracks.end(),
                                        [](const auto& t) { return t->kind == TrackKind::Audio; });
        if (audio == project.tracks.end())
            return std::nullopt;
        track = (*audio)->id;
    }
    return TrackPosition{ *track, playhead(document) };
}

} // namespace

void range_command(TimelineView& view, Document& document, Action action) {
    const Project& project = document.project();
    std::optional<TimeRange> range;
    std::string_view refusal;
    switch (action) {
    case Action::RangeFromClips:
        range = range_from_clips(view, project);
        refusal = k_select_clips_first;
        break;
    case Action::RangeFromLoop:
        // An empty or reversed loop counts as none, but a loop that is switched off is still used.
        // The tracks of an existing range are kept; only its times are replaced.
        if (project.loop_range && project.loop_range->first < project.loop_range->second)
            range = TimeRange{ view.range ? view.range->tracks : displayed_track_ids(view, project),
                               project.loop_range->first, project.loop_range->second };
        refusal = k_set_loop_first;
        break;
    case Action::RangeAllTracks:
        if (view.range && view.range->counts())
            range = TimeRange{ displayed_track_ids(view, project), view.range->start, view.range->end };
        refusal = k_select_passage_first;
        break;
    // Other actions leave here, before the notice, because they have no refusal text.
    default:
        return;
    }
    if (!range) {
        document.push_notice(std::string(editors::tr(refusal)));
        return;
    }
    // The old range and the clip selection are inputs to the switch above, so they are replaced
    // only after the new range is complete.
    view.range = std::move(range);
    view.selected_clips.clear();
}

void new_midi_clip(TimelineView& view, Document& document, std::optional<TrackPosition> target) {
    if (!target)
        target = default_midi_target(document);
    if (!target)
        return;

    const Project& project = document.project();
    const TempoMap& tempo = project.tempo;
    const std::uint32_t rate = project.sample_rate;
    // The clip fills the whole bar around the target. At a constant 120 beats a minute in 4/4 and
    // 48000, position 100000 lies just past beat 4, so the clip starts at 96000 and is 96000 long.
    const double beat = tempo.sample_to_beat(target->position, rate);
    const std::uint32_t bar = tempo.beat_to_position(beat).bar;
    const TimeSignature signature = tempo.signature_at(beat);
    const double bar_start = tempo.position_to_beat({ bar, 1, 0 });
    const std::uint64_t start = tempo.beat_to_sample(rate, bar_start);
    const double bar_beats =
        static_cast<double>(signature.numerator) * 4.0 / static_cast<double>(signature.denominator);
    // Taken as end minus start through the tempo map, so a tempo change within the bar is
    // included.
    const std::uint64_t length = saturating_sub(tempo.beat_to_sample(rate, bar_start + bar_beats), start);

    const std::uint64_t track = target->track;
    // The core would spend an id on a missing track, which alone would make
    // an undo step that changes nothing the user can see.
    if (project.track(track) == nullptr)
        return;
    // Adding and carving share one edit, so a single undo takes back both. The id the lambda
    // returns comes out as `made`.
    const std::optional<std::uint64_t> made =
        document.history.edit(std::string(editors::tr("New MIDI clip")), std::nullopt, [&](Project& p) {
            const auto id = p.add_midi_clip(track, start, length, {});
            if (id)
                p.carve_under(track, { *id });
            return id;
        });
    if (!made)
        return;
    view.selected_clips = { *made };
    document.master_selected = false;
    // Selecting the track also makes it the first candidate of default_midi_target for the next
    // clip.
    document.selected_tracks = { track };
}

} // namespace orvella::ui
