/*
 * Turns the editor's gestures into new edit lists for a clip and writes them to the project
 * through the history. The setters start from a copy of the list in force, where one held aside in
 * the view's `pending_edits` comes before the clip's own, change that copy, and hand it to
 * `commit_edits`, which prunes it and lets go of the held list. `hit_targets` goes the other way
 * and merges detected hits with stored moves into placements. Opening the editor on another clip,
 * or closing it, first gives a held list back to its clip.
 */
#include "orvella/ui/timeline/audio_editor/audio_editor.hpp"

#include "timeline/audio_editor/entry_access.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"

#include <orvella/core/history.hpp>
#include <orvella/editors/text/translation.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace orvella::ui {

// A held list wins even when it is empty: while it is held, `switch_retouched` has cleared the
// clip's own edits, so reading the clip would lose the entries. The result is a copy the caller
// may change freely.
std::vector<AudioEdits::Entry> edits_in_force(const TimelineView& view, std::uint64_t clip_id, const Clip* clip) {
    if (view.pending_edits && view.pending_edits->clip == clip_id)
        return view.pending_edits->entries;
    if (clip != nullptr && clip->edits)
        return (*clip->edits)->entries;
    return {};
}

// Drops the entries that would change nothing, judged by kind. The `on` flag plays no part, so an
// entry that is switched off but has content stays in the list.
std::vector<AudioEdits::Entry> prune_entries(std::vector<AudioEdits::Entry> entries) {
    std::erase_if(entries, [](const AudioEdits::Entry& entry) {
        // Phrase regions count only through their own levels: three regions without a level drop
        // the entry, while a single one set to 0 dB keeps it, since only the presence of a value
        // is tested.
        if (const auto* phrases = std::get_if<AudioEdits::Phrases>(&entry.repair))
            return std::none_of(phrases->regions.begin(), phrases->regions.end(),
                                [](const AudioEdits::Region& r) { return r.db.has_value(); });
        // One moved pair keeps the whole list, its unmoved anchors included. { 100→100, 200→200 }
        // is dropped, { 100→100, 200→230 } stays, and an empty list goes too.
        if (const auto* moves = std::get_if<AudioEdits::Moves>(&entry.repair))
            return std::none_of(moves->hits.begin(), moves->hits.end(),
                                [](const HitMove& m) { return m.at != m.to; });
        if (std::holds_alternative<AudioEdits::Normalize>(entry.repair))
            return false;
        // The region list itself: entry_regions would copy it.
        return std::visit([](const auto& repair) {
            if constexpr (requires { repair.regions; })
                return repair.regions.empty();
            else
                return true;
        }, entry.repair);
    });
    return entries;
}

void AudioEditor::commit_edits(TimelineView& view, History& history, std::uint64_t clip,
                               std::vector<AudioEdits::Entry> entries, const std::string& label) {
    // A list held for another clip is that clip's, not this commit's.
    if (view.pending_edits && view.pending_edits->clip == clip)
        view.pending_edits.reset();
    // Pruning comes before the test for empty, so a list left with nothing to do is stored as no
    // edits at all and not as an empty list.
    entries = prune_entries(std::move(entries));
    history.edit(label, std::nullopt, [&](Project& project) {
        if (entries.empty())
            project.set_clip_edits(clip, std::nullopt);
        else
            project.set_clip_edits(clip, AudioEdits{ std::move(entries) });
    });
    history.merge_open = false;
}

namespace {

/** The first entry of a kind's repair, or the list's end. */
std::vector<AudioEdits::Entry>::iterator first_of_kind(std::vector<AudioEdits::Entry>& entries, ChipKind kind) {
    // Compares the variant's index only, so an entry that is switched off is found as well; the
    // caller switches it on.
    const std::size_t index = chip_edit_kind(kind);
    return std::find_if(entries.begin(), entries.end(),
                        [&](const AudioEdits::Entry& e) { return e.repair.index() == index; });
}

// The kinds whose entry has one level for all its regions. Phrases, Clicks and Clipping have none,
// so `set_level` writes theirs into a single region.
bool carries_chip_level(ChipKind kind) {
    return kind == ChipKind::Background || kind == ChipKind::Breaths || kind == ChipKind::Sibilants;
}

} // namespace

AudioEdits::Entry new_kind_entry(ChipKind kind, std::vector<AudioEdits::Region> regions, float threshold_db) {
    AudioEdits::Entry entry;
    // There is no default case: a kind added without one here would keep the variant's first
    // alternative as its repair.
    switch (kind) {
    case ChipKind::Phrases: entry.repair = AudioEdits::Phrases{ std::move(regions) }; break;
    case ChipKind::Background: entry.repair = AudioEdits::Background{ std::move(regions), 0.0f, threshold_db }; break;
    case ChipKind::Breaths: entry.repair = AudioEdits::Breaths{ std::move(regions), 0.0f }; break;
    case ChipKind::Sibilants: entry.repair = AudioEdits::Sibilants{ std::move(regions), 0.0f }; break;
    case ChipKind::Clicks: entry.repair = AudioEdits::Clicks{ std::move(regions) }; break;
    case ChipKind::Clipping: entry.repair = AudioEdits::Clipping{ std::move(regions) }; break;
    // The regions are not used here, as a moves entry holds pairs of positions; `set_hit_moves`
    // builds those itself.
    case ChipKind::Hits: entry.repair = AudioEdits::Moves{}; break;
    }
    entry.on = true;
    return entry;
}

// Sets a level on what the band stands for: an entry already in the list, a detection that may not
// have an entry yet, or, in the remaining case, a plain span that gets a gain entry of its own.
// Each path ends in one commit.
void AudioEditor::set_level(TimelineView& view, History& history, std::uint64_t clip_id, const Clip* clip,
                            AudioEditor& editor, const Band& band, float threshold, LevelChange change, bool reset) {
    std::vector<AudioEdits::Entry> entries = edits_in_force(view, clip_id, clip);
    // Everything at or below -60 dB jumps to -80: -59.5 stays as it is, -60 becomes -80.
    const float level = change.level > -60.0f ? change.level : -80.0f;
    switch (band.origin) {
    case BandOrigin::Entry:
        if (band.entry < entries.size()) {
            AudioEdits::Entry& entry = entries[band.entry];
            // `reset` can only empty a region's own level. The level of the whole entry is a plain
            // float with no empty state, so there the value is written whatever `reset` says.
            if (change.per_region) {
                if (std::vector<AudioEdits::Region>* regions = entry_region_list(entry);
                    regions != nullptr && change.region < regions->size())
                    (*regions)[change.region].db = reset ? std::nullopt : std::optional<float>(level);
            } else if (float* db = entry_level(entry)) {
                *db = level;
            }
        }
        break;
    case BandOrigin::Detection: {
        auto found = first_of_kind(entries, band.kind);
        if (found == entries.end()) {
            // The insertion invalidates `found`, so it has to be taken again from the front, where
            // the new entry now stands.
            entries.insert(entries.begin(), new_kind_entry(band.kind, band.regions, threshold));
            found = entries.begin();
        }
        found->on = true;
        // A chip's common level is written only if the kind has one and the change is not for a
        // single region; every other change goes to the region, with its index checked against the
        // entry's own list, which can differ from the band's.
        if (carries_chip_level(band.kind) && !change.per_region) {
            if (float* db = entry_level(*found))
                *db = level;
        } else if (std::vector<AudioEdits::Region>* regions = entry_region_list(*found);
                   regions != nullptr && change.region < regions->size()) {
            // For Phrases a level of 0.03 dB is stored as none and 1.5 dB as 1.5. Background,
            // Breaths and Sibilants keep even 0 dB, because for them a region's own 0 differs from
            // following the chip's common level.
            std::optional<float> db;
            if (!reset && (carries_chip_level(band.kind) || std::abs(level) > 0.05f))
                db = level; // a line left at 0 dB changes nothing
            (*regions)[change.region].db = db;
        }
        break;
    }
    default: {
        AudioEdits::Entry gain;
        gain.repair = AudioEdits::Gain{ band.regions, level };
        entries.push_back(std::move(gain));
        editor.selection.reset();
        break;
    }
    }
    commit_edits(view, history, clip_id, std::move(entries), std::string(editors::tr("Set a level")));
}

// Replaces all moves entries by a single one. `moves` speaks only for the part of the source the
// clip uses; pairs stored outside it are carried over, so that editing one clip span does not lose
// them.
void AudioEditor::set_hit_moves(TimelineView& view, History& history, std::uint64_t clip_id, const Clip* clip,
                                const PositionMapping& mapping, std::uint64_t source_length,
                                std::vector<HitMove> moves, const std::string& label) {
    std::vector<AudioEdits::Entry> entries = edits_in_force(view, clip_id, clip);
    const EditorSpan span = mapping.used_span();
    std::vector<HitMove> all;
    for (const AudioEdits::Entry& entry : entries)
        if (const auto* m = std::get_if<AudioEdits::Moves>(&entry.repair))
            for (const HitMove& pair : m->hits)
                if (pair.at < span.start || pair.at >= span.end)
                    all.push_back(pair);
    const auto moved = [&](std::size_t i) { return moves[i].at != moves[i].to; };
    // With 100→100, 200→230, 300→300 and 400→400 the first three are kept: 200 has moved, 100 and
    // 300 hold its two sides, and 400 has no moved neighbour.
    for (std::size_t i = 0; i < moves.size(); ++i) {
        // An unmoved neighbour of a moved pair anchors the interpolation.
        if (moved(i) || (i > 0 && moved(i - 1)) || (i + 1 < moves.size() && moved(i + 1)))
            all.push_back(moves[i]);
    }
    // A moved last hit has no neighbour after it, so the last source frame is pinned to itself: a
    // source of 48000 frames adds 47999→47999.
    if (!moves.empty() && moved(moves.size() - 1) && source_length > 1)
        all.push_back({ source_length - 1, source_length - 1 });
    // The sort must be stable, since `unique` keeps the first of equal positions: a pair carried
    // over or moved onto the last frame then wins over the anchor added after it.
    std::stable_sort(all.begin(), all.end(), [](const HitMove& a, const HitMove& b) { return a.at < b.at; });
    all.erase(std::unique(all.begin(), all.end(), [](const HitMove& a, const HitMove& b) { return a.at == b.at; }),
              all.end());
    // The old moves may go only now, after the pairs outside the span were read from them. If
    // nothing has moved, the new entry is pruned by the commit.
    std::erase_if(entries, [](const AudioEdits::Entry& e) { return std::holds_alternative<AudioEdits::Moves>(e.repair); });
    AudioEdits::Entry entry;
    entry.repair = AudioEdits::Moves{ std::move(all) };
    entries.push_back(std::move(entry));
    commit_edits(view, history, clip_id, std::move(entries), label);
}

// Gives the placements in rising order of both `at` and `to`. Stored pairs come first; a detected
// hit is added as unmoved only where no stored pair lies within `tolerance`, the limit included.
std::vector<HitMove> hit_targets(std::span<const std::uint64_t> hits, std::span<const AudioEdits::Entry> entries,
                                 std::uint64_t span_start, std::uint64_t span_end, std::uint64_t tolerance) {
    const auto near = [&](std::uint64_t a, std::uint64_t b) { return (a > b ? a - b : b - a) <= tolerance; };
    struct Candidate {
        HitMove pair;
        bool from_moves;
    };
    std::vector<Candidate> candidates;
    for (const AudioEdits::Entry& entry : entries) {
        const auto* moves = std::get_if<AudioEdits::Moves>(&entry.repair);
        if (moves == nullptr || !entry.on)
            continue;
        // A moved pair stays even when detection no longer finds its hit; an unmoved one was only
        // an anchor and needs a detected hit nearby to be shown.
        for (const HitMove& pair : moves->hits)
            if (pair.at != pair.to ||
                std::any_of(hits.begin(), hits.end(), [&](std::uint64_t hit) { return near(hit, pair.at); }))
                candidates.push_back({ pair, true });
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.pair.at < b.pair.at; });
    // Hits are compared with the stored pairs alone and not with the hits appended in this loop,
    // so two detected hits closer than the tolerance both stay.
    const std::size_t kept = candidates.size();
    for (const std::uint64_t hit : hits)
        if (std::none_of(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(kept),
                         [&](const Candidate& c) { return near(hit, c.pair.at); }))
            candidates.push_back({ { hit, hit }, false });
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.pair.at < b.pair.at; });
    std::vector<HitMove> out;
    for (const Candidate& c : candidates) {
        // Keeps targets strictly rising, with stored pairs winning. After 100→100 and 200→200, a
        // stored 250→150 removes 200 and follows 100; after a stored 250→400, a detected 300 is
        // left out.
        if (c.from_moves) {
            while (!out.empty() && out.back().to >= c.pair.to)
                out.pop_back();
            out.push_back(c.pair);
        } else if (out.empty() || out.back().to < c.pair.to) {
            out.push_back(c.pair);
        }
    }
    // Filtered last, so a pair from outside the span can still displace neighbours inside it. Only
    // `at` is tested; a target may lie beyond the span.
    std::erase_if(out, [&](const HitMove& m) { return m.at < span_start || m.at >= span_end; });
    return out;
}

std::vector<HitMove> AudioEditor::clip_hit_placements(const TimelineView& view, std::uint64_t clip_id,
                                                      const Clip* clip, const PositionMapping& mapping,
                                                      std::span<const std::uint64_t> hits, std::uint32_t rate) {
    const std::vector<AudioEdits::Entry> entries = edits_in_force(view, clip_id, clip);
    const EditorSpan span = mapping.used_span();
    // The tolerance is a hundredth of the rate: 480 frames at 48000.
    return hit_targets(hits, entries, span.start, span.end, rate / 100);
}

void restore_pending_edits(TimelineView& view) {
    // The view's list is emptied before anything else, so it cannot be given back twice; if the
    // document or the clip is gone, the list goes with it.
    std::optional<PendingEdits> held = std::exchange(view.pending_edits, std::nullopt);
    if (!held || !view.document)
        return;
    Document& document = *view.document;
    if (document.project().clip(held->clip) == nullptr)
        return;
    document.history.change_without_step([&](Project& project) {
        if (held->entries.empty())
            project.set_clip_edits(held->clip, std::nullopt);
        else
            project.set_clip_edits(held->clip, AudioEdits{ std::move(held->entries) });
    });
}

void open_audio_editor(TimelineView& view, std::uint64_t clip) {
    view.selected_clips = { clip };
    // Opening the clip that is already being edited keeps the editor's tool, zoom and chips;
    // another clip starts from a fresh state.
    if (!view.audio_editor || view.audio_editor->clip != clip) {
        // The editor leaves the clip whose list it held aside: the list goes home.
        if (view.pending_edits && view.pending_edits->clip != clip)
            restore_pending_edits(view);
        view.audio_editor.reset();
        AudioEditor& editor = view.audio_editor.emplace();
        editor.clip = clip;
        if (const char* show = std::getenv("AE_SHOW"))
            editor.shown = shown_from_text(show);
    }
    view.note_editor_request = false;
    view.automation_editor.reset();
}

void close_audio_editor(TimelineView& view) {
    // Without this, a clip closed while heard as recorded would stay without its edits.
    restore_pending_edits(view);
    view.audio_editor.reset();
}

} // namespace orvella::ui
