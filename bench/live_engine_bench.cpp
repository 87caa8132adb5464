// The live engine as playback builds it (`Engine::create`, `build_processor`,
// `update_project`, then `process_stream` block by block with the transport
// playing) for N = 16, 64 and 128 stereo tracks at 48 kHz, each playing a
// clip with its own gain and pan, of four kinds:
//   plain      no inserts;
//   builtin    Kesto-EQ and Kesto-Comp on every track;
//   lv2        one packaged LV2 compressor (x42 darc, stereo) in process;
//   sandboxed  the same plug-in, each instance in a `plugin-host` child of
//              this build's program;
// at 64, 128 and 256 frames, without workers and with the live pool. The
// blocks are paced as a sound card paces them (each starts one block's
// duration after the one before, or at once when that is past), on a thread
// of their own at real-time priority 70 as the program's audio thread runs,
// while this thread serves the engine as the interface does
// (`poll_plugins`, `reclaim_retired` every 16 ms).
//
// Each case runs ORVELLA_LIVE_ENGINE_REPEATS times (default 3) for
// ORVELLA_LIVE_ENGINE_SECONDS of audio (default 3), beside its floor, paced
// the same on the same thread, doing the same work on the same buffers in
// plain loops: read the clip, run the processors, apply gain and pan, sum.
// The plain mix and its three floors take turns in bursts of a quarter
// second, so that each meets what the machine does meanwhile; every other
// kind's floor runs after the engine's run. Each floor asks memory for the
// clips of the lanes two ahead, as the engine asks for the media its
// players read a few nodes ahead. The floors:
//   plain      the plain loop; beside it the plain loop with every
//              track's post-fader meters fused in, as the engine keeps them
//              on every live strip: the mean square ms = (1 - k) x^2 + k ms
//              over the block in closed form (k^n ms + the weighted sum of
//              the squares, from the engine's own weights, in eight running
//              sums) and the block's peak; and the engine's meters alone
//              (`LevelMeter` over every track's samples, no mix);
//   builtin    the built-in processors called directly in that loop;
//   lv2, sandboxed   a plain lilv loop: the same plug-in's instances, run
//              straight through their LV2 descriptor.
// A block's time ÷ its duration is its share; a case prints the median and
// 99th percentile shares of the engine and of its floor (medians over the
// runs), their ratios, how many of the engine's blocks took longer than
// they last, and the longest. N = 32 sandboxed without the pool at 64
// frames is run too, for its goal.
//
// BM_RoundTrip times one sandboxed instance's block through its processor
// beside the bare round trip between two processes through shared memory
// and the same futex wait and wake, in one paced loop, taking turns to go
// first: both children sleep between their blocks as a sandbox child does
// in playback.
//
// BM_Goals prints the goals over the cases that ran:
//   a sandboxed instance's round trip within 2x the bare round trip;
//   128 sandboxed tracks at 64 frames with the pool, and 32 without it,
//   p99 under 70 % of the block;
//   the plain mix within 2.5x the plain loop with the strips' meters, and
//   the meters alone within 2.5x the plain loop (medians, 64 and 128
//   tracks), printed beside the plain mix's ratio to the plain loop;
//   no N whose p99 is worse than a larger N's (same kind, block and pool).
// The machine may be shared: read `uptime` beside the figures.

#include "orvella/core/project.hpp"
#include "orvella/core/realtime_priority.hpp"
#include "orvella/dsp/processor_factory.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/engine/engine_processor.hpp"
#include "orvella/engine/gain_ramp.hpp"
#include "orvella/engine/host_loader.hpp"
#include "orvella/engine/media/media_loader.hpp"
#include "orvella/engine/media/media_pool.hpp"
#include "orvella/engine_testing/lv2_database.hpp"
#include "orvella/plugins/plugin_loading.hpp"
#include "orvella/plugins/plugin_settings.hpp"
#include "orvella/plugins/sandbox_exchange.hpp"

#include "lv2/lv2_shared.hpp"
#include "lv2/lv2_world.hpp"

#include <benchmark/benchmark.h>

#include <lv2/core/lv2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace orvella;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uint32_t k_rate = 48000;
constexpr const char* k_darc_uri = "http://gareus.org/oss/lv2/darc#stereo";
constexpr const char* k_media = "/bench/live-engine.wav";

enum class Kind { Plain = 0, BuiltIn = 1, Lv2 = 2, Sandboxed = 3 };

const char* kind_name(Kind kind) {
    switch (kind) {
    case Kind::Plain: return "plain";
    case Kind::BuiltIn: return "builtin";
    case Kind::Lv2: return "lv2";
    case Kind::Sandboxed: return "sandboxed";
    }
    return "?";
}

double env_number(const char* name, double fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return fallback;
    const double value = std::strtod(text, nullptr);
    return std::isfinite(value) && value > 0.0 ? value : fallback;
}

double seconds_per_run() { return env_number("ORVELLA_LIVE_ENGINE_SECONDS", 3.0); }
int repeats() { return static_cast<int>(env_number("ORVELLA_LIVE_ENGINE_REPEATS", 3.0)); }
constexpr double k_warm_up_seconds = 0.5;

std::chrono::nanoseconds block_period(std::size_t frames) {
    return std::chrono::nanoseconds(static_cast<std::int64_t>(static_cast<double>(frames) * 1e9 / k_rate));
}

struct Shares {
    double median = 0.0;
    double p99 = 0.0;
    double max = 0.0;
    std::size_t over = 0;  // blocks that took longer than the block lasts
    std::size_t count = 0;
};

Shares shares_of(std::vector<double> v) {
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    const auto over = static_cast<std::size_t>(v.end() - std::upper_bound(v.begin(), v.end(), 1.0));
    return { v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)], v.back(), over, v.size() };
}

double median_of(std::vector<double> v) {
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/** Runs each of `blocks` `count` times on this thread, each block starting
    one period after the one before (at once when that is past), taking
    turns in bursts of `burst` blocks, and gives each block's time ÷ the
    period, kept with its contender's. The vectors are sized first: nothing
    allocates while it runs. Read one
    after another, each contender read whatever the machine did during its
    own seconds: on a shared machine a floor of a few microseconds a block
    read 1.5 to 3 times as long from one run to the next while the engine
    beside it did not move. Taking turns, the machine's slower spells fall
    on every contender alike. */
std::vector<std::vector<double>> run_in_turns(const std::vector<std::function<void()>>& blocks, std::size_t count,
                                              std::size_t burst, std::chrono::nanoseconds period) {
    std::vector<std::vector<double>> shares(blocks.size(), std::vector<double>(count, 0.0));
    const std::size_t each = std::max<std::size_t>(burst, 1);
    const Clock::time_point origin = Clock::now();
    std::size_t k = 0;
    for (std::size_t from = 0; from < count; from += each)
        for (std::size_t c = 0; c < blocks.size(); ++c)
            for (std::size_t b = from; b < std::min(count, from + each); ++b, ++k) {
                const Clock::time_point due = origin + period * static_cast<std::int64_t>(k);
                if (Clock::now() < due)
                    std::this_thread::sleep_until(due);
                const Clock::time_point t0 = Clock::now();
                blocks[c]();
                const std::chrono::duration<double> spent = Clock::now() - t0;
                shares[c][b] = spent.count() / std::chrono::duration<double>(period).count();
            }
    return shares;
}

std::size_t blocks_for(double seconds, std::size_t frames) {
    return static_cast<std::size_t>(seconds * k_rate / static_cast<double>(frames));
}

// ---- the mix ---------------------------------------------------------------------

/** Stereo noise at about -20 dBFS, the same for every run. */
std::vector<std::vector<float>> source_audio(std::size_t frames) {
    std::vector<std::vector<float>> channels(2, std::vector<float>(frames));
    std::uint32_t state = 12345;
    for (auto& channel : channels)
        for (float& sample : channel) {
            state = state * 1664525u + 1013904223u;
            sample = (static_cast<float>(state >> 8) / 16777216.0f - 0.5f) * 0.2f;
        }
    return channels;
}

float track_gain_db(std::size_t t) { return -12.0f - static_cast<float>(t % 7); }
float track_pan(std::size_t t, std::size_t tracks) {
    return tracks < 2 ? 0.0f : -0.9f + 1.8f * static_cast<float>(t) / static_cast<float>(tracks - 1);
}
/** Each track starts its clip at another place of the source. */
std::uint64_t track_offset(std::size_t t) { return 997 * t; }

std::string darc_key() { return std::string("lv2:") + k_darc_uri; }

Project live_project(Kind kind, std::size_t tracks, std::uint64_t source_frames, std::uint64_t clip_frames) {
    Project p = Project::create("Live", k_rate);
    const std::uint64_t source = p.alloc_id();
    p.sources[source] = orvella::Source{ FilePath(k_media), 2, k_rate, source_frames };
    for (std::size_t t = 0; t < tracks; ++t) {
        const std::uint64_t id = p.add_track("Track " + std::to_string(t + 1));
        const auto clip = p.add_audio_clip(id, source, 0);
        Track& track = *p.track_mut(id);
        track.clips.back().offset = track_offset(t);
        track.clips.back().length = clip_frames;
        (void)clip;
        track.gain_db = track_gain_db(t);
        track.pan = track_pan(t, tracks);
        auto add = [&](std::string effect) {
            Insert insert;
            insert.id = p.alloc_id();
            insert.effect = std::move(effect);
            track.inserts.push_back(std::move(insert));
        };
        if (kind == Kind::BuiltIn) {
            add("eq");
            add("compressor");
        } else if (kind == Kind::Lv2 || kind == Kind::Sandboxed) {
            add(darc_key());
        }
    }
    return p;
}

std::optional<plugins::Database> darc_database() { return engine::testing::lv2_database({ "darc.lv2" }); }

// ---- the floors ------------------------------------------------------------------

/** The constant-power pan law of the faders. */
std::pair<float, float> pan_gains(std::size_t t, std::size_t tracks) {
    const double g = std::pow(10.0, track_gain_db(t) / 20.0);
    const double theta = (std::clamp<double>(track_pan(t, tracks), -1.0, 1.0) + 1.0) * std::numbers::pi / 4.0;
    return { static_cast<float>(std::cos(theta) * g * std::numbers::sqrt2),
             static_cast<float>(std::sin(theta) * g * std::numbers::sqrt2) };
}

/** One darc instance run straight through its descriptor, as lilv runs it. */
class DirectDarc {
public:
    static std::unique_ptr<DirectDarc> create(std::size_t max_frames) {
        auto self = std::unique_ptr<DirectDarc>(new DirectDarc(max_frames));
        auto host = plugins::lock_lv2_host();
        if (!host)
            return nullptr;
        const plugins::lilv::Api& api = (*host)->api;
        plugins::lilv::Node* uri = api.new_uri((*host)->world, k_darc_uri);
        const plugins::lilv::Plugin* plugin = api.plugins_get_by_uri(api.world_get_all_plugins((*host)->world), uri);
        api.node_free(uri);
        if (plugin == nullptr)
            return nullptr;
        const std::uint32_t count = api.plugin_get_num_ports(plugin);
        std::vector<float> mins(count), maxs(count);
        self->controls_.resize(count);
        api.plugin_get_port_ranges_float(plugin, mins.data(), maxs.data(), self->controls_.data());
        self->instance_ = api.plugin_instantiate(plugin, k_rate, self->features_.list);
        if (self->instance_ == nullptr)
            return nullptr;
        std::size_t audio = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            const plugins::lilv::Port* port = api.plugin_get_port_by_index(plugin, i);
            void* location = &self->controls_[i];
            if (api.port_is_a(plugin, port, (*host)->uri_node(LV2_CORE__AudioPort)) && audio < 4)
                location = self->audio_[audio++].data();
            self->instance_->lv2_descriptor->connect_port(self->instance_->lv2_handle, i, location);
        }
        if (audio != 4)
            return nullptr;
        if (self->instance_->lv2_descriptor->activate != nullptr)
            self->instance_->lv2_descriptor->activate(self->instance_->lv2_handle);
        return self;
    }
    ~DirectDarc() {
        if (instance_ == nullptr)
            return;
        if (instance_->lv2_descriptor->deactivate != nullptr)
            instance_->lv2_descriptor->deactivate(instance_->lv2_handle);
        if (auto host = plugins::lock_lv2_host())
            (*host)->api.instance_free(instance_);
    }
    DirectDarc(const DirectDarc&) = delete;
    DirectDarc& operator=(const DirectDarc&) = delete;

    /** darc's ports in order: inL, outL, inR, outR. */
    float* in_left() noexcept { return audio_[0].data(); }
    float* in_right() noexcept { return audio_[2].data(); }
    const float* out_left() const noexcept { return audio_[1].data(); }
    const float* out_right() const noexcept { return audio_[3].data(); }
    void run(std::size_t frames) noexcept {
        instance_->lv2_descriptor->run(instance_->lv2_handle, static_cast<std::uint32_t>(frames));
    }

private:
    explicit DirectDarc(std::size_t max_frames)
        : features_(k_rate, max_frames), audio_(4, std::vector<float>(max_frames, 0.0f)) {}
    plugins::Lv2Features features_;
    std::vector<std::vector<float>> audio_;
    std::vector<float> controls_;
    plugins::lilv::Instance* instance_ = nullptr;
};

/** What a plain kind's floor does besides the plain loop: nothing; the
    strips' meters the fast way, fused into the loop (the mean square in
    closed form over the block, from the engine's own weights, in eight
    running sums, and the peak); or those meters alone, the engine's
    `LevelMeter` over every track's samples, without the mix. */
enum class Meters { None, Fused, Alone };

/** The floor of one kind: every track's clip read, processed, panned and
    summed in plain loops over buffers of its own. */
class Floor {
public:
    Floor(Kind kind, std::size_t tracks, std::size_t frames, const std::vector<std::vector<float>>& source,
          Meters meters = Meters::None)
        : source_(source), frames_(frames), mix_(2, std::vector<float>(frames, 0.0f)), meters_(meters) {
        weights_.prepare(k_rate, frames);
        for (std::size_t t = 0; t < tracks; ++t) {
            Lane lane;
            lane.gains = pan_gains(t, tracks);
            lane.left.assign(frames, 0.0f);
            lane.right.assign(frames, 0.0f);
            lane.offset = track_offset(t);
            if (kind == Kind::BuiltIn) {
                for (const char* id : { "eq", "compressor" }) {
                    auto processor = dsp::create_processor(id);
                    processor->prepare(k_rate, frames);
                    // As the engine runs an insert whose editor is closed.
                    processor->set_display(false);
                    lane.builtins.push_back(std::move(processor));
                }
            } else if (kind == Kind::Lv2 || kind == Kind::Sandboxed) {
                lane.darc = DirectDarc::create(frames);
                if (!lane.darc)
                    ok_ = false;
            }
            lanes_.push_back(std::move(lane));
        }
    }
    bool ok() const { return ok_; }

    void block() noexcept {
        std::fill(mix_[0].begin(), mix_[0].end(), 0.0f);
        std::fill(mix_[1].begin(), mix_[1].end(), 0.0f);
        const std::size_t n = frames_;
        for (std::size_t t = 0; t < lanes_.size(); ++t) {
            Lane& lane = lanes_[t];
            if (t + k_fetch_ahead < lanes_.size())
                fetch(lanes_[t + k_fetch_ahead], n);
            const std::size_t at = (position_ + lane.offset) % (source_[0].size() - n);
            const float* in_l = source_[0].data() + at;
            const float* in_r = source_[1].data() + at;
            const float* l = in_l;
            const float* r = in_r;
            if (!lane.builtins.empty()) {
                std::copy(in_l, in_l + n, lane.left.data());
                std::copy(in_r, in_r + n, lane.right.data());
                for (auto& processor : lane.builtins)
                    processor->process({ lane.left.data(), n }, { lane.right.data(), n });
                l = lane.left.data();
                r = lane.right.data();
            } else if (lane.darc) {
                std::copy(in_l, in_l + n, lane.darc->in_left());
                std::copy(in_r, in_r + n, lane.darc->in_right());
                lane.darc->run(n);
                l = lane.darc->out_left();
                r = lane.darc->out_right();
            }
            const auto [gl, gr] = lane.gains;
            float* out_l = mix_[0].data();
            float* out_r = mix_[1].data();
            if (meters_ == Meters::None) {
                for (std::size_t i = 0; i < n; ++i) {
                    out_l[i] += l[i] * gl;
                    out_r[i] += r[i] * gr;
                }
                continue;
            }
            if (meters_ == Meters::Alone) {
                engine::LevelMeter::measure_pair(lane.meters[0], lane.meters[1], l, r, n, weights_,
                                                 lane.cells.data());
                continue;
            }
            constexpr std::size_t w = 8;
            const float* weights = weights_.weights(n);
            float sl[w] = {}, sr[w] = {}, pl[w] = {}, pr[w] = {};
            const auto step = [&](std::size_t i, std::size_t j) {
                const float u = l[i] * gl, v = r[i] * gr;
                out_l[i] += u;
                out_r[i] += v;
                sl[j] += weights[i] * (u * u);
                sr[j] += weights[i] * (v * v);
                pl[j] = std::max(pl[j], std::fabs(u));
                pr[j] = std::max(pr[j], std::fabs(v));
            };
            std::size_t i = 0;
            for (; i + w <= n; i += w)
                for (std::size_t j = 0; j < w; ++j)
                    step(i + j, j);
            for (std::size_t j = 0; i < n; ++i, ++j)
                step(i, j);
            float ml = 0.0f, mr = 0.0f;
            for (std::size_t j = 0; j < w; ++j) {
                ml += sl[j];
                mr += sr[j];
                lane.peaks[0] = std::max(lane.peaks[0], pl[j]);
                lane.peaks[1] = std::max(lane.peaks[1], pr[j]);
            }
            lane.ms = { weights_.decay(n) * lane.ms[0] + ml, weights_.decay(n) * lane.ms[1] + mr };
        }
        position_ += n;
        benchmark::DoNotOptimize(mix_[0].data());
        benchmark::DoNotOptimize(mix_[1].data());
    }

private:
    struct Lane;
    // The lanes a few ahead asked of memory, as the engine asks for the
    // media its players read a few nodes ahead: a plain loop over a few
    // hundred streams no processor's own prefetching follows otherwise
    // waits on memory at every lane's first lines.
    static constexpr std::size_t k_fetch_ahead = 2;
    void fetch(const Lane& lane, std::size_t n) const noexcept {
        const std::size_t at = (position_ + lane.offset) % (source_[0].size() - n);
        for (const auto& channel : source_) {
            const char* from = reinterpret_cast<const char*>(channel.data() + at);
            for (std::size_t b = 0; b < n * sizeof(float); b += 64)
                __builtin_prefetch(from + b);
            __builtin_prefetch(from + n * sizeof(float) - 1);
        }
    }
    struct Lane {
        std::pair<float, float> gains;
        std::vector<float> left, right;
        std::uint64_t offset = 0;
        std::vector<std::unique_ptr<dsp::Processor>> builtins;
        std::unique_ptr<DirectDarc> darc;
        std::array<float, 2> ms{}, peaks{};
        engine::LevelMeter meters[2];
        std::array<engine::F32Cell, 4> cells{ engine::make_cell(0.0f), engine::make_cell(0.0f),
                                              engine::make_cell(0.0f), engine::make_cell(0.0f) };
    };
    const std::vector<std::vector<float>>& source_;
    std::size_t frames_;
    std::vector<std::vector<float>> mix_;
    std::vector<Lane> lanes_;
    std::uint64_t position_ = 0;
    bool ok_ = true;
    Meters meters_;
    engine::RmsWeights weights_;
};

// ---- the engine --------------------------------------------------------------------

struct CaseKey {
    Kind kind;
    std::size_t tracks;
    std::size_t frames;
    bool pool;
    friend bool operator<(const CaseKey& a, const CaseKey& b) {
        return std::tie(a.kind, a.tracks, a.frames, a.pool) < std::tie(b.kind, b.tracks, b.frames, b.pool);
    }
};

struct CaseResult {
    Shares engine;
    Shares floor;
    std::optional<Shares> metered_floor;  // the plain kind's
    std::optional<Shares> meters_alone;   // the plain kind's
};

std::map<CaseKey, CaseResult>& results() {
    static std::map<CaseKey, CaseResult> all;
    return all;
}

/** The engine's blocks on a thread of their own, taking turns with
    `others` in bursts of `burst` blocks (`run_in_turns`), while this one
    serves the engine as the interface thread does, every 16 ms. The
    engine's shares first, then each of the others'. */
std::vector<std::vector<double>> play_engine(engine::Engine& engine, engine::EngineProcessor& processor,
                                             std::size_t frames, std::size_t count,
                                             const std::vector<std::function<void()>>& others = {},
                                             std::size_t burst = 0) {
    std::vector<std::vector<double>> shares;
    std::atomic<bool> finished{ false };
    std::thread audio([&] {
        (void)set_realtime_priority(70);
        engine::AudioBuffers buffers(2, 2, frames);
        const engine::BlockBuffers view = buffers.block(frames);
        std::vector<std::function<void()>> blocks{ [&] { processor.process_stream(view); } };
        blocks.insert(blocks.end(), others.begin(), others.end());
        shares = run_in_turns(blocks, count, burst == 0 ? count : burst, block_period(frames));
        finished.store(true);
    });
    while (!finished.load()) {
        engine.poll_plugins();
        engine.reclaim_retired();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    audio.join();
    return shares;
}

void BM_LiveEngine(benchmark::State& state) {
    std::signal(SIGPIPE, SIG_IGN);
    const auto kind = static_cast<Kind>(state.range(0));
    const auto tracks = static_cast<std::size_t>(state.range(1));
    const auto frames = static_cast<std::size_t>(state.range(2));
    const bool pool = state.range(3) != 0;
    const int runs = std::max(repeats(), 1);
    const double seconds = seconds_per_run();
    const std::size_t count = blocks_for(seconds, frames);
    const std::size_t warm = blocks_for(k_warm_up_seconds, frames);
    // The clip outlasts every run and the warm-up; the floor wraps around.
    const std::uint64_t clip_frames = static_cast<std::uint64_t>((seconds * runs + 2.0) * k_rate);
    const std::uint64_t source_frames = clip_frames + track_offset(tracks) + frames;
    const std::vector<std::vector<float>> source = source_audio(source_frames);

    plugins::set_plugin_hosting_enabled(true);
    plugins::set_sandbox_host(kind == Kind::Sandboxed ? std::optional<std::filesystem::path>(ORVELLA_PROGRAM)
                                                      : std::nullopt);
    std::optional<plugins::Database> database;
    if (kind == Kind::Lv2 || kind == Kind::Sandboxed) {
        database = darc_database();
        if (!database) {
            state.SkipWithError("x42 darc (x42-plugins) is not installed");
            return;
        }
    }

    for (auto _ : state) {
        engine::MediaPool media(k_rate, std::nullopt, [](engine::LoaderJob) {});
        {
            auto audio = std::make_shared<const engine::AudioData>(engine::AudioData::create(source, k_rate));
            media.add(k_media);
            engine::LoadResult loaded;
            loaded.key = k_media;
            loaded.rate = k_rate;
            loaded.outcome = engine::LoadedMedia{ audio, audio, nullptr };
            media.channel()->send(std::move(loaded));
            (void)media.poll();
        }
        const Project project = live_project(kind, tracks, source_frames, clip_frames);
        engine::Engine engine = engine::Engine::create(pool ? std::nullopt : std::optional<std::size_t>(0));
        engine.plugins.loader = std::make_shared<engine::HostLoader>();
        if (database)
            engine.plugins.scan_database = *database;
        auto processor = engine.build_processor(k_rate, frames);
        engine.update_project(project, std::nullopt, media);
        engine.send(engine::EngineCommand::play());
        Floor floor(kind, tracks, frames, source);
        std::optional<Floor> metered, meters_alone;
        if (kind == Kind::Plain) {
            metered.emplace(kind, tracks, frames, source, Meters::Fused);
            meters_alone.emplace(kind, tracks, frames, source, Meters::Alone);
        }
        if (!floor.ok()) {
            state.SkipWithError("the floor's darc instances did not start");
            return;
        }
        (void)play_engine(engine, *processor, frames, warm);
        std::vector<double> engine_median, engine_p99, floor_median, floor_p99, metered_median, metered_p99,
            alone_median, alone_p99;
        double engine_max = 0.0;
        std::size_t engine_over = 0, engine_count = 0;
        // A plain mix takes turns with its floors in bursts of a quarter
        // second; the other kinds run their floor after the engine, as a
        // whole run each: a sandbox child left asleep through a burst of
        // the floor would wake slower than in playback, and their goals
        // are the engine's own shares.
        std::vector<std::function<void()>> floors{ [&floor] { floor.block(); } };
        if (metered) {
            floors.push_back([&metered] { metered->block(); });
            floors.push_back([&meters_alone] { meters_alone->block(); });
        }
        const std::size_t burst = kind == Kind::Plain ? blocks_for(0.25, frames) : count;
        for (int run = 0; run < runs; ++run) {
            const std::vector<std::vector<double>> turns = play_engine(engine, *processor, frames, count, floors, burst);
            const Shares e = shares_of(turns[0]);
            const Shares f = shares_of(turns[1]);
            engine_median.push_back(e.median);
            engine_p99.push_back(e.p99);
            engine_max = std::max(engine_max, e.max);
            engine_over += e.over;
            engine_count += e.count;
            floor_median.push_back(f.median);
            floor_p99.push_back(f.p99);
            if (metered) {
                const Shares m = shares_of(turns[2]);
                metered_median.push_back(m.median);
                metered_p99.push_back(m.p99);
                const Shares a = shares_of(turns[3]);
                alone_median.push_back(a.median);
                alone_p99.push_back(a.p99);
            }
        }
        processor.reset();
        engine.reclaim_retired();
        CaseResult r;
        r.engine = { median_of(engine_median), median_of(engine_p99), engine_max, engine_over, engine_count };
        r.floor = { median_of(floor_median), median_of(floor_p99) };
        if (metered) {
            r.metered_floor = Shares{ median_of(metered_median), median_of(metered_p99) };
            r.meters_alone = Shares{ median_of(alone_median), median_of(alone_p99) };
        }
        results()[{ kind, tracks, frames, pool }] = r;
        state.counters["median"] = r.engine.median;
        state.counters["p99"] = r.engine.p99;
        state.counters["floor_median"] = r.floor.median;
        state.counters["floor_p99"] = r.floor.p99;
        state.counters["median/floor"] = r.engine.median / r.floor.median;
        state.counters["p99/floor"] = r.engine.p99 / r.floor.p99;
        std::printf("%-9s N = %3zu  %3zu frames  %-5s  engine %.3f / %.3f   floor %.3f / %.3f   "
                    "ratio %.2f / %.2f   (median / p99 of the block)   over %zu of %zu, longest %.2f\n",
                    kind_name(kind), tracks, frames, pool ? "pool" : "alone", r.engine.median, r.engine.p99,
                    r.floor.median, r.floor.p99, r.engine.median / r.floor.median, r.engine.p99 / r.floor.p99,
                    r.engine.over, r.engine.count, r.engine.max);
        if (r.metered_floor) {
            const Shares& m = *r.metered_floor;
            state.counters["metered_floor_median"] = m.median;
            state.counters["median/metered_floor"] = r.engine.median / m.median;
            const Shares& a = *r.meters_alone;
            state.counters["meters_alone/floor"] = a.median / r.floor.median;
            std::printf("%-9s N = %3zu  %3zu frames  %-5s  floor with meters %.4f / %.4f   engine / it %.2f / %.2f   "
                        "meters alone %.4f / %.4f, / floor %.2f\n",
                        kind_name(kind), tracks, frames, pool ? "pool" : "alone", m.median, m.p99,
                        r.engine.median / m.median, r.engine.p99 / m.p99, a.median, a.p99,
                        a.median / r.floor.median);
        }
        std::fflush(stdout);
    }
}

void live_cases(benchmark::internal::Benchmark* b) {
    for (int kind = 0; kind < 4; ++kind)
        for (int frames : { 64, 128, 256 })
            for (int pool : { 0, 1 })
                for (int tracks : { 16, 64, 128 }) {
                    b->Args({ kind, tracks, frames, pool });
                    // The goal without the pool is set at 32 sandboxed tracks.
                    if (kind == 3 && frames == 64 && pool == 0 && tracks == 16)
                        b->Args({ kind, 32, frames, pool });
                }
}
BENCHMARK(BM_LiveEngine)
    ->ArgNames({ "kind", "tracks", "frames", "pool" })
    ->Apply(live_cases)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// ---- one round trip --------------------------------------------------------------------

struct RoundTrips {
    std::map<std::size_t, Shares> sandboxed;
    std::map<std::size_t, Shares> bare;
};

RoundTrips& round_trips() {
    static RoundTrips all;
    return all;
}

/** A child process that answers every number its parent publishes in a
    shared word, through the sandbox's own wait and wake: the bare round
    trip between two processes. */
class BareChild {
public:
    BareChild() {
        void* memory = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return;
        memory_ = static_cast<std::uint32_t*>(memory);
        child_ = ::fork();
        if (child_ != 0)
            return;
        std::uint32_t served = 0;
        for (;;) {
            if (!plugins::sandbox::wait_for_change(request(), served, std::chrono::milliseconds(100), nullptr))
                continue;
            served = __atomic_load_n(request(), __ATOMIC_ACQUIRE);
            if (served == k_stop)
                ::_exit(0);
            __atomic_store_n(done(), served, __ATOMIC_RELEASE);
            plugins::sandbox::wake_all(done());
        }
    }
    ~BareChild() {
        if (child_ > 0) {
            __atomic_store_n(request(), k_stop, __ATOMIC_RELEASE);
            plugins::sandbox::wake_all(request());
            ::waitpid(child_, nullptr, 0);
        }
        if (memory_ != nullptr)
            ::munmap(memory_, 4096);
    }
    BareChild(const BareChild&) = delete;
    BareChild& operator=(const BareChild&) = delete;
    bool ok() const { return child_ > 0; }

    void round_trip() noexcept {
        counter_ += 1;
        __atomic_store_n(request(), counter_, __ATOMIC_RELEASE);
        plugins::sandbox::wake_all(request());
        (void)plugins::sandbox::wait_for_change(done(), counter_ - 1, std::chrono::milliseconds(100), nullptr);
    }

private:
    static constexpr std::uint32_t k_stop = 0xFFFFFFFFu;
    std::uint32_t* request() const { return memory_; }
    std::uint32_t* done() const { return memory_ + 16; }  // a line of its own
    std::uint32_t* memory_ = nullptr;
    pid_t child_ = -1;
    std::uint32_t counter_ = 0;
};

/** One sandboxed darc's blocks through its `SandboxProcessor` beside the
    bare round trip, both in one paced loop, one after the other in each
    period, so that both children sleep between their turns as a sandbox
    child does between blocks and both see the same load. Microseconds. */
bool round_trips_paced(std::size_t count, std::size_t frames, std::vector<double>& sandboxed,
                       std::vector<double>& bare) {
    auto database = darc_database();
    if (!database)
        return false;
    const plugins::PluginDescriptor* darc = plugins::find_plugin(*database, darc_key());
    if (darc == nullptr)
        return false;
    auto instance = plugins::start_sandboxed_plugin(ORVELLA_PROGRAM, *darc);
    if (!instance)
        return false;
    auto processor = (*instance)->activate(k_rate, frames);
    if (!processor)
        return false;
    BareChild child;
    if (!child.ok())
        return false;
    std::vector<float> left(frames, 0.1f), right(frames, 0.1f);
    sandboxed.assign(count, 0.0);
    bare.assign(count, 0.0);
    auto timed = [](auto&& what) {
        const Clock::time_point t0 = Clock::now();
        what();
        return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    };
    auto sandboxed_block = [&] {
        (*processor)->process(left, right, {}, {}, {});
        benchmark::DoNotOptimize(left.data());
    };
    std::size_t k = 0;
    // Which goes first alternates: the second finds the processor awake.
    (void)run_in_turns({ [&] {
        if (k % 2 == 0) {
            bare[k] = timed([&] { child.round_trip(); });
            sandboxed[k] = timed(sandboxed_block);
        } else {
            sandboxed[k] = timed(sandboxed_block);
            bare[k] = timed([&] { child.round_trip(); });
        }
        ++k;
    } }, count, count, block_period(frames));
    processor->reset();
    (void)(*instance)->deactivate();
    return true;
}

void BM_RoundTrip(benchmark::State& state) {
    std::signal(SIGPIPE, SIG_IGN);
    const auto frames = static_cast<std::size_t>(state.range(0));
    const std::size_t count = blocks_for(seconds_per_run(), frames);
    plugins::set_plugin_hosting_enabled(true);
    for (auto _ : state) {
        std::vector<double> sandboxed_median, sandboxed_p99, bare_median, bare_p99;
        for (int run = 0; run < std::max(repeats(), 1); ++run) {
            std::vector<double> sandboxed, bare;
            if (!round_trips_paced(count, frames, sandboxed, bare)) {
                state.SkipWithError("a sandboxed x42 darc or the bare child did not start");
                return;
            }
            const Shares s = shares_of(sandboxed);
            const Shares b = shares_of(bare);
            sandboxed_median.push_back(s.median);
            sandboxed_p99.push_back(s.p99);
            bare_median.push_back(b.median);
            bare_p99.push_back(b.p99);
        }
        const Shares s{ median_of(sandboxed_median), median_of(sandboxed_p99) };
        const Shares b{ median_of(bare_median), median_of(bare_p99) };
        round_trips().sandboxed[frames] = s;
        round_trips().bare[frames] = b;
        state.counters["sandboxed_us"] = s.median;
        state.counters["bare_us"] = b.median;
        state.counters["sandboxed/bare"] = s.median / b.median;
        std::printf("round trip  %3zu frames  sandboxed %.1f / %.1f us   bare %.1f / %.1f us   ratio %.2f / %.2f   "
                    "(median / p99)\n",
                    frames, s.median, s.p99, b.median, b.p99, s.median / b.median, s.p99 / b.p99);
        std::fflush(stdout);
    }
}
BENCHMARK(BM_RoundTrip)->ArgName("frames")->Arg(64)->Arg(128)->Arg(256)->Iterations(1)->Unit(benchmark::kSecond)
    ->UseRealTime();

// ---- the goals ---------------------------------------------------------------------------

void print_goal(const std::string& what, double value, double goal, bool met) {
    std::printf("goal  %-58s %7.3f  (%s %.2f)  %s\n", what.c_str(), value, "at most", goal, met ? "met" : "NOT MET");
}

void BM_Goals(benchmark::State& state) {
    for (auto _ : state) {
        std::printf("\n");
        for (const auto& [frames, s] : round_trips().sandboxed) {
            const double ratio = s.median / round_trips().bare.at(frames).median;
            print_goal("round trip " + std::to_string(frames) + " frames, sandboxed / bare (median)", ratio, 2.0,
                       ratio <= 2.0);
        }
        const auto& all = results();
        for (const auto& [tracks, pool] : { std::pair<std::size_t, bool>{ 128, true }, { 32, false } }) {
            const auto found = all.find({ Kind::Sandboxed, tracks, 64, pool });
            if (found == all.end())
                continue;
            const double p99 = found->second.engine.p99;
            print_goal("sandboxed, " + std::to_string(tracks) + " tracks, 64 frames, " +
                           (pool ? "pool" : "alone") + ", p99 of the block",
                       p99, 0.7, p99 < 0.7);
        }
        for (const auto& [key, r] : all) {
            if (key.kind != Kind::Plain || key.tracks < 64 || !r.metered_floor)
                continue;
            const std::string at = std::to_string(key.tracks) + " tracks, " + std::to_string(key.frames) +
                " frames, " + (key.pool ? "pool" : "alone");
            const double ratio = r.engine.median / r.metered_floor->median;
            print_goal("plain, " + at + ", engine / metered loop", ratio, 2.5, ratio <= 2.5);
            const double meters = r.meters_alone->median / r.floor.median;
            print_goal("plain, " + at + ", meters alone / plain loop", meters, 2.5, meters <= 2.5);
            std::printf("      (engine / the plain loop %.2f)\n", r.engine.median / r.floor.median);
        }
        for (const auto& [key, r] : all) {
            for (const auto& [larger, s] : all) {
                if (larger.kind != key.kind || larger.frames != key.frames || larger.pool != key.pool ||
                    larger.tracks <= key.tracks)
                    continue;
                if (r.engine.p99 > s.engine.p99)
                    std::printf("goal  %s, %zu frames, %s: p99 at %zu tracks (%.3f) above %zu tracks' (%.3f)  NOT MET\n",
                                kind_name(key.kind), key.frames, key.pool ? "pool" : "alone", key.tracks,
                                r.engine.p99, larger.tracks, s.engine.p99);
            }
        }
        std::printf("goal  no N whose p99 is worse than a larger N's: every pair not listed above is met\n");
        std::fflush(stdout);
    }
}
BENCHMARK(BM_Goals)->Iterations(1);

} // namespace
