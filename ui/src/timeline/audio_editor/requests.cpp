/*
 * Carries out the numbered request waiting on an `AudioEditor` by rewriting a copy of the clip's
 * repair entries and committing it as one edit. Detections and hits are found from the clip's
 * analysis and cached on the editor, keyed by threshold and by sensitivity. Detected spans are cut
 * to the part of the source the clip uses, lose those set aside, and become the regions of new
 * entries. Requests that line up hits work on placements instead, moving them one after another
 * within limits set by their neighbours.
 */
#include "orvella/ui/timeline/audio_editor/retouch.hpp"

#include "timeline/audio_editor/entry_access.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"

#include <orvella/core/numeric.hpp>
#include <orvella/dsp/onsets.hpp>
#include <orvella/dsp/retouch_finders.hpp>
#include <orvella/editors/text/translation.hpp>

#include <algorithm>
#include <cmath>
#include <functional>

namespace orvella::ui {

namespace {

std::vector<EditorSpan> spans_of(const std::vector<dsp::SampleRange>& ranges) {
    std::vector<EditorSpan> spans;
    spans.reserve(ranges.size());
    for (const dsp::SampleRange& r : ranges)
        spans.push_back({ r.start, r.end });
    return spans;
}

// An entry's kind is the position of the alternative its `repair` variant holds.
bool is_kind(const AudioEdits::Entry& entry, std::size_t kind) { return entry.repair.index() == kind; }

// Takes out every entry of the kind. Iterators into `entries` obtained earlier must not be used
// afterwards.
void remove_kind(std::vector<AudioEdits::Entry>& entries, std::size_t kind) {
    std::erase_if(entries, [&](const AudioEdits::Entry& e) { return is_kind(e, kind); });
}

// Positions in the `repair` variant. They have to follow its order, or `remove_kind` would take
// out another sort of repair.
constexpr std::size_t k_shorten = 8;
constexpr std::size_t k_moves = 9;

} // namespace

// The mean level in dB over the frames [a, b), counting just those less than 20 dB below the
// loudest, so that short gaps don't pull a phrase down. Levels of -20, -20 and -60 put the gate at
// -40 and give -20.
float gated_level(std::span<const float> levels, std::uint64_t a, std::uint64_t b) {
    const std::uint64_t n = levels.size();
    b = std::min(b, n);
    float gate = -140.0f;
    if (a < b) {
        float loudest = -120.0f;
        for (std::uint64_t i = a; i < b; ++i)
            if (!std::isnan(levels[i]))
                loudest = std::max(loudest, levels[i]);
        gate = loudest - 20.0f;
    }
    double sum = 0.0;
    std::uint64_t count = 0;
    // NaN fails the comparison and so is left out. The mean is taken over power, not decibels: -20
    // and -30 give 0.0055, about -22.6 dB.
    for (std::uint64_t i = a; i < b; ++i)
        if (levels[i] > gate) {
            sum += std::pow(10.0, static_cast<double>(levels[i]) / 10.0);
            ++count;
        }
    // Reached for an empty range or when no frame passes the gate: the first frame's own level
    // stands in, or -110 past the end of the levels.
    if (count == 0)
        return a < n ? levels[a] : -110.0f;
    return static_cast<float>(10.0 * std::log10(std::max(sum / static_cast<double>(count), 1e-13)));
}

// Turns the detected spans of one kind into plain regions without a level or a kept length.
// Phrases, pauses and breaths come from `detections` and so depend on the threshold; the other
// kinds are read from the analysis, and hits have no regions.
std::vector<AudioEdits::Region> detected_regions(const ClipAnalysis& analysis, ChipKind kind,
                                                 const Detections& detections, std::uint64_t span_start,
                                                 std::uint64_t span_end, std::span<const AsideRegion> aside) {
    std::vector<EditorSpan> source;
    switch (kind) {
    case ChipKind::Phrases: source = detections.phrases; break;
    case ChipKind::Background: source = detections.pauses; break;
    case ChipKind::Breaths: source = detections.breaths; break;
    case ChipKind::Sibilants: source = spans_of(dsp::find_sibilants(analysis.frames)); break;
    case ChipKind::Clicks: source = spans_of(analysis.clicks); break;
    case ChipKind::Clipping: source = spans_of(analysis.clipped); break;
    case ChipKind::Hits: break;
    }
    std::vector<AudioEdits::Region> regions;
    for (const EditorSpan& s : source) {
        // With a span of 1000 to 5000, a phrase at 800 to 1200 becomes 1000 to 1200, and one
        // starting at 5000 comes out empty and is dropped.
        const std::uint64_t start = std::max(s.start, span_start);
        const std::uint64_t end = std::min(s.end, span_end);
        if (start >= end)
            continue;
        // Ranges are half open, so touching ends don't count, but an overlap of a single frame
        // drops the whole region. Only regions set aside for the same kind matter.
        const bool set_aside = std::any_of(aside.begin(), aside.end(), [&](const AsideRegion& a) {
            return a.kind == kind && a.start < end && start < a.end;
        });
        if (!set_aside)
            regions.push_back({ start, end, std::nullopt, std::nullopt });
    }
    return regions;
}

// The threshold is the one being dragged, else the one set on the editor, else one worked out from
// the analysis. The cache is keyed by the threshold alone, so whoever replaces the analysis has to
// reset `editor.detections`.
Detections AudioEditor::detected_regions(AudioEditor& editor, const ClipAnalysis& analysis) {
    float threshold = 0.0f;
    if (const auto* drag = std::get_if<editor_drag::Threshold>(&editor.drag))
        threshold = drag->db;
    else if (editor.threshold_db)
        threshold = *editor.threshold_db;
    else
        threshold = dsp::auto_background_threshold(analysis.frames);
    if (!editor.detections || editor.detections_threshold_db != threshold) {
        editor.detections = Detections{ spans_of(dsp::find_phrases(analysis.frames, threshold)),
                                        spans_of(dsp::find_background(analysis.frames, threshold)),
                                        spans_of(dsp::find_breaths(analysis.frames, threshold)), threshold };
        editor.detections_threshold_db = threshold;
    }
    Detections copy = *editor.detections;
    copy.threshold_db = threshold;
    return copy;
}

// The returned pointer is never null, so callers may dereference it directly. Sharing the list
// lets a caller keep it while the cache moves on to another sensitivity.
std::shared_ptr<const std::vector<std::uint64_t>> AudioEditor::clip_hits(const Document& document,
                                                                         std::uint64_t source, AudioEditor& editor) {
    const float sensitivity = editor.hits_sensitivity;
    if (editor.hits && editor.hits_sensitivity_cached == sensitivity)
        return editor.hits;
    const engine::SharedAudio audio = editor.analysis_result ? source_audio(document, source) : nullptr;
    // This empty list is not cached, so the next call tries again once the audio and the analysis
    // are there.
    if (!audio)
        return std::make_shared<const std::vector<std::uint64_t>>();
    const std::vector<std::uint64_t> onsets = dsp::pick_onsets(editor.analysis_result->onsets, sensitivity);
    const auto floats = audio->channels.floats();
    const std::vector<std::span<const float>> channels(floats.begin(), floats.end());
    // A higher sensitivity lowers the factor geometrically: 0.3 at 0, about 0.079 at 0.5 and 0.021
    // at 1.
    const float factor = 0.3f * std::pow(0.07f, sensitivity);
    editor.hits = std::make_shared<const std::vector<std::uint64_t>>(
        dsp::select_hits(channels, audio->sample_rate, onsets, factor));
    editor.hits_sensitivity_cached = sensitivity;
    return editor.hits;
}

namespace {

/** The per-phrase levels that bring every phrase to the median's. */
std::vector<AudioEdits::Region> even_phrases(std::vector<AudioEdits::Region> phrases, const dsp::RetouchFrames& frames) {
    const std::uint64_t hop = std::max<std::uint64_t>(frames.hop, 1);
    std::vector<float> levels;
    levels.reserve(phrases.size());
    // The start is rounded down and the end up, so partly covered frames count. With a hop of 512,
    // a phrase at 1000 to 2000 reads frames 1 to 3.
    for (const AudioEdits::Region& r : phrases)
        levels.push_back(gated_level(frames.levels_db, r.start / hop, (r.end + hop - 1) / hop));
    if (levels.empty())
        return phrases;
    std::vector<float> sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    // For an even number of phrases this is the upper of the middle two, so the reference is
    // always the level of a real phrase.
    const float median = sorted[sorted.size() / 2];
    for (std::size_t i = 0; i < phrases.size(); ++i) {
        const float gain = std::clamp(median - levels[i], -12.0f, 12.0f);
        // Levels of -30, -24 and -20 have the median -24 and get +6, none and -4 dB. A change
        // under half a decibel is not worth a level of its own.
        phrases[i].db = std::abs(gain) >= 0.5f
                            ? std::optional<float>(static_cast<float>(round_half_away(gain * 10.0) / 10.0))
                            : std::nullopt;
    }
    return phrases;
}

/** Moves the placements onto their targets where the neighbours allow;
    the number moved. */
std::size_t line_up(std::vector<HitMove>& placements, const PositionMapping& mapping,
                    const std::function<std::optional<std::uint64_t>(std::uint64_t)>& target_of,
                    std::uint64_t tolerance, std::uint64_t length) {
    std::size_t moved = 0;
    // Runs from left to right: the previous hit already has its new place, while the next one is
    // still at its old place.
    for (std::size_t i = 0; i < placements.size(); ++i) {
        HitMove& here = placements[i];
        const std::optional<std::uint64_t> target = target_of(mapping.moved_to_project(here.to));
        // A missing target ends the whole run, as `onto_magnet` gives none when there are no
        // magnets at all.
        if (!target)
            return moved;
        const std::uint64_t t = mapping.project_to_moved(*target);
        if (gap(t, here.to) > tolerance)
            continue;
        const std::uint64_t pt = i > 0 ? placements[i - 1].to : 0;
        const std::uint64_t g1 = i > 0 ? saturating_sub(here.at, placements[i - 1].at) : here.at;
        const std::uint64_t na = i + 1 < placements.size() ? placements[i + 1].at : length;
        const std::uint64_t nt = i + 1 < placements.size() ? placements[i + 1].to : length;
        const std::uint64_t g2 = saturating_sub(na, here.at);
        // Keeps the gaps on both sides longer than half and at most twice their original length.
        // For hits at 1000, 2000 and 3000, none moved yet, the middle one may go from 1501 to
        // 2499.
        const std::uint64_t lower = std::max(saturating_sub(nt, 2 * g2), pt + g1 / 2 + 1);
        const std::uint64_t upper = std::min(pt + 2 * g1, saturating_sub(nt, g2 / 2 + 1));
        if (lower > upper)
            continue;
        const std::uint64_t room = std::min(saturating_sub(here.to, pt), saturating_sub(nt, here.to));
        // A second limit, measured from current places: a jump may cover at most 45% of the
        // distance to the nearer neighbour, so 450 frames where that is 1000.
        if (gap(t, here.to) > 45 * room / 100)
            continue;
        // A target outside the limits is skipped, not clamped, so a hit either lands exactly on
        // its target or stays put.
        if (lower <= t && t <= upper && t != here.to) {
            here.to = t;
            ++moved;
        }
    }
    return moved;
}

} // namespace

// Taking the request out of the editor first makes it run once, even when a case returns without
// an edit. `commit` moves `entries` away, so neither the list nor an iterator into it may be used
// after it.
void run_editor_request(TimelineView& view, Document& document, const Clip& clip, AudioEditor& editor,
                        const TimelineSettings& settings, std::span<const std::uint64_t> magnets) {
    const EditorRequest request = std::exchange(editor.request, EditorRequest{});
    if (request.action < 0 || request.action > 10)
        return;
    const Project& project = document.project();
    std::vector<AudioEdits::Entry> entries = edits_in_force(view, clip.id, &clip);
    const std::size_t kind = chip_edit_kind(request.kind);
    // Points into `entries`, so it is valid only until the list changes. Case 0 therefore takes a
    // new iterator after its insertion, and cases 9 and 10 use it before any other change.
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&](const AudioEdits::Entry& e) { return is_kind(e, kind); });
    const PositionMapping mapping = PositionMapping::of(project, clip);
    const EditorSpan span = mapping.used_span();
    const ClipAnalysis* analysis = editor.analysis_result.get();
    float threshold = editor.threshold_db.value_or(0.0f);
    // Also sets `threshold` to the one the detections were made with. It has to run as its own
    // statement before `new_kind_entry` reads `threshold`, since the order of evaluating arguments
    // is unspecified. Without an analysis it gives no regions and leaves the threshold alone.
    const auto kind_regions = [&](ChipKind of) {
        if (analysis == nullptr)
            return std::vector<AudioEdits::Region>{};
        const Detections detections = AudioEditor::detected_regions(editor, *analysis);
        threshold = detections.threshold_db;
        return detected_regions(*analysis, of, detections, span.start, span.end, editor.aside_regions);
    };
    const auto commit = [&](const char* label) {
        AudioEditor::commit_edits(view, document.history, clip.id, std::move(entries), std::string(editors::tr(label)));
    };
    switch (request.action) {
    // One level for the whole kind: a missing entry is made, an existing one is switched on, and
    // levels of single regions are cleared so that they don't override the new value.
    case 0: {
        auto at = entry;
        if (at == entries.end()) {
            std::vector<AudioEdits::Region> regions = kind_regions(request.kind);
            entries.insert(entries.begin(), new_kind_entry(request.kind, std::move(regions), threshold));
            at = entries.begin();
        }
        at->on = true;
        if (float* db = entry_level(*at))
            *db = request.value;
        if (std::vector<AudioEdits::Region>* regions = entry_region_list(*at))
            for (AudioEdits::Region& r : *regions)
                r.db.reset();
        commit("Set a level");
        return;
    }
    // Starts the kind over from the current detections, so levels and edges edited by hand in its
    // old entries are dropped.
    case 1: {
        std::vector<AudioEdits::Region> regions = kind_regions(request.kind);
        remove_kind(entries, kind);
        entries.insert(entries.begin(), new_kind_entry(request.kind, std::move(regions), threshold));
        commit("Repair the audio");
        return;
    }
    case 2: {
        if (analysis == nullptr)
            return;
        std::vector<AudioEdits::Region> phrases = even_phrases(kind_regions(ChipKind::Phrases), analysis->frames);
        remove_kind(entries, kind);
        entries.insert(entries.begin(), new_kind_entry(ChipKind::Phrases, std::move(phrases), threshold));
        commit("Even out the phrases");
        return;
    }
    case 3: {
        const double rate = analysis != nullptr ? analysis->frames.rate : project.sample_rate;
        // The value is in seconds: 0.25 at 48000 Hz keeps 12000 frames. Zero seconds still gives
        // one frame, so a stored 0 comes only from a negative request.
        const std::uint64_t keep = request.value < 0.0f
                                       ? 0
                                       : std::max<std::uint64_t>(saturate_u64(request.value * rate), 1);
        std::vector<AudioEdits::Region> pauses = kind_regions(ChipKind::Background);
        remove_kind(entries, k_shorten);
        AudioEdits::Entry shorten;
        shorten.repair = AudioEdits::Shorten{ std::move(pauses), keep };
        entries.push_back(std::move(shorten));
        commit("Shorten the pauses");
        return;
    }
    case 4:
        remove_kind(entries, k_shorten);
        commit("Shorten the pauses");
        return;
    // Action 5 lines the hits up with the magnets and action 6 with the grid; the rest is shared.
    // Both need the analysis for its rate and length.
    case 5:
    case 6: {
        if (analysis == nullptr)
            return;
        const std::uint32_t rate = analysis->frames.rate;
        const auto hits = AudioEditor::clip_hits(document, clip.source, editor);
        std::vector<HitMove> placements =
            AudioEditor::clip_hit_placements(view, clip.id, &clip, mapping, *hits, rate);
        const std::function<std::optional<std::uint64_t>(std::uint64_t)> onto_magnet =
            [&](std::uint64_t p) -> std::optional<std::uint64_t> {
            if (magnets.empty())
                return std::nullopt;
            std::uint64_t best = magnets.front();
            // Of two magnets equally near, the one earlier in the list wins.
            for (const std::uint64_t m : magnets)
                if (gap(m, p) < gap(best, p))
                    best = m;
            return best;
        };
        const std::function<std::optional<std::uint64_t>(std::uint64_t)> onto_grid =
            [&](std::uint64_t p) -> std::optional<std::uint64_t> {
            return project.tempo.snap(p, grid_of_division(settings.division), project.sample_rate);
        };
        // Hits further than 70 ms from their target are left alone, which is 3360 frames at 48000
        // Hz.
        const std::uint64_t tolerance = saturate_u64(0.07 * rate);
        const std::size_t moved = line_up(placements, mapping, request.action == 5 ? onto_magnet : onto_grid,
                                          tolerance, analysis->frames.length);
        // Nothing moved means no history step, just the notice.
        if (moved == 0) {
            document.push_notice(std::string(editors::tr("Every hit is in place already")));
            return;
        }
        document.push_notice(
            editors::fill_placeholders(editors::tr("{count} hits lined up"), { { "count", std::to_string(moved) } }));
        AudioEditor::set_hit_moves(view, document.history, clip.id, &clip, mapping, analysis->frames.length,
                                   std::move(placements), std::string(editors::tr("Line up the hits")));
        return;
    }
    case 7:
        remove_kind(entries, k_moves);
        commit("Hits back in place");
        return;
    case 9:
        if (entry == entries.end())
            return;
        entry->on = !entry->on;
        commit("Switch a retouch");
        return;
    case 10:
        if (entry == entries.end())
            return;
        entries.erase(entry);
        commit("Take a retouch out");
        return;
    default: return;
    }
}

} // namespace orvella::ui
