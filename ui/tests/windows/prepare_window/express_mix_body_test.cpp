// The road through the Express Mix body over a song of generated audio: the
// check page while the tracks are listened to and after, "Continue" to the
// Mix tab, a style heard at once, the Tracks tab with its list and the page
// of the row clicked, a row left out. The run steps on between frames as
// the window's driver steps it.

#include "windows/prepare_window/body.hpp"

#include "support/drawn_frames.hpp"
#include "support/express_mix_song.hpp"

#include "orvella/ui/document/document.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <gtest/gtest.h>


#include <chrono>
#include <optional>
#include <thread>

namespace orvella::ui {
namespace {

using editors::testing::Harness;

struct BodyRoad : test::ExpressMixSong {
    test::DrawnFrames f{ { 1080, 656 } };
    std::optional<Document> document{};
    ExpressMixState state{};

    Harness::Body body() {
        return [this](editors::Ui& ui) {
            express_mix_body(ui, state, editors::dark_palette(), *document, ExpressMixMode::Both, 1080, 656);
        };
    }
    /** One step of the run, then a frame. */
    void step() {
        (void)finish_express_mix_analysis(state, *document, ExpressMixMode::Both, 4u);
        f.draw(body());
    }
};

TEST_F(BodyRoad, FromTheCheckPageToThePageOfARow) {
    f.h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    Project p = song();
    const std::uint64_t kick = track(p, "Kick");
    const std::uint64_t bass = track(p, "Bass");
    document.emplace(open(std::move(p)));
    open_express_mix(state, document->project(), { kick, bass }, ExpressMixMode::Both);
    state.view = { ExpressMixView::Kind::Check, 0 };
    f.draw(body());
    EXPECT_TRUE(f.shows("Kick"));
    EXPECT_TRUE(f.shows("Bass"));

    // While a track is listened to, Continue leads nowhere.
    ASSERT_TRUE(std::any_of(state.rows.begin(), state.rows.end(),
                            [](const ExpressMixRow& r) { return r.status != RowStatus::Ready; }));
    EXPECT_TRUE(f.shows("Listening to the tracks\xE2\x80\xA6"));
    f.choose(body(), "Continue");
    EXPECT_EQ(state.view.kind, ExpressMixView::Kind::Check);

    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < limit &&
           (!std::all_of(state.rows.begin(), state.rows.end(),
                         [](const ExpressMixRow& r) { return r.bus || r.status == RowStatus::Ready; }) ||
            finish_express_mix_analysis(state, *document, ExpressMixMode::Both, 4u))) {
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    step();
    EXPECT_TRUE(f.shows("Every instrument is known."));
    f.pause(body());
    f.choose(body(), "Continue");
    EXPECT_EQ(state.view.kind, ExpressMixView::Kind::Proposal);
    EXPECT_EQ(state.tab, ExpressMixTab::Mix);

    // "Big" in one frame, and the preview rebuilt.
    state.preview_dirty = false;
    f.pause(body());
    f.choose(body(), "Big");
    EXPECT_EQ(state.settings.depth, 0.55f);
    EXPECT_EQ(state.settings.ambience, 0.7f);
    EXPECT_EQ(state.settings.wide, 0.55f);
    EXPECT_TRUE(state.preview_dirty);
    step();

    // The Tracks tab: the list column and the first row's page.
    f.pause(body());
    f.choose(body(), "Tracks");
    EXPECT_EQ(state.tab, ExpressMixTab::Tracks);
    f.draw(body());
    EXPECT_EQ(state.view, (ExpressMixView{ ExpressMixView::Kind::Row, 0 }));
    EXPECT_TRUE(f.shows("2 of 2 included"));
    EXPECT_TRUE(f.shows("In the mix"));
    const std::size_t bass_index = state.rows[0].track_id == bass ? 0 : 1;
    // "Bass" in the list column, left of the row's page.
    std::optional<editors::Vec2> in_list;
    for (const editors::Vec2 at : test::drawn_text(f.last, "Bass"))
        if (at.x < 320.0f)
            in_list = at;
    ASSERT_TRUE(in_list.has_value());
    // The pointer comes over the row before it presses, as a hand's does.
    f.pause(body());
    f.h.move_to({ in_list->x + 60.0f, in_list->y + 4.0f });
    f.draw(body());
    f.h.click({ in_list->x + 60.0f, in_list->y + 4.0f });
    f.draw(body());
    EXPECT_EQ(state.view, (ExpressMixView{ ExpressMixView::Kind::Row, bass_index }));

    // One row left out with its switch, 24 left of its name.
    f.pause(body());
    f.h.move_to({ in_list->x - 24.0f, in_list->y + 4.0f });
    f.draw(body());
    f.h.click({ in_list->x - 24.0f, in_list->y + 4.0f });
    f.draw(body());
    EXPECT_FALSE(state.rows[bass_index].include);
    EXPECT_TRUE(f.shows("1 of 2 included"));
}

TEST_F(BodyRoad, OneTrackGivesTheBandOverItsRowsPage) {
    f.h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    Project p = song();
    const std::uint64_t vox = track(p, "Lead Vox");
    document.emplace(open(std::move(p)));
    open_express_mix(state, document->project(), { vox }, ExpressMixMode::Both);
    f.draw(body());
    EXPECT_EQ(state.view, (ExpressMixView{ ExpressMixView::Kind::Row, 0 }));
    for (const char* text : { "Style", "Intensity", "Clean up", "Bring out", "Space", "Ambience", "Lead Vox" })
        EXPECT_TRUE(f.shows(text)) << text;
    EXPECT_FALSE(f.shows("Include this track")) << "one row: no switch";
    EXPECT_FALSE(f.shows("Mix")) << "no tabs";
}

} // namespace
} // namespace orvella::ui
