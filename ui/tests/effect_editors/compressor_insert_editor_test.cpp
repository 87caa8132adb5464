// The compressor's editor over the parameter host of a compressor insert on
// a track of a real document, in the headless harness: what a frame keeps
// in the editor's state, and the transfer graph's drag as an undo step.

#include "orvella/ui/effect_editors/insert_param_host.hpp"

#include "support/document_fixture.hpp"

#include "orvella/editors/editor_state.hpp"
#include "orvella/editors/effect_editor.hpp"
#include "orvella/editors_testing/harness.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace orvella::ui {
namespace {

const ChainOwner k_track = ChainOwner::track(1);
constexpr std::uint64_t k_comp = 10;

// The rig is declared before the document built from its env(), so destruction, which runs in
// reverse, ends the document first. The meters are fixed, so any change between frames comes from
// the state or the document.
struct CompressorRig {
    test::Rig rig;
    std::optional<Document> doc;
    editors::testing::Harness harness{ { 1000, 800 } };
    editors::EditorState state;
    std::vector<float> meters{ -10.0f, -14.0f, -18.0f };

    explicit CompressorRig(float type) {
        Project p = Project::create("Comp", 48000);
        Track track;
        track.id = 1;
        track.inserts.push_back(
            Insert{ .id = k_comp, .effect = "compressor", .params = { { "type", type }, { "threshold", -18.0f } } });
        p.tracks.emplace_back(std::move(track));
        // Kept above the hand-picked ids 1 and 10.
        p.next_id = 100;
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
    }
    void draw(editors::Ui& ui) {
        // A new host is made for each frame, so only the document and the editor state carry over.
        // The result is dereferenced unchecked: the insert must exist.
        InsertParamHost host = *InsertParamHost::of(*doc, k_track, k_comp);
        editors::effect_editor(ui, host, meters, state);
    }
    editors::PaintRecording record() {
        return harness.record([&](editors::Ui& ui) { draw(ui); });
    }
    // drag() is given no body to draw, so the editor meets its input in these frames; call this
    // before reading the result.
    void run() {
        const auto body = [&](editors::Ui& ui) { draw(ui); };
        harness.frames_until_idle(body);
        harness.frame(body);
    }
    float threshold() const { return doc->project().insert(k_track, k_comp)->params.at("threshold"); }
};

TEST(CompressorInsertEditor, EachFrameAdvancesTheHistoryAndTheNeedleMovesTowardTheReading) {
    CompressorRig c(1.0f);  // Bus: the needle meter
    const float rest = c.state.vu_needle;
    float last = rest;
    for (int frame = 1; frame <= 5; ++frame) {
        c.record();
        ASSERT_EQ(c.state.dynamics_history.size(), static_cast<std::size_t>(frame));
        EXPECT_EQ(c.state.dynamics_history.back(), (std::array<float, 3>{ -10.0f, -14.0f, -18.0f }));
        // Strictly rising yet still short of the first meter's -10 after five frames: the needle
        // eases toward the reading and does not jump.
        EXPECT_GT(c.state.vu_needle, last);
        EXPECT_LT(c.state.vu_needle, -10.0f);
        last = c.state.vu_needle;
    }
}

TEST(CompressorInsertEditor, DraggingTheTransferGraphIsOneStepThatUndoReverts) {
    CompressorRig c(0.0f);  // Clean: the transfer graph
    // The graph is found by its painted size, 230 by 230, so a frame must be recorded before there
    // is a point to drag from.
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
    // 23 of 230 pixels is a tenth of the width, so 6 dB: -18 becomes -12.
    c.harness.drag(from, { from.x + 23.0f, from.y }, 6);
    c.run();
    EXPECT_NEAR(c.threshold(), -12.0f, 0.01f);  // a whole width is 60 dB
    ASSERT_EQ(c.doc->history.undo_stack.size(), before + 1);
    EXPECT_FALSE(c.doc->history.merge_open);
    c.doc->history.undo();
    // Exact, unlike the check after the drag, because undo brings back the stored value with no
    // pixel arithmetic.
    EXPECT_EQ(c.threshold(), -18.0f);
}

} // namespace
} // namespace orvella::ui
