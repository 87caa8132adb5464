// The de-esser's editor over the parameter host of a de-esser insert on a
// track of a real document, in the headless harness, fed the meters of a
// real de-esser running generated bursts of sibilance: the history follows
// them, and the detector display's drag is one undo step.

#include "support/insert_editor_rig.hpp"

#include "orvella/dsp/deesser.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace orvella::ui {
namespace {

struct DeesserRig : test::InsertEditorRig {
    DeesserRig() : InsertEditorRig("deesser", { { "frequency", 6500.0f } }) {}
    float frequency() const { return param("frequency"); }
};

// One block of 6.5 kHz noise bursts: a tone whose amplitude jumps at
// random, loud or silent by turns.
void burst(std::vector<float>& left, std::vector<float>& right, bool loud, std::uint32_t& seed, std::size_t& t) {
    for (std::size_t i = 0; i < left.size(); ++i, ++t) {
        seed = seed * 1664525u + 1013904223u;
        const float noise = static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        const float tone = std::sin(2.0f * std::numbers::pi_v<float> * 6500.0f * static_cast<float>(t) / 48000.0f);
        left[i] = right[i] = loud ? 0.5f * noise * tone : 0.0f;
    }
}

TEST(DeesserInsertEditor, TheHistoryFollowsARealDeessersMeters) {
    DeesserRig c;
    dsp::Deesser deesser;
    deesser.prepare(48000, 512);
    deesser.set_param(dsp::Deesser::threshold, -40.0f);
    std::vector<float> left(512);
    std::vector<float> right(512);
    std::uint32_t seed = 1;
    std::size_t t = 0;
    std::array<float, 2> readings{};
    for (int frame = 0; frame < 8; ++frame) {
        burst(left, right, frame % 4 < 2, seed, t);
        deesser.process(left, right);
        deesser.read_meters(readings);
        c.meters.assign(readings.begin(), readings.end());
        c.record();
    }
    ASSERT_EQ(c.state.dynamics_history.size(), 8u);
    float lowest = 0.0f;
    float highest = -200.0f;
    for (const std::array<float, 3>& e : c.state.dynamics_history) {
        lowest = std::min(lowest, e[1]);
        highest = std::max(highest, e[1]);
        EXPECT_FLOAT_EQ(e[2], e[0] + e[1]);
    }
    // The sibilance trace moves with the bursts.
    EXPECT_GT(highest, lowest);
    EXPECT_LT(c.state.dynamics_history[1][0], 0.0f);  // a loud burst is reduced
}

TEST(DeesserInsertEditor, DraggingTheDetectorDisplayIsOneStepThatUndoReverts) {
    DeesserRig c;
    const editors::PaintRecording rec = c.record();
    const editors::Shape* display = nullptr;
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Rect && s.rect.width() == 300.0f && s.rect.height() == 210.0f) {
            display = &s;
            break;
        }
    ASSERT_NE(display, nullptr);
    const editors::Vec2 from = display->rect.center();
    const std::size_t before = c.doc->history.undo_stack.size();
    c.harness.drag(from, { from.x + 28.0f, from.y }, 6);
    c.run();
    EXPECT_GT(c.frequency(), 6500.0f);
    EXPECT_LE(c.frequency(), 12000.0f);
    ASSERT_EQ(c.doc->history.undo_stack.size(), before + 1);
    EXPECT_FALSE(c.doc->history.merge_open);
    c.doc->history.undo();
    EXPECT_EQ(c.frequency(), 6500.0f);
}

} // namespace
} // namespace orvella::ui
