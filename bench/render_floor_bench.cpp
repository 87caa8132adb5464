// The render command against the floor of what it does: N = 8, 32 and 128
// mono tracks of 32-bit float WAV at 48 kHz (one clip each with its own gain
// and pan), rendered by `orvella render P/Bench.kesto --output OUT.wav` as a
// process of its own, next to
//   - the floor: one thread in this process that maps every input, sums it
//     into left and right with the same gains and the same constant-power pan
//     in plain loops, block by block, and writes a float WAV, synced before
//     it is done as the render's file is (a render says it is written only
//     once it is on the disk);
//   - `sox -M … remix` with the same gains, as a process, where installed;
//   - the program `make demo` builds (RelWithDebInfo, build/app/orvella),
//     where it exists, warm as well: the program a user starts with, whose
//     render must keep up with this build's (`make bench`, Release).
// Each round runs them all in turn (the order rotates) plus a cold render,
// whose decoded cache was removed first, and, last, the machine's own read
// of inputs written fresh (every input mapped and read at once, one thread
// per processor) and then a render of inputs written fresh
// again, after which one render runs untimed; the printed figures are the
// medians of the rounds, each ratio with its goal:
//   warm ÷ floor  at most 1.0 at N = 128 and 1.5 at N = 8
//   warm ÷ sox    at most 0.35 at N = 128
//   CPU warm ÷ CPU floor at most 1.15 at N = 128 and 2 below
//   cold ÷ warm   at most 1.2 (float WAV is read in place, nothing decoded)
//   fresh ÷ fresh read  at most 1.3 at N = 128: a render whose inputs
//                 were all written again just before, synced and dropped
//                 from the system's cache (untimed), so that nothing of
//                 them is resident, against the read of such inputs: the
//                 disk, not the cache, is its floor (fresh ÷ warm beside)
//   peak RSS of the render under 300 MB at N = 128
//   demo ÷ warm   at most 1.1, wall and CPU, at N = 128
// and how far the render's output lies from the floor's (RMS of the
// difference, dBFS), and whether the two programs wrote the same bytes. The
// machine is shared, so only ratios of one run mean anything.
//
// ORVELLA_RENDER_FLOOR_SECONDS sets the tracks' length (default 180),
// ORVELLA_RENDER_FLOOR_ROUNDS the round count (default 5). To compare other
// builds, ORVELLA_RENDER_FLOOR_PROGRAM replaces this build's program and
// ORVELLA_RENDER_FLOOR_DEMO the `make demo` one (empty: none). The files
// (4.4 GB at N = 128) live in a temporary folder that is removed at the end;
// the command's caches go to a folder of the benchmark's own.
#include "orvella/media/wav_writer.hpp"
#include "child_process.hpp"
#include "run_settings.hpp"
#include "mono_tracks_project.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace orvella;
using orvella::bench::cpu_seconds;
using orvella::bench::installed_program;
using orvella::bench::Run;
using orvella::bench::run_child;

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t k_rate = 48000;
constexpr std::size_t k_wav_header = 44;
constexpr std::size_t k_block = 4096;

using orvella::bench::env_count;
using orvella::bench::median;

std::uint64_t seconds() { return static_cast<std::uint64_t>(env_count("ORVELLA_RENDER_FLOOR_SECONDS", 180)); }
int rounds() { return static_cast<int>(env_count("ORVELLA_RENDER_FLOOR_ROUNDS", 5)); }

std::string program() {
    const char* given = std::getenv("ORVELLA_RENDER_FLOOR_PROGRAM");
    return given != nullptr && *given != '\0' ? std::string(given) : std::string(ORVELLA_PROGRAM);
}

std::optional<std::string> demo_program() {
    const char* given = std::getenv("ORVELLA_RENDER_FLOOR_DEMO");
    const std::string path = given != nullptr ? std::string(given) : std::string(ORVELLA_DEMO_PROGRAM);
    if (path.empty() || ::access(path.c_str(), X_OK) != 0)
        return std::nullopt;
    return path;
}

bool write_float_wav_header(std::FILE* out, std::uint16_t channels, std::uint64_t frames) {
    const auto data_bytes = static_cast<std::uint32_t>(frames * channels * sizeof(float));
    auto u32 = [](unsigned char* p, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<unsigned char>(v >> (8 * i));
    };
    unsigned char header[k_wav_header] = { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                           16, 0, 0, 0, 3, 0, static_cast<unsigned char>(channels), 0, 0, 0, 0, 0,
                                           0, 0, 0, 0, static_cast<unsigned char>(4 * channels), 0, 32, 0,
                                           'd', 'a', 't', 'a' };
    u32(header + 4, 36 + data_bytes);
    u32(header + 24, k_rate);
    u32(header + 28, k_rate * 4 * channels);
    u32(header + 40, data_bytes);
    return std::fwrite(header, 1, sizeof header, out) == sizeof header;
}

// Track t's sine as a mono float WAV of `frames` frames.
bool write_track(const fs::path& path, int t, std::uint64_t frames) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    bool ok = write_float_wav_header(out, 1, frames);
    const double hz = 55.0 * (1.0 + t % 24);
    std::vector<float> block(65536);
    for (std::uint64_t at = 0; ok && at < frames; at += block.size()) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), frames - at));
        for (std::size_t i = 0; i < n; ++i)
            block[i] = static_cast<float>(
                0.5 * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(at + i) / k_rate));
        ok = std::fwrite(block.data(), sizeof(float), n, out) == n;
    }
    return std::fclose(out) == 0 && ok;
}

struct Fixture {
    explicit Fixture(int tracks) : tracks(tracks) {
        folder = fs::temp_directory_path() /
                 ("orvella-render-floor-" + std::to_string(::getpid()) + "-" + std::to_string(tracks));
        frames = seconds() * k_rate;
        project_file = bench::save_mono_tracks_project(
            folder / "P", tracks, k_rate, frames,
            [&](const fs::path& path, int t) { return write_track(path, t, frames); }, files);
    }
    /** Every input written again, each as a new file over the old one: the
        same samples, synced and then dropped from the system's cache, so
        that nothing of them is resident and the render reads them from the
        disk. */
    bool rewrite() const {
        for (std::size_t t = 0; t < files.size(); ++t) {
            const fs::path fresh = files[t].string() + ".fresh";
            std::error_code error;
            if (!write_track(fresh, static_cast<int>(t), frames))
                return false;
            fs::rename(fresh, files[t], error);
            if (error)
                return false;
            const int fd = ::open(files[t].c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return false;
            const bool dropped = ::fsync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
            ::close(fd);
            if (!dropped)
                return false;
        }
        return true;
    }
    ~Fixture() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    int tracks;
    std::uint64_t frames = 0;
    fs::path folder;
    fs::path project_file;
    std::vector<fs::path> files;
};

// The floor: every input mapped, summed block by block into left and right
// with plain loops on this one thread, written as an interleaved float WAV.
bool floor_mix(const Fixture& f, const fs::path& output) {
    struct Input {
        void* base = MAP_FAILED;
        std::size_t bytes = 0;
        const float* samples = nullptr;
        float gl = 0.0f, gr = 0.0f;
    };
    std::vector<Input> inputs(f.files.size());
    bool ok = true;
    for (std::size_t t = 0; t < f.files.size(); ++t) {
        const int fd = ::open(f.files[t].c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (fd < 0 || ::fstat(fd, &info) != 0 ||
            static_cast<std::uint64_t>(info.st_size) < k_wav_header + f.frames * sizeof(float)) {
            ok = false;
        } else {
            inputs[t].bytes = static_cast<std::size_t>(info.st_size);
            inputs[t].base = ::mmap(nullptr, inputs[t].bytes, PROT_READ, MAP_SHARED, fd, 0);
            ok = ok && inputs[t].base != MAP_FAILED;
        }
        if (fd >= 0)
            ::close(fd);
        if (!ok)
            break;
        inputs[t].samples = reinterpret_cast<const float*>(static_cast<const char*>(inputs[t].base) + k_wav_header);
        std::tie(inputs[t].gl, inputs[t].gr) = bench::mix_track_gains(static_cast<int>(t), f.tracks);
    }
    std::FILE* out = ok ? std::fopen(output.c_str(), "wb") : nullptr;
    ok = out != nullptr && write_float_wav_header(out, 2, f.frames);
    std::vector<float> left(k_block), right(k_block), interleaved(2 * k_block);
    for (std::uint64_t at = 0; ok && at < f.frames; at += k_block) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(k_block, f.frames - at));
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        for (const Input& in : inputs) {
            const float* x = in.samples + at;
            for (std::size_t i = 0; i < n; ++i) {
                left[i] += x[i] * in.gl;
                right[i] += x[i] * in.gr;
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            interleaved[2 * i] = left[i];
            interleaved[2 * i + 1] = right[i];
        }
        ok = std::fwrite(interleaved.data(), sizeof(float), 2 * n, out) == 2 * n;
    }
    if (out != nullptr) {
        ok = ok && std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0;
        ok = std::fclose(out) == 0 && ok;
    }
    for (const Input& in : inputs)
        if (in.base != MAP_FAILED)
            ::munmap(in.base, in.bytes);
    return ok;
}

Run timed_floor(const Fixture& f, const fs::path& output) {
    rusage u0 {}, u1 {};
    getrusage(RUSAGE_SELF, &u0);
    const auto t0 = std::chrono::steady_clock::now();
    Run run;
    run.ok = floor_mix(f, output);
    run.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    getrusage(RUSAGE_SELF, &u1);
    run.cpu_s = cpu_seconds(u1) - cpu_seconds(u0);
    return run;
}

std::vector<std::string> sox_args(const std::string& sox, const Fixture& f, const fs::path& output) {
    std::vector<std::string> inputs;
    for (const auto& file : f.files)
        inputs.push_back(file.string());
    return bench::sox_mix_args(sox, inputs, 1, output);
}

// RMS of the difference of two float WAV files written as above (44-byte
// header), in dBFS; none when they differ in length or cannot be read.
std::optional<double> difference_dbfs(const fs::path& a, const fs::path& b) {
    std::FILE* fa = std::fopen(a.c_str(), "rb");
    std::FILE* fb = std::fopen(b.c_str(), "rb");
    std::optional<double> result;
    if (fa != nullptr && fb != nullptr && fs::file_size(a) == fs::file_size(b) &&
        std::fseek(fa, k_wav_header, SEEK_SET) == 0 && std::fseek(fb, k_wav_header, SEEK_SET) == 0) {
        std::vector<float> xa(65536), xb(65536);
        double sum = 0.0;
        std::uint64_t count = 0;
        for (;;) {
            const std::size_t na = std::fread(xa.data(), sizeof(float), xa.size(), fa);
            const std::size_t nb = std::fread(xb.data(), sizeof(float), xb.size(), fb);
            if (na != nb || na == 0)
                break;
            for (std::size_t i = 0; i < na; ++i) {
                const double d = static_cast<double>(xa[i]) - static_cast<double>(xb[i]);
                sum += d * d;
            }
            count += na;
        }
        if (count > 0)
            result = 10.0 * std::log10(std::max(sum / static_cast<double>(count), 1e-300));
    }
    if (fa != nullptr)
        std::fclose(fa);
    if (fb != nullptr)
        std::fclose(fb);
    return result;
}

bool same_bytes(const fs::path& a, const fs::path& b) {
    std::FILE* fa = std::fopen(a.c_str(), "rb");
    std::FILE* fb = std::fopen(b.c_str(), "rb");
    bool same = fa != nullptr && fb != nullptr;
    std::vector<char> xa(1 << 16), xb(1 << 16);
    while (same) {
        const std::size_t na = std::fread(xa.data(), 1, xa.size(), fa);
        const std::size_t nb = std::fread(xb.data(), 1, xb.size(), fb);
        same = na == nb && std::memcmp(xa.data(), xb.data(), na) == 0;
        if (na == 0)
            break;
    }
    if (fa != nullptr)
        std::fclose(fa);
    if (fb != nullptr)
        std::fclose(fb);
    return same;
}

void print_ratio(int tracks, const char* what, double value, std::optional<double> goal) {
    if (goal)
        std::printf("N = %3d  %-22s %7.3f   goal at most %.2f   %s\n", tracks, what, value, *goal,
                    value <= *goal ? "met" : "NOT MET");
    else
        std::printf("N = %3d  %-22s %7.3f\n", tracks, what, value);
}

// The machine's fastest read of the inputs as they lie: each input mapped
// with MAP_POPULATE, which has the system read all of it at once, and each
// page then touched; the inputs shared out among one thread per processor.
// Of the reads tried on 2 GB of files written fresh, 0.40 to 0.43 s: a
// plain mapping touched page by page 0.45 to 0.49 s, the same after
// MADV_WILLNEED 0.48 to 0.52 s, read() in 1 MiB pieces 0.86 to 0.95 s.
Run timed_read(const Fixture& f) {
    const auto t0 = std::chrono::steady_clock::now();
    const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<char> ok(threads, 1);
    std::vector<std::thread> readers;
    for (std::size_t r = 0; r < threads; ++r)
        readers.emplace_back([&, r] {
            const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
            for (std::size_t t = r; t < f.files.size(); t += threads) {
                const int fd = ::open(f.files[t].c_str(), O_RDONLY | O_CLOEXEC);
                struct stat info {};
                if (fd < 0 || ::fstat(fd, &info) != 0) {
                    ok[r] = 0;
                    if (fd >= 0)
                        ::close(fd);
                    continue;
                }
                const auto bytes = static_cast<std::size_t>(info.st_size);
                void* base = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
                ::close(fd);
                if (base == MAP_FAILED) {
                    ok[r] = 0;
                    continue;
                }
                const volatile char* at = static_cast<const char*>(base);
                unsigned sum = 0;
                for (std::size_t i = 0; i < bytes; i += page)
                    sum += static_cast<unsigned char>(at[i]);
                benchmark::DoNotOptimize(sum);
                ::munmap(base, bytes);
            }
        });
    for (auto& t : readers)
        t.join();
    Run run;
    run.ok = std::all_of(ok.begin(), ok.end(), [](char c) { return c != 0; });
    run.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return run;
}

enum Contender { k_warm, k_cold, k_floor, k_sox, k_demo, k_fresh_read, k_fresh, k_count };

void BM_RenderAgainstFloor(benchmark::State& state) {
    const int tracks = static_cast<int>(state.range(0));
    const Fixture f(tracks);
    const std::optional<std::string> sox = installed_program("sox");
    const std::string ours = program();
    const std::optional<std::string> demo = demo_program();
    const fs::path cache_home = f.folder / "cache";
    const std::vector<std::string> env = { "XDG_CACHE_HOME=" + cache_home.string() };
    const fs::path decoded = cache_home / "orvella" / "decoded";
    auto command = [&](const std::string& which, const fs::path& output) {
        return std::vector<std::string>{ which, "render", f.project_file.string(), "--output", output.string() };
    };
    std::array<std::vector<double>, k_count> wall, cpu, rss;
    for (auto _ : state) {
        // One render first, untimed, so that the first warm round is warm.
        if (!run_child(command(ours, f.folder / "warm.wav"), env).ok ||
            (demo && !run_child(command(*demo, f.folder / "demo.wav"), env).ok)) {
            state.SkipWithError("orvella render failed");
            return;
        }
        for (int round = 0; round < rounds(); ++round) {
            // The fresh read and the fresh render come last in every
            // round, the render followed by an
            // untimed one: a render just after it found the page cache as
            // the fresh one left it and took up to twice its time, and in
            // a rotating order one contender followed it in most rounds.
            // The others rotate, every other round backwards: rotated only,
            // each always followed the same one, and the `make demo`
            // program, always after sox's four seconds, read 1.06 times
            // the very same program in the warm render's place.
            constexpr int rotating = k_count - 2;
            for (int k = 0; k < k_count; ++k) {
                const int place = round % 2 == 0 ? k : rotating - 1 - k;
                const auto which = k >= rotating ? static_cast<Contender>(k)
                                                 : static_cast<Contender>((place + round) % rotating);
                Run run;
                if (which == k_fresh_read) {
                    if (!f.rewrite()) {
                        state.SkipWithError("the inputs could not be written again");
                        return;
                    }
                    run = timed_read(f);
                } else if (which == k_fresh) {
                    // Untimed: the inputs written again just before.
                    if (!f.rewrite()) {
                        state.SkipWithError("the inputs could not be written again");
                        return;
                    }
                    run = run_child(command(ours, f.folder / "fresh.wav"), env);
                } else if (which == k_warm || which == k_cold) {
                    // The cold render follows a removed cache; the warm one
                    // finds what the previous render left.
                    if (which == k_cold) {
                        std::error_code ignored;
                        fs::remove_all(decoded, ignored);
                    }
                    run = run_child(command(ours, f.folder / (which == k_warm ? "warm.wav" : "cold.wav")), env);
                } else if (which == k_demo) {
                    if (!demo)
                        continue;
                    run = run_child(command(*demo, f.folder / "demo.wav"), env);
                } else if (which == k_floor) {
                    run = timed_floor(f, f.folder / "floor.wav");
                } else if (sox) {
                    run = run_child(sox_args(*sox, f, f.folder / "sox.wav"), {});
                } else {
                    continue;
                }
                if (!run.ok) {
                    state.SkipWithError("a contender failed");
                    return;
                }
                wall[which].push_back(run.wall_s);
                cpu[which].push_back(run.cpu_s);
                rss[which].push_back(run.peak_rss_mb);
            }
            if (!run_child(command(ours, f.folder / "warm.wav"), env).ok) {
                state.SkipWithError("orvella render failed");
                return;
            }
        }
    }
    const double warm = median(wall[k_warm]);
    const double floor = median(wall[k_floor]);
    std::printf("N = %3d  medians of %d rounds: warm %.3f s (CPU %.3f s, peak RSS %.0f MB), cold %.3f s, "
                "floor %.3f s (CPU %.3f s)",
                tracks, rounds(), warm, median(cpu[k_warm]), median(rss[k_warm]), median(wall[k_cold]), floor,
                median(cpu[k_floor]));
    if (!wall[k_sox].empty())
        std::printf(", sox %.3f s", median(wall[k_sox]));
    std::printf("\n");
    print_ratio(tracks, "warm / floor", warm / floor,
                tracks == 128 ? std::optional(1.0) : tracks == 8 ? std::optional(1.5) : std::nullopt);
    if (!wall[k_sox].empty())
        print_ratio(tracks, "warm / sox", warm / median(wall[k_sox]),
                    tracks == 128 ? std::optional(0.35) : std::nullopt);
    print_ratio(tracks, "CPU warm / CPU floor", median(cpu[k_warm]) / median(cpu[k_floor]), tracks == 128 ? 1.15 : 2.0);
    print_ratio(tracks, "cold / warm", median(wall[k_cold]) / warm, 1.2);
    std::printf("N = %3d  fresh render %.3f s, fresh read on %u threads %.3f s\n", tracks, median(wall[k_fresh]),
                std::max(1u, std::thread::hardware_concurrency()), median(wall[k_fresh_read]));
    print_ratio(tracks, "fresh / fresh read", median(wall[k_fresh]) / median(wall[k_fresh_read]),
                tracks == 128 ? std::optional(1.3) : std::nullopt);
    print_ratio(tracks, "fresh inputs / warm", median(wall[k_fresh]) / warm, std::nullopt);
    print_ratio(tracks, "CPU fresh / CPU warm", median(cpu[k_fresh]) / median(cpu[k_warm]), std::nullopt);
    if (tracks == 128)
        print_ratio(tracks, "peak RSS of warm (MB)", median(rss[k_warm]), 300.0);
    if (auto d = difference_dbfs(f.folder / "warm.wav", f.folder / "floor.wav"))
        std::printf("N = %3d  render - floor RMS        %.1f dBFS\n", tracks, *d);
    if (!wall[k_demo].empty()) {
        const double demo_wall = median(wall[k_demo]);
        std::printf("N = %3d  make demo's program: warm %.3f s (CPU %.3f s)\n", tracks, demo_wall,
                    median(cpu[k_demo]));
        const std::optional<double> goal = tracks == 128 ? std::optional(1.1) : std::nullopt;
        print_ratio(tracks, "demo / warm", demo_wall / warm, goal);
        print_ratio(tracks, "CPU demo / CPU warm", median(cpu[k_demo]) / median(cpu[k_warm]), goal);
        print_ratio(tracks, "demo / floor", demo_wall / floor, std::nullopt);
        if (!wall[k_sox].empty())
            print_ratio(tracks, "demo / sox", demo_wall / median(wall[k_sox]), std::nullopt);
        std::printf("N = %3d  demo and warm files         %s\n", tracks,
                    same_bytes(f.folder / "demo.wav", f.folder / "warm.wav") ? "byte-identical" : "DIFFER");
        state.counters["demo/warm"] = demo_wall / warm;
        state.counters["cpu_demo/cpu_warm"] = median(cpu[k_demo]) / median(cpu[k_warm]);
    }
    std::fflush(stdout);

    state.counters["warm_s"] = warm;
    state.counters["warm/floor"] = warm / floor;
    state.counters["cpu_warm/cpu_floor"] = median(cpu[k_warm]) / median(cpu[k_floor]);
    state.counters["cold/warm"] = median(wall[k_cold]) / warm;
    state.counters["fresh/warm"] = median(wall[k_fresh]) / warm;
    state.counters["fresh/fresh_read"] = median(wall[k_fresh]) / median(wall[k_fresh_read]);
    state.counters["warm_rss_mb"] = median(rss[k_warm]);
    if (!wall[k_sox].empty())
        state.counters["warm/sox"] = warm / median(wall[k_sox]);
}

BENCHMARK(BM_RenderAgainstFloor)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
