// The media paths against the tools and library a studio would otherwise
// use, on the same 10 minutes of stereo at 44.1 kHz. Read ours ÷ peer:
// decode vs ffmpeg (one thread, to raw float), resample vs libsoxr one channel
// after another, FLAC export vs flac -5, MP3 export vs lame at 320 kbit/s
// plain stereo. The command-line peers' times include starting a process,
// which is noise next to 10 minutes of audio.

#include <orvella/media/decode_file.hpp>
#include <orvella/media/export_encoding.hpp>
#include <orvella/media/resample.hpp>

#include <benchmark/benchmark.h>
#include <soxr.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace orvella::media;

constexpr std::uint32_t k_rate = 44100;
constexpr std::uint64_t k_frames = 10ull * 60 * k_rate;

// Commands are joined through a stream: GCC 12 at -O3 warns falsely about
// chains of std::string operator+.
template <class... Parts>
std::string join(const Parts&... parts) {
    std::ostringstream out;
    (out << ... << parts);
    return out.str();
}

bool have(const char* tool) {
    return std::system(join("command -v ", tool, " >/dev/null 2>&1").c_str()) == 0;
}

int shell(const std::string& command) {
    return std::system(command.c_str());
}

struct Fixture {
    fs::path dir;
    AudioData audio;
    bool ok = false;

    Fixture() {
        dir = fs::temp_directory_path() / join("orvella-media-bench-", ::getpid());
        fs::create_directories(dir);
        // Music-like material: a few partials and a little noise, so neither
        // codec sees silence or a pure tone.
        std::vector<std::vector<float>> channels(2, std::vector<float>(k_frames));
        std::uint32_t seed = 1;
        for (std::uint64_t i = 0; i < k_frames; ++i) {
            const double t = static_cast<double>(i) / k_rate;
            seed = seed * 1664525u + 1013904223u;
            const double noise = (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * 0.02;
            channels[0][i] = static_cast<float>(0.3 * std::sin(2 * M_PI * 220 * t) +
                                                0.1 * std::sin(2 * M_PI * 3300 * t) + noise);
            channels[1][i] = static_cast<float>(0.3 * std::sin(2 * M_PI * 330 * t) +
                                                0.1 * std::sin(2 * M_PI * 1700 * t) - noise);
        }
        audio = AudioData::create(std::move(channels), k_rate);
        ok = encode_export(dir / "source.wav", audio, ExportFormat::Wav16, false).ok() &&
             encode_export(dir / "source.flac", audio, ExportFormat::Flac16, false).ok();
        // Raw PCM for the MP3 program, as the export pipes it.
        ok = ok && shell(join("tail -c +45 ", path("source.wav"), " > ", path("source.pcm"))) == 0;
        if (have("lame"))
            shell(join("lame --quiet -b 320 ", path("source.wav"), " ", path("source.mp3")));
    }
    ~Fixture() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    std::string path(const char* name) const { return join("'", (dir / name).string(), "'"); }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Built before any timing starts, not inside the first benchmark's loop.
[[maybe_unused]] const Fixture& g_fixture = fixture();

void run_peer(benchmark::State& state, const char* tool, const std::string& command) {
    if (!have(tool)) {
        state.SkipWithError(join(tool, " is not installed").c_str());
        return;
    }
    for (auto _ : state) {
        if (shell(command) != 0)
            state.SkipWithError(command.c_str());
    }
}

void BM_decode_flac_ours(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(decode_file(fixture().dir / "source.flac"));
}
void BM_decode_flac_ffmpeg(benchmark::State& state) {
    run_peer(state, "ffmpeg",
             join("ffmpeg -nostdin -loglevel quiet -threads 1 -i ", fixture().path("source.flac"),
                  " -f f32le -y /dev/null"));
}
void BM_decode_mp3_ours(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(decode_file(fixture().dir / "source.mp3"));
}
void BM_decode_mp3_ffmpeg(benchmark::State& state) {
    run_peer(state, "ffmpeg",
             join("ffmpeg -nostdin -loglevel quiet -threads 1 -i ", fixture().path("source.mp3"),
                  " -f f32le -y /dev/null"));
}
// Ours works on both channels in parallel, which is how the media pool uses
// it; the peer is the resampling library it is built on, called once per
// channel on one thread at the same quality, in memory too.
void BM_resample_ours(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(resample(fixture().audio, 48000));
}
void BM_resample_soxr(benchmark::State& state) {
    const AudioData& audio = fixture().audio;
    const auto out_frames = static_cast<std::size_t>(
        std::ceil(static_cast<double>(audio.frames) * 48000.0 / audio.sample_rate)) + 64;
    std::vector<float> out(out_frames);
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    for (auto _ : state) {
        for (const auto& channel : audio.channels) {
            std::size_t done = 0;
            const auto samples = channel.floats();
            const soxr_error_t error = soxr_oneshot(audio.sample_rate, 48000, 1, samples.span().data(), channel.size(),
                                                    nullptr, out.data(), out.size(), &done, &io, &quality, &runtime);
            if (error) {
                state.SkipWithError(error);
                return;
            }
            benchmark::DoNotOptimize(out.data());
            benchmark::DoNotOptimize(done);
        }
    }
}
void BM_flac_ours(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(encode_export(fixture().dir / "ours.flac", fixture().audio,
                                               ExportFormat::Flac16, true));
}
void BM_flac_cli(benchmark::State& state) {
    run_peer(state, "flac",
             join("flac -s -f -5 -b 4096 -o ", fixture().path("cli.flac"), " ",
                  fixture().path("source.wav")));
}
// The MP3 program as the export starts it, next to the encoder's own tool
// with the same settings.
void BM_mp3_ours(benchmark::State& state) {
#ifdef ORVELLA_MP3_PROGRAM
    const fs::path program = ORVELLA_MP3_PROGRAM;
#else
    const fs::path program;
#endif
    if (program.empty() || !fs::exists(program)) {
        state.SkipWithError("orvella-mp3 is not built");
        return;
    }
    const std::string command =
        join("'", program.string(), "' 44100 < ", fixture().path("source.pcm"), " > ",
             fixture().path("ours.mp3"));
    for (auto _ : state) {
        if (shell(command) != 0)
            state.SkipWithError("orvella-mp3 failed");
    }
}
void BM_mp3_lame(benchmark::State& state) {
    run_peer(state, "lame",
             join("lame --quiet -b 320 -m s ", fixture().path("source.wav"), " ",
                  fixture().path("cli.mp3")));
}

#define MEDIA_BENCH(name)                                                                          \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)
MEDIA_BENCH(BM_decode_flac_ours);
MEDIA_BENCH(BM_decode_flac_ffmpeg);
MEDIA_BENCH(BM_decode_mp3_ours);
MEDIA_BENCH(BM_decode_mp3_ffmpeg);
MEDIA_BENCH(BM_resample_ours);
MEDIA_BENCH(BM_resample_soxr);
MEDIA_BENCH(BM_flac_ours);
MEDIA_BENCH(BM_flac_cli);
MEDIA_BENCH(BM_mp3_ours);
MEDIA_BENCH(BM_mp3_lame);

} // namespace
