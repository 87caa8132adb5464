// The tape editor against the registry's descriptor: the decks' reels,
// painted controls and meter places, the cassette's size, and the editor's
// run-up, tape travel, meters and repaint pacing on a scripted clock.
#include <orvella/editors/effects/effect_editor.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "effects/tape/tape_decks.hpp"
#include "effects/tape/tape_editor.hpp"
#include "support/processor_fake.hpp"
#include "support/themed_harness.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

namespace orvella::editors {
namespace {

using testing::Harness;
using testing::ProcessorFake;
using testing::registry_access;
using testing::text_shape;
using testing::themed_harness;

// The deck area of most deck tests. Expected positions below are absolute coordinates within it,
// so changing its size or origin invalidates them.
constexpr Rect deck_rect{{0, 0}, {1000, 460}};

// The drive keys of the reels: closed four-point paths outlined in 1 px.
std::vector<float> key_angles(const PaintRecording& rec) {
    // Angle of each key's first edge, in painting order; the callers take the first as the left
    // reel and the second as the right. The angle comes from atan2 and wraps at ±π, so two
    // recordings can be subtracted only while the turn between them stays small and does not cross
    // that seam.
    std::vector<float> out;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Path && s.closed && s.points.size() == 4 && s.stroke.width == 1.0f &&
            s.stroke.color == Rgba::black_alpha(110)) {
            out.push_back(std::atan2(s.points[1].y - s.points[0].y, s.points[1].x - s.points[0].x));
        }
    }
    return out;
}

// Matches the whole text and keeps painting order. The pointers refer into the recording, so it
// must be a named object that outlives them; passing a temporary leaves them dangling.
std::vector<const Shape*> texts(const PaintRecording& rec, std::string_view text) {
    std::vector<const Shape*> out;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Text && s.text == text) {
            out.push_back(&s);
        }
    }
    return out;
}

// Calls the deck painters directly, without the editor around them. Travel is therefore a plain
// argument here, and no clock is involved.
struct TapeDecks : ::testing::Test {
    Harness h = themed_harness(true, {1400, 900});
    ProcessorFake params = registry_access("tape");
    DeckMeters meters;

    using Deck = DeckMeters (*)(Ui&, Rect, ParamAccess&, float);
    // Besides returning the painted shapes, this stores the places the deck reports for its
    // meters, replacing those of the previous recording.
    PaintRecording record(Deck deck, float travel, Rect rect = deck_rect) {
        return h.record([&](Ui& ui) { meters = deck(ui, rect, params, travel); });
    }
    // Input is queued first and handled by the frames that follow. Those frames paint in the
    // default area, so the position has to come from a recording made with that same area.
    void click(Deck deck, Vec2 at) {
        h.click(at);
        h.frames_until_idle([&](Ui& ui) { meters = deck(ui, deck_rect, params, 0.0f); });
    }
    // Last value written to the parameter by a widget edit that is flagged as changed. Empty when
    // there was none, which sets "not written" apart from a written 0.
    std::optional<float> last_write(std::string_view id) {
        std::optional<float> v;
        for (const auto& c : params.writes()) {
            if (c.op == "edit_widget" && c.param == id && c.changed) {
                v = c.value;
            }
        }
        return v;
    }
};

TEST_F(TapeDecks, TheFullerReelTurnsSlowerForTheSameTravel) {
    struct Case {
        Deck deck;
        float left_pack, right_pack;
    };
    // A reel turns by travel divided by the radius of its tape pack. On the multichannel deck 20
    // px of travel turns the left reel by 20 / 104.96 = 0.191 rad and the right by 20 / 64 =
    // 0.3125 rad.
    for (const Case& c : {Case{paint_multichannel_deck, 104.96f, 64.0f}, Case{paint_four_track_deck, 97.6f, 73.2f},
                          Case{paint_mastering_deck, 96.72f, 68.2f}}) {
        SCOPED_TRACE(c.left_pack);
        const auto at_rest = key_angles(record(c.deck, 0.0f));
        const auto turned = key_angles(record(c.deck, 20.0f));
        // Exactly two keys, one per reel, must match the filter; further shapes in the same style
        // would shift the indexes used below.
        ASSERT_EQ(at_rest.size(), 2u);
        ASSERT_EQ(turned.size(), 2u);
        const float left = turned[0] - at_rest[0];
        const float right = turned[1] - at_rest[1];
        EXPECT_NEAR(left, 20.0f / c.left_pack, 1e-4f);
        EXPECT_NEAR(right, 20.0f / c.right_pack, 1e-4f);
    }
    const auto at_rest = key_angles(record(paint_multichannel_deck, 0.0f));
    const auto turned = key_angles(record(paint_multichannel_deck, 20.0f));
    // The travel cancels out of the ratio and leaves the inverse ratio of the radii, 1.64.
    EXPECT_NEAR((turned[1] - at_rest[1]) / (turned[0] - at_rest[0]), 104.96f / 64.0f, 1e-3f);
}

TEST_F(TapeDecks, ButtonsLightTheValueRoundedHalfAwayFromZero) {
    struct Case {
        float value;
        std::size_t lit;
    };
    // The decks have three choices per row. 1.5 lights the third button, 1.4 the second, and −3 is
    // held at the first.
    for (const Case c : {Case{1.5f, 2}, Case{1.4f, 1}, Case{-3.0f, 0}, Case{0.5f, 1}}) {
        SCOPED_TRACE(c.value);
        params.values["tape"] = c.value;
        params.values["speed"] = c.value;
        // Mastering: the selected label turns amber.
        const PaintRecording mastering = record(paint_mastering_deck, 0.0f);
        const std::array<std::string_view, 3> tapes{"GP9", "456", "250"};
        const std::array<std::string_view, 3> speeds{"7.5 ips", "15 ips", "30 ips"};
        for (std::size_t i = 0; i < 3; ++i) {
            // Tape and speed receive the same value, so a single index tells which label must be
            // amber in both rows.
            const Rgba want = i == c.lit ? Rgba::rgb(250, 208, 70) : Rgba::rgb(150, 150, 150);
            ASSERT_NE(text_shape(mastering, tapes[i]), nullptr);
            EXPECT_EQ(text_shape(mastering, tapes[i])->fill, want) << i;
            EXPECT_EQ(text_shape(mastering, speeds[i])->fill, want) << i;
        }
        // Four-track: the lit face is pressed in, 40 × 40 in place of 44 × 44.
        const PaintRecording four = record(paint_four_track_deck, 0.0f);
        std::size_t pressed = 0;
        for (const Shape& s : four) {
            // The button faces are four-cornered meshes. Other meshes with four corners pass this
            // check too, and the width test below is what singles out the pressed faces.
            if (s.kind != Shape::Kind::Mesh || s.mesh.vertices.size() != 4) {
                continue;
            }
            float left = 1e9f;
            float right = -1e9f;
            for (const auto& v : s.mesh.vertices) {
                left = std::min(left, v.pos.x);
                right = std::max(right, v.pos.x);
            }
            if (std::fabs(right - left - 40.0f) < 1e-3f) {
                // The two rows start at x = 24 and 196 with buttons 50 px apart, and a pressed
                // face is inset by 2 px. The third button of the first row thus begins at 24 + 2 +
                // 100 = 126, and the first of the second row at 198, so comparing with 196
                // separates the rows.
                const float row_start = left < 196.0f ? 24.0f : 196.0f;
                EXPECT_NEAR(left - 2.0f - row_start, 50.0f * static_cast<float>(c.lit), 1e-3f);
                ++pressed;
            }
        }
        EXPECT_EQ(pressed, 2u);  // one per row
    }
}

TEST_F(TapeDecks, PaintedControlsWriteTheirValues) {
    struct Case {
        const char* name;
        Deck deck;
        std::string_view label;
        std::size_t nth;  // of equal labels, in painting order
        std::string_view id;
        float value;
    };
    const Case cases[] = {
        {"mastering speed, top", paint_mastering_deck, "30 ips", 0, "speed", 2.0f},
        {"mastering speed, bottom", paint_mastering_deck, "7.5 ips", 0, "speed", 0.0f},
        {"mastering tape, bottom", paint_mastering_deck, "250", 0, "tape", 2.0f},
        {"four-track formula, middle", paint_four_track_deck, "456", 0, "tape", 1.0f},
        {"four-track speed, right", paint_four_track_deck, "30", 0, "speed", 2.0f},
        {"multichannel tape knob label", paint_multichannel_deck, "250", 0, "tape", 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the middle choice. The "456" case therefore clicks a button that
        // is already selected and still expects its value to be written.
        params.values["tape"] = 1.0f;
        params.values["speed"] = 1.0f;
        const auto shown = record(c.deck, 0.0f);
        const auto shapes = texts(shown, c.label);
        ASSERT_GT(shapes.size(), c.nth);
        // Drops earlier calls, so that the value and the count of finished edits below belong to
        // this click alone.
        params.calls.clear();
        // The click lands on the centre of the painted label, which ties the test to where the
        // deck really draws its control.
        click(c.deck, shapes[c.nth]->rect.center());
        EXPECT_EQ(last_write(c.id), c.value);
        std::size_t done = 0;
        for (const auto& w : params.writes()) {
            done += w.op == "edit_done" ? 1 : 0;
        }
        // One click must close its edit exactly once, even though several frames may run before
        // the editor is idle.
        EXPECT_EQ(done, 1u);
    }
}

TEST_F(TapeDecks, SpecksComeFromTheSeedAndStayPutAcrossFrames) {
    auto specks = [](const PaintRecording& rec) {
        std::vector<std::pair<Vec2, Vec2>> out;
        for (const Shape& s : rec) {
            // Picks out the specks by their line width and by a stroke colour whose red equals its
            // alpha.
            if (s.kind == Shape::Kind::Line && s.stroke.width == 0.8f && s.stroke.color.r == s.stroke.color.a) {
                out.emplace_back(s.points[0], s.points[1]);
            }
        }
        return out;
    };
    const auto first = specks(record(paint_mastering_deck, 0.0f));
    const auto later = specks(record(paint_mastering_deck, 500.0f));
    ASSERT_EQ(first.size(), 40u);
    // Compared exactly and in order: 500 px of travel turns the reels but must not move a speck,
    // so the generator has to restart from the same seed in each frame.
    EXPECT_EQ(first, later);
    // The first speck from the generator's first two outputs, across the
    // plate between the cheeks and under the bridge.
    std::uint32_t x = 625341585u;
    // A 32-bit xorshift step, with the state divided by 2³² to give a number from 0 up to but
    // excluding 1. The shifts, their order and the unsigned wrap-around must match the deck's
    // generator, or the sequences part at the first output.
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return static_cast<double>(x) / 4294967296.0;
    };
    // Drawn in two statements because the order matters: the first output is x and the second y.
    const double sx = next();
    const double sy = next();
    // Maps the outputs to x from 14 to 986 and y from 150 to 460, the bottom of the deck area.
    EXPECT_NEAR(first[0].first.x, 14.0 + sx * 972.0, 1e-2);
    EXPECT_NEAR(first[0].first.y, 150.0 + sy * 310.0, 1e-2);
}

TEST_F(TapeDecks, MultichannelMetersAreCappedAndCentredBetweenTheKnobs) {
    // The expected widths follow (W − 518) / 2 up to a cap of 206: 800 gives 141 and 600 gives 41,
    // while 1400 would give 441 and is capped. At 450 the result is −34; the negative width is
    // passed on rather than clamped, and tells the caller that there is no room.
    struct Case {
        float width;
        float meter;  // each meter's width
    };
    // Between the knobs: from 346 to W − 142.
    for (const Case c : {Case{1400, 206}, Case{800, 141}, Case{600, 41}, Case{450, -34}}) {
        SCOPED_TRACE(c.width);
        record(paint_multichannel_deck, 0.0f, {{0, 0}, {c.width, 460}});
        EXPECT_FLOAT_EQ(meters.record_rect.width(), c.meter);
        EXPECT_FLOAT_EQ(meters.playback_rect.width(), c.meter);
        EXPECT_FLOAT_EQ(meters.playback_rect.min.x - meters.record_rect.max.x, 14.0f);
        // The midpoint of the pair stays halfway between the knobs whether or not the cap applies;
        // for W = 800 it is (346 + 658) / 2 = 502.
        EXPECT_FLOAT_EQ((meters.record_rect.min.x + meters.playback_rect.max.x) / 2.0f,
                        (346.0f + c.width - 142.0f) / 2.0f);
        EXPECT_EQ(meters.record_rect.min.y, 318.0f);
        EXPECT_EQ(meters.record_rect.max.y, 444.0f);
        EXPECT_EQ(meters.meter_style, 1);
    }
}

// Both decks use fixed places in the 1000 px area: the four-track meters are 192 × 128 with a gap
// of 14, the mastering meters 236 × 126 and far apart. The style number differs per deck, so a
// face left over from the previous recording would show up here.
TEST_F(TapeDecks, MeterPlacesAndFacesOfTheOtherDecks) {
    record(paint_four_track_deck, 0.0f);
    EXPECT_EQ(meters.record_rect, (Rect{{578, 311}, {770, 439}}));
    EXPECT_EQ(meters.playback_rect, (Rect{{784, 311}, {976, 439}}));
    EXPECT_EQ(meters.meter_style, 2);
    record(paint_mastering_deck, 0.0f);
    EXPECT_EQ(meters.record_rect, (Rect{{16, 12}, {252, 138}}));
    EXPECT_EQ(meters.playback_rect, (Rect{{513, 12}, {749, 138}}));
    EXPECT_EQ(meters.meter_style, 0);
}

TEST_F(TapeDecks, MasteringKnobsPointByTheirValues) {
    // drive −12..24, output −18..12: the pointer from 135° round to 405°.
    struct Case {
        float drive, output;
        float drive_degrees, output_degrees;
    };
    // The pointer sweeps 270° in proportion to the value. Drive 6 is (6 + 12) / 36 = half way, 135
    // + 135 = 270°, and output −3 is half of its range as well. Values of ±99 lie outside and stop
    // at the ends.
    for (const Case c : {Case{-12, 12, 135, 405}, Case{6, -3, 270, 270}, Case{99, -99, 405, 135}}) {
        params.values["drive"] = c.drive;
        params.values["output"] = c.output;
        const PaintRecording rec = record(paint_mastering_deck, 0.0f);
        std::vector<float> angles;
        for (const Shape& s : rec) {
            if (s.kind == Shape::Kind::Line && s.stroke.width == 2.5f && s.stroke.color == Rgba::rgb(236, 236, 236)) {
                angles.push_back(std::atan2(s.points[1].y - s.points[0].y, s.points[1].x - s.points[0].x));
            }
        }
        ASSERT_EQ(angles.size(), 2u);
        // Compares modulo a full turn, because atan2 returns angles within ±180° while the
        // expected ones reach 405°, which is the same direction as 45°.
        auto same = [](float a, float degrees) {
            return std::fabs(std::remainder(a - degrees * std::numbers::pi_v<float> / 180.0f,
                                            2 * std::numbers::pi_v<float>)) < 1e-3f;
        };
        // The drive pointer is painted before the output pointer; the indexes rely on that order.
        EXPECT_TRUE(same(angles[0], c.drive_degrees)) << angles[0];
        EXPECT_TRUE(same(angles[1], c.output_degrees)) << angles[1];
    }
}

// ---- the editor ----------------------------------------------------------

struct TapeEditor : ::testing::Test {
    Harness h = themed_harness(true, {1000, 1000});
    // Kept from frame to frame, so the needles, the tape travel and the run-up continue where the
    // last frame left them. Tests overwrite it to start from a known point.
    EditorState state;
    ProcessorFake params = registry_access("tape");
    // Readings in dB, the first for the record meter and the second for the playback meter. Empty
    // at the start, which the editor takes as no signal.
    std::vector<float> meters;
    bool repaint = false;
    std::optional<std::chrono::milliseconds> repaint_after;

    void draw(Ui& ui) {
        effect_editor(ui, params, meters, state);
        // Read after the editor has painted, since its requests for another frame are made while
        // it runs. Both values describe the latest frame only.
        repaint = ui.repaint_wanted();
        repaint_after = ui.repaint_after();
    }
    PaintRecording record() {
        return h.record([&](Ui& ui) { draw(ui); });
    }
    void frames(int n, float dt) {
        // The step stays set on the harness, and each frame then advances the clock by it.
        h.time_step(dt);
        for (int i = 0; i < n; ++i) {
            h.frame([&](Ui& ui) { draw(ui); });
        }
    }
    TapeEditorState& tape() { return state.tape; }
};

TEST_F(TapeEditor, WithoutReadingsTheReelsRunDownAndTheEditorDropsToTenFramesASecond) {
    // Starts at full speed with no readings, so the motion can only decay.
    tape().transport_motion = 1.0f;
    // Motion after n frames of 0.1 s: e^(−n / 6), at or below 0.002 from 38 on.
    frames(37, 0.1f);
    // The time constant is 0.6 s, so each 0.1 s frame multiplies the motion by e^(−1/6). After 37
    // frames it is about 0.0021, just above the threshold, and after 38 about 0.0018.
    EXPECT_NEAR(tape().transport_motion, std::exp(-37.0f / 6.0f), 1e-5f);
    EXPECT_TRUE(repaint);
    const float travel = tape().tape_travel;
    frames(1, 0.1f);
    EXPECT_LE(tape().transport_motion, 0.002f);
    // The frame that crosses the threshold still moves the tape; only the request for an immediate
    // repaint ends with it.
    EXPECT_GT(tape().tape_travel, travel);
    EXPECT_FALSE(repaint);
    // A slow repaint stays scheduled, so that a signal arriving later is noticed without any input
    // from the user.
    EXPECT_EQ(repaint_after, std::chrono::milliseconds(100));
    // −60 dB lies below the scale: both needles rest on its lowest mark.
    EXPECT_NEAR(tape().record_needle, -20.0f, 1e-3f);
    EXPECT_NEAR(tape().playback_needle, -20.0f, 1e-3f);
}

TEST_F(TapeEditor, SignalIsAFirstReadingAboveMinus40) {
    struct Case {
        std::vector<float> readings;
        bool signal;
    };
    const float one_step = 1.0f - std::exp(-0.1f / 0.6f);
    // The threshold itself is not a signal: −40 leaves the tape still and −39.9 starts it. In the
    // last case the quiet second reading does not hold the tape back.
    for (const Case& c : {Case{{}, false}, Case{{-40.0f}, false}, Case{{-39.9f}, true}, Case{{-80.0f, -50.0f}, false},
                          Case{{-3.0f, -90.0f}, true}}) {
        SCOPED_TRACE(c.readings.empty() ? 0.0f : c.readings[0]);
        // Fields go by position: record needle, playback needle, travel, motion. With the needles
        // already at their lowest mark they have no way to go in the silent cases, so a repaint
        // wanted there could only come from the transport.
        tape() = {-20.0f, -20.0f, 0.0f, 0.0f};  // needles at rest
        meters = c.readings;
        frames(1, 0.1f);
        // One 0.1 s step from rest covers 1 − e^(−1/6), about 0.154 of the way to full speed.
        EXPECT_NEAR(tape().transport_motion, c.signal ? one_step : 0.0f, 1e-6f);
        EXPECT_EQ(repaint, c.signal);
    }
}

TEST_F(TapeEditor, OneReadingLeavesTheRightMeterAtMinus60) {
    meters = {-6.0f};
    // Four seconds give the needles time to settle to within 0.001 of their targets.
    frames(40, 0.1f);
    EXPECT_NEAR(tape().record_needle, -6.0f, 1e-3f);
    EXPECT_NEAR(tape().playback_needle, -20.0f, 1e-3f);
    // Adding the second reading alone must bring the playback needle up from its lowest mark.
    meters = {-6.0f, -10.0f};
    frames(40, 0.1f);
    EXPECT_NEAR(tape().playback_needle, -10.0f, 1e-3f);
}

TEST_F(TapeEditor, MachineValueChoosesThePicture) {
    struct Case {
        float machine;
        std::string_view mark;  // a text only that picture paints
    };
    // Values are rounded and then held to the four machines: 0.4 stays on the first, 2.4 shows the
    // third, 2.5 the fourth, and 9 also ends on the fourth.
    for (const Case c : {Case{-1.0f, "A80"}, Case{0.4f, "A80"}, Case{1.0f, "MASTERING"}, Case{2.4f, "J37"},
                         Case{2.5f, "Cassette  \u00b7  15 ips"}, Case{9.0f, "Cassette  \u00b7  15 ips"}}) {
        SCOPED_TRACE(c.machine);
        params.values["machine"] = c.machine;
        const PaintRecording rec = record();
        EXPECT_NE(text_shape(rec, c.mark), nullptr);
        // The panel button "Studio A80" stays visible with every machine, so this check depends on
        // text_shape matching whole texts and not parts of them.
        for (const std::string_view other : {"A80", "MASTERING", "J37"}) {
            if (other != c.mark) {
                EXPECT_EQ(text_shape(rec, other), nullptr) << other;
            }
        }
    }
}

TEST_F(TapeEditor, TapeTravelsBySpeedAndRunUpAndNeverMoreThanATenthOfASecond) {
    struct Case {
        const char* name;
        float speed, wow, motion, dt;
        float travel;  // after one frame
    };
    // At full motion 15 ips moves the tape 70 px a second, so a 0.1 s frame gives 7 px; half and
    // double speed give 3.5 and 14. Speed 5 is held at the top choice. The half run-up case shows
    // the order of the steps: motion first rises from 0.5 to about 0.54, and the tape then moves
    // 3.5 · 0.54 = 1.89 px.
    const Case cases[] = {
        {"15 ips at full speed", 1.0f, 0.0f, 1.0f, 0.1f, 7.0f},
        {"7.5 ips", 0.0f, 0.0f, 1.0f, 0.1f, 3.5f},
        {"30 ips", 2.0f, 0.0f, 1.0f, 0.1f, 14.0f},
        {"above the range", 5.0f, 0.0f, 1.0f, 0.1f, 14.0f},
        {"half run up", 1.0f, 0.0f, 0.5f, 0.05f, 70.0f * 0.05f * (0.5f + 0.5f * (1.0f - std::exp(-0.05f / 0.6f)))},
        {"a 2 s frame", 1.0f, 0.0f, 1.0f, 2.0f, 7.0f},
    };
    meters = {-10.0f};  // signal: the run-up target is 1
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        params.values["speed"] = c.speed;
        params.values["wow"] = c.wow;
        // Travel starts at 100 instead of 0, so the check covers an increment added to the stored
        // value and would notice a reset.
        tape() = {0.0f, 0.0f, 100.0f, c.motion};
        frames(1, c.dt);
        EXPECT_NEAR(tape().tape_travel - 100.0f, c.travel, 1e-3f);
        // Steady with no wow: every further frame adds the same.
        if (c.motion == 1.0f) {
            // Left out for the half run-up case, whose motion keeps rising and makes each frame's
            // step longer than the last.
            frames(3, c.dt);
            EXPECT_NEAR(tape().tape_travel - 100.0f, 4.0f * c.travel, 1e-3f);
        }
    }
    // A long frame runs up as far as a tenth of a second would.
    tape() = {};
    frames(1, 2.0f);
    EXPECT_NEAR(tape().transport_motion, 1.0f - std::exp(-0.1f / 0.6f), 1e-6f);
}

TEST_F(TapeEditor, WowMakesTheSpeedWaverByAtMostEightPercent) {
    meters = {-10.0f};
    params.values["wow"] = 100.0f;
    std::vector<float> steps;
    for (int i = 0; i < 60; ++i) {
        // Held at full speed before each frame, so that differences between the steps come from
        // the wow alone and not from the run-up.
        tape().transport_motion = 1.0f;
        const float before = tape().tape_travel;
        frames(1, 0.05f);
        steps.push_back(tape().tape_travel - before);
    }
    const auto [low, high] = std::minmax_element(steps.begin(), steps.end());
    // The steady step is 70 · 0.05 = 3.5 px, so 8 % either way allows 3.22 to 3.78. The spread
    // required below, 0.35 px, is well inside that band of 0.56 but rules out a constant speed.
    EXPECT_GE(*low, 3.5f * 0.92f - 1e-3f);
    EXPECT_LE(*high, 3.5f * 1.08f + 1e-3f);
    EXPECT_GT(*high - *low, 3.5f * 0.1f);  // it does waver over three seconds
}

TEST_F(TapeEditor, SwitchingMachinesKeepsTheAnimation) {
    meters = {-10.0f, -12.0f};
    // One second brings the motion to about 0.81, so the switches happen while everything is still
    // moving.
    frames(10, 0.1f);
    for (const float machine : {3.0f, 1.0f, 2.0f, 0.0f}) {
        SCOPED_TRACE(machine);
        // A copy, not a reference: tape() refers to the live state, which the next frame changes.
        const TapeEditorState before = tape();
        params.values["machine"] = machine;
        frames(1, 0.1f);
        EXPECT_GT(tape().tape_travel, before.tape_travel);
        // A steady frame covers 7 px. A larger jump would mean that the switch had added travel of
        // its own, and a smaller value than before that it had started over.
        EXPECT_LT(tape().tape_travel, before.tape_travel + 7.1f);
        EXPECT_GE(tape().transport_motion, before.transport_motion);
        // The needles may still be settling, so a small step is accepted; falling back to the
        // lowest mark would exceed it.
        EXPECT_NEAR(tape().record_needle, before.record_needle, 0.6f);
        EXPECT_NEAR(tape().playback_needle, before.playback_needle, 0.6f);
    }
}

TEST_F(TapeEditor, CassetteGrowsToItsLargestAt1000AndLeavesNarrowAreasWithoutABody) {
    struct Case {
        float width;
        std::optional<Vec2> body;
    };
    // The body widths follow W − 520 up to 480, with half of that as height: 820 gives 300 × 150,
    // and 1300 is capped. At 520 nothing is left, so no body is painted.
    const Case cases[] = {{1000, Vec2{480, 240}}, {1300, Vec2{480, 240}}, {820, Vec2{300, 150}}, {520, std::nullopt},
                          {400, std::nullopt}};
    params.values["machine"] = 3.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // A separate harness sets the window width, while the parameters and the editor state are
        // the fixture's and carry over between widths.
        Harness narrow = themed_harness(true, {c.width, 1000});
        const PaintRecording rec = narrow.record([&](Ui& ui) { draw(ui); });
        std::optional<Vec2> body;
        for (const Shape& s : rec) {
            if (s.kind == Shape::Kind::Rect && s.fill == Rgba::rgb(34, 34, 38)) {
                body = s.rect.size();
            }
        }
        // Has to stop the test on a mismatch, because the expected size is read below whenever a
        // body was found.
        ASSERT_EQ(body.has_value(), c.body.has_value());
        if (body) {
            EXPECT_NEAR(body->x, c.body->x, 1e-3f);
            EXPECT_NEAR(body->y, c.body->y, 1e-3f);
        }
        // The caption, the meters and the lower panel remain at every width, including those
        // without a cassette body.
        EXPECT_NE(text_shape(rec, "Cassette  \u00b7  15 ips"), nullptr);
        EXPECT_NE(text_shape(rec, "RECORD"), nullptr);
        EXPECT_NE(text_shape(rec, "Input"), nullptr);
    }
}

TEST_F(TapeEditor, NarrowMultichannelDeckLeavesOutItsMeters) {
    for (const float width : {400.0f, 1000.0f}) {
        Harness narrow = themed_harness(true, {width, 1000});
        const PaintRecording rec = narrow.record([&](Ui& ui) { draw(ui); });
        // One comparison covers both directions: the meter's title must be missing at 400 and
        // present at 1000. At 400 the space between the knobs is negative, and the deck's name
        // still has to be painted.
        EXPECT_EQ(text_shape(rec, "RECORD") != nullptr, width > 500.0f) << width;
        EXPECT_NE(text_shape(rec, "A80"), nullptr);
    }
}

TEST_F(TapeEditor, PaintedControlsAnswerUnderThePictureArea) {
    struct Case {
        float machine;
        std::string_view label;
        std::string_view id;
        float value;
    };
    for (const Case c : {Case{0.0f, "250", "tape", 2.0f}, Case{1.0f, "30 ips", "speed", 2.0f},
                         Case{2.0f, "456", "tape", 1.0f}}) {
        SCOPED_TRACE(c.label);
        params.values["machine"] = c.machine;
        // The starting values differ from the value each case expects, so the write is a real
        // change of choice.
        params.values["tape"] = 0.0f;
        params.values["speed"] = 1.0f;
        const PaintRecording rec = record();
        const Shape* in_picture = nullptr;
        for (const Shape* s : texts(rec, c.label)) {
            // The lower panel carries some of the same labels. This keeps the first match in
            // painting order whose centre lies inside the picture, and skips the panel's buttons.
            in_picture = in_picture != nullptr || s->rect.center().y > tape_picture_height ? in_picture : s;
        }
        ASSERT_NE(in_picture, nullptr);
        params.calls.clear();
        h.click(in_picture->rect.center());
        h.frames_until_idle([&](Ui& ui) { draw(ui); });
        std::optional<float> written;
        for (const auto& w : params.writes()) {
            if (w.param == c.id && w.changed) {
                written = w.value;
            }
        }
        EXPECT_EQ(written, c.value);
    }
}

TEST_F(TapeEditor, LowerPanelHoldsTheChoicesAndTheKnobSectionsInTheDarkLook) {
    // Built with false where the fixture passes true, yet the panel fill expected below is the
    // dark one: the editor keeps its own look whatever the surrounding theme.
    Harness light = themed_harness(false, {1000, 1000});
    const PaintRecording rec = light.record([&](Ui& ui) { draw(ui); });
    for (const std::string_view text : {"Machine", "Speed", "Tape", "Studio A80", "Cassette", "7.5 ips", "GP9",
                                        "Recording", "Input", "Bias", "Head bump", "Wow & flutter", "Hiss", "Output",
                                        "Mix"}) {
        EXPECT_NE(text_shape(rec, text), nullptr) << text;
    }
    bool panel = false;
    for (const Shape& s : rec) {
        // Found by fill, corner radius and a top edge at 470 or lower, which places it below the
        // picture.
        panel = panel || (s.kind == Shape::Kind::Rect && s.fill == Rgba::rgb(16, 19, 25) && s.rounding == 12.0f &&
                          s.rect.min.y >= 470.0f);
    }
    EXPECT_TRUE(panel);
    // A choice button of the panel writes its value.
    const Shape* cassette = nullptr;
    // Ends with the last match in painting order.
    for (const Shape* s : texts(rec, "Cassette")) {
        cassette = s;
    }
    ASSERT_NE(cassette, nullptr);
    // The click must go to this local harness, since the label's position comes from its recording
    // and not from the fixture's.
    params.calls.clear();
    light.click(cassette->rect.center());
    light.frames_until_idle([&](Ui& ui) { draw(ui); });
    std::optional<float> machine;
    for (const auto& c : params.writes()) {
        if (c.param == "machine" && c.changed) {
            machine = c.value;
        }
    }
    EXPECT_EQ(machine, 3.0f);
}

} // namespace
} // namespace orvella::editors
