#include <orvella/editors_testing/harness.hpp>

#include "effects/kit/note_knob.hpp"
#include "support/processor_fake.hpp"
#include "support/themed_harness.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

using testing::Harness;
using testing::ProcessorFake;
using testing::registry_access;
using testing::themed_harness;

constexpr float pi = std::numbers::pi_v<float>;

// The knob as the two call sites place it: the delay's time note, or the
// reverb's pre-delay note limited to half a beat.
struct NoteKnobRun {
    ProcessorFake params;
    std::string id;
    std::optional<float> limit;
    Harness h = themed_harness(true, {300, 300});

    NoteKnobRun(std::string_view processor, std::string param, std::optional<float> max_beats)
        : params(registry_access(processor)), id(std::move(param)), limit(max_beats) {}

    Harness::Body body() {
        return [this](Ui& ui) { note_knob(ui, params, id, "Time", white, limit, 72); };
    }
    PaintRecording record() { return h.record(body()); }
    void run() { h.frames_until_idle(body()); }

    // Knob travel 0..1 read off the pointer, and the name under the knob.
    std::pair<float, std::string> shown() {
        const PaintRecording rec = record();
        float travel = -1.0f;
        std::string name;
        for (const Shape& s : rec) {
            if (s.kind == Shape::Kind::Line) {
                float a = std::atan2(s.points[1].y - s.points[0].y, s.points[1].x - s.points[0].x);
                if (a < 3.0f * pi / 4.0f - 1e-3f) {
                    a += 2.0f * pi;
                }
                travel = (a - 3.0f * pi / 4.0f) / (3.0f * pi / 2.0f);
            }
            if (s.kind == Shape::Kind::Text) {
                name = s.text;  // the last text is the note's name
            }
        }
        return {travel, name};
    }
    Vec2 centre() {
        for (const Shape& s : record()) {
            if (s.kind == Shape::Kind::Line) {
                return s.points[0];  // starts on the pointer, near the centre
            }
        }
        ADD_FAILURE() << "no knob";
        return {};
    }
    std::vector<float> written() const {
        std::vector<float> out;
        for (const auto& c : params.changes()) {
            if (c.op == "edit_widget") {
                out.push_back(c.value);
            }
        }
        return out;
    }
};

TEST(NoteKnob, ShowsThePositionOfTheStoredNoteInTheOfferedList) {
    struct Case {
        const char* processor;
        const char* id;
        std::optional<float> limit;
        float stored;
        float travel;
        const char* name;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"delay", "note", std::nullopt, 8, 8.0f / 14.0f, "1/4"},
        {"delay", "note", std::nullopt, 12, 9.0f / 14.0f, "1/2 T"},  // stored order is not list order
        {"delay", "note", std::nullopt, 14.4f, 1.0f, "2 bars"},
        {"delay", "note", std::nullopt, 3.5f, 3.0f / 14.0f, "1/8 T"},  // 4, rounded half away
        {"delay", "note", std::nullopt, -2, 0.0f, "1/32"},
        {"delay", "note", std::nullopt, nan, 0.0f, "1/32"},
        {"delay", "note", std::nullopt, 1e30f, 0.0f, "1/32"},
        {"reverb", "predelay_note", 0.5f, 11, 0.0f, "1/32"},  // "1 bar" is not offered
        {"reverb", "predelay_note", 0.5f, 5, 1.0f, "1/8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.stored));
        NoteKnobRun k(c.processor, c.id, c.limit);
        k.params.values[c.id] = c.stored;
        const auto [travel, name] = k.shown();
        EXPECT_NEAR(travel, c.travel, 1e-4f);
        EXPECT_EQ(name, c.name);
    }
}

TEST(NoteKnob, AWheelNotchMovesOneEntryAndStopsAtTheEnds) {
    struct Case {
        float stored;
        float notch;  // up is positive
        std::vector<float> written;
    };
    const Case cases[] = {
        {8, 1, {12}},   // "1/4" -> "1/2 T"
        {8, -1, {6}},   // "1/4" -> "1/8 D"
        {8, 3, {12}},   // a big notch is still one step
        {14, 1, {}},    // "2 bars" is the end
        {0, -1, {}},    // so is "1/32"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " by " + std::to_string(c.notch));
        NoteKnobRun k("delay", "note", std::nullopt);
        k.params.values["note"] = c.stored;
        const Vec2 at = k.centre();
        k.params.calls.clear();
        k.h.move_to(at).next_frame().wheel({0, c.notch}, WheelUnit::Line);
        k.run();
        EXPECT_EQ(k.written(), c.written);
    }
}

TEST(NoteKnob, SlowDragsAccumulateAndWriteOnlyWhenTheRoundedPositionChanges) {
    NoteKnobRun k("delay", "note", std::nullopt);
    k.params.values["note"] = 8;  // position 8 of 14
    const Vec2 at = k.centre();
    k.params.calls.clear();
    // One entry is 150 / 14 ≈ 10.7 px; 30 one-pixel steps pass 2.8 entries,
    // and no single step would reach one on its own.
    k.h.drag(at, {at.x, at.y - 30}, 30);
    k.run();
    EXPECT_EQ(k.written(), (std::vector<float>{12, 9, 10}));
    EXPECT_EQ(k.params.values["note"], 10.0f);  // "1/2", position 11
    int frames = 0;
    for (const auto& c : k.params.writes()) {
        frames += c.op == "edit_widget" ? 1 : 0;
        EXPECT_NE(c.op, "edit_done");  // the access closes the drag's gesture
    }
    EXPECT_GT(frames, 25);  // every frame is reported, most without a value
}

TEST(NoteKnob, TheFirstChangeOfAStoredNoteOutsideTheListWritesTheEntryItMovesTo) {
    NoteKnobRun k("reverb", "predelay_note", 0.5f);
    k.params.values["predelay_note"] = 11;  // "1 bar", shown as "1/32"
    const Vec2 at = k.centre();
    k.params.calls.clear();
    k.h.move_to(at).next_frame().wheel({0, 1}, WheelUnit::Line);
    k.run();
    EXPECT_EQ(k.written(), std::vector<float>{1});  // "1/16 T"
    EXPECT_EQ(k.shown().second, "1/16 T");
}

TEST(NoteKnob, ADoubleClickWritesTheDefaultAsAnUndoStepOfItsOwn) {
    NoteKnobRun k("reverb", "predelay_note", 0.5f);
    k.params.values["predelay_note"] = 5;
    const Vec2 at = k.centre();
    k.params.calls.clear();
    k.h.double_click(at);
    k.run();
    const auto changes = k.params.changes();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].op, "edit_widget");
    EXPECT_EQ(changes[0].value, 2.0f);  // "1/16"
    EXPECT_EQ(changes[1].op, "edit_done");
    EXPECT_EQ(k.shown().second, "1/16");
}

TEST(NoteKnob, AnUnknownParameterDrawsNothing) {
    NoteKnobRun k("delay", "no_such_note", std::nullopt);
    EXPECT_TRUE(k.record().empty());
    EXPECT_TRUE(k.params.writes().empty());
}

} // namespace
} // namespace orvella::editors
