// Rack faces in a real window on a private X server, read back as pixels:
// a bypassed body fades, a problem name turns red, a flat equalizer is one
// line on 0 dB, and clicks through the window layer switch, remove and open.

#include "mixer/rack/rack_face.hpp"

#include "support/document_fixture.hpp"
#include "support/session_input.hpp"
#include "support/test_pictures.hpp"
#include "support/test_window.hpp"

#include <orvella/editors/window/window_loop.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <array>
#include <cstdlib>

namespace orvella::ui {
namespace {

using editors::InputEvent;
using editors::Rect;
using editors::Rgba;
using editors::Vec2;

// Draws four rack faces through a real window session and checks them by colour and by click.
// Window builds a document with four inserts and a FaceFrames app, which on each session frame
// draws one face per insert into its fixed quarter. The tests then read pixels of a captured
// picture or click at points worked out from the same quarters, so rectangles, drawing and
// expected points must stay in step. Without an X server both tests skip.
constexpr Rgba k_category = Rgba::rgb(90, 150, 230);
// Four faces, one per quarter of the window.
constexpr std::array<Rect, 4> k_areas{ { { { 10, 10 }, { 250, 170 } },
                                         { { 270, 10 }, { 510, 170 } },
                                         { { 10, 190 }, { 250, 350 } },
                                         { { 270, 190 }, { 510, 350 } } } };

// Keeps references to the document and the pane state, so both must outlive it. Inserts are held
// as ids and matched to the quarters by index.
class FaceFrames final : public editors::FrameworkApp {
public:
    FaceFrames(Document& document, PaneState& view, std::array<std::uint64_t, 4> inserts, ChainOwner owner)
        : document_(document), view_(view), inserts_(inserts), owner_(owner) {}
    test::PictureRequest shot;
    bool problem = false;

    void ui(editors::Ui& ui, editors::NativeWindow& window) override {
        shot.frame(ui, window);
        ImGui::SetNextWindowPos({ 0, 0 });
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        // Begin takes up the window padding, so the zero is pushed before it and popped right
        // after, leaving the faces with the normal style.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, { 0, 0 });
        ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::PopStyleVar();
        for (std::size_t i = 0; i < inserts_.size(); ++i) {
            // Looked up by id on every frame because clicks edit the project in between. A removed
            // insert gives null and leaves its quarter empty, while the other faces stay where
            // they are.
            const Insert* insert = document_.project().insert(owner_, inserts_[i]);
            if (insert == nullptr)
                continue;
            RackFaceItem item;
            item.insert = insert;
            item.owner = owner_;
            // Only the first face can carry the problem, so the red name is looked for in the
            // first quarter alone.
            item.problem = problem && i == 0;
            item.category = k_category;
            item.display_name = "Module";
            item.area = k_areas[i];
            rack_face(ui, document_, view_, item);
        }
        ImGui::End();
    }

private:
    Document& document_;
    PaneState& view_;
    std::array<std::uint64_t, 4> inserts_;
    ChainOwner owner_;
};

// The server is the first member and so the last destroyed. If it is not running, the constructor
// stops early: doc, session and frames stay empty and ready() is false.
struct Window {
    editors::testing::XServer server{};
    test::Rig rig{};
    std::uint64_t track = 0;
    // A playing reverb, a bypassed reverb, a flat equalizer, a plug-in.
    std::array<std::uint64_t, 4> inserts{};
    std::optional<Document> doc{};
    PaneState view{};
    std::unique_ptr<editors::WindowSession> session{};
    std::optional<FaceFrames> frames{};

    Window() {
        if (!server.running())
            return;
        Project p = Project::create("Rack", 48000);
        track = p.add_track("Vocals");
        const ChainOwner owner = ChainOwner::track(track);
        // The ids follow the order of k_areas and are taken before the project moves into the
        // document; the tests use the same indices.
        inserts = { *p.add_insert(owner, "reverb", {}), *p.add_insert(owner, "reverb", {}),
                    *p.add_insert(owner, "eq", {}), *p.add_insert(owner, "clap:org.orvella.test", {}) };
        p.insert_mut(owner, inserts[1])->bypass = true;
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
        doc->poll();
        session = test::open_test_window({ 520, 360 });
        if (session)
            frames.emplace(*doc, view, inserts, owner);
        frame(3);
    }
    // The frames refer to doc and view, so they go first, then the session while the server still
    // exists.
    ~Window() {
        frames.reset();
        session.reset();
    }
    bool ready() const { return session != nullptr; }
    ChainOwner owner() const { return ChainOwner::track(track); }
    void frame(int count = 1) {
        // Frames are created whenever a session is, so testing the session covers both
        // dereferences.
        for (int i = 0; i < count && session; ++i)
            session->frame(*frames);
    }
    void push(InputEvent e) { session->ui().push_event(std::move(e)); }
    // Runs a frame at once so that the new state is in place before the next click. Here ctrl sets
    // command as well.
    void modifiers(bool shift, bool ctrl) {
        InputEvent e;
        e.kind = InputEvent::Kind::Modifiers;
        e.modifiers.shift = shift;
        e.modifiers.ctrl = e.modifiers.command = ctrl;
        push(e);
        frame();
    }
    void click(Vec2 at) { test::click_frames(*session, *frames, at); }
    const editors::RgbaPicture& picture() {
        return frames->shot.take([&] { frame(3); });
    }
};

// Four values per pixel, rows without gaps, alpha dropped. In a picture 520 wide, point (18, 109)
// starts at (109 * 520 + 18) * 4 = 226792. Bounds are not checked, so the point must lie inside
// the picture.
std::array<int, 3> pixel(const editors::RgbaPicture& pic, float x, float y) {
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(pic.width) +
                            static_cast<std::size_t>(x)) * 4;
    return { pic.pixels[at], pic.pixels[at + 1], pic.pixels[at + 2] };
}

// The tolerance is inclusive and holds for each channel by itself: 90 with tolerance 40 accepts 50
// to 130.
bool near(std::array<int, 3> a, std::array<int, 3> b, int tolerance) {
    for (std::size_t i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

bool reddish(std::array<int, 3> p) { return p[0] > 150 && p[1] < 120 && p[2] < 110; }

bool any_red_in(const editors::RgbaPicture& pic, Rect box) {
    for (float y = box.min.y; y < box.max.y; ++y)
        for (float x = box.min.x; x < box.max.x; ++x)
            if (reddish(pixel(pic, x, y)))
                return true;
    return false;
}

TEST(RackFaceWindow, PixelsShowFadingRedNamesAndAFlatCurve) {
    Window w;
    if (!w.server.running())
        GTEST_SKIP() << "no private X server: " << w.server.error();
    ASSERT_TRUE(w.ready());
    const editors::RgbaPicture& plain = w.picture();
    ASSERT_GT(plain.width, 500);

    // The value well of the first knob: 4 points in from its left edge.
    // Body 36..140 of a face at y 10: a cell 60 wide, the well 52.
    const auto well_point = [](const Rect& area) {
        // For the first quarter cx is 40 and top is 101, which gives the point (18, 109).
        const float cx = area.min.x + 30.0f;
        const float top = area.min.y + 26.0f + (104.0f - 78.0f) / 2.0f + 14.0f + 34.0f + 4.0f;
        return Vec2{ cx - 26.0f + 4.0f, top + 8.0f };
    };
    const Vec2 playing = well_point(k_areas[0]);
    const Vec2 bypassed = well_point(k_areas[1]);
    EXPECT_TRUE(near(pixel(plain, playing.x, playing.y), { 13, 15, 19 }, 2));
    // A spot in the same bypassed body, just left of the well, serves as the colour beneath the
    // fade.
    const auto behind = pixel(plain, k_areas[1].min.x + 2.0f, k_areas[1].min.y + 40.0f);
    std::array<int, 3> faded{};
    // With 40 behind, red comes to 0.45 * 13 + 0.55 * 40 = 27.85, so 28.
    for (std::size_t i = 0; i < 3; ++i)
        faded[i] = static_cast<int>(std::lround(0.45 * std::array<int, 3>{ 13, 15, 19 }[i] + 0.55 * behind[i]));
    EXPECT_TRUE(near(pixel(plain, bypassed.x, bypassed.y), faded, 3));

    const Rect name_box{ { k_areas[0].min.x + 24.0f, k_areas[0].min.y + 2.0f },
                         { k_areas[0].min.x + 90.0f, k_areas[0].min.y + 18.0f } };
    // The box must hold no red beforehand, or finding red after the flag is set would prove
    // nothing.
    EXPECT_FALSE(any_red_in(plain, name_box));
    w.frames->problem = true;
    EXPECT_TRUE(any_red_in(w.picture(), name_box));

    // The equalizer's box: body inset by 2 and 6; mid row at its centre.
    const Rect eq = k_areas[2];
    const Rect box{ { eq.min.x + 2.0f, eq.min.y + 32.0f }, { eq.max.x - 2.0f, eq.max.y - 36.0f } };
    const float mid = box.center().y;
    // Same numbers as k_category, which is handed to the faces; change both together.
    const std::array<int, 3> line{ 90, 150, 230 };
    // Eleven columns, x 24 to 224. The box runs from y 222 to 314, so mid is 268 and the line may
    // sit on row 267, 268 or 269.
    for (float x = box.min.x + 12.0f; x < box.max.x - 12.0f; x += 20.0f) {
        SCOPED_TRACE(x);
        bool on_mid = false;
        for (float y = mid - 1.0f; y <= mid + 1.0f; ++y)
            on_mid = on_mid || near(pixel(plain, x, y), line, 40);
        EXPECT_TRUE(on_mid);
        // Rows 266 to 270 are left out, since the line's soft edges may reach them.
        for (float y = box.min.y + 2.0f; y < box.max.y - 2.0f; ++y)
            if (std::abs(y - mid) > 2.0f) {
                EXPECT_FALSE(near(pixel(plain, x, y), line, 40)) << y;
            }
    }
}

TEST(RackFaceWindow, ClicksSwitchRemoveAndOpen) {
    Window w;
    if (!w.server.running())
        GTEST_SKIP() << "no private X server: " << w.server.error();
    ASSERT_TRUE(w.ready());
    Document& doc = *w.doc;
    const Vec2 power0{ k_areas[0].min.x + 9.0f, k_areas[0].min.y + 10.0f };
    w.click(power0);
    ASSERT_EQ(doc.history.undo_stack.size(), 1u);
    EXPECT_EQ(doc.history.undo_stack.back().label, "Bypass insert");
    EXPECT_TRUE(doc.project().insert(w.owner(), w.inserts[0])->bypass);

    const Vec2 name2{ k_areas[2].min.x + 50.0f, k_areas[2].min.y + 10.0f };
    w.click(name2);
    ASSERT_EQ(w.view.selected_inserts.size(), 1u);
    EXPECT_EQ(w.view.selected_inserts[0].insert, w.inserts[2]);

    const Vec2 name3{ k_areas[3].min.x + 50.0f, k_areas[3].min.y + 10.0f };
    // Repeated clicks on the plug-in's name must still leave a single pending window.
    for (int i = 0; i < 3; ++i)
        w.click(name3);
    EXPECT_EQ(w.view.effect_panel.pending_plugin_windows.size(), 1u);

    // The same point that selected the equalizer now removes it, because ctrl is held. It is
    // released afterwards so that it cannot affect later clicks.
    w.modifiers(false, true);
    w.click(name2);
    w.modifiers(false, false);
    EXPECT_EQ(doc.project().insert(w.owner(), w.inserts[2]), nullptr);
    EXPECT_EQ(doc.history.undo_stack.back().label, "Remove insert");
    EXPECT_TRUE(w.view.selected_inserts.empty()) << "its window closes with it";
}

} // namespace
} // namespace orvella::ui
