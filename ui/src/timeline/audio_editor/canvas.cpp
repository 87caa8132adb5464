// The audio editor's canvas: what it draws each frame, in order.

#include "timeline/audio_editor/canvas.hpp"

#include "timeline/audio_editor/canvas_input.hpp"
#include "timeline/audio_editor/clip_waveform.hpp"
#include "timeline/audio_editor/entry_access.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/timeline/audio_editor/retouch.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"
#include "timeline/draw/clip.hpp"
#include "timeline/draw/colors.hpp"
#include "timeline/draw/grid.hpp"
#include "timeline/draw/ruler.hpp"
#include "timeline/track_transients.hpp"

#include <orvella/core/numeric.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/text/shown_numbers.hpp>
#include <orvella/engine/media/media_key.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace orvella::ui {

namespace {

using editors::Painter;
using editors::Rect;
using editors::Rgba;
using editors::Stroke;
using editors::Vec2;
using timeline::scaled;

constexpr editors::FontId k_label_font{ editors::proportional_family, 10.5f };
constexpr editors::FontId k_count_font{ editors::semibold_family, 10.5f };
constexpr editors::FontId k_name_font{ editors::semibold_family, 11.5f };
constexpr editors::Anchor k_left_center{ editors::Align::Min, editors::Align::Center };
constexpr Rgba k_gain_color{ 230, 130, 190, 255 };
constexpr Rgba k_selection_color{ 120, 170, 255, 255 };
constexpr Rgba k_playhead{ 255, 78, 66, 255 };
constexpr Rgba k_label_box{ 0, 0, 0, 200 };

Rgba rgba_of(std::array<std::uint8_t, 4> c) { return { c[0], c[1], c[2], c[3] }; }
Rgba kind_rgba(ChipKind kind) { return rgba_of(chip_kind_color(kind)); }

bool shows(const AudioEditor& editor, ChipKind kind) {
    return std::find(editor.shown.begin(), editor.shown.end(), kind) != editor.shown.end();
}

// Returns the first entry of the kind, as a pointer into the given vector. `build_bands` turns it
// into an index by subtraction, so the vector must not change in between.
const AudioEdits::Entry* entry_of_kind(const std::vector<AudioEdits::Entry>& entries, ChipKind kind) {
    const std::size_t index = chip_edit_kind(kind);
    for (const AudioEdits::Entry& e : entries)
        if (e.repair.index() == index)
            return &e;
    return nullptr;
}

float own_level(const AudioEdits::Entry& entry) {
    // `entry_level` is called on a copy to leave the entry const; the level has to be read before
    // that copy goes. An entry without a level counts as 0 dB.
    AudioEdits::Entry copy = entry;
    const float* db = entry_level(copy);
    return db != nullptr ? *db : 0.0f;
}

/** Dashes along a segment: `on` drawn, `off` left, from a to b. */
void dashed(Painter& p, Vec2 a, Vec2 b, float on, float off, Stroke stroke) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A zero length would divide by zero below; the negated test also turns away NaN.
    if (!(length > 0.0f))
        return;
    // The last dash is cut at the end of the segment: 20 pixels with 5 on and 3 off give 0-5, 8-13
    // and 16-20. The sum of `on` and `off` must be positive, or the loop does not end.
    for (float t = 0.0f; t < length; t += on + off) {
        const float u = std::min(t + on, length);
        p.line_segment({ a.x + dx * t / length, a.y + dy * t / length }, { a.x + dx * u / length, a.y + dy * u / length },
                       stroke);
    }
}

std::string signed_db(float db) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f dB", static_cast<double>(db));
    return editors::shown_decimals(text);
}

/** The hit drag's kept lengths (project samples): the part of the
    neighbouring gap that plays unchanged. */
std::uint64_t keep_of(std::uint64_t d_old, std::uint64_t d_new, std::uint64_t rate) {
    // An unchanged gap is kept whole, so nothing in it is stretched.
    if (d_old == d_new)
        return d_old;
    // Signed from here on, because the differences below can fall under zero.
    const auto i_old = static_cast<std::int64_t>(d_old);
    const auto i_new = static_cast<std::int64_t>(d_new);
    const auto r = static_cast<std::int64_t>(rate);
    // The part that takes up the change is eight times the shift, held between 0.15 and 0.6
    // seconds, so a small shift disturbs a short stretch and a large one is spread wider.
    const std::int64_t change = std::clamp<std::int64_t>(8 * std::abs(i_new - i_old), 15 * r / 100, 60 * r / 100);
    // At 48000 Hz, a gap growing from 24000 to 26400 gives a change of 8 * 2400 = 19200 and keeps
    // 4800. Where the change would use up the whole gap, 40 ms or half the gap is kept instead,
    // whichever is less.
    const std::int64_t lower = std::max(std::min<std::int64_t>(4 * r / 100, i_old / 2), i_old - change);
    // Limits the squeeze of the rest to a third of its length: d_new - k >= (d_old - k) / 3 solved
    // for k. A gap going from 24000 to 12000 may keep at most 6000.
    const std::int64_t upper = std::max<std::int64_t>(0, (3 * i_new - i_old) / 2);
    return static_cast<std::uint64_t>(std::max<std::int64_t>(0, std::min(lower, upper)));
}

// What the paint steps of a single frame share. It holds references to the caller's objects and is
// not meant to outlive the call; the ToolView in it is filled step by step and moved out at the
// end, so a step can rely just on what earlier steps have set.
struct Frame {
    TimelineView& view;
    editors::Ui& ui;
    Document& document;
    const Project& project;
    const Clip& clip;
    AudioEditor& editor;
    Painter painter;
    const editors::Visuals& visuals;
    editors::Palette palette;
    ToolView tv{};
    const ClipAnalysis* analysis = nullptr;
    Rgba clip_color{};
    Rgba well{};
    timeline::WaveView wave{};
    bool dark = true;

    void erase(float x0, float x1) {
        // Lays down the well and the same 0.05 tint as the clip body, so that a waveform piece
        // drawn on top looks like the rest of the clip.
        const Rect r{ { x0, tv.inner.min.y }, { x1, tv.inner.max.y } };
        painter.rect_filled(r, 0.0f, well);
        painter.rect_filled(r, 0.0f, scaled(clip_color, 0.05f));
    }
    /** Project span [a, b) of `of` drawn into x range [xa, xb] of the inner area. */
    void piece(const Clip& of, std::uint64_t a, std::uint64_t b, float xa, float xb, bool keep = true) {
        // The x range is independent of the sample span, so the same audio can be drawn wider or
        // narrower; the hit preview shows its stretching that way. Empty spans and ranges draw
        // nothing.
        if (b <= a || xb <= xa)
            return;
        audio_editor::paint_waveform(wave, painter, document, project, of, a, b,
                                    { { xa, tv.inner.min.y }, { xb, tv.inner.max.y } }, clip_color, dark, keep);
    }
    /** The visible part of `of` over the inner area. */
    void visible_waveform(const Clip& of, std::uint64_t from, std::uint64_t to) {
        const double left = std::max(0.0, tv.sample_at(tv.rect.min.x));
        const double right = std::max(0.0, tv.sample_at(tv.rect.max.x));
        // Rounded outward to whole samples, and the x range is then taken from those samples and
        // not from the rectangle's edges. Otherwise the picture would slip by a part of a sample
        // when zoomed in far.
        const std::uint64_t a = std::max(from, saturate_u64(std::floor(left)));
        const std::uint64_t b = std::min(to, saturate_u64(std::ceil(right)));
        if (b <= a)
            return;
        piece(of, a, b, tv.x_of(static_cast<double>(a)), tv.x_of(static_cast<double>(b)));
    }
};

// Fills `bands` and `looks` in step: the same index must mean the same band in both, and hover
// zones and drags refer to bands by that index. Detected kinds come first, then gain entries, then
// the selection. `detections` may be null just when there is no analysis, as it is read without a
// check otherwise.
void build_bands(Frame& f, const Detections* detections, EditorSpan span) {
    ToolView& tv = f.tv;
    if (f.analysis != nullptr)
        for (const ChipKind kind : { ChipKind::Phrases, ChipKind::Background, ChipKind::Breaths, ChipKind::Sibilants }) {
            if (!shows(f.editor, kind))
                continue;
            Band band;
            band.origin = BandOrigin::Detection;
            band.kind = kind;
            // A detection with no entry behind it stands at 0 dB and off, which `paint_bands`
            // draws without a solid level line.
            BandLook look{ 0.0f, kind_rgba(kind), false };
            // An entry in force takes the place of the detection: its regions are shown even where
            // the detector would now find others. The entry's place in the list goes into the band
            // for later edits.
            if (const AudioEdits::Entry* entry = entry_of_kind(tv.entries, kind)) {
                band.regions = entry_regions(*entry);
                look.level = own_level(*entry);
                look.on = entry->on;
                band.entry = static_cast<std::uint64_t>(entry - tv.entries.data());
            } else {
                band.regions =
                    detected_regions(*f.analysis, kind, *detections, span.start, span.end, f.editor.aside_regions);
            }
            tv.bands.push_back(std::move(band));
            tv.looks.push_back(look);
        }
    for (std::size_t i = 0; i < tv.entries.size(); ++i) {
        const AudioEdits::Entry& entry = tv.entries[i];
        // Gain entries belong to no chip, so they are shown whatever chips are on, as one band for
        // one entry.
        if (entry.repair.index() != k_gain_kind)
            continue;
        Band band;
        band.origin = BandOrigin::Entry;
        band.regions = entry_regions(entry);
        band.entry = i;
        tv.bands.push_back(std::move(band));
        tv.looks.push_back({ own_level(entry), k_gain_color, entry.on });
    }
    if (f.editor.selection) {
        // The mapped ends are ordered here, since the selection may run backwards and a region
        // needs its start first.
        const std::uint64_t from = tv.mapping.source_frame(f.editor.selection->first);
        const std::uint64_t to = tv.mapping.source_frame(f.editor.selection->second);
        const std::uint64_t a = std::min(from, to);
        const std::uint64_t b = std::max(from, to);
        Band band;
        band.origin = BandOrigin::Selection;
        band.regions = { { a, b, std::nullopt, std::nullopt } };
        tv.bands.push_back(std::move(band));
        tv.looks.push_back({ 0.0f, k_selection_color, false });
    }
}

// Needs the finished `bands` and `looks`, and gives `levels` and `level_ys` the same indices by
// band and region. The painting reads both without checking bounds.
void build_levels(Frame& f) {
    ToolView& tv = f.tv;
    const auto* level_drag = std::get_if<editor_drag::Level>(&f.editor.drag);
    tv.levels.resize(tv.bands.size());
    tv.level_ys.resize(tv.bands.size());
    for (std::size_t b = 0; b < tv.bands.size(); ++b) {
        const Band& band = tv.bands[b];
        for (std::size_t r = 0; r < band.regions.size(); ++r) {
            // A region's own level goes before the band's. A level drag overrides both, for the
            // dragged region when it is `alone` and for the whole band otherwise, so the line
            // follows the pointer before anything is committed.
            float level = band.regions[r].db.value_or(tv.looks[b].level);
            if (level_drag != nullptr && level_drag->band == b && (!level_drag->alone || level_drag->region == r))
                level = level_drag->db;
            tv.levels[b].push_back(level);
            tv.level_ys[b].push_back(level_y(level, tv.inner.min.y, tv.inner.max.y));
        }
    }
}

// Gathers detected clicks and clipping into badges, joining marks that would overlap. It relies on
// the issues of a kind coming in ascending order, since a new one is compared with the last badge
// alone.
void build_badges(Frame& f, const Detections* detections, EditorSpan span) {
    ToolView& tv = f.tv;
    if (f.analysis == nullptr)
        return;
    for (const ChipKind kind : { ChipKind::Clicks, ChipKind::Clipping }) {
        if (!shows(f.editor, kind))
            continue;
        const std::vector<AudioEdits::Region> issues =
            detected_regions(*f.analysis, kind, *detections, span.start, span.end, f.editor.aside_regions);
        const AudioEdits::Entry* entry = entry_of_kind(tv.entries, kind);
        // An entry that is switched off repairs nothing, so its issues show as open.
        const std::vector<AudioEdits::Region> repairs =
            entry != nullptr && entry->on ? entry_regions(*entry) : std::vector<AudioEdits::Region>{};
        bool open = false;
        for (std::size_t i = 0; i < issues.size(); ++i) {
            const AudioEdits::Region& issue = issues[i];
            // Half-open ranges: a repair that ends exactly where the issue starts does not touch
            // it.
            const bool repaired = std::any_of(repairs.begin(), repairs.end(), [&](const AudioEdits::Region& r) {
                return r.start < issue.end && issue.start < r.end;
            });
            const float x = 0.5f * (tv.x_of(static_cast<double>(tv.mapping.project_sample(issue.start))) +
                                    tv.x_of(static_cast<double>(tv.mapping.project_sample(issue.end))));
            // Issues out of view are passed over, so a badge's count covers the visible ones and
            // can change while scrolling.
            if (x < tv.rect.min.x || x > tv.rect.max.x)
                continue;
            // The distance is taken from the latest issue joined, so marks can chain: 100, 110 and
            // 120 become one badge of three, although its ends are 20 pixels apart. `open` starts
            // anew for the next kind, so clicks and clipping do not mix.
            if (open && !tv.badges.empty() && tv.badges.back().kind == kind && x - tv.badges.back().x1 < 14.0f) {
                CanvasBadge& badge = tv.badges.back();
                ++badge.count;
                badge.x1 = x;
                badge.last = issue.end;
                // One open issue is enough to make the whole badge count as not repaired.
                badge.repaired = badge.repaired && repaired;
                continue;
            }
            tv.badges.push_back({ i, 1, issue.start, issue.end, x, x, kind, repaired });
            open = true;
        }
    }
}

// Draws the clips of the track chosen for comparison in the strip below `split`, on the same time
// axis as the clip above. The name comes last so that no waveform covers it.
void paint_under_strip(Frame& f, const Track& under) {
    ToolView& tv = f.tv;
    const Rect& R = tv.rect;
    Painter& p = f.painter;
    const Rgba color = editors::adapt_color_for_light(Rgba::rgb(under.color.r, under.color.g, under.color.b));
    p.rect_filled({ { R.min.x, tv.split }, R.max }, 0.0f, scaled(color, 0.07f));
    p.line_segment({ R.min.x, tv.split }, { R.max.x, tv.split }, { 1.0f, f.palette.line });
    // A copy, since this strip has its own height scale while `f.wave` is still to be scaled for
    // the edited clip. Sharing samples_per_pixel keeps both strips aligned in time.
    timeline::WaveView wave = f.wave;
    wave.zoom = 1.0f;
    wave.fit = true;
    wave.samples_per_pixel = tv.zoom;
    for (const Clip& c : under.clips) {
        // Clips of notes have no audio to draw.
        if (c.notes)
            continue;
        const float x0 = tv.x_of(static_cast<double>(c.start));
        const float x1 = tv.x_of(static_cast<double>(c.start) + static_cast<double>(c.length));
        if (x0 > R.max.x || x1 < R.min.x)
            continue;
        timeline::paint_waveform(wave, p, { { x0, tv.split + 8.0f }, { x1, R.max.y - 8.0f } }, f.document, f.project,
                                 c, color, f.dark);
    }
    p.text({ R.min.x + 10.0f, tv.split + 12.0f }, k_left_center, under.name, k_name_font, color);
}

// Redraws the regions under a level drag as they would look at the new level, on top of the clip
// already drawn, so it must run after the clip body and before the bands.
void paint_level_preview(Frame& f, const editor_drag::Level& drag) {
    ToolView& tv = f.tv;
    // The drag lives in the editor across frames while the bands are rebuilt, so its index may no
    // longer fit.
    if (drag.band >= tv.bands.size())
        return;
    const Band& band = tv.bands[drag.band];
    for (std::size_t r = 0; r < band.regions.size(); ++r) {
        if (drag.alone && drag.region != r)
            continue;
        const BandLook& look = tv.looks[drag.band];
        // What the picture already shows: the region's level when the entry is on, and 0 dB when
        // it is off.
        const float current = look.on ? band.regions[r].db.value_or(look.level) : 0.0f;
        // Levels of -60 dB and under all mean removed, so both sides are brought to -80 before
        // they are compared. A drag from -61 to -70 then makes no difference and is skipped.
        const float c = current <= -60.0f ? -80.0f : current;
        const float d = drag.db <= -60.0f ? -80.0f : drag.db;
        if (std::abs(d - c) < 0.01f)
            continue;
        const std::uint64_t a = tv.mapping.project_sample(band.regions[r].start);
        const std::uint64_t b = tv.mapping.project_sample(band.regions[r].end);
        const float xa = std::max(tv.x_of(static_cast<double>(a)), tv.rect.min.x);
        const float xb = std::min(tv.x_of(static_cast<double>(b)), tv.rect.max.x);
        // A region under half a pixel could not be drawn again once erased.
        if (xb - xa < 0.5f)
            continue;
        // The drawn waveform already contains the current level, so just the difference is added:
        // from -6 to +3 dB the copy gets 9 dB more gain.
        Clip louder = tv.drawn;
        louder.gain_db += d - c;
        // Only the region's own span: a whole-clip copy per region would
        // cost a whole redraw each.
        const std::uint64_t from = std::max(saturate_u64(std::floor(std::max(0.0, tv.sample_at(xa)))), a);
        const std::uint64_t to = std::min(saturate_u64(std::ceil(std::max(0.0, tv.sample_at(xb)))), b);
        const float pa = tv.x_of(static_cast<double>(from));
        const float pb = tv.x_of(static_cast<double>(to));
        // Erased under the piece's own clip rectangle, so that both go out
        // as one draw call: 2,000 pauses would otherwise be 4,000.
        Painter under = f.painter.with_clip_rect({ { pa, tv.inner.min.y }, { pb, tv.inner.max.y } });
        // `erase` draws through the frame's painter, so the clipped one is swapped in for that
        // call and taken out right after. A return between the two swaps would leave the rest of
        // the frame clipped to this piece.
        std::swap(under, f.painter);
        f.erase(xa, xb);
        std::swap(under, f.painter);
        // A level that moves every frame is never drawn twice: its pieces
        // are not kept, where 2,000 a frame would push out every kept clip
        // picture of the timeline.
        f.piece(louder, from, to, pa, pb, false);
    }
}

// Shows a dragged hit before it is committed: the audio between its two neighbours is erased and
// drawn again in four pieces. Neighbours and the audio beyond them stay as they were.
void paint_hit_preview(Frame& f, const editor_drag::Hit& drag) {
    ToolView& tv = f.tv;
    const auto found = std::find_if(tv.hits.begin(), tv.hits.end(), [&](const HitMove& h) { return h.at == drag.at; });
    if (found == tv.hits.end())
        return;
    const std::size_t i = static_cast<std::size_t>(found - tv.hits.begin());
    if (drag.to == found->to)
        return;
    // Behind the last hit the gap runs to the end of the source, or to the end of the used span
    // when there is no analysis to tell the length.
    const std::uint64_t length = f.analysis != nullptr ? f.analysis->frames.length : tv.mapping.used_span().end;
    // All four positions go through the same mapping, so the cuts are taken out and the gaps are
    // measured in project samples, as `keep_of` expects.
    const std::uint64_t prev = tv.mapping.moved_to_project(i > 0 ? tv.hits[i - 1].to : 0);
    const std::uint64_t next = tv.mapping.moved_to_project(i + 1 < tv.hits.size() ? tv.hits[i + 1].to : length);
    const std::uint64_t old = tv.mapping.moved_to_project(found->to);
    const std::uint64_t now = tv.mapping.moved_to_project(drag.to);
    const std::uint64_t rate = tv.project_rate;
    const std::uint64_t k_left = keep_of(saturating_sub(old, prev), saturating_sub(now, prev), rate);
    const std::uint64_t k_right = keep_of(saturating_sub(next, old), saturating_sub(next, now), rate);
    const auto x = [&](std::uint64_t s) { return tv.x_of(static_cast<double>(s)); };
    f.erase(std::max(x(prev), tv.rect.min.x), std::min(x(next), tv.rect.max.x));
    const Clip& c = tv.drawn;
    // The stretches next to the three hits keep their length and the middles give way. At 48000 Hz
    // with hits at 0, 24000 and 48000 and the middle one dragged to 26400, both kept parts are
    // 4800: 0-4800 stays, 4800-24000 widens to 4800-26400, 24000-28800 moves to 26400-31200, and
    // 28800-48000 narrows to 31200-48000.
    f.piece(c, prev, prev + k_left, x(prev), x(prev + k_left));
    f.piece(c, prev + k_left, old, x(prev + k_left), x(now));
    f.piece(c, old, old + k_right, x(now), x(now + k_right));
    f.piece(c, old + k_right, next, x(now + k_right), x(next));
}

// Covers the clip with bars of its measured levels while the threshold label is hovered. It reads
// the analysis unchecked; the caller calls it just when `threshold_visible` is set, which requires
// one.
void paint_threshold_view(Frame& f) {
    ToolView& tv = f.tv;
    Painter& p = f.painter;
    const Rect area{ { tv.rect.min.x, tv.body_top }, { tv.rect.max.x, tv.split } };
    p.rect_filled(area, 0.0f, Rgba{ 0, 0, 0, 110 });
    const float t = tv.inner.min.y;
    const float b = tv.inner.max.y;
    const auto y_of = [&](float v) {
        // Linear from 0 dB at the top to -96 at the bottom, so -48 sits halfway. This is a
        // different scale from `level_y`, and bars and threshold line must share it to be
        // comparable.
        return t + std::clamp(std::min(std::max(v, -96.0f), 0.0f) / -96.0f, 0.0f, 1.0f) * (b - t);
    };
    const dsp::RetouchFrames& frames = f.analysis->frames;
    const std::uint64_t hop = std::max<std::uint64_t>(frames.hop, 1);
    const std::uint64_t count = frames.levels_db.size();
    const float from = std::max(tv.rect.min.x, tv.x_of(static_cast<double>(tv.drawn.start)));
    const float to = std::min(tv.rect.max.x, tv.x_of(static_cast<double>(tv.drawn.end())));
    const Rgba loud = scaled(f.clip_color, 0.7f);
    const Rgba quiet{ 68, 72, 81, 115 };
    for (float x = from; x < to; x += 2.0f) {
        const std::uint64_t s0 = tv.mapping.source_frame(saturate_u64(tv.sample_at(x)));
        const std::uint64_t s1 = tv.mapping.source_frame(saturate_u64(tv.sample_at(x + 2.0f)));
        const std::uint64_t first = s0 / hop;
        // A column takes at least one window, or zoomed in views would show gaps: with a hop of
        // 480, frames 1000 to 1100 both fall in window 2, and window 2 is read. Past the last
        // window the loop does not run and the bar has no height.
        const std::uint64_t last = std::min(std::max(first + 1, s1 / hop), count);
        float level = -120.0f;
        // The loudest window of the column decides, so a short peak is not lost when zoomed out.
        // Windows whose level is NaN are skipped.
        for (std::uint64_t i = first; i < last; ++i)
            if (!std::isnan(frames.levels_db[i]))
                level = std::max(level, frames.levels_db[i]);
        p.rect_filled({ { x, y_of(level) }, { x + 2.0f, b } }, 0.0f, level > tv.threshold_db ? loud : quiet);
    }
    const float y = y_of(tv.threshold_db);
    p.line_segment({ tv.rect.min.x, y }, { tv.rect.max.x, y }, { 1.5f, editors::white });
}

// Tells whether the hovered zone belongs to region r of band b. A pause handle names no band, just
// the pause, which is the region's index in the detected background band.
bool zone_is(const Zone& zone, std::size_t b, std::size_t r, const Band& band) {
    if (const auto* z = std::get_if<editor_zone::LevelHandle>(&zone))
        return z->band == b && z->region == r;
    if (const auto* z = std::get_if<editor_zone::Edge>(&zone))
        return z->band == b && z->region == r;
    if (const auto* z = std::get_if<editor_zone::Inside>(&zone))
        return z->band == b && z->region == r;
    if (const auto* z = std::get_if<editor_zone::PauseHandle>(&zone))
        return band.origin == BandOrigin::Detection && band.kind == ChipKind::Background && z->pause == r;
    return false;
}

// Draws the bands from bottom to top in the order of `build_bands`, with the selection last.
// Positions and levels of a running drag replace the stored ones here, so the document stays
// unchanged until the drag is committed.
void paint_bands(Frame& f) {
    ToolView& tv = f.tv;
    Painter& p = f.painter;
    const auto* edge_drag = std::get_if<editor_drag::Edge>(&f.editor.drag);
    const auto* level_drag = std::get_if<editor_drag::Level>(&f.editor.drag);
    const std::vector<AudioEdits::Region> shortened = shortened_pauses(tv.entries);
    for (std::size_t b = 0; b < tv.bands.size(); ++b) {
        const Band& band = tv.bands[b];
        const BandLook& look = tv.looks[b];
        const Rgba color = look.color;
        const bool detection = band.origin == BandOrigin::Detection;
        const bool dragged_band = level_drag != nullptr && level_drag->band == b;
        for (std::size_t r = 0; r < band.regions.size(); ++r) {
            // A copy, so that a dragged edge can be shown without altering the band that input
            // handling reads later in the same frame.
            AudioEdits::Region region = band.regions[r];
            if (edge_drag != nullptr && edge_drag->band == b && edge_drag->region == r) {
                // The dragged edge cannot cross the other one: with an end at 500 the start stops
                // at 499, which leaves the region one frame long.
                if (edge_drag->start)
                    region.start = std::min(edge_drag->at, saturating_sub(region.end, 1));
                else
                    region.end = std::max(edge_drag->at, region.start + 1);
            }
            const float x0 = std::max(tv.x_of(static_cast<double>(tv.mapping.project_sample(region.start))), tv.rect.min.x);
            const float x1 = std::min(tv.x_of(static_cast<double>(tv.mapping.project_sample(region.end))), tv.rect.max.x);
            // False for a region out of view as well, because the clamping above then puts x1 at
            // or before x0.
            if (!(x1 > x0))
                continue;
            const bool hovered = zone_is(tv.hover, b, r, band);
            const auto* handle = std::get_if<editor_zone::LevelHandle>(&tv.hover);
            const bool hot = handle != nullptr && handle->band == b && handle->region == r;
            const Rect area{ { x0, tv.body_top }, { x1, tv.split } };
            // Phrases are filled just under the pointer, and faintly; the other bands carry a
            // lasting fill.
            if (detection && band.kind == ChipKind::Phrases) {
                if (hovered)
                    p.rect_filled(area, 0.0f, scaled(color, 0.06f));
            } else {
                p.rect_filled(area, 0.0f, scaled(color, hovered ? 0.2f : 0.12f));
            }
            if (hovered || band.origin == BandOrigin::Selection) {
                const Stroke edge{ 1.0f, scaled(color, 0.6f) };
                p.line_segment({ x0, tv.body_top }, { x0, tv.split }, edge);
                p.line_segment({ x1, tv.body_top }, { x1, tv.split }, edge);
            }
            const float level = tv.levels[b][r];
            const float y = tv.level_ys[b][r];
            // Pulls the line in from the edges so that neighbouring regions do not run together:
            // 1.5 pixels for a region 10 wide, and 3 from a width of 20 on.
            const float inset = std::min(0.15f * (x1 - x0), 3.0f);
            const Vec2 a{ x0 + inset, y };
            const Vec2 e{ x1 - inset, y };
            // A level counts as in effect when it differs from 0 dB and its entry is on. A dragged
            // band passes as well, so that the line turns solid during the drag even if the entry
            // is off.
            const bool active = std::abs(level) > 0.05f && (look.on || dragged_band);
            std::optional<Stroke> line;
            bool dashes = false;
            if (active) {
                line = Stroke{ hot ? 2.5f : 2.0f, color };
            } else if (hot) {
                line = Stroke{ 2.5f, color };
            } else if (!(detection && band.kind != ChipKind::Phrases && !hovered && !dragged_band)) {
                line = Stroke{ 1.2f, scaled(color, 0.75f) };
                dashes = true;
            }
            if (line) {
                if (dashes)
                    dashed(p, a, e, 5.0f, 3.0f, *line);
                else
                    p.line_segment(a, e, *line);
                const Stroke tick{ 1.2f, line->color };
                p.line_segment({ a.x, y - 3.0f }, { a.x, y + 3.0f }, tick);
                p.line_segment({ e.x, y - 3.0f }, { e.x, y + 3.0f }, tick);
            }
            const float middle = 0.5f * (x0 + x1);
            // Narrow regions get no knob, as it would cover them.
            if (hovered && x1 - x0 > 16.0f) {
                p.circle_filled({ middle, y }, 4.0f, color);
                p.circle_stroke({ middle, y }, 4.0f, { 1.0f, f.well });
            }
            // The text needs room, so it appears above 54 pixels. A region with its own level is
            // labelled even at 0 dB, to tell it from one that follows the band.
            if (x1 - x0 > 54.0f && (active || (band.regions[r].db.has_value() && look.on))) {
                const std::string text = level <= -60.0f          ? std::string(editors::tr("Removed"))
                                         : std::abs(level) < 0.05f ? std::string("0 dB")
                                                                   : signed_db(level);
                // The label sits above the line, unless the line is within 22 pixels of the top,
                // where it would leave the area.
                const float ly = y - tv.inner.min.y < 22.0f ? y + 12.0f : y - 11.0f;
                p.text({ middle, ly }, editors::center_center, text, k_label_font, color);
            }
            if (detection && band.kind == ChipKind::Background && x1 - x0 > 28.0f) {
                // Compared with the region as dragged, by overlap and not by equal ends, so a
                // pause whose edges have shifted since it was shortened still shows the mark.
                const bool squeezed = std::any_of(shortened.begin(), shortened.end(), [&](const AudioEdits::Region& s) {
                    return s.start < region.end && region.start < s.end;
                });
                if (hovered || squeezed) {
                    const char* mark = "\u27f7";
                    const ImVec2 size = f.ui.fonts().text_size(mark, k_label_font);
                    const Vec2 c{ middle, tv.split - 11.0f };
                    const Rect box{ { c.x - size.x / 2 - 5.0f, c.y - size.y / 2 - 2.0f },
                                    { c.x + size.x / 2 + 5.0f, c.y + size.y / 2 + 2.0f } };
                    p.rect_filled(box, 7.0f, scaled(color, hovered ? 0.7f : 0.35f));
                    p.text(c, editors::center_center, mark, k_label_font, f.palette.text);
                }
            }
        }
    }
}

// Darkens and hatches the part of a pause that a drag would take out, in the detected background
// band. Nothing is drawn when that band is not shown.
void paint_pause_preview(Frame& f, const editor_drag::Pause& drag) {
    ToolView& tv = f.tv;
    Painter& p = f.painter;
    const auto band = std::find_if(tv.bands.begin(), tv.bands.end(), [](const Band& b) {
        return b.origin == BandOrigin::Detection && b.kind == ChipKind::Background;
    });
    if (band == tv.bands.end())
        return;
    for (std::size_t r = 0; r < band->regions.size(); ++r) {
        if (drag.alone && drag.pause != r)
            continue;
        const AudioEdits::Region& region = band->regions[r];
        // A pause no longer than the kept length loses nothing. The test also keeps the two
        // positions below from crossing.
        if (region.end - region.start <= drag.keep)
            continue;
        // The kept length is split over both ends, an odd frame going to the end: a pause
        // 1000-2000 with 300 kept loses 1150-1850, and with 301 kept it loses 1150-1849.
        const std::uint64_t a = region.start + drag.keep / 2;
        const std::uint64_t b = region.end - (drag.keep - drag.keep / 2);
        const float x0 = std::max(tv.x_of(static_cast<double>(tv.mapping.project_sample(a))), tv.rect.min.x);
        const float x1 = std::min(tv.x_of(static_cast<double>(tv.mapping.project_sample(b))), tv.rect.max.x);
        if (!(x1 > x0))
            continue;
        p.rect_filled({ { x0, tv.body_top }, { x1, tv.split } }, 0.0f, Rgba{ 0, 0, 0, 120 });
        // The slanted lines start left of the range and run past its right edge; the clip
        // rectangle trims them.
        Painter hatch = p.with_clip_rect({ { x0, tv.body_top }, { x1, tv.split } });
        for (float x = x0 - 12.0f; x < x1; x += 8.0f)
            hatch.line_segment({ x, tv.split }, { x + 12.0f, tv.body_top }, { 1.0f, Rgba{ 60, 64, 72, 102 } });
    }
}

// Draws the hit markers and compares them with the magnets, the onsets of the track below.
// Positions are worked out in a first pass, because the density of markers and the span to the
// next hit need them before drawing starts.
void paint_hits(Frame& f, Rgba under_color) {
    ToolView& tv = f.tv;
    Painter& p = f.painter;
    const Rect& R = tv.rect;
    const double rate = tv.project_rate;
    // In project samples: a magnet within 70 ms counts as the hit's partner. The hit is on it
    // within 2 ms or 1.5 pixels, whichever is more; at 48000 Hz and zoom 100 that is 150 samples
    // and not 96.
    const double radius = 0.07 * rate;
    const double tolerance = std::max(1.5 * tv.zoom, rate / 500.0);
    const auto* hit_drag = std::get_if<editor_drag::Hit>(&f.editor.drag);
    const auto* hovered_zone = std::get_if<editor_zone::Hit>(&tv.hover);
    std::vector<double> positions;
    positions.reserve(tv.hits.size());
    std::size_t inside = 0;
    for (const HitMove& h : tv.hits) {
        const std::uint64_t to = hit_drag != nullptr && hit_drag->at == h.at ? hit_drag->to : h.to;
        positions.push_back(static_cast<double>(tv.mapping.moved_to_project(to)));
        const float x = tv.x_of(positions.back());
        if (x >= R.min.x && x <= R.max.x)
            ++inside;
    }
    // At under 7 pixels a marker on average they would form a solid block, so then just the
    // hovered and the moved hits are drawn. A canvas 700 wide shows up to 100 in view.
    const bool every = 7.0f * static_cast<float>(inside) <= R.width();
    for (std::size_t i = 0; i < tv.hits.size(); ++i) {
        const HitMove& h = tv.hits[i];
        const std::uint64_t to = hit_drag != nullptr && hit_drag->at == h.at ? hit_drag->to : h.to;
        // Judged against the found position, with a running drag included, so a hit dragged back
        // to its origin looks unmoved at once.
        const bool moved = to != h.at;
        const bool hovered = hovered_zone != nullptr && hovered_zone->hit == i;
        const double position = positions[i];
        const float x = tv.x_of(position);
        // Markers slightly out of view are still drawn, since their labels are centred on them and
        // can reach into it.
        if (x < R.min.x - 40.0f || x > R.max.x + 40.0f || !(every || hovered || moved))
            continue;
        std::optional<double> target;
        for (const std::uint64_t m : tv.magnets) {
            const double gap = std::abs(static_cast<double>(m) - position);
            // The nearest magnet in reach wins; the strict comparison keeps the earlier one of two
            // at the same distance.
            if (gap <= radius && (!target || gap < std::abs(*target - position)))
                target = static_cast<double>(m);
        }
        const bool off = target && std::abs(*target - position) > tolerance;
        // Orange for a hit off its partner, green for one on it, violet for a moved hit without a
        // partner and a muted violet for the rest.
        const Rgba color = target  ? (off ? Rgba{ 245, 170, 60, 255 } : Rgba{ 110, 210, 140, 255 })
                           : moved ? Rgba{ 190, 150, 250, 255 }
                                   : Rgba{ 114, 90, 150, 153 };
        if (hovered) {
            // The shading runs to the next hit, or to the end of the clip after the last one, and
            // so shows the audio that belongs to the hovered hit.
            const double next = i + 1 < positions.size() ? positions[i + 1] : static_cast<double>(tv.drawn.end());
            p.rect_filled({ { x, tv.body_top }, { tv.x_of(next), tv.split } }, 0.0f, Rgba{ 20, 20, 20, 20 });
        }
        p.line_segment({ x, tv.body_top }, { x, tv.split },
                       { 1.0f, scaled(color, hovered ? 0.95f : moved ? 0.55f : 0.22f) });
        const std::array<Vec2, 3> triangle{ Vec2{ x, tv.split - 9.0f }, Vec2{ x + 5.0f, tv.split },
                                            Vec2{ x - 5.0f, tv.split } };
        p.path(triangle, true, hovered || moved ? color : scaled(color, 0.75f), {});
        if (hovered && hit_drag == nullptr && off) {
            const float tx = tv.x_of(*target);
            p.line_segment({ x, tv.split - 3.0f }, { tx, tv.split - 3.0f }, { 1.0f, scaled(color, 0.8f) });
            const auto ms = static_cast<long>(std::lround(std::abs(*target - position) * 1000.0 / rate));
            // A magnet before the hit means the hit sounds late: at 48000 Hz, a hit at 48480 and a
            // magnet at 48000 read "10 ms late".
            const std::string text = editors::fill_placeholders(
                editors::tr(*target <= position ? "{ms} ms late" : "{ms} ms early"), { { "ms", std::to_string(ms) } });
            const ImVec2 size = f.ui.fonts().text_size(text, k_label_font);
            const Vec2 c{ x, tv.body_top + 12.0f };
            p.rect_filled({ { c.x - size.x / 2 - 4.0f, c.y - size.y / 2 - 2.0f }, { c.x + size.x / 2 + 4.0f, c.y + size.y / 2 + 2.0f } },
                          3.0f, k_label_box);
            p.text(c, editors::center_center, text, k_label_font, color);
        }
        if (moved) {
            // A faint dashed mark shows where the moved hit was found. The found position passes
            // through the same mapping as the moved one, so both account for the cuts.
            const float ax = tv.x_of(static_cast<double>(tv.mapping.moved_to_project(h.at)));
            dashed(p, { ax, tv.split - 16.0f }, { ax, tv.split }, 2.0f, 2.0f, { 1.0f, Rgba{ 114, 90, 150, 153 } });
            if (hovered && hit_drag == nullptr) {
                // Hit positions count source frames, so the rate is divided by the ratio to give
                // the time as heard. At 48000 Hz and a ratio of 2, a move by 240 frames is 480
                // project samples, or +10 ms.
                const double source_rate = tv.mapping.ratio > 0.0 ? rate / tv.mapping.ratio : rate;
                const double by = (static_cast<double>(to) - static_cast<double>(h.at)) * 1000.0 / source_rate;
                char text[32];
                std::snprintf(text, sizeof text, "%+ld ms", std::lround(by));
                const ImVec2 size = f.ui.fonts().text_size(text, k_label_font);
                const Vec2 c{ x, tv.body_top + 30.0f };
                p.rect_filled({ { c.x - size.x / 2 - 4.0f, c.y - size.y / 2 - 2.0f },
                                { c.x + size.x / 2 + 4.0f, c.y + size.y / 2 + 2.0f } },
                              3.0f, k_label_box);
                p.text(c, editors::center_center, text, k_label_font, editors::white);
            }
        }
        // A snapped drag draws its line through the lower strip too, where the onset it snapped to
        // can be seen.
        if (hit_drag != nullptr && hit_drag->at == h.at && hit_drag->snapped)
            p.line_segment({ x, tv.body_top }, { x, R.max.y }, { 1.5f, editors::white });
    }
    (void)under_color;
}

void paint_badges(Frame& f) {
    ToolView& tv = f.tv;
    Painter& p = f.painter;
    for (const CanvasBadge& badge : tv.badges) {
        const Rgba color = kind_rgba(badge.kind);
        // A joined badge stands midway between its first and last issue, so it moves as more
        // issues come into view.
        const float x = 0.5f * (badge.x0 + badge.x1);
        p.line_segment({ x, tv.body_top + 16.0f }, { x, tv.split }, { 1.0f, scaled(color, 0.3f) });
        const Vec2 c{ x, tv.body_top + 9.0f };
        // A single issue is a disc when repaired and a ring when not; joined ones become a pill
        // with their count, filled in full colour just when the whole group is repaired.
        if (badge.count == 1) {
            if (badge.repaired) {
                p.circle_filled(c, 5.0f, color);
            } else {
                p.circle_filled(c, 5.0f, f.well);
                p.circle_stroke(c, 4.5f, { 1.5f, color });
            }
            continue;
        }
        const std::string text = std::to_string(badge.count);
        const float w = std::max(f.ui.fonts().text_size(text, k_count_font).x + 12.0f, 18.0f);
        Rgba fill = scaled(color, 0.35f);
        fill.a = 89;
        p.rect({ { x - w / 2, c.y - 8.0f }, { x + w / 2, c.y + 8.0f } }, 8.0f, badge.repaired ? color : fill,
               { 1.0f, color });
        p.text(c, editors::center_center, text, k_count_font, f.palette.text);
    }
}

} // namespace

// Uses the zoom and scroll copied at the start of the frame, so what is drawn and what is hit by
// the pointer agree even if the editor's own values change later in the frame.
double ToolView::sample_at(float x) const noexcept {
    return std::max(0.0, static_cast<double>(x - rect.min.x) * zoom + scroll);
}

// The scale of the level lines: the top 28% for gains up to +18 dB, the rest for cuts. Over a
// height of 200, +18 is at 0, 0 dB at 56, -24 at about 124 and -48 at about 191. Levels between
// -48 and -60 share that last height, and from -60 down the line drops to the bottom.
// `level_at_height` is the inverse and must change with it.
float level_y(float db, float top, float bottom) noexcept {
    float f = 0.0f;
    if (db <= -60.0f)
        f = 1.0f;
    else if (db >= 0.0f)
        f = 0.28f * (1.0f - std::min(1.0f, db / 18.0f));
    else
        f = 0.28f + std::min(1.0f, db / -48.0f) * 0.6768f;
    return top + f * (bottom - top);
}

// Runs one frame of the canvas and returns what it showed, so that the caller can act on the same
// bands, hits and levels. The order of the steps matters: gestures set the view, the clip's facts
// give bands, levels and badges, the hover zone is found from those, the painting depends on the
// hover, and input comes last so that it works on what was just drawn.
ToolView audio_editor_canvas(TimelineView& view, editors::Ui& ui, Document& document, const Project& project,
                         const Clip& clip, AudioEditor& editor, Rect rect, const TimelineSettings& settings,
                         bool delete_request) {
    const editors::Visuals& visuals = ui.style().visuals;
    Frame f{ view, ui, document, project, clip, editor, ui.painter().with_clip_rect(rect), visuals,
             editors::ui_palette(ui) };
    f.dark = visuals.dark_mode;
    f.well = f.palette.well;
    ToolView& tv = f.tv;
    tv.rect = rect;
    tv.body_top = rect.min.y + k_audio_ruler_height;
    const std::optional<std::uint64_t> under_id = editor.under_track;
    // With a track below, the clip gets 64% of the height under the ruler: 320 of 500 pixels.
    // Without one the strip has no height and the clip takes it all.
    tv.split = under_id ? tv.body_top + 0.64f * (rect.max.y - tv.body_top) : rect.max.y;
    // The 16-pixel inset must match the one in `level_at_height`, or a dragged level would not
    // follow the pointer.
    tv.inner = { { rect.min.x, tv.body_top + 16.0f }, { rect.max.x, tv.split - 16.0f } };
    tv.project_rate = std::max<std::uint32_t>(project.sample_rate, 1);

    // 1. View.
    tv.pointer_inside = canvas_view_gestures(ui, editor, clip, rect, tv.project_rate);
    // Copied after the gestures, so that zooming and scrolling take effect in this frame and not
    // one late.
    tv.zoom = editor.zoom;
    tv.scroll = editor.scroll;
    const timeline::TimeMapping time{ tv.scroll, tv.zoom, rect.min.x };

    // 2. Ruler, 3. background, 4. grid.
    const Rect ruler{ rect.min, { rect.max.x, tv.body_top } };
    {
        Painter strip = f.painter.with_clip_rect(ruler);
        timeline::paint_ruler(strip, ruler, project, time, visuals);
    }
    const Rect body{ { rect.min.x, tv.body_top }, rect.max };
    f.painter.rect_filled(body, 0.0f, f.well);
    {
        Painter grid = f.painter.with_clip_rect(body);
        timeline::paint_grid(grid, body, project, time, visuals);
    }

    // 5. Facts of the clip.
    tv.mapping = PositionMapping::of(project, clip);
    if (const auto source = project.sources.find(clip.source); source != project.sources.end()) {
        tv.source_length = source->second.frames;
        tv.source_rate = std::max<std::uint32_t>(source->second.sample_rate, 1);
    }
    tv.entries = edits_in_force(view, clip.id, &clip);
    // The editor may still hold the analysis of another clip, whose positions would mean nothing
    // here; it is then treated as absent.
    f.analysis = editor.analysed_clip == clip.id ? editor.analysis_result.get() : nullptr;
    tv.analysis_rate = f.analysis != nullptr ? std::max<std::uint32_t>(f.analysis->frames.rate, 1) : tv.project_rate;
    const EditorSpan span = tv.mapping.used_span();
    // Set exactly when there is an analysis. The steps below test one of the two and read the
    // other.
    std::optional<Detections> detections;
    if (f.analysis != nullptr)
        detections = AudioEditor::detected_regions(editor, *f.analysis);

    // 6. Bands, 7. threshold, 8. clip colour.
    build_bands(f, detections ? &*detections : nullptr, span);
    tv.threshold_db = detections ? detections->threshold_db : -50.0f;
    const std::optional<std::uint64_t> holder = project.track_of_clip(clip.id);
    const Track* holding = holder ? project.track(*holder) : nullptr;
    f.clip_color = holding != nullptr
                       ? editors::adapt_color_for_light(Rgba::rgb(holding->color.r, holding->color.g, holding->color.b))
                       : scaled(f.palette.accent, 0.85f);

    // 9. Under strip.
    const Track* under = under_id ? project.track(*under_id) : nullptr;
    Rgba under_color = f.palette.text_weak;
    // Taken before the lower strip is painted, as that strip copies it; its height scale is set
    // later, when the drawn clip is known.
    f.wave = timeline::clip_paint_of(view).wave;
    if (under != nullptr) {
        under_color = editors::adapt_color_for_light(Rgba::rgb(under->color.r, under->color.g, under->color.b));
        paint_under_strip(f, *under);
        // The onsets of the lower track serve both as dashed guides and as the partners the hits
        // are compared with.
        tv.magnets = track_onsets(view, document, under->id, true);
    }

    // 10. Hits of the clip.
    tv.hits_shown = shows(editor, ChipKind::Hits);
    if (tv.hits_shown) {
        const auto hits = AudioEditor::clip_hits(document, clip.source, editor);
        tv.hit_sources = *hits;
        tv.hits = AudioEditor::clip_hit_placements(view, clip.id, &clip, tv.mapping, *hits, tv.analysis_rate);
    }

    // The scripted frames of the debugging variables.
    std::uint64_t first_visible_hit = 0;
    // The hits are searched by where they sound now, so the cuts count. With no hit at or right of
    // the left edge the index stays 0.
    for (std::size_t i = 0; i < tv.hits.size(); ++i)
        if (tv.x_of(static_cast<double>(tv.mapping.moved_to_project(tv.hits[i].to))) >= rect.min.x) {
            first_visible_hit = i;
            break;
        }
    if (f.analysis != nullptr)
        scripted_frame(editor, tv, first_visible_hit);

    // 11. Level points, 12. badges, 13. threshold visibility.
    build_levels(f);
    build_badges(f, detections ? &*detections : nullptr, span);
    // The threshold concerns these three kinds, so its label appears with one of them shown. An
    // analysis is required, which `paint_threshold_view` depends on.
    tv.threshold_visible = f.analysis != nullptr && (shows(editor, ChipKind::Phrases) ||
                                                     shows(editor, ChipKind::Background) ||
                                                     shows(editor, ChipKind::Breaths));
    if (tv.threshold_visible)
        tv.threshold_line = Rect{ { rect.min.x + 8.0f, tv.split - 26.0f }, { rect.min.x + 120.0f, tv.split - 8.0f } };
    tv.detections = detections;
    tv.snap = settings;
    // A pointer into the caller's project: the returned ToolView must not be used after that
    // project is gone.
    tv.project = &project;

    // 14. Hover zone.
    tv.hover = canvas_hover_zone(ui, editor, tv, first_visible_hit);

    // 15. The clip drawn.
    const std::optional<std::string> key = engine::clip_media_path(project, document.path, clip);
    const engine::MediaEntry* media =
        key && document.media_pool ? document.media_pool->entry(*key) : nullptr;
    // A clip whose media is ready is remembered. While the audio of a new edit is still being
    // made, the last ready state of the same clip is drawn, so the waveform does not vanish after
    // each change.
    if (media != nullptr && (media->peaks || media->audio)) {
        editor.ready_clip = clip;
        tv.drawn = clip;
    } else {
        tv.drawn = editor.ready_clip && editor.ready_clip->id == clip.id ? *editor.ready_clip : clip;
    }
    // Done after the ready clip was stored, so the drag shifts the drawn copy alone and does not
    // add up from frame to frame.
    if (const auto* shift = std::get_if<editor_drag::Shift>(&editor.drag))
        tv.drawn.start = saturate_u64(std::max(0.0, static_cast<double>(tv.drawn.start) + static_cast<double>(shift->by)));

    // 16. Waveform scale.
    const double peak = f.analysis != nullptr ? static_cast<double>(f.analysis->peak) : 1.0;
    // Scales the loudest sample to 82% of the half height: a peak of 0.5 at -6 dB is about 0.25,
    // which gives a zoom near 3.3. A silent clip would ask for a huge zoom; the floor of 0.0001
    // avoids a division by zero and the clamp stops it at 64.
    const double level = std::pow(10.0, static_cast<double>(tv.drawn.gain_db) / 20.0) * peak;
    f.wave.zoom = static_cast<float>(
        std::clamp(0.82 / std::max(level, 0.0001) * static_cast<double>(editor.amp_zoom), 1.0, 64.0));
    f.wave.fit = false;

    // 17. Clip body.
    const float cx0 = tv.x_of(static_cast<double>(tv.drawn.start));
    const float cx1 = tv.x_of(static_cast<double>(tv.drawn.start) + static_cast<double>(tv.drawn.length));
    // Must be the same tint as in `erase`, or previews would show as patches.
    f.painter.rect_filled({ { cx0, tv.body_top }, { cx1, tv.split } }, 0.0f, scaled(f.clip_color, 0.05f));
    f.visible_waveform(tv.drawn, tv.drawn.start, tv.drawn.end());

    // 18., 19. Drag previews of the waveform.
    if (const auto* drag = std::get_if<editor_drag::Level>(&editor.drag))
        paint_level_preview(f, *drag);
    if (const auto* drag = std::get_if<editor_drag::Hit>(&editor.drag))
        paint_hit_preview(f, *drag);

    // 20. Threshold view.
    if (std::holds_alternative<editor_zone::ThresholdLine>(tv.hover) && tv.threshold_visible)
        paint_threshold_view(f);

    // 21. Bands, 22. pause preview, 23. magnets, 24. hits, 25. badges.
    paint_bands(f);
    if (const auto* drag = std::get_if<editor_drag::Pause>(&editor.drag))
        paint_pause_preview(f, *drag);
    // The guides go under the hit markers, so that a hit lying on an onset stays visible.
    for (const std::uint64_t m : tv.magnets) {
        const float x = tv.x_of(static_cast<double>(m));
        if (x >= rect.min.x && x <= rect.max.x)
            dashed(f.painter, { x, tv.body_top }, { x, rect.max.y }, 4.0f, 4.0f, { 1.0f, scaled(under_color, 0.55f) });
    }
    if (shows(editor, ChipKind::Hits))
        paint_hits(f, under_color);
    paint_badges(f);

    // 26. Threshold label.
    if (tv.threshold_line) {
        const Rect box = *tv.threshold_line;
        const bool hot = std::holds_alternative<editor_zone::ThresholdLine>(tv.hover);
        f.painter.rect_filled(box, 9.0f, scaled(Rgba{ 150, 160, 180, 255 }, hot ? 0.75f : 0.4f));
        const std::string text = editors::fill_placeholders(
            editors::tr("Threshold {db}"),
            { { "db", std::to_string(static_cast<long>(std::lround(tv.threshold_db))) + " dB" } });
        f.painter.text(box.center(), editors::center_center, text, k_label_font, f.palette.text);
    }

    // 27. Selection, 28. playhead.
    if (editor.selection)
        f.painter.rect_stroke({ { editor.x_of(static_cast<double>(editor.selection->first), rect.min.x), tv.body_top },
                                { editor.x_of(static_cast<double>(editor.selection->second), rect.min.x), tv.split } },
                              0.0f, { 1.0f, f.clip_color });
    // The running engine knows the position best; the document's own transport stands in when
    // there is no engine.
    const TransportView transport = document.engine != nullptr ? document.engine->transport() : document.transport;
    const std::uint64_t playhead = playhead_at_project_rate(transport, project.sample_rate);
    const float px = tv.x_of(static_cast<double>(playhead));
    f.painter.line_segment({ px, rect.min.y }, { px, rect.max.y }, { 1.5f, k_playhead });

    // 29. Input.
    canvas_input(view, ui, document, project, clip, editor, tv, settings, playhead, delete_request);
    // A member of a local is not moved on return by itself; without std::move the bands, hits and
    // entries would be copied.
    return std::move(f.tv);
}

} // namespace orvella::ui
