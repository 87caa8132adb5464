// The lane under the note grid on a windowless document: the lane table
// and splitter, the velocity and chance values written by clicks and drags,
// the value shapes, the MPE channel spreading, the controller and
// expression streams, and the lane driven through the canvas by scripted
// pointer input.
#include "orvella/ui/piano_roll/lanes.hpp"

#include "orvella/ui/piano_roll/canvas.hpp"
#include "support/note_editor_fixture.hpp"
#include "support/menu_popups.hpp"
#include "support/timeline_pane.hpp"

#include <algorithm>
#include <cmath>

namespace orvella::ui {
namespace {

using editors::Vec2;

constexpr std::uint64_t k_beat = 24000; // 120 bpm at 48000 Hz
constexpr std::uint64_t k_bar = 4 * k_beat;

Note note(std::uint64_t start, std::uint8_t key, std::uint8_t velocity = 64, std::uint64_t length = 1000) {
    return Note{ .start = start, .length = length, .key = key, .velocity = velocity };
}

// A lane 1000 × 120 px at y 400: 100 samples a pixel from 0, the band from
// y 408 to 512 (104 px).
LaneFrame test_frame() {
    LaneFrame f;
    f.lane = { { 0, 400 }, { 1000, 520 } };
    f.band = { { 0, 408 }, { 1000, 512 } };
    f.grid_left = 0.0f;
    f.scroll_x = 0.0;
    f.samples_per_pixel = 100.0;
    return f;
}
float x_of(std::uint64_t t) { return static_cast<float>(t) / 100.0f; }
float y_of(double v, double m) { return 512.0f - static_cast<float>(104.0 * v / m); }

struct Lanes : test::NoteEditorFixture {
    LaneFrame frame = test_frame();

    /** A second clip on a track of its own, open after the first. */
    std::uint64_t add_clip(std::uint64_t start, NoteList notes) {
        std::uint64_t id = 0;
        doc->history.edit("Clip", std::nullopt, [&](Project& p) {
            id = *p.add_midi_clip(p.add_track("Bass"), start, 4 * k_bar, std::move(notes));
        });
        view.open_clips.push_back(id);
        return id;
    }
    std::vector<Note> notes(std::uint64_t id = 0) const {
        return doc->project().clip(id == 0 ? clip : id)->notes->get();
    }
    std::vector<ControlPoint> points(std::uint64_t id = 0) const {
        const Clip* c = doc->project().clip(id == 0 ? clip : id);
        return c->controls ? c->controls->get() : std::vector<ControlPoint>{};
    }
    std::vector<int> velocities() const {
        std::vector<int> v;
        for (const Note& n : notes())
            v.push_back(n.velocity);
        return v;
    }
    void lane(LaneKind kind, std::uint16_t number = 0) {
        view.canvas.lane_kind = kind;
        view.canvas.lane_number = number;
    }
    /** A whole lane drag of the note lanes: press, each point, release. */
    void drag(Vec2 from, std::initializer_list<Vec2> path, bool shift = false) {
        const NoteEditContext c = context();
        start_lane_gesture(view, c, frame, from, shift);
        for (const Vec2 p : path)
            update_lane_gesture(view, frame, p);
        end_lane_gesture(view);
    }
};

TEST_F(Lanes, TableNamesAndSplitter) {
    const std::vector<NoteLane> table = note_lane_table();
    const std::vector<std::string> names{ "Velocity",           "Probability",       "Note pitch (MPE)",
                                          "Note pressure (MPE)", "Note timbre (MPE)", "Modulation (CC 1)",
                                          "Breath (CC 2)",      "Volume (CC 7)",     "Pan (CC 10)",
                                          "Expression (CC 11)", "Sustain (CC 64)",   "Slide (CC 74)",
                                          "Pitch bend",         "Channel pressure" };
    ASSERT_EQ(table.size(), names.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].name, names[i]);
        EXPECT_EQ(note_lane_name(table[i].kind, table[i].number), names[i]);
    }
    EXPECT_EQ(table[4], (NoteLane{ LaneKind::NoteExpression, 74, "Note timbre (MPE)" }));
    EXPECT_EQ(table[11], (NoteLane{ LaneKind::Controller, 74, "Slide (CC 74)" }));
    EXPECT_EQ(note_lane_name(LaneKind::Controller, 5), "Velocity");
    EXPECT_EQ(note_lane_name(LaneKind::Probability, 77), "Probability");

    // An editor 566 px tall: the lane shows at most 169.8 px, the stored
    // height may grow to 339.6 px and never falls below 48.
    const float h = 566.0f;
    const editors::Rect space{ { 0, 34 }, { 1000, 600 } };
    const auto shown = [&](float stored) { return canvas_layout(space, stored).lane.height(); };
    float stored = dragged_lane_height(120.0f, -200.0f, h);
    EXPECT_FLOAT_EQ(stored, 320.0f);
    EXPECT_FLOAT_EQ(shown(stored), 0.3f * h);
    stored = dragged_lane_height(stored, -400.0f, h);
    EXPECT_FLOAT_EQ(stored, 0.6f * h);
    stored = dragged_lane_height(stored, 100.0f, h);
    EXPECT_FLOAT_EQ(shown(stored), 0.3f * h) << "still above 30 %: the lane stays";
    stored = dragged_lane_height(stored, 100.0f, h);
    EXPECT_FLOAT_EQ(shown(stored), stored);
    EXPECT_LT(stored, 0.3f * h);
    EXPECT_FLOAT_EQ(dragged_lane_height(stored, 900.0f, h), 48.0f);
}

TEST_F(Lanes, ClicksWriteOneToTheMaximumAndPickTheRightNote) {
    struct Case {
        LaneKind kind;
        float y;
        int expected;
    };
    const Case cases[] = {
        { LaneKind::Velocity, 520.0f, 1 },    // the lane's bottom: never 0
        { LaneKind::Probability, 520.0f, 1 },
        { LaneKind::Velocity, 402.0f, 127 },  // the margin above the band
        { LaneKind::Probability, 402.0f, 100 },
        { LaneKind::Velocity, y_of(0.5, 1.0), 64 },
    };
    for (const Case& k : cases) {
        Note n = note(k_beat, 60, 30);
        n.probability = 50;
        place({ n });
        lane(k.kind);
        lane_value_click(view, context(), frame, { x_of(k_beat), k.y });
        const Note now = notes().at(0);
        EXPECT_EQ(k.kind == LaneKind::Probability ? now.probability : now.velocity, k.expected) << k.y;
        EXPECT_EQ(newest(), k.kind == LaneKind::Probability ? "Probability" : "Velocity");
    }

    // Two heads at the same start, 8 px apart: the lower index, or the
    // selected one; heads out of reach: the lower index by the stem.
    place({ note(k_beat, 60, 100), note(k_beat, 64, 90) });
    const float between = (y_of(100, 127) + y_of(90, 127)) / 2.0f;
    lane_value_click(view, context(), frame, { x_of(k_beat), between });
    EXPECT_NE(notes().at(0).velocity, 100);
    EXPECT_EQ(notes().at(1).velocity, 90);
    place({ note(k_beat, 60, 100), note(k_beat, 64, 90) });
    view.selection = { 1 };
    lane_value_click(view, context(), frame, { x_of(k_beat), between });
    EXPECT_EQ(notes().at(0).velocity, 100);
    EXPECT_NE(notes().at(1).velocity, 90);
    place({ note(k_beat, 60, 100), note(k_beat, 64, 90) });
    lane_value_click(view, context(), frame, { x_of(k_beat) + 1.0f, 505.0f });
    EXPECT_EQ(velocities(), (std::vector<int>{ 9, 90 }));

    // Beside a lone stem, far from its head: 3 px edits it, 5 px nothing.
    place({ note(k_beat, 60, 100) });
    EXPECT_EQ(hit_test_lane_value(view, context().notes, frame, { x_of(k_beat) + 3.0f, 505.0f }), std::nullopt);
    lane_value_click(view, context(), frame, { x_of(k_beat) + 5.0f, 505.0f });
    EXPECT_EQ(steps(), 1u);
    lane_value_click(view, context(), frame, { x_of(k_beat) + 3.0f, 505.0f });
    EXPECT_EQ(steps(), 2u);
    EXPECT_EQ(notes().at(0).velocity, 9);
}

TEST_F(Lanes, DragsRecomputeFromThePressAndCommitOnce) {
    const NoteList four{ note(10000, 60), note(20000, 62), note(30000, 64), note(40000, 65) };

    // A Shift line over all four, then back over the first two: the other
    // two return to their press values.
    place(four);
    const NoteEditContext c = context();
    start_lane_gesture(view, c, frame, { 50.0f, 408.0f }, true);
    EXPECT_EQ(view.canvas.gesture->kind, NoteGestureKind::LaneDraw);
    EXPECT_TRUE(view.canvas.gesture->line_mode);
    update_lane_gesture(view, frame, { 450.0f, 512.0f });
    EXPECT_EQ(view.canvas.gesture_result->notes.at(0).velocity, 111);
    update_lane_gesture(view, frame, { 250.0f, 512.0f });
    std::vector<int> shown;
    for (const Note& n : view.canvas.gesture_result->notes)
        shown.push_back(n.velocity);
    EXPECT_EQ(shown, (std::vector<int>{ 95, 32, 64, 64 }));
    EXPECT_EQ(velocities(), (std::vector<int>{ 64, 64, 64, 64 })) << "the project waits for the release";
    end_lane_gesture(view);
    EXPECT_EQ(velocities(), (std::vector<int>{ 95, 32, 64, 64 }));
    EXPECT_EQ(steps(), 2u);
    EXPECT_EQ(newest(), "Velocity");
    EXPECT_FALSE(view.canvas.gesture);
    EXPECT_FALSE(view.canvas.gesture_result);

    // A vertical Shift line sets the note under it to the pointer's value.
    place(four);
    drag({ 200.0f, 408.0f }, { { 200.3f, 450.0f } }, true);
    EXPECT_EQ(velocities(), (std::vector<int>{ 64, 76, 64, 64 }));

    // A fast freehand stroke: two frames' points reach every note between.
    place(four);
    drag({ 50.0f, 450.0f }, { { 60.0f, 450.0f }, { 450.0f, 408.0f } });
    const std::vector<int> v = velocities();
    EXPECT_TRUE(std::all_of(v.begin(), v.end(), [](int x) { return x != 64; }));
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));

    // With a selection only the selected notes change.
    place(four);
    view.selection = { 1, 3 };
    drag({ 50.0f, 408.0f }, { { 450.0f, 408.0f } });
    EXPECT_EQ(velocities(), (std::vector<int>{ 64, 127, 64, 127 }));

    // Grabbing a selected head moves the whole selection by the same amount.
    place({ note(10000, 60, 64), note(20000, 62, 64), note(30000, 64, 100) });
    view.selection = { 1, 2 };
    drag({ 200.0f, y_of(64, 127) }, { { 200.0f, y_of(64, 127) - 104.0f * 20.0f / 127.0f } });
    EXPECT_EQ(velocities(), (std::vector<int>{ 64, 84, 120 }));

    // A drag that ends where it began records nothing; in the Probability
    // lane the label is its name.
    place(four);
    drag({ 100.0f, y_of(64, 127) }, { { 100.0f, 300.0f }, { 100.0f, y_of(64, 127) } });
    EXPECT_EQ(steps(), 1u);
    lane(LaneKind::Probability);
    drag({ 50.0f, 500.0f }, { { 450.0f, 500.0f } });
    EXPECT_EQ(newest(), "Probability");
    EXPECT_EQ(notes().at(2).probability, 12);
}

TEST_F(Lanes, ValueShapes) {
    const TempoMap& tempo = doc->project().tempo;
    const auto shaped = [&](LaneShape shape, std::vector<Note> ns, std::vector<std::size_t> targets = {}) {
        if (targets.empty())
            for (std::size_t i = 0; i < ns.size(); ++i)
                targets.push_back(i);
        apply_lane_shape(shape, ns, targets, tempo, 48000);
        std::vector<int> v;
        for (const Note& n : ns)
            v.push_back(shape == LaneShape::RandomChances ? n.probability : n.velocity);
        return v;
    };
    struct Case {
        LaneShape shape;
        std::vector<Note> notes;
        std::vector<int> expected;
    };
    const Case cases[] = {
        { LaneShape::Crescendo, { note(0, 60), note(k_beat, 60), note(2 * k_beat, 60) }, { 40, 80, 120 } },
        { LaneShape::Crescendo, { note(0, 60), note(0, 64), note(0, 67) }, { 40, 40, 40 } },
        { LaneShape::Decrescendo, { note(0, 60), note(2 * k_beat, 60) }, { 120, 40 } },
        { LaneShape::Compress, { note(0, 60, 40), note(0, 62, 120) }, { 56, 104 } },
        { LaneShape::Expand, { note(0, 60, 40), note(0, 62, 120) }, { 20, 127 } },
        { LaneShape::AccentBeats, { note(24000, 60), note(12000, 60), note(24240, 60) }, { 115, 80, 115 } },
        { LaneShape::AllAt100, { note(0, 60, 3), note(5, 62, 127) }, { 100, 100 } },
    };
    for (const Case& k : cases)
        EXPECT_EQ(shaped(k.shape, k.notes), k.expected) << lane_shape_label(k.shape);

    std::vector<Note> many;
    for (std::uint8_t i = 0; i < 40; ++i)
        many.push_back(note(i * 1000u, 60, static_cast<std::uint8_t>(i % 2 ? 120 : 10)));
    const std::vector<int> chances = shaped(LaneShape::RandomChances, many);
    EXPECT_TRUE(std::all_of(chances.begin(), chances.end(), [](int p) { return p >= 50 && p <= 100; }));
    EXPECT_NE(std::count(chances.begin(), chances.end(), chances.front()), 40) << "they differ";

    // Small random moves, the same ones again for the same note count; an
    // index past the notes is skipped.
    const std::vector<int> once = shaped(LaneShape::RandomizeSlightly, many, { 0, 1, 2, 3, 4, 99 });
    for (std::size_t i = 0; i < many.size(); ++i) {
        EXPECT_LE(std::abs(once[i] - many[i].velocity), 12) << i;
        EXPECT_GE(once[i], 1);
    }
    for (std::size_t i = 5; i < many.size(); ++i)
        EXPECT_EQ(once[i], many[i].velocity) << "not a target: " << i;
    std::vector<Note> middle(8, note(0, 60, 64));
    std::vector<Note> first = middle;
    apply_lane_shape(LaneShape::RandomizeSlightly, first, std::vector<std::size_t>{ 0, 1, 2, 3, 4, 5, 6, 7 }, tempo, 48000);
    std::vector<Note> second = first;
    apply_lane_shape(LaneShape::RandomizeSlightly, second, std::vector<std::size_t>{ 0, 1, 2, 3, 4, 5, 6, 7 }, tempo, 48000);
    for (std::size_t i = 0; i < middle.size(); ++i)
        EXPECT_EQ(second[i].velocity - first[i].velocity, first[i].velocity - middle[i].velocity) << i;

    // Through the menu's road: the selection, or every note of every open
    // clip; the undo label is the lane's name.
    place({ note(0, 60, 40), note(k_beat, 60, 40) });
    const std::uint64_t other = add_clip(0, { note(2 * k_beat, 60, 40) });
    run_lane_shape(view, context(), LaneShape::AllAt100);
    EXPECT_EQ(velocities(), (std::vector<int>{ 100, 100 }));
    EXPECT_EQ(notes(other).at(0).velocity, 100);
    EXPECT_EQ(newest(), "Velocity");
    lane(LaneKind::Probability);
    view.selection = { 1 };
    run_lane_shape(view, context(), LaneShape::HalfTheTime);
    EXPECT_EQ(notes().at(0).probability, 100);
    EXPECT_EQ(notes().at(1).probability, 50);
    EXPECT_EQ(newest(), "Probability");
    EXPECT_EQ(lane_shapes(LaneKind::Probability).size(), 3u);
    EXPECT_EQ(lane_shapes(LaneKind::Controller).size(), 7u);
}

TEST_F(Lanes, SpreadingOverMpeChannels) {
    const auto channels = [](const std::vector<Note>& ns) {
        std::vector<std::pair<int, int>> out; // key, channel byte
        for (const Note& n : ns)
            out.push_back({ n.key, n.channel });
        std::sort(out.begin(), out.end());
        return out;
    };
    // A chord given out of key order, one note on a chosen channel; the
    // selected note stays selected.
    NoteList chord{ note(0, 67, 64, 5000), note(0, 60, 64, 5000), note(0, 72, 64, 5000), note(0, 64, 64, 5000) };
    chord[2].channel = 9;
    place(chord);
    view.selection = { 2 };
    spread_editor_notes_over_mpe_channels(view, context());
    EXPECT_EQ(channels(notes()), (std::vector<std::pair<int, int>>{ { 60, 1 }, { 64, 2 }, { 67, 3 }, { 72, 4 } }));
    EXPECT_EQ(newest(), "Spread notes over MPE channels");
    EXPECT_EQ(steps(), 2u);
    ASSERT_EQ(view.selection.size(), 1u);
    EXPECT_EQ(context().notes.at(view.selection.front()).key, 72);

    // A melody whose notes only touch keeps channel 2 (byte 1) throughout.
    place({ note(0, 60, 64, 1000), note(1000, 62, 64, 1000), note(2000, 64, 64, 500) });
    spread_editor_notes_over_mpe_channels(view, context());
    for (const Note& n : notes())
        EXPECT_EQ(n.channel, 1);

    // Sixteen overlapping notes: the last shares the channel freed first.
    NoteList crowd;
    for (std::uint8_t i = 0; i < 16; ++i)
        crowd.push_back(note(i * 10u, static_cast<std::uint8_t>(40 + i), 64, i == 5 ? 5000 : 100000));
    place(crowd);
    spread_editor_notes_over_mpe_channels(view, context());
    const std::vector<Note> spread = notes();
    EXPECT_EQ(spread.at(15).channel, spread.at(5).channel);
    EXPECT_EQ(spread.at(5).channel, 6);

    // Each clip starts again at channel 2.
    place({ note(0, 60, 64, 5000), note(0, 64, 64, 5000) });
    const std::uint64_t other = add_clip(0, { note(100, 50, 64, 5000), note(100, 55, 64, 5000) });
    spread_editor_notes_over_mpe_channels(view, context());
    EXPECT_EQ(channels(notes()), (std::vector<std::pair<int, int>>{ { 60, 1 }, { 64, 2 } }));
    EXPECT_EQ(channels(notes(other)), (std::vector<std::pair<int, int>>{ { 50, 1 }, { 55, 2 } }));

    // "Own channels" is offered in an expression lane for one note on
    // channel 1 or on a channel it shares.
    place({ note(0, 60), note(0, 64), note(5000, 67) });
    const auto offers = [&](std::vector<std::size_t> selection) {
        view.selection = std::move(selection);
        return offers_own_channels(view, context());
    };
    lane(LaneKind::NoteExpression, 128);
    EXPECT_TRUE(offers({ 0 }));
    EXPECT_FALSE(offers({ 0, 1 }));
    EXPECT_FALSE(offers({ 7 }));
    spread_editor_notes_over_mpe_channels(view, context());
    EXPECT_FALSE(offers({ 1 })) << "channel 3 alone";
    EXPECT_TRUE(offers({ 2 })) << "channel 2, shared with the chord's lower note";
    lane(LaneKind::Controller, 128);
    EXPECT_FALSE(offers({ 2 }));
}

TEST_F(Lanes, ControllerStreams) {
    place({ note(k_beat, 60), note(2 * k_beat, 62), note(3 * k_beat, 64) });
    doc->history.edit("Notes", std::nullopt, [&](Project& p) {
        NoteList ns = p.clip(clip)->notes->get();
        ns[0].channel = 3;
        ns[1].channel = 5;
        ns[2].channel = 3;
        p.set_clip_notes(clip, ns);
    });
    lane(LaneKind::Controller, 1);
    const auto channel = [&](std::vector<std::size_t> selection) {
        view.selection = std::move(selection);
        return controller_target(view, context())->channel;
    };
    EXPECT_EQ(channel({}), 0);
    EXPECT_EQ(channel({ 0, 1 }), 0);
    EXPECT_EQ(channel({ 0, 2, 9 }), 3);
    view.selection.clear();

    // A click adds a point; a click at the same time replaces it.
    const NoteEditContext c = context();
    add_controller_point(view, c, *controller_target(view, c), frame, { 100.0f, y_of(0.25, 1.0) });
    add_controller_point(view, context(), *controller_target(view, context()), frame, { 100.0f, y_of(0.75, 1.0) });
    ASSERT_EQ(points().size(), 1u);
    EXPECT_EQ(points()[0], (ControlPoint{ .time = 10000, .controller = 1, .value = 0.75f, .channel = 0 }));
    EXPECT_EQ(newest(), "Add controller point");
    // Snapped to the grid when the view snaps.
    view.snap = true;
    add_controller_point(view, context(), *controller_target(view, context()), frame, { 250.0f, y_of(0.5, 1.0) });
    EXPECT_EQ(points().at(1).time, k_beat);
    view.snap = false;

    // A double-click within 6 × 8 px removes the point; farther it does not.
    EXPECT_FALSE(delete_controller_point(view, *controller_target(view, context()), frame,
                                         { 106.5f, y_of(0.75, 1.0) }));
    EXPECT_FALSE(delete_controller_point(view, *controller_target(view, context()), frame,
                                         { 100.0f, y_of(0.75, 1.0) + 8.5f }));
    EXPECT_TRUE(delete_controller_point(view, *controller_target(view, context()), frame,
                                        { 105.0f, y_of(0.75, 1.0) + 7.0f }));
    EXPECT_EQ(newest(), "Delete controller point");
    ASSERT_EQ(points().size(), 1u);
    EXPECT_EQ(points()[0].time, k_beat);

    // A Shift ramp over two 1/16 steps writes a point every half step;
    // dragging back keeps what the longer ramp wrote beyond the pointer.
    place({});
    lane(LaneKind::Controller, 7);
    view.grid_division = 4; // 1/16: 6000 samples
    const auto ramp = [&](std::initializer_list<Vec2> path) {
        const NoteEditContext ctx = context();
        const ControllerTarget target = *controller_target(view, ctx);
        start_controller_drag(view, target, frame, { 0.0f, y_of(0.0, 1.0) }, true);
        for (const Vec2 p : path)
            update_controller_drag(view, ctx, target, frame, p);
        end_controller_drag(view, target);
    };
    ramp({ { 120.0f, y_of(1.0, 1.0) } });
    std::vector<std::pair<std::uint64_t, float>> written;
    for (const ControlPoint& p : points())
        written.push_back({ p.time, p.value });
    EXPECT_EQ(written, (std::vector<std::pair<std::uint64_t, float>>{
                           { 0, 0.0f }, { 3000, 0.25f }, { 6000, 0.5f }, { 9000, 0.75f }, { 12000, 1.0f } }));
    EXPECT_EQ(newest(), "Draw controller");
    place({});
    lane(LaneKind::Controller, 7);
    view.grid_division = 4;
    ramp({ { 120.0f, y_of(1.0, 1.0) }, { 60.0f, y_of(1.0, 1.0) } });
    std::vector<std::uint64_t> times;
    for (const ControlPoint& p : points())
        times.push_back(p.time);
    EXPECT_EQ(times, (std::vector<std::uint64_t>{ 0, 3000, 6000, 9000, 12000 }));
    EXPECT_FLOAT_EQ(points().at(1).value, 0.5f);
    // No horizontal movement: one point with the pointer's value.
    place({});
    lane(LaneKind::Controller, 7);
    ramp({ { 0.0f, y_of(0.5, 1.0) } });
    ASSERT_EQ(points().size(), 1u);
    EXPECT_FLOAT_EQ(points()[0].value, 0.5f);

    // Freehand, back over its own path: the points it passes are replaced.
    std::vector<ControlPoint> stroke{ { .time = 500, .controller = 7, .value = 0.1f },
                                      { .time = 500, .controller = 1, .value = 0.1f } };
    draw_controller_stroke(stroke, 7, 0, 0, 1000, 0.2f);
    draw_controller_stroke(stroke, 7, 0, 1000, 2000, 0.3f);
    draw_controller_stroke(stroke, 7, 0, 2000, 800, 0.4f);
    ASSERT_EQ(stroke.size(), 2u);
    EXPECT_EQ(stroke[0].controller, 1) << "another controller stays";
    EXPECT_EQ(stroke[1], (ControlPoint{ .time = 800, .controller = 7, .value = 0.4f }));
}

TEST_F(Lanes, ExpressionLanesFollowTheSelectedNote) {
    place({ note(k_beat, 60, 64, k_beat), note(3 * k_beat, 62, 64, k_beat) });
    lane(LaneKind::NoteExpression, 128);
    EXPECT_FALSE(controller_target(view, context()));
    view.selection = { 0, 1 };
    EXPECT_FALSE(controller_target(view, context()));

    // Clicks before and after the note land on its start and its end.
    view.selection = { 1 };
    add_controller_point(view, context(), *controller_target(view, context()), frame, { 10.0f, y_of(0.5, 1.0) });
    add_controller_point(view, context(), *controller_target(view, context()), frame, { 990.0f, y_of(1.0, 1.0) });
    ASSERT_EQ(points().size(), 2u);
    EXPECT_EQ(points()[0].time, 3 * k_beat);
    EXPECT_EQ(points()[1].time, 4 * k_beat);
    EXPECT_EQ(points()[0].controller, 128);

    // A freehand stroke past both ends stays within the note.
    place({ note(k_beat, 60, 64, k_beat) });
    lane(LaneKind::NoteExpression, 74);
    view.selection = { 0 };
    const NoteEditContext c = context();
    const ControllerTarget target = *controller_target(view, c);
    start_controller_drag(view, target, frame, { 0.0f, 450.0f }, false);
    for (const float x : { 200.0f, 400.0f, 900.0f })
        update_controller_drag(view, c, target, frame, { x, 450.0f });
    end_controller_drag(view, target);
    ASSERT_FALSE(points().empty());
    for (const ControlPoint& p : points()) {
        EXPECT_GE(p.time, k_beat);
        EXPECT_LE(p.time, 2 * k_beat);
        EXPECT_EQ(p.controller, 74);
    }

    // A note of a second open clip, the first still active: its expression
    // goes into its own clip, in that clip's times.
    place({ note(0, 60, 64, k_beat) });
    const std::uint64_t other = add_clip(k_bar, { note(k_beat, 64, 64, k_beat) });
    lane(LaneKind::NoteExpression, 129);
    view.selection = { 1 };
    const NoteEditContext two = context();
    const ControllerTarget second = *controller_target(view, two);
    EXPECT_EQ(second.clip_id, other);
    add_controller_point(view, two, second, frame, { x_of(k_bar + k_beat + 1000), y_of(0.5, 1.0) });
    EXPECT_TRUE(points().empty());
    ASSERT_EQ(points(other).size(), 1u);
    EXPECT_EQ(points(other)[0].time, k_beat + 1000);
}

// Through the canvas: an editor of 1000 × 600 px puts the lane from y 480
// to 600, its band from 488 to 592, and the grid's left edge at x 74.
struct LanesCanvas : Lanes {
    editors::testing::Harness harness{ { 1000, 600 } };
    static constexpr float k_left = 74.0f;
    static constexpr float k_band_bottom = 592.0f;

    void frame() {
        harness.frame([&](editors::Ui& ui) { piano_roll_canvas(view, ui, { { 0, 0 }, { 1000, 600 } }, view.open_clips); });
    }
    editors::PaintRecording recorded() {
        return harness.record(
            [&](editors::Ui& ui) { piano_roll_canvas(view, ui, { { 0, 0 }, { 1000, 600 } }, view.open_clips); });
    }
    void move(Vec2 at) {
        timeline_test::push_move(harness.ui(), at);
        frame();
    }
    void button(Vec2 at, bool down) {
        timeline_test::push_button(harness.ui(), at, down);
        frame();
    }
    bool shows(const editors::PaintRecording& r, std::string_view text) {
        return editors::testing::text_shape(r, text) != nullptr;
    }
    /** The header's two scale labels, top first. */
    static std::vector<std::string> scale_labels(const editors::PaintRecording& r) {
        std::vector<std::string> out;
        for (const editors::Shape& s : r)
            if (s.kind == editors::Shape::Kind::Text && s.font.size == 9.0f && s.rect.max.x <= k_left &&
                s.rect.min.y >= 480.0f)
                out.push_back(s.text);
        return out;
    }
    /** The read-out beside the pointer at p. */
    static std::optional<std::string> readout(const editors::PaintRecording& r, Vec2 p) {
        for (const editors::Shape& s : r)
            if (s.kind == editors::Shape::Kind::Text && std::abs(s.rect.min.x - (p.x + 8.0f)) < 0.5f &&
                std::abs(s.rect.max.y - (p.y - 8.0f)) < 0.5f)
                return s.text;
        return std::nullopt;
    }
    float lane_x(std::uint64_t t) const {
        return k_left + static_cast<float>((static_cast<double>(t) - view.canvas.scroll_x) / view.canvas.samples_per_pixel);
    }
};

TEST_F(LanesCanvas, HeaderReadOutsAndScaleLabels) {
    place({ note(k_beat, 60, 100, k_beat) });
    frame();
    const Vec2 bottom{ 500.0f, 591.8f }; // the harness window's padding clips the last 8 px
    move(bottom);
    editors::PaintRecording r = recorded();
    EXPECT_TRUE(shows(r, "Velocity \u23F7"));
    EXPECT_EQ(scale_labels(r), (std::vector<std::string>{ "127", "1" }));
    EXPECT_EQ(readout(r, bottom), "0");
    lane(LaneKind::Probability);
    r = recorded();
    EXPECT_EQ(scale_labels(r), (std::vector<std::string>{ "100%", "0%" }));
    EXPECT_EQ(readout(r, bottom), "0%");
    EXPECT_FALSE(shows(r, "Own channels"));

    // The pitch lane: "+" and "−", read-outs at centre, top and bottom; an
    // expression lane without its note only asks for one.
    lane(LaneKind::NoteExpression, 128);
    r = recorded();
    EXPECT_TRUE(shows(r, "Select a note to shape its own expression"));
    EXPECT_EQ(scale_labels(r), (std::vector<std::string>{ "+", "\u2212" }));
    EXPECT_EQ(readout(r, bottom), std::nullopt) << "no input";
    view.selection = { 0 };
    const struct {
        Vec2 at;
        std::string_view text;
    } readouts[] = { { { 500.0f, 540.0f }, "+0%" }, { { 500.0f, 488.0f }, "+100%" }, { { 500.0f, 591.9f }, "-100%" } };
    for (const auto& k : readouts) {
        move(k.at);
        r = recorded();
        EXPECT_EQ(readout(r, k.at), k.text);
    }
    EXPECT_TRUE(shows(r, "Own channels"));
    EXPECT_FALSE(shows(r, "Select a note to shape its own expression"));
    lane(LaneKind::Controller, 7);
    r = recorded();
    EXPECT_TRUE(shows(r, "Volume \u23F7")) << "the number left to the menu: the whole name is wider than the keys";
    EXPECT_EQ(scale_labels(r), (std::vector<std::string>{ "127", "0" }));
    EXPECT_EQ(readout(r, readouts[2].at), "0");
}

TEST_F(LanesCanvas, TheChooserListsTheFourteenLanesAndMarksTheCurrentOne) {
    place({ note(k_beat, 60) });
    lane(LaneKind::Controller, 74);
    frame();
    const Vec2 chooser{ 37.0f, 494.0f }; // the header's top row
    move(chooser);
    button(chooser, true);
    button(chooser, false);
    frame();
    const editors::PaintRecording r = recorded();
    ImGuiWindow* menu = test::open_popup(*harness.ui().context(), 0);
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> names;
    for (const NoteLane& row : note_lane_table())
        names.push_back(row.name);
    EXPECT_EQ(test::row_labels(r, *menu), names);
    std::vector<std::string> marked;
    const editors::Rgba fill = harness.ui().style().visuals.selection_fill;
    for (const editors::Shape* t : test::row_texts(r, *menu))
        if (std::any_of(r.begin(), r.end(), [&](const editors::Shape& s) {
                return s.kind == editors::Shape::Kind::Rect && s.fill == fill && s.rect.contains(t->rect.center());
            }))
            marked.push_back(t->text);
    EXPECT_EQ(marked, std::vector<std::string>{ "Slide (CC 74)" });

    // Choosing a row sets the lane and closes the menu.
    const auto rows = test::row_texts(r, *menu);
    const Vec2 at = rows.at(2)->rect.center();
    move(at);
    button(at, true);
    button(at, false);
    frame();
    EXPECT_EQ(view.canvas.lane_kind, LaneKind::NoteExpression);
    EXPECT_EQ(view.canvas.lane_number, 128);
    EXPECT_EQ(test::open_popup(*harness.ui().context(), 0), nullptr);
}

TEST_F(LanesCanvas, DraggingAHeadAndClickingAPoint) {
    place({ note(k_beat, 60, 64, k_beat), note(3 * k_beat, 64, 64, k_beat) });
    frame();
    const Vec2 head{ lane_x(k_beat), k_band_bottom - 104.0f * 64.0f / 127.0f };
    move(head);
    button(head, true);
    move({ head.x, head.y - 20.0f });
    move({ head.x, head.y - 40.0f });
    EXPECT_TRUE(view.canvas.gesture_result);
    EXPECT_EQ(notes().at(0).velocity, 64) << "untouched until the release";
    button({ head.x, head.y - 40.0f }, false);
    EXPECT_EQ(newest(), "Velocity");
    EXPECT_EQ(steps(), 2u);
    EXPECT_GT(notes().at(0).velocity, 100);
    EXPECT_EQ(notes().at(1).velocity, 64);
    EXPECT_FALSE(view.canvas.gesture);

    // A click in the Modulation lane adds one point and draws its curve.
    lane(LaneKind::Controller, 1);
    const Vec2 at{ lane_x(2 * k_beat), 540.0f };
    move(at);
    button(at, true);
    button(at, false);
    ASSERT_EQ(points().size(), 1u);
    EXPECT_EQ(newest(), "Add controller point");
    EXPECT_EQ(points()[0].controller, 1);
    const editors::PaintRecording r = recorded();
    const auto circles = editors::testing::shapes_of_kind(r, editors::Shape::Kind::Circle);
    EXPECT_TRUE(std::any_of(circles.begin(), circles.end(), [&](const editors::Shape* s) {
        return std::abs(s->rect.center().x - at.x) < 1.0f && std::abs(s->rect.center().y - at.y) < 1.0f;
    }));
}

} // namespace
} // namespace orvella::ui
