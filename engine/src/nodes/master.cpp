/*
 * Holds four audio nodes: one measures loudness and peak, one crossfades the mix with a reference
 * recording, one applies the monitor level and one plays a preview. Control code reaches them
 * through cells and through fixed-size rings that carry values one way. Audio travels in a circle:
 * a handle pushes it, the node takes it at the top of process, and the audio it replaces goes back
 * on a second ring, so that it is normally released off the audio thread. A handle empties that
 * return ring before it sends more.
 */
#include "orvella/engine/nodes/master.hpp"

#include "orvella/engine/realtime.hpp"

#include "log.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace orvella::engine {
namespace {

constexpr std::size_t k_loudness_slots = 1024;
constexpr std::size_t k_reference_slots = 4;
constexpr std::size_t k_preview_slots = 8;

// Gives the largest absolute sample of the first `channels` outputs, or 0 for an empty block. It
// reads the outputs, so the inputs have to be copied there first.
float block_peak(const ProcessContext& c, std::size_t channels) noexcept {
    float peak = 0.0f;
    for (std::size_t k = 0; k < channels; ++k)
        for (std::size_t i = 0; i < c.frames; ++i) {
            const float a = std::fabs(c.outputs[k][i]);
            if (a > peak && a <= std::numeric_limits<float>::max()) // NaN and infinity never win
                peak = a;
        }
    return peak;
}

// Working in place, an output already holds its input.
void copy_through(const ProcessContext& c) noexcept {
    const std::size_t channels = std::min(c.input_count, c.output_count);
    for (std::size_t k = 0; k < channels; ++k)
        if (c.outputs[k] != c.inputs[k])
            std::memcpy(c.outputs[k], c.inputs[k], c.frames * sizeof(float));
    // With 2 inputs and 4 outputs, outputs 2 and 3 would otherwise keep whatever their buffers
    // held before.
    for (std::size_t k = channels; k < c.output_count; ++k)
        std::memset(c.outputs[k], 0, c.frames * sizeof(float));
}

// Releases audio on the audio thread only when its way back is full.
void hand_back(RingProducer<SharedAudio>& ring, SharedAudio audio) noexcept {
    if (!audio)
        return;
    if (!ring.push(std::move(audio))) {
        // Dropping the last reference frees the audio, so the permit has to span the reset.
        AllocPermit permit;
        audio.reset();
    }
}

} // namespace

// ---- loudness -------------------------------------------------------------------

std::pair<KBiquad, KBiquad> k_weighting(std::uint32_t rate) noexcept {
    const double r = rate > 0 ? rate : 48000;
    KBiquad shelf, high_pass;
    {
        // Dividing by d scales the leading feedback coefficient to 1. The gain works out at 1 for
        // 0 Hz and at vh, about 1.585 or +4 dB, for half the sample rate.
        const double k = std::tan(5284.078578647628 / r);
        const double q = 0.7071752369554196, vh = 1.5848647011308556, vb = 1.2587209302325617;
        const double d = 1.0 + k / q + k * k;
        shelf.b0 = (vh + vb * k / q + k * k) / d;
        shelf.b1 = 2.0 * (k * k - vh) / d;
        shelf.b2 = (vh - vb * k / q + k * k) / d;
        shelf.a1 = 2.0 * (k * k - 1.0) / d;
        shelf.a2 = (1.0 - k / q + k * k) / d;
    }
    {
        const double k = std::tan(119.8061151453059 / r);
        const double q = 0.5003270373238773;
        const double d = 1.0 + k / q + k * k;
        // These three sum to 0, so a constant offset in the signal adds nothing to the loudness.
        high_pass.b0 = 1.0;
        high_pass.b1 = -2.0;
        high_pass.b2 = 1.0;
        high_pass.a1 = 2.0 * (k * k - 1.0) / d;
        high_pass.a2 = (1.0 - k / q + k * k) / d;
    }
    return { shelf, high_pass };
}

// Moves finished blocks to history in the order they were measured. At ten blocks a second the
// ring lasts about 100 seconds; without a poll in that time it fills and new blocks are lost.
void LoudnessHandle::poll() {
    while (auto v = blocks.pop())
        history.push_back(*v);
}

std::pair<std::unique_ptr<LoudnessNode>, LoudnessHandle> LoudnessNode::create() {
    auto [producer, consumer] = make_ring<double>(k_loudness_slots);
    auto node = std::unique_ptr<LoudnessNode>(new LoudnessNode());
    node->blocks_ = std::move(producer);
    node->peak_ = make_cell(0.0f);
    auto [shelf, high_pass] = k_weighting(48000);
    for (auto& ch : node->filters_) {
        ch[0] = shelf;
        ch[1] = high_pass;
    }
    LoudnessHandle handle;
    handle.blocks = std::move(consumer);
    handle.peak = node->peak_;
    return { std::move(node), std::move(handle) };
}

void LoudnessNode::prepare(std::uint32_t rate, std::size_t) {
    auto [shelf, high_pass] = k_weighting(rate);
    // Fresh filters also clear the running state, which lives in the filter objects.
    for (auto& ch : filters_) {
        ch[0] = shelf;
        ch[1] = high_pass;
    }
    // A block is a tenth of a second, 4800 frames at 48000. The floor of 1 is for rates under 10,
    // where the division gives 0 and the incremented count_ would not match it.
    block_length_ = rate / 10 < 2 ? 1 : rate / 10;
    sum_ = 0.0;
    count_ = 0;
}

void LoudnessNode::process(const ProcessContext& c) noexcept {
    copy_through(c);
    // Nothing polls the blocks or the peak of a render's private engine.
    if (!c.time->metering)
        return;
    const std::size_t channels = std::min<std::size_t>(std::min(c.input_count, c.output_count), 2);
    const float peak = block_peak(c, channels);
    // While stopped, sum_ and count_ are kept: a block with 3000 of its 4800 frames takes the
    // other 1800 once playback resumes.
    if (!c.time->playing)
        return;
    raise_peak(peak_, peak);
    for (std::size_t i = 0; i < c.frames; ++i) {
        for (std::size_t k = 0; k < channels; ++k) {
            // A sample that is not finite is measured as silence: inside the
            // filters it would stay for good and silence every later block.
            const float x = std::isfinite(c.outputs[k][i]) ? c.outputs[k][i] : 0.0f;
            const double y = filters_[k][1].step(filters_[k][0].step(x));
            sum_ += y * y;
        }
        // Both channels go into one sum that is divided by frames alone, so steady filtered levels
        // of 0.5 on two channels give 0.5, not 0.25.
        if (++count_ == block_length_) {
            (void)blocks_.push(sum_ / count_);
            sum_ = 0.0;
            count_ = 0;
        }
    }
}

// ---- reference --------------------------------------------------------------------

bool ReferenceHandle::set(SharedAudio audio) {
    // Releases returned audio on this thread and makes room for what the node hands back after
    // this change.
    while (returns.pop()) {
    }
    if (updates.push(std::move(audio)))
        return true;
    log::warn(detail::k_log_reference, "reference update queue full, change dropped");
    return false;
}

std::pair<std::unique_ptr<ReferenceNode>, ReferenceHandle> ReferenceNode::create() {
    auto [up, uc] = make_ring<SharedAudio>(k_reference_slots);
    auto [rp, rc] = make_ring<SharedAudio>(k_reference_slots);
    auto node = std::unique_ptr<ReferenceNode>(new ReferenceNode());
    node->updates_ = std::move(uc);
    node->returns_ = std::move(rp);
    node->on_ = make_cell(0.0f);
    node->level_db_ = make_cell(0.0f);
    ReferenceHandle handle;
    handle.updates = std::move(up);
    handle.returns = std::move(rc);
    handle.on = node->on_;
    handle.level_db = node->level_db_;
    return { std::move(node), std::move(handle) };
}

void ReferenceNode::process(const ProcessContext& c) noexcept {
    // Takes every waiting change in order, so the last one pushed is what plays. A null update
    // removes the reference.
    while (auto next = updates_.pop()) {
        SharedAudio previous = std::move(current_);
        current_ = std::move(*next);
        hand_back(returns_, std::move(previous));
    }
    copy_through(c);
    const std::size_t n = c.frames;
    float mix_start = 0.0f, mix_step = 0.0f;
    const float wanted = (load(on_) >= 0.5f && current_) ? 1.0f : 0.0f;
    // The ramp begins before the early return, so a reference just switched off still has a
    // nonzero start and is faded out over the block.
    mix_.begin(wanted, n, mix_start, mix_step);
    if (mix_start == 0.0f && wanted == 0.0f)
        return;
    float level_start = 0.0f, level_step = 0.0f;
    level_.begin(std::pow(10.0f, load(level_db_) / 20.0f), n, level_start, level_step);
    if (!current_)
        return;
    const std::size_t channels = std::min<std::size_t>(c.output_count, 2);
    const AudioData& ref = *current_;
    const std::uint64_t u = ref.frames;
    if (u > 0 && !ref.channels.empty() && c.time->playing) {
        const std::uint64_t p = c.time->position;
        for (std::size_t k = 0; k < channels; ++k) {
            // An output with no matching reference channel plays channel 0, so a mono reference is
            // heard on both sides.
            const ChannelSpan r = ref.channels[k < ref.channels.size() ? k : 0];
            float* out = c.outputs[k];
            // The reference follows the song position and repeats: with 1000 frames, position 2500
            // starts at frame 500.
            std::uint64_t at = (p % u);
            for (std::size_t i = 0; i < n; ++i) {
                const float a = mix_start + static_cast<float>(i) * mix_step;
                const float b = level_start + static_cast<float>(i) * level_step;
                // A crossfade: an output of 0.8, a levelled reference of 0.4 and a mix of 0.25
                // give 0.7.
                out[i] = out[i] + (b * r[at] - out[i]) * a;
                if (++at == u)
                    at = 0;
            }
        }
        return;
    }
    // When stopped, or with an empty recording, the reference counts as silence, so the mix is
    // faded down by the reference's share.
    for (std::size_t k = 0; k < channels; ++k)
        for (std::size_t i = 0; i < n; ++i)
            c.outputs[k][i] *= 1.0f - (mix_start + static_cast<float>(i) * mix_step);
}

// ---- control room -------------------------------------------------------------------

void ControlRoomNode::prepare(std::uint32_t sample_rate, std::size_t max_frames) {
    (void)max_frames;
    rate_ = sample_rate > 0 ? sample_rate : 48000;
}

void ControlRoomNode::process(const ProcessContext& c) noexcept {
    const std::size_t n = c.frames;
    float wanted = load(cells_.match_db);
    // The negated test also catches NaN, for which the comparison is false; without it NaN would
    // stay in match_now_db_ for good.
    if (!(std::fabs(wanted) <= 24.0f))
        wanted = 0.0f;
    // The gain glides: the block ramp below spreads each block's move over
    // its samples, so no sample steps by more than the slew allows.
    const float most = k_match_slew_db_per_second * static_cast<float>(n) / static_cast<float>(rate_);
    match_now_db_ += std::clamp(wanted - match_now_db_, -most, most);
    // Exactly 1 without a match, so the mix stays bit for bit what it was.
    const float match = match_now_db_ == 0.0f ? 1.0f : std::pow(10.0f, match_now_db_ / 20.0f);
    float target = 0.0f;
    // Dim takes off 20 dB: a level of -6 dB gives about 0.5, or 0.05 when dimmed. Mute leaves the
    // target at 0 and lets the ramp get there.
    if (!load(cells_.mute))
        target = (load(cells_.dim) ? 0.1f : 1.0f) * std::pow(10.0f, load(cells_.level_db) / 20.0f) * match;
    float start = 0.0f, step = 0.0f;
    gain_.begin(target, n, start, step);
    if (n == 0)
        return;
    if (c.input_count < 2 || c.output_count < 2) {
        for (std::size_t k = 0; k < c.output_count; ++k)
            std::memset(c.outputs[k], 0, n * sizeof(float));
        return;
    }
    const float* l = c.inputs[0];
    const float* r = c.inputs[1];
    if (load(cells_.mono)) {
        for (std::size_t i = 0; i < n; ++i) {
            const float g = start + static_cast<float>(i) * step;
            // Both inputs are read before either output is written, so this also works in place.
            const float m = (l[i] + r[i]) * 0.5f * g;
            c.outputs[0][i] = m;
            c.outputs[1][i] = m;
        }
    } else {
        GainRamp::apply(l, c.outputs[0], n, start, step);
        GainRamp::apply(r, c.outputs[1], n, start, step);
    }
    for (std::size_t k = 2; k < c.output_count; ++k)
        std::memset(c.outputs[k], 0, n * sizeof(float));
}

// ---- preview ----------------------------------------------------------------------------

void Preview::play(SharedAudio audio) {
    while (returns.pop()) {
    }
    // Read before the move below empties audio. Null stops the preview. The flag changes only when
    // the push succeeds, so a full ring leaves it as it was.
    const bool starting = audio != nullptr;
    if (updates.push(std::move(audio)))
        store(previewing, starting);
}

std::pair<std::unique_ptr<PreviewNode>, Preview> PreviewNode::create() {
    auto [up, uc] = make_ring<SharedAudio>(k_preview_slots);
    auto [rp, rc] = make_ring<SharedAudio>(k_preview_slots);
    auto node = std::unique_ptr<PreviewNode>(new PreviewNode());
    node->updates_ = std::move(uc);
    node->returns_ = std::move(rp);
    node->previewing_ = make_cell(false);
    Preview handle;
    handle.updates = std::move(up);
    handle.returns = std::move(rc);
    handle.previewing = node->previewing_;
    return { std::move(node), std::move(handle) };
}

// Does nothing when no audio is held, because hand_back ignores null.
void PreviewNode::retire() noexcept { hand_back(returns_, std::move(current_)); }

void PreviewNode::process(const ProcessContext& c) noexcept {
    while (auto next = updates_.pop()) {
        retire();
        current_ = std::move(*next);
        position_ = 0;
    }
    const std::size_t n = c.frames;
    for (std::size_t k = 0; k < c.output_count; ++k)
        std::memset(c.outputs[k], 0, n * sizeof(float));
    if (c.output_count < 2 || !current_)
        return;
    const AudioData& a = *current_;
    const std::uint64_t u = a.frames;
    // At position 900 of 1000 with 256 frames wanted, m is 100 and the other 156 frames stay
    // silent. The first test keeps the unsigned subtraction from wrapping.
    const std::uint64_t m = position_ >= u ? 0 : std::min<std::uint64_t>(u - position_, n);
    if (m > 0 && !a.channels.empty()) {
        a.channels[0].subspan(position_, m).copy_to({ c.outputs[0], m });
        a.channels[a.channels.size() > 1 ? 1 : 0].subspan(position_, m).copy_to({ c.outputs[1], m });
    }
    position_ += m;
    // Comes after the last use of `a`, which refers into current_. Audio of 0 frames ends here in
    // its first block.
    if (position_ >= u) {
        retire();
        store(previewing_, false);
    }
}

} // namespace orvella::engine
