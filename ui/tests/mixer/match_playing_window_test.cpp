// Match end to end: a utility at +6 dB on a noise track, its editor opened
// by the effect editing area in a window of its own beside a real main
// window on a private X server, the project playing through the dummy
// back-end. With Match clicked on, the played output is as loud as the
// utility's input; closing the window switches the engine's Match and
// metering off, the correction stops and the Output gain stays.

#include "mixer/effect_editing_area.hpp"
#include "mixer/insert_window_state.hpp"
#include "mixer/strip_helpers.hpp"

#include "support/document_fixture.hpp"
#include "support/insert_rows_window.hpp"
#include "support/painted_text.hpp"
#include "support/played_output.hpp"
#include "support/test_window.hpp"

#include "orvella/dsp/loudness_meter.hpp"
#include "orvella/engine/engine.hpp"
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

#include <cmath>
#include <memory>

namespace orvella::ui {
namespace {

// Runs one scene in which a real editor window steers a live engine, then measures the sound that
// came out. PlayingMatch builds the project, opens the main window and, once play() is called,
// captures the output in `out`; AreaFrames polls the document and draws the editing area on each
// frame. Waiting is done by drawing: play_for, settled and painted keep the windows going until
// their condition holds. Levels are read back by sample position, so a measurement may only reach
// as far as played() has counted.
constexpr std::uint32_t k_rate = 48000;
// Chosen by hand instead of being handed out by the project, so the insert, its window name and
// its engine entry can all be looked up by a constant.
constexpr std::uint64_t k_utility = 50;
// Six seconds, 288000 frames. The test plays 4 s before the close and another half second after
// it, and the noise has to last through both and the frames drawn in between.
constexpr std::uint64_t k_length = 6 * k_rate;

class AreaFrames final : public editors::FrameworkApp {
public:
    void ui(editors::Ui& ui, editors::NativeWindow&) override {
        test::begin_host_window();
        doc->poll();
        effect_editing_area(*view, ui, *doc);
        ImGui::End();
    }
    // Both pointers are used without a check on each frame, so they must be set before the first
    // one; PlayingMatch does that at the start of its constructor.
    Document* doc = nullptr;
    PaneState* view = nullptr;
};

// Made before the document, which opens the noise written into it.
struct NoiseFolder {
    orvella::testing::TempDir dir{};
};

struct PlayingMatch : NoiseFolder {
    editors::testing::XServer server{};
    test::Rig rig;
    // Has to stand before `doc`: make() writes the new track's id here while `doc` is being
    // initialised, and a later declaration would set it back to 0 afterwards.
    std::uint64_t track = 0;
    Document doc = make(rig, dir.path(), track);
    PaneState view{};
    std::shared_ptr<test::PlayedOutput> out = std::make_shared<test::PlayedOutput>();
    io::DummyBackend backend{};
    std::unique_ptr<io::Stream> stream{};
    std::unique_ptr<editors::WindowSession> session{};
    AreaFrames frames{};
    const std::string name = insert_window_name(k_utility);

    static Document make(test::Rig& rig, const std::filesystem::path& dir, std::uint64_t& track) {
        Project p = Project::create("Noise", k_rate);
        track = p.add_track("Noise");
        const std::uint64_t source = p.alloc_id();
        p.sources[source] = Source{ FilePath(test::write_noise(dir / "noise.wav", k_length, k_rate)), 2, k_rate, k_length };
        EXPECT_TRUE(p.add_audio_clip(track, source, 0));
        track_make_mut(p.tracks.front())
            .inserts.push_back(Insert{ .id = k_utility, .effect = "utility", .params = { { "gain", 6.0f } } });
        // The insert went into the list directly with its own id, so the counter is lifted past it
        // by hand: at least 51, or the project could hand out 50 a second time. The max keeps a
        // counter that is already higher.
        p.next_id = std::max<std::uint64_t>(p.next_id, k_utility + 1);
        DocumentEnv env = rig.env();
        env.make_engine = [] { return make_engine_link(); };
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, env);
    }

    PlayingMatch() {
        frames.doc = &doc;
        frames.view = &view;
        test::load_media(rig, doc);
        // Without a server the session stays null. The test checks the server first and skips,
        // since the helpers below use the session unchecked.
        if (!server.running())
            return;
        session = test::open_test_window({ 300, 200 });
        if (session)
            session->ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    }
    ~PlayingMatch() {
        // Playback ends before the windows go. Left to the members' reverse order, the session
        // would be destroyed first, with the stream still open.
        stream.reset();
        session.reset();
    }

    // Null while the utility has no window of its own, which is what the test waits on after
    // selecting the insert.
    editors::Ui* window_ui() { return session->secondary_windows().window_ui(name); }
    bool frames_until(const std::function<bool()>& done, int limit = 300) {
        return test::frames_until(*session, frames, done, limit);
    }
    // The acquire load keeps the reads of out->left and out->right that follow from being moved
    // ahead of the count they depend on.
    std::size_t played() const { return out->written.load(std::memory_order_acquire); }
    // Frames drawn until `frames` more have been played.
    void play_for(std::size_t count) {
        const std::size_t until = played() + count;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The predicate never holds and the limit is 1, so each turn draws one frame and looks at
        // the count again. The 20 s deadline turns a stalled stream into a failure instead of an
        // endless loop.
        while (played() < until && std::chrono::steady_clock::now() < limit)
            frames_until([] { return false; }, 1);
        ASSERT_GE(played(), until) << "the dummy stream stopped playing";
    }
    void play() {
        test::CapturingSource source(doc, out);
        io::StreamConfig config;
        config.sample_rate = k_rate;
        config.buffer_size = 256;
        auto opened = backend.open(config, source);
        // A failed assertion leaves only this helper, not the test, which is why the caller checks
        // `stream` again afterwards.
        ASSERT_TRUE(opened) << opened.error().message();
        stream = std::move(*opened);
        doc.engine->send_transport(TransportCommand::Play);
    }
    // Frames until the window, fitting its editor, has kept its size a while.
    void settled() {
        editors::Vec2 last{ -1, -1 };
        int still = 0;
        frames_until([&] {
            const editors::NativeWindow* window = session->secondary_windows().native_window(name);
            const editors::Vec2 now = window != nullptr ? window->inner_size() : editors::Vec2{};
            // Counts frames in a row with an unchanged size; any change starts again at 0. The
            // starting value of -1 by -1 matches no real size, so six repeats take at least seven
            // frames.
            still = now == last ? still + 1 : 0;
            last = now;
            return still >= 6;
        });
    }
    // Where the window paints `text`, once a frame of it painted it.
    std::optional<editors::Vec2> painted(std::string_view text) {
        editors::PaintRecording rec;
        std::optional<editors::Vec2> at;
        window_ui()->set_recording(&rec);
        frames_until([&] {
            if (const editors::Shape* s = test::painted_text(rec, text))
                at = s->rect.center();
            // Emptied after each look so that a match comes from what was just painted. The centre
            // has been copied out by then, so `at` doesn't depend on the recording.
            rec.clear();
            return at.has_value();
        });
        // The recording is a local, so the window must let go of it before this function returns.
        window_ui()->set_recording(nullptr);
        return at;
    }
    // Points into the engine's own chain and is null when the chain or the insert isn't found. The
    // test fetches it anew after the window closes instead of keeping the first pointer.
    engine::EngineInsert* entry() {
        std::vector<engine::EngineInsert>* chain = doc.engine->handle()->chain(ChainOwner::track(track), k_utility);
        if (chain == nullptr)
            return nullptr;
        for (engine::EngineInsert& e : *chain)
            if (e.insert_id == k_utility)
                return &e;
        return nullptr;
    }
    // The short-term loudness of the played output over the 3 s before `end`.
    float played_loudness(std::size_t end) const {
        dsp::LoudnessMeter meter(k_rate);
        // `end` must be at least 144000, or the unsigned subtraction wraps round. The test calls
        // this after 4 s, 192000 samples.
        for (std::size_t i = end - 3 * k_rate; i < end; ++i)
            meter.push(out->left[i], out->right[i]);
        return meter.short_term();
    }
    double played_rms_db(std::size_t from, std::size_t to) const {
        double sum = 0.0;
        for (std::size_t i = from; i < to; ++i)
            sum += static_cast<double>(out->left[i]) * out->left[i] + static_cast<double>(out->right[i]) * out->right[i];
        // The mean square over both channels, hence twice the number of frames. A steady 0.5 on
        // left and right gives 10 log10(0.25), about -6 dB. The range must not be empty.
        return 10.0 * std::log10(sum / static_cast<double>(2 * (to - from)));
    }
};

TEST(MatchPlaying, TheOutputTakesTheInputsLoudnessUntilTheWindowCloses) {
    PlayingMatch m;
    if (!m.server.running())
        GTEST_SKIP() << "no private X server: " << m.server.error();
    ASSERT_NE(m.session, nullptr);
    // Selecting the insert is all it takes: the editing area, drawn on the following frames, opens
    // the window.
    select_item(m.view, ChainOwner::track(m.track), k_utility);
    ASSERT_TRUE(m.frames_until([&] { return m.window_ui() != nullptr; })) << "the utility in a window of its own";
    m.settled();
    const std::optional<editors::Vec2> match = m.painted("Match");
    ASSERT_TRUE(match) << "the bottom panel";
    test::click_in(*m.window_ui(), *match, [&](int count) { m.frames_until([] { return false; }, count); });
    ASSERT_TRUE(insert_window_state(m.view, k_utility).match) << "the window's Match is on";

    m.play();
    ASSERT_TRUE(m.stream);
    m.play_for(4 * k_rate);
    engine::EngineInsert* on = m.entry();
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(engine::load(on->handle.match), 1.0f);
    const std::optional<std::array<float, 7>> levels = m.doc.engine->handle()->insert_levels(ChainOwner::track(m.track), k_utility);
    ASSERT_TRUE(levels);
    const float input = (*levels)[4];
    // Keeps the comparisons below from passing on silence, where input and output would agree
    // whatever Match did.
    ASSERT_GT(input, -40.0f) << "the noise reached the utility";
    EXPECT_NEAR((*levels)[6], -6.0f, 0.5f) << "the correction takes back the utility's gain";
    EXPECT_NEAR(m.played_loudness(m.played()), input, 0.5f) << "as loud as the input";

    // The window system's close: the editing area ends what the window held.
    const std::size_t before_close = m.played();
    m.session->secondary_windows().native_window(m.name)->close();
    ASSERT_TRUE(m.frames_until([&] { return m.view.selected_inserts.empty(); })) << "the window closed";
    const std::size_t closed = m.played();
    engine::EngineInsert* off = m.entry();
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(engine::load(off->handle.match), 0.0f);
    EXPECT_EQ(engine::load(off->handle.metering), 0.0f);
    EXPECT_FALSE(insert_window_state(m.view, k_utility).match) << "a window opened again starts with Match off";
    const Insert* utility = m.doc.project().insert(ChainOwner::track(m.track), k_utility);
    ASSERT_NE(utility, nullptr);
    EXPECT_EQ(utility->gain_db, 0.0f) << "Output unchanged";
    EXPECT_EQ(utility->params.at("gain"), 6.0f);

    // The correction stops: the utility's +6 dB is heard again.
    m.play_for(k_rate / 2);
    const double matched = m.played_rms_db(before_close - k_rate / 2, before_close);
    // The first 4800 samples after the close are left out to give the correction time to fade. The
    // range ends 24000 after `closed`, which play_for has just made sure is played.
    const double after = m.played_rms_db(closed + k_rate / 10, closed + k_rate / 2);
    // Comparing two stretches of the same noise makes its own level drop out: what is left is the
    // 6 dB the correction had been taking away.
    EXPECT_NEAR(after - matched, 6.0, 0.5);
    EXPECT_EQ(m.stream->status().alloc_violations.load(), 0u);
}

} // namespace
} // namespace orvella::ui
