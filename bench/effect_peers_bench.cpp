// The built-in compressor, reverb and limiter against the programs a user
// would run instead, on the same input: N = 32 stereo tracks × 180 s of
// 32-bit float WAV at 48 kHz, phrases whose level swings between -34 dBFS
// and just under full scale.
//   compressor (Clean, threshold -20 dB, 4:1, knee 6 dB, 10 ms / 150 ms)
//       beside `sox … compand 0.01,0.15 6:-90,-90,-20,-20,0,-15 0 -90 0`;
//   reverb (Hall, pre-delay 30 ms, its other defaults)
//       beside `sox … reverb 50 50 100 100 30`;
//   reverb at Plate (pre-delay 30 ms, its other defaults) beside the same,
//       on the stereo files and again on mono ones (each track's left
//       channel as a file of one channel, in both of our processor's
//       channels as a mono track reaches it);
//   limiter (its defaults: ceiling -0.3 dB, 2 ms look-ahead, true peak off)
//       beside `ffmpeg … -af alimiter=limit=0.966:attack=5:release=60:level=0`.
// Ours runs in this process, one fresh processor per track in blocks of 512
// frames with flush-to-zero set as on the engine's threads; its figure is
// this thread's processor time over the processing alone. The peer runs as a
// process per track, and its figure is what the effect adds: the processor
// time of the process with the effect less that of the same process without
// it (reading the file and writing nothing), so neither side pays for files.
// Printed per benchmark: ours_cpu_s, peer_cpu_s and ours/peer (goal: at most
// 1.0), each the median over the rounds, and the one-minute load average
// before and after. The machine is shared: only the ratio of one run means
// anything.
//
// The project: the same tracks, each with the built-in EQ (low cut 80 Hz,
// -3 dB at 250 Hz, +2 dB at 3 kHz, a +3 dB high shelf at 10 kHz), the
// compressor and the reverb as above, each at its own fader gain and pan,
// rendered by `orvella render P/Bench.kesto --output OUT.wav` as a process,
// beside sox: one `sox … highpass 80 equalizer 250 1q -3 equalizer 3000 1q
// 2 treble 3 10000 compand … reverb …` per track piped into one `sox -M …
// remix` with the same gains and the constant-power pan. Printed:
// ours/sox_cpu (goal at most 1.0) and ours/sox_time (goal at most 0.5),
// medians over the rounds, and both programs' times.
//
// ORVELLA_EFFECT_PEERS_TRACKS (default 32), ORVELLA_EFFECT_PEERS_SECONDS
// (default 180) and ORVELLA_EFFECT_PEERS_ROUNDS (default 3) change the
// input and the rounds; the Plate's goals are read on 300 s of one track:
//   ORVELLA_EFFECT_PEERS_TRACKS=1 ORVELLA_EFFECT_PEERS_SECONDS=300
//   ORVELLA_EFFECT_PEERS_ROUNDS=5 effect_peers_bench --benchmark_filter=Plate
// The files (2.2 GB at the defaults, a half more with the mono ones) live in
// a temporary folder that is removed at the end.
#include "orvella/dsp/compressor.hpp"
#include "orvella/dsp/limiter.hpp"
#include "orvella/dsp/reverb.hpp"
#include "orvella/engine/realtime.hpp"
#include "orvella/media/wav_writer.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/core/project.hpp"
#include "orvella/core/project_file/project_writer.hpp"

#include "child_process.hpp"
#include "mono_tracks_project.hpp"
#include "run_settings.hpp"
#include "scratch_dir.hpp"
#include "stereo_fixture.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace orvella;
namespace fs = std::filesystem;

constexpr std::uint32_t k_rate = 48000;
constexpr std::size_t k_block = 512;

using orvella::bench::env_count;
using orvella::bench::load_average;
using orvella::bench::median;

int tracks() {
    return static_cast<int>(env_count("ORVELLA_EFFECT_PEERS_TRACKS", 32));
}
std::size_t frames() {
    return static_cast<std::size_t>(env_count("ORVELLA_EFFECT_PEERS_SECONDS", 180)) * k_rate;
}
int rounds() {
    return static_cast<int>(env_count("ORVELLA_EFFECT_PEERS_ROUNDS", 3));
}

/** Track t's audio: phrases of a tone and noise whose level swings slowly,
    each track at its own pitch and pace. */
bench::StereoAudio track_audio(int t) {
    const std::size_t n = frames();
    bench::StereoAudio a{ std::vector<float>(n), std::vector<float>(n) };
    bench::Noise noise(static_cast<std::uint32_t>(t) + 1);
    const double tone_l = 0.03 + 0.002 * t;
    const double tone_r = 0.021 + 0.0017 * t;
    const double pace = 0.00011 + 0.000007 * t;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i);
        const float level = static_cast<float>(0.02 + 0.96 * std::fabs(std::sin(pace * x)));
        const float v = noise.next();
        a.left[i] = level * (0.7f * static_cast<float>(std::sin(tone_l * x)) + 0.3f * v);
        a.right[i] = level * (0.7f * static_cast<float>(std::sin(tone_r * x)) - 0.3f * v);
    }
    return a;
}

/** Track t as a mono track: its left channel, given to a processor in both
    channels, as the engine gives a source of one channel. */
bench::StereoAudio mono_track_audio(int t) {
    bench::StereoAudio a = track_audio(t);
    a.right = a.left;
    return a;
}

enum class Channels { stereo, mono };

struct Fixture {
    bench::ScratchDir dir;
    std::vector<fs::path> files;
    bool ok = true;
};

/** Every track as a file: stereo, or its left channel alone. */
std::unique_ptr<Fixture> write_fixture(Channels channels) {
    auto made = std::make_unique<Fixture>();
    const std::uint16_t count = channels == Channels::mono ? 1 : 2;
    std::vector<float> interleaved(2 * 65536);
    for (int t = 0; t < tracks() && made->ok; ++t) {
        const fs::path path = made->dir.path / ("t" + std::to_string(t) + ".wav");
        const bench::StereoAudio a = track_audio(t);
        auto writer = media::WavWriter::create(path, count, k_rate, media::k_wav_format_float, 32);
        if (!writer.ok()) {
            made->ok = false;
            break;
        }
        for (std::size_t at = 0; at < a.left.size() && made->ok; at += 65536) {
            const std::size_t n = std::min<std::size_t>(65536, a.left.size() - at);
            for (std::size_t i = 0; i < n; ++i) {
                if (count == 1) {
                    interleaved[i] = a.left[at + i];
                } else {
                    interleaved[2 * i] = a.left[at + i];
                    interleaved[2 * i + 1] = a.right[at + i];
                }
            }
            made->ok = writer.value().write_float_frames(interleaved.data(), n).ok();
        }
        made->ok = made->ok && std::move(writer.value()).finish().ok();
        made->files.push_back(path);
    }
    return made;
}

const Fixture& fixture(Channels channels = Channels::stereo) {
    if (channels == Channels::mono) {
        static const auto mono = write_fixture(Channels::mono);
        return *mono;
    }
    static const auto stereo = write_fixture(Channels::stereo);
    return *stereo;
}

double thread_cpu_seconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

/** This thread's processor time for every track through a fresh processor. */
double ours_cpu(const std::function<std::unique_ptr<dsp::Processor>()>& make, Channels channels) {
    double total = 0.0;
    for (int t = 0; t < tracks(); ++t) {
        bench::StereoAudio a = channels == Channels::mono ? mono_track_audio(t) : track_audio(t);
        const std::unique_ptr<dsp::Processor> p = make();
        p->prepare(k_rate, k_block);
        const engine::DenormalGuard denormals;
        const double c0 = thread_cpu_seconds();
        for (std::size_t at = 0; at < a.left.size(); at += k_block) {
            const std::size_t n = std::min(k_block, a.left.size() - at);
            p->process(std::span(a.left).subspan(at, n), std::span(a.right).subspan(at, n));
        }
        total += thread_cpu_seconds() - c0;
        benchmark::DoNotOptimize(a.left.data());
        benchmark::DoNotOptimize(a.right.data());
    }
    return total;
}

/** The processor time the peer's effect adds over every track: the command
    with the effect less the command without it; nullopt when a run fails. */
using PeerCommand = std::function<std::vector<std::string>(const fs::path&, bool with_effect)>;
std::optional<double> peer_cpu(const PeerCommand& command, Channels channels) {
    double total = 0.0;
    for (const fs::path& file : fixture(channels).files) {
        const bench::Run with = bench::run_child(command(file, true), {});
        const bench::Run without = bench::run_child(command(file, false), {});
        if (!with.ok || !without.ok)
            return std::nullopt;
        total += with.cpu_s - without.cpu_s;
    }
    return total;
}

void compare(benchmark::State& state, const char* peer_name,
             const std::function<std::unique_ptr<dsp::Processor>()>& make,
             const PeerCommand& command, Channels channels = Channels::stereo) {
    const std::optional<std::string> peer = bench::installed_program(peer_name);
    if (!peer) {
        state.SkipWithError("the peer program is not installed (scripts/install-deps installs it)");
        return;
    }
    if (!fixture(channels).ok) {
        state.SkipWithError("the input files could not be written");
        return;
    }
    std::vector<double> ours, theirs, ratio;
    const double load_before = load_average();
    for (auto _ : state) {
        for (int r = 0; r < rounds(); ++r) {
            // The order alternates so that neither side always meets the
            // machine's load first.
            std::optional<double> p;
            double o = 0.0;
            if (r % 2 == 0) {
                o = ours_cpu(make, channels);
                p = peer_cpu(command, channels);
            } else {
                p = peer_cpu(command, channels);
                o = ours_cpu(make, channels);
            }
            if (!p) {
                state.SkipWithError("the peer program failed");
                return;
            }
            ours.push_back(o);
            theirs.push_back(*p);
            ratio.push_back(o / *p);
        }
    }
    state.counters["ours_cpu_s"] = median(ours);
    state.counters["peer_cpu_s"] = median(theirs);
    state.counters["ours/peer"] = median(ratio);
    state.counters["load_before"] = load_before;
    state.counters["load_after"] = load_average();
}

std::vector<std::string> sox_command(const fs::path& file, bool with_effect,
                                     std::vector<std::string> effect) {
    std::vector<std::string> args = { *bench::installed_program("sox"), "-q", file.string(), "-n" };
    if (with_effect)
        args.insert(args.end(), effect.begin(), effect.end());
    return args;
}

std::vector<std::string> ffmpeg_command(const fs::path& file, bool with_effect,
                                        const std::string& filter) {
    std::vector<std::string> args = { *bench::installed_program("ffmpeg"),
                                      "-nostdin",
                                      "-loglevel",
                                      "error",
                                      "-threads",
                                      "1",
                                      "-i",
                                      file.string() };
    if (with_effect)
        args.insert(args.end(), { "-af", filter });
    args.insert(args.end(), { "-f", "null", "-" });
    return args;
}

template <typename P>
std::unique_ptr<dsp::Processor> made(std::initializer_list<std::pair<std::size_t, float>> params) {
    auto p = std::make_unique<P>();
    for (const auto& [index, value] : params)
        p->set_param(index, value);
    return p;
}

const std::vector<std::string> k_sox_compand = { "compand", "0.01,0.15", "6:-90,-90,-20,-20,0,-15",
                                                 "0",       "-90",       "0" };
const std::vector<std::string> k_sox_reverb = { "reverb", "50", "50", "100", "100", "30" };

void BM_Compressor_vs_sox_compand(benchmark::State& state) {
    compare(
        state, "sox",
        [] {
            return made<dsp::Compressor>({ { 0, 0.0f }, { 1, -20.0f }, { 2, 4.0f } });
        },
        [](const fs::path& file, bool with) { return sox_command(file, with, k_sox_compand); });
}
BENCHMARK(BM_Compressor_vs_sox_compand)->Iterations(1)->Unit(benchmark::kSecond);

void BM_Reverb_vs_sox_reverb(benchmark::State& state) {
    compare(
        state, "sox",
        [] {
            auto p = made<dsp::Reverb>(
                { { dsp::Reverb::type, 1.0f }, { dsp::Reverb::predelay, 30.0f } });
            p->set_display(false); // a render shows no spectrum
            return p;
        },
        [](const fs::path& file, bool with) { return sox_command(file, with, k_sox_reverb); });
}
BENCHMARK(BM_Reverb_vs_sox_reverb)->Iterations(1)->Unit(benchmark::kSecond);

std::unique_ptr<dsp::Processor> plate_reverb() {
    auto p = made<dsp::Reverb>({ { dsp::Reverb::type, 3.0f }, { dsp::Reverb::predelay, 30.0f } });
    p->set_display(false); // a render shows no spectrum
    return p;
}

void BM_Plate_vs_sox_reverb(benchmark::State& state) {
    compare(state, "sox", plate_reverb,
            [](const fs::path& file, bool with) { return sox_command(file, with, k_sox_reverb); });
}
BENCHMARK(BM_Plate_vs_sox_reverb)->Iterations(1)->Unit(benchmark::kSecond);

// A reverb's two outputs differ, so a mono track costs the Plate what a
// stereo one does, while sox reverberates a mono file for about 0.6 of a
// stereo one.
void BM_Plate_mono_vs_sox_reverb(benchmark::State& state) {
    compare(
        state, "sox", plate_reverb,
        [](const fs::path& file, bool with) { return sox_command(file, with, k_sox_reverb); },
        Channels::mono);
}
BENCHMARK(BM_Plate_mono_vs_sox_reverb)->Iterations(1)->Unit(benchmark::kSecond);

void BM_Limiter_vs_ffmpeg_alimiter(benchmark::State& state) {
    compare(
        state, "ffmpeg",
        [] {
            auto p = made<dsp::Limiter>({});
            p->set_display(false); // a render shows no meters
            return p;
        },
        [](const fs::path& file, bool with) {
            return ffmpeg_command(file, with, "alimiter=limit=0.966:attack=5:release=60:level=0");
        });
}
BENCHMARK(BM_Limiter_vs_ffmpeg_alimiter)->Iterations(1)->Unit(benchmark::kSecond);

// The project over the fixture's files, saved beside them.
fs::path save_project() {
    const fs::path folder = fixture().dir.path;
    Project p = Project::create("Bench", k_rate);
    const auto insert = [&](std::string effect, std::map<std::string, float> params) {
        return Insert{ .id = p.alloc_id(),
                       .effect = std::move(effect),
                       .params = std::move(params) };
    };
    for (int t = 0; t < tracks(); ++t) {
        const std::uint64_t source = p.alloc_id();
        p.sources[source] = orvella::Source{
            FilePath(fixture().files[static_cast<std::size_t>(t)].filename().string()), 2, k_rate,
            frames()
        };
        const std::uint64_t id = p.add_track("Track " + std::to_string(t));
        p.add_audio_clip(id, source, 0);
        Track& track = *p.track_mut(id);
        track.gain_db = bench::mix_track_gain_db(t);
        track.pan = bench::mix_track_pan(t, tracks());
        track.inserts.push_back(insert("eq", { { "b1_used", 1 },
                                               { "b1_type", 3 },
                                               { "b1_freq", 80 },
                                               { "b2_used", 1 },
                                               { "b2_freq", 250 },
                                               { "b2_gain", -3 },
                                               { "b3_used", 1 },
                                               { "b3_freq", 3000 },
                                               { "b3_gain", 2 },
                                               { "b4_used", 1 },
                                               { "b4_type", 2 },
                                               { "b4_freq", 10000 },
                                               { "b4_gain", 3 } }));
        track.inserts.push_back(insert("compressor", { { "threshold", -20 }, { "ratio", 4 } }));
        track.inserts.push_back(insert("reverb", { { "predelay", 30 } }));
    }
    const fs::path project_file = folder / "Bench.kesto";
    auto json = project_to_json(p);
    if (!json.ok() || !write_file_atomically(project_file, json.value()).ok())
        return {};
    return project_file;
}

std::vector<std::string> sox_project_command(const std::string& sox, const fs::path& output) {
    std::string chain;
    for (const char* e : { "highpass", "80", "equalizer", "250", "1q", "-3", "equalizer", "3000",
                           "1q", "2", "treble", "3", "10000" })
        chain += std::string(" ") + e;
    for (const auto& e : k_sox_compand)
        chain += " " + e;
    for (const auto& e : k_sox_reverb)
        chain += " " + e;
    // Each track's chain as an input of its own: sox starts it through the
    // shell; the names are this benchmark's own temporary files.
    std::vector<std::string> inputs;
    for (const fs::path& file : fixture().files)
        inputs.push_back("|" + sox + " -q '" + file.string() + "' -p" + chain);
    return bench::sox_mix_args(sox, inputs, 2, output);
}

void BM_Project_vs_sox(benchmark::State& state) {
    const std::optional<std::string> sox = bench::installed_program("sox");
    if (!sox) {
        state.SkipWithError("sox is not installed (scripts/install-deps installs it)");
        return;
    }
    const fs::path project_file = fixture().ok ? save_project() : fs::path();
    if (project_file.empty()) {
        state.SkipWithError("the project could not be written");
        return;
    }
    const fs::path folder = project_file.parent_path();
    const std::vector<std::string> env = { "XDG_CACHE_HOME=" + (folder / "cache").string() };
    const std::vector<std::string> ours_command = { ORVELLA_PROGRAM, "render",
                                                    project_file.string(), "--output",
                                                    (folder / "ours.wav").string() };
    const std::vector<std::string> sox_command = sox_project_command(*sox, folder / "sox.wav");
    // One render first, untimed: the media's caches are made once.
    if (!bench::run_child(ours_command, env).ok) {
        state.SkipWithError("orvella render failed");
        return;
    }
    std::vector<double> ours_s, sox_s, ours_cpu, sox_cpu, cpu_ratio, time_ratio;
    for (auto _ : state) {
        for (int r = 0; r < rounds(); ++r) {
            bench::Run ours, theirs;
            if (r % 2 == 0) {
                ours = bench::run_child(ours_command, env);
                theirs = bench::run_child(sox_command, {});
            } else {
                theirs = bench::run_child(sox_command, {});
                ours = bench::run_child(ours_command, env);
            }
            if (!ours.ok || !theirs.ok) {
                state.SkipWithError(ours.ok ? "sox failed" : "orvella render failed");
                return;
            }
            ours_s.push_back(ours.wall_s);
            sox_s.push_back(theirs.wall_s);
            ours_cpu.push_back(ours.cpu_s);
            sox_cpu.push_back(theirs.cpu_s);
            cpu_ratio.push_back(ours.cpu_s / theirs.cpu_s);
            time_ratio.push_back(ours.wall_s / theirs.wall_s);
        }
    }
    state.counters["ours_s"] = median(ours_s);
    state.counters["sox_s"] = median(sox_s);
    state.counters["ours_cpu_s"] = median(ours_cpu);
    state.counters["sox_cpu_s"] = median(sox_cpu);
    state.counters["ours/sox_cpu"] = median(cpu_ratio);
    state.counters["ours/sox_time"] = median(time_ratio);
}
BENCHMARK(BM_Project_vs_sox)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
