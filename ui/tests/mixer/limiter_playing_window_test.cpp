// The limiter on the master of a project that plays a looped tone through
// the dummy back-end, in an insert window of its own beside a real main
// window on a private X server: "Learn" steps the input gain until the
// output's short-term loudness reaches the target, one undo step a step,
// and the true-peak read-out turns red on screen once the output's true
// peak stands above the ceiling.

#include "mixer/insert_window.hpp"
#include "mixer/rack/channel_strip_unit.hpp"

#include "effect_windows/instrument_editor.hpp"
#include "support/document_fixture.hpp"
#include "support/engine_stream.hpp"
#include "support/painted_text.hpp"
#include "support/played_output.hpp"
#include "support/test_window.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include "orvella/engine/engine_processor.hpp"
#include "orvella/io/dummy_backend.hpp"
#include "orvella/media/wav_writer.hpp"

#include <orvella/editors/effects/dynamics/limiter_editors.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/window/secondary_windows.hpp>
#include <orvella/editors/window/window_loop.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/testing/temp_dir.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>

namespace orvella::ui {
namespace {

using editors::Vec2;

constexpr std::uint64_t k_limiter = 50;
constexpr std::uint32_t k_rate = 48000;
constexpr std::uint64_t k_loop = 3 * k_rate;
const std::string k_window = "limiter-window";

// A tone at a quarter of the sample rate, sampled 45 degrees off its
// crests: every sample stands 3 dB below the waveform's true peak, which
// the limiter's sample-peak ceiling leaves above itself.
std::filesystem::path write_tone(const std::filesystem::path& file, float amplitude) {
    std::vector<float> samples(k_loop);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = amplitude *
                     static_cast<float>(std::sin(std::numbers::pi / 2.0 * static_cast<double>(i) + std::numbers::pi / 4.0));
    EXPECT_TRUE(media::write_wav_f32(file, media::AudioData::create({ samples, samples }, k_rate)));
    return file;
}

/** The insert window as its opener keeps it, with the engine's meters of
    the limiter handed in every frame. */
struct LimiterWindow {
    InsertEditorState editor{};
    std::vector<float> meters{};
    editors::PaintRecording last{};
    std::optional<editors::RgbaPicture> picture{};
    int frames = 0;
};

class MainFrames final : public editors::FrameworkApp {
public:
    void ui(editors::Ui& ui, editors::NativeWindow&) override {
        test::begin_host_window();
        doc->poll();
        editors::SecondaryWindowDescription description;
        description.title = "Kesto-Limit";
        description.inner_size = { 900.0f, 560.0f };
        description.position = Vec2{ 40.0f, 40.0f };
        std::shared_ptr<LimiterWindow> shared = window;
        Document* d = doc;
        editors::secondary_window(ui, k_window, description, [shared, d](editors::SecondaryFrame& frame) {
            for (const editors::InputEvent& e : frame.ui().input().events)
                if (e.kind == editors::InputEvent::Kind::Picture && e.picture)
                    shared->picture = *e.picture;
            shared->meters = insert_meter_values(*d, ChainOwner::master(), k_limiter);
            shared->last.clear();
            frame.ui().set_recording(&shared->last);
            BuiltinInsertWindow w{ d, ChainOwner::master(), k_limiter, 1, &shared->editor };
            w.meters = shared->meters;
            w.monitor = Vec2{ 4000.0f, 3000.0f };
            builtin_insert_window(frame, w);
            frame.ui().set_recording(nullptr);
            ++shared->frames;
        });
        ImGui::End();
    }
    Document* doc = nullptr;
    std::shared_ptr<LimiterWindow> window = std::make_shared<LimiterWindow>();
};

// Made before the document, which opens the tone written into it.
struct ToneFolder {
    orvella::testing::TempDir dir{};
};

struct PlayingLimiter : ToneFolder {
    editors::testing::XServer server{};
    test::Rig rig;
    Document doc = make(rig, dir.path());
    io::DummyBackend backend{};
    std::unique_ptr<io::Stream> stream{};
    std::unique_ptr<editors::WindowSession> session{};
    MainFrames frames{};

    static Document make(test::Rig& rig, const std::filesystem::path& dir) {
        Project p = Project::create("Loud loop", k_rate);
        const std::uint64_t track = p.add_track("Tone");
        const std::uint64_t source = p.alloc_id();
        p.sources[source] = Source{ FilePath(write_tone(dir / "tone.wav", 0.1f)), 2, k_rate, k_loop };
        EXPECT_TRUE(p.add_audio_clip(track, source, 0));
        p.master.inserts.push_back(Insert{ .id = k_limiter,
                                           .effect = "limiter",
                                           .params = { { "input", 0.0f }, { "ceiling", -0.3f }, { "true_peak", 0.0f },
                                                       { "unity", 0.0f }, { "audition", 0.0f }, { "compare", 0.0f } } });
        p.next_id = std::max<std::uint64_t>(p.next_id, k_limiter + 1);
        p.loop_range = SampleRange{ 0, k_loop };
        DocumentEnv env = rig.env();
        env.make_engine = [] { return make_engine_link(); };
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, env);
    }

    PlayingLimiter() {
        frames.doc = &doc;
        test::load_media(rig, doc);
        if (!server.running())
            return;
        session = test::open_test_window({ 300, 200 });
        if (session)
            session->ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    }
    ~PlayingLimiter() {
        if (auto host = InsertParamHost::of(doc, ChainOwner::master(), k_limiter))
            frames.window->editor.effects.end_live_values(*host);
        stream.reset();
        session.reset();
    }

    LimiterWindow& window() { return *frames.window; }
    editors::Ui* window_ui() { return session->secondary_windows().window_ui(k_window); }
    bool frames_until(const std::function<bool()>& done, int limit = 300) {
        return test::frames_until(*session, frames, done, limit);
    }
    // Frames for `seconds` of the clock; false when `done` never held.
    bool frames_for(double seconds, const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (frames_until(done, 1))
                return true;
        }
        return false;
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
    float meter(std::size_t index) const {
        const std::vector<float>& m = frames.window->meters;
        return index < m.size() ? m[index] : -120.0f;
    }
    float input() const { return doc.project().insert(ChainOwner::master(), k_limiter)->params.at("input"); }
    void click(Vec2 at) {
        editors::Ui* ui = window_ui();
        ASSERT_NE(ui, nullptr);
        test::click_in(*ui, at, [&](int count) { frames_until([] { return false; }, count); });
    }
    bool learning() const {
        return std::holds_alternative<editors::LoudnessLearning::Learning>(
            frames.window->editor.effects.loudness_learning.learning);
    }
};

// The value under a read-out's caption: the next text painted below it.
const editors::Shape* readout_value(const editors::PaintRecording& rec, std::string_view caption) {
    const editors::Shape* label = test::painted_text(rec, caption);
    if (label == nullptr)
        return nullptr;
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Text && std::fabs(s.rect.min.x - label->rect.min.x) < 0.5f &&
            s.rect.min.y > label->rect.max.y && s.rect.min.y < label->rect.max.y + 4.0f)
            return &s;
    return nullptr;
}

TEST(LimiterPlaying, LearnReachesTheTargetOneStepAtATimeAndATruePeakOverTheCeilingShowsRed) {
    PlayingLimiter m;
    if (!m.server.running())
        GTEST_SKIP() << "no private X server: " << m.server.error();
    ASSERT_NE(m.session, nullptr);
    ASSERT_TRUE(m.frames_until([&] { return m.window_ui() != nullptr && m.window().frames >= 3; }))
        << "the limiter in a window of its own";
    m.play();
    ASSERT_TRUE(m.stream);
    // The output's short-term loudness covers 3 s: wait until it holds the tone alone.
    ASSERT_TRUE(m.frames_for(10.0, [&] { return m.meter(7) > -70.0f; })) << "the limiter's meters never moved";
    m.frames_for(3.2, [] { return false; });
    const float before = m.meter(7);
    ASSERT_LT(before, -15.0f) << "the tone starts below the target";

    const editors::Shape* learn = test::painted_text(m.window().last, "Learn");
    ASSERT_NE(learn, nullptr);
    m.click(learn->rect.center());
    EXPECT_TRUE(m.learning());
    ASSERT_TRUE(m.frames_for(40.0, [&] { return !m.learning(); })) << "learning gives up within 30 s";
    EXPECT_NEAR(m.meter(7), -14.0f, 0.3f) << "the output's short-term loudness at the target";
    const float learned = m.input();
    EXPECT_GT(learned, 0.5f);

    // Every step is one undo step of the input gain: undone one by one back
    // to 0 dB. Not necessarily rising: on a loaded machine the audio falls
    // behind the clock, the meter still holds audio from before a step when
    // the next one is due, and that step overshoots and the one after it
    // comes back.
    const std::size_t steps = m.doc.history.undo_stack.size();
    ASSERT_GE(steps, 1u);
    float previous = learned;
    for (std::size_t k = 0; k < steps; ++k) {
        ASSERT_TRUE(m.doc.history.undo());
        EXPECT_NE(m.input(), previous) << "step " << k;
        previous = m.input();
    }
    EXPECT_EQ(m.input(), 0.0f);
    for (std::size_t k = 0; k < steps; ++k)
        m.doc.history.redo();
    EXPECT_EQ(m.input(), learned);

    // Pushed 24 dB into a ceiling of -12 dB, the samples are held at the
    // ceiling and the tone's true peak stands 3 dB above it.
    m.doc.history.change_without_step([](Project& p) {
        Insert* limiter = p.insert_mut(ChainOwner::master(), k_limiter);
        limiter->params["input"] = 24.0f;
        limiter->params["ceiling"] = -12.0f;
    });
    ASSERT_TRUE(m.frames_for(10.0, [&] { return m.meter(9) > -12.0f + 1.0f; })) << "the true peak over the ceiling";
    m.frames_until([] { return false; }, 3);
    const editors::Shape* value = readout_value(m.window().last, "TRUE PEAK");
    ASSERT_NE(value, nullptr);
    EXPECT_GT(value->fill.r, 2 * value->fill.g) << "a red value: " << value->text;
    const editors::Rect box = value->rect;

    m.window().picture.reset();
    m.session->secondary_windows().native_window(k_window)->request_picture();
    ASSERT_TRUE(m.frames_until([&] { return m.window().picture.has_value(); })) << "the window sent no picture";
    const editors::RgbaPicture& pic = *m.window().picture;
    int red = 0;
    for (int y = static_cast<int>(box.min.y); y < static_cast<int>(box.max.y) && y < pic.height; ++y)
        for (int x = static_cast<int>(box.min.x); x < static_cast<int>(box.max.x) && x < pic.width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(pic.width) +
                                    static_cast<std::size_t>(x)) * 4;
            red += pic.pixels[at] > 150 && pic.pixels[at + 1] < 110 && pic.pixels[at + 2] < 110 ? 1 : 0;
        }
    EXPECT_GT(red, 10) << "the true-peak value drawn in red on screen";
    EXPECT_EQ(m.stream->status().alloc_violations.load(), 0u);
}

} // namespace
} // namespace orvella::ui
