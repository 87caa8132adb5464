// The multiband compressor's editor drawn through OpenGL on a private X
// server, over an mb_comp insert on a track that plays generated pink noise
// through the real engine on the dummy back-end: the meters the editor is
// handed move, the picture shows the band colours, and the live solo of a
// band that goes with a lowered band count ends in the engine.

#include "audio/play_render.hpp"

#include "orvella/core/project.hpp"
#include "orvella/editors/effects/editor_state.hpp"
#include "orvella/editors/effects/effect_editor.hpp"
#include "orvella/editors/toolkit/style.hpp"
#include "orvella/editors_testing/harness.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/io/backend.hpp"
#include "orvella/media/wav_writer.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <thread>

namespace orvella::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uint32_t k_rate = 48000;
// Set by hand rather than drawn from alloc_id, so the chain lookup, the solo's target key, the
// parameter host and the later edit can all name the same insert.
constexpr std::uint64_t k_insert = 500;
// The test finds the graph among the recorded shapes by this exact fill, and the blend it checks
// starts from it.
constexpr editors::Rgba graph_fill = editors::Rgba::rgb(10, 12, 17);
// The editor's fixed band colours, 1 to 4.
constexpr std::array<editors::Rgba, 4> band_colors{ editors::Rgba::rgb(236, 112, 90), editors::Rgba::rgb(238, 184, 72),
                                                    editors::Rgba::rgb(112, 204, 122),
                                                    editors::Rgba::rgb(92, 172, 242) };

// Pink noise from a fixed seed: white noise through a sum of one-pole
// filters that falls 3 dB an octave.
std::vector<float> pink_noise(std::size_t frames) {
    // The seed fixes the generator's sequence, but the distribution's arithmetic is left to the
    // standard library, so samples may differ between libraries. The checks below ask for movement
    // and levels, not exact values.
    std::minstd_rand random(2024);
    std::uniform_real_distribution<float> white(-1.0f, 1.0f);
    std::vector<float> out(frames);
    float b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    for (float& v : out) {
        const float w = white(random);
        b0 = 0.99886f * b0 + w * 0.0555179f;
        b1 = 0.99332f * b1 + w * 0.0750759f;
        b2 = 0.96900f * b2 + w * 0.1538520f;
        b3 = 0.86650f * b3 + w * 0.3104856f;
        b4 = 0.55000f * b4 + w * 0.5329522f;
        b5 = -0.7616f * b5 - w * 0.0168980f;
        v = 0.04f * (b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362f);
        // Set after the sum, so v takes the previous sample's white value through b6; moved above
        // it, the term would use the current sample and change the filter.
        b6 = w * 0.115926f;
    }
    return out;
}

// Writes the noise, builds a project around it and plays it on a dummy stream. Members are
// destroyed in reverse order of declaration, so the folder outlives the document whose audio lies
// in it, and the document outlives the callback source made from it.
struct PlayingMultiband {
    orvella::testing::TempDir dir;
    std::optional<ui::Document> document;
    std::unique_ptr<io::Backend> backend;
    std::optional<DocumentCallbackSource> callbacks;
    std::unique_ptr<io::Stream> stream;
    // Track 0 only holds the place until the constructor has the id add_track returned.
    ChainOwner owner = ChainOwner::track(0);

    PlayingMultiband() {
        // 20 s, or 960000 frames, far more than the half second the test plays through play_for,
        // so the noise lasts while the meters are compared.
        constexpr std::size_t frames = 20 * k_rate;
        std::vector<float> noise = pink_noise(frames);
        std::vector<std::vector<float>> data{ noise, noise };
        const fs::path audio = dir / "pink.wav";
        EXPECT_TRUE(media::write_wav_f32(audio, media::AudioData::create(std::move(data), k_rate)));
        Project p = Project::create("Bands", k_rate);
        const auto source = p.alloc_id();
        p.sources[source] = Source{ FilePath(audio), 2, k_rate, frames };
        const std::uint64_t track = p.add_track("Noise");
        EXPECT_TRUE(p.add_audio_clip(track, source, 0));
        // count holds a choice, not the number of bands: 2 gives four bands here, and the test's
        // later 1 gives three.
        p.track_mut(track)->inserts.push_back(Insert{ .id = k_insert, .effect = "mb_comp", .params = { { "count", 2.0f } } });
        owner = ChainOwner::track(track);
        ui::AppFolders folders;
        folders.decoded = dir / "decoded";
        document.emplace(ui::Document::create(std::move(p), std::nullopt, folders, false));
        EXPECT_TRUE(ui::run_document_until_idle(*document, 60s));

        auto made = io::Backend::create(io::BackendKind::Dummy);
        EXPECT_TRUE(made);
        // ASSERT needs a function returning void, so a constructor can't use it. A failure here is
        // recorded and leaves stream null, and the test's own ASSERT on live.stream then ends it.
        if (!made)
            return;
        backend = std::move(*made);
        callbacks.emplace(*document);
        io::StreamConfig config;
        config.sample_rate = k_rate;
        config.buffer_size = 256;
        auto opened = backend->open(config, *callbacks);
        EXPECT_TRUE(opened);
        if (!opened)
            return;
        stream = std::move(*opened);
        engine::Engine& engine = *document->engine->handle();
        engine.playing = true;
        engine.send(engine::EngineCommand::play());
    }
    // The stream ends first, while the callback source it was opened with, the backend and the
    // document still exist.
    ~PlayingMultiband() { stream.reset(); }

    engine::Engine& engine() { return *document->engine->handle(); }
    /** The window's copy of the insert's meter cells. */
    std::vector<float> meters() {
        std::vector<float> values;
        // An insert missing from the chain gives an empty list, which the test's check of the size
        // catches.
        const std::vector<engine::EngineInsert>* chain = engine().chain(owner, k_insert);
        if (chain == nullptr)
            return values;
        for (const engine::EngineInsert& entry : *chain)
            if (entry.insert_id == k_insert)
                for (const auto& cell : entry.handle.meter_cells)
                    values.push_back(engine::load(cell));
        return values;
    }
    bool solo_held() {
        // The solo is a live value in the engine, not an edit to the project. No entry for the key
        // and an entry of zero both count as not held.
        const engine::TargetKey key{ owner, AutomationTarget::param_of(k_insert, "solo") };
        const auto found = engine().live_values.find(key);
        return found != engine().live_values.end() && engine::load(found->second);
    }
    /** Plays on for `time`, polling as the window does. */
    void play_for(std::chrono::milliseconds time) {
        const auto until = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < until) {
            document->poll();
            std::this_thread::sleep_for(10ms);
        }
    }
};

TEST(MultibandEditorWindow, MetersMoveThePictureShowsTheBandsAndALoweredCountEndsTheSolo) {
    PlayingMultiband live;
    ASSERT_TRUE(live.stream);
    editors::testing::PixelRenderer renderer;
    ASSERT_TRUE(renderer.ready()) << renderer.error();
    editors::testing::Harness harness({ 1000, 900 });
    harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    editors::EditorState state;
    std::vector<float> meters;
    editors::PaintRecording shapes;
    // One window frame: reads the cells, polls the document, then draws the editor with a host
    // made anew. The ASSERT leaves only the inner lambda, before the recording is attached.
    const auto frame = [&] {
        meters = live.meters();
        live.document->poll();
        renderer.render(harness, [&](editors::Ui& ui) {
            auto host = ui::InsertParamHost::of(*live.document, live.owner, k_insert);
            ASSERT_TRUE(host);
            ui.set_recording(&shapes);
            editors::effect_editor(ui, *host, meters, state);
            ui.set_recording(nullptr);
        });
    };

    live.play_for(300ms);
    frame();
    // As read below, cells 0 to 127 are the spectrum and 132 to 135 the levels of bands 1 to 4.
    ASSERT_EQ(meters.size(), 136u);
    const std::vector<float> first = meters;
    live.play_for(200ms);
    frame();
    std::size_t spectrum_moved = 0;
    for (std::size_t i = 0; i < 128; ++i)
        spectrum_moved += meters[i] != first[i] ? 1 : 0;
    EXPECT_GT(spectrum_moved, 64u) << "the spectrum follows the noise";
    for (std::size_t b = 0; b < 4; ++b) {
        EXPECT_GT(meters[132 + b], -72.0f) << "band " << b + 1 << " hears the noise";
        EXPECT_NE(meters[132 + b], first[132 + b]) << "band " << b + 1 << "'s level moves";
    }

    // The picture: each tab's dot in its band's colour, and band 1's
    // region (selected) over the graph's background, near its top.
    shapes.clear();
    // The recording was just emptied, so the four dots and four tabs counted below come from this
    // frame alone.
    frame();
    editors::Rect graph{};
    std::vector<editors::Vec2> dots;
    for (const editors::Shape& s : shapes) {
        if (s.kind == editors::Shape::Kind::Rect && s.fill == graph_fill)
            graph = s.rect;
        if (s.kind == editors::Shape::Kind::Circle && s.rounding == 5.0f)
            dots.push_back(s.rect.center());
    }
    ASSERT_EQ(dots.size(), 4u);
    // One step per channel is allowed for rounding in the blend; alpha is not compared.
    const auto near = [](editors::Rgba got, editors::Rgba want) {
        return std::abs(got.r - want.r) <= 1 && std::abs(got.g - want.g) <= 1 && std::abs(got.b - want.b) <= 1;
    };
    for (std::size_t b = 0; b < 4; ++b) {
        const editors::Rgba got =
            renderer.pixel(static_cast<int>(std::floor(dots[b].x)), static_cast<int>(std::floor(dots[b].y)));
        EXPECT_TRUE(near(got, band_colors[b]))
            << "band " << b + 1 << ": " << int(got.r) << "," << int(got.g) << "," << int(got.b);
    }
    // (28, 13, 11, 30) over (10, 12, 17).
    const editors::Rgba region = renderer.pixel(static_cast<int>(graph.min.x) + 40, static_cast<int>(graph.min.y) + 24);
    // The region's colour is premultiplied: band 1's red is 236 * 30 / 255, about 28. Over the
    // background that gives 28 + 10 * 225 / 255, about 37, and likewise 24 and 26.
    EXPECT_TRUE(near(region, editors::Rgba::rgb(37, 24, 26)))
        << int(region.r) << "," << int(region.g) << "," << int(region.b);

    // Band 4 soloed, then three bands: the engine hears the whole mix again.
    std::vector<editors::Rect> tabs;
    // Tabs are known only by their rounding and height, so a change to either in the editor's
    // layout must be made here too.
    for (const editors::Shape& s : shapes)
        if (s.kind == editors::Shape::Kind::Rect && s.rounding == 8.0f && s.rect.height() == 40.0f)
            tabs.push_back(s.rect);
    ASSERT_EQ(tabs.size(), 4u);
    // The solo button is found by its place in band 4's tab: 46 in from the right edge and 20
    // down, half the tab's height.
    const editors::Vec2 solo{ tabs[3].max.x - 46.0f, tabs[3].min.y + 20.0f };
    // The pointer rests on the button for one frame before the click, and the frames after it let
    // the editor take the click and the engine receive the solo.
    harness.move_to(solo);
    frame();
    harness.click(solo);
    for (int i = 0; i < 4; ++i)
        frame();
    // Bands count from 0 here, so 3 is band 4.
    EXPECT_EQ(state.multiband_view.soloed_band, 3u);
    EXPECT_TRUE(live.solo_held());
    // The count changes through the history, not through the editor, so the next frame has to
    // notice that the soloed band is gone and release it both in its own state and in the engine.
    live.document->history.edit("Bands", std::nullopt, [&](Project& p) {
        p.insert_mut(live.owner, k_insert)->params["count"] = 1.0f;
    });
    frame();
    EXPECT_FALSE(state.multiband_view.soloed_band.has_value());
    EXPECT_FALSE(live.solo_held());
}

} // namespace
} // namespace orvella::app
