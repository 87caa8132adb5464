// The rows' remove button and the proposal amount slider in the headless
// harness: what a click, a frame without one and a double click leave in
// the caller's slot, amount and flag, and the slider's tooltip.

#include "orvella/ui/effect_windows/row_controls.hpp"

#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/style.hpp"
#include "orvella/editors_testing/harness.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <optional>
#include <string>

namespace orvella::ui {
namespace {

using editors::testing::Harness;

TEST(RemoveRowButton, OnlyAClickPutsTheRowsKeyInTheSlot) {
    Harness h{ { 400, 200 } };
    h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    std::optional<std::uint64_t> asked;
    std::uint64_t key = 7;
    const Harness::Body body = [&](editors::Ui& ui) { remove_row_button(ui, asked, key); };
    h.frames_until_idle(body);
    const editors::PaintRecording rec = h.record(body);
    const editors::Shape* label = editors::testing::text_shape(rec, "Remove");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(asked, std::nullopt) << "a frame without a click leaves an empty slot empty";

    h.click(label->rect.center());
    h.frames_until_idle(body);
    EXPECT_EQ(asked, 7u);

    // A slot already holding another row's key keeps it without a click.
    asked = 3;
    key = 9;
    h.frames_until_idle(body);
    h.frame(body);
    EXPECT_EQ(asked, 3u);
}

struct SliderRig {
    Harness h{ { 400, 200 } };
    float amount = 0.5f;
    bool changed = false;
    editors::Response response;
    Harness::Body body = [this](editors::Ui& ui) { response = proposal_amount_slider(ui, amount, changed); };
    SliderRig() {
        h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        h.frames_until_idle(body);
    }
};

TEST(ProposalAmountSlider, TheTooltipGivesTheAmountInWholePercent) {
    for (const auto& [amount, percent] : { std::pair{ 0.5f, "50" }, std::pair{ 0.337f, "34" }, std::pair{ 0.0f, "0" } }) {
        SliderRig r;
        r.amount = amount;
        r.h.frame(r.body);
        EXPECT_EQ(r.response.tooltip,
                  "How much of it: " + std::string(percent) + " % (50 % is what is proposed)");
        EXPECT_FALSE(r.changed) << "drawing alone changes nothing";
    }
    SliderRig r;
    EXPECT_EQ(r.response.rect.width(), 64.0f);
}

TEST(ProposalAmountSlider, ADoubleClickPutsTheProposalBackWithoutADrag) {
    SliderRig r;
    r.amount = 0.9f;
    r.h.frame(r.body);
    const editors::Rect box = r.response.rect;
    // Where 0.9 lies, so that the clicks themselves move nothing.
    const float grab = ImGui::GetStyle().GrabMinSize;
    const editors::Vec2 at{ box.min.x + grab / 2.0f + 0.9f * (box.width() - grab), box.center().y };
    r.h.double_click(at);
    r.h.frames_until_idle(r.body);
    r.h.frame(r.body);
    EXPECT_EQ(r.amount, 0.5f);
    EXPECT_TRUE(r.changed);
}

TEST(ProposalAmountSlider, ADragMovesTheAmountAndRaisesTheFlag) {
    SliderRig r;
    const editors::Rect box = r.response.rect;
    r.h.drag(box.center(), { box.max.x + 40.0f, box.center().y }, 6);
    r.h.frames_until_idle(r.body);
    EXPECT_EQ(r.amount, 1.0f);
    EXPECT_TRUE(r.changed);
}

} // namespace
} // namespace orvella::ui
