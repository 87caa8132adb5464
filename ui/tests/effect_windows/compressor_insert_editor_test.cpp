// The compressor's editor over the parameter host of a compressor insert on
// a track of a real document, in the headless harness: what a frame keeps
// in the editor's state, and the transfer graph's drag as an undo step.

#include "support/insert_editor_rig.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace orvella::ui {
namespace {

// Bus (1) or Clean (0) at a threshold of -18 dB.
struct CompressorRig : test::InsertEditorRig {
    explicit CompressorRig(float type)
        : InsertEditorRig("compressor", { { "type", type }, { "threshold", -18.0f } }, { -10.0f, -14.0f, -18.0f }) {}
    float threshold() const { return param("threshold"); }
};

TEST(CompressorInsertEditor, EachFrameAdvancesTheHistoryAndTheNeedleMovesTowardTheReading) {
    CompressorRig c(1.0f);  // Bus: the needle meter
    const float rest = c.state.vu_needle;
    float last = rest;
    for (int frame = 1; frame <= 5; ++frame) {
        c.record();
        ASSERT_EQ(c.state.dynamics_history.size(), static_cast<std::size_t>(frame));
        EXPECT_EQ(c.state.dynamics_history.back(), (std::array<float, 3>{ -10.0f, -14.0f, -18.0f }));
        EXPECT_GT(c.state.vu_needle, last);
        EXPECT_LT(c.state.vu_needle, -10.0f);
        last = c.state.vu_needle;
    }
}

TEST(CompressorInsertEditor, DraggingTheTransferGraphIsOneStepThatUndoReverts) {
    CompressorRig c(0.0f);  // Clean: the transfer graph
    const editors::PaintRecording rec = c.record();
    const editors::Shape* square = nullptr;
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Rect && s.rect.width() == 230.0f && s.rect.height() == 230.0f) {
            square = &s;
            break;
        }
    ASSERT_NE(square, nullptr);
    const editors::Vec2 from = square->rect.center();
    const std::size_t before = c.doc->history.undo_stack.size();
    c.harness.drag(from, { from.x + 23.0f, from.y }, 6);
    c.run();
    EXPECT_NEAR(c.threshold(), -12.0f, 0.01f);  // a whole width is 60 dB
    ASSERT_EQ(c.doc->history.undo_stack.size(), before + 1);
    EXPECT_FALSE(c.doc->history.merge_open);
    c.doc->history.undo();
    EXPECT_EQ(c.threshold(), -18.0f);
}

} // namespace
} // namespace orvella::ui
