#include "orvella/engine/export/render.hpp"

#include "orvella/core/numeric.hpp"
#include "orvella/dsp/processor_registry.hpp"
#include "orvella/engine/worker_pool.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace orvella::engine {

namespace {

/** ⌊seconds × rate⌋ frames, saturating; negative and NaN give 0. */
std::uint64_t tail_frames(double seconds, std::uint32_t rate) {
    const double frames = seconds > 0.0 ? std::floor(seconds * static_cast<double>(rate)) : 0.0;
    if (!(frames > 0.0))
        return 0;
    if (frames >= 18446744073709551615.0)
        return UINT64_MAX;
    return static_cast<std::uint64_t>(frames);
}

constexpr int k_warm_up_blocks = 2;

/** How many rounds of warm-up blocks and plug-in service a render gives its
    plug-ins to settle before it gives up on those still restarting. A
    restart takes two rounds (out, then back once the schedule that ran the
    old processor is gone) and a third lets the plug-in run again. */
constexpr int k_settle_rounds = 8;

constexpr std::string_view k_restarting = "the plugin asked to be restarted again and again";

bool has_plugins(const Engine& e) {
    auto any = [](const EngineChannel& channel) {
        return std::any_of(channel.inserts.begin(), channel.inserts.end(),
                           [](const EngineInsert& insert) { return insert.plugin.has_value(); });
    };
    if (any(e.master) || any(e.monitor))
        return true;
    for (const auto& [id, state] : e.tracks) {
        if (any(state.strip))
            return true;
        for (const auto& [clip_id, clip] : state.clip_strips)
            if (any(clip.strip))
                return true;
    }
    return false;
}

/** Runs warm-up blocks and the plug-in service of live playback until no
    plug-in waits for a restart: a restart takes the instance out of the
    graph, and the update after it can take it back only once the schedule
    that ran its old processor has been handed back, so a single update
    would render without it. Some plug-ins tell their latency only once they
    have run (some a block later still), so every round runs its blocks
    first and the service takes in what they reported before the first
    rendered frame. Only the hosted plug-ins run in those blocks: every
    other processor starts the render from the state it was built in,
    whatever is hosted beside it and however many rounds that took. A
    plug-in still restarting after the last round is kept out as a failed
    load, so that the render names it.  [worker] */
void settle_plugins(Engine& e, EngineProcessor& processor, AudioBuffers& buffers, const Project& project,
                    const std::optional<std::filesystem::path>& project_file, const MediaPool& pool) {
    for (int round = 0; round < k_settle_rounds; ++round) {
        for (int i = 0; i < k_warm_up_blocks; ++i)
            processor.warm_up(buffers.block(k_render_block));
        e.poll_plugins();
        const bool restarting = !e.plugins.detached.empty();
        if (e.update_wanted())
            e.update_project(project, project_file, pool);
        if (!restarting && !e.update_wanted())
            return;
    }
    for (const DetachedPlugin& detached : e.plugins.detached)
        e.plugins.failed.insert_or_assign(detached.insert_id, std::string(k_restarting));
}

/** The hosted plug-in inserts of a project in its order: the master's,
    then each track's followed by its clips', parallel branches flattened. */
std::vector<HostedInsert> hosted_inserts(const Project& project) {
    std::vector<HostedInsert> hosted;
    const auto note = [&](ChainOwner owner, const std::vector<Insert>& chain) {
        for (const Insert* insert : flatten_inserts(chain))
            if (dsp::find_descriptor(insert->effect) == nullptr && insert->effect != "parallel")
                hosted.push_back({ owner, insert->id, insert->effect });
    };
    note(ChainOwner::master(), project.master.inserts);
    for (const auto& track : project.tracks) {
        note(ChainOwner::track(track->id), track->inserts);
        for (const Clip& clip : track->clips)
            note(ChainOwner::clip(clip.id), clip.inserts);
    }
    return hosted;
}

/** Those of `hosted` that `engine` plays without. */
std::vector<std::string> left_out_inserts(const Engine& engine, const std::vector<HostedInsert>& hosted,
                                          const TrackNames& names) {
    std::vector<std::string> left_out;
    for (const HostedInsert& insert : hosted)
        if (engine.plugins.failed.contains(insert.insert_id))
            left_out.push_back(insert.effect + " (insert " + std::to_string(insert.insert_id) + ") on " +
                               place_name(names, insert.owner));
    return left_out;
}

} // namespace

std::string place_name(const TrackNames& names, ChainOwner owner) {
    switch (owner.kind) {
    case ChainOwner::Kind::Master: return "the master";
    case ChainOwner::Kind::Track:
        if (const auto found = names.find(owner.id); found != names.end())
            return "track \"" + found->second + "\"";
        return "track " + std::to_string(owner.id);
    case ChainOwner::Kind::Clip: return "clip " + std::to_string(owner.id);
    }
    return "an unknown place";
}

TrackNames track_names(const Project& project) {
    TrackNames names;
    for (const auto& track : project.tracks)
        names.emplace(track->id, track->name);
    return names;
}

std::optional<std::string> non_finite_failure(const Engine& engine, const TrackNames& names, bool in_mix) {
    std::string culprits;
    for (const NonFiniteInsert& found : engine.non_finite_inserts()) {
        const dsp::ProcessorDescriptor* descriptor = dsp::find_descriptor(found.effect);
        if (!culprits.empty())
            culprits += ", ";
        culprits += (descriptor ? std::string(descriptor->name) : found.effect) + " (insert " +
                    std::to_string(found.insert_id) + ") on " + place_name(names, found.owner);
    }
    if (!culprits.empty())
        return "samples that are not finite came out of " + culprits;
    if (in_mix)
        return std::string("the mix held samples that are not finite");
    return std::nullopt;
}

namespace {

// Raises `peak` to the block's and notes a sample that is not finite (NaN
// never raises the peak, an infinity does). In eight running lanes, which
// the compiler keeps in vector registers: one sample at a time against the
// render's own members, the scan took a tenth of a small render.
void scan_block(const float* x, std::size_t n, float& peak, bool& non_finite) noexcept {
    constexpr std::size_t k_lanes = 8;
    constexpr float k_largest = std::numeric_limits<float>::max();
    float peaks[k_lanes] = {};
    std::uint32_t bad[k_lanes] = {};
    const auto take = [&](std::size_t j, float v) {
        const float a = std::fabs(v);
        peaks[j] = a > peaks[j] ? a : peaks[j];
        // NaN and both infinities fail this test.
        bad[j] |= a <= k_largest ? 0u : 1u;
    };
    std::size_t i = 0;
    for (; i + k_lanes <= n; i += k_lanes)
        for (std::size_t j = 0; j < k_lanes; ++j)
            take(j, x[i + j]);
    for (; i < n; ++i)
        take(0, x[i]);
    for (std::size_t j = 0; j < k_lanes; ++j) {
        peak = peaks[j] > peak ? peaks[j] : peak;
        non_finite = non_finite || bad[j] != 0;
    }
}

} // namespace

std::size_t render_worker_count() noexcept {
    return WorkerPool::live_worker_count(WorkerPool::available_parallelism());
}

Render::Render(Engine e, std::uint32_t rate) : engine(std::move(e)), sample_rate_(rate) {}

Render::~Render() {
    // The processor hands its nodes back to the engine, which must still exist.
    processor_.reset();
}

Result<std::unique_ptr<Render>> Render::create(const Project& project, const MediaPool& pool,
                                               const std::optional<std::filesystem::path>& project_file,
                                               RenderRange range, std::size_t workers,
                                               plugins::Database database) {
    const std::uint32_t rate = pool.sample_rate();
    const std::uint64_t length
        = convert_frames(range.end > range.start ? range.end - range.start : 0, rate, project.sample_rate);
    const std::uint64_t total = saturating_add(length, tail_frames(range.tail_seconds, rate));

    // A damaged project with a clip far out must not end the program: the
    // whole output is reserved first, and a range too long fails here.
    std::vector<float> left, right;
    try {
        left.reserve(total);
        right.reserve(total);
    } catch (const std::bad_alloc&) {
        return fail("not enough memory to render " + std::to_string(total) + " frames");
    } catch (const std::length_error&) {
        return fail("not enough memory to render " + std::to_string(total) + " frames");
    }
    // The room stays in the system's small pages. Huge pages saved a few
    // milliseconds only where the render before had just given some back;
    // on a virtual machine that hands its free memory back to the host,
    // a fresh one cost the host's faults for all of it, a tenth of a
    // second for a three-minute mix.

    std::unique_ptr<Render> r(new Render(Engine::create(workers), rate));
    r->left_ = std::move(left);
    r->right_ = std::move(right);
    r->total_ = total;
    r->length_ = length;
    if (range.until_silent)
        r->hold_ = std::max<std::uint64_t>(tail_frames(k_ring_out_hold_seconds, rate), 1);
    r->history_.emplace(rate, r->left_.data(), r->right_.data(), total);
    Engine& e = r->engine;
    e.offline = true;
    e.set_plugin_database(std::move(database));
    r->processor_ = e.build_processor(rate, k_render_block);
    // Nothing reads the meters of a render's private engine.
    r->processor_->metering = false;
    // The schedule, tempo, loop and automation wait in the command ring and
    // are applied at the first block, before the seek and play behind them.
    e.update_project(project, project_file, pool);
    if (has_plugins(e))
        settle_plugins(e, *r->processor_, r->buffers_[0], project, project_file, pool);
    const std::uint64_t start = convert_frames(range.start, rate, project.sample_rate);
    r->read_ahead_.emplace(media_reaches(e, project, pool), rate);
    r->track_names_ = track_names(project);
    r->hosted_ = hosted_inserts(project);
    r->start_ = start;
    e.position = start;
    e.send(EngineCommand::seek(start));
    e.playing = true;
    e.send(EngineCommand::play());
    // Taken in now rather than at the first block (nothing runs between),
    // so that the latency of the schedule that renders is known before it
    // renders: the processor's output lags the timeline by that much.
    r->processor_->apply_commands();
    r->lag_ = OutputLag(r->processor_->output_latency());
    return r;
}

std::size_t OutputLag::block_length(std::uint64_t wanted, std::size_t max_block) const noexcept {
    return static_cast<std::size_t>(std::min<std::uint64_t>(saturating_add(wanted, left_), max_block));
}

std::size_t OutputLag::drop(std::size_t n) noexcept {
    const std::size_t dropped = static_cast<std::size_t>(std::min<std::uint64_t>(left_, n));
    left_ -= dropped;
    return dropped;
}

void Render::set_idle_workers() noexcept {
    if (processor_ && processor_->pool)
        processor_->pool->set_idle();
}

void Render::run_block(bool take_held) noexcept {
    // Cut every 4096 frames from the start and where the range and its tail
    // end, never where a slice ends: a processor's output may depend on
    // where its blocks are cut (a modulation stepped per block), and a
    // render whose output lags would otherwise be cut elsewhere by every
    // caller's slices and beside every latency, and could not null.
    std::uint64_t n = k_render_block - processed_ % k_render_block;
    if (processed_ < total_)
        n = std::min(n, total_ - processed_);
    // The frames held are rendered already, though not taken yet.
    n = std::min<std::uint64_t>(n, lag_.block_length(total_ - done_ - held_, k_render_block));
    const std::size_t frames = static_cast<std::size_t>(n);
    // The render's own steps between blocks (taking out the block before,
    // asking for the media's pages and letting go of those behind) run on
    // this thread while the workers start the block, instead of leaving them
    // waiting: together they were a tenth of a busy mix's render.
    struct Beside {
        Render& render;
        bool take_held;
    } work{ *this, take_held };
    const BesideWork beside{ [](void* context) noexcept {
                                const Beside& w = *static_cast<Beside*>(context);
                                if (w.take_held)
                                    w.render.take(w.render.held_);
                                if (w.render.read_ahead_)
                                    w.render.read_ahead_->advance(w.render.start_ +
                                                                  w.render.processed_);
                            },
                             &work };
    const std::size_t into = 1 - last_;
    processor_->process(buffers_[into].block(frames), beside);
    last_ = into;
    processed_ += n;
    held_at_ = lag_.drop(frames);
    held_ = frames - held_at_;
}

void Render::take(std::size_t kept) noexcept {
    const float* l = buffers_[last_].output[0].data() + held_at_;
    const float* rr = buffers_[last_].output[1].data() + held_at_;
    const bool fell_silent = hold_ != 0 && ring_out(l, rr, kept);
    for (const float* channel : { l, rr })
        scan_block(channel, kept, peak_, non_finite_);
    left_.insert(left_.end(), l, l + kept);
    right_.insert(right_.end(), rr, rr + kept);
    held_at_ += kept;
    held_ -= kept;
    done_ += kept;
    history_->reached(done_);
    if (followed_)
        followed_->reached(done_);
    // What is still held, and any block rendered beside this, goes unheard.
    if (fell_silent)
        total_ = done_;
}

bool Render::render(std::uint64_t frames) {
    if (!processor_)
        return true;
    const std::uint64_t end = std::min(saturating_add(done_, frames), total_);
    // A tail rendered until silent may end the render early.
    while (done_ < std::min(end, total_)) {
        // The frames still to drop come first, and the render runs as far
        // past the end: its length is the range and the tail all the same.
        if (held_ == 0)
            run_block(false);
        else if (held_ <= end - done_ && done_ + held_ < total_)
            // All that is held goes in this slice and more is to come: it is
            // taken beside the next block.
            run_block(true);
        else
            take(static_cast<std::size_t>(std::min<std::uint64_t>(held_, end - done_)));
    }
    return done_ >= total_;
}

bool Render::ring_out(const float* left, const float* right, std::size_t& n) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t frame = done_ + i;
        if (frame < length_)
            continue;
        if (std::fabs(left[i]) > k_ring_out_floor || std::fabs(right[i]) > k_ring_out_floor)
            sounding_to_ = frame + 1;
        if (left[i] != 0.0f || right[i] != 0.0f)
            nonzero_to_ = frame + 1;
        // Decided frame by frame, so that the end does not move with the
        // slices the caller asks for.
        if (frame + 1 >= std::max(length_, sounding_to_) + hold_) {
            n = i + 1;
            return true;
        }
    }
    return false;
}

void Render::follow(std::string name, FrameFollower::Take take) {
    followed_.emplace(std::move(name), left_.data(), right_.data(), std::move(take));
}

Result<RenderResult> Render::finish() {
    processor_.reset();
    read_ahead_.reset();
    engine.reclaim_retired();
    const std::vector<double> blocks = history_ ? history_->finish(done_) : std::vector<double>{};
    history_.reset();
    if (followed_) {
        followed_->finish(done_);
        followed_.reset();
    }
    // Such audio is no result even where the engine silenced it: a file
    // made of it would be quietly wrong.
    if (auto failure = non_finite_failure(engine, track_names_, non_finite_)) {
        left_ = {};
        right_ = {};
        return fail(std::move(*failure));
    }
    if (hold_ != 0) {
        const auto kept = static_cast<std::size_t>(std::max(length_, nonzero_to_));
        if (kept < left_.size()) {
            left_.resize(kept);
            right_.resize(kept);
        }
    }
    RenderResult result;
    // Moved in one by one: a braced list would be an initializer_list,
    // whose elements are copied, and the mix would be held twice.
    std::vector<std::vector<float>> channels;
    channels.reserve(2);
    channels.push_back(std::move(left_));
    channels.push_back(std::move(right_));
    result.audio = AudioData::create(std::move(channels), sample_rate_);
    result.loudness = integrated_loudness(blocks);
    result.peak = peak_;
    result.left_out = left_out_inserts(engine, hosted_, track_names_);
    // A plug-in loaded again (a restart while warming up) is sent its
    // values again: what its range held is told once.
    for (const HeldPluginValue& held : std::exchange(engine.plugins.held_values, {}))
        if (std::find(result.held.begin(), result.held.end(), held) == result.held.end())
            result.held.push_back(held);
    left_ = {};
    right_ = {};
    return result;
}

} // namespace orvella::engine
