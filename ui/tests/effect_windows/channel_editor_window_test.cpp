// The channel strip's editor in a real window on a private X server: a
// section's grip dragged by scripted pointer events, what the window shows
// while the drag lasts (read back as pixels), and the reorder it records.

#include "orvella/ui/effect_windows/channel_editor.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include "support/document_fixture.hpp"
#include "support/test_window.hpp"

#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/window/window_loop.hpp"
#include "orvella/editors_testing/harness.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <cfloat>
#include <cstdlib>
#include <memory>

namespace orvella::ui {
namespace {

using editors::InputEvent;
using editors::Vec2;

// Runs the strip's editor in a real window and judges the reordering drag by the pixels shown as
// well as by the document. Input events are queued on the session and take effect when a frame is
// run, so each step of a drag is a push followed by frames. Pictures come back the same way: the
// app asks the window for one during a frame and receives it as an input event in a later frame.
const ChainOwner k_track = ChainOwner::track(1);
constexpr std::uint64_t k_strip = 10;
constexpr Vec2 k_size{ 1000, 400 };

// Keeps a reference to the document, which must outlive it. Setting want_picture asks for one
// picture, and the flag is cleared once the request is made.
class StripFrames final : public editors::FrameworkApp {
public:
    explicit StripFrames(Document& document) : document_(document) {}
    bool want_picture = false;
    std::shared_ptr<const editors::RgbaPicture> picture{};

    void ui(editors::Ui& ui, editors::NativeWindow& window) override {
        for (const InputEvent& e : ui.input().events)
            if (e.kind == InputEvent::Kind::Picture)
                picture = e.picture;
        if (want_picture) {
            window.request_picture();
            want_picture = false;
        }
        ImGui::SetNextWindowPos({ 0, 0 });
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        // With no padding and the window at the origin, the strip starts at pixel (0, 0), which is
        // what channel_section_rects({ 0, 0 }, ...) assumes below. The style is read by Begin, so
        // it can be popped straight after.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, { 0, 0 });
        ImGui::Begin("strip", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::PopStyleVar();
        InsertParamHost host = *InsertParamHost::of(document_, k_track, k_strip);
        channel_strip_editor(ui, host, {});
        ImGui::End();
    }
    std::array<float, 4> clear_color() const override { return { 0.0f, 0.0f, 0.0f, 1.0f }; }

private:
    Document& document_;
};

// The members are declared in order of dependence: the session opens its window on the server, and
// the frames refer to the document. When there is no server the constructor stops early and leaves
// the document, session and frames empty.
struct StripWindow {
    editors::testing::XServer server{};
    test::Rig rig{};
    std::optional<Document> doc{};
    std::unique_ptr<editors::WindowSession> session{};
    std::optional<StripFrames> frames{};

    StripWindow() {
        if (!server.running())
            return;
        Project p = Project::create("Strip", 48000);
        Track track;
        track.id = 1;
        track.inserts.push_back(Insert{ .id = k_strip, .effect = "channel" });
        p.tracks.emplace_back(std::move(track));
        p.next_id = 100;
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
        session = test::open_test_window(k_size);
        if (session)
            frames.emplace(*doc);
        frame(3);
    }
    ~StripWindow() {
        // The frames go before the document they refer to, and the session closes while the server
        // is still running.
        frames.reset();
        session.reset();
    }
    void frame(int count = 1) {
        // Does nothing without a session, so the constructor can call it even when the window
        // failed to open.
        for (int i = 0; i < count && session; ++i)
            session->frame(*frames);
    }
    void push(InputEvent::Kind kind, Vec2 pos, bool pressed = false) {
        InputEvent e;
        e.kind = kind;
        e.pos = pos;
        e.pressed = pressed;
        session->ui().push_event(e);
    }
    /** Presses the grip of `section` and moves to `to`, frame by frame. */
    void grab(std::size_t section, Vec2 to) {
        // The panel is looked up under the current order, so section number and place agree just
        // while the order is the default one. The button is left down, and the caller pushes the
        // release.
        const editors::Rect panel = channel_section_rects({ 0, 0 }, k_size.x, order())[section];
        const Vec2 grip{ panel.min.x + 13.0f, 21.0f };
        push(InputEvent::Kind::PointerMoved, grip);
        frame(2);
        push(InputEvent::Kind::Button, grip, true);
        frame(2);
        push(InputEvent::Kind::PointerMoved, { (grip.x + to.x) / 2.0f, to.y });
        frame();
        push(InputEvent::Kind::PointerMoved, to);
        frame(2);
    }
    /** A picture of the window as it is now; null when none came. */
    std::shared_ptr<const editors::RgbaPicture> picture() {
        // Dropping the last picture first keeps an old one from being returned. The answer takes
        // some frames to arrive, so up to ten are run before giving up with null.
        frames->picture.reset();
        frames->want_picture = true;
        for (int i = 0; i < 10 && !frames->picture; ++i)
            frame();
        return frames->picture;
    }
    ChannelOrder order() const {
        const auto& params = doc->project().insert(k_track, k_strip)->params;
        const auto it = params.find("order");
        return channel_order_from_code(it != params.end() ? it->second : 0.0f);
    }
};

bool near(const editors::RgbaPicture& picture, int x, int y, editors::Rgba want) {
    // Pixels are four bytes each, row after row: (2, 1) in a picture 1000 wide starts at (1000 +
    // 2) * 4 = 4008. The point must lie inside the picture. Each colour channel may be off by 24,
    // which allows for blending at edges, and alpha is ignored.
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                            static_cast<std::size_t>(x)) * 4;
    const auto close = [](int a, int b) { return std::abs(a - b) <= 24; };
    return close(picture.pixels[at], want.r) && close(picture.pixels[at + 1], want.g) &&
           close(picture.pixels[at + 2], want.b);
}

TEST(ChannelStripWindow, DraggingAGripShowsTheDropAndRecordsOneReorder) {
    StripWindow w;
    if (!w.server.running())
        GTEST_SKIP() << "no private X server: " << w.server.error();
    ASSERT_TRUE(w.session);
    const editors::Rgba accent = editors::dark_palette().accent;
    const auto rects = channel_section_rects({ 0, 0 }, k_size.x, w.order());

    // Released over its own place: nothing.
    w.grab(1, { rects[1].center().x, 21.0f });
    w.push(InputEvent::Kind::Button, { rects[1].center().x, 21.0f }, false);
    w.frame(3);
    EXPECT_TRUE(w.doc->history.undo_stack.empty());

    // Past the middle of the compressor: the gate's outline and the marker
    // after the compressor show while the button is held.
    const Vec2 past{ rects[2].center().x + 10.0f, 21.0f };
    w.grab(1, past);
    const auto shown = w.picture();
    ASSERT_TRUE(shown);
    // One pixel per point is needed here, because the layout's coordinates are used directly as
    // pixel positions.
    ASSERT_EQ(shown->width, static_cast<int>(k_size.x));
    const int mid = 128;
    // The middle of the gap of 8 after the compressor: its panel ends at 478.4, so the line is
    // looked for at 482. Three pixels to the left, 479 is still in the gap but beside the line.
    const int marker = static_cast<int>(rects[2].max.x + 4.0f);
    EXPECT_TRUE(near(*shown, marker, mid, accent)) << "the insertion line";
    EXPECT_FALSE(near(*shown, marker - 3, mid, accent)) << "2 points wide";
    EXPECT_TRUE(near(*shown, static_cast<int>(rects[1].min.x) + 1, mid, accent)) << "the dragged panel's outline";
    EXPECT_FALSE(near(*shown, static_cast<int>(rects[2].min.x) + 1, mid, accent)) << "no other panel's";
    w.push(InputEvent::Kind::Button, past, false);
    w.frame(3);
    EXPECT_EQ(w.order(), (ChannelOrder{ 0, 2, 1, 3, 4 }));
    ASSERT_EQ(w.doc->history.undo_stack.size(), 1u);
    EXPECT_EQ(w.doc->history.undo_stack.back().label, "Reorder the channel strip");
    const auto after = w.picture();
    ASSERT_TRUE(after);
    EXPECT_FALSE(near(*after, marker, mid, accent)) << "no marker once dropped";
    // Besides checking undo, this restores the default order, which the next grab needs for its
    // section number to match the place.
    w.doc->history.undo();
    w.frame(2);
    EXPECT_EQ(w.order(), (ChannelOrder{ 0, 1, 2, 3, 4 }));

    // Let go outside the window: the dragged section goes first.
    w.grab(3, { rects[3].center().x + 40.0f, 21.0f });
    InputEvent gone;
    gone.kind = InputEvent::Kind::PointerGone;
    w.session->ui().push_event(gone);
    // The frame in between lets the strip see the pointer gone before the button is released.
    w.frame();
    w.push(InputEvent::Kind::Button, { -FLT_MAX, -FLT_MAX }, false);
    w.frame(3);
    EXPECT_EQ(w.order(), (ChannelOrder{ 3, 0, 1, 2, 4 }));
}

} // namespace
} // namespace orvella::ui
