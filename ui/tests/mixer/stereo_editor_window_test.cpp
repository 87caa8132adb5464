// The stereo width and utility editors' windows, opened by the effect
// editing area of a real project beside a real main window on a private X
// server, the project playing a generated stereo loop through the dummy
// back-end: the width editor's scope spreads off its vertical axis and its
// strip reads a correlation below +1 for a sine whose right channel lags
// by 1 ms; the utility editor reads a balance to the left, with a red dot,
// for a loop whose left channel is 6 dB louder.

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
#include <string>

namespace orvella::ui {
namespace {

using editors::Vec2;

constexpr std::uint32_t k_rate = 48000;
constexpr std::uint64_t k_loop = k_rate;
constexpr std::uint64_t k_insert = 50;
const editors::Rgba k_red = editors::Rgba::rgb(232, 72, 72);

// A 250 Hz sine in each channel: `right_gain` scales the right one, which
// lags the left by `delay` samples.
std::filesystem::path write_loop(const std::filesystem::path& file, float right_gain, std::size_t delay) {
    std::vector<float> left(k_loop);
    std::vector<float> right(k_loop);
    const auto sine = [](std::size_t i) {
        // 192 samples a period, so the loop joins without a click.
        return 0.2f * static_cast<float>(std::sin(2.0 * std::numbers::pi * static_cast<double>(i) / 192.0));
    };
    for (std::size_t i = 0; i < k_loop; ++i) {
        left[i] = sine(i);
        right[i] = right_gain * sine(i + k_loop - delay);
    }
    EXPECT_TRUE(media::write_wav_f32(file, media::AudioData::create({ left, right }, k_rate)));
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
                              102.92f, "Loop", false, true);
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

// Made before the document, which opens the loop written into it.
struct LoopFolder {
    orvella::testing::TempDir dir{};
};

struct Playing : LoopFolder {
    editors::testing::XServer server{};
    test::Rig rig;
    std::uint64_t track = 0;
    Document doc;
    PaneState view = mixer_windows(nullptr);
    io::DummyBackend backend{};
    std::unique_ptr<io::Stream> stream{};
    std::unique_ptr<editors::WindowSession> session{};
    AreaFrames frames{};
    editors::PaintRecording shown;  // the last frame of the editor window

    static Document make(test::Rig& rig, const std::filesystem::path& wav, const std::string& effect,
                         std::uint64_t& track) {
        Project p = Project::create("Stereo", k_rate);
        track = p.add_track("Loop");
        const std::uint64_t source = p.alloc_id();
        p.sources[source] = Source{ FilePath(wav), 2, k_rate, k_loop };
        EXPECT_TRUE(p.add_audio_clip(track, source, 0));
        track_make_mut(p.tracks.front()).inserts.push_back(Insert{ .id = k_insert, .effect = effect, .params = {} });
        p.next_id = std::max<std::uint64_t>(p.next_id, k_insert + 1);
        p.loop_range = SampleRange{ 0, k_loop };
        DocumentEnv env = rig.env();
        env.make_engine = [] { return make_engine_link(); };
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, env);
    }

    Playing(const std::string& effect, float right_gain, std::size_t delay)
        : doc(make(rig, write_loop(dir.path() / "loop.wav", right_gain, delay), effect, track)) {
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
    editors::Ui* window_ui() { return session->secondary_windows().window_ui(insert_window_name(k_insert)); }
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
    // Plays, then opens the insert's window by a click on its row, whose
    // text contains `row_text`; false when there is no server.
    void open(std::string_view row_text) {
        ASSERT_NE(session, nullptr);
        play();
        ASSERT_TRUE(stream);
        frames_until([] { return false; }, 3);
        std::optional<Vec2> row;
        for (const editors::Shape& s : frames.main)
            if (s.kind == editors::Shape::Kind::Text && s.text.find(row_text) != std::string::npos)
                row = s.rect.center();
        ASSERT_TRUE(row) << "the insert's row in the strip's inserts";
        click_main(*row);
        ASSERT_TRUE(frames_until([&] { return window_ui() != nullptr && !shown.empty(); }))
            << "the insert in a window of its own";
    }
};

const editors::Shape* text_starting(const editors::PaintRecording& rec, std::string_view start) {
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Text && s.text.starts_with(start))
            return &s;
    return nullptr;
}

TEST(StereoEditorWindow, AWideningScopeSpreadsOffItsAxisForADelayedRightChannel) {
    Playing m("imager", 1.0f, k_rate / 1000);
    if (!m.server.running())
        GTEST_SKIP() << "no private X server: " << m.server.error();
    m.open("Wide");
    if (HasFatalFailure())
        return;
    // The meters arrive with the played blocks; wait for a low correlation.
    float correlation = 1.0f;
    int off_axis = 0;
    m.frames_until([&] {
        const editors::Shape* reading = text_starting(m.shown, "Correlation ");
        if (reading == nullptr)
            return false;
        correlation = std::stof(reading->text.substr(std::string("Correlation ").size()));
        std::optional<Vec2> centre;
        for (const editors::Shape& s : m.shown)
            if (s.kind == editors::Shape::Kind::Circle && s.rounding == 98.0f)
                centre = s.rect.center();
        off_axis = 0;
        for (const editors::Shape& s : m.shown)
            if (centre && s.kind == editors::Shape::Kind::Circle && s.rounding == 2.0f &&
                std::abs(s.rect.center().x - centre->x) > 4.0f)
                ++off_axis;
        return correlation < 0.9f && off_axis > 8;
    });
    EXPECT_LT(correlation, 0.9f) << "the strip's reading";
    EXPECT_GT(off_axis, 8) << "the scope's points beside its vertical axis";
    EXPECT_EQ(m.stream->status().alloc_violations.load(), 0u);
}

TEST(StereoEditorWindow, AUtilityReadsALouderLeftChannelWithARedDot) {
    Playing m("utility", 0.5f, 0);
    if (!m.server.running())
        GTEST_SKIP() << "no private X server: " << m.server.error();
    m.open("Utility");
    if (HasFatalFailure())
        return;
    const bool read = m.frames_until([&] {
        const editors::Shape* balance = text_starting(m.shown, "Balance ");
        return balance != nullptr && balance->text.ends_with("dB to the left");
    });
    ASSERT_TRUE(read) << "the balance reading";
    int red = 0;
    for (const editors::Shape& s : m.shown)
        red += s.kind == editors::Shape::Kind::Circle && s.rounding == 6.0f && s.fill == k_red ? 1 : 0;
    EXPECT_EQ(red, 1) << "the balance dot warns, the correlation dot does not";
}

} // namespace
} // namespace orvella::ui
