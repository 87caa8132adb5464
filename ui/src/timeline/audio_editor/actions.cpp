/*
 * Turns a numbered retouch action on a clip into a change of its edits, of the loop or of the
 * editor's own state, and converts a height in the canvas to a level. The selection and region
 * actions copy the entries in force, alter the copy and hand it over to be committed, so the
 * document's entries are not changed in place. Bands and hits are looked up in the view as it was
 * drawn; a band index out of range, or a hit no longer found, ends the action without an edit.
 */
#include "orvella/ui/timeline/audio_editor/retouch.hpp"

#include "timeline/audio_editor/entry_access.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"

#include <orvella/core/numeric.hpp>
#include <orvella/editors/text/translation.hpp>

#include <algorithm>
#include <cmath>

namespace orvella::ui {

namespace {

/** The selection in source frames, (smaller, larger). */
std::pair<std::uint64_t, std::uint64_t> selection_frames(const PositionMapping& mapping, SampleRange selection) {
    // The ends are mapped one by one and then ordered, since a selection may run from right to
    // left. std::minmax gives references to a and b, which become values in the returned pair
    // before the locals end.
    const std::uint64_t a = mapping.source_frame(selection.first);
    const std::uint64_t b = mapping.source_frame(selection.second);
    return std::minmax(a, b);
}

AudioEdits::Entry gain_entry(std::uint64_t start, std::uint64_t end, float db) {
    AudioEdits::Entry entry;
    entry.repair = AudioEdits::Gain{ { { start, end, std::nullopt, std::nullopt } }, db };
    return entry;
}

/** The gain that brings frames [start, end) to 6 dB under the voice's level. */
float voice_gain(const dsp::RetouchFrames& frames, std::uint64_t start, std::uint64_t end) {
    // Level windows are rounded outward, so one that is partly covered still counts: with a hop of
    // 480, frames 1000 to 2000 read windows 2, 3 and 4. A hop of 0 is taken as 1 to keep the
    // divisions defined.
    const std::uint64_t hop = std::max<std::uint64_t>(frames.hop, 1);
    const float level = gated_level(frames.levels_db, start / hop, (end + hop - 1) / hop);
    // With loud_db at -20 and a gated level of -40 the gain is -20 - 6 + 40 = 14 dB. The clamp
    // keeps a nearly silent selection from being raised by more than 24 dB.
    return std::clamp(frames.loud_db - 6.0f - level, -24.0f, 24.0f);
}

/** The new target of a hit moved onto the nearest reference hit, when
    its neighbours leave room for it. */
std::optional<std::uint64_t> onto_reference(const std::vector<HitMove>& pairs, std::size_t i,
                                            const PositionMapping& mapping, std::span<const std::uint64_t> reference,
                                            std::uint64_t length) {
    if (reference.empty())
        return std::nullopt;
    const HitMove& here = pairs[i];
    // Distances are compared in project samples, where the reference hits live; the chosen one is
    // then taken back to a moved position. Of two equally near hits the first in the list wins.
    const std::uint64_t now = mapping.moved_to_project(here.to);
    std::uint64_t nearest = reference.front();
    for (const std::uint64_t r : reference)
        if (gap(r, now) < gap(nearest, now))
            nearest = r;
    const std::uint64_t c = mapping.project_to_moved(nearest);
    const HitMove p = i > 0 ? pairs[i - 1] : HitMove{ 0, 0 };
    const HitMove q = i + 1 < pairs.size() ? pairs[i + 1] : HitMove{ length, length };
    // The gaps to both neighbours are measured where the hits were found, not where they now
    // stand, so repeated moves do not widen the allowed range.
    const std::uint64_t g1 = saturating_sub(here.at, p.at);
    const std::uint64_t g2 = saturating_sub(q.at, here.at);
    // The new gap to a neighbour must stay above half and at most double the found one. With
    // unmoved hits at 1000, 2000 and 3000 the range is 1501 to 2499, so a reference at 2600 gives
    // 2499. A length of 0 leaves the last hit an upper bound of 0, hence no move.
    const std::uint64_t lower = std::max(p.to + g1 / 2 + 1, saturating_sub(q.to, 2 * g2));
    const std::uint64_t upper = std::min(p.to + 2 * g1, saturating_sub(q.to, g2 / 2 + 1));
    if (upper < lower)
        return std::nullopt;
    const std::uint64_t target = std::clamp(c, lower, upper);
    if (target == here.to)
        return std::nullopt;
    return target;
}

} // namespace

void apply_retouch_action(TimelineView& view, Document& document, const Clip& clip, AudioEditor& editor,
                          const RetouchView& drawn, RetouchAction action) {
    const Project& project = document.project();
    const PositionMapping mapping = PositionMapping::of(project, clip);
    const ClipAnalysis* analysis = editor.analysis_result.get();
    if (action.kind <= 3) {
        // Kind 0 measures the selection's level, so it needs the analysis too; kinds 1 to 3 make
        // do with the selection.
        if (!editor.selection || (action.kind == 0 && analysis == nullptr))
            return;
        const auto [start, end] = selection_frames(mapping, *editor.selection);
        std::vector<AudioEdits::Entry> entries = edits_in_force(view, clip.id, &clip);
        const char* label = "Set a level";
        switch (action.kind) {
        case 0: entries.push_back(gain_entry(start, end, voice_gain(analysis->frames, start, end))); break;
        case 1: {
            AudioEdits::Entry normalize;
            normalize.repair = AudioEdits::Normalize{ { start, end }, { AudioEdits::Level::Kind::Peak, -1.0f } };
            entries.push_back(std::move(normalize));
            label = "Normalize";
            break;
        }
        case 2: entries.push_back(gain_entry(start, end, -6.0f)); break;
        default:
            entries.push_back(gain_entry(start, end, -80.0f));
            label = "Erase a noise";
            break;
        }
        // The selection is dropped before the commit, as the new entry now covers its range.
        editor.selection.reset();
        AudioEditor::commit_edits(view, document.history, clip.id, std::move(entries), std::string(editors::tr(label)));
        return;
    }
    switch (action.kind) {
    case 4:
    case 5:
        if (action.target < drawn.bands.size()) {
            // A level of -61 lies under the -60 dB from which the canvas shows a region as
            // removed; kind 4 sets 0 dB instead. The index names the region within the band.
            const LevelChange change{ action.index, true, action.kind == 4 ? 0.0f : -61.0f };
            AudioEditor::set_level(view, document.history, clip.id, &clip, editor, drawn.bands[action.target],
                                   editor.threshold_db.value_or(0.0f), change, action.kind == 4);
        }
        return;
    case 6:
        if (action.target < drawn.bands.size())
            set_region_aside(view, document, clip, editor, drawn.bands[action.target], action.index);
        return;
    case 7:
    case 8: {
        const std::vector<AudioEdits::Entry> entries = edits_in_force(view, clip.id, &clip);
        const EditorSpan span = mapping.used_span();
        std::vector<HitMove> pairs = hit_targets(drawn.hits, entries, span.start, span.end, drawn.rate / 100);
        // For these two kinds the target is the hit's found position and not an index, so it still
        // matches if the list has changed since it was drawn.
        const auto found =
            std::find_if(pairs.begin(), pairs.end(), [&](const HitMove& m) { return m.at == action.target; });
        if (found == pairs.end())
            return;
        if (action.kind == 7) {
            // A hit that is already in place returns early, which spares the history a step that
            // changes nothing.
            if (found->to == found->at)
                return;
            found->to = found->at;
        } else {
            const std::uint64_t length = analysis != nullptr ? analysis->frames.length : 0;
            const auto target = onto_reference(pairs, static_cast<std::size_t>(found - pairs.begin()), mapping,
                                               drawn.reference_hits, length);
            if (!target)
                return;
            found->to = *target;
        }
        const std::uint64_t length = analysis != nullptr ? analysis->frames.length : 0;
        AudioEditor::set_hit_moves(view, document.history, clip.id, &clip, mapping, length, std::move(pairs),
                                   std::string(editors::tr("Move a hit")));
        return;
    }
    case 9: editor.selection.reset(); return;
    case 10:
        editor.selection.reset();
        document.history.edit(std::string(editors::tr("Clear loop")), std::nullopt,
                              [](Project& p) { p.loop_range.reset(); });
        return;
    default: return;
    }
}

void set_region_aside(TimelineView& view, Document& document, const Clip& clip, AudioEditor& editor,
                      const Band& band, std::uint64_t index) {
    // A selection band has no entry behind it, so setting it aside just clears the selection.
    if (band.origin != BandOrigin::Detection && band.origin != BandOrigin::Entry) {
        editor.selection.reset();
        return;
    }
    if (index >= band.regions.size())
        return;
    const std::uint64_t s = band.regions[index].start;
    const std::uint64_t e = band.regions[index].end;
    std::vector<AudioEdits::Entry> entries = edits_in_force(view, clip.id, &clip);
    std::size_t at = entries.size();
    if (band.origin == BandOrigin::Detection) {
        // Remembered in the editor, ordered, so that the next detection leaves the region out.
        // Without an entry of this kind `at` ends up as the size of the list, and the function
        // returns with this as its sole effect.
        editor.aside_regions.push_back({ band.kind, std::min(s, e), std::max(s, e) });
        const std::size_t kind = chip_edit_kind(band.kind);
        at = static_cast<std::size_t>(std::find_if(entries.begin(), entries.end(),
                                                   [&](const AudioEdits::Entry& x) { return x.repair.index() == kind; }) -
                                      entries.begin());
    } else {
        at = static_cast<std::size_t>(std::min<std::uint64_t>(band.entry, entries.size()));
    }
    if (at >= entries.size())
        return;
    std::vector<AudioEdits::Region>* regions = entry_region_list(entries[at]);
    if (regions == nullptr)
        return;
    // Both ends must match exactly. This works because a band with an entry takes its regions from
    // that entry, so s and e are the entry's own numbers.
    std::erase_if(*regions, [&](const AudioEdits::Region& r) { return r.start == s && r.end == e; });
    // An entry that lost its last region goes too. Normalize and Moves are exempt, as having no
    // regions does not make them empty.
    std::erase_if(entries, [](const AudioEdits::Entry& x) {
        return !std::holds_alternative<AudioEdits::Normalize>(x.repair) &&
               !std::holds_alternative<AudioEdits::Moves>(x.repair) && entry_regions(x).empty();
    });
    AudioEditor::commit_edits(view, document.history, clip.id, std::move(entries),
                              std::string(editors::tr("Set a region aside")));
}

// The inverse of `level_y`, given the edges before the 16-pixel inset. For top 0 and bottom 232
// the inner height is 200: y 16 gives +18 dB, y 72 gives 0 and about y 140 gives -24. Below the
// -48 dB point it jumps to -60.1, which counts as removed, and anything within half a decibel of 0
// snaps to 0.
float level_at_height(float top, float bottom, float y) noexcept {
    const float inner_top = top + 16.0f;
    const float height = std::max(bottom - 16.0f - inner_top, 1.0f);
    const float t = std::clamp((y - inner_top) / height, 0.0f, 1.0f);
    float db = 0.0f;
    if (t <= 0.28f) {
        db = 18.0f * (1.0f - t / 0.28f);
    } else {
        const float d = (t - 0.28f) / 0.6768f;
        db = d <= 1.0f ? -48.0f * d : -60.1f;
    }
    return std::abs(db) <= 0.5f ? 0.0f : db;
}

} // namespace orvella::ui
