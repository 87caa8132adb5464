// The multiband compressor's editor over the parameter host of an mb_comp
// insert on a track of a real document, in the headless harness: a
// threshold drag and an on button as undo steps, the band solo as a live
// value the engine hears and the project never stores, and the solo ended
// when the band it plays goes.

#include "support/insert_editor_rig.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace orvella::ui {
namespace {

constexpr editors::Rgba graph_fill = editors::Rgba::rgb(10, 12, 17);

struct MultibandRig : test::InsertEditorRig {
    explicit MultibandRig(float count) : InsertEditorRig("mb_comp", { { "count", count } }) {
        rig.engine->stream_rate = 48000;  // the crossovers' limits
    }

    editors::Rect graph() {
        for (const editors::Shape& s : record())
            if (s.kind == editors::Shape::Kind::Rect && s.fill == graph_fill)
                return s.rect;
        ADD_FAILURE() << "no graph";
        return {};
    }
    // The centre of the solo (0) or on (1) button of tab `i`.
    editors::Vec2 button(std::size_t i, int which) {
        std::vector<editors::Rect> tabs;
        for (const editors::Shape& s : record())
            if (s.kind == editors::Shape::Kind::Rect && s.rounding == 8.0f && s.rect.height() == 40.0f)
                tabs.push_back(s.rect);
        const editors::Rect t = tabs.at(i);
        return { t.max.x - (which == 0 ? 46.0f : 18.0f), t.min.y + 20.0f };
    }
    void click(editors::Vec2 at) {
        harness.move_to(at);
        run();
        harness.click(at);
        run();
    }
    std::size_t steps() const { return doc->history.undo_stack.size(); }
    const test::FakeEngineState::LiveValue& last_live() const { return rig.engine->live.back(); }
};

TEST(MultibandInsertEditor, AThresholdDragIsOneStepThatUndoReverts) {
    MultibandRig m(1.0f);
    const editors::Rect g = m.graph();
    // Band 1's compression line at the default -18 dB, 272 px of scale.
    const float bottom = g.max.y - 14.0f;
    const editors::Vec2 from{ g.min.x + 30.0f, bottom - 54.0f / 72.0f * 272.0f };
    const std::size_t before = m.steps();
    // round(72 / 272 × 72 − 72): the whole dB under the pointer.
    m.harness.drag(from, { from.x, bottom - 72.0f }, 6);
    m.run();
    EXPECT_EQ(m.param("b1_thresh"), -53.0f);
    ASSERT_EQ(m.steps(), before + 1);
    EXPECT_FALSE(m.doc->history.merge_open);
    m.doc->history.undo();
    EXPECT_EQ(InsertParamHost::of(*m.doc, m.track, test::InsertEditorRig::insert_id)->get("b1_thresh"), -18.0f);
}

TEST(MultibandInsertEditor, TheOnButtonIsAStepAndTheSoloOnlyALiveValue) {
    MultibandRig m(2.0f);
    const std::size_t before = m.steps();
    m.click(m.button(2, 1));
    EXPECT_EQ(m.param("b3_bypass"), 1.0f);
    EXPECT_EQ(m.steps(), before + 1);
    EXPECT_FALSE(m.doc->history.merge_open);

    m.click(m.button(3, 0));
    ASSERT_FALSE(m.rig.engine->live.empty());
    EXPECT_EQ(m.last_live().target, AutomationTarget::param_of(test::InsertEditorRig::insert_id, "solo"));
    EXPECT_TRUE(m.last_live().held);
    EXPECT_EQ(m.last_live().value, 4.0f);
    EXPECT_EQ(m.steps(), before + 1) << "a solo is heard, never stored";
    EXPECT_EQ(m.doc->project().insert(m.track, test::InsertEditorRig::insert_id)->params.count("solo"), 0u);

    // Three bands: band 4 goes, and its live solo with it.
    m.doc->history.edit("Bands", std::nullopt, [&](Project& p) {
        p.insert_mut(m.track, test::InsertEditorRig::insert_id)->params["count"] = 1.0f;
    });
    const std::size_t lives = m.rig.engine->live.size();
    m.record();
    ASSERT_EQ(m.rig.engine->live.size(), lives + 1);
    EXPECT_FALSE(m.last_live().held);
    EXPECT_FALSE(m.state.multiband_view.soloed_band.has_value());
}

} // namespace
} // namespace orvella::ui
