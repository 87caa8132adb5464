// Painting the notes. Only notes inside the visible time and rows get
// shapes; the draw order sorts indexes, so the selection keeps naming the
// same notes.
#include "piano_roll/note_painter.hpp"

#include "orvella/editors/theme/palette.hpp"
#include "orvella/ui/piano_roll/canvas.hpp"
#include "orvella/ui/piano_roll/music.hpp"
#include "piano_roll/canvas_paint.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace orvella::ui::piano_roll {

namespace {

using editors::Rect;
using editors::Rgba;
using editors::Vec2;

/** The samples at the grid's left and right edges. */
struct VisibleTime {
    double from = 0.0;
    double to = 0.0;
};

// Both painters compare note times with these bounds first, so most of the work for notes outside
// the view is skipped.
VisibleTime visible_time(const PaintFrame& f) {
    return { f.map.sample_at(f.layout.grid.min.x), f.map.sample_at(f.layout.grid.max.x) };
}

/** The note's rectangle for a start and end in samples on key row `row`. */
Rect note_box(const CanvasMapping& map, double start, double end, int row) {
    const float top = map.row_top(static_cast<std::size_t>(row));
    const float x0 = map.x_of(start);
    // At least 3 pixels wide, so a very short note stays visible when zoomed out.
    const float x1 = std::max(x0 + 3.0f, map.x_of(end));
    // Half a pixel is taken off at the top and bottom, which leaves a one pixel gap between notes
    // on neighbouring rows.
    return { { x0, top + 0.5f }, { x1, top + map.row_height - 0.5f } };
}

bool rows_show(const Rect& r, const Rect& grid) noexcept { return r.min.y <= grid.max.y && r.max.y >= grid.min.y; }

// Draws 3 pixel dashes with 2 pixel gaps and cuts the last one at the end point: a length of 12
// gives 0 to 3, 5 to 8 and 10 to 12. A zero length returns early because the length is a divisor
// below.
void dashed(editors::Painter& p, Vec2 a, Vec2 b, editors::Stroke stroke) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length <= 0.0f)
        return;
    for (float s = 0.0f; s < length; s += 5.0f) {
        const float e = std::min(s + 3.0f, length);
        p.line_segment({ a.x + dx * s / length, a.y + dy * s / length }, { a.x + dx * e / length, a.y + dy * e / length },
                       stroke);
    }
}

// Walks the four sides clockwise; the dash pattern starts anew at each corner.
void dashed_outline(editors::Painter& p, const Rect& r, editors::Stroke stroke) {
    dashed(p, r.min, { r.max.x, r.min.y }, stroke);
    dashed(p, { r.max.x, r.min.y }, r.max, stroke);
    dashed(p, r.max, { r.min.x, r.max.y }, stroke);
    dashed(p, { r.min.x, r.max.y }, r.min, stroke);
}

// Rec. 709 weights applied directly to the stored components, so the result has the same scale as
// they have.
float luminance(Rgba c) noexcept { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

} // namespace

// Inverts the row list. Keys of 128 and above are ignored and the first row wins for a repeated
// key: rows {60, 59, 60} give key 60 row 0, key 59 row 1 and the other keys -1.
KeyRowTable key_row_table(std::span<const std::uint8_t> rows) noexcept {
    KeyRowTable table;
    table.fill(-1);
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i] < 128 && table[rows[i]] < 0)
            table[rows[i]] = static_cast<int>(i);
    return table;
}

void paint_other_tracks_notes(editors::Painter& grid, const PaintFrame& f, const KeyRowTable& rows,
                              std::span<const std::uint64_t> open_clips) {
    const VisibleTime t = visible_time(f);
    for (const auto& track : f.project.tracks) {
        const Rgba c = editors::adapt_color_for_light(Rgba::rgb(track->color.r, track->color.g, track->color.b));
        const Rgba fill = editors::scale_opacity(c, 0.1f);
        const editors::Stroke outline{ 1.0f, editors::scale_opacity(c, 0.35f) };
        for (const Clip& clip : track->clips) {
            if (!clip.notes || std::find(open_clips.begin(), open_clips.end(), clip.id) != open_clips.end())
                continue;
            // Added as doubles, so a huge start plus length cannot wrap around as it would in
            // unsigned integers.
            const auto clip_end = static_cast<double>(clip.start) + static_cast<double>(clip.length);
            if (clip_end < t.from || static_cast<double>(clip.start) > t.to)
                continue;
            // Note starts count from the clip's origin, which need not be its start. With origin
            // 800, start 1000 and length 500, a note at 100 falls on 900 and is dropped, while one
            // at 300 with length 600 is drawn from 1100 to 1500.
            const auto origin = static_cast<double>(clip_origin(clip));
            for (const Note& n : clip.notes->get()) {
                const double s = origin + static_cast<double>(n.start);
                const double e = std::min(s + static_cast<double>(n.length), clip_end);
                // The key is range-checked before it indexes the 128-entry table; the order of
                // these conditions matters.
                if (s < static_cast<double>(clip.start) || s > t.to || e < t.from || n.key > 127 || rows[n.key] < 0)
                    continue;
                const Rect r = note_box(f.map, s, e, rows[n.key]);
                if (rows_show(r, f.layout.grid))
                    grid.rect(r, 2.0f, fill, outline);
            }
        }
    }
}

// Works in two passes: the first collects the indexes of visible notes, the second draws them in
// sorted order. Indexes keep referring to drawn.notes throughout, which is what lets the
// selection, the owners and the hovered note be looked up directly.
void paint_notes(editors::Painter& grid, const PaintFrame& f, const KeyRowTable& rows, const PianoRollView& view,
                 const NoteEditContext& context, DrawnNotes drawn, std::optional<NoteHit> hovered) {
    const std::size_t n = drawn.notes.size();
    const VisibleTime t = visible_time(f);
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < n; ++i) {
        const Note& note = drawn.notes[i];
        const auto s = static_cast<double>(note.start);
        // These starts are compared with the view as they are, with no clip origin added, unlike
        // those of the other tracks.
        if (note.key > 127 || rows[note.key] < 0 || s > t.to || s + static_cast<double>(note.length) < t.from)
            continue;
        // The same vertical edges as in note_box, worked out here so that rows scrolled out of
        // view never reach the sort.
        const float top = f.map.row_top(static_cast<std::size_t>(rows[note.key]));
        if (top + 0.5f > f.layout.grid.max.y || top + f.map.row_height - 0.5f < f.layout.grid.min.y)
            continue;
        order.push_back(i);
    }
    // Flags by index make the lookup constant in the sort and the drawing loop. Stale selection
    // indexes are dropped here.
    std::vector<bool> selected(n, false);
    for (const std::size_t i : view.selection)
        if (i < n)
            selected[i] = true;
    // Gives nothing for a note without a valid open clip; such a note is then treated as part of
    // the active clip and takes the active colour.
    const auto owner = [&](std::size_t i) -> std::optional<std::size_t> {
        if (i < drawn.owners.size() && drawn.owners[i] < context.clips.size())
            return drawn.owners[i];
        return std::nullopt;
    };
    const auto active = [&](std::size_t i) {
        const std::optional<std::size_t> o = owner(i);
        return !o || *o == context.active;
    };
    // Later notes cover earlier ones. The rank is 0 for other parts, 1 for the active part, 2 for
    // selected notes of other parts and 3 for selected notes of the active part; the stable sort
    // keeps index order within a rank.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int ka = int{ selected[a] } * 2 + int{ active(a) };
        const int kb = int{ selected[b] } * 2 + int{ active(b) };
        return ka < kb;
    });

    const editors::Palette& palette = f.palette;
    const bool selection_tool = view.canvas.tool == NoteTool::Selection;
    const bool several = context.clips.size() >= 2;
    for (const std::size_t i : order) {
        const Note& note = drawn.notes[i];
        const std::optional<std::size_t> o = owner(i);
        const bool is_selected = selected[i];
        // Notes of inactive parts are dimmed only when two or more clips are open, and a selected
        // note keeps full strength whatever its part.
        const float strength = !several || !o || *o == context.active || is_selected ? 1.0f : 0.4f;
        const Rgba part = o ? context.clips[*o].color : context.active_color;
        const auto start = static_cast<double>(note.start);
        // The row cannot be -1 here, as the first pass left such keys out.
        const Rect r = note_box(f.map, start, start + static_cast<double>(note.length), rows[note.key]);
        const float h = r.max.y - r.min.y;
        const float w = r.max.x - r.min.x;

        Rgba fill = note.muted ? editors::scale_opacity(editors::mix(palette.widget_fill, part, 0.15f), 0.7f)
                               : note_fill_color(part, note.velocity, is_selected);
        fill = editors::scale_opacity(fill, strength);
        // A 10 pixel high note gets radius 3; taller ones stop at 4.
        const float radius = std::round(std::min(0.3f * h, 4.0f));
        grid.rect_filled(r, radius, fill);
        // The highlight stops one radius short of both ends to stay clear of the rounded corners.
        if (h >= 8.0f && !note.muted)
            grid.line_segment({ r.min.x + radius, r.min.y + 1.0f }, { r.max.x - radius, r.min.y + 1.0f },
                              { 1.0f, editors::scale_opacity(editors::white, 0.18f * strength) });
        const bool is_hovered = hovered && hovered->index == i;
        // Selection takes precedence over hovering, so a selected note looks the same under the
        // pointer.
        editors::Stroke outline{ 1.0f, Rgba::black_alpha(static_cast<std::uint8_t>(0.45f * 255.0f * strength)) };
        if (is_selected)
            outline = { 1.5f, editors::white };
        else if (is_hovered)
            outline = { 1.0f, editors::scale_opacity(palette.text, 0.9f) };
        if (note.probability < 100 || note.muted)
            dashed_outline(grid, r, outline);
        else
            grid.rect_stroke(r, radius, outline);
        // The mark sits 1.5 pixels inside the edge, so its 2.5 pixel stroke stays within the note.
        if (selection_tool && is_hovered && hovered->zone != NoteZone::Body) {
            const float x = hovered->zone == NoteZone::EndEdge ? r.max.x - 1.5f : r.min.x + 1.5f;
            grid.line_segment({ x, r.min.y + 1.0f }, { x, r.max.y - 1.0f }, { 2.5f, editors::white });
        }
        if (h >= 9.0f && w > 24.0f) {
            std::string label = key_name(note.key);
            if (w > 60.0f && note.probability < 100)
                label += "  " + std::to_string(note.probability) + "%";
            // Near-black text on light fills, white on the others.
            const std::uint8_t grey = luminance(fill) > 150.0f ? 20 : 255;
            const Rgba text = editors::scale_opacity(Rgba::rgb(grey, grey, grey),
                                                     strength * (note.muted ? 0.5f : 0.85f));
            // The label is clipped to the inside of the note, so a long one is cut off instead of
            // running over its neighbour.
            editors::Painter inside = grid.with_clip_rect(r.shrink(1.0f));
            // The text size follows the note height within limits: 9 pixels high gives 8, 16 gives
            // about 9.9, and from about 19 it stays at 11.5.
            inside.text({ r.min.x + 4.0f, r.center().y }, { editors::Align::Min, editors::Align::Center }, label,
                        { editors::proportional_family, std::clamp(0.62f * h, 8.0f, 11.5f) }, text);
        }
    }
}

} // namespace orvella::ui::piano_roll
