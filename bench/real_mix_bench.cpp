// A real mix against what a user would run instead: N = 32 mono tracks ×
// 360 s of 32-bit float WAV at 48 kHz (phrases of a tone and noise whose
// level swings between -34 dBFS and just under full scale), each track with
// the built-in EQ (low cut 80 Hz, -3 dB at 250 Hz, +2 dB at 3 kHz, a +3 dB
// high shelf at 10 kHz), the compressor (Clean, -20 dB, 4:1) and the reverb
// at Plate with 30 ms of pre-delay, its own fader gain and pan, and the
// limiter at its defaults on the master.
//
// BM_RealMix_vs_sox_alimiter: `orvella render` of that project by the
// program `make demo` builds (build/app/orvella of this source tree), its
// decoded media cached by an untimed first render, beside one `sox … -p
// highpass 80 equalizer 250 1q -3 equalizer 3000 1q 2 treble 3 10000 compand
// 0.01,0.15 6:-90,-90,-20,-20,0,-15 0 -90 0 channels 2 reverb 50 50 100 100
// 30` per track (the reverb in stereo, as the Plate's is) piped into one
// `sox -M … remix` with the same gains and
// constant-power pan, piped into `ffmpeg -af
// alimiter=limit=0.966:attack=5:release=60:level=0` writing the mix. Each
// side is one process tree; its processor time is what it and every process
// it waited for used. Printed, medians over the rounds (the order
// alternating): ours/peer_cpu (goal at most 0.7), ours/peer_time (goal at
// most 0.9) and ours_cpu/wall, the render's processor time over its time
// (goal at least 7 of its eight threads, on a machine with 8 or more free
// processors), with both sides' seconds and the one-minute load average
// before and after.
//
// BM_MonoTrack_{Compressor,Eq}_vs_sox: what each effect adds on one mono
// track, over the first M = 8 of the tracks: ours is this thread's
// processor time for an in-process render of the one-track project with
// the effect (and no workers, so the whole render is this thread's) less
// the same render without it; the peer's is `sox FILE -n EFFECT` less
// `sox FILE -n vol 1` (with no effect at all sox reads nothing). Printed:
// ours/peer (goal at most 1.0).
//
// ORVELLA_REAL_MIX_TRACKS (default 32), ORVELLA_REAL_MIX_SECONDS (default
// 360), ORVELLA_REAL_MIX_ROUNDS (default 3) and ORVELLA_REAL_MIX_MONO_TRACKS
// (default 8) change the input and the rounds. The files (2.2 GB at the
// defaults) live in a temporary folder that is removed at the end. The
// machine is shared: only ratios read in one run mean anything.
#include "orvella/core/atomic_file.hpp"
#include "orvella/core/project.hpp"
#include "orvella/core/project_file/project_loader.hpp"
#include "orvella/core/project_file/project_writer.hpp"
#include "orvella/engine/export/render.hpp"
#include "orvella/engine/media/media_pool.hpp"
#include "orvella/media/wav_writer.hpp"

#include "child_process.hpp"
#include "mono_tracks_project.hpp"
#include "offline_media.hpp"
#include "run_settings.hpp"
#include "scratch_dir.hpp"
#include "stereo_fixture.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace orvella;
namespace fs = std::filesystem;

constexpr std::uint32_t k_rate = 48000;

using orvella::bench::env_count;
using orvella::bench::load_average;
using orvella::bench::median;

int tracks() {
    return static_cast<int>(env_count("ORVELLA_REAL_MIX_TRACKS", 32));
}
std::uint64_t frames() {
    return static_cast<std::uint64_t>(env_count("ORVELLA_REAL_MIX_SECONDS", 360)) * k_rate;
}
int rounds() {
    return static_cast<int>(env_count("ORVELLA_REAL_MIX_ROUNDS", 3));
}
int mono_tracks() {
    return std::min(tracks(), static_cast<int>(env_count("ORVELLA_REAL_MIX_MONO_TRACKS", 8)));
}

bool write_track(const fs::path& path, int t) {
    auto writer = media::WavWriter::create(path, 1, k_rate, media::k_wav_format_float, 32);
    if (!writer.ok())
        return false;
    bench::Noise noise(static_cast<std::uint32_t>(t) + 1);
    const double tone = 0.03 + 0.002 * t;
    const double pace = 0.00011 + 0.000007 * t;
    std::vector<float> block(65536);
    const std::uint64_t n = frames();
    for (std::uint64_t at = 0; at < n; at += block.size()) {
        const std::size_t m =
            static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), n - at));
        for (std::size_t i = 0; i < m; ++i) {
            const double x = static_cast<double>(at + i);
            const float level = static_cast<float>(0.02 + 0.96 * std::fabs(std::sin(pace * x)));
            block[i] =
                level * (0.7f * static_cast<float>(std::sin(tone * x)) + 0.3f * noise.next());
        }
        if (!writer.value().write_float_frames(block.data(), m).ok())
            return false;
    }
    return std::move(writer.value()).finish().ok();
}

const std::map<std::string, float> k_eq = {
    { "b1_used", 1 },   { "b1_type", 3 },  { "b1_freq", 80 }, { "b2_used", 1 },
    { "b2_freq", 250 }, { "b2_gain", -3 }, { "b3_used", 1 },  { "b3_freq", 3000 },
    { "b3_gain", 2 },   { "b4_used", 1 },  { "b4_type", 2 },  { "b4_freq", 10000 },
    { "b4_gain", 3 }
};
const std::map<std::string, float> k_compressor = { { "type", 0 },
                                                    { "threshold", -20 },
                                                    { "ratio", 4 } };
const std::map<std::string, float> k_plate = { { "type", 3 }, { "predelay", 30 } };

const std::vector<std::string> k_sox_eq = { "highpass", "80",        "equalizer", "250", "1q",
                                            "-3",       "equalizer", "3000",      "1q",  "2",
                                            "treble",   "3",         "10000" };
const std::vector<std::string> k_sox_compand = { "compand", "0.01,0.15", "6:-90,-90,-20,-20,0,-15",
                                                 "0",       "-90",       "0" };
const std::vector<std::string> k_sox_reverb = { "reverb", "50", "50", "100", "100", "30" };
const char* const k_alimiter = "alimiter=limit=0.966:attack=5:release=60:level=0";

struct Fixture {
    bench::ScratchDir dir;
    fs::path project_file;
    std::vector<fs::path> files;
};

Insert insert_of(Project& p, std::string effect, std::map<std::string, float> params) {
    return Insert{ .id = p.alloc_id(), .effect = std::move(effect), .params = std::move(params) };
}

const Fixture& fixture() {
    static const auto f = [] {
        auto made = std::make_unique<Fixture>();
        const fs::path plain = bench::save_mono_tracks_project(made->dir.path, tracks(), k_rate,
                                                               frames(), write_track, made->files);
        Project p =
            project_from_json(read_whole_file(plain, k_max_project_file_bytes).value()).value();
        std::vector<std::uint64_t> ids;
        for (const auto& track : p.tracks)
            ids.push_back(track->id);
        for (const std::uint64_t id : ids) {
            const Insert eq = insert_of(p, "eq", k_eq);
            const Insert compressor = insert_of(p, "compressor", k_compressor);
            const Insert plate = insert_of(p, "reverb", k_plate);
            p.track_mut(id)->inserts.insert(p.track_mut(id)->inserts.end(),
                                            { eq, compressor, plate });
        }
        p.master.inserts.push_back(insert_of(p, "limiter", {}));
        made->project_file = made->dir.path / "Mix.kesto";
        if (!write_file_atomically(made->project_file, project_to_json(p).value()).ok())
            std::abort();
        return made;
    }();
    return *f;
}

std::string in_quotes(const std::string& s) {
    return "'" + s + "'";
}

std::string joined(const std::vector<std::string>& words) {
    std::string s;
    for (const auto& w : words)
        s += " " + w;
    return s;
}

/** The peer as one shell line: a sox chain per track, merged by one sox,
    limited by ffmpeg. The names are this benchmark's own temporary files. */
std::string peer_pipeline(const std::string& sox, const std::string& ffmpeg,
                          const fs::path& output) {
    // The reverb in stereo, as the Plate's is: on the mono file alone sox's
    // reverb puts out one channel, for about half the work.
    const std::string chain =
        joined(k_sox_eq) + joined(k_sox_compand) + " channels 2" + joined(k_sox_reverb);
    std::vector<std::string> inputs;
    for (const fs::path& file : fixture().files)
        inputs.push_back("|" + sox + " -q \"" + file.string() + "\" -p" + chain);
    std::vector<std::string> mix = bench::sox_mix_args(sox, inputs, 2, "-");
    // sox_mix_args writes to a file; the mix goes down the pipe instead.
    std::string line;
    for (std::size_t i = 0; i < mix.size(); ++i) {
        if (mix[i] == "-") {
            line += " -t f32 -";
            continue;
        }
        line += " " + in_quotes(mix[i]);
    }
    return line + " | " + ffmpeg + " -nostdin -loglevel error -y -f f32le -ar " +
           std::to_string(k_rate) + " -ac 2 -i - -af " + k_alimiter + " -c:a pcm_f32le " +
           in_quotes(output.string());
}

void BM_RealMix_vs_sox_alimiter(benchmark::State& state) {
    const std::optional<std::string> sox = bench::installed_program("sox");
    const std::optional<std::string> ffmpeg = bench::installed_program("ffmpeg");
    if (!sox || !ffmpeg) {
        state.SkipWithError("sox or ffmpeg is not installed (scripts/install-deps installs them)");
        return;
    }
    if (!fs::exists(ORVELLA_DEMO_PROGRAM)) {
        state.SkipWithError("no program of `make demo` in build/app (run `make demo` first)");
        return;
    }
    const double load_before = load_average();
    const Fixture& f = fixture();
    const fs::path folder = f.dir.path;
    const std::vector<std::string> env = { "XDG_CACHE_HOME=" + (folder / "cache").string() };
    const std::vector<std::string> ours_command = { ORVELLA_DEMO_PROGRAM, "render",
                                                    f.project_file.string(), "--output",
                                                    (folder / "ours.wav").string() };
    const std::vector<std::string> peer_command = {
        "/bin/sh", "-c", peer_pipeline(*sox, *ffmpeg, folder / "peer.wav")
    };
    // One render first, untimed: the media's caches are made once.
    if (!bench::run_child(ours_command, env).ok) {
        state.SkipWithError("orvella render failed");
        return;
    }
    std::vector<double> ours_s, peer_s, ours_cpu, peer_cpu, cpu_ratio, time_ratio, busy;
    for (auto _ : state) {
        for (int r = 0; r < rounds(); ++r) {
            bench::Run ours, theirs;
            if (r % 2 == 0) {
                ours = bench::run_child(ours_command, env);
                theirs = bench::run_child(peer_command, {});
            } else {
                theirs = bench::run_child(peer_command, {});
                ours = bench::run_child(ours_command, env);
            }
            if (!ours.ok || !theirs.ok) {
                state.SkipWithError(ours.ok ? "the sox and ffmpeg pipeline failed"
                                            : "orvella render failed");
                return;
            }
            ours_s.push_back(ours.wall_s);
            peer_s.push_back(theirs.wall_s);
            ours_cpu.push_back(ours.cpu_s);
            peer_cpu.push_back(theirs.cpu_s);
            cpu_ratio.push_back(ours.cpu_s / theirs.cpu_s);
            time_ratio.push_back(ours.wall_s / theirs.wall_s);
            busy.push_back(ours.cpu_s / ours.wall_s);
        }
    }
    state.counters["ours_s"] = median(ours_s);
    state.counters["peer_s"] = median(peer_s);
    state.counters["ours_cpu_s"] = median(ours_cpu);
    state.counters["peer_cpu_s"] = median(peer_cpu);
    state.counters["ours/peer_cpu"] = median(cpu_ratio);
    state.counters["ours/peer_time"] = median(time_ratio);
    state.counters["ours_cpu/wall"] = median(busy);
    state.counters["load_before"] = load_before;
    state.counters["load_after"] = load_average();
}
BENCHMARK(BM_RealMix_vs_sox_alimiter)->Iterations(1)->Unit(benchmark::kSecond);

double thread_cpu_seconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

/** This thread's processor time rendering track t alone, with `effect` on
    it when given, no workers. */
double render_one_track_cpu(
    int t, const std::optional<std::pair<std::string, std::map<std::string, float>>>& effect) {
    const Fixture& f = fixture();
    Project p = Project::create("One", k_rate);
    const std::uint64_t source = p.alloc_id();
    p.sources[source] = orvella::Source{ FilePath(f.files[static_cast<std::size_t>(t)].string()), 1,
                                         k_rate, frames() };
    const std::uint64_t id = p.add_track("Track");
    p.add_audio_clip(id, source, 0);
    if (effect)
        p.track_mut(id)->inserts.push_back(insert_of(p, effect->first, effect->second));
    const fs::path project_file = f.dir.path / "One.kesto";
    engine::MediaPool pool(k_rate, std::nullopt);
    bench::load_media_for_render(pool, p, project_file);
    auto render = engine::Render::create(p, pool, project_file, { 0, p.end(), 0.0 }, 0);
    if (!render.ok())
        return 0.0;
    const double c0 = thread_cpu_seconds();
    while (!render.value()->render(65536)) {
    }
    const double used = thread_cpu_seconds() - c0;
    (void)render.value()->finish();
    return used;
}

void compare_on_mono(benchmark::State& state, const std::string& effect,
                     const std::map<std::string, float>& params,
                     const std::vector<std::string>& sox_effect) {
    const std::optional<std::string> sox = bench::installed_program("sox");
    if (!sox) {
        state.SkipWithError("sox is not installed (scripts/install-deps installs it)");
        return;
    }
    const double load_before = load_average();
    std::vector<double> ours, theirs, ratio;
    for (auto _ : state) {
        for (int r = 0; r < rounds(); ++r) {
            double o = 0.0, p = 0.0;
            for (int t = 0; t < mono_tracks(); ++t) {
                const fs::path& file = fixture().files[static_cast<std::size_t>(t)];
                // Without an effect sox does not read its input at all:
                // `vol 1` reads it and changes nothing.
                const std::vector<std::string> without = { *sox, "-q",  file.string(),
                                                           "-n", "vol", "1" };
                std::vector<std::string> with = { *sox, "-q", file.string(), "-n" };
                with.insert(with.end(), sox_effect.begin(), sox_effect.end());
                // The order alternates so that neither side always meets the
                // machine's load first.
                const bool ours_first = (r + t) % 2 == 0;
                if (ours_first)
                    o += render_one_track_cpu(t, std::pair{ effect, params }) -
                         render_one_track_cpu(t, std::nullopt);
                const bench::Run a = bench::run_child(with, {});
                const bench::Run b = bench::run_child(without, {});
                if (!a.ok || !b.ok) {
                    state.SkipWithError("sox failed");
                    return;
                }
                p += a.cpu_s - b.cpu_s;
                if (!ours_first)
                    o += render_one_track_cpu(t, std::pair{ effect, params }) -
                         render_one_track_cpu(t, std::nullopt);
            }
            ours.push_back(o);
            theirs.push_back(p);
            ratio.push_back(o / p);
        }
    }
    state.counters["ours_cpu_s"] = median(ours);
    state.counters["peer_cpu_s"] = median(theirs);
    state.counters["ours/peer"] = median(ratio);
    state.counters["load_before"] = load_before;
    state.counters["load_after"] = load_average();
}

void BM_MonoTrack_Compressor_vs_sox_compand(benchmark::State& state) {
    compare_on_mono(state, "compressor", k_compressor, k_sox_compand);
}
BENCHMARK(BM_MonoTrack_Compressor_vs_sox_compand)->Iterations(1)->Unit(benchmark::kSecond);

void BM_MonoTrack_Eq_vs_sox_equalizers(benchmark::State& state) {
    compare_on_mono(state, "eq", k_eq, k_sox_eq);
}
BENCHMARK(BM_MonoTrack_Eq_vs_sox_equalizers)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
