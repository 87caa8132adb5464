/*
 * Passes audio blocks through an exchange to a child process and reads the answer into the
 * caller's buffers. Each block has two halves: `post` hands over the input and sets a deadline,
 * and `collect` waits until then at most and reads the result. The plain entry points run both
 * back to back, while a caller that splits them can ask `collect_ready` in between. `posted_`
 * links the halves, and shared flags make `post` skip blocks once the host or the exchange is
 * lost.
 */
#include "orvella/plugins/sandbox_processor.hpp"

#include <algorithm>

namespace orvella::plugins {

SandboxProcessor::SandboxProcessor(sandbox::AudioExchange exchange, std::shared_ptr<SandboxFlags> flags,
                                   std::uint32_t sample_rate, std::chrono::nanoseconds offline_wait)
    : exchange_(std::move(exchange)), flags_(std::move(flags)), sample_rate_(std::max<std::uint32_t>(sample_rate, 1)),
      offline_wait_(offline_wait) {}

SandboxProcessor::~SandboxProcessor() {
    // Cleared before the exchange goes: the instance may then deactivate,
    // and the child keeps its own mapping of the file until it is told.
    flags_->processor_alive.store(false, std::memory_order_release);
}

std::chrono::nanoseconds SandboxProcessor::block_timeout(std::size_t frames, std::uint32_t sample_rate) noexcept {
    constexpr std::chrono::nanoseconds floor = std::chrono::milliseconds(2);
    // Guards the division against a rate of 0. At 48000 Hz, 512 frames give about 10.67 ms, while
    // 64 frames come to 1.33 ms and are raised to the floor of 2 ms.
    const double rate = std::max<std::uint32_t>(sample_rate, 1);
    const double nanos = static_cast<double>(frames) / rate * 1e9;
    if (nanos <= static_cast<double>(floor.count()))
        return floor;
    return std::chrono::nanoseconds(static_cast<std::int64_t>(nanos));
}

void SandboxProcessor::process(std::span<float> left, std::span<float> right, std::span<const ParamChange> changes,
                               std::span<const dsp::MidiEvent> events, ParamOut param_out) noexcept {
    run_block(left, right, nullptr, changes, events, param_out);
}

void SandboxProcessor::process_sidechain(std::span<float> left, std::span<float> right, SidechainBuffers sidechain,
                                         std::span<const ParamChange> changes, std::span<const dsp::MidiEvent> events,
                                         ParamOut param_out) noexcept {
    run_block(left, right, &sidechain, changes, events, param_out);
}

void SandboxProcessor::run_block(std::span<float> left, std::span<float> right, const SidechainBuffers* sidechain,
                                 std::span<const ParamChange> changes, std::span<const dsp::MidiEvent> events,
                                 ParamOut param_out) noexcept {
    post(left, right, sidechain, changes, events, param_out);
    collect(left, right, param_out);
}

void SandboxProcessor::post(std::span<float> left, std::span<float> right, const SidechainBuffers* sidechain,
                            std::span<const ParamChange> changes, std::span<const dsp::MidiEvent> events,
                            ParamOut) noexcept {
    // Cleared first so that each early return below leaves `collect` with nothing to wait for.
    posted_ = false;
    if (flags_->host_gone.load(std::memory_order_acquire) || flags_->exchange_lost.load(std::memory_order_acquire))
        return;
    const std::size_t frames = std::min({ left.size(), right.size(), exchange_.layout().max_frames });
    const std::chrono::nanoseconds timeout = offline_ ? offline_wait_ : block_timeout(frames, sample_rate_);
    if (!exchange_.await_previous(counter_, timeout))
        return give_up();
    // A sidechain shorter than the block is dropped whole, and the block runs without one.
    if (sidechain != nullptr && (sidechain->left.size() < frames || sidechain->right.size() < frames))
        sidechain = nullptr;
    exchange_.write_block(left.first(frames), right.first(frames), sidechain, changes, events, transport_);
    if (!exchange_.post(counter_, timeout))
        return give_up();
    posted_ = true;
    posted_frames_ = frames;
    // Time spent between the two halves counts against the wait: with 10 ms allowed, a `collect`
    // that comes 4 ms later waits 6 ms at most.
    collect_by_ = std::chrono::steady_clock::now() + timeout;
}

void SandboxProcessor::collect(std::span<float> left, std::span<float> right, ParamOut param_out) noexcept {
    if (!posted_)
        return;
    posted_ = false;
    using std::chrono::steady_clock;
    // Past the deadline the wait is zero and not negative, and the answer is still asked for once.
    const auto left_to_wait = std::max(collect_by_ - steady_clock::now(), steady_clock::duration::zero());
    if (!exchange_.await_answer(counter_, std::chrono::duration_cast<std::chrono::nanoseconds>(left_to_wait)))
        return give_up();
    exchange_.read_block(left, right, posted_frames_, param_out);
}

// True means `collect` has no reason to wait, not that an answer exists: a passed deadline or no
// posted block counts as ready too.
bool SandboxProcessor::collect_ready() const noexcept {
    return !posted_ || exchange_.answered(counter_) || std::chrono::steady_clock::now() >= collect_by_;
}

// Outside offline mode nothing is recorded, so the next block tries again.
void SandboxProcessor::give_up() noexcept {
    // An offline block that the child left unanswered for the whole wait
    // means it is hung: waiting that long again for every block of a render
    // would only produce a silent, dry export.
    if (offline_)
        flags_->exchange_lost.store(true, std::memory_order_release);
}

} // namespace orvella::plugins
