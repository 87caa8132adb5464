/*
 * Copies, cuts and pastes clips, within a project or from one to another. A copy keeps clips
 * relative to the top row and the start of what was copied, together with the source records they
 * use, file paths made absolute where possible, and the sample rate. Pasting reverses this inside
 * a single history edit: rows become tracks again, sources are matched or added, times are
 * converted to the project's rate and each clip gets a new id. The clipboard itself is held by the
 * TimelineView, and pasting works on a clone of it.
 */
#include "orvella/ui/timeline/menus/clip_clipboard.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/edits/edits.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"

#include <orvella/core/numeric.hpp>
#include <orvella/core/project_paths.hpp>
#include <orvella/editors/text/translation.hpp>

#include <algorithm>
#include <set>
#include <unordered_map>

namespace orvella::ui {

namespace {

/** Pasted clips never start later than 2^40 samples (about 260 days at
    48 kHz), so that positions and ends keep far from the u64 limit. */
constexpr std::uint64_t k_latest_paste_start = std::uint64_t{ 1 } << 40;

/** Visible row of each track id, by `Project::visible_track_rows`. */
std::unordered_map<std::uint64_t, std::uint64_t> row_of_track(const Project& project) {
    std::unordered_map<std::uint64_t, std::uint64_t> rows;
    std::uint64_t row = 0;
    for (const auto& [index, depth] : project.visible_track_rows()) {
        (void)depth;
        if (index < project.tracks.size())
            rows.emplace(project.tracks[index]->id, row);
        // Counts entries without a track too, so the numbers agree with the list that
        // paste_command builds from the same rows.
        ++row;
    }
    return rows;
}

// Holds the clip by value, as it may come from a scratch project that is gone before the clipboard
// is filled. The row is first the visible row in the project and later the offset from the top of
// the copy.
struct Taken {
    std::uint64_t row = 0;
    Clip clip{};
};

/** The main-lane clips whose ids are wanted and whose track has a row, in
    track then lane order. */
std::vector<Taken> take_clips(const Project& project, const std::set<std::uint64_t>& wanted,
                              const std::unordered_map<std::uint64_t, std::uint64_t>& rows) {
    std::vector<Taken> taken;
    for (const auto& track : project.tracks) {
        const auto row = rows.find(track->id);
        // A track without a visible row adds nothing to the copy, even if clips of it are
        // selected.
        if (row == rows.end())
            continue;
        for (const Clip& clip : track->clips)
            if (wanted.contains(clip.id))
                taken.push_back({ row->second, clip });
    }
    return taken;
}

/** The stored path as a file the clipboard can carry between projects. */
FilePath absolute_media(const Document& document, const FilePath& stored) {
    // A document without a path has nothing to resolve against, so the stored path is passed on as
    // it is.
    if (!document.path)
        return stored;
    return FilePath(resolve_media_path(*document.path, stored.fs()));
}

/** Positions of a clip copied at `from` Hz, at `to` Hz. */
void rescale_clip(Clip& clip, std::uint32_t to, std::uint32_t from) {
    // v × to ÷ from, in this order, as for every other rate conversion of
    // positions, so that a value and its sum with another agree.
    const auto scale = [&](std::uint64_t v) {
        // From 44100 to 48000 Hz, 22050 becomes 24000.
        return round_to_u64(static_cast<double>(v) * static_cast<double>(to) / static_cast<double>(from));
    };
    clip.start = scale(clip.start);
    clip.offset = scale(clip.offset);
    // Lengths are kept at 1 or more: a length of 1 taken from 96000 to 44100 Hz comes to about
    // 0.46 and could otherwise vanish. Starts, offsets and fades may well be 0.
    clip.length = std::max<std::uint64_t>(scale(clip.length), 1);
    clip.fade_in = scale(clip.fade_in);
    clip.fade_out = scale(clip.fade_out);
    if (clip.notes) {
        for (Note& note : notes_make_mut(*clip.notes)) {
            note.start = scale(note.start);
            note.length = std::max<std::uint64_t>(scale(note.length), 1);
        }
    }
    if (clip.controls) {
        for (ControlPoint& point : controls_make_mut(*clip.controls))
            point.time = scale(point.time);
    }
}

/** The project's source for a clipboard source: one this paste already
    mapped, else the first whose file is the same (component by component),
    else a new record. */
std::uint64_t map_source(Project& project, const Document& document, std::uint64_t clipboard_id,
                         const Source& carried, std::map<std::uint64_t, std::uint64_t>& mapped) {
    // Several clips often use one source; from the second one on, neither a search nor a new
    // record is needed.
    if (const auto known = mapped.find(clipboard_id); known != mapped.end())
        return known->second;
    for (const auto& [id, source] : project.sources) {
        // Sources are matched by file and not by id, since the same id can mean another file in
        // another project. Both sides have to be in absolute form for this to work, which
        // copy_command sees to for the carried one.
        if (absolute_media(document, source.path) == carried.path) {
            mapped.emplace(clipboard_id, id);
            return id;
        }
    }
    Source added = carried;
    // The clipboard's absolute path is turned back into one relative to this project's location,
    // if the document has one.
    if (document.path)
        added.path = FilePath(relative_media_path(*document.path, carried.path.fs()));
    const std::uint64_t id = project.alloc_id();
    project.sources.insert_or_assign(id, std::move(added));
    mapped.emplace(clipboard_id, id);
    return id;
}

} // namespace

ClipClipboard clone_copied_clips(const ClipClipboard& clipboard) {
    ClipClipboard copy = clipboard;
    // Clips share their note and controller lists until one side changes
    // them; a clone owns its own from the start.
    for (CopiedClip& copied : copy.clips) {
        // Called for its effect on the clip alone, so the returned list is dropped.
        if (copied.clip.notes)
            (void)notes_make_mut(*copied.clip.notes);
        if (copied.clip.controls)
            (void)controls_make_mut(*copied.clip.controls);
    }
    return copy;
}

void copy_command(TimelineView& view, Document& document) {
    const Project& project = document.project();
    const auto rows = row_of_track(project);

    std::vector<Taken> taken;
    std::uint64_t span = 0;
    // A time range takes precedence over the selected clips.
    if (!view.range) {
        const std::set<std::uint64_t> wanted(view.selected_clips.begin(), view.selected_clips.end());
        taken = take_clips(project, wanted, rows);
        if (!taken.empty()) {
            std::uint64_t top = taken.front().row;
            std::uint64_t first = taken.front().clip.start;
            std::uint64_t last = 0;
            for (const Taken& t : taken) {
                top = std::min(top, t.row);
                first = std::min(first, t.clip.start);
                last = std::max(last, t.clip.end());
            }
            // For clips on rows 3 and 5 that run from 1000 to 2000 and from 4000 to 6000, the rows
            // become 0 and 2, the starts 0 and 3000, and the span 5000. Neither subtraction can go
            // below zero, because the minima come from these same clips.
            for (Taken& t : taken) {
                t.row -= top;
                t.clip.start -= first;
            }
            span = saturating_sub(last, first);
        }
    } else {
        const TimeRange& range = *view.range;
        // Splitting at the edges of the range happens on a copy, so that copying leaves the
        // project and its history untouched.
        Project scratch = project;
        const auto inside = scratch.split_range(range.tracks, range.start, range.end);
        const std::set<std::uint64_t> wanted(inside.begin(), inside.end());
        taken = take_clips(scratch, wanted, row_of_track(scratch));

        std::optional<std::uint64_t> top;
        // The top row comes from the tracks of the range, not from the clips found. If the first
        // track is empty, the others still keep their distance from it.
        for (const std::uint64_t id : range.tracks)
            if (const auto row = rows.find(id); row != rows.end())
                top = top ? std::min(*top, row->second) : row->second;
        for (Taken& t : taken) {
            t.row = saturating_sub(t.row, top.value_or(0));
            // Relative to the range and not to the first clip, so silence at the start of the
            // range is kept; the span below keeps the silence at its end.
            t.clip.start = saturating_sub(t.clip.start, range.start);
        }
        span = saturating_sub(range.end, range.start);
    }
    // With nothing to copy, the previous clipboard stays.
    if (taken.empty())
        return;

    ClipClipboard filled;
    for (const Taken& t : taken) {
        const auto source = project.sources.find(t.clip.source);
        // Each source is carried once. A clip whose source has no record is still copied, just
        // without one.
        if (source == project.sources.end() || filled.sources.contains(t.clip.source))
            continue;
        Source carried = source->second;
        carried.path = absolute_media(document, carried.path);
        // Pasted elsewhere, the file is that project's too.
        document.unsaved_renders.carried(carried.path.fs());
        filled.sources.emplace(t.clip.source, std::move(carried));
    }
    filled.clips.reserve(taken.size());
    for (Taken& t : taken)
        filled.clips.push_back({ t.row, std::move(t.clip) });
    filled.span = span;
    filled.sample_rate = project.sample_rate;
    view.clipboard = std::move(filled);
}

void cut_command(TimelineView& view, Document& document, bool close_gaps) {
    // Must come first: it reads the range and the selection that the lines below take out of the
    // view.
    copy_command(view, document);
    // Takes the range out of the view and leaves it without one, so no range is left over what is
    // about to be deleted.
    const std::optional<TimeRange> range = std::exchange(view.range, std::nullopt);
    const std::string label(editors::tr("Cut"));
    if (!range) {
        const Ids ids = std::exchange(view.selected_clips, {});
        // With neither a range nor a selected clip, no edit is made.
        if (ids.empty())
            return;
        edit_remove_clips(document.history, label, ids, close_gaps);
        return;
    }
    edit_delete_range(document.history, label, range->start, range->end, range->tracks, close_gaps);
}

std::optional<std::uint64_t> paste_command(TimelineView& view, Document& document, std::uint64_t position,
                                           std::uint64_t first_row, const std::string& label) {
    if (view.clipboard.clips.empty())
        return std::nullopt;
    const std::uint32_t rate = document.project().sample_rate;
    // A clone with its own note and controller lists, so converting clips to another rate can't
    // reach back into the clipboard, which may be pasted again.
    const ClipClipboard board = clone_copied_clips(view.clipboard);
    // A rate of 0 means no conversion, which also keeps the divisions by it from being reached.
    const bool rescale = board.sample_rate != 0 && board.sample_rate != rate;

    Ids new_ids;
    document.history.edit(label, std::nullopt, [&](Project& p) {
        std::vector<std::uint64_t> row_tracks;
        for (const auto& [index, depth] : p.visible_track_rows()) {
            (void)depth;
            // The 0 holds the place of a row without a track; leaving it out would shift all rows
            // after it.
            row_tracks.push_back(index < p.tracks.size() ? p.tracks[index]->id : 0);
        }
        std::map<std::uint64_t, std::uint64_t> mapped;
        std::vector<std::uint64_t> touched;
        for (const CopiedClip& copied : board.clips) {
            const std::uint64_t row = saturating_add(first_row, copied.row_offset);
            // Clips that land below the last row are left out, as are those on tracks that aren't
            // audio tracks.
            if (row >= row_tracks.size())
                continue;
            const Track* target = p.track(row_tracks[row]);
            if (target == nullptr || target->kind != TrackKind::Audio)
                continue;
            // Remembers the id rather than the pointer, since the track is fetched again for
            // writing after the project has been changed.
            const std::uint64_t track_id = target->id;

            Clip clip = copied.clip;
            // Has to precede the shift below: the start is still relative and in the clipboard's
            // rate, while `position` is already in this project's rate.
            if (rescale)
                rescale_clip(clip, rate, board.sample_rate);
            if (const auto carried = board.sources.find(clip.source); carried != board.sources.end())
                clip.source = map_source(p, document, clip.source, carried->second, mapped);
            // A new id for each pasted clip, so repeated pastes stay distinct from each other and
            // from the original.
            clip.id = p.alloc_id();
            new_ids.push_back(clip.id);
            // With a paste position of 48000, a relative start of 3000 becomes 51000.
            clip.start = std::min(saturating_add(clip.start, position), k_latest_paste_start);

            std::vector<Clip>& lane = p.track_mut(track_id)->clips;
            lane.push_back(std::move(clip));
            // Keeps the lane ordered by start, and by id where starts are equal.
            std::stable_sort(lane.begin(), lane.end(), [](const Clip& a, const Clip& b) {
                return a.start != b.start ? a.start < b.start : a.id < b.id;
            });
            if (std::find(touched.begin(), touched.end(), track_id) == touched.end())
                touched.push_back(track_id);
        }
        // Waits until all clips are in place, because carve_under gets the complete list of new
        // ids. Each touched track is carved once.
        for (const std::uint64_t track_id : touched)
            p.carve_under(track_id, new_ids, Project::PartialCover::Trim);
    });

    // The pasted clips become the selection, which ends up empty if none of them found a track.
    view.selected_clips = new_ids;
    view.range.reset();
    // The span is converted like the clips: 220500 samples at 44100 Hz become 240000 at 48000 Hz.
    // The caller gets the position right after it, even if some clips were left out.
    const std::uint64_t span =
        rescale ? saturate_u64(static_cast<double>(board.span) * static_cast<double>(rate) /
                               static_cast<double>(board.sample_rate))
                : board.span;
    return saturating_add(position, span);
}

} // namespace orvella::ui
