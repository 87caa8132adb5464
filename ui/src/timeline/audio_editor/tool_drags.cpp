// The audio editor tools' drags, from the press to the one edit they make.

#include "timeline/audio_editor/tool_drags.hpp"

#include "timeline/audio_editor/entry_access.hpp"
#include "timeline/audio_editor/hit_zones.hpp"
#include "timeline/audio_editor/tools.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/timeline/audio_editor/chips_panel.hpp"
#include "orvella/ui/timeline/audio_editor/retouch.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"
#include "state/interface_helpers.hpp"
#include "timeline/track_transients.hpp"

#include <orvella/core/numeric.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvella::ui {

namespace {

// Must be the position of `Shorten` in the `repair` variant: `end_drag` finds the entry by this
// number and then reads it with `std::get`, which throws on a mismatch.
constexpr std::size_t k_shorten_kind = 8;

std::uint64_t sample_of(const ToolView& tv, float x) { return saturate_u64(tv.sample_at(x)); }

// Values within 0.05 of zero get the plain text so that the label never reads "+0.0" or "-0.0";
// -3.24 shows as -3.2 dB.
std::string level_text(float db) {
    if (db <= -60.0f)
        return std::string(editors::tr("Removed"));
    if (std::abs(db) < 0.05f)
        return "0 dB";
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f dB", static_cast<double>(db));
    return editors::shown_decimals(text);
}

std::string signed_ms(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%+ld ms", std::lround(ms));
    return text;
}

// A drag keeps a band's index across frames while the bands belong to the frame's view, so the
// index can be out of range by now; callers have to handle null.
const Band* band_at(const ToolView& tv, std::uint64_t index) {
    return index < tv.bands.size() ? &tv.bands[index] : nullptr;
}

/** The first Background detection band: the pauses. */
const Band* pauses_band(const ToolView& tv) {
    for (const Band& b : tv.bands)
        if (b.origin == BandOrigin::Detection && b.kind == ChipKind::Background)
            return &b;
    return nullptr;
}

// Chooses the kind of drag from the tool, the zone under the press and the modifiers. The order of
// the tests is the priority: the eraser works over any zone, and handles and the threshold line
// come before the Alt test.
EditorDrag start_drag(const ToolView& tv, const AudioEditor& editor, editors::Vec2 press, const editors::Modifiers& keys,
                      const ClipAnalysis* analysis) {
    (void)analysis;
    const std::uint64_t p = sample_of(tv, press.x);
    if (editor.tool == k_tool_eraser)
        return editor_drag::Erase{ p };
    const Zone zone = hit_test_zone(tv, press.x, press.y);
    if (const auto* z = std::get_if<editor_zone::LevelHandle>(&zone)) {
        const Band* band = band_at(tv, z->band);
        const float db = band != nullptr && z->region < tv.levels[z->band].size() ? tv.levels[z->band][z->region] : 0.0f;
        // `alone` limits the change to one region. It is set by Alt and also for bands that are
        // not adjusted as a group.
        return editor_drag::Level{ z->band, z->region, db, keys.alt || band == nullptr || !is_group_band(*band) };
    }
    if (const auto* z = std::get_if<editor_zone::PauseHandle>(&zone)) {
        // The kept length starts as the whole pause, so nothing is shortened until the pointer
        // moves.
        const Band* pauses = pauses_band(tv);
        const std::uint64_t length = pauses != nullptr && z->pause < pauses->regions.size()
                                         ? pauses->regions[z->pause].end - pauses->regions[z->pause].start
                                         : 0;
        return editor_drag::Pause{ z->pause, length, p, keys.alt };
    }
    if (std::holds_alternative<editor_zone::ThresholdLine>(zone))
        return editor_drag::Threshold{ tv.threshold_db };
    // On a handle Alt has already meant "this one only"; anywhere else below the handles and the
    // threshold line it moves the clip.
    if (keys.alt)
        return editor_drag::Shift{ p, 0 };
    if (const auto* z = std::get_if<editor_zone::Hit>(&zone); z && z->hit < tv.hits.size()) {
        if (keys.shift)
            return editor_drag::Select{ p };
        const HitMove& hit = tv.hits[z->hit];
        // The distance from the hit's shown place to the press, so that the hit doesn't jump to
        // the pointer. A hit shown at 10000 and pressed at 10030 has grab 30, and a pointer at
        // 10100 then asks for 10070.
        const auto grab = static_cast<std::int64_t>(p) - static_cast<std::int64_t>(tv.mapping.moved_to_project(hit.to));
        return editor_drag::Hit{ hit.at, hit.to, grab, false };
    }
    if (const auto* z = std::get_if<editor_zone::Edge>(&zone))
        return editor_drag::Edge{ z->band, z->region, z->start, project_to_source(tv.mapping, p) };
    return editor_drag::Select{ p };
}

// Places the hit afresh from the pointer on each update instead of adding up movements, so a hit
// that snapped or stopped at a limit follows again as soon as the pointer allows. `free` turns
// snapping off.
void update_hit(editor_drag::Hit& d, const ToolView& tv, std::uint64_t p, bool free) {
    // Found by `at`, the original position, which the drag doesn't change.
    const auto found = std::find_if(tv.hits.begin(), tv.hits.end(), [&](const HitMove& h) { return h.at == d.at; });
    if (found == tv.hits.end())
        return;
    std::int64_t n = static_cast<std::int64_t>(p) - d.grab;
    d.snapped = false;
    if (!free) {
        std::vector<ToolSnapCandidate> candidates;
        for (const std::uint64_t m : tv.magnets)
            candidates.push_back({ static_cast<std::int64_t>(m), 0 });
        // The hit's original place attracts it too, but as kind 1, so returning there isn't
        // reported as snapped.
        candidates.push_back({ static_cast<std::int64_t>(tv.mapping.moved_to_project(d.at)), 1 });
        if (tv.project != nullptr && (tv.snap.snap || tv.snap.edit_mode == EditMode::Grid)) {
            const std::uint64_t grid =
                snap_to_grid(tv.snap, *tv.project, static_cast<std::uint64_t>(std::max<std::int64_t>(n, 0)));
            candidates.push_back({ static_cast<std::int64_t>(grid), 0 });
        }
        // The reach grows with the zoom: at a zoom of 100 it is 800 samples.
        const auto limit = static_cast<std::int64_t>(8.0 * tv.zoom);
        const ToolSnapCandidate best = nearest_snap_candidate(std::move(candidates), n, limit, n);
        if (best.kind != k_no_snap_kind) {
            n = best.position;
            d.snapped = best.kind == 0;
        }
    }
    const std::size_t k = static_cast<std::size_t>(found - tv.hits.begin());
    // The first hit is held against the start of the source and the last against its end, as if a
    // hit stood there.
    const HitMove prev = k > 0 ? tv.hits[k - 1] : HitMove{ 0, 0 };
    const HitMove next = k + 1 < tv.hits.size() ? tv.hits[k + 1] : HitMove{ tv.source_length, tv.source_length };
    const std::uint64_t gp = saturating_sub(d.at, prev.at);
    const std::uint64_t gn = saturating_sub(next.at, d.at);
    // The same limits as when hits are lined up: gaps stay longer than half and at most twice
    // their original length. With unmoved neighbours at 1000 and 4000, a hit from 2000 may lie
    // from 1501 to 2999.
    const std::uint64_t lower = std::max(prev.to + gp / 2 + 1, saturating_sub(next.to, 2 * gn));
    const std::uint64_t upper = std::min(prev.to + 2 * gp, saturating_sub(next.to, gn / 2 + 1));
    // Neighbours already moved far can leave no valid place; the hit then keeps the last one it
    // had.
    if (lower > upper)
        return;
    const std::uint64_t wanted = tv.mapping.project_to_moved(static_cast<std::uint64_t>(std::max<std::int64_t>(n, 0)));
    // Stops at the limit instead of refusing the move. A clamped hit is no longer on the magnet or
    // grid line, so the snapped mark goes.
    d.to = std::clamp(wanted, lower, upper);
    if (d.to != wanted)
        d.snapped = false;
}

// Adjusts the wanted offset `o` by the smallest correction that puts one of the clip's hits on a
// magnet. A hit at 5000 with offset 200 and a magnet at 5230 needs 30 more, giving 230 if 30 is
// within reach. Without a track, or with no magnet near enough, `o` comes back as it was.
std::int64_t shift_by(TimelineView& view, const Document& document, const Clip& clip, const ToolView& tv,
                      std::int64_t o) {
    const std::optional<std::uint64_t> track = document.project().track_of_clip(clip.id);
    if (!track)
        return o;
    const std::vector<std::uint64_t> hits = track_onsets(view, document, *track, true);
    const double limit = 8.0 * tv.zoom;
    std::optional<std::int64_t> best;
    for (const std::uint64_t h : hits) {
        // The clip isn't moved until the release, so its hits are still at their old places here
        // and `o` is added to them below.
        if (h < clip.start || h >= clip.end())
            continue;
        for (const std::uint64_t m : tv.magnets) {
            const std::int64_t c = static_cast<std::int64_t>(m) - (static_cast<std::int64_t>(h) + o);
            if (static_cast<double>(std::abs(c)) < limit && (!best || std::abs(c) < std::abs(*best)))
                best = c;
        }
    }
    return o + best.value_or(0);
}

// Brings the drag's state up to the pointer without touching the document. A selection is written
// straight to the editor, so it needs no step at the release; an erase keeps only its press, and
// its other end is read from the pointer when painting and ending.
void update_drag(EditorDrag& drag, TimelineView& view, const Document& document, const Clip& clip, const ToolView& tv,
                 AudioEditor& editor, editors::Vec2 pointer, float dy, const editors::Modifiers& keys) {
    const std::uint64_t p = sample_of(tv, pointer.x);
    if (auto* d = std::get_if<editor_drag::Select>(&drag)) {
        const auto [a, b] = std::minmax(d->anchor, p);
        // A drag back to its anchor clears the selection instead of leaving an empty one.
        editor.selection = a < b ? std::optional<SampleRange>(SampleRange{ a, b }) : std::nullopt;
    } else if (auto* d = std::get_if<editor_drag::Level>(&drag)) {
        const Band* band = band_at(tv, d->band);
        // Detected breaths and sibilants can only be turned down; other bands may go up to +18 dB.
        const bool soft = band != nullptr && band->origin == BandOrigin::Detection &&
                          (band->kind == ChipKind::Breaths || band->kind == ChipKind::Sibilants);
        d->db = std::min(level_at_height(tv.body_top, tv.split, pointer.y), soft ? 0.0f : 18.0f);
    } else if (auto* d = std::get_if<editor_drag::Edge>(&drag)) {
        d->at = project_to_source(tv.mapping, p);
    } else if (auto* d = std::get_if<editor_drag::Pause>(&drag)) {
        const Band* pauses = pauses_band(tv);
        const std::uint64_t length = pauses != nullptr && d->pause < pauses->regions.size()
                                         ? pauses->regions[d->pause].end - pauses->regions[d->pause].start
                                         : 0;
        // The least a pause may keep is 0.08 s, which is 3840 frames at 48000 Hz.
        const std::uint64_t least = static_cast<std::uint64_t>(0.08 * static_cast<double>(tv.source_rate));
        // Pulling either way shortens, by twice the distance. At ratio 1, a pause of 24000 pulled
        // by 3000 keeps 18000, and pulled by 12000 it stops at the least length.
        const std::uint64_t pulled = p > d->press ? p - d->press : d->press - p;
        const std::uint64_t by = saturate_u64(2.0 * static_cast<double>(pulled) / tv.mapping.ratio);
        // The upper bound takes the larger value so that it never falls below the lower one: a
        // pause of 2000 frames at 48000 Hz gets 3840.
        d->keep = std::min(std::max(saturating_sub(length, by), least), std::max(length, least));
    } else if (auto* d = std::get_if<editor_drag::Threshold>(&drag)) {
        const float h = std::max((tv.split - 16.0f) - (tv.body_top + 16.0f), 1.0f);
        // Adds this frame's pointer movement, so it must run once a frame. The drawing height
        // stands for 96 dB: at 192 px, 10 px down lowers the threshold by 5 dB.
        d->db = std::clamp(d->db + dy * (-96.0f / h), -90.0f, -6.0f);
    } else if (auto* d = std::get_if<editor_drag::Hit>(&drag)) {
        update_hit(*d, tv, p, keys.ctrl);
    } else if (auto* d = std::get_if<editor_drag::Shift>(&drag)) {
        d->by = shift_by(view, document, clip, tv, static_cast<std::int64_t>(p) - static_cast<std::int64_t>(d->press));
    }
}

// Draws from the drag's state and changes none of it. An erase shows its shaded stretch without a
// label.
void paint_feedback(editors::Ui& ui, editors::Painter& painter, const ToolView& tv, const EditorDrag& drag,
                    editors::Vec2 pointer) {
    if (const auto* d = std::get_if<editor_drag::Erase>(&drag)) {
        const std::uint64_t p = sample_of(tv, pointer.x);
        const auto [a, b] = std::minmax(d->press, p);
        painter.rect_filled({ { tv.x_of(static_cast<double>(a)), tv.rect.min.y }, { tv.x_of(static_cast<double>(b)), tv.rect.max.y } },
                            0.0f, editors::Rgba{ 38, 13, 13, 40 });
        return;
    }
    if (std::holds_alternative<editor_drag::Hit>(drag) || std::holds_alternative<editor_drag::Shift>(drag))
        ui.set_cursor(editors::CursorIcon::Grabbing);
    const std::string text = drag_label(tv, drag);
    // Selections and edges have no label, so no box is drawn for them.
    if (text.empty())
        return;
    constexpr editors::FontId k_font{ editors::semibold_family, 11.5f };
    const ImVec2 size = ui.fonts().text_size(text, k_font);
    const editors::Vec2 corner{ pointer.x + 14.0f, pointer.y - 26.0f };
    painter.rect_filled({ corner, { corner.x + size.x + 12.0f, corner.y + size.y + 6.0f } }, 5.0f,
                        editors::Rgba{ 0, 0, 0, 210 });
    painter.text({ corner.x + 6.0f, corner.y + 3.0f }, editors::left_top, text, k_font, editors::white);
}

// A copy of the band's regions with the dragged edge moved. The region keeps at least one frame:
// for 100 to 200, a start dragged to 250 stops at 199. An index out of range returns the copy
// unchanged.
std::vector<AudioEdits::Region> regions_with_edge(const Band& band, const editor_drag::Edge& d) {
    std::vector<AudioEdits::Region> regions = band.regions;
    if (d.region >= regions.size())
        return regions;
    AudioEdits::Region& r = regions[d.region];
    if (d.start)
        r.start = std::min(d.at, saturating_sub(r.end, 1));
    else
        r.end = std::max(d.at, r.start + 1);
    return regions;
}

// Turns the finished drag into at most one history step. A selection has no branch, as it was
// already set while dragging. `p`, the release position, is read only by the erase.
void end_drag(const EditorDrag& drag, TimelineView& view, Document& document, const Clip& clip, AudioEditor& editor,
              const ToolView& tv, std::uint64_t p) {
    const auto commit = [&](std::vector<AudioEdits::Entry> entries, const char* label) {
        AudioEditor::commit_edits(view, document.history, clip.id, std::move(entries), std::string(editors::tr(label)));
    };
    if (const auto* d = std::get_if<editor_drag::Level>(&drag)) {
        if (const Band* band = band_at(tv, d->band))
            AudioEditor::set_level(view, document.history, clip.id, &clip, editor, *band, tv.threshold_db,
                                   { d->region, d->alone, d->db }, false);
    } else if (const auto* d = std::get_if<editor_drag::Edge>(&drag)) {
        const Band* band = band_at(tv, d->band);
        if (band == nullptr || d->region >= band->regions.size())
            return;
        std::vector<AudioEdits::Region> regions = regions_with_edge(*band, *d);
        // An edge of the selection's band changes just the selection, converted back to project
        // samples, and makes no history step.
        if (band->origin == BandOrigin::Selection) {
            const AudioEdits::Region& r = regions[d->region];
            editor.selection = SampleRange{ tv.mapping.project_sample(r.start), tv.mapping.project_sample(r.end) };
            return;
        }
        std::vector<AudioEdits::Entry> entries = edits_in_force(view, clip.id, &clip);
        if (band->origin == BandOrigin::Entry) {
            // The entry is addressed by its index at drawing time, so the index and the kind are
            // checked against the list as it is now before anything is written.
            if (band->entry >= entries.size() || entries[band->entry].repair.index() != k_gain_kind)
                return;
            if (std::vector<AudioEdits::Region>* list = entry_region_list(entries[band->entry]))
                *list = std::move(regions);
        } else {
            // A detected band has no entry of its own to point at: the edited regions go to the
            // first entry of its kind, or into a new one.
            const std::size_t kind = chip_edit_kind(band->kind);
            const auto entry = std::find_if(entries.begin(), entries.end(),
                                            [&](const AudioEdits::Entry& e) { return e.repair.index() == kind; });
            if (entry != entries.end()) {
                if (std::vector<AudioEdits::Region>* list = entry_region_list(*entry))
                    *list = std::move(regions);
            } else {
                // In a new phrases entry the dragged phrase gets an explicit 0 dB if it has no
                // level yet.
                if (band->kind == ChipKind::Phrases)
                    regions[d->region].db = regions[d->region].db.value_or(0.0f);
                entries.insert(entries.begin(), new_kind_entry(band->kind, std::move(regions), tv.threshold_db));
            }
        }
        commit(std::move(entries), "Retouch a region");
    } else if (const auto* d = std::get_if<editor_drag::Pause>(&drag)) {
        const Band* pauses = pauses_band(tv);
        std::vector<AudioEdits::Entry> entries = edits_in_force(view, clip.id, &clip);
        auto entry = std::find_if(entries.begin(), entries.end(),
                                  [](const AudioEdits::Entry& e) { return e.repair.index() == k_shorten_kind; });
        if (entry == entries.end()) {
            // The new entry starts by keeping the longest pause's length: pauses of 12000 and
            // 30000 give 30000. When one pause is dragged alone, the length shared by the others
            // is then not below any of them.
            AudioEdits::Shorten shorten;
            if (pauses != nullptr)
                for (const AudioEdits::Region& r : pauses->regions) {
                    const auto [a, b] = std::minmax(r.start, r.end);
                    shorten.regions.push_back({ a, b, std::nullopt, std::nullopt });
                    shorten.keep = std::max(shorten.keep, b - a);
                }
            entries.push_back({ true, std::move(shorten) });
            // `push_back` may move the storage, so the iterator is taken again.
            entry = entries.end() - 1;
        }
        auto& shorten = std::get<AudioEdits::Shorten>(entry->repair);
        if (!d->alone) {
            shorten.keep = d->keep;
        } else if (pauses != nullptr && d->pause < pauses->regions.size()) {
            const AudioEdits::Region& pause = pauses->regions[d->pause];
            // Matched by overlap, not by equal ends, since the entry's regions may have been found
            // with another threshold or edited since.
            const auto overlap = std::find_if(shorten.regions.begin(), shorten.regions.end(), [&](const AudioEdits::Region& r) {
                return r.start < pause.end && pause.start < r.end;
            });
            if (overlap != shorten.regions.end())
                overlap->keep = d->keep;
        }
        entry->on = true;
        commit(std::move(entries), "Shorten the pauses");
    } else if (const auto* d = std::get_if<editor_drag::Threshold>(&drag)) {
        // Kept as whole decibels, as the label shows them: -41.6 becomes -42.
        const auto rounded = static_cast<float>(round_half_away(static_cast<double>(d->db)));
        // Has to be set before the detection below, which reads it from the editor now that
        // `tool_drags` has emptied `editor.drag`. It stays set even when there is no analysis for
        // this clip.
        editor.threshold_db = rounded;
        editor.detections.reset();
        const ClipAnalysis* analysis = editor.analysed_clip == clip.id ? editor.analysis_result.get() : nullptr;
        if (analysis == nullptr)
            return;
        const Detections found = AudioEditor::detected_regions(editor, *analysis);
        const EditorSpan span = tv.mapping.used_span();
        std::vector<AudioEdits::Entry> entries = edits_in_force(view, clip.id, &clip);
        bool any = false;
        // Only entries that exist already are brought up to the new threshold; a kind without one
        // stays without one.
        for (const ChipKind kind : { ChipKind::Phrases, ChipKind::Background, ChipKind::Breaths }) {
            const std::size_t index = chip_edit_kind(kind);
            const auto entry = std::find_if(entries.begin(), entries.end(),
                                            [&](const AudioEdits::Entry& e) { return e.repair.index() == index; });
            if (entry == entries.end())
                continue;
            any = true;
            std::vector<AudioEdits::Region>* old = entry_region_list(*entry);
            std::vector<AudioEdits::Region> fresh =
                detected_regions(*analysis, kind, found, span.start, span.end, editor.aside_regions);
            if (old != nullptr) {
                // Each new region inherits the level and kept length of the first old region it
                // overlaps. An old one at 1000 to 5000 with -6 dB that now splits at a gap passes
                // -6 dB to both halves; a region with no forerunner stays plain.
                for (AudioEdits::Region& r : fresh) {
                    const auto overlap = std::find_if(old->begin(), old->end(), [&](const AudioEdits::Region& o) {
                        return o.start < r.end && r.start < o.end;
                    });
                    if (overlap != old->end()) {
                        r.keep = overlap->keep;
                        r.db = overlap->db;
                    }
                }
                *old = std::move(fresh);
            }
            if (auto* background = std::get_if<AudioEdits::Background>(&entry->repair))
                background->threshold_db = rounded;
        }
        // Without such an entry the change stays in the editor and makes no history step.
        if (any)
            commit(std::move(entries), "Set the threshold");
    } else if (const auto* d = std::get_if<editor_drag::Hit>(&drag)) {
        const ClipAnalysis* analysis = editor.analysed_clip == clip.id ? editor.analysis_result.get() : nullptr;
        const std::uint32_t rate = analysis != nullptr ? analysis->frames.rate : tv.source_rate;
        // The full set of placements is built again and only the dragged hit is changed in it, so
        // the other hits keep their places.
        std::vector<HitMove> moves =
            AudioEditor::clip_hit_placements(view, clip.id, &clip, tv.mapping, tv.hit_sources, rate);
        const auto found = std::find_if(moves.begin(), moves.end(), [&](const HitMove& m) { return m.at == d->at; });
        if (found == moves.end() || found->to == d->to)
            return;
        found->to = d->to;
        AudioEditor::set_hit_moves(view, document.history, clip.id, &clip, tv.mapping, tv.source_length,
                                   std::move(moves), std::string(editors::tr("Move a hit")));
    } else if (const auto* d = std::get_if<editor_drag::Shift>(&drag)) {
        if (d->by != 0)
            document.history.edit(std::string(editors::tr("Move clips")), std::nullopt,
                                  [&](Project& project) { project.move_clips({ clip.id }, d->by, 0); });
    } else if (const auto* d = std::get_if<editor_drag::Erase>(&drag)) {
        const auto [a, b] = std::minmax(d->press, p);
        const std::uint64_t lo = tv.mapping.source_frame(a);
        const std::uint64_t hi = tv.mapping.source_frame(b);
        // A press and release on the same source frame erase nothing.
        if (!(lo < hi))
            return;
        std::vector<AudioEdits::Entry> entries = edits_in_force(view, clip.id, &clip);
        // Each stroke appends its own gain entry at -80 dB instead of widening an earlier one.
        entries.push_back({ true, AudioEdits::Gain{ { { lo, hi, std::nullopt, std::nullopt } }, -80.0f } });
        commit(std::move(entries), "Erase a noise");
    }
}

} // namespace

// The text beside the pointer, or an empty string for drags without a value to show.
std::string drag_label(const ToolView& tv, const EditorDrag& drag) {
    // Held to at least 1 so that an unset rate doesn't divide by zero.
    const auto rate_of = [](std::uint32_t rate) { return static_cast<double>(std::max<std::uint32_t>(rate, 1)); };
    if (const auto* d = std::get_if<editor_drag::Level>(&drag)) {
        // The name that stays for bands not from a detection, for a band that is gone, and for a
        // single region of a kind not handled below.
        std::string name(editors::tr("This part"));
        if (const Band* band = band_at(tv, d->band); band != nullptr && band->origin == BandOrigin::Detection) {
            const std::string sort(chip_kind_name(band->kind));
            const bool group = band->kind == ChipKind::Background || band->kind == ChipKind::Breaths ||
                               band->kind == ChipKind::Sibilants;
            if (!d->alone)
                name = editors::fill_placeholders(editors::tr("{sort}: all"), { { "sort", sort } });
            else if (band->kind == ChipKind::Phrases)
                name = editors::tr("This phrase");
            else if (group)
                name = editors::fill_placeholders(editors::tr("{sort}: this one"), { { "sort", sort } });
        }
        return name + " \u00b7 " + level_text(d->db);
    }
    if (const auto* d = std::get_if<editor_drag::Pause>(&drag)) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.2f", static_cast<double>(d->keep) / rate_of(tv.source_rate));
        return editors::fill_placeholders(editors::tr("{what}: {s} s"),
                                          { { "what", std::string(editors::tr(d->alone ? "This pause" : "Every pause")) },
                                            { "s", editors::shown_decimals(seconds) } });
    }
    if (const auto* d = std::get_if<editor_drag::Threshold>(&drag))
        return editors::fill_placeholders(editors::tr("Threshold {db}"),
                                          { { "db", std::to_string(std::lround(d->db)) + " dB" } });
    // Measured from the hit's original place, not from where this drag began: 10000 moved to 10480
    // at 48000 Hz reads +10 ms.
    if (const auto* d = std::get_if<editor_drag::Hit>(&drag))
        return signed_ms((static_cast<double>(d->to) - static_cast<double>(d->at)) * 1000.0 / rate_of(tv.source_rate));
    // The shift is counted in project samples, so it uses the project's rate, unlike the pause and
    // the hit, which are in source frames.
    if (const auto* d = std::get_if<editor_drag::Shift>(&drag))
        return signed_ms(static_cast<double>(d->by) * 1000.0 / rate_of(tv.project_rate));
    return {};
}

// Runs once a frame and takes a drag through start, update and end, with its state kept in
// `editor.drag` between frames. Returns true only on the frame where a drag ends, whether or not
// that made an edit.
bool tool_drags(TimelineView& view, editors::Ui& ui, Document& document, const Clip& clip, AudioEditor& editor,
                const ToolView& tv, editors::Painter& painter, const editors::Response& r) {
    const editors::FrameInput& input = ui.input();
    const ClipAnalysis* analysis = editor.analysed_clip == clip.id ? editor.analysis_result.get() : nullptr;
    // 1. Start: only past the drag threshold, or every click would be a drag.
    if (std::holds_alternative<std::monostate>(editor.drag) && r.dragged &&
        ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
        // The zone is looked up where the button went down: by the time the drag threshold is
        // passed, the pointer may have left a small handle.
        const ImVec2 press = ImGui::GetIO().MouseClickedPos[0];
        editor.drag = start_drag(tv, editor, { press.x, press.y }, input.modifiers, analysis);
    }
    // 2. Update, 3. feedback.
    if (!std::holds_alternative<std::monostate>(editor.drag) && input.pointer) {
        if (r.dragged)
            update_drag(editor.drag, view, document, clip, tv, editor, *input.pointer, input.pointer_delta.y,
                        input.modifiers);
        paint_feedback(ui, painter, tv, editor.drag, *input.pointer);
    }
    // 4. End: the drag is taken first, then its one edit.
    if (r.drag_stopped && !std::holds_alternative<std::monostate>(editor.drag)) {
        // Emptying `editor.drag` first matters for the threshold: detection prefers a threshold
        // still being dragged and would otherwise use the unrounded value.
        const EditorDrag ended = std::exchange(editor.drag, EditorDrag{});
        const std::uint64_t p = input.pointer ? sample_of(tv, input.pointer->x) : 0;
        end_drag(ended, view, document, clip, editor, tv, p);
        return true;
    }
    return false;
}

} // namespace orvella::ui
