// The pitch correction editor's window, opened by the effect editing area
// of a real project beside a real main window on a private X server: a
// click on the Kesto-Correct row of the strip's inserts, while a track
// plays an A3 sung 30 cents sharp through the dummy back-end, opens the
// editor, whose read-out names the note and the correction.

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
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/window/secondary_windows.hpp>
#include <orvella/editors/window/window_loop.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/testing/temp_dir.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

namespace orvella::ui {
namespace {

using editors::Vec2;

constexpr std::uint32_t k_rate = 48000;
constexpr std::uint64_t k_correct = 50;
constexpr std::uint64_t k_length = 8 * k_rate;

// 220 Hz (A3) raised by 30 cents.
std::filesystem::path write_tone(const std::filesystem::path& file) {
    const double hz = 220.0 * std::pow(2.0, 30.0 / 1200.0);
    std::vector<float> samples(k_length);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.3f * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / k_rate));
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
                              102.92f, "Voice", false, true);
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

// Made before the document, which opens the tone written into it.
struct ToneFolder {
    orvella::testing::TempDir dir{};
};

struct Playing : ToneFolder {
    editors::testing::XServer server{};
    test::Rig rig;
    std::uint64_t track = 0;
    Document doc = make(rig, dir.path(), track);
    PaneState view = mixer_windows(nullptr);
    io::DummyBackend backend{};
    std::unique_ptr<io::Stream> stream{};
    std::unique_ptr<editors::WindowSession> session{};
    AreaFrames frames{};
    editors::PaintRecording shown;  // the last frame of the editor window

    static Document make(test::Rig& rig, const std::filesystem::path& dir, std::uint64_t& track) {
        Project p = Project::create("Sung", k_rate);
        track = p.add_track("Voice");
        const std::uint64_t source = p.alloc_id();
        p.sources[source] = Source{ FilePath(write_tone(dir / "tone.wav")), 2, k_rate, k_length };
        EXPECT_TRUE(p.add_audio_clip(track, source, 0));
        track_make_mut(p.tracks.front())
            .inserts.push_back(Insert{ .id = k_correct, .effect = "pitch_correct", .params = {} });
        p.next_id = std::max<std::uint64_t>(p.next_id, k_correct + 1);
        p.loop_range = SampleRange{ 0, k_length };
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
    editors::Ui* window_ui() { return session->secondary_windows().window_ui(insert_window_name(k_correct)); }
    // Session frames, the editor window's painting kept, until `done`.
    bool frames_until(const std::function<bool()>& done, int limit = 300) {
        for (int i = 0; i < limit; ++i) {
            editors::PaintRecording rec;
            if (editors::Ui* ui = window_ui())
                ui->set_recording(&rec);
            session->frame(frames);
            std::vector<editors::NativeWindow*> all = session->secondary_windows().native_windows();
            all.push_back(&session->window());
            editors::NativeWindow::wait_for_any_activity(all, std::chrono::milliseconds(10));
            session->secondary_windows().draw_due(&frames);
            if (editors::Ui* now = window_ui())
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
};

// The cents of the read-out's "Moved by …" line, when it is painted.
std::optional<int> moved_cents(const editors::PaintRecording& rec) {
    for (const editors::Shape& s : rec) {
        int cents = 0;
        if (s.kind == editors::Shape::Kind::Text && std::sscanf(s.text.c_str(), "Moved by %d cents", &cents) == 1)
            return cents;
    }
    return std::nullopt;
}

const editors::Shape* target_note(const editors::PaintRecording& rec) {
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Text && s.font == editors::FontId{ editors::semibold_family, 40.0f })
            return &s;
    return nullptr;
}

TEST(PitchCorrectWindow, ARowOfTheInsertsOpensTheEditorThatReadsTheSungNoteAndItsCorrection) {
    Playing m;
    if (!m.server.running())
        GTEST_SKIP() << "no private X server: " << m.server.error();
    ASSERT_NE(m.session, nullptr);
    m.play();
    ASSERT_TRUE(m.stream);
    m.frames_until([] { return false; }, 3);
    std::optional<Vec2> row;
    for (const editors::Shape& s : m.frames.main)
        if (s.kind == editors::Shape::Kind::Text && s.text.find("Kesto-Correct") != std::string::npos)
            row = s.rect.center();
    ASSERT_TRUE(row) << "the Kesto-Correct row in the strip's inserts";
    m.click_main(*row);
    ASSERT_TRUE(m.frames_until([&] { return m.window_ui() != nullptr && !m.shown.empty(); }))
        << "the pitch correction in a window of its own";

    // The correction settles within a few detections once the tone plays.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    bool read = false;
    while (!read && std::chrono::steady_clock::now() < until) {
        m.frames_until([] { return false; }, 1);
        const std::optional<int> cents = moved_cents(m.shown);
        read = cents && std::abs(*cents + 30) <= 3 && test::painted_text(m.shown, "Sung") != nullptr;
    }
    ASSERT_TRUE(read) << "the read-out never showed the correction";
    const editors::Shape* target = target_note(m.shown);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->text, "A3");
    bool sung_a3 = false;
    for (const editors::Shape& s : m.shown)
        sung_a3 = sung_a3 || (s.kind == editors::Shape::Kind::Text && s.text.rfind("A3  +", 0) == 0);
    EXPECT_TRUE(sung_a3) << "the sung note is A3, sharp";
    EXPECT_NEAR(*moved_cents(m.shown), -30, 3);
    EXPECT_EQ(m.stream->status().alloc_violations.load(), 0u);
}

} // namespace
} // namespace orvella::ui
