// The lane's edits without a window: the lane table, the geometry, the
// value drags of the Velocity and Probability lanes (rebuilt from the
// press-time notes every frame and committed once), the value shapes, the
// MPE channel spreading and the controller stream edits.
#include "orvella/ui/piano_roll/lanes.hpp"

#include "orvella/core/midi_edits.hpp"
#include "orvella/core/numeric.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/ui/piano_roll/canvas.hpp"
#include "orvella/ui/piano_roll/transform.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace orvella::ui {

namespace {

using editors::Vec2;

// Kind and number together identify a lane. The name is the untranslated text, looked up at each
// use so that the table can stay constexpr.
struct LaneRow {
    LaneKind kind;
    std::uint16_t number;
    std::string_view name;
};

// note_lane_table returns the lanes in this order. Numbers 128 and 129 lie past the 0 to 127 range
// of MIDI controllers and stand for pitch and pressure. Number 74 occurs under two kinds, so a
// number alone does not tell which lane is meant.
constexpr std::array<LaneRow, 14> k_lane_rows{ {
    { LaneKind::Velocity, 0, "Velocity" },
    { LaneKind::Probability, 0, "Probability" },
    { LaneKind::NoteExpression, 128, "Note pitch (MPE)" },
    { LaneKind::NoteExpression, 129, "Note pressure (MPE)" },
    { LaneKind::NoteExpression, 74, "Note timbre (MPE)" },
    { LaneKind::Controller, 1, "Modulation (CC 1)" },
    { LaneKind::Controller, 2, "Breath (CC 2)" },
    { LaneKind::Controller, 7, "Volume (CC 7)" },
    { LaneKind::Controller, 10, "Pan (CC 10)" },
    { LaneKind::Controller, 11, "Expression (CC 11)" },
    { LaneKind::Controller, 64, "Sustain (CC 64)" },
    { LaneKind::Controller, 74, "Slide (CC 74)" },
    { LaneKind::Controller, 128, "Pitch bend" },
    { LaneKind::Controller, 129, "Channel pressure" },
} };

// For the other kinds the number carries no meaning, and note_lane_name matches them by kind
// alone.
bool has_number(LaneKind kind) noexcept { return kind == LaneKind::Controller || kind == LaneKind::NoteExpression; }

/** The largest value of the note lanes: velocity bytes or percent. */
int lane_maximum(LaneKind kind) noexcept { return kind == LaneKind::Probability ? 100 : 127; }

// Every kind but Probability reads the velocity. lane_maximum and set_lane_value split the kinds
// the same way, and the three must agree or values would be scaled against the wrong maximum.
std::uint8_t lane_value(LaneKind kind, const Note& n) noexcept {
    return kind == LaneKind::Probability ? n.probability : n.velocity;
}

void set_lane_value(LaneKind kind, Note& n, std::uint8_t v) noexcept {
    (kind == LaneKind::Probability ? n.probability : n.velocity) = v;
}

/** A fraction of the maximum as a stored byte, never 0. */
std::uint8_t stored_value(double t, int m) noexcept {
    // With m = 127, t = 0.5 gives 63.5, which rounds to 64. With t = 0 the result would be 0 and
    // the second clamp lifts it to 1, so dragging to the very bottom leaves the smallest value.
    const long v = std::lround(std::clamp(t, 0.0, 1.0) * m);
    return static_cast<std::uint8_t>(std::clamp<long>(v, 1, m));
}

// A linear search, run once per note by some callers, so the cost grows with notes times selected
// notes.
bool is_selected(const PianoRollView& view, std::size_t i) {
    return std::find(view.selection.begin(), view.selection.end(), i) != view.selection.end();
}

/** The 32-bit xorshift of the random shapes, seeded from the note count. */
struct Xorshift {
    std::uint32_t x;
    explicit Xorshift(std::size_t notes, std::uint32_t constant) noexcept
        : x(static_cast<std::uint32_t>(notes) + constant) {
        // Zero is the one state xorshift can't leave: each shift and xor would give zero again.
        if (x == 0)
            x = 1;
    }
    // The state is never 0, so the result is above 0 and at most 1, with 1 itself possible. The
    // same note count gives the same sequence, which makes a random shape repeatable.
    double next() noexcept {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return static_cast<double>(x) / 4294967295.0;
    }
};

// Channels are not compared, so points of two channels at the same time and controller count as
// equal and keep the order they already had under the stable sort and merge.
bool point_before(const ControlPoint& a, const ControlPoint& b) noexcept {
    return a.time != b.time ? a.time < b.time : a.controller < b.controller;
}

/** Removes the stream's points whose time lies in [lo, hi]; the points
    are sorted by time, so they lie in one run. */
void erase_stream_between(std::vector<ControlPoint>& points, std::uint16_t number, std::uint8_t channel,
                          std::uint64_t lo, std::uint64_t hi) {
    // Both binary searches need the points in time order; on an unsorted list they could miss
    // points in the range.
    const auto first = std::lower_bound(points.begin(), points.end(), lo,
                                        [](const ControlPoint& p, std::uint64_t t) { return p.time < t; });
    const auto last = std::upper_bound(first, points.end(), hi,
                                       [](std::uint64_t t, const ControlPoint& p) { return t < p.time; });
    const auto kept = std::remove_if(first, last, [&](const ControlPoint& p) {
        return p.controller == number && p.channel == channel;
    });
    // The erase stops at last, not at the end of the vector, because the points after the range
    // were never part of the removal.
    points.erase(kept, last);
}

} // namespace

std::vector<NoteLane> note_lane_table() {
    std::vector<NoteLane> rows;
    rows.reserve(k_lane_rows.size());
    for (const LaneRow& r : k_lane_rows)
        rows.push_back({ r.kind, r.number, std::string(editors::tr(r.name)) });
    return rows;
}

std::string note_lane_name(LaneKind kind, std::uint16_t number) {
    // Velocity and Probability match whatever number is passed; the other kinds need both parts to
    // match. A pair that isn't in the table gets the name Velocity.
    for (const LaneRow& r : k_lane_rows)
        if (r.kind == kind && (!has_number(kind) || r.number == number))
            return std::string(editors::tr(r.name));
    return std::string(editors::tr("Velocity"));
}

float dragged_lane_height(float lane_height, float dy, float editor_height) noexcept {
    // A positive dy makes the lane lower, a negative one higher.
    const float wanted = std::max(k_lane_min_height, lane_height - dy);
    // The cap is 60 % of the editor but never below the minimum, so a very small editor still gets
    // a lane of the minimum height. An editor of 500 caps the lane at 300, so a lane of 280
    // dragged by -50 asks for 330 and gets 300.
    const float highest = std::max(0.6f * editor_height, k_lane_min_height);
    return std::isfinite(wanted) ? std::min(highest, wanted) : k_lane_min_height;
}

float LaneFrame::x_of(std::uint64_t sample) const noexcept {
    // The difference is taken in double, as a float can't hold large sample positions exactly and
    // the values would jitter far into a project. Sample 96000 with a scroll of 48000 and 100
    // samples per pixel lands 480 right of the grid's edge.
    return grid_left + static_cast<float>((static_cast<double>(sample) - scroll_x) / samples_per_pixel);
}

std::uint64_t LaneFrame::time_at(float x) const noexcept {
    const double t = static_cast<double>(x - grid_left) * samples_per_pixel + scroll_x;
    // Converting a negative, NaN or too large double to an unsigned integer is undefined, so the
    // first two become 0 and the cap of 9.0e18 stays inside 64 bits.
    return std::isfinite(t) && t > 0.0 ? static_cast<std::uint64_t>(std::min(t, 9.0e18)) : 0;
}

float LaneFrame::y_of(double v, double m) const noexcept {
    // Values grow upwards: 0 sits on the band's bottom edge and m on its top edge. Values outside
    // that range stick to the edges, and a maximum of 0 puts everything at the bottom.
    const double f = m > 0.0 ? std::clamp(v / m, 0.0, 1.0) : 0.0;
    return band.max.y - static_cast<float>(f * static_cast<double>(band.height()));
}

double LaneFrame::fraction_at(float y) const noexcept {
    const float h = band.height();
    // Written as a negation so that a NaN height is caught along with zero and negative ones.
    if (!(h > 0.0f))
        return 0.0;
    return std::clamp(static_cast<double>((band.max.y - y) / h), 0.0, 1.0);
}

LaneFrame lane_frame(const PianoRollView& view, editors::Rect lane) noexcept {
    LaneFrame f;
    f.lane = lane;
    // The margin leaves room around the lowest and highest values. A pointer in the margin still
    // counts, as fraction_at clamps it to 0 or 1.
    f.band = { { lane.min.x, lane.min.y + k_lane_band_margin }, { lane.max.x, lane.max.y - k_lane_band_margin } };
    f.grid_left = lane.min.x;
    f.scroll_x = view.canvas.scroll_x;
    f.samples_per_pixel = view.canvas.samples_per_pixel;
    return f;
}

// --- Velocity and Probability ------------------------------------------------

std::optional<std::size_t> hit_test_lane_value(const PianoRollView& view, std::span<const Note> notes,
                                               const LaneFrame& frame, Vec2 p) noexcept {
    const LaneKind kind = view.canvas.lane_kind;
    const int m = lane_maximum(kind);
    std::optional<std::size_t> first;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const float x = frame.x_of(notes[i].start);
        const float y = frame.y_of(lane_value(kind, notes[i]), m);
        if (!(std::abs(x - p.x) < 6.0f && std::abs(y - p.y) < 12.0f))
            continue;
        // Notes of a chord share an x and often a value, so several can lie under the pointer. A
        // selected one wins at once, which lets a drag move the whole selection; otherwise the
        // lowest index is taken.
        if (is_selected(view, i))
            return i;
        if (!first)
            first = i;
    }
    return first;
}

void start_lane_gesture(PianoRollView& view, const NoteEditContext& context, const LaneFrame& frame, Vec2 p,
                        bool shift) {
    const std::optional<std::size_t> hit = hit_test_lane_value(view, context.notes, frame, p);
    NoteGesture g;
    // Only a plain press on a value drags it. A press beside the values, or any press with shift,
    // draws across the lane.
    g.kind = hit && !shift ? NoteGestureKind::LaneDrag : NoteGestureKind::LaneDraw;
    g.line_mode = shift;
    g.anchor_index = hit;
    g.snapshot = context.notes;
    // The owners travel with the notes because the commit at the end needs both lists, index for
    // index.
    g.owners_snapshot = context.clip_indexes;
    g.press = p;
    g.last = p;
    view.canvas.gesture = std::move(g);
    // A result left from an earlier gesture would otherwise become the starting point of a
    // freehand stroke.
    view.canvas.gesture_result.reset();
}

void update_lane_gesture(PianoRollView& view, const LaneFrame& frame, Vec2 p) {
    PianoRollCanvasState& c = view.canvas;
    if (!c.gesture || !is_lane_gesture(c.gesture->kind))
        return;
    NoteGesture& g = *c.gesture;
    const LaneKind kind = c.lane_kind;
    const int m = lane_maximum(kind);
    const bool only_selected = !view.selection.empty();
    // With a selection, drawing touches the selected notes only; without one it touches every note
    // it crosses.
    const auto takes = [&](std::size_t i) { return !only_selected || is_selected(view, i); };
    std::vector<Note> work;
    if (g.kind == NoteGestureKind::LaneDrag) {
        work = g.snapshot;
        // A missing anchor becomes an index past the end, which fails the tests below, so no note
        // moves.
        const std::size_t anchor = g.anchor_index.value_or(work.size());
        // The distance from the anchor's value at the press to the pointer, as a fraction. It is
        // applied to the press-time values, so nothing accumulates. With the anchor at velocity 64
        // and the pointer at 0.75, a note at 20 becomes 51 and one at 100 stops at 127; moving
        // back brings both to where they were.
        const double delta =
            anchor < work.size() ? frame.fraction_at(p.y) - lane_value(kind, work[anchor]) / static_cast<double>(m) : 0.0;
        const auto move = [&](std::size_t i) {
            set_lane_value(kind, work[i], stored_value(lane_value(kind, work[i]) / static_cast<double>(m) + delta, m));
        };
        // Dragging a selected note moves the selection along with it. Dragging an unselected one
        // moves that note alone, even while others are selected.
        if (anchor < work.size() && only_selected && is_selected(view, anchor)) {
            for (const std::size_t i : view.selection)
                if (i < work.size())
                    move(i);
        } else if (anchor < work.size()) {
            move(anchor);
        }
    } else {
        // A line from the press, or freehand from the last frame's point so
        // that a fast stroke reaches every note in between.
        const bool line = g.line_mode;
        // A freehand stroke builds on what it has drawn so far. A line starts again from the
        // press-time notes each frame, so that notes an earlier position of the line crossed get
        // their old values back.
        const bool from_result = !line && c.gesture_result && c.gesture_result->notes.size() == g.snapshot.size();
        work = from_result ? c.gesture_result->notes : g.snapshot;
        const Vec2 a = line ? g.press : g.last;
        // A freehand step may cover no width at all, when the pointer moves straight up or rests.
        // One unit on each side still catches the note under it.
        const float slack = line ? 0.0f : 1.0f;
        const float lo = std::min(a.x, p.x) - slack;
        const float hi = std::max(a.x, p.x) + slack;
        for (std::size_t i = 0; i < work.size(); ++i) {
            const float x = frame.x_of(work[i].start);
            if (!(x >= lo && x <= hi) || !takes(i))
                continue;
            // The share of the way from a to p at which the note lies. From x 100 to 110, a note
            // at 105 gets 0.5 and the height halfway. A step of half a unit or less keeps 1, the
            // pointer's own height, rather than dividing by almost nothing. Freehand clamps
            // because the slack admits notes just past the ends.
            float u = 1.0f;
            if (std::abs(p.x - a.x) > 0.5f)
                u = line ? (x - a.x) / (p.x - a.x) : std::clamp((x - a.x) / (p.x - a.x), 0.0f, 1.0f);
            set_lane_value(kind, work[i], stored_value(frame.fraction_at(a.y + u * (p.y - a.y)), m));
        }
        if (!line)
            g.last = p;
    }
    // The owners are copied, not moved, since the next frame needs them again.
    c.gesture_result = GestureNotes{ std::move(work), g.owners_snapshot };
}

void end_lane_gesture(PianoRollView& view) {
    PianoRollCanvasState& c = view.canvas;
    if (!c.gesture || !is_lane_gesture(c.gesture->kind))
        return;
    // Gesture and result are taken out of the view before anything is committed, so the lane is
    // idle again on every path from here.
    const NoteGesture g = *std::exchange(c.gesture, std::nullopt);
    std::optional<GestureNotes> result = std::exchange(c.gesture_result, std::nullopt);
    // A drag that ended where it began commits nothing.
    if (!result || result->notes == g.snapshot)
        return;
    commit_note_edit(view, note_lane_name(c.lane_kind, c.lane_number), std::move(result->notes),
                     std::move(result->clip_indexes));
}

void lane_value_click(PianoRollView& view, const NoteEditContext& context, const LaneFrame& frame, Vec2 p) {
    std::optional<std::size_t> note = hit_test_lane_value(view, context.notes, frame, p);
    // With no value close to the pointer, the first note starting within 4 of it sideways is taken
    // at any height, so a click above or below a value moves the value there.
    for (std::size_t i = 0; !note && i < context.notes.size(); ++i)
        if (std::abs(frame.x_of(context.notes[i].start) - p.x) < 4.0f)
            note = i;
    if (!note)
        return;
    const LaneKind kind = view.canvas.lane_kind;
    std::vector<Note> notes = context.notes;
    set_lane_value(kind, notes[*note], stored_value(frame.fraction_at(p.y), lane_maximum(kind)));
    commit_note_edit(view, note_lane_name(kind, view.canvas.lane_number), std::move(notes), context.clip_indexes);
}

// --- Value shapes ------------------------------------------------------------

std::span<const LaneShape> lane_shapes(LaneKind kind) noexcept {
    // Static, since the function returns a span and the arrays have to outlive the call.
    static constexpr std::array<LaneShape, 3> chances{ LaneShape::AlwaysPlay, LaneShape::HalfTheTime,
                                                       LaneShape::RandomChances };
    static constexpr std::array<LaneShape, 7> velocities{ LaneShape::Crescendo,   LaneShape::Decrescendo,
                                                          LaneShape::Compress,    LaneShape::Expand,
                                                          LaneShape::RandomizeSlightly, LaneShape::AccentBeats,
                                                          LaneShape::AllAt100 };
    // Every kind but Probability is offered the velocity shapes.
    if (kind == LaneKind::Probability)
        return chances;
    return velocities;
}

std::string_view lane_shape_label(LaneShape shape) noexcept {
    switch (shape) {
    case LaneShape::AlwaysPlay: return "Always play";
    case LaneShape::HalfTheTime: return "Half the time";
    case LaneShape::RandomChances: return "Random chances (50 to 100 %)";
    case LaneShape::Crescendo: return "Crescendo";
    case LaneShape::Decrescendo: return "Decrescendo";
    case LaneShape::Compress: return "Compress (closer together)";
    case LaneShape::Expand: return "Expand (further apart)";
    case LaneShape::RandomizeSlightly: return "Randomize slightly";
    case LaneShape::AccentBeats: return "Accent the beats";
    case LaneShape::AllAt100: return "All at 100";
    }
    // Reached only by a value outside the enumerators, since every case returns.
    return {};
}

void apply_lane_shape(LaneShape shape, std::vector<Note>& notes, std::span<const std::size_t> targets,
                      const TempoMap& tempo, std::uint32_t sample_rate) {
    // Targets past the end are skipped, so a selection with stale indexes does no harm to these
    // edits.
    const auto each = [&](auto&& edit) {
        for (const std::size_t t : targets)
            if (t < notes.size())
                edit(notes[t]);
    };
    // Rounds and clamps as a long before narrowing. A velocity of 3 lowered by 12 gives -9, which
    // a byte would turn into 247; here it becomes 1.
    const auto byte = [](double v, long lo, long hi) {
        return static_cast<std::uint8_t>(std::clamp<long>(std::lround(v), lo, hi));
    };
    switch (shape) {
    case LaneShape::AlwaysPlay: each([](Note& n) { n.probability = 100; }); break;
    case LaneShape::HalfTheTime: each([](Note& n) { n.probability = 50; }); break;
    case LaneShape::RandomChances: {
        // The constant differs from the one in RandomizeSlightly, so the two shapes start from
        // different states for the same number of notes.
        Xorshift random(notes.size(), 11);
        each([&](Note& n) {
            // This draw is thrown away but still advances the state. Removing it would change
            // which chance each note receives.
            random.next();
            n.probability = byte(50.0 + 50.0 * random.next(), 1, 100);
            n.velocity = std::clamp<std::uint8_t>(n.velocity, 1, 127);
        });
        break;
    }
    case LaneShape::Crescendo: shape_velocities(notes, targets, { VelocityShapeMode::Ramp, 40, 120, 1.0 }); break;
    case LaneShape::Decrescendo: shape_velocities(notes, targets, { VelocityShapeMode::Ramp, 120, 40, 1.0 }); break;
    case LaneShape::Compress: shape_velocities(notes, targets, { VelocityShapeMode::Contrast, 0, 0, 0.6 }); break;
    case LaneShape::Expand: shape_velocities(notes, targets, { VelocityShapeMode::Contrast, 0, 0, 1.5 }); break;
    case LaneShape::RandomizeSlightly: {
        Xorshift random(notes.size(), 3);
        // The random number is stretched to the range -1 to 1, so a velocity changes by at most
        // 12. A velocity of 100 with a draw of 0.75 becomes 106.
        each([&](Note& n) { n.velocity = byte(n.velocity + 12.0 * (2.0 * random.next() - 1.0), 1, 127); });
        break;
    }
    case LaneShape::AccentBeats:
        each([&](Note& n) {
            const double beat = tempo.sample_to_beat(n.start, sample_rate);
            // Measured to the nearest beat on either side, so a note played slightly early counts
            // too: 3.99 is on the beat and gets 115, 3.9 is not and gets 80.
            n.velocity = std::abs(beat - std::round(beat)) < 0.02 ? 115 : 80;
        });
        break;
    case LaneShape::AllAt100: shape_velocities(notes, targets, { VelocityShapeMode::Set, 100, 0, 1.0 }); break;
    }
}

void run_lane_shape(PianoRollView& view, const NoteEditContext& context, LaneShape shape) {
    std::vector<std::size_t> targets = view.selection;
    // Without a selection the shape applies to all notes, listed by index.
    if (targets.empty()) {
        targets.resize(context.notes.size());
        std::iota(targets.begin(), targets.end(), std::size_t{ 0 });
    }
    std::vector<Note> notes = context.notes;
    apply_lane_shape(shape, notes, targets, context.snapshot.tempo, context.snapshot.sample_rate);
    commit_note_edit(view, note_lane_name(view.canvas.lane_kind, view.canvas.lane_number), std::move(notes),
                     context.clip_indexes);
}

// --- MPE channels ------------------------------------------------------------

void spread_editor_notes_over_mpe_channels(PianoRollView& view, const NoteEditContext& context) {
    const std::vector<Note>& old = context.notes;
    // Only notes that have an owner take part; the smaller size keeps both lists in bounds if they
    // differ.
    const std::size_t count = std::min(old.size(), context.clip_indexes.size());
    std::size_t parts = 0;
    // The highest clip index plus one. Clips in between may own no notes and are skipped below.
    for (std::size_t i = 0; i < count; ++i)
        parts = std::max(parts, context.clip_indexes[i] + 1);
    std::vector<Note> notes;
    std::vector<std::size_t> owners;
    notes.reserve(count);
    owners.reserve(count);
    std::vector<std::size_t> moved_to(count, 0);
    // Each clip is spread by itself, so the notes of one open clip don't use up channels in
    // another. The result is grouped by clip, which changes the note indexes.
    for (std::size_t part = 0; part < parts; ++part) {
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < count; ++i)
            if (context.clip_indexes[i] == part)
                order.push_back(i);
        if (order.empty())
            continue;
        // By start, then from the lowest key up; notes equal in both keep their earlier order.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return old[a].start != old[b].start ? old[a].start < old[b].start : old[a].key < old[b].key;
        });
        std::vector<Note> spread;
        spread.reserve(order.size());
        for (const std::size_t i : order) {
            // The note's place in the final list: what earlier clips added plus its position in
            // this one. After 3 notes of an earlier clip, the second note here moves to 3 + 1 = 4.
            // This relies on the spreading below keeping the order and number of notes.
            moved_to[i] = notes.size() + spread.size();
            spread.push_back(old[i]);
        }
        spread_notes_over_mpe_channels(spread);
        notes.insert(notes.end(), spread.begin(), spread.end());
        owners.insert(owners.end(), spread.size(), part);
    }
    std::vector<std::size_t> selection;
    for (const std::size_t i : view.selection)
        if (i < count)
            selection.push_back(moved_to[i]);
    // The selection holds indexes, so it is translated to the regrouped list before that list is
    // committed; otherwise it would point at other notes.
    view.selection = std::move(selection);
    commit_note_edit(view, std::string(editors::tr("Spread notes over MPE channels")), std::move(notes),
                     std::move(owners));
}

bool offers_own_channels(const PianoRollView& view, const NoteEditContext& context) noexcept {
    if (view.canvas.lane_kind != LaneKind::NoteExpression || view.selection.size() != 1 ||
        view.selection.front() >= context.notes.size())
        return false;
    const std::uint8_t channel = context.notes[view.selection.front()].channel;
    // A note on channel 0 always gets the offer. On another channel it needs company: the count
    // includes the note itself, so 2 means that at least one more note shares the channel.
    if (channel == 0)
        return true;
    return std::count_if(context.notes.begin(), context.notes.end(),
                         [&](const Note& n) { return n.channel == channel; }) >= 2;
}

// --- Controller and expression lanes -------------------------------------------

std::optional<ControllerTarget> controller_target(const PianoRollView& view, const NoteEditContext& context) {
    if (context.clips.empty())
        return std::nullopt;
    const PianoRollCanvasState& c = view.canvas;
    ControllerTarget t;
    t.number = c.lane_number;
    // The early return for no clips also protects this line, where size() - 1 would wrap. An
    // active index past the end falls back to the last clip.
    t.part = std::min(context.active, context.clips.size() - 1);
    if (c.lane_kind == LaneKind::NoteExpression) {
        // A note expression belongs to a single note, so none or several selected give no target.
        if (view.selection.size() != 1 || view.selection.front() >= context.notes.size())
            return std::nullopt;
        const std::size_t i = view.selection.front();
        const Note& n = context.notes[i];
        // The note's own clip, which need not be the active one when the
        // selection reaches into another open clip.
        if (i < context.clip_indexes.size() && context.clip_indexes[i] < context.clips.size())
            t.part = context.clip_indexes[i];
        t.channel = n.channel;
        t.origin = context.clips[t.part].origin;
        // Controller points are timed from the clip's origin, so the note's start and end are too.
        // A note at 1000 of length 500 in a clip at 400 spans 600 to 1100. This must follow the
        // choice of the part, which decides the origin.
        t.span = std::pair{ saturating_sub(n.start, t.origin), saturating_sub(saturating_add(n.start, n.length), t.origin) };
    } else {
        std::optional<std::uint8_t> shared;
        bool mixed = false;
        for (const std::size_t i : view.selection) {
            if (i >= context.notes.size())
                continue;
            // Comparing with the previous note is enough, because mixed stays set once two
            // neighbours differ.
            if (shared && *shared != context.notes[i].channel)
                mixed = true;
            shared = context.notes[i].channel;
        }
        // Selected notes that agree on a channel choose it; a mixed selection or none at all falls
        // back to 0.
        t.channel = mixed ? 0 : shared.value_or(0);
        t.origin = context.clips[t.part].origin;
    }
    const Clip& clip = context.clips[t.part].clip;
    t.clip_id = clip.id;
    if (clip.controls)
        t.points = clip.controls->get();
    return t;
}

std::uint64_t controller_time_at(const ControllerTarget& target, const LaneFrame& frame, float x) noexcept {
    const std::uint64_t t = saturating_sub(frame.time_at(x), target.origin);
    // For a note expression the time is held inside its note. The inner max keeps the upper bound
    // from falling below the lower one, which std::clamp does not allow.
    return target.span ? std::clamp(t, target.span->first, std::max(target.span->first, target.span->second)) : t;
}

void draw_controller_stroke(std::vector<ControlPoint>& points, std::uint16_t number, std::uint8_t channel,
                            std::uint64_t from, std::uint64_t to, float value) {
    erase_stream_between(points, number, channel, std::min(from, to), std::max(from, to));
    const ControlPoint p{ .time = to, .controller = number, .value = value, .channel = channel };
    // Inserting at the sorted place keeps the time order that the binary searches in
    // erase_stream_between depend on.
    points.insert(std::upper_bound(points.begin(), points.end(), p, point_before), p);
}

void draw_controller_ramp(std::vector<ControlPoint>& points, std::uint16_t number, std::uint8_t channel,
                          std::uint64_t t0, std::uint64_t t1, float a, float b, std::uint64_t step) {
    const std::uint64_t lo = std::min(t0, t1);
    const std::uint64_t hi = std::max(t0, t1);
    // With a step of 0 the loop below would never advance or end.
    step = std::max<std::uint64_t>(step, 1);
    erase_stream_between(points, number, channel, lo, hi);
    // Marks where the old points end and the ramp begins, for the merge at the end.
    const std::size_t kept = points.size();
    for (std::uint64_t t = lo;; t += step) {
        // Measured from t0 even when the ramp runs leftwards, so a stays at the t0 end: with t0 =
        // 1000 and t1 = 0, time 250 gives 0.75. Equal times give a single point with the value b
        // and avoid a division by zero.
        const double f = t1 == t0 ? 1.0
                                  : (static_cast<double>(t) - static_cast<double>(t0)) /
                                        (static_cast<double>(t1) - static_cast<double>(t0));
        const auto v = static_cast<float>(static_cast<double>(a) + f * (static_cast<double>(b) - static_cast<double>(a)));
        points.push_back({ .time = t, .controller = number, .value = v, .channel = channel });
        // Tested before the step is added, so t can't pass hi or overflow near the top of the
        // range. From 0 to 8 in steps of 4 it writes 0, 4 and 8.
        if (hi - t < step)
            break;
    }
    // Both halves are already sorted, as the ramp has one controller and rising times, so merging
    // them restores the order of the whole list.
    std::inplace_merge(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(kept), points.end(), point_before);
}

void start_controller_drag(PianoRollView& view, const ControllerTarget& target, const LaneFrame& frame, Vec2 p,
                           bool shift) {
    PianoRollCanvasState& c = view.canvas;
    // A preview that is still open is carried on; otherwise one starts from all the clip's points,
    // other controllers and channels included. It is sorted once here, and the drawing functions
    // keep it that way.
    if (!c.controller_preview) {
        ControllerPreview preview{ { target.points.begin(), target.points.end() }, 0 };
        std::stable_sort(preview.points.begin(), preview.points.end(), point_before);
        c.controller_preview = std::move(preview);
    }
    c.controller_preview->last_time = controller_time_at(target, frame, p.x);
    // The note snapshot stays empty: the preview holds the working copy of this drag, and the
    // anchor isn't used.
    NoteGesture g;
    g.kind = NoteGestureKind::LaneDraw;
    g.line_mode = shift;
    g.press = p;
    g.last = p;
    c.gesture = std::move(g);
}

void update_controller_drag(PianoRollView& view, const NoteEditContext& context, const ControllerTarget& target,
                            const LaneFrame& frame, Vec2 p) {
    PianoRollCanvasState& c = view.canvas;
    if (!c.controller_preview || !c.gesture || c.gesture->kind != NoteGestureKind::LaneDraw)
        return;
    std::vector<ControlPoint>& points = c.controller_preview->points;
    const std::uint64_t t1 = controller_time_at(target, frame, p.x);
    // Controller values are kept as fractions from 0 to 1, unlike the stored bytes of the note
    // lanes.
    const auto v1 = static_cast<float>(frame.fraction_at(p.y));
    if (c.gesture->line_mode) {
        // The working copy keeps what a longer ramp of this drag wrote.
        const Vec2 p0 = c.gesture->press;
        const std::uint64_t t0 = controller_time_at(target, frame, p0.x);
        const Project& project = context.snapshot;
        // The left end of the ramp in project time. controller_time_at counts from the clip's
        // origin, so the origin is added back before the grid is looked up at that place.
        const std::uint64_t at = saturating_add(target.origin, controller_time_at(target, frame, std::min(p0.x, p.x)));
        const std::uint64_t step =
            std::max<std::uint64_t>(1, grid_step_length(view.grid_division, project.tempo, project.sample_rate, at) / 2);
        draw_controller_ramp(points, target.number, target.channel, t0, t1,
                             static_cast<float>(frame.fraction_at(p0.y)), v1, step);
    } else {
        draw_controller_stroke(points, target.number, target.channel, c.controller_preview->last_time, t1, v1);
        c.controller_preview->last_time = t1;
        c.gesture->last = p;
    }
}

void end_controller_drag(PianoRollView& view, const ControllerTarget& target) {
    PianoRollCanvasState& c = view.canvas;
    // Both parts of the drag are cleared before the document is checked, so a drag never outlives
    // its release.
    c.gesture.reset();
    std::optional<ControllerPreview> preview = std::exchange(c.controller_preview, std::nullopt);
    if (!preview || !view.document)
        return;
    // The whole drag becomes one history edit. It replaces all of the clip's points, which is why
    // the preview had to start with the other streams in it.
    view.document->history.edit(std::string(editors::tr("Draw controller")), std::nullopt, [&](Project& p) {
        p.set_clip_controls(target.clip_id, std::move(preview->points));
    });
}

void add_controller_point(PianoRollView& view, const NoteEditContext& context, const ControllerTarget& target,
                          const LaneFrame& frame, Vec2 p) {
    if (!view.document)
        return;
    const Project& project = context.snapshot;
    std::uint64_t t = frame.time_at(p.x);
    // Snapping happens in project time, before the origin is taken off. Afterwards, a clip that
    // starts off the grid would have its points snapped to the wrong places.
    if (view.snap)
        t = project.tempo.snap(t, grid_snap(view.grid_division), project.sample_rate);
    t = saturating_sub(t, target.origin);
    // Clamped after snapping, because the nearest grid line may lie outside the note. A point can
    // therefore end up on the note's edge instead of on the grid.
    if (target.span)
        t = std::clamp(t, target.span->first, std::max(target.span->first, target.span->second));
    std::vector<ControlPoint> points(target.points.begin(), target.points.end());
    // A point of the same stream at exactly this time is replaced, so adding twice at one place
    // leaves a single point.
    std::erase_if(points, [&](const ControlPoint& q) {
        return q.time == t && q.controller == target.number && q.channel == target.channel;
    });
    points.push_back({ .time = t, .controller = target.number, .value = static_cast<float>(frame.fraction_at(p.y)),
                       .channel = target.channel });
    view.document->history.edit(std::string(editors::tr("Add controller point")), std::nullopt,
                                [&](Project& pr) { pr.set_clip_controls(target.clip_id, std::move(points)); });
}

bool delete_controller_point(PianoRollView& view, const ControllerTarget& target, const LaneFrame& frame, Vec2 p) {
    if (!view.document)
        return false;
    // Nearness is judged on screen, so point times get the origin added back first. The first
    // match in list order is taken, even if a later one lies closer.
    const auto near = std::find_if(target.points.begin(), target.points.end(), [&](const ControlPoint& q) {
        return q.controller == target.number && q.channel == target.channel &&
               std::abs(frame.x_of(saturating_add(target.origin, q.time)) - p.x) < 6.0f &&
               std::abs(frame.y_of(q.value, 1.0) - p.y) < 8.0f;
    });
    if (near == target.points.end())
        return false;
    std::vector<ControlPoint> points(target.points.begin(), target.points.end());
    // The copy has the same order as the target's points, so the offset found there is valid in
    // it.
    points.erase(points.begin() + (near - target.points.begin()));
    view.document->history.edit(std::string(editors::tr("Delete controller point")), std::nullopt,
                                [&](Project& pr) { pr.set_clip_controls(target.clip_id, std::move(points)); });
    return true;
}

} // namespace orvella::ui
