// The master strip beside a track strip in a real window on a private X
// server, on a project with the document's own engine, read back as pixels
// where the layout matters: the monitoring list keeps its place without
// monitoring inserts, the compact counters, the fader slots starting on one
// line whatever the heads hold, and the plate's selection and side menu.

#include "mixer/channel_strip.hpp"
#include "mixer/master_strip.hpp"

#include "support/document_fixture.hpp"
#include "support/drawn_glyphs.hpp"
#include "support/test_pictures.hpp"
#include "support/test_window.hpp"

#include <orvella/editors/window/window_loop.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <array>
#include <cstdlib>
#include <utility>

namespace orvella::ui {
namespace {

using editors::InputEvent;
using editors::Vec2;

constexpr float k_master_left = 4.0f;
constexpr float k_track_left = 160.0f;

class MasterFrames final : public editors::FrameworkApp {
public:
    MasterFrames(Document& document, PaneState& view, std::uint64_t track)
        : document_(document), view_(view), track_(track) {}
    test::PictureRequest shot;
    bool with_track = true;

    void ui(editors::Ui& ui, editors::NativeWindow& window) override {
        shot.frame(ui, window);
        test::begin_host_window();
        view_.measured_top_previous = std::exchange(view_.measured_top, 0.0f);
        view_.measured_bottom_previous = std::exchange(view_.measured_bottom, 0.0f);
        view_.measured_extra_previous = std::exchange(view_.measured_extra, 0.0f);
        const Project copy = document_.project();
        ImGui::SetCursorScreenPos({ k_master_left, 4.0f });
        master_strip(ui, MasterStripContext{ .project = copy, .document = document_, .view = view_ });
        ImGui::SetCursorScreenPos({ k_track_left, 4.0f });
        if (with_track)
            mixer_track_strip(ui, StripContext{ .track = *copy.track(track_),
                                            .project = copy,
                                            .document = document_,
                                            .view = view_,
                                            .inserts_height = view_.strip_layout.inserts_height });
        ImGui::End();
    }

private:
    Document& document_;
    PaneState& view_;
    std::uint64_t track_;
};

struct Window : test::WindowInput {
    editors::testing::XServer server{};
    test::Rig rig{};
    std::uint64_t track = 0;
    std::optional<Document> doc{};
    PaneState view = mixer_windows(nullptr);
    std::unique_ptr<editors::WindowSession> session{};
    std::optional<MasterFrames> frames{};

    Window() {
        if (!server.running())
            return;
        Project p = Project::create("Master", 48000);
        track = p.add_track("Lead");
        p.add_insert(ChainOwner::master(), "channel", {});
        for (const char* kind : { "eq", "compressor", "reverb" })
            p.add_insert(ChainOwner::track(track), kind, {});
        DocumentEnv env = rig.env();
        env.make_engine = make_engine_link;
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, env));
        doc->poll();
        view.strip_layout.sends_shown = false;
        session = test::open_test_window({ 340, 900 });
        if (session)
            frames.emplace(*doc, view, track);
        WindowInput::session = session.get();
        app = frames ? &*frames : nullptr;
        frame(3);
    }
    ~Window() {
        frames.reset();
        session.reset();
    }
    bool ready() const { return session != nullptr; }
    void set(const std::function<void(Project&)>& change) {
        doc->history.change_without_step(change);
        frame(3);
    }
    void click_at(Vec2 pos, bool secondary = false) {
        move(pos);
        InputEvent e;
        e.kind = InputEvent::Kind::Button;
        e.pos = pos;
        e.pressed = true;
        e.button = secondary ? editors::PointerButton::Secondary : editors::PointerButton::Primary;
        push(e);
        frame();
        e.pressed = false;
        push(e);
        frame(3);
    }
    const editors::RgbaPicture& picture() {
        return frames->shot.take([&] { frame(3); });
    }
    // The first place `text` is drawn left of `right`; (-1, -1) for none.
    Vec2 text_left_of(std::string_view text, float right) const {
        for (const Vec2 at : test::drawn_text(ImGui::GetDrawData(), text))
            if (at.x < right)
                return at;
        return { -1.0f, -1.0f };
    }
};

using Pixel = std::array<int, 3>;

Pixel pixel(const editors::RgbaPicture& pic, int x, int y) {
    const std::size_t at =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(pic.width) + static_cast<std::size_t>(x)) * 4;
    return { pic.pixels[at], pic.pixels[at + 1], pic.pixels[at + 2] };
}

bool same(Pixel a, Pixel b) {
    for (std::size_t i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 2)
            return false;
    return true;
}

// The first row of column `x` from which `run` rows in a row have the
// fill `fill`: the top of a fader's slot, which nothing above it in the
// strip matches for as long.
int slot_top(const editors::RgbaPicture& pic, int x, Pixel fill, int run = 10) {
    int since = -1;
    for (int y = 0; y < pic.height; ++y) {
        if (!same(pixel(pic, x, y), fill)) {
            since = -1;
            continue;
        }
        if (since < 0)
            since = y;
        if (y - since + 1 >= run)
            return since;
    }
    return -1;
}

// The first column right of `from` on row `y` where two pixels side by
// side have the fill `fill` (a slot's inside is two wide).
int first_column(const editors::RgbaPicture& pic, int from, int y, Pixel fill) {
    for (int x = from; x < pic.width; ++x)
        if (same(pixel(pic, x, y), fill) && same(pixel(pic, x + 1, y), fill))
            return x;
    return -1;
}

TEST(MasterStripWindow, LayoutAlignmentAndThePlate) {
    Window w;
    if (!w.server.running())
        GTEST_SKIP() << "no private X server: " << w.server.error();
    ASSERT_TRUE(w.ready());

    // The monitoring list is 24 px under its heading with or without
    // monitoring inserts: the gain read-out stays where it is (no taller
    // track head beside it to line up with).
    w.frames->with_track = false;
    w.frame(4);
    ASSERT_TRUE(w.shows("MONITOR (NOT EXPORTED)"));
    const auto readout_gap = [&] {
        return w.text_left_of("+0.0", k_track_left).y - w.text_left_of("MONITOR (NOT EXPORTED)", k_track_left).y;
    };
    const float empty_gap = readout_gap();
    w.set([](Project& p) {
        p.add_insert(ChainOwner::master(), "eq", {});
        p.master.inserts.back().monitor = true;
    });
    EXPECT_FLOAT_EQ(readout_gap(), empty_gap);
    w.view.strip_layout.sends_shown = true;
    w.view.strip_layout.sends_height = 60.0f;
    w.frame(3);
    EXPECT_FLOAT_EQ(readout_gap(), empty_gap + 36.0f) << "with sends shown it takes their height";
    w.view.strip_layout.sends_shown = false;
    w.frames->with_track = true;

    // The fader slots of both strips start on one row of pixels, in the full
    // and in the compact layout, though the heads differ.
    for (const bool compact : { false, true }) {
        SCOPED_TRACE(compact ? "compact" : "full");
        w.view.compact = compact;
        w.frame(4);
        const Vec2 readout = w.text_left_of("+0.0", k_track_left);
        ASSERT_GT(readout.x, 0.0f);
        const editors::RgbaPicture& pic = w.picture();
        // The master's slot runs 11 px into its fader; 40 px above the
        // fader's bottom it is neither the cap (at 0 dB) nor its end.
        const int x = static_cast<int>(k_master_left + 11.0f);
        const int y = static_cast<int>(readout.y - 9.0f - 2.0f * ImGui::GetStyle().ItemSpacing.y - 40.0f);
        const Pixel fill = pixel(pic, x, y);
        const int track_x = first_column(pic, static_cast<int>(k_track_left), y, fill);
        ASSERT_GT(track_x, 0) << "the track's fader slot on the master's row";
        const int master_top = slot_top(pic, x, fill);
        EXPECT_GT(master_top, 100) << "below the heads";
        EXPECT_EQ(slot_top(pic, track_x, fill), master_top);
    }

    // Compact, with only the channel strip on the master: FX shows no count.
    w.set([](Project& p) { p.master.inserts.erase(p.master.inserts.begin() + 1); });
    EXPECT_GT(w.text_left_of("FX", k_track_left).x, 0.0f);
    EXPECT_LT(w.text_left_of("FX 1", k_track_left).x, 0.0f);

    // The plate selects the master alone; its menu puts it on the other side.
    w.doc->selected_tracks = { w.track };
    w.frame(2);
    const Vec2 plate = w.text_left_of("Master", k_track_left);
    ASSERT_GT(plate.x, 0.0f);
    w.click_at(plate);
    EXPECT_TRUE(w.doc->master_selected);
    EXPECT_TRUE(w.doc->selected_tracks.empty());
    for (const bool left : { false, true }) {
        w.view.master_left = left;
        w.view.pending_actions.clear();
        w.click_at(plate, true);
        const std::string_view row = left ? "Master on the right" : "Master on the left";
        ASSERT_TRUE(w.shows(row)) << row;
        w.click_at(test::text_point(ImGui::GetDrawData(), row));
        EXPECT_EQ(w.view.pending_actions, std::vector<Action>{ Action::MasterOnLeft }) << row;
        EXPECT_FALSE(w.shows(row)) << "the menu closes";
    }
}

} // namespace
} // namespace orvella::ui
