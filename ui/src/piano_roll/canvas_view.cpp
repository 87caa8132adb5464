// The view math of the note editor's canvas: layout, mapping, framing, the
// wheel and pointer input, the scroll clamps, the playhead follow and the
// key rows. Constant time apart from the row list.
#include "orvella/ui/piano_roll/canvas.hpp"

#include "orvella/core/numeric.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace orvella::ui {

// Turns a zoom, a scroll position and a list of key rows into places on the canvas, and changes
// them when clips open, input arrives or playback runs. Horizontal scroll is held in samples and
// vertical scroll in pixels, so a change of zoom or row height has to move its scroll too if a
// point is to stay put. Rows run from the highest key down, and the index in that list, not the
// key number, decides the height on screen. Zooming and panning leave the scroll unbounded;
// clamp_scroll brings it back into range.
std::vector<std::uint8_t> all_note_keys() {
    std::vector<std::uint8_t> keys(128);
    for (std::size_t i = 0; i < keys.size(); ++i)
        keys[i] = static_cast<std::uint8_t>(127 - i);
    return keys;
}

CanvasLayout canvas_layout(editors::Rect space, float lane_height) noexcept {
    CanvasLayout l;
    l.space = space;
    const float x0 = space.min.x;
    const float y0 = space.min.y;
    const float x1 = space.max.x;
    const float y1 = space.max.y;
    // The 48 px floor is applied last and beats the 30 % cap: a request of 400 px in a space 1000
    // px high gives 300, in one 100 px high it gives 48.
    const float lane = std::max(std::min(lane_height, 0.3f * (y1 - y0)), 48.0f);
    const float lane_top = y1 - lane;
    const float grid_left = x0 + k_keyboard_width;
    const float grid_top = y0 + k_chord_strip_height + k_note_ruler_height;
    l.lane = { { x0, lane_top }, { x1, y1 } };
    l.chords = { { grid_left, y0 }, { x1, y0 + k_chord_strip_height } };
    l.ruler = { { grid_left, y0 + k_chord_strip_height }, { x1, grid_top } };
    l.grid = { { grid_left, grid_top }, { x1, lane_top - k_lane_splitter_height } };
    l.keyboard = { { x0, grid_top }, { grid_left, l.grid.max.y } };
    return l;
}

double CanvasMapping::sample_at(float x) const noexcept {
    return std::max(scroll_x + samples_per_pixel * static_cast<double>(x - left), 0.0);
}

// Points above or below the list give its first or last row. An empty list gives 0 as well, so a
// caller must check for rows before indexing with the result.
std::size_t CanvasMapping::row_at(float y) const noexcept {
    if (rows == 0 || !(row_height > 0.0f))
        return 0;
    const double row = std::floor(static_cast<double>(y - top + scroll_y) / row_height);
    if (!(row > 0.0))
        return 0;
    // The cap at 1e9 comes before the cast because converting a double too large for the integer
    // type is undefined.
    return std::min(static_cast<std::size_t>(std::min(row, 1e9)), rows - 1);
}

CanvasMapping canvas_mapping(const PianoRollView& view) noexcept {
    const PianoRollCanvasState& c = view.canvas;
    return { c.scroll_x, c.samples_per_pixel, c.grid_rect.min.x, c.grid_rect.min.y,
             c.row_height, c.scroll_y, c.key_rows.size() };
}

// The comparison includes the order of the ids. A call cut short by a gesture leaves open_clips as
// it was, so the next call finds the difference again and catches up.
void sync_open_clips(PianoRollView& view, std::span<const std::uint64_t> clip_ids) {
    if (std::equal(clip_ids.begin(), clip_ids.end(), view.open_clips.begin(), view.open_clips.end()))
        return;
    // The parts a gesture works on stay until it ends.
    if (view.canvas.gesture)
        return;
    // Must be worked out before open_clips is overwritten. The view is framed anew when none of
    // the clips shown so far remains; adding a clip to the open ones keeps zoom and scroll.
    const bool any_shown = std::any_of(clip_ids.begin(), clip_ids.end(), [&](std::uint64_t id) {
        return std::find(view.open_clips.begin(), view.open_clips.end(), id) != view.open_clips.end();
    });
    if (clip_ids.empty() || !any_shown)
        view.canvas.frame_request = true;
    view.open_clips.assign(clip_ids.begin(), clip_ids.end());
    view.selection.clear();
    view.canvas.gesture_result.reset();
    // The cache's clip indexes, and the preview's, name the old clips.
    view.note_cache.reset();
    view.transform_preview.reset();
    const bool active_stays =
        view.active_clip && std::find(clip_ids.begin(), clip_ids.end(), *view.active_clip) != clip_ids.end();
    if (!active_stays)
        view.active_clip = clip_ids.empty() ? std::nullopt : std::optional<std::uint64_t>(clip_ids.back());
}

namespace {

double clamp_zoom(double samples_per_pixel) {
    return std::clamp(samples_per_pixel, k_note_min_samples_per_pixel, k_note_max_samples_per_pixel);
}

// The key range framing shows: all notes when they fit at 11 px a row,
// else the median's neighbourhood; at least an octave.
std::pair<int, int> framed_keys(std::span<const Note> notes, float height) {
    if (notes.empty())
        return { 55, 72 };
    std::vector<int> keys;
    keys.reserve(notes.size());
    for (const Note& n : notes)
        keys.push_back(n.key);
    std::sort(keys.begin(), keys.end());
    const int fit = static_cast<int>(std::floor(std::max(height, 0.0f) / 11.0f));
    int lo = keys.front();
    int hi = keys.back();
    // Example: 330 px fit 30 rows. Keys 40 to 90 would need 54, so with a median of 60 the half is
    // 13 and the range becomes 47 to 73.
    if (fit < hi - lo + 4) {
        const int median = keys[keys.size() / 2];
        const int half = std::max(fit / 2 - 2, 0);
        hi = std::min(median + half, 127);
        lo = std::max(median - half, 0);
    }
    if (hi - lo < 12) {
        hi = std::min(hi + 6, 127);
        lo = std::max(lo - 6, 0);
    }
    return { lo, hi };
}

} // namespace

// Reads key_rows, so the rows must be up to date before the call. Without clips the horizontal
// zoom and scroll stay as they are.
void frame_notes(PianoRollCanvasState& view, std::span<const Note> notes, std::span<const ClipSpan> clips,
                 editors::Vec2 grid) {
    const float height = grid.y;
    const auto [lo, hi] = framed_keys(notes, height);

    if (!clips.empty()) {
        std::uint64_t s = UINT64_MAX;
        std::uint64_t e = 0;
        for (const ClipSpan& c : clips) {
            s = std::min(s, c.start);
            e = std::max(e, saturating_add(c.start, c.length));
        }
        const double span = static_cast<double>(std::max<std::uint64_t>(e - s, 1));
        // The extra 8 % is split by the scroll below into 4 % of the span at each end. 96000
        // samples on 1000 px give 103.68 samples per pixel, unless a zoom limit steps in.
        view.samples_per_pixel = clamp_zoom(1.08 * span / std::max(static_cast<double>(grid.x), 100.0));
        view.scroll_x = std::max(static_cast<double>(s) - 0.04 * span, 0.0);
    }

    const int top_key = std::min(hi + 2, 255);
    const int bottom_key = std::max(lo - 2, 0);
    std::size_t shown = 0;
    std::optional<std::size_t> first;
    for (std::size_t i = 0; i < view.key_rows.size(); ++i) {
        const int key = view.key_rows[i];
        if (key >= bottom_key && key <= top_key)
            ++shown;
        if (!first && key <= top_key)
            first = i;
    }
    const float c = static_cast<float>(std::max<std::size_t>(shown, 12));
    view.row_height = std::clamp(height / c, 11.0f, 22.0f);
    const float rows = static_cast<float>(view.key_rows.size());
    const float r = static_cast<float>(first.value_or(0));
    const float lowest = std::max(rows * view.row_height - height, 0.0f);
    // Rows that do not fill the height get half of the spare rows above them. With 440 px, 12 rows
    // of 22 px and r = 50, 8 rows are spare and the scroll is (50 - 4) * 22 = 1012.
    const float centred = std::max((r - std::max((height / view.row_height - c) / 2.0f, 0.0f)) * view.row_height, 0.0f);
    view.scroll_y = std::min(lowest, centred);
}

void zoom_about(PianoRollCanvasState& view, double k, float x) {
    const double old = view.samples_per_pixel;
    const double now = clamp_zoom(old * k);
    // Keeps the sample under x in place. The clamped zoom is used so that the view does not drift
    // at a zoom limit. Going from 100 to 50 samples per pixel at 200 px from the left adds 10000
    // samples.
    view.scroll_x += static_cast<double>(x - view.grid_rect.min.x) * (old - now);
    view.samples_per_pixel = now;
}

bool apply_view_input(PianoRollCanvasState& view, const ViewInput& input) {
    const editors::Rect& grid = view.grid_rect;
    if (input.zoom != 1.0 && input.zoom > 0.0 && std::isfinite(input.zoom)) {
        const float anchor = input.pointer ? input.pointer->x : grid.center().x;
        zoom_about(view, 1.0 / input.zoom, anchor);
    } else if (input.alt && input.dy != 0.0f) {
        const float old = view.row_height;
        const float now = std::clamp(std::exp(0.01f * input.dy) * old, k_note_min_row_height, k_note_max_row_height);
        const float a = (input.pointer ? input.pointer->y : grid.center().y) - grid.min.y;
        // (scroll_y + a) / old is the pointer's position counted in rows; it is the same after the
        // change, so that row stays under the pointer.
        view.scroll_y = now * ((view.scroll_y + a) / old) - a;
        view.row_height = now;
    } else if (input.shift) {
        view.scroll_x -= static_cast<double>(input.dx + input.dy) * view.samples_per_pixel;
    } else {
        view.scroll_x -= static_cast<double>(input.dx) * view.samples_per_pixel;
        view.scroll_y -= input.dy;
    }
    if (!input.middle_held)
        return false;
    view.scroll_x -= static_cast<double>(input.pointer_delta.x) * view.samples_per_pixel;
    view.scroll_y -= input.pointer_delta.y;
    return true;
}

void clamp_scroll(PianoRollCanvasState& view) {
    const float rows = static_cast<float>(view.key_rows.size()) * view.row_height;
    const float lowest = std::max(rows - std::max(view.grid_rect.height(), 0.0f), 0.0f);
    // std::clamp passes NaN through, so values that are not finite are replaced first.
    view.scroll_y = std::isfinite(view.scroll_y) ? std::clamp(view.scroll_y, 0.0f, lowest) : 0.0f;
    view.scroll_x = std::isfinite(view.scroll_x) ? std::max(view.scroll_x, 0.0) : 0.0;
}

void follow_note_playhead(PianoRollCanvasState& view, std::uint64_t playhead, bool playing) {
    if (!playing || view.gesture)
        return;
    const editors::Rect& grid = view.grid_rect;
    const auto p = static_cast<double>(playhead);
    const double x = static_cast<double>(grid.min.x) + (p - view.scroll_x) / view.samples_per_pixel;
    // The view turns a page instead of gliding: the playhead lands 5 % from the left edge, also
    // after a jump back past that edge. Near time zero the result can be negative until
    // clamp_scroll runs.
    if (x > static_cast<double>(grid.max.x) - 8.0 || x < static_cast<double>(grid.min.x))
        view.scroll_x = p - 0.05 * static_cast<double>(grid.width()) * view.samples_per_pixel;
}

std::vector<std::uint8_t> key_rows_for(bool fold, const ScaleSetting& scale, std::span<const Note> notes) {
    if (!fold)
        return all_note_keys();
    std::array<bool, 128> used{};
    for (const Note& n : notes)
        used[n.key & 0x7f] = true;
    // The scale adds keys only from 24 to 108, while notes show wherever they lie. With no notes
    // and no active scale the folded list is empty.
    if (scale.active)
        for (int key = 24; key <= 108; ++key)
            used[static_cast<std::size_t>(key)] = used[static_cast<std::size_t>(key)] ||
                                                  key_in_scale(scale.scale, scale.root, key);
    std::vector<std::uint8_t> rows;
    for (int key = 127; key >= 0; --key)
        if (used[static_cast<std::size_t>(key)])
            rows.push_back(static_cast<std::uint8_t>(key));
    return rows;
}

void update_key_rows(PianoRollCanvasState& view, std::vector<std::uint8_t> rows, std::span<const Note> notes) {
    if (rows == view.key_rows)
        return;
    std::uint64_t sum = 0;
    for (const Note& n : notes)
        sum += n.key;
    const int anchor = notes.empty() ? 60 : static_cast<int>(sum / notes.size());
    const auto old = std::find(view.key_rows.begin(), view.key_rows.end(), anchor);
    if (old != view.key_rows.end() && !rows.empty()) {
        std::size_t nearest = 0;
        for (std::size_t i = 1; i < rows.size(); ++i)
            if (std::abs(rows[i] - anchor) < std::abs(rows[nearest] - anchor))
                nearest = i;
        const auto i_old = static_cast<float>(old - view.key_rows.begin());
        // Moves the scroll by as many rows as the anchor shifts, so it stays at its height. Key 60
        // at row 67 of the full list and at row 3 when folded, with 16 px rows, moves it by -1024
        // px.
        view.scroll_y += (static_cast<float>(nearest) - i_old) * view.row_height;
    }
    // Replaced last, since old points into the former list.
    view.key_rows = std::move(rows);
}

} // namespace orvella::ui
