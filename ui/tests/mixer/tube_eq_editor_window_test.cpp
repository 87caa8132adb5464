// The tube equaliser's editor window, opened by the effect editing area of
// a real project beside a real main window on a private X server: a click
// on the insert's row in the strip's inserts opens it; on screen the
// faceplate shows its teal gradient and its screws, and a drag on the low
// Boost knob writes the value in one undo step and lifts the curve's low
// end.

#include "mixer/effect_editing_area.hpp"
#include "mixer/insert_window_state.hpp"
#include "mixer/strip_helpers.hpp"
#include "mixer/strip_inserts.hpp"

#include "support/document_fixture.hpp"
#include "support/painted_text.hpp"
#include "support/test_window.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/window/secondary_windows.hpp>
#include <orvella/editors/window/window_loop.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <chrono>
#include <memory>
#include <thread>

namespace orvella::ui {
namespace {

using editors::Vec2;

constexpr std::uint32_t k_rate = 48000;
constexpr std::uint64_t k_tube_eq = 60;

class AreaFrames final : public editors::FrameworkApp {
public:
    void ui(editors::Ui& ui, editors::NativeWindow&) override {
        main.clear();
        ui.set_recording(&main);
        test::begin_host_window();
        doc->poll();
        ImGui::BeginGroup();
        strip_inserts_section(*view, ui, *doc, ChainOwner::track(track), doc->project().inserts(ChainOwner::track(track)),
                              102.92f, "Pad", false, true);
        ImGui::EndGroup();
        effect_editing_area(*view, ui, *doc);
        ImGui::End();
        ui.set_recording(nullptr);
    }
    Document* doc = nullptr;
    PaneState* view = nullptr;
    std::uint64_t track = 0;
    editors::PaintRecording main;
};

struct Playing {
    editors::testing::XServer server{};
    test::Rig rig;
    std::uint64_t track = 0;
    Document doc = make(rig, track);
    PaneState view = mixer_windows(nullptr);
    std::unique_ptr<editors::WindowSession> session{};
    AreaFrames frames{};
    editors::PaintRecording shown;  // the last frame of the editor window
    std::optional<editors::RgbaPicture> picture;

    static Document make(test::Rig& rig, std::uint64_t& track) {
        Project p = Project::create("Tube", k_rate);
        track = p.add_track("Pad");
        track_make_mut(p.tracks.front()).inserts.push_back(Insert{ .id = k_tube_eq, .effect = "vintage_eq", .params = {} });
        p.next_id = std::max<std::uint64_t>(p.next_id, k_tube_eq + 1);
        DocumentEnv env = rig.env();
        env.make_engine = [] { return make_engine_link(); };
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, env);
    }

    explicit Playing(bool dark) {
        frames.doc = &doc;
        frames.view = &view;
        frames.track = track;
        if (!server.running())
            return;
        session = test::open_test_window({ 400, 300 });
        if (session)
            session->ui().set_visuals(editors::apply_visuals(dark ? editors::dark_palette() : editors::light_palette()));
    }
    ~Playing() {
        session.reset();
    }
    editors::Ui* window_ui(std::uint64_t insert) {
        return session->secondary_windows().window_ui(insert_window_name(insert));
    }
    void take_picture(editors::Ui* ui) {
        if (ui == nullptr)
            return;
        for (const editors::InputEvent& e : ui->input().events)
            if (e.kind == editors::InputEvent::Kind::Picture && e.picture)
                picture = *e.picture;
    }
    // Session frames, the editor window's painting kept, until `done`.
    bool frames_until(std::uint64_t insert, const std::function<bool()>& done, int limit = 300) {
        for (int i = 0; i < limit; ++i) {
            editors::PaintRecording rec;
            editors::Ui* ui = window_ui(insert);
            if (ui != nullptr)
                ui->set_recording(&rec);
            session->frame(frames);
            take_picture(window_ui(insert));
            std::vector<editors::NativeWindow*> all = session->secondary_windows().native_windows();
            all.push_back(&session->window());
            editors::NativeWindow::wait_for_any_activity(all, std::chrono::milliseconds(10));
            session->secondary_windows().draw_due(&frames);
            take_picture(window_ui(insert));
            if (editors::Ui* now = window_ui(insert))
                now->set_recording(nullptr);
            if (!rec.empty())
                shown = std::move(rec);
            if (done())
                return true;
        }
        return false;
    }
    // A click in the main window, each event in a main frame of its own.
    void click_main(Vec2 at) {
        editors::InputEvent e;
        e.kind = editors::InputEvent::Kind::PointerMoved;
        e.pos = at;
        session->ui().push_event(e);
        session->frame(frames);
        e.kind = editors::InputEvent::Kind::Button;
        for (const bool pressed : { true, false }) {
            e.pressed = pressed;
            session->ui().push_event(e);
            session->frame(frames);
        }
    }
    const editors::RgbaPicture* screenshot(std::uint64_t insert) {
        picture.reset();
        editors::NativeWindow* window = session->secondary_windows().native_window(insert_window_name(insert));
        if (window == nullptr)
            return nullptr;
        window->request_picture();
        frames_until(insert, [&] { return picture.has_value(); }, 100);
        return picture ? &*picture : nullptr;
    }
};

std::array<std::uint8_t, 4> pixel(const editors::RgbaPicture& pic, Vec2 at) {
    const int x = std::clamp(static_cast<int>(at.x), 0, pic.width - 1);
    const int y = std::clamp(static_cast<int>(at.y), 0, pic.height - 1);
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(pic.width) + static_cast<std::size_t>(x)) * 4;
    return { pic.pixels[i], pic.pixels[i + 1], pic.pixels[i + 2], pic.pixels[i + 3] };
}

const editors::Shape* curve(const editors::PaintRecording& rec) {
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Path && s.points.size() == 241)
            return &s;
    return nullptr;
}

// The faceplate: the gradient's four corners.
std::optional<editors::Rect> plate(const editors::PaintRecording& rec) {
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Mesh && s.mesh.vertices.size() == 4 &&
            s.mesh.vertices[0].color == editors::Rgba::rgb(36, 112, 130))
            return editors::Rect{ s.mesh.vertices[0].pos, s.mesh.vertices[2].pos };
    return std::nullopt;
}

void expect_colour(const editors::RgbaPicture& pic, Vec2 at, std::array<float, 3> want, const char* what) {
    const auto got = pixel(pic, at);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(static_cast<float>(got[i]), want[i], 2.0f) << what << " at " << at.x << "," << at.y << " channel " << i;
}

TEST(TubeEqEditorWindow, AnInsertRowOpensTheFaceplateWhoseBoostKnobLiftsTheCurve) {
    Playing m(true);
    if (!m.server.running())
        GTEST_SKIP() << "no private X server: " << m.server.error();
    ASSERT_NE(m.session, nullptr);
    m.frames_until(k_tube_eq, [] { return false; }, 3);
    std::optional<Vec2> row;
    for (const editors::Shape& s : m.frames.main)
        if (s.kind == editors::Shape::Kind::Text && s.text.find("Tube") != std::string::npos)
            row = s.rect.center();
    ASSERT_TRUE(row) << "the tube EQ row in the strip's inserts";
    m.click_main(*row);
    ASSERT_TRUE(m.frames_until(k_tube_eq, [&] { return m.window_ui(k_tube_eq) != nullptr && plate(m.shown); }))
        << "the tube EQ in a window of its own";
    m.frames_until(k_tube_eq, [] { return false; }, 10);

    const std::optional<editors::Rect> face = plate(m.shown);
    ASSERT_TRUE(face);
    const editors::Shape* before = curve(m.shown);
    ASSERT_NE(before, nullptr);
    const float low_before = before->points.front().y;

    // The gradient where neither the sheen nor the shadow reaches: near the
    // right edge, above the shadow; and near the top right, by the screw.
    const editors::RgbaPicture* pic = m.screenshot(k_tube_eq);
    ASSERT_NE(pic, nullptr) << "the window sent no picture";
    const auto gradient_at = [&](float y) {
        const float t = (y + 0.5f - face->min.y) / face->height();
        return std::array<float, 3>{ 36.0f + t * (23.0f - 36.0f), 112.0f + t * (80.0f - 112.0f), 130.0f + t * (96.0f - 130.0f) };
    };
    for (const float y : { face->min.y + 150.0f, face->min.y + 170.0f }) {
        const Vec2 at{ face->max.x - 12.0f, y };
        expect_colour(*pic, at, gradient_at(at.y), "the plate");
    }
    // The screw heads, clear of the highlight, the rim and the slot.
    for (const Vec2 screw : { Vec2{ face->min.x + 22.0f, face->min.y + 16.0f }, Vec2{ face->max.x - 22.0f, face->max.y - 16.0f } })
        expect_colour(*pic, { screw.x + 1.5f, screw.y + 1.5f }, { 168.0f, 172.0f, 176.0f }, "a screw");

    // The low Boost knob, the plate's first: dragged 75 px up from its 3.
    std::optional<Vec2> knob;
    for (const editors::Shape& s : m.shown)
        if (!knob && s.kind == editors::Shape::Kind::Circle && s.rounding == 21.0f && s.fill == editors::Rgba::rgb(16, 16, 18))
            knob = s.rect.center();
    ASSERT_TRUE(knob);
    editors::Ui& ui = *m.window_ui(k_tube_eq);
    const auto frames = [&](int count) { m.frames_until(k_tube_eq, [] { return false; }, count); };
    const std::size_t steps_before = m.doc.history.undo_stack.size();
    editors::InputEvent e;
    e.kind = editors::InputEvent::Kind::PointerMoved;
    e.pos = *knob;
    ui.push_event(e);
    frames(2);
    e.kind = editors::InputEvent::Kind::Button;
    e.pressed = true;
    ui.push_event(e);
    frames(2);
    for (int i = 1; i <= 10; ++i) {
        e.kind = editors::InputEvent::Kind::PointerMoved;
        e.pos = { knob->x, knob->y - 7.5f * static_cast<float>(i) };
        ui.push_event(e);
        frames(2);
    }
    e.kind = editors::InputEvent::Kind::Button;
    e.pressed = false;
    ui.push_event(e);
    frames(10);

    const Insert* insert = m.doc.project().insert(ChainOwner::track(m.track), k_tube_eq);
    ASSERT_NE(insert, nullptr);
    const auto boost = insert->params.find("low_boost");
    ASSERT_NE(boost, insert->params.end());
    EXPECT_NEAR(boost->second, 8.0f, 0.1f);
    EXPECT_EQ(m.doc.history.undo_stack.size(), steps_before + 1);
    const editors::Shape* after = curve(m.shown);
    ASSERT_NE(after, nullptr);
    EXPECT_LT(after->points.front().y, low_before - 1.0f) << "the curve rose at 20 Hz";
}

} // namespace
} // namespace orvella::ui
