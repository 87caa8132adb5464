// The Apply footer: its button label by rows and applicable tracks, the line
// about the master for each peak, limiter and setting, and a plain apply
// button that a click leaves without a request.

#include "windows/prepare_window/apply_footer.hpp"

#include "windows/prepare_window/express_mix_window.hpp"

#include "support/drawn_frames.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orvella::ui {
namespace {

// The defaults give an included track row. A test passes only what makes its row differ, and any
// bus key turns the row into a bus row.
ExpressMixRow row(RowStatus status, bool include = true, bool bus = false) {
    ExpressMixRow r;
    r.status = status;
    r.include = include;
    if (bus)
        r.bus_key = "drums";
    return r;
}

// Each of the last four rows fails one condition: the second is excluded, the third is still
// listening, the fourth failed and the fifth is a bus. Only the first is left, so the count is 1.
TEST(ApplyFooter, TheLabelCountsIncludedReadyTrackRowsOnly) {
    ExpressMixState state;
    state.rows = { row(RowStatus::Ready), row(RowStatus::Ready, false), row(RowStatus::Listening),
                   row(RowStatus::Failed), row(RowStatus::Ready, true, true) };
    EXPECT_EQ(applicable_track_rows(state), 1u) << "excluded, unfinished, failed and bus rows do not count";
    // The row count only decides whether a number is shown; the number itself is the second
    // argument. Here five rows with one applicable give "1".
    EXPECT_EQ(apply_button_label(state.rows.size(), 1), "Apply to 1 tracks");
    EXPECT_EQ(apply_button_label(2, 0), "Apply to 0 tracks");
    EXPECT_EQ(apply_button_label(1, 1), "Apply") << "a single row";
}

TEST(ApplyFooter, TheMasterLineFollowsThePeakTheLimiterAndTheSettings) {
    // The figure fits a lowering to -1 dB, rounded up to a tenth: 0.31 + 1 = 1.31, shown as 1.4.
    // With a limiter the target is -6 dB, so a peak of -4.0 gives 2.0.
    const std::string clip = "The mix would clip: it is lowered by 1.4 dB on the master";
    const std::string room = "Room: the master's input lowered by 2.0 dB, its processing raised as much";
    struct Case {
        const char* what;
        std::optional<float> peak;
        bool limited;
        bool room_on;
        bool plans;
        std::optional<MasterLine> line;
    };
    // Both limits are strict: a peak of exactly -6 with a limiter gives no line. The last three
    // cases each take one condition away from the first: the room setting, the plans, the known
    // peak.
    const Case cases[] = {
        { "above 0 without a limiter", 0.31f, false, true, true, MasterLine{ clip, true } },
        { "above -6 with a limiter", -4.0f, true, true, true, MasterLine{ room, false } },
        { "at -6 with a limiter", -6.0f, true, true, true, std::nullopt },
        { "just below 0 without", -0.05f, false, true, true, std::nullopt },
        { "room off", 0.31f, false, false, true, std::nullopt },
        { "no plan applied", 0.31f, false, true, false, std::nullopt },
        { "no peak known", std::nullopt, false, true, true, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpressMixState state;
        state.peak_db = c.peak;
        state.master_limited = c.limited;
        state.settings.room = c.room_on;
        state.has_plans = c.plans;
        EXPECT_EQ(master_line(state), c.line);
    }
}

// The footer drawn alone over the whole width of a harness.
struct Footer : test::DrawnFrames {
    ExpressMixState state{};
    ExpressMixActions actions{};
    // Handed to the footer apart from the rows, so a test that changes the rows must set this to
    // match.
    std::size_t applicable = 0;
    Footer() : DrawnFrames({ 900, 80 }) { h.ui().set_visuals(editors::apply_visuals(editors::dark_palette())); }
    editors::testing::Harness::Body body() {
        // The lambda reads the fixture's fields when a frame is drawn, so changes made between
        // frames show in the next one. The fixture must outlive it.
        return [this](editors::Ui& ui) {
            apply_footer(ui, { { 16, 10 }, { 884, 64 } }, state, applicable, editors::dark_palette(), actions);
        };
    }
};

TEST(ApplyFooter, OnlyAnApplicableTrackMakesTheButtonApply) {
    Footer f;
    f.state.rows = { row(RowStatus::Listening), row(RowStatus::Ready, false) };
    f.choose(f.body(), "Apply to 0 tracks");
    EXPECT_EQ(f.actions, ExpressMixActions{}) << "a plain button raises nothing";

    f.state.rows[1].include = true;
    f.applicable = 1;
    f.pause(f.body());
    f.choose(f.body(), "Apply to 1 tracks");
    EXPECT_TRUE(f.actions.apply);
    EXPECT_FALSE(f.actions.close);

    // Cleared so that the apply raised above cannot show up in the comparison of the whole struct
    // below.
    f.actions = {};
    f.pause(f.body());
    f.choose(f.body(), "Cancel");
    EXPECT_EQ(f.actions, (ExpressMixActions{ false, true, false }));
}

TEST(ApplyFooter, TheClipLineIsOrangeAndLeftOfTheButtons) {
    Footer f;
    f.state.rows = { row(RowStatus::Ready), row(RowStatus::Ready) };
    f.applicable = 2;
    f.state.peak_db = 0.31f;
    f.state.has_plans = true;
    f.draw(f.body());
    const editors::PaintRecording rec = f.h.record(f.body());
    const editors::Shape* line = nullptr;
    const editors::Shape* cancel = nullptr;
    for (const editors::Shape& s : rec) {
        if (s.kind != editors::Shape::Kind::Text)
            continue;
        // The pointers lead into the recording, which must stay alive until the last check.
        if (s.text == "The mix would clip: it is lowered by 1.4 dB on the master")
            line = &s;
        if (s.text == "Cancel")
            cancel = &s;
    }
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->fill, k_express_mix_clip_colour);
    ASSERT_NE(cancel, nullptr);
    EXPECT_LT(line->rect.max.x, cancel->rect.min.x);
}

} // namespace
} // namespace orvella::ui
