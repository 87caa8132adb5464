/*
 * Shows one MIDI clip of a drum track as a grid of sixteen rows of steps and turns pointer
 * gestures into note edits. Each frame, pattern_tab chooses the clip and takes a snapshot of it in
 * a Shown, which the header, the chain row, the gesture handling and the painting use in that
 * order. Whatever writes to the project before the grid is painted is followed by a reread, so the
 * snapshot never lags behind. Gesture progress, swing and the variation shown live in
 * SequencerState between frames.
 */
#include "orvella/ui/effect_windows/drums/pattern_tab.hpp"

#include "effect_windows/drums/chain_row.hpp"
#include "effect_windows/drums/sequencer_header.hpp"
#include "effect_windows/drums/step_options.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/drums/drum_voices.hpp"
#include "orvella/ui/effect_windows/drums/new_pattern.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/toolkit/fonts.hpp"
#include "orvella/editors/toolkit/ui.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

namespace orvella::ui::drums {

namespace {

using editors::Rect;
using editors::Rgba;
using editors::Vec2;

constexpr float k_group_gap = 6.0f;
constexpr float k_pattern_header_gap = 4.0f;
constexpr float k_chain_gap = 6.0f;
// How far right of a cell the pointer still counts as on it; half of k_group_gap, so the gap
// between two groups is shared.
constexpr float k_reach = 3.0f;
// Vertical travel, in points, before a press on a set step becomes a velocity drag, so a slightly
// shaky click still toggles.
constexpr float k_threshold = 3.0f;
// Velocity gained per point of travel: 10 points up add 8.
constexpr double k_points_per_velocity = 0.8;
constexpr std::uint8_t k_paint_velocity = 100;

constexpr Rgba k_rows_fill = Rgba::rgb(16, 19, 25);
constexpr Rgba k_muted = Rgba::rgb(120, 130, 146);
constexpr Rgba k_name_used = Rgba::rgb(190, 198, 212);
constexpr Rgba k_group_cell = Rgba::rgb(38, 43, 54);
constexpr Rgba k_cell = Rgba::rgb(30, 34, 43);
constexpr Rgba k_marker = Rgba::rgb(236, 240, 246);

const editors::FontId k_number_font{ editors::proportional_family, 10.5f };
const editors::FontId k_pattern_name_font{ editors::proportional_family, 11.5f };
const editors::FontId k_pattern_cell_font{ editors::proportional_family, 9.5f };

/** The pattern of one frame: the clip's notes (kept alive while a commit
    replaces them in the project), its grid and what the grid shows. */
struct Shown {
    std::uint64_t clip_id = 0;
    std::uint64_t clip_start = 0;
    std::uint64_t clip_offset = 0;
    std::uint64_t clip_length = 0;
    std::map<std::uint8_t, std::string> variation_names{};
    std::optional<Shared<NoteList>> notes{};
    StepGrid grid{};
    // One variation number per bar of the clip; it is written back unchanged with each edit of the
    // notes.
    std::vector<std::uint8_t> bar_values{};
    ShownBars shown{};

    // Needs notes to be set, which prepare does before anything else reads the list.
    const NoteList& list() const { return **notes; }
    // False when no bar carries the variation shown; there is then no bar an edit could be written
    // to.
    bool editable() const noexcept { return !shown.bars.empty(); }
};

// In project samples, the unit of clip starts and lengths, so the two can be compared directly.
// The document must have an engine.
std::uint64_t engine_playhead(const Document& document) {
    return playhead_at_project_rate(document.engine->transport(), document.project().sample_rate);
}

/** The MIDI clip to show: selected on the timeline, under the engine_playhead,
    shown before, else the track's first; none when the track has none. */
const Clip* choose_clip(const Document& document, const Track& track, const SequencerState& state) {
    // Only a selected clip ends the search at once. The weaker candidates are remembered and
    // weighed after the loop, since a later clip may still be the selected one.
    const Clip* first = nullptr;
    const Clip* under = nullptr;
    const Clip* before = nullptr;
    const std::uint64_t at = engine_playhead(document);
    for (const Clip& clip : track.clips) {
        if (!clip.is_midi())
            continue;
        if (document.selected_clip == clip.id)
            return &clip;
        if (first == nullptr)
            first = &clip;
        // The end is exclusive: with clips from 0 to 1000 and from 1000 to 2000, a playhead at
        // 1000 picks the second.
        if (under == nullptr && clip.start <= at && at < clip.end())
            under = &clip;
        if (before == nullptr && state.shown_clip == clip.id)
            before = &clip;
    }
    if (under != nullptr)
        return under;
    return before != nullptr ? before : first;
}

/** Reads `clip` through its grid with the swing its notes show. */
Shown prepare(const Project& project, const Clip& clip, SequencerState& state) {
    Shown s;
    s.clip_id = clip.id;
    s.clip_start = clip.start;
    s.clip_offset = clip.offset;
    s.clip_length = clip.length;
    s.variation_names = clip.variation_names;
    s.notes = *clip.notes;
    s.grid = step_grid(project, clip);
    // When the notes reveal no swing, the last known value stays in force.
    if (const auto swing = detect_swing(s.list(), s.grid, state.swing))
        state.swing = static_cast<float>(*swing);
    s.bar_values = bar_variations(clip.variations, s.list(), s.grid, state.swing);
    settle_shown_variation(state, s.bar_values);
    s.shown = shown_bars(s.bar_values, state.shown_variation, s.grid.steps);
    return s;
}

/** The step of the pattern under the engine_playhead; none outside the clip. */
std::optional<std::uint64_t> playing_step(const Shown& s, std::uint64_t at) {
    // The first test guards the subtraction, which would wrap round for a playhead before the
    // clip.
    if (at < s.clip_start || at - s.clip_start >= s.clip_length)
        return std::nullopt;
    // The offset is the part of the content cut off at the clip's left edge. A clip at 1000 with
    // offset 200 and the playhead at 1500 is at content position 700; with a grid start of 0 and a
    // step of 100 that is step 7.
    const double content = static_cast<double>(at - s.clip_start) + static_cast<double>(s.clip_offset);
    const double q = std::floor((content - s.grid.start) / s.grid.step);
    // Checked while still a double, because converting a negative or NaN value to an unsigned
    // integer is undefined.
    if (!(q >= 0.0) || q >= static_cast<double>(s.grid.steps))
        return std::nullopt;
    return static_cast<std::uint64_t>(q);
}

/** The column of the playing step, when it lies in a bar of the variation
    shown. */
std::optional<std::uint64_t> playing_column(const Shown& s, std::uint64_t at) {
    const auto step = playing_step(s, at);
    if (!step)
        return std::nullopt;
    const std::uint64_t bar = *step / k_steps_per_bar;
    // The bars are in ascending order, as shown_bars collects them, which the binary search relies
    // on.
    if (!std::binary_search(s.shown.bars.begin(), s.shown.bars.end(), bar))
        return std::nullopt;
    return *step % k_steps_per_bar;
}

// Sends notes and bar variations together and asks for no new length. The snapshot is not updated,
// so a caller that gets true has to read the clip again before drawing it.
bool commit(InsertParamHost& host, const Shown& s, NoteList notes, std::string_view label, bool merge) {
    return commit_pattern(host, s.clip_id, PatternWrite{ std::move(notes), s.bar_values, std::nullopt },
                          std::string(editors::tr(label)), merge, s.grid.step);
}

// Asks the first bar shown, which stands for all bars of the variation.
bool is_set(const Shown& s, std::size_t pad, std::uint64_t i, double swing) {
    return read_shown_step(s.list(), s.grid, s.shown, pad, i, swing).has_value();
}

/** The step cell under the pointer, when its step is shown. */
std::optional<StepRef> shown_cell(const std::optional<GridHit>& hit, const Shown& s) {
    // In a short last bar the columns past the clip's grid are drawn by nobody and must not react
    // either.
    if (!hit || !hit->step || *hit->step >= s.shown.steps)
        return std::nullopt;
    // A row is a display position; drum_row_order turns it into the pad number used everywhere
    // else.
    return StepRef{ drum_row_order[hit->row], *hit->step };
}

/** Reads the clip again, so that what is drawn is what was just written;
    false when the clip is gone. */
bool reread(const Document& document, Shown& s, SequencerState& state) {
    // Looked up by id, because an edit may have replaced the clip and an older pointer to it could
    // dangle.
    const Clip* now = document.project().clip(s.clip_id);
    if (now == nullptr || !now->is_midi())
        return false;
    s = prepare(document.project(), *now, state);
    return true;
}

// Sends a note-on with velocity 100 and, right after it, the note-off, both on MIDI channel 10.
// The bytes are packed lowest first: status, key, velocity. Key 36 gives 0x642499.
void audition(InsertParamHost& host, std::size_t pad) {
    const std::uint32_t key = drum_voices[pad].key;
    host.document().engine->send_midi(host.owner().id, 0x99u | (key << 8) | (100u << 16));
    host.document().engine->send_midi(host.owner().id, 0x89u | (key << 8));
}

/** The press, the drag and the release of the primary button; whether the
    project changed. */
bool pointer_gesture(const editors::Response& response, const std::optional<GridHit>& hit,
                     std::optional<Vec2> pointer, InsertParamHost& host, SequencerState& state,
                     std::uint64_t& selected_pad, const Shown& s) {
    const double swing = state.swing;
    const auto cell = shown_cell(hit, s);
    // A press on the name plays the pad; a press on a cell only records where it began and whether
    // the step was set. Nothing is written yet, since it may still become a click, a paint stroke
    // or a velocity drag.
    if (response.drag_started && state.gesture == GridGesture::Idle && hit && pointer) {
        if (!hit->step) {
            const std::size_t pad = drum_row_order[hit->row];
            audition(host, pad);
            selected_pad = pad;
            state.gesture = GridGesture::Label;
        } else if (cell && s.editable()) {
            selected_pad = cell->pad;
            state.gesture = GridGesture::Pressed;
            state.gesture_pad = cell->pad;
            state.gesture_step = cell->step;
            state.press_y = pointer->y;
            // This field changes its meaning with the gesture: 1 or 0 for "was set" while Pressed,
            // the value to paint while Painting, the starting velocity while Velocity.
            state.gesture_value = is_set(s, cell->pad, cell->step, swing) ? 1 : 0;
        }
        return false;
    }
    if (state.gesture == GridGesture::Idle)
        return false;
    // The stored pad is a wide integer kept across frames, so it is limited before it serves as an
    // index.
    const std::size_t pad = static_cast<std::size_t>(std::min<std::uint64_t>(state.gesture_pad, k_voice_count - 1));
    const std::uint64_t step = state.gesture_step;

    // A release while still Pressed is a plain click and toggles the step. Strokes and velocity
    // drags have written their changes along the way and only end here.
    if (!response.pressed) {
        const GridGesture ended = std::exchange(state.gesture, GridGesture::Idle);
        bool changed = false;
        if (ended == GridGesture::Pressed)
            changed = commit(host, s, paint_step(s.list(), s.grid, s.shown.bars, swing, pad, step, state.gesture_value == 0),
                             "Steps", false);
        // Closed after every gesture, so that the next stroke's merging edits do not join this
        // one.
        host.document().history.merge_open = false;
        return changed;
    }

    switch (state.gesture) {
    case GridGesture::Pressed: {
        const bool in_column = hit && hit->step == step;
        // Only a step that was already set has a velocity to drag, and the pointer must stay in
        // its column. This is tested before painting, so a vertical drag from a set step changes
        // its velocity and does not clear the rows above or below.
        if (state.gesture_value == 1 && pointer && std::abs(pointer->y - state.press_y) > k_threshold && in_column) {
            const auto read = read_shown_step(s.list(), s.grid, s.shown, pad, step, swing);
            state.gesture = GridGesture::Velocity;
            state.gesture_value = read ? read->velocity : k_paint_velocity;
            return false;
        }
        // Still on the first cell, so the gesture remains undecided. A pointer that left the cells
        // altogether does go on and starts the stroke.
        if (cell == StepRef{ pad, step })
            return false;
        // The first cell decides the whole stroke: starting on an empty step sets, starting on a
        // set step clears.
        const bool set = state.gesture_value == 0;
        NoteList notes = paint_step(s.list(), s.grid, s.shown.bars, swing, pad, step, set);
        // The second cell is painted onto the result of the first, so one commit contains both.
        if (cell)
            notes = paint_step(notes, s.grid, s.shown.bars, swing, cell->pad, cell->step, set);
        state.gesture = GridGesture::Painting;
        state.gesture_value = set ? 1 : 0;
        return commit(host, s, std::move(notes), "Steps", true);
    }
    case GridGesture::Painting: {
        const bool set = state.gesture_value == 1;
        // Skips cells that already have the wanted state, so resting on a cell does not write on
        // every frame.
        if (!cell || is_set(s, cell->pad, cell->step, swing) == set)
            return false;
        return commit(host, s, paint_step(s.list(), s.grid, s.shown.bars, swing, cell->pad, cell->step, set),
                      "Steps", true);
    }
    case GridGesture::Velocity: {
        const auto read = read_shown_step(s.list(), s.grid, s.shown, pad, step, swing);
        // The step can vanish during the drag, for example when its notes are changed elsewhere;
        // the drag then waits without writing.
        if (!read || !pointer)
            return false;
        // Measured from the press and not from the last frame, so rounding does not add up. Screen
        // y grows downwards, so moving up is louder: from 100, 20 points up give 116, and 40
        // points up give 132, limited to 127.
        const double wanted = static_cast<double>(state.gesture_value) +
                              static_cast<double>(state.press_y - pointer->y) * k_points_per_velocity;
        // The lower limit is 1 because a MIDI note-on with velocity 0 means note-off.
        const auto velocity = static_cast<std::uint8_t>(std::clamp(wanted, 1.0, 127.0));
        if (velocity == read->velocity)
            return false;
        // Starts from the step as read, so its roll, key, chance and flam are passed on with the
        // new velocity.
        StepCell changed = *read;
        changed.velocity = velocity;
        return commit(host, s,
                      set_step_in_bars(s.list(), s.grid.steps, s.shown.bars, step, s.grid, pad, swing, changed),
                      "Velocity", true);
    }
    case GridGesture::Label:
    case GridGesture::Idle:
        break;
    }
    return false;
}

// Writes at most four digits and leaves room for a suffix of four characters. The result points
// into the caller's buffer, has no terminating zero and is valid only as long as the buffer is.
std::string_view decimal(char (&buffer)[8], unsigned value, std::string_view suffix) {
    const auto end = std::to_chars(buffer, buffer + 4, value).ptr;
    std::size_t n = static_cast<std::size_t>(end - buffer);
    for (const char c : suffix)
        buffer[n++] = c;
    return { buffer, n };
}

struct RowLook {
    std::size_t pad = 0;
    Rgba colour{};
    bool hovered = false;
    // Set only for the row under the pointer, so the cells of other rows need no test of their
    // own.
    std::optional<std::uint64_t> hovered_step{};
};

/** The cells of one row; whether any shown step is set. */
bool paint_cells(editors::Painter& painter, const GridGeometry& g, const RowLook& row, float top, const Shown& s,
                 double swing, std::optional<std::uint64_t> playing, const SequencerState& state) {
    // Reported back because the row's name is drawn brighter when the pattern uses the pad.
    bool any = false;
    const float w = g.pitch;
    for (std::uint64_t i = 0; i < s.shown.steps; ++i) {
        const Rect box{ { g.column_left(i) + 1.5f, top + 2.5f }, { g.column_left(i) + w - 1.5f, top + 18.5f } };
        // Every fourth cell is lighter, to mark the beats.
        Rgba back = i % 4 == 0 ? k_group_cell : k_cell;
        if (row.hovered_step == i)
            back = editors::mix(back, row.colour, 0.25f);
        painter.rect_filled(box, 4.0f, back);
        const auto cell = read_shown_step(s.list(), s.grid, s.shown, row.pad, i, swing);
        if (!cell)
            continue;
        any = true;
        const Rgba d = cell->velocity < 70 ? editors::scale_opacity(row.colour, 0.6f) : row.colour;
        painter.rect_filled(box, 4.0f, editors::scale_opacity(d, 0.28f));
        // The fill never falls below about 30% of the 16-point cell, so soft hits stay visible:
        // velocity 127 fills all 16 points, 100 about 13.6, and 1 about 4.9.
        const float bar = (static_cast<float>(cell->velocity) * 0.7f / 127.0f + 0.3f) * 16.0f;
        painter.rect_filled({ { box.min.x, box.max.y - bar }, box.max }, 4.0f, d);
        // A light strip along the top marks a loud step.
        if (cell->velocity >= 110)
            painter.rect_filled({ { box.min.x + 2.0f, box.min.y + 1.0f }, { box.max.x - 2.0f, box.min.y + 3.0f } }, 1.0f,
                                Rgba::white_alpha(200));
        // Reached for set steps only, so an empty cell does not flash as the playhead passes.
        if (playing == i)
            painter.rect_filled(box, 4.0f, Rgba::white_alpha(60));
        const std::uint64_t lines = std::min<std::uint64_t>(cell->hits, 8);
        // Rolls are shown by cuts in the background colour: four hits get three lines, at a
        // quarter, a half and three quarters of the width.
        for (std::uint64_t k = 1; k < lines; ++k) {
            const float x = box.min.x + static_cast<float>(k) * box.width() / static_cast<float>(cell->hits);
            painter.line_segment({ x, box.min.y + 2.0f }, { x, box.max.y - 2.0f }, { 1.5f, back });
        }
        if (cell->flam)
            painter.rect_filled({ box.min, { box.min.x + 3.0f, box.max.y } }, 1.0f, editors::white);
        if (cell->chance < 100)
            painter.rect_stroke(box, 4.0f, { 1.0f, editors::scale_opacity(Rgba::rgb(150, 150, 150), 150.0f / 255.0f) });
        char buffer[8];
        std::string_view text;
        // While a velocity is being dragged its number replaces the chance in that cell, so the
        // user sees the value being set.
        if (state.gesture == GridGesture::Velocity && state.gesture_pad == row.pad && state.gesture_step == i)
            text = decimal(buffer, cell->velocity, "");
        else if (cell->chance < 100 && box.width() > 26.0f)
            text = decimal(buffer, cell->chance, "%");
        if (!text.empty())
            painter.text(box.center(), editors::center_center, text, k_pattern_cell_font, editors::white);
    }
    return any;
}

void paint_grid(editors::Ui& ui, const GridGeometry& g, const Shown& s, const SequencerState& state,
                std::uint64_t selected_pad, std::span<const float> meters, const GridHit* hit, std::uint64_t at) {
    editors::Painter painter = ui.painter();
    const Rect& area = g.area;
    const float x0 = area.min.x;
    const float y0 = area.min.y;
    const float rows_top = y0 + k_grid_numbers_height;
    painter.rect_filled({ { x0, rows_top }, area.max }, 8.0f, k_rows_fill);
    // Numbers the beats 1 to 4 above columns 0, 4, 8 and 12.
    for (std::uint64_t group = 0; group < 4; ++group) {
        const char digit = static_cast<char>('1' + group);
        painter.text({ g.column_left(group * 4) + 3.0f, y0 + 8.0f }, { editors::Align::Min, editors::Align::Center },
                     { &digit, 1 }, k_number_font, k_muted);
    }
    const auto playing = playing_column(s, at);
    // The first bar shown sets how many columns there are, and the playing bar may be a different
    // one, so the column is checked again.
    if (playing && *playing < s.shown.steps) {
        const float left = g.column_left(*playing);
        painter.rect_filled({ { left, rows_top }, { left + g.pitch, area.max.y } }, 3.0f, Rgba::white_alpha(12));
        const float mid = left + g.pitch / 2.0f;
        const std::array<Vec2, 3> marker{ Vec2{ mid - 4.0f, rows_top - 8.0f }, Vec2{ mid + 4.0f, rows_top - 8.0f },
                                          Vec2{ mid, rows_top - 2.0f } };
        painter.path(marker, true, k_marker, {});
    }
    const double swing = state.swing;
    // Without a hit this holds one past the last row, which matches none in the loop.
    const std::size_t hovered_row = hit != nullptr ? hit->row : k_voice_count;
    const std::optional<std::uint64_t> hovered_step = hit != nullptr ? hit->step : std::nullopt;
    for (std::size_t r = 0; r < k_voice_count; ++r) {
        RowLook row;
        row.pad = drum_row_order[r];
        row.colour = drum_pad_colour(row.pad);
        row.hovered = hovered_row == r;
        if (row.hovered)
            row.hovered_step = hovered_step;
        const float top = g.row_top(r);
        const bool selected = row.pad == selected_pad;
        if (selected || row.hovered) {
            const Rect band{ { x0 + 2.0f, top + 1.0f }, { area.max.x - 2.0f, top + 20.0f } };
            painter.rect_filled(band, 4.0f, selected ? editors::scale_opacity(row.colour, 0.1f) : Rgba::white_alpha(5));
            if (selected)
                painter.rect_filled({ band.min, { band.min.x + 3.0f, band.max.y } }, 2.0f, row.colour);
        }
        // Meters are ordered by pad, not by row. A full level widens the dot's radius from 3.5 to
        // 6 points and makes it opaque.
        const float v = row.pad < meters.size() ? std::clamp(meters[row.pad], 0.0f, 1.0f) : 0.0f;
        const float mid = top + k_grid_row_height / 2.0f;
        painter.circle_filled({ x0 + 13.0f, mid }, 3.5f + 2.5f * v, editors::scale_opacity(row.colour, 0.7f + 0.3f * v));
        // Painted before the name, whose colour depends on the answer.
        const bool any = paint_cells(painter, g, row, top, s, swing, playing, state);
        const Rgba ink = selected ? editors::white : (any ? k_name_used : k_muted);
        painter.text({ x0 + 23.0f, mid }, { editors::Align::Min, editors::Align::Center },
                     editors::tr(drum_voices[row.pad].name), k_pattern_name_font, ink);
    }
}

} // namespace

float GridGeometry::column_left(std::uint64_t i) const noexcept {
    // Whole division adds one group gap per finished beat: column 5 lies five pitches and one gap
    // to the right of the names.
    return area.min.x + k_grid_name_width + static_cast<float>(i) * pitch +
           static_cast<float>(i / 4) * k_group_gap;
}

float GridGeometry::row_top(std::size_t r) const noexcept {
    return area.min.y + k_grid_numbers_height + static_cast<float>(r) * k_grid_row_height;
}

GridGeometry grid_geometry(Vec2 at, float width) noexcept {
    GridGeometry g;
    g.area = Rect::from_min_size(at, { width, k_grid_height });
    // Takes away the names, three group gaps of 6 and a right margin of 4, then shares the rest
    // among sixteen columns. A width of k_grid_name_width + 342 gives a pitch of 20.
    g.pitch = (width - k_grid_name_width - 18.0f - 4.0f) / 16.0f;
    return g;
}

std::optional<GridHit> grid_hit(Vec2 point, const GridGeometry& g) noexcept {
    const Rect& a = g.area;
    const float rows_top = a.min.y + k_grid_numbers_height;
    // Written so that a NaN coordinate fails too. The strip of beat numbers lies above rows_top
    // and gives no hit.
    if (!(point.y >= rows_top && point.y <= a.max.y && point.x >= a.min.x && point.x <= a.max.x))
        return std::nullopt;
    const auto row = static_cast<std::size_t>((point.y - rows_top) / k_grid_row_height);
    // The bottom edge is inclusive above, so a point exactly on it can divide to one row too many.
    if (row >= 16)
        return std::nullopt;
    // A hit without a step means the name of the row.
    if (point.x < a.min.x + k_grid_name_width)
        return GridHit{ row, std::nullopt };
    // The first cell whose right edge plus k_reach lies beyond the point wins. Between columns 3
    // and 4 the left half of the gap belongs to 3 and the right half to 4; what lies past the last
    // cell's reach is no hit.
    for (std::uint64_t k = 0; k < 16; ++k)
        if (point.x < g.column_left(k) + g.pitch + k_reach)
            return GridHit{ row, k };
    return std::nullopt;
}

// With 16 steps per bar, bar values 0, 1, 1 and variation 1 give bars 1 and 2 and an offset of 16;
// a grid of 20 steps leaves 4 columns, one of 40 steps shows all 16.
ShownBars shown_bars(const std::vector<std::uint8_t>& bar_values, std::uint8_t variation, std::uint64_t grid_steps) {
    ShownBars out;
    for (std::uint64_t b = 0; b < bar_values.size(); ++b)
        if (bar_values[b] == variation)
            out.bars.push_back(b);
    if (!out.bars.empty())
        out.offset = k_steps_per_bar * out.bars.front();
    // The comparison guards the unsigned subtraction when the first bar shown begins at or past
    // the end of the grid.
    out.steps = grid_steps > out.offset ? std::min(grid_steps - out.offset, k_steps_per_bar) : 0;
    return out;
}

// The first bar of the variation speaks for the others, as the offset points at it. Without such a
// bar every step reads as empty.
std::optional<StepCell> read_shown_step(const NoteList& notes, const StepGrid& grid, const ShownBars& shown,
                                        std::size_t pad, std::uint64_t i, double swing) noexcept {
    if (shown.bars.empty())
        return std::nullopt;
    return read_step(notes, grid, pad, shown.offset + i, swing);
}

// Returns a changed copy and leaves `notes` alone. The step is written to each of the given bars,
// and every change builds on the one before.
NoteList paint_step(const NoteList& notes, const StepGrid& grid, const std::vector<std::uint64_t>& bars, double swing,
                    std::size_t pad, std::uint64_t i, bool set) {
    NoteList out = notes;
    for (const std::uint64_t b : bars) {
        const std::uint64_t n = i + k_steps_per_bar * b;
        // The last bar may be cut short: with 16 steps per bar and a 40-step grid, step 10 exists
        // in bar 0 but would be 42 in bar 2.
        if (n >= grid.steps)
            continue;
        if (!set)
            out = set_step(out, grid, pad, n, swing, std::nullopt);
        else if (!read_step(out, grid, pad, n, swing))
            out = set_step(out, grid, pad, n, swing,
                           StepCell{ .hits = 1, .key = drum_voices[pad].key, .velocity = k_paint_velocity,
                                     .chance = 100, .flam = false });
    }
    return out;
}

void pattern_tab(editors::Ui& ui, InsertParamHost& host, SequencerState& state, std::uint64_t& selected_pad,
                 std::span<const float> meters) {
    // A drum machine on the master or in a clip chain has no pattern.
    if (host.owner().kind != ChainOwner::Kind::Track)
        return;
    Document& document = host.document();
    const Track* track = document.project().track(host.owner().id);
    const Clip* clip = track != nullptr ? choose_clip(document, *track, state) : nullptr;
    if (clip == nullptr) {
        // With no clip, everything that refers to one is dropped, so a half-finished gesture or an
        // open menu cannot carry on in the next clip shown.
        state.shown_clip.reset();
        state.step_menu.reset();
        state.gesture = GridGesture::Idle;
        if (track != nullptr)
            new_pattern_section(ui, editors::ui_palette(ui).text_weak, state, document, track->id);
        return;
    }
    // Remembered so that choose_clip can stay with this clip when neither the selection nor the
    // playhead names one.
    state.shown_clip = clip->id;
    Shown s = prepare(document.project(), *clip, state);

    // What the header and the row write, and the variation they show, is
    // what the parts below draw in this same frame.
    std::uint64_t changes = document.history.change_count;
    std::uint8_t showing = state.shown_variation;
    if (const auto pattern = sequencer_pattern(document.project(), s.clip_id, state.swing))
        sequencer_header(ui, host, *pattern, state);
    // A changed variation needs a reread even without an edit, as it decides which bars are shown.
    // When the clip is gone, the rest of the frame is skipped.
    if ((document.history.change_count != changes || state.shown_variation != showing) &&
        !reread(document, s, state))
        return;
    // The layout has already added its item spacing; taking it off again leaves exactly the wanted
    // gap.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + k_pattern_header_gap - ImGui::GetStyle().ItemSpacing.y);
    // Taken anew, so the check below sees only what the chain row does.
    changes = document.history.change_count;
    showing = state.shown_variation;
    chain_row(ui, ChainRowItems{ .caption_colour = editors::ui_palette(ui).text_weak,
                                 .chain = s.bar_values,
                                 .notes = s.list(),
                                 .grid = s.grid,
                                 .swing = state.swing,
                                 .host = host,
                                 .clip_id = s.clip_id,
                                 .clip_start = s.clip_start,
                                 .variation_names = s.variation_names,
                                 .state = state,
                                 .playing_step = playing_step(s, engine_playhead(document)) });
    if ((document.history.change_count != changes || state.shown_variation != showing) &&
        !reread(document, s, state))
        return;
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + k_chain_gap - ImGui::GetStyle().ItemSpacing.y);

    const Vec2 at = ImGui::GetCursorScreenPos();
    const GridGeometry g = grid_geometry(at, ui.available_width());
    // Reserves the grid's space in the layout; the interaction and the painting then work on the
    // same rectangle.
    ImGui::ItemSize(ImVec2(g.area.width(), g.area.height()));
    editors::Response response = ui.interact(g.area, ui.make_id("drum-step-grid"), editors::Sense::ClickAndDrag);
    const std::optional<Vec2> pointer = ui.input().pointer;
    const std::optional<GridHit> hit = pointer ? grid_hit(*pointer, g) : std::nullopt;

    // Runs before painting, so an edit is visible in the frame that makes it.
    bool changed = pointer_gesture(response, hit, pointer, host, state, selected_pad, s);

    const ImGuiID menu = ui.make_id("drum-step-menu");
    if (response.secondary_clicked) {
        const auto cell = shown_cell(hit, s);
        if (cell && s.editable()) {
            // The cell is stored as the popup opens, because the pointer moves away from it as
            // soon as the menu is used.
            state.step_menu = cell;
            selected_pad = cell->pad;
            ImGui::OpenPopupEx(menu);
        } else {
            state.step_menu.reset();
        }
    }
    if (changed && !reread(document, s, state))
        return;

    // A running gesture keeps its highlight even when the grid no longer counts as hovered, as
    // long as the pointer is over a row.
    const bool pointing = hit && (response.hovered || state.gesture != GridGesture::Idle);
    paint_grid(ui, g, s, state, selected_pad, meters, pointing ? &*hit : nullptr, engine_playhead(document));
    if (response.hovered)
        editors::attach_tooltip(response, editors::tr("Click to set a step, drag across to paint, drag a step up or "
                                                      "down for its velocity, right-click for its roll, flam and "
                                                      "chance."));

    // Forgets the cell once the popup has been closed. One opened earlier in this frame already
    // counts as open and is kept.
    if (state.step_menu && !ImGui::IsPopupOpen(menu, ImGuiPopupFlags_None))
        state.step_menu.reset();
    if (state.step_menu &&
        ImGui::BeginPopupEx(menu, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                      ImGuiWindowFlags_NoSavedSettings)) {
        // Comes after the painting, so what the menu changes shows in the grid on the next frame.
        step_menu_content(ui, state.step_menu,
                          StepMenuItems{ .shown = s.shown, .notes = s.list(), .grid = s.grid, .swing = state.swing,
                                         .bar_ids = s.bar_values, .host = host, .clip = s.clip_id });
        ImGui::EndPopup();
    }
}

} // namespace orvella::ui::drums

