// A packaged LV2 effect (x42's fil4 stereo equaliser) as an insert of an
// offline render, against a plain loop of our own that runs the same
// plug-in directly over the same audio:
//  - BM_EngineRender: a 10-minute stereo clip on one track with the plug-in
//    as its insert, rendered by `Render` (strip, master chain, loudness);
//  - BM_PlainLoop: the plug-in instance loaded by the same loading front,
//    activated for 4096-frame blocks and run block by block over the same
//    10 minutes, copying in and out as the render does.
// Ratio EngineRender / PlainLoop, goal <= 1.2. Both read the audio from
// memory (the decoded file), so decoding is timed by neither.

#include "orvella/engine/export/render.hpp"
#include "orvella/engine/media/media_loader.hpp"
#include "orvella/engine/media/media_pool.hpp"
#include "orvella/engine/plugin_loader.hpp"
#include "orvella/plugins/lv2_host.hpp"
#include "orvella/plugins/plugin_loading.hpp"
#include "orvella/plugins/plugin_settings.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <optional>

namespace {

using namespace orvella;

// The project, the pool, the source and the plug-in's activation share this one rate, so both
// benchmarks run at the rate the audio was made for.
constexpr std::uint32_t k_rate = 48000;
// At 48,000 frames a second this is 28,800,000 frames, or about 115 MB of floats per channel.
constexpr std::uint64_t k_frames = 600ull * k_rate;  // ten minutes
constexpr const char* k_bundle = "/usr/lib/lv2/fil4.lv2";
constexpr const char* k_key = "lv2:http://gareus.org/oss/lv2/fil4#stereo";

// Gives the engine its plug-ins through the same plugins::load_plugin that BM_PlainLoop calls
// directly, so the two measurements differ in what surrounds the plug-in and not in how it is
// loaded.
class Loader final : public engine::PluginLoader {
public:
    std::optional<plugins::PluginDescriptor> find_plugin(const plugins::Database& database,
                                                         std::string_view key) override {
        const plugins::PluginDescriptor* found = plugins::find_plugin(database, key);
        // The descriptor is copied out of the database, so the result does not depend on the
        // database's lifetime; an unknown key gives an empty optional.
        return found != nullptr ? std::optional(*found) : std::nullopt;
    }
    std::optional<plugins::LoadGuard> guard_plugin_load(const plugins::PluginDescriptor&) override {
        return std::nullopt;
    }
    Result<std::unique_ptr<plugins::PluginInstance>> load_plugin(const plugins::PluginDescriptor& d) override {
        return plugins::load_plugin(d);
    }
};

// An empty database means that the bundle could not be scanned, and both benchmarks check for that
// before they use it. The audio is filled in either way.
struct Shared {
    std::optional<plugins::Database> database;
    std::shared_ptr<const engine::AudioData> audio;
};

// Built once, by whichever benchmark runs first, and before its timed loop. The process-wide
// plug-in settings are therefore in place before either benchmark loads anything, and both read
// the same samples.
const Shared& shared() {
    static const Shared s = [] {
        Shared out;
        plugins::set_plugin_hosting_enabled(true);
        plugins::set_sandbox_host(std::nullopt);
        engine::set_default_plugin_loader(std::make_shared<Loader>());
        if (auto scanned = plugins::scan_lv2_bundle(k_bundle)) {
            plugins::Database db;
            db.version = 1;
            plugins::FileEntry entry;
            entry.format = plugins::Format::Lv2;
            entry.result = std::move(scanned.value());
            db.files.emplace(k_bundle, std::move(entry));
            out.database = std::move(db);
        }
        std::vector<float> left(k_frames), right(k_frames);
        for (std::uint64_t i = 0; i < k_frames; ++i) {
            // Time is worked out in double because a float counts whole frames exactly only up to
            // 16,777,216, fewer than the clip has.
            const double t = static_cast<double>(i) / k_rate;
            left[i] = static_cast<float>(0.3 * std::sin(2.0 * M_PI * 220.0 * t));
            right[i] = static_cast<float>(0.3 * std::sin(2.0 * M_PI * 331.0 * t));
        }
        out.audio = std::make_shared<const engine::AudioData>(
            engine::AudioData::create({ std::move(left), std::move(right) }, k_rate));
        return out;
    }();
    return s;
}

void BM_EngineRender(benchmark::State& state) {
    const Shared& s = shared();
    if (!s.database) {
        state.SkipWithError("fil4 (x42-plugins) is not installed");
        return;
    }
    Project project = Project::create("Bench", k_rate);
    // The callback drops the jobs it is given, so the decoded audio has to be put in by hand
    // below.
    engine::MediaPool pool(k_rate, std::nullopt, [](engine::LoaderJob) {});
    const std::string path = "/media/ten-minutes.wav";
    const std::uint64_t source = project.alloc_id();
    project.sources[source] = orvella::Source { FilePath(path), 2, k_rate, k_frames };
    pool.add(path);
    engine::LoadResult loaded;
    // The key has to be the same path that was added to the pool and that the project's source
    // names, as it ties the three together.
    loaded.key = path;
    loaded.rate = k_rate;
    loaded.outcome = engine::LoadedMedia { s.audio, s.audio, nullptr };
    pool.channel()->send(std::move(loaded));
    (void)pool.poll();
    Track track;
    track.id = project.alloc_id();
    track.name = "T";
    Clip clip;
    clip.id = project.alloc_id();
    clip.source = source;
    clip.length = k_frames;
    track.clips.push_back(clip);
    Insert fx;
    fx.id = project.alloc_id();
    fx.effect = k_key;
    track.inserts.push_back(fx);
    project.tracks.emplace_back(std::move(track));

    for (auto _ : state) {
        // A new render is made on each pass, so its creation and finish() are timed along with the
        // processing.
        auto render = engine::Render::create(project, pool, std::nullopt, { 0, k_frames, 0.0 }, 0, *s.database);
        if (!render) {
            state.SkipWithError(render.error().message.c_str());
            return;
        }
        // A plug-in that failed is listed here even though create() succeeded; without this check
        // the benchmark could time a render that lacks its insert.
        if ((*render)->engine.plugins.failed.size() != 0) {
            state.SkipWithError(((*render)->engine.plugins.failed.begin()->second).c_str());
            return;
        }
        // The loop has no body because render() does the work and returns true once the render is
        // complete.
        while (!(*render)->render(k_frames)) {
        }
        auto out = (*render)->finish();
        if (!out) {
            state.SkipWithError(out.error().message.c_str());
            return;
        }
        benchmark::DoNotOptimize(out->audio.channels[0].bytes());
    }
    // Counts frames, as BM_PlainLoop does, so the items per second of the two compare directly.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * k_frames));
}
BENCHMARK(BM_EngineRender)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainLoop(benchmark::State& state) {
    const Shared& s = shared();
    if (!s.database) {
        state.SkipWithError("fil4 (x42-plugins) is not installed");
        return;
    }
    const plugins::PluginDescriptor* descriptor = plugins::find_plugin(*s.database, k_key);
    auto instance = plugins::load_plugin(*descriptor);
    if (!instance) {
        state.SkipWithError(instance.error().message.c_str());
        return;
    }
    // The block size given here is the upper limit for every process() call below. Loading and
    // activation happen once, ahead of the timed loop.
    auto processor = (*instance)->activate(k_rate, engine::k_render_block);
    if (!processor) {
        state.SkipWithError(processor.error().message.c_str());
        return;
    }
    (*processor)->set_offline(true);
    // One block of scratch per channel, processed in place: the input is copied in, the plug-in
    // overwrites it and the result is appended to the output.
    std::vector<float> left(engine::k_render_block), right(engine::k_render_block);
    for (auto _ : state) {
        // New output vectors on each pass keep their allocation inside the timing; reserving the
        // full length spares the appends any reallocation.
        std::vector<float> out_left, out_right;
        out_left.reserve(k_frames);
        out_right.reserve(k_frames);
        const auto& in_left = s.audio->channels[0];
        const auto& in_right = s.audio->channels[1];
        for (std::uint64_t done = 0; done < k_frames; done += engine::k_render_block) {
            // The last block is shorter: with blocks of 4096, 7031 full ones cover 28,798,976
            // frames and leave n = 1024.
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(k_frames - done, engine::k_render_block));
            std::copy_n(in_left.begin() + static_cast<std::ptrdiff_t>(done), n, left.begin());
            std::copy_n(in_right.begin() + static_cast<std::ptrdiff_t>(done), n, right.begin());
            (*processor)->process({ left.data(), n }, { right.data(), n }, {}, {}, {});
            // Only the n valid frames are appended, so the stale tail of the scratch after a short
            // block stays out and the output ends at exactly k_frames.
            out_left.insert(out_left.end(), left.begin(), left.begin() + static_cast<std::ptrdiff_t>(n));
            out_right.insert(out_right.end(), right.begin(), right.begin() + static_cast<std::ptrdiff_t>(n));
        }
        benchmark::DoNotOptimize(out_left.data());
        benchmark::DoNotOptimize(out_right.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * k_frames));
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
