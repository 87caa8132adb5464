// The note editor's sense of musical time (grid steps, beat lines, the
// ruler, the playhead) and the key rows behind the notes.
#include "piano_roll/canvas_paint.hpp"

#include "orvella/editors/text/translation.hpp"
#include "timeline/draw/ruler.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace orvella::ui {

namespace {

// Beats (quarter notes) between two lines of each grid division, and where
// its snapping goes: 0 for the bar lines.
constexpr std::array<double, 9> k_line_beats{ 1.0, 1.0, 1.0, 0.5, 0.25, 0.125, 2.0 / 3.0, 1.0 / 3.0, 1.0 / 6.0 };
// Shares its indexes with k_line_beats and k_names, so a new division needs an entry in all three.
// A bar's length depends on the time signature, so entry 0 is not used as a length:
// grid_step_length and grid_snap handle division 0 before reading this table.
constexpr std::array<double, 9> k_snap_beats{ 0.0, 2.0, 1.0, 0.5, 0.25, 0.125, 2.0 / 3.0, 1.0 / 3.0, 1.0 / 6.0 };
constexpr std::array<std::string_view, 9> k_names{ "1 bar", "1/2", "1/4", "1/8", "1/16", "1/32",
                                                   "1/4 T", "1/8 T", "1/16 T" };

// Clamps a division past the tables to the last entry, so grid 200 reads index 8, "1/16 T".
std::size_t division(std::uint8_t grid) noexcept { return std::min<std::size_t>(grid, k_line_beats.size() - 1); }

// The grid and ruler loops are capped: they bound a zoomed-out frame.
constexpr int k_max_grid_lines = 5999;
constexpr int k_max_ruler_beats = 4000;

// A bar's length in quarter notes under the signature at this beat: 6/8 gives 6 * 4 / 8 = 3. A
// zero denominator counts as 1 to avoid dividing by zero.
double bar_beats(const TempoMap& tempo, double beat) {
    const TimeSignature s = tempo.signature_at(beat);
    return static_cast<double>(s.numerator) * 4.0 / static_cast<double>(std::max<std::uint32_t>(s.denominator, 1));
}

// A screen position left of the project's start maps to a negative sample, which becomes 0 because
// the tempo map takes unsigned samples.
std::uint64_t sample_of(double s) noexcept {
    return s <= 0.0 ? 0 : s >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(std::llround(s));
}

} // namespace

// Measures the step through the tempo map at the given position, so the same division gives
// different lengths under different tempos. At a steady 120 BPM and 48000 Hz, 1/8 is 0.5 beats, or
// 12000 samples.
std::uint64_t grid_step_length(std::uint8_t grid, const TempoMap& tempo, std::uint32_t sample_rate,
                               std::uint64_t position) noexcept {
    if (sample_rate == 0)
        return 16;
    const double b = tempo.sample_to_beat(position, sample_rate);
    const double step = grid == 0 ? bar_beats(tempo, b) : k_snap_beats[division(grid)];
    const std::uint64_t from = tempo.beat_to_sample(sample_rate, b);
    const std::uint64_t to = tempo.beat_to_sample(sample_rate, b + step);
    // The comparison keeps the unsigned subtraction from wrapping, and the floor of 16 samples
    // means a caller never gets a zero step.
    return std::max<std::uint64_t>(to > from ? to - from : 0, 16);
}

SnapGrid grid_snap(std::uint8_t grid) noexcept {
    return grid == 0 ? SnapGrid::bar() : SnapGrid::every(k_snap_beats[division(grid)]);
}

// Doubles the division's spacing until lines are at least 7 pixels apart. With 1/16 at 10 pixels a
// beat, 0.25 gives 2.5 pixels, 0.5 gives 5 and 1.0 gives 10, so the step is one beat.
double grid_line_step(std::uint8_t grid, double pixels_per_beat) noexcept {
    double step = k_line_beats[division(grid)];
    // The limit of 4 beats ends the loop even when a beat has no width. It is tested before
    // doubling, so a triplet step can pass it: 8/3 becomes 16/3.
    while (step * pixels_per_beat < 7.0 && step < 4.0)
        step *= 2.0;
    return step;
}

// Above 60 pixels for four quarter notes every bar gets its number. Below that, numbering counts
// from bar 1, so an interval of 4 labels bars 1, 5 and 9.
bool bar_numbered(std::uint32_t bar, float four_beats) noexcept {
    if (four_beats > 60.0f)
        return true;
    const std::uint32_t every = timeline::bar_step(four_beats, 60.0f);
    // Bar 0 is ruled out first, since bar - 1 would wrap around.
    return bar >= 1 && (bar - 1) % every == 0;
}

std::string grid_division_name(std::uint8_t grid) {
    const std::size_t d = division(grid);
    return std::string(d == 0 ? editors::tr(k_names[0]) : k_names[d]);
}

namespace piano_roll {

using editors::Rect;
using editors::Rgba;
using editors::Stroke;
using editors::Vec2;

namespace {

bool black_key(std::uint8_t key) noexcept {
    const int pc = key % 12;
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

// The beat at a screen x, through the tempo map.
double beat_at(const PaintFrame& f, float x) {
    return f.project.tempo.sample_to_beat(sample_of(f.map.sample_at(x)), f.project.sample_rate);
}

// Converts both ends of the beat to samples, so the width follows the tempo there. A beat of 24000
// samples at 240 samples per pixel is 100 pixels wide.
double pixels_per_beat_at(const PaintFrame& f, double beat) {
    const TempoMap& t = f.project.tempo;
    const double one = static_cast<double>(t.beat_to_sample(f.project.sample_rate, beat + 1.0)) -
                       static_cast<double>(t.beat_to_sample(f.project.sample_rate, beat));
    return one / f.map.samples_per_pixel;
}

float x_of_beat(const PaintFrame& f, double beat) {
    return f.map.x_of(static_cast<double>(f.project.tempo.beat_to_sample(f.project.sample_rate, beat)));
}

/** The whole beat at or before a rectangle's left edge, the beat at its
    right edge and the pixels of one beat at the left; none for no width. */
struct BeatSpan {
    double first = 0.0;
    double right = 0.0;
    double pixels_per_beat = 0.0;
};
// Starting on a whole beat lets callers reach later beats by adding whole numbers. That first beat
// may lie left of the rectangle, which callers must allow for.
std::optional<BeatSpan> beats_across(const PaintFrame& f, const Rect& r) {
    if (!(r.width() > 0.0f) || f.project.sample_rate == 0)
        return std::nullopt;
    const double first = std::floor(beat_at(f, r.min.x));
    return BeatSpan{ first, beat_at(f, r.max.x), pixels_per_beat_at(f, first) };
}

// Asks the tempo map rather than dividing by a bar length, so signature changes are followed.
// Beats within a bar count from 1.
bool bar_start(const TempoMap& tempo, double beat) {
    const MusicalPosition p = tempo.beat_to_position(beat);
    return p.beat == 1 && p.tick == 0;
}

// A project can keep its loop range while the loop is off. Callers read loop_range only after this
// returns true, as it also proves that the range is set.
bool loop_on(const Project& project) { return project.loop_range && !project.loop_off; }

} // namespace

void paint_key_rows(editors::Painter& painter, const PaintFrame& f, std::span<const std::uint8_t> rows,
                    const ScaleSetting& scale, bool folded) {
    const editors::Palette& p = f.palette;
    const Rect& grid = f.layout.grid;
    const Rgba white_row = editors::move_toward(p.well, p.surface, 0.95);
    const Rgba black_row = editors::move_toward(p.well, p.surface, 0.35);
    const Rgba c_line = editors::at_opacity(p.line, 1.0f);
    const Rgba fold_line = editors::at_opacity(p.line, 0.4f);
    // Row height is a divisor below, so zero, negative and NaN heights all leave here.
    if (!(f.map.row_height > 0.0f) || rows.empty())
        return;
    // Only the rows that meet the grid.
    const double first = std::floor((grid.min.y - f.map.top + f.map.scroll_y) / f.map.row_height);
    // A grid that begins above the first row starts at row 0. The cap keeps the conversion to an
    // integer in range; a start past the last row simply draws nothing.
    const std::size_t from = first > 0.0 ? static_cast<std::size_t>(std::min(first, 1e9)) : 0;
    for (std::size_t i = from; i < rows.size(); ++i) {
        const float top = f.map.row_top(i);
        if (top >= grid.max.y)
            break;
        const float bottom = top + f.map.row_height;
        const std::uint8_t key = rows[i];
        Rgba fill = black_key(key) ? black_row : white_row;
        if (scale.active) {
            // The root is compared by pitch class, so it is tinted in every octave, whichever
            // octave scale.root is given in. Other keys of the scale keep their plain fill, and
            // those outside it fade towards the background.
            if (key % 12 == scale.root % 12)
                fill = editors::move_toward(fill, p.accent, 0.12);
            else if (!key_in_scale(scale.scale, scale.root, key))
                fill = editors::move_toward(fill, p.well, 0.7);
        }
        painter.rect_filled({ { grid.min.x, top }, { grid.max.x, bottom } }, 0.0f, fill);
        // C rows keep the stronger line in both views. Folding can put two rows of the same fill
        // side by side, such as D and E, and the faint line separates them.
        if (key % 12 == 0)
            painter.line_segment({ grid.min.x, bottom }, { grid.max.x, bottom }, { 1.0f, c_line });
        else if (folded)
            painter.line_segment({ grid.min.x, bottom }, { grid.max.x, bottom }, { 1.0f, fold_line });
    }
}

void paint_beat_lines(editors::Painter& painter, const PaintFrame& f, std::uint8_t grid) {
    const Rect& r = f.layout.grid;
    const std::optional<BeatSpan> beats = beats_across(f, r);
    if (!beats)
        return;
    const TempoMap& tempo = f.project.tempo;
    const auto [first, right, pixels_per_beat] = *beats;
    const double step = grid_line_step(grid, pixels_per_beat);
    const Rgba bar = editors::at_opacity(f.palette.text, 0.3f);
    const Rgba beat = editors::at_opacity(f.palette.text, 0.13f);
    const Rgba between = editors::at_opacity(f.palette.text, 0.05f);
    for (int k = 0; k < k_max_grid_lines; ++k) {
        // Multiplying by k instead of adding the step each time keeps rounding errors from
        // building up across thousands of lines.
        const double b = first + step * k;
        if (b > right)
            break;
        const float x = x_of_beat(f, b);
        // Skips rather than stops, because the first beat is rounded down and may fall left of the
        // grid with visible lines after it.
        if (x < r.min.x || x > r.max.x)
            continue;
        // Triplet steps such as 1/3 have no exact binary value, so a whole beat is recognised
        // within a small tolerance. Only whole beats are then tested as bar starts.
        const bool whole = std::abs(b - std::round(b)) < 1e-9;
        const Rgba color = whole && bar_start(tempo, b) ? bar : whole ? beat : between;
        painter.line_segment({ x, r.min.y }, { x, r.max.y }, { 1.0f, color });
    }
}

// Darkens what no clip covers by sweeping left to right over the clips in start order. Clips at
// 100 to 200 and 150 to 300 in a grid from 0 to 400 leave 0 to 100 and 300 to 400 shaded. With no
// clips the whole grid is shaded.
void paint_clip_spans(editors::Painter& painter, const PaintFrame& f, std::span<const OpenMidiClip> clips) {
    const Rect& r = f.layout.grid;
    std::vector<const OpenMidiClip*> sorted;
    sorted.reserve(clips.size());
    for (const OpenMidiClip& c : clips)
        sorted.push_back(&c);
    // Sorts pointers, so the caller's clip order stays as it is. The sweep needs ascending starts,
    // or it would shade over a clip met later.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const OpenMidiClip* a, const OpenMidiClip* b) { return a->clip.start < b->clip.start; });
    const Rgba outside = Rgba::black_alpha(f.palette.dark ? 80 : 30);
    const auto shade = [&](float x0, float x1, Rgba color) {
        x0 = std::max(x0, r.min.x);
        x1 = std::min(x1, r.max.x);
        if (x1 > x0)
            painter.rect_filled({ { x0, r.min.y }, { x1, r.max.y } }, 0.0f, color);
    };
    float cursor = r.min.x;
    for (const OpenMidiClip* c : sorted) {
        const float start = f.map.x_of(static_cast<double>(c->clip.start));
        const float end = f.map.x_of(static_cast<double>(c->clip.end()));
        if (cursor < start)
            shade(cursor, start, outside);
        // Taking the maximum keeps a short clip inside a longer one from pulling the cursor back
        // and shading covered time.
        cursor = std::max(cursor, end);
    }
    shade(cursor, r.max.x, outside);
    // The colour tints tell several clips apart, so a lone clip gets none. Where clips overlap,
    // their tints add up.
    if (clips.size() > 1)
        for (const OpenMidiClip& c : clips)
            shade(f.map.x_of(static_cast<double>(c.clip.start)), f.map.x_of(static_cast<double>(c.clip.end())),
                  editors::at_opacity(c.color, 0.03f));
    if (loop_on(f.project))
        shade(f.map.x_of(static_cast<double>(f.project.loop_range->first)),
              f.map.x_of(static_cast<double>(f.project.loop_range->second)),
              editors::at_opacity(f.palette.accent, 0.035f));
}

// Paints the loop bar along the bottom edge and the active clip's bar along the top first, so
// ticks and numbers lie over them. Both bars are drawn even when no beats can be laid out.
void paint_ruler(editors::Painter& painter, const PaintFrame& f, std::optional<ClipSpan> active,
                 editors::Rgba active_color) {
    const Rect& r = f.layout.ruler;
    const editors::Palette& p = f.palette;
    painter.rect_filled(r, 0.0f, p.surface);
    editors::Painter inside = painter.with_clip_rect(r);
    if (loop_on(f.project)) {
        const float x0 = f.map.x_of(static_cast<double>(f.project.loop_range->first));
        const float x1 = f.map.x_of(static_cast<double>(f.project.loop_range->second));
        inside.rect_filled({ { x0, r.max.y - 5.0f }, { x1, r.max.y - 1.0f } }, 2.0f, editors::at_opacity(p.accent, 0.7f));
    }
    if (active) {
        const float x0 = f.map.x_of(static_cast<double>(active->start));
        // Saturating the sum keeps a very long clip's end from wrapping round to a point before
        // its start.
        const float x1 = f.map.x_of(static_cast<double>(saturating_add(active->start, active->length)));
        inside.rect_filled({ { x0, r.min.y + 1.0f }, { x1, r.min.y + 3.0f } }, 1.0f, active_color);
    }
    const std::optional<BeatSpan> beats = beats_across(f, r);
    if (!beats)
        return;
    const TempoMap& tempo = f.project.tempo;
    const auto [first, right, beat_width] = *beats;
    // Taken from the beat at the left edge and used for the whole ruler, so label density does not
    // change along it when the tempo does.
    const auto four_beats = static_cast<float>(4.0 * beat_width);
    const Rgba bar_tick = editors::at_opacity(p.text_weak, 0.9f);
    const Rgba beat_tick = editors::at_opacity(p.text_weak, 0.5f);
    const editors::FontId bar_font{ editors::proportional_family, 10.5f };
    const editors::FontId beat_font{ editors::proportional_family, 9.0f };
    for (int k = 0; k < k_max_ruler_beats; ++k) {
        const double b = first + k;
        if (b > right)
            break;
        // A tick left of the ruler is not skipped: the clip rectangle hides it, while its label,
        // drawn to the right, can still reach into view.
        const float x = x_of_beat(f, b);
        const MusicalPosition at = tempo.beat_to_position(b);
        const bool starts_bar = at.beat == 1 && at.tick == 0;
        const float length = starts_bar ? 9.0f : 4.0f;
        inside.line_segment({ x, r.max.y - length }, { x, r.max.y }, { 1.0f, starts_bar ? bar_tick : beat_tick });
        // A bar start whose number is left out gets no label at all. Other beats are labelled as
        // bar.beat, such as 3.2, once a beat is wider than 70 pixels.
        if (starts_bar && bar_numbered(at.bar, four_beats))
            inside.text({ x + 3.0f, r.min.y + 4.0f }, editors::left_top, std::to_string(at.bar), bar_font, p.text);
        else if (!starts_bar && beat_width > 70.0)
            inside.text({ x + 2.0f, r.min.y + 6.0f }, editors::left_top,
                        std::to_string(at.bar) + "." + std::to_string(at.beat), beat_font, p.text_weak);
    }
}

// Visibility is judged against the grid, but the line runs from the ruler's top to the bottom of
// the whole space, crossing everything between. It must be painted after those parts to stay on
// top.
void paint_playhead(editors::Painter& painter, const PaintFrame& f, std::uint64_t playhead, bool playing) {
    const Rect& grid = f.layout.grid;
    const float x = f.map.x_of(static_cast<double>(playhead));
    if (x < grid.min.x || x > grid.max.x)
        return;
    const Rgba color = playing ? k_playing_playhead : editors::at_opacity(f.palette.text, 0.7f);
    const float top = f.layout.ruler.min.y;
    painter.line_segment({ x, top }, { x, f.layout.space.max.y }, { 1.0f, color });
    // A triangle pointing down, 10 pixels wide and 6 high, with its tip on the playhead's line.
    const std::array<Vec2, 3> head{ Vec2{ x - 5.0f, top }, Vec2{ x + 5.0f, top }, Vec2{ x, top + 6.0f } };
    painter.path(head, true, color, {});
}

} // namespace piano_roll
} // namespace orvella::ui
