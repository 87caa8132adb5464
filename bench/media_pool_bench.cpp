// The media pool's loading work against its peers in the same run; read
// ours ÷ peer.
// - Loading 10 minutes of 44.1 kHz stereo FLAC to 48 kHz playback audio with
//   its peaks (one loader job, no peak cache) against ffmpeg decoding and
//   resampling the same file to raw float (goal: at most 1.2×). ffmpeg's time
//   includes starting a process, which is noise next to 10 minutes of audio.
// - Reading the peak cache of 1 hour of 48 kHz stereo against computing its
//   peaks (goal: at most 5 %).

#include <orvella/engine/media/media_loader.hpp>
#include <orvella/media/export_encoding.hpp>
#include <orvella/media/peak_file.hpp>
#include <orvella/media/peaks.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace orvella;

template <class... Parts>
std::string join(const Parts&... parts) {
    std::ostringstream out;
    (out << ... << parts);
    return out.str();
}

// Music-like material: a few partials and a little noise.
media::AudioData music(std::uint32_t rate, std::uint64_t frames) {
    std::vector<std::vector<float>> channels(2, std::vector<float>(frames));
    std::uint32_t seed = 1;
    for (std::uint64_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        seed = seed * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * 0.02;
        channels[0][i] = static_cast<float>(0.3 * std::sin(2 * M_PI * 220 * t) +
                                            0.1 * std::sin(2 * M_PI * 3300 * t) + noise);
        channels[1][i] = static_cast<float>(0.3 * std::sin(2 * M_PI * 330 * t) +
                                            0.1 * std::sin(2 * M_PI * 1700 * t) - noise);
    }
    return media::AudioData::create(std::move(channels), rate);
}

struct Fixture {
    fs::path dir;
    fs::path flac;
    fs::path cache;
    media::AudioData hour;
    bool ok = false;

    Fixture() {
        dir = fs::temp_directory_path() / join("orvella-media-pool-bench-", ::getpid());
        fs::create_directories(dir);
        flac = dir / "ten-minutes.flac";
        ok = media::encode_export(flac, music(44100, 10ull * 60 * 44100), media::ExportFormat::Flac16, false)
                 .ok();
        hour = music(48000, 3600ull * 48000);
        cache = dir / "hour.peaks";
        ok = ok && media::write_peak_file(media::compute_peaks(hour), cache).ok();
    }
    ~Fixture() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

[[maybe_unused]] const Fixture& g_fixture = fixture();

void BM_load_flac_to_48k_with_peaks_ours(benchmark::State& state) {
    auto channel = std::make_shared<engine::LoadResultChannel>();
    auto limit = std::make_shared<engine::LoaderLimit>(6);
    for (auto _ : state) {
        engine::LoaderJob job;
        job.key = fixture().flac.string();
        job.rate = 48000;
        job.results = channel;
        job.limit = limit;
        engine::run_media_load(std::move(job));
        auto results = channel->take_all();
        if (results.size() != 1 || !results[0].outcome.ok())
            state.SkipWithError("the load failed");
        benchmark::DoNotOptimize(results);
    }
}

void BM_load_flac_to_48k_ffmpeg(benchmark::State& state) {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
        state.SkipWithError("ffmpeg is not installed");
        return;
    }
    const std::string command = join("ffmpeg -nostdin -loglevel quiet -i '", fixture().flac.string(),
                                     "' -ar 48000 -f f32le - > /dev/null");
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("ffmpeg failed");
}

void BM_peaks_of_an_hour_read_cache(benchmark::State& state) {
    for (auto _ : state) {
        auto peaks = media::read_peak_file(fixture().cache, std::uint64_t{ 1 } << 30);
        if (!peaks)
            state.SkipWithError("the cache could not be read");
        benchmark::DoNotOptimize(peaks);
    }
}

void BM_peaks_of_an_hour_compute(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(media::compute_peaks(fixture().hour));
}

#define POOL_BENCH(name)                                                                           \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)
POOL_BENCH(BM_load_flac_to_48k_with_peaks_ours);
POOL_BENCH(BM_load_flac_to_48k_ffmpeg);
POOL_BENCH(BM_peaks_of_an_hour_read_cache);
POOL_BENCH(BM_peaks_of_an_hour_compute);

} // namespace
