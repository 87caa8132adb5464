// The chorus's and the mastering chain's editor windows, opened by the
// effect editing area of a real project beside a real main window on a
// private X server, the project playing through the dummy back-end: a
// click on the chorus row of the strip's inserts opens the window with the
// LFO card over its three cards, whose dots move on screen; under the light
// theme the chain's multiband stage draws dark inside the light chain
// editor.

#include "mixer/effect_editing_area.hpp"
#include "mixer/insert_window_state.hpp"
#include "mixer/strip_helpers.hpp"
#include "mixer/strip_inserts.hpp"

#include "support/document_fixture.hpp"
#include "support/engine_stream.hpp"
#include "support/painted_text.hpp"
#include "support/test_window.hpp"

#include "orvella/io/dummy_backend.hpp"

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
constexpr std::uint64_t k_chorus = 50;
constexpr std::uint64_t k_master_chain = 51;
constexpr editors::Rgba k_frame_fill = editors::Rgba::rgb(16, 19, 25);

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
    io::DummyBackend backend{};
    std::unique_ptr<io::Stream> stream{};
    std::unique_ptr<editors::WindowSession> session{};
    AreaFrames frames{};
    editors::PaintRecording shown;  // the last frame of the editor window
    std::optional<editors::RgbaPicture> picture;

    static Document make(test::Rig& rig, std::uint64_t& track) {
        Project p = Project::create("Chorus", k_rate);
        track = p.add_track("Pad");
        track_make_mut(p.tracks.front()).inserts.push_back(Insert{ .id = k_chorus, .effect = "chorus", .params = {} });
        p.master.inserts.push_back(Insert{ .id = k_master_chain, .effect = "mastering", .params = {} });
        p.next_id = std::max<std::uint64_t>(p.next_id, k_master_chain + 1);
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
        stream.reset();
        session.reset();
    }
    void play() {
        test::EngineSource source(doc);
        io::StreamConfig config;
        config.sample_rate = k_rate;
        config.buffer_size = 256;
        auto opened = backend.open(config, source);
        ASSERT_TRUE(opened) << opened.error().message();
        stream = std::move(*opened);
        doc.engine->send_transport(TransportCommand::Play);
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

// The LFO display's card: the rectangle the curves are clipped to.
std::optional<editors::Rect> lfo_card(const editors::PaintRecording& rec) {
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Path && s.points.size() == 201)
            return s.clip;
    return std::nullopt;
}

TEST(ModulationEditorWindow, AChorusRowOpensItsEditorWhoseDotsMoveOnScreen) {
    Playing m(true);
    if (!m.server.running())
        GTEST_SKIP() << "no private X server: " << m.server.error();
    ASSERT_NE(m.session, nullptr);
    m.play();
    ASSERT_TRUE(m.stream);
    m.frames_until(k_chorus, [] { return false; }, 3);
    std::optional<Vec2> row;
    for (const editors::Shape& s : m.frames.main)
        if (s.kind == editors::Shape::Kind::Text && s.text.find("Chorus") != std::string::npos)
            row = s.rect.center();
    ASSERT_TRUE(row) << "the chorus row in the strip's inserts";
    m.click_main(*row);
    ASSERT_TRUE(m.frames_until(k_chorus, [&] { return m.window_ui(k_chorus) != nullptr && lfo_card(m.shown); }))
        << "the chorus in a window of its own";
    m.frames_until(k_chorus, [] { return false; }, 10);

    const std::optional<editors::Rect> card = lfo_card(m.shown);
    ASSERT_TRUE(card);
    for (const char* title : { "LFO", "Voices", "Output" }) {
        const editors::Shape* t = test::painted_text(m.shown, title);
        ASSERT_NE(t, nullptr) << title;
        EXPECT_GT(t->rect.min.y, card->max.y) << title << " under the display";
    }
    EXPECT_NE(test::painted_text(m.shown, "0.80 Hz"), nullptr);  // the chorus's default rate

    // Two screenshots a quarter of a second apart: the plot's pixels moved.
    const editors::RgbaPicture* first = m.screenshot(k_chorus);
    ASSERT_NE(first, nullptr) << "the window sent no picture";
    const editors::RgbaPicture a = *first;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const editors::RgbaPicture* second = m.screenshot(k_chorus);
    ASSERT_NE(second, nullptr) << "the window sent no picture";
    ASSERT_EQ(a.width, second->width);
    int changed = 0;
    for (float y = card->min.y + 18.0f; y < card->max.y - 18.0f; y += 1.0f)
        for (float x = card->min.x + 14.0f; x < card->max.x - 14.0f; x += 1.0f)
            changed += pixel(a, { x, y }) != pixel(*second, { x, y }) ? 1 : 0;
    EXPECT_GT(changed, 50) << "the dots stood still";
    EXPECT_EQ(m.stream->status().alloc_violations.load(), 0u);
}

TEST(ModulationEditorWindow, TheMultibandStageOfAMasteringChainDrawsDarkInsideTheLightChainEditor) {
    Playing m(false);
    if (!m.server.running())
        GTEST_SKIP() << "no private X server: " << m.server.error();
    ASSERT_NE(m.session, nullptr);
    select_item(m.view, ChainOwner::master(), k_master_chain);
    ASSERT_TRUE(m.frames_until(k_master_chain, [&] { return m.window_ui(k_master_chain) != nullptr; }))
        << "the mastering chain in a window of its own";
    m.frames_until(k_master_chain, [] { return false; }, 20);
    const editors::Shape* chip = test::painted_text(m.shown, "MB-Comp");
    ASSERT_NE(chip, nullptr) << "the multiband stage's chip";
    test::click_in(*m.window_ui(k_master_chain), chip->rect.center(),
                   [&](int count) { m.frames_until(k_master_chain, [] { return false; }, count); });
    m.frames_until(k_master_chain, [] { return false; }, 20);
    ASSERT_FALSE(m.window_ui(k_master_chain)->dark_mode()) << "the window's own theme is light";

    std::optional<editors::Rect> stage;
    for (const editors::Shape& s : m.shown)
        if (s.kind == editors::Shape::Kind::Rect && s.fill == k_frame_fill)
            stage = s.rect;
    ASSERT_TRUE(stage) << "the stage's dark frame";
    const editors::Shape* gain = nullptr;
    for (const editors::Shape& s : m.shown)
        if (s.kind == editors::Shape::Kind::Text && s.fill == editors::dark_palette().text_weak &&
            stage->contains(s.rect.center()))
            gain = &s;
    EXPECT_NE(gain, nullptr) << "the stage's texts in the dark palette";

    const editors::RgbaPicture* pic = m.screenshot(k_master_chain);
    ASSERT_NE(pic, nullptr) << "the window sent no picture";
    const auto inside = pixel(*pic, { stage->min.x + 6.0f, stage->min.y + 6.0f });
    EXPECT_LT(inside[0] + inside[1] + inside[2], 3 * 60) << "the stage is dark on screen";
    const auto outside = pixel(*pic, { 3.0f, 3.0f });
    EXPECT_GT(outside[0] + outside[1] + outside[2], 3 * 180) << "the chain editor around it is light";
}

} // namespace
} // namespace orvella::ui
