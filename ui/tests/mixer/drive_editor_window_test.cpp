// The drive's editor window, opened by the effect editing area of a real
// project beside a real main window on a private X server, the project
// playing generated guitar-like plucks through the dummy back-end: a click
// on the drive row of the strip's inserts opens the window, whose input and
// output spectra move while the drive curve and the six points show in
// their colours on screen.

#include "mixer/effect_editing_area.hpp"
#include "mixer/insert_window_state.hpp"
#include "mixer/strip_helpers.hpp"
#include "mixer/strip_inserts.hpp"

#include "support/document_fixture.hpp"
#include "support/engine_stream.hpp"
#include "support/painted_text.hpp"
#include "support/played_output.hpp"
#include "support/test_window.hpp"

#include "orvella/io/dummy_backend.hpp"
#include "orvella/media/wav_writer.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/window/secondary_windows.hpp>
#include <orvella/editors/window/window_loop.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/testing/temp_dir.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <thread>

namespace orvella::ui {
namespace {

using editors::Vec2;

constexpr std::uint32_t k_rate = 48000;
constexpr std::uint64_t k_drive = 50;
constexpr std::uint64_t k_loop = 2 * k_rate;

// A guitar-like pluck every half second: a plucked string's decaying
// harmonics of 110 Hz, the upper ones dying sooner.
std::filesystem::path write_plucks(const std::filesystem::path& file) {
    std::vector<float> samples(k_loop);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i % (k_rate / 2)) / k_rate;
        double v = 0.0;
        for (int h = 1; h <= 12; ++h)
            v += std::exp(-t * (3.0 + 2.0 * h)) * std::sin(2.0 * std::numbers::pi * 110.0 * h * t) / h;
        samples[i] = static_cast<float>(0.3 * v);
    }
    EXPECT_TRUE(media::write_wav_f32(file, media::AudioData::create({ samples, samples }, k_rate)));
    return file;
}

class AreaFrames final : public editors::FrameworkApp {
public:
    void ui(editors::Ui& ui, editors::NativeWindow&) override {
        main.clear();
        ui.set_recording(&main);
        test::begin_host_window();
        doc->poll();
        ImGui::BeginGroup();
        strip_inserts_section(*view, ui, *doc, ChainOwner::track(track), doc->project().inserts(ChainOwner::track(track)),
                              102.92f, "Guitar", false, true);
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

// Made before the document, which opens the clip written into it.
struct PluckFolder {
    orvella::testing::TempDir dir{};
};

struct Playing : PluckFolder {
    editors::testing::XServer server{};
    test::Rig rig;
    std::uint64_t track = 0;
    Document doc = make(rig, track, dir.path());
    PaneState view = mixer_windows(nullptr);
    io::DummyBackend backend{};
    std::unique_ptr<io::Stream> stream{};
    std::unique_ptr<editors::WindowSession> session{};
    AreaFrames frames{};
    editors::PaintRecording shown;  // the last frame of the editor window
    std::optional<editors::RgbaPicture> picture;

    static Document make(test::Rig& rig, std::uint64_t& track, const std::filesystem::path& dir) {
        Project p = Project::create("Plucks", k_rate);
        track = p.add_track("Guitar");
        const std::uint64_t source = p.alloc_id();
        p.sources[source] = Source{ FilePath(write_plucks(dir / "plucks.wav")), 2, k_rate, k_loop };
        EXPECT_TRUE(p.add_audio_clip(track, source, 0));
        track_make_mut(p.tracks.front()).inserts.push_back(Insert{ .id = k_drive, .effect = "drive", .params = {} });
        p.next_id = std::max<std::uint64_t>(p.next_id, k_drive + 1);
        p.loop_range = SampleRange{ 0, k_loop };
        DocumentEnv env = rig.env();
        env.make_engine = [] { return make_engine_link(); };
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, env);
    }

    Playing() {
        frames.doc = &doc;
        frames.view = &view;
        frames.track = track;
        test::load_media(rig, doc);
        if (!server.running())
            return;
        session = test::open_test_window({ 400, 300 });
        if (session)
            session->ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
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

const editors::Shape* path_of(const editors::PaintRecording& rec, std::size_t size, float width,
                              editors::Rgba color) {
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Path && s.points.size() == size && s.stroke.width == width &&
            s.stroke.color == color)
            return &s;
    return nullptr;
}

bool near(std::array<std::uint8_t, 4> got, editors::Rgba want) {
    return std::abs(got[0] - want.r) <= 1 && std::abs(got[1] - want.g) <= 1 && std::abs(got[2] - want.b) <= 1;
}

TEST(DriveEditorWindow, ADriveRowOpensItsEditorWhoseSpectraMoveAndWhoseCurveAndPointsShowOnScreen) {
    Playing m;
    if (!m.server.running())
        GTEST_SKIP() << "no private X server: " << m.server.error();
    ASSERT_NE(m.session, nullptr);
    m.play();
    ASSERT_TRUE(m.stream);
    m.frames_until(k_drive, [] { return false; }, 3);
    std::optional<Vec2> row;
    for (const editors::Shape& s : m.frames.main)
        if (s.kind == editors::Shape::Kind::Text && s.text.find("Drive") != std::string::npos)
            row = s.rect.center();
    ASSERT_TRUE(row) << "the drive row in the strip's inserts";
    m.click_main(*row);
    const editors::Rgba orange = editors::Rgba::rgb(255, 146, 64);
    const editors::Rgba input_line{ 86, 88, 92, 102 };
    const editors::Rgba output_line{ 43, 118, 133, 153 };
    const auto spectra = [&] {
        return path_of(m.shown, 128, 1.2f, input_line) != nullptr && path_of(m.shown, 128, 1.2f, output_line) != nullptr;
    };
    ASSERT_TRUE(m.frames_until(k_drive, [&] { return m.window_ui(k_drive) != nullptr && spectra(); }, 600))
        << "the drive in a window of its own, with both spectra";

    // Both spectra move while the plucks play.
    const std::vector<Vec2> in0 = path_of(m.shown, 128, 1.2f, input_line)->points;
    const std::vector<Vec2> out0 = path_of(m.shown, 128, 1.2f, output_line)->points;
    bool in_moved = false;
    bool out_moved = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!(in_moved && out_moved) && std::chrono::steady_clock::now() < until) {
        m.frames_until(k_drive, [] { return false; }, 1);
        if (const editors::Shape* in = path_of(m.shown, 128, 1.2f, input_line))
            in_moved = in_moved || in->points != in0;
        if (const editors::Shape* out = path_of(m.shown, 128, 1.2f, output_line))
            out_moved = out_moved || out->points != out0;
    }
    EXPECT_TRUE(in_moved) << "the input spectrum stood still";
    EXPECT_TRUE(out_moved) << "the output spectrum stood still";

    const editors::Shape* curve = path_of(m.shown, 201, 2.2f, orange);
    ASSERT_NE(curve, nullptr);
    // The six points' rings, in their colours, and their centres.
    const std::array<editors::Rgba, 6> colors{ orange, editors::Rgba::rgb(236, 92, 92), editors::Rgba::rgb(250, 204, 72),
                                               editors::Rgba::rgb(92, 176, 255), editors::Rgba::rgb(102, 214, 150),
                                               editors::Rgba::rgb(196, 120, 255) };
    std::array<std::optional<Vec2>, 6> points;
    for (const editors::Shape& s : m.shown)
        for (std::size_t i = 0; i < colors.size(); ++i)
            if (s.kind == editors::Shape::Kind::Circle && s.rounding == 6.5f && s.stroke.color == colors[i])
                points[i] = s.rect.center();
    const editors::RgbaPicture* pic = m.screenshot(k_drive);
    ASSERT_NE(pic, nullptr) << "the window sent no picture";
    // The curve's flat middle, on the pixel row its line runs through.
    const Vec2 mid = curve->points[100];
    EXPECT_TRUE(near(pixel(*pic, { mid.x, mid.y }), orange)) << "the orange curve on screen";
    for (std::size_t i = 0; i < colors.size(); ++i) {
        ASSERT_TRUE(points[i]) << i;
        // The ring's middle on one of its four sides (a curve may run
        // through the others, blended into their edges).
        bool shown = false;
        for (const Vec2 d : { Vec2{ 6.5f, 0.0f }, Vec2{ -6.5f, 0.0f }, Vec2{ 0.0f, 6.5f }, Vec2{ 0.0f, -6.5f } })
            shown = shown || near(pixel(*pic, { points[i]->x + d.x, points[i]->y + d.y }), colors[i]);
        EXPECT_TRUE(shown) << "point " << i << " in its colour on screen";
    }
    EXPECT_EQ(m.stream->status().alloc_violations.load(), 0u);
}

} // namespace
} // namespace orvella::ui
