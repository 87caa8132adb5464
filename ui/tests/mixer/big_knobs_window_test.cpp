// The big knobs of the delay's and the reverb's editors, each editor opened
// from its row in a strip's inserts beside a real main window on a private
// X server: a knob pressed at its centre and dragged up in eight steps,
// a frame or two each as a hand moves, takes the drag to its end, writes
// a higher value and records one undo step.

#include "support/insert_rows_window.hpp"

#include <orvella/dsp/processor_registry.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

namespace orvella::ui {
namespace {

using editors::Vec2;

constexpr std::uint32_t k_rate = 48000;
constexpr std::uint64_t k_insert = 70;

struct Knob {
    std::string_view caption;
    std::string_view param;
};

struct Editor {
    std::string_view effect;
    std::string_view row;  // what the strip's insert row shows
    std::vector<Knob> knobs;
};

struct OneInsert : test::InsertRowsWindow {
    explicit OneInsert(std::string_view effect)
        : InsertRowsWindow([effect](std::uint64_t& track) { return project(track, effect); }, "Echo", true) {}
    static Project project(std::uint64_t& track, std::string_view effect) {
        Project p = Project::create("Knobs", k_rate);
        track = p.add_track("Echo");
        test::add_track_insert(p, Insert{ .id = k_insert, .effect = std::string(effect), .params = {} });
        return p;
    }
    float value(std::string_view param) const {
        const Insert* insert = doc.project().insert(ChainOwner::track(track), k_insert);
        if (insert == nullptr)
            return -1.0f;
        if (const auto it = insert->params.find(std::string(param)); it != insert->params.end())
            return it->second;
        for (const dsp::ParamSpec& spec : dsp::find_descriptor(insert->effect)->params)
            if (spec.id == param)
                return spec.default_value;
        return -1.0f;
    }
};

// The body of the 72-point knob under `caption`: the knob's column centres
// both, and the body is painted as a circle of radius 30 below the caption.
// Graphs may paint the same word elsewhere.
std::optional<Vec2> knob_under(const editors::PaintRecording& rec, std::string_view caption) {
    for (const editors::Shape& text : rec) {
        if (text.kind != editors::Shape::Kind::Text || text.text != caption)
            continue;
        for (const editors::Shape& s : rec)
            if (s.kind == editors::Shape::Kind::Circle && s.rounding == 30.0f && s.fill.a > 0 &&
                std::abs(s.rect.center().x - text.rect.center().x) < 2.0f && s.rect.min.y > text.rect.min.y &&
                s.rect.min.y < text.rect.max.y + 20.0f)
                return s.rect.center();
    }
    return std::nullopt;
}

TEST(BigKnobsWindow, EachBigKnobOfTheDelayAndTheReverbFollowsADragInEightSteps) {
    const Editor editors[] = {
        { "delay", "Delay", { { "Time", "time" }, { "Feedback", "feedback" }, { "Mix", "mix" } } },
        { "reverb", "Kesto-Verb", { { "Decay", "decay" }, { "Pre-delay", "predelay" }, { "Mix", "mix" } } },
    };
    for (const Editor& e : editors) {
        SCOPED_TRACE(e.effect);
        OneInsert m(e.effect);
        if (!m.server.running())
            GTEST_SKIP() << "no private X server: " << m.server.error();
        ASSERT_NE(m.session, nullptr);
        m.frames_until(k_insert, [] { return false; }, 3);
        const std::optional<Vec2> row = m.frames.row(e.row);
        ASSERT_TRUE(row) << "the insert's row in the strip";
        m.watch.click_main(*row);
        ASSERT_TRUE(m.frames_until(k_insert, [&] {
            return m.window_ui(k_insert) != nullptr && knob_under(m.watch.shown, e.knobs.front().caption);
        })) << "the editor in a window of its own";
        m.frames_until(k_insert, [] { return false; }, 10);
        for (const Knob& k : e.knobs) {
            SCOPED_TRACE(k.caption);
            const std::optional<Vec2> at = knob_under(m.watch.shown, k.caption);
            ASSERT_TRUE(at) << "the knob under its caption";
            const float before = m.value(k.param);
            const std::size_t steps_before = m.doc.history.undo_stack.size();
            m.watch.drag_in(k_insert, *at, { at->x, at->y - 72.0f }, 8);
            EXPECT_GT(m.value(k.param), before) << "the value rose with the drag";
            EXPECT_EQ(m.doc.history.undo_stack.size(), steps_before + 1) << "one undo step for the drag";
        }
    }
}

} // namespace
} // namespace orvella::ui
