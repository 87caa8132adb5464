// The Express Mix window of the real App on a private X server: asked for on
// two selected tracks it opens as a window of its own, with its title and
// sizes, and the window's own close acts as "Cancel"; opened from the Track
// menu and asked again from a track's own menu; kept on top only while the
// main window has the focus and nothing blocks; its header strip's pixels;
// what its body asks carried out once; for screenshots it is drawn inside the
// main window instead.

#include "support/scoped_env.hpp"
#include "support/document_fixture.hpp"
#include "support/window_rig.hpp"

#include "windows/prepare_window/express_mix_window.hpp"


#include <orvella/editors/window/secondary_windows.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvella::ui {
namespace {

using editors::testing::ask_window_to_close;
using editors::testing::look_at_window;

// Two tracks, both selected.
void two_selected_tracks(Document& d) {
    std::vector<std::uint64_t> ids;
    d.history.change_without_step([&](Project& p) {
        ids.push_back(p.add_track("Kick"));
        ids.push_back(p.add_track("Bass"));
    });
    d.selected_tracks = ids;
}

TEST(ExpressMixWindowWindow, OpensAsItsOwnWindowAndItsCloseCancels) {
    test::WindowRig t;
    if (!t.ready())
        GTEST_SKIP() << t.error;
    t.frame(2);
    Document& d = *t.app->document();
    two_selected_tracks(d);
    const std::size_t steps = d.history.undo_stack.size();
    t.app->run_action(t.ui(), Action::PrepareTracks);

    editors::SecondaryWindows& layer = t.session->secondary_windows();
    editors::NativeWindow* window = nullptr;
    for (int i = 0; i < 200 && (window == nullptr || window->inner_size() != editors::Vec2{ 1080, 820 }); ++i) {
        t.frame();
        window = layer.native_window(k_express_mix_window_id);
    }
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->inner_size(), (editors::Vec2{ 1080, 820 }));
    const ExpressMixState& state = t.app->windows().express_mix_state;
    ASSERT_TRUE(state.is_open());
    EXPECT_EQ(state.rows.size(), 2u);
    const auto seen = look_at_window(window->host_window_id());
    EXPECT_EQ(seen.title, "Express Mix \xE2\x80\x94 Orvella");
    EXPECT_EQ(seen.min_width, 760);
    EXPECT_EQ(seen.min_height, 540);

    ask_window_to_close(window->host_window_id());
    for (int i = 0; i < 200 && layer.native_window(k_express_mix_window_id) != nullptr; ++i)
        t.frame();
    EXPECT_EQ(layer.native_window(k_express_mix_window_id), nullptr);
    EXPECT_EQ(state.mode, k_express_mix_closed) << "closed as by Cancel";
    EXPECT_EQ(d.history.undo_stack.size(), steps) << "no undo step";
}

TEST(ExpressMixWindowWindow, ForAScreenshotItIsDrawnInsideTheMainWindow) {
    test::ScopedEnv action("ORVELLA_SCREENSHOT_ACTION", "PrepareTracks");
    test::WindowRig t{ { 800, 600 } };
    if (!t.ready())
        GTEST_SKIP() << t.error;
    t.frame(2);
    two_selected_tracks(*t.app->document());
    t.app->run_action(t.ui(), Action::PrepareTracks);
    t.frame(4);
    editors::SecondaryWindows& layer = t.session->secondary_windows();
    EXPECT_TRUE(layer.embedded());
    EXPECT_EQ(layer.native_window(k_express_mix_window_id), nullptr);
    EXPECT_TRUE(t.app->windows().express_mix_state.is_open());
    EXPECT_TRUE(test::WindowRig::painted(t.record(), "Express Mix: 2 tracks"));
}

/** The Express Mix window of a real App: its native window, its body's own
    input and painting, and frames of both. */
struct NativeMix {
    // Tall enough for three tracks in the timeline above the mixer.
    test::WindowRig t{ { 1000, 900 } };
    std::vector<std::uint64_t> ids{};

    editors::SecondaryWindows& layer() { return t.session->secondary_windows(); }
    editors::NativeWindow* window() { return layer().native_window(k_express_mix_window_id); }
    editors::Ui* body() { return layer().window_ui(k_express_mix_window_id); }
    ExpressMixState& state() { return t.app->windows().express_mix_state; }
    Document& document() { return *t.app->document(); }

    /** Main frames, each followed by the native windows' due drawings. */
    void frames(int count = 1) {
        for (int i = 0; i < count; ++i) {
            t.frame();
            layer().draw_due(&*t.frames);
        }
    }
    /** Frames until the window shows at its opening size. */
    bool wait_for_window() {
        for (int i = 0; i < 200; ++i) {
            frames();
            if (window() != nullptr && window()->inner_size() == editors::Vec2{ 1080, 820 })
                return true;
        }
        return false;
    }
    void add_tracks(const std::vector<std::string>& names, std::size_t selected) {
        document().history.change_without_step([&](Project& p) {
            for (const std::string& name : names)
                ids.push_back(p.add_track(name));
        });
        document().selected_tracks.assign(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(selected));
    }
    /** One frame of the body, its painting kept. */
    editors::PaintRecording record_body() {
        editors::PaintRecording rec;
        for (int i = 0; i < 10 && rec.empty(); ++i) {
            if (editors::Ui* ui = body())
                ui->set_recording(&rec);
            frames();
            if (editors::Ui* ui = body())
                ui->set_recording(nullptr);
        }
        return rec;
    }
    /** A click in the body on `label`, each event in a frame of its own. */
    bool click_body(std::string_view label) {
        const auto at = test::WindowRig::painted(record_body(), label);
        if (!at || body() == nullptr)
            return false;
        editors::InputEvent e;
        e.pos = at->center();
        body()->push_event(e);
        frames();
        e.kind = editors::InputEvent::Kind::Button;
        for (const bool pressed : { true, false }) {
            e.pressed = pressed;
            if (body() == nullptr)
                return false;
            body()->push_event(e);
            frames();
        }
        return true;
    }
    /** A press and release of `button` in the main window, each in its own frame. */
    void click_main(editors::Vec2 at, editors::PointerButton button = editors::PointerButton::Primary) {
        t.pointer(at);
        t.frame();
        editors::InputEvent e;
        e.kind = editors::InputEvent::Kind::Button;
        e.pos = at;
        e.button = button;
        for (const bool pressed : { true, false }) {
            e.pressed = pressed;
            t.push(e);
            frames();
        }
        frames(3);
    }
    /** Clicks `label` where it is painted nearest to `near`: a menu's row
        and not a strip's badge of the same text. */
    std::optional<editors::Vec2> click_main_text(std::string_view label, editors::Vec2 near = { 0, 0 }) {
        const editors::PaintRecording rec = t.record();
        std::optional<editors::Vec2> best;
        for (const editors::Shape& shape : rec) {
            if (shape.kind != editors::Shape::Kind::Text || shape.text != label)
                continue;
            const editors::Vec2 c = shape.rect.center();
            const auto distance = [&](editors::Vec2 v) { return std::hypot(v.x - near.x, v.y - near.y); };
            if (!best || distance(c) < distance(*best))
                best = c;
        }
        if (best)
            click_main(*best);
        return best;
    }
    /** The body's own pixels. */
    std::optional<editors::RgbaPicture> picture() {
        if (window() == nullptr)
            return std::nullopt;
        window()->request_picture();
        for (int i = 0; i < 20; ++i) {
            frames();
            if (editors::Ui* ui = body())
                for (const editors::InputEvent& e : ui->input().events)
                    if (e.kind == editors::InputEvent::Kind::Picture && e.picture)
                        return *e.picture;
        }
        return std::nullopt;
    }
};

/** The top left pixel of the header's strip: the first that differs from
    the window's border, down the column and then along its row. */
std::pair<int, int> strip_corner(const editors::RgbaPicture& p) {
    const auto at = [&](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)) * 4;
        return std::array<int, 3>{ p.pixels[i], p.pixels[i + 1], p.pixels[i + 2] };
    };
    const auto differs = [](std::array<int, 3> a, std::array<int, 3> b) {
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 24;
    };
    int y = 2;
    while (y < 60 && !differs(at(100, y), at(100, 2)))
        ++y;
    int x = 2;
    while (x < 60 && !differs(at(x, y), at(2, y)))
        ++x;
    return { x, y };
}

void expect_near_colour(const editors::RgbaPicture& p, int x, int y, editors::Rgba want) {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)) * 4;
    ASSERT_LT(i + 2, p.pixels.size());
    EXPECT_NEAR(p.pixels[i], want.r, 1) << "red at " << x << ", " << y;
    EXPECT_NEAR(p.pixels[i + 1], want.g, 1) << "green at " << x << ", " << y;
    EXPECT_NEAR(p.pixels[i + 2], want.b, 1) << "blue at " << x << ", " << y;
}

TEST(ExpressMixWindowWindow, OpenedFromTheTrackMenuAndAskedAgainOnAThirdTrackFromItsOwnMenu) {
    NativeMix m;
    if (!m.t.ready())
        GTEST_SKIP() << m.t.error;
    m.frames(2);
    m.add_tracks({ "Kick", "Snare", "Bass" }, 2);
    m.frames(2);
    const Project opening = m.document().project();

    const auto menu = m.click_main_text("Track");
    ASSERT_TRUE(menu);
    const auto submenu = m.click_main_text("Express Mix", *menu);
    ASSERT_TRUE(submenu);
    const auto item = m.click_main_text("Express Mix of the selected tracks\xE2\x80\xA6", *submenu);
    ASSERT_TRUE(item);
    ASSERT_TRUE(m.wait_for_window());
    ASSERT_TRUE(m.state().is_open());
    EXPECT_EQ(m.state().rows.size(), 2u);
    const editors::PaintRecording first = m.record_body();
    EXPECT_TRUE(test::WindowRig::painted(first, "Express Mix: 2 tracks"));
    EXPECT_TRUE(test::WindowRig::painted(first, "Clean up and bring out"));

    // The track's own menu in the timeline, above the mixer: a right click
    // on its name.
    std::optional<editors::Rect> bass;
    for (const editors::Shape& shape : m.t.record())
        if (shape.kind == editors::Shape::Kind::Text && shape.text == "Bass" && (!bass || shape.rect.min.y < bass->min.y))
            bass = shape.rect;
    ASSERT_TRUE(bass);
    m.click_main(bass->center(), editors::PointerButton::Secondary);
    const auto track_submenu = m.click_main_text("Express Mix", bass->center());
    ASSERT_TRUE(track_submenu);
    ASSERT_TRUE(m.click_main_text("Both\xE2\x80\xA6", *track_submenu));
    m.frames(4);
    ASSERT_TRUE(m.state().is_open());
    ASSERT_EQ(m.state().rows.size(), 1u);
    EXPECT_EQ(m.state().rows[0].track_id, m.ids[2]);
    EXPECT_FALSE(m.state().bring_to_front) << "the focus was asked for";
    const editors::PaintRecording second = m.record_body();
    EXPECT_TRUE(test::WindowRig::painted(second, "Clean up and bring out \xC2\xB7 Bass"));
    const Project& now = m.document().project();
    for (const auto& track : now.tracks) {
        if (track->id == m.ids[2])
            continue;
        ASSERT_NE(opening.track(track->id), nullptr);
        EXPECT_EQ(*track, *opening.track(track->id)) << track->name << " is as it was";
    }
    EXPECT_EQ(now.master, opening.master) << "the master as it was";
    EXPECT_EQ(now.console, opening.console) << "the console as it was";
}

TEST(ExpressMixWindowWindow, KeptOnTopWhileTheMainWindowHasTheFocusAndDroppedUnderAModal) {
    NativeMix m;
    if (!m.t.ready())
        GTEST_SKIP() << m.t.error;
    m.frames(2);
    m.add_tracks({ "Kick", "Bass" }, 2);
    m.t.app->run_action(m.t.ui(), Action::PrepareTracks);
    ASSERT_TRUE(m.wait_for_window());
    const auto settle_on = [&](bool main_focused) {
        for (int i = 0; i < 100 && m.layer().main_window().reported().focused != main_focused; ++i)
            m.frames();
        m.frames(2);
    };

    m.window()->focus();
    settle_on(false);
    EXPECT_FALSE(m.window()->always_on_top()) << "the main window lost the focus";

    m.t.session->window().focus();
    settle_on(true);
    ASSERT_TRUE(m.layer().main_window().reported().focused);
    EXPECT_TRUE(m.window()->always_on_top());

    m.t.app->run_action(m.t.ui(), Action::About);
    m.frames(3);
    EXPECT_FALSE(m.window()->always_on_top()) << "a modal is up";
    m.t.key(editors::Key::Escape);
    m.frames(3);
    EXPECT_TRUE(m.window()->always_on_top()) << "the modal went";
}

TEST(ExpressMixWindowWindow, TheHeaderStripTakesTheShownRowsColourElseTheAccent) {
    NativeMix m;
    if (!m.t.ready())
        GTEST_SKIP() << m.t.error;
    m.frames(2);
    m.add_tracks({ "Kick", "Bass" }, 2);
    m.t.app->run_action(m.t.ui(), Action::PrepareTracks);
    ASSERT_TRUE(m.wait_for_window());
    ASSERT_EQ(m.state().rows.size(), 2u);
    m.state().rows[1].include = false;
    EXPECT_TRUE(test::WindowRig::painted(m.record_body(), "Express Mix: 2 tracks")) << "switched off, still counted";

    const editors::Palette palette = editors::ui_palette(*m.body());
    const editors::Rgba bass = m.state().rows[1].colour;
    ASSERT_NE(bass, palette.accent);
    m.state().tab = ExpressMixTab::Tracks;
    m.state().view = { ExpressMixView::Kind::Row, 1 };
    m.frames(2);
    std::optional<editors::RgbaPicture> shot = m.picture();
    ASSERT_TRUE(shot);
    const auto [x, y] = strip_corner(*shot);
    expect_near_colour(*shot, x, y, bass);
    expect_near_colour(*shot, x + 1, y + 1, bass);

    // Past the rows the view falls back to the proposal, which the Mix tab
    // shows (the Tracks tab always shows a row's page).
    m.state().tab = ExpressMixTab::Mix;
    m.state().view = { ExpressMixView::Kind::Row, 7 };
    m.frames(2);
    EXPECT_EQ(m.state().view.kind, ExpressMixView::Kind::Proposal);
    shot = m.picture();
    ASSERT_TRUE(shot);
    expect_near_colour(*shot, x, y, palette.accent);
    expect_near_colour(*shot, x + 1, y + 1, palette.accent);
}

TEST(ExpressMixWindowWindow, WhatItsBodyAsksIsCarriedOutOnceInTheNextMainFrame) {
    NativeMix m;
    if (!m.t.ready())
        GTEST_SKIP() << m.t.error;
    m.frames(2);
    m.add_tracks({ "Kick", "Bass" }, 2);
    m.t.app->run_action(m.t.ui(), Action::PrepareTracks);
    ASSERT_TRUE(m.wait_for_window());
    auto& commands = m.t.r.rig.engine->commands;
    commands.clear();
    ASSERT_TRUE(m.click_body("Listen"));
    m.frames(4);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "Play"), 1) << "one Play, not a Play and its Stop";
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "Stop"), 0);
    EXPECT_TRUE(m.state().is_open());

    const std::size_t steps = m.document().history.undo_stack.size();
    ASSERT_TRUE(m.click_body("Cancel"));
    for (int i = 0; i < 100 && m.window() != nullptr; ++i)
        m.frames();
    EXPECT_FALSE(m.state().is_open());
    EXPECT_EQ(m.document().history.undo_stack.size(), steps) << "cancelled: no undo step";

    // Nothing of the last body's asking is left for the next opening.
    m.t.app->run_action(m.t.ui(), Action::PrepareTracks);
    ASSERT_TRUE(m.wait_for_window());
    m.frames(5);
    EXPECT_TRUE(m.state().is_open()) << "the cancel was not carried out again";
}

} // namespace
} // namespace orvella::ui
