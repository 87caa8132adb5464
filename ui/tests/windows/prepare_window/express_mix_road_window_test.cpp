// The Express Mix of the real App on a private X server, asked for on two
// tracks of generated audio: its check page while the tracks are listened
// to and after, "Continue" to the Mix tab, a style, the Tracks tab and the
// page of the row clicked, a row left out, all by clicks in its own window.

#include "support/test_window.hpp"
#include "support/window_rig.hpp"

#include "windows/prepare_window/express_mix_window.hpp"

#include "orvella/ui/document/document.hpp"

#include <orvella/editors/window/secondary_windows.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace orvella::ui {
namespace {

TEST(ExpressMixRoadWindow, FromTheCheckPageToARowLeftOut) {
    test::WindowRig t;
    if (!t.ready())
        GTEST_SKIP() << t.error;
    t.frame(2);
    Document& d = *t.app->document();
    const auto tone = test::write_tone(t.r.dir.path() / "media" / "tone.wav", 1, 48000, 48000);
    std::vector<std::uint64_t> ids;
    d.history.change_without_step([&](Project& p) {
        p.sources[1] = Source{ FilePath(tone.string()), 1, 48000, 48000 };
        for (const char* name : { "Kick", "Bass" }) {
            ids.push_back(p.add_track(name));
            EXPECT_TRUE(p.add_audio_clip(ids.back(), 1, 0));
        }
    });
    d.selected_tracks = ids;
    // The App's frames ask for the new source; the rig's loader runs it here.
    for (int i = 0; i < 30; ++i) {
        t.frame();
        t.r.rig.load_all();
    }
    ASSERT_FALSE(d.media_pool->any_loading());
    t.app->run_action(t.ui(), Action::PrepareTracks);

    editors::SecondaryWindows& layer = t.session->secondary_windows();
    const auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            t.r.rig.load_all();
            t.frame();
            layer.draw_due(&*t.frames);
        }
    };
    const auto painted = [&](std::string_view text) -> std::optional<editors::Vec2> {
        editors::Ui* ui = layer.window_ui(k_express_mix_window_id);
        if (ui == nullptr)
            return std::nullopt;
        editors::PaintRecording rec;
        ui->set_recording(&rec);
        frames(2);
        ui->set_recording(nullptr);
        std::optional<editors::Vec2> at;
        for (const editors::Shape& s : rec)
            if (s.kind == editors::Shape::Kind::Text && s.text == text)
                at = s.rect.center();
        return at;
    };
    const auto wait_for = [&](std::string_view text) {
        for (int i = 0; i < 600; ++i) {
            if (const auto at = painted(text))
                return at;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::optional<editors::Vec2>{};
    };
    const auto click = [&](editors::Vec2 at) { test::click_in(*layer.window_ui(k_express_mix_window_id), at, frames); };

    const ExpressMixState& state = t.app->windows().express_mix_state;
    // The window of its own takes some frames to open.
    for (int i = 0; i < 200 && layer.window_ui(k_express_mix_window_id) == nullptr; ++i)
        frames(1);
    ASSERT_TRUE(wait_for("Check the tracks"));
    EXPECT_TRUE(painted("Kick"));
    EXPECT_TRUE(painted("Bass"));
    if (const auto listening = painted("Listening to the tracks\xE2\x80\xA6")) {
        // While they are listened to, Continue leads nowhere. The listening
        // may end during the click's own frames on a busy machine; a row still
        // unfinished after the click was unfinished when it landed (a row never
        // goes back to listening), so only then must the page stay.
        click(*painted("Continue"));
        const bool still_listening = std::any_of(state.rows.begin(), state.rows.end(), [](const ExpressMixRow& r) {
            return !r.bus && r.status != RowStatus::Ready && r.status != RowStatus::Failed;
        });
        if (still_listening)
            EXPECT_EQ(state.view.kind, ExpressMixView::Kind::Check);
        else
            t.app->windows().express_mix_state.view = { ExpressMixView::Kind::Check, 0 };
    }
    ASSERT_TRUE(wait_for("Every instrument is known.")) << "both tracks listened to";
    for (const ExpressMixRow& row : state.rows) {
        if (!row.bus) {
            EXPECT_EQ(row.status, RowStatus::Ready) << row.name << ": " << row.failure;
        }
    }
    const std::optional<editors::Vec2> go = painted("Continue");
    ASSERT_TRUE(go);
    click(*go);
    EXPECT_EQ(state.view.kind, ExpressMixView::Kind::Proposal);
    const std::optional<editors::Vec2> big = wait_for("Big");
    ASSERT_TRUE(big);
    click(*big);
    EXPECT_EQ(state.settings.depth, 0.55f);
    EXPECT_EQ(state.settings.ambience, 0.7f);
    EXPECT_EQ(state.settings.wide, 0.55f);

    // The Tracks tab: its list and the first row's page; a click on the
    // second row shows its page, and its switch leaves it out.
    click(*painted("Tracks"));
    ASSERT_TRUE(wait_for("2 of 2 included"));
    EXPECT_EQ(state.view, (ExpressMixView{ ExpressMixView::Kind::Row, 0 }));
    std::optional<editors::Vec2> bass;
    {
        editors::Ui* ui = layer.window_ui(k_express_mix_window_id);
        editors::PaintRecording rec;
        ui->set_recording(&rec);
        frames(2);
        ui->set_recording(nullptr);
        for (const editors::Shape& s : rec)
            if (s.kind == editors::Shape::Kind::Text && s.text == "Bass" && s.rect.min.x < 320.0f)
                bass = editors::Vec2{ s.rect.min.x, s.rect.center().y };
    }
    ASSERT_TRUE(bass);
    click({ bass->x + 60.0f, bass->y });
    EXPECT_EQ(state.view, (ExpressMixView{ ExpressMixView::Kind::Row, 1 }));
    click({ bass->x - 24.0f, bass->y });
    EXPECT_FALSE(state.rows[1].include);
    EXPECT_TRUE(wait_for("1 of 2 included"));
}

} // namespace
} // namespace orvella::ui
