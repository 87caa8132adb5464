#include "orvella/engine/nodes/strip.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvella::engine {

// ---- cells --------------------------------------------------------------------

namespace {

// What a fader reads and writes of its cells every block.
struct StripBlock {
    std::atomic<float> gain_db { 0.0f };
    std::atomic<float> pan { 0.0f };
    std::atomic<bool> mute { false };
    std::atomic<float> mute_automation { 0.0f };
    std::atomic<bool> soloed { false };
    std::atomic<bool> main_off { false };
    std::array<std::atomic<float>, 4> levels { 0.0f, 0.0f, 0.0f, 0.0f };
};

// What a strip input reads of its cells every block.
struct StripInputBlock {
    std::atomic<float> input_gain { 1.0f };
    std::atomic<float> console_model { 0.0f };
    std::atomic<float> console_amount { 0.0f };
    std::atomic<bool> console_first { false };
    std::atomic<bool> console_second { false };
    std::atomic<std::uint64_t> console_value { 0 };
};

} // namespace

StripCells::StripCells() {
    const auto block = std::make_shared<StripBlock>();
    gain_db = cell_in(block, block->gain_db);
    pan = cell_in(block, block->pan);
    mute = cell_in(block, block->mute);
    mute_automation = cell_in(block, block->mute_automation);
    soloed = cell_in(block, block->soloed);
    main_off = cell_in(block, block->main_off);
    for (std::size_t k = 0; k < levels.size(); ++k)
        levels[k] = cell_in(block, block->levels[k]);
}

StripInputCells::StripInputCells() {
    const auto block = std::make_shared<StripInputBlock>();
    input_gain = cell_in(block, block->input_gain);
    console_model = cell_in(block, block->console_model);
    console_amount = cell_in(block, block->console_amount);
    console_first = cell_in(block, block->console_first);
    console_second = cell_in(block, block->console_second);
    console_value = cell_in(block, block->console_value);
}

// ---- strip input ----------------------------------------------------------

StripInputNode::StripInputNode(BoolCell console_off) : console_off_(std::move(console_off)) {}

void StripInputNode::prepare(std::uint32_t rate, std::size_t max_frames) {
    current_.prepare(rate);
    previous_.prepare(rate);
    scratch_[0].assign(max_frames, 0.0f);
    scratch_[1].assign(max_frames, 0.0f);
    crossfade_length_ = std::max<std::uint64_t>(static_cast<std::uint64_t>(rate * 0.03), 1);
    crossfade_left_ = 0;
}

void StripInputNode::reset() noexcept {
    current_.reset();
    previous_.reset();
    crossfade_left_ = 0;
}

void StripInputNode::look_ahead(std::size_t, const TimeRecord&) const noexcept {
    // The cells every block reads (one allocation: its first and last),
    // and the node's own state past its first lines (the colour's state
    // sits between).
    prefetch(cells.input_gain);
    prefetch(cells.console_value);
    prefetch(console_off_);
    __builtin_prefetch(&input_gain_);
    __builtin_prefetch(&current_);
}

void StripInputNode::process(const ProcessContext& c) noexcept {
    const std::size_t n = c.frames;
    const std::size_t channels = std::min(c.input_count, c.output_count);
    float start = 0.0f, step = 0.0f;
    input_gain_.begin(load(cells.input_gain), n, start, step);
    for (std::size_t k = channels; k < c.output_count; ++k)
        std::memset(c.outputs[k], 0, n * sizeof(float));

    const bool colour_allowed = !(console_off_ && load(console_off_));
    const float amount = colour_allowed ? load(cells.console_amount) : 0.0f;
    // The model matters only to colour that is or may turn on: an idle
    // strip need not round it every block (a library call here), nor one
    // set to the clean model, every new project's, which rounds to 0.
    std::uint32_t model = 0;
    const float raw_model = colour_allowed && (amount > 0.0f || current_.active) ? load(cells.console_model) : 0.0f;
    if (raw_model >= 0.5f)
        model = static_cast<std::uint32_t>(std::round(raw_model));
    const bool first = load(cells.console_first), second = load(cells.console_second);
    const std::uint64_t value = load(cells.console_value);
    const bool wanted_active = model >= 1 && model <= 4 && amount > 0.0f;
    const bool same_settings = current_.model == model && current_.first_switch == first
        && current_.second_switch == second && current_.value == value;
    const bool unchanged = (!wanted_active && !current_.active)
        || (wanted_active && current_.active && same_settings);
    if (!unchanged) {
        std::swap(current_, previous_);
        current_.reset();
        crossfade_left_ = n <= scratch_[0].size() ? crossfade_length_ : 0;
    }
    // Off and staying off there is nothing to set, and every idle strip
    // would pay for it each block.
    if (!unchanged || current_.active)
        current_.configure(model, first, second, 1, value, amount);

    // A steady unity gain without colour changes no sample: what a player
    // left unwritten goes on so. Anything else needs the samples.
    if (c.deferred_samples && c.deferred_samples->on
        && !(start == 1.0f && step == 0.0f && !current_.active && crossfade_left_ == 0))
        c.deferred_samples->write(c.outputs, n);
    for (std::size_t k = 0; k < channels; ++k)
        GainRamp::apply(c.inputs[k], c.outputs[k], n, start, step);

    if (c.output_count < 2)
        return;
    if (!current_.active && crossfade_left_ == 0)
        return;
    float* left = c.outputs[0];
    float* right = c.outputs[1];
    if (crossfade_left_ == 0) {
        current_.process(left, right, n);
        return;
    }
    std::memcpy(scratch_[0].data(), left, n * sizeof(float));
    std::memcpy(scratch_[1].data(), right, n * sizeof(float));
    previous_.process(scratch_[0].data(), scratch_[1].data(), n);
    current_.process(left, right, n);
    const float length = static_cast<float>(crossfade_length_);
    for (std::size_t j = 0; j < n; ++j) {
        const float h = crossfade_left_ > j ? static_cast<float>(crossfade_left_ - j) : 0.0f;
        const float w = 1.0f - h / length;
        left[j] = scratch_[0][j] + (left[j] - scratch_[0][j]) * w;
        right[j] = scratch_[1][j] + (right[j] - scratch_[1][j]) * w;
    }
    crossfade_left_ = crossfade_left_ > n ? crossfade_left_ - n : 0;
}

// ---- fader ------------------------------------------------------------------

FaderNode::FaderNode(U32Cell solo_count, bool solo_safe) : solo_safe(solo_safe) {
    cells.solo_count = std::move(solo_count);
}

void FaderNode::prepare(std::uint32_t rate, std::size_t max_frames) {
    rms_.prepare(rate, max_frames);
    meters_[0].ms = 0.0f;
    meters_[1].ms = 0.0f;
}

namespace {

// The constant-power pan law times the gain.
void side_gains(float gain_db, float pan_value, float& left, float& right) noexcept {
    const double g = std::pow(10.0, static_cast<double>(gain_db) / 20.0);
    // cos θ written as sin(π/2 − θ): the same law, and a hard pan leaves
    // the far side exactly silent instead of at 6e-17.
    const double pan = std::clamp(static_cast<double>(pan_value), -1.0, 1.0);
    left = static_cast<float>(std::sin((1.0 - pan) * M_PI / 4.0) * g * M_SQRT2);
    right = static_cast<float>(std::sin((pan + 1.0) * M_PI / 4.0) * g * M_SQRT2);
}

} // namespace

void FaderNode::gains_for(float gain_db, float pan, float& left, float& right) noexcept {
    // Two sines and a power per block on every track cost more than its
    // ramp: a steady fader reuses what it worked out last.
    if (!(gain_db == last_.gain_db && pan == last_.pan)) {
        last_.gain_db = gain_db;
        last_.pan = pan;
        side_gains(gain_db, pan, last_.left, last_.right);
    }
    left = last_.left;
    right = last_.right;
}

void FaderNode::start_ramps(const KnotReader& gain, const KnotReader& pan) noexcept {
    // Automation's first block starts where its curve starts, not at its
    // end; later blocks start where the last one ended.
    if ((gain.empty() && pan.empty()) || (left_.ready && right_.ready))
        return;
    float left = 0.0f, right = 0.0f;
    gains_for(gain.start(), pan.start(), left, right);
    left_.start_at(left);
    right_.start_at(right);
}

bool FaderNode::defer(const ProcessContext& c, bool silent, KnotReader& gain, KnotReader& pan) noexcept {
    DeferredGain& deferred = *c.deferred_gain;
    deferred.on = false;
    const std::size_t n = c.frames;
    // Only a block that is one straight ramp on each side (knots only at
    // its end: a held gain, or automation that moves), whose outputs are
    // its inputs' buffers, whose main output is on and steady and whose
    // post-fader pair nothing reads.
    if (!(n > 0 && c.input_count >= 2 && c.output_count >= 2 && c.inputs[0] == c.outputs[0]
          && c.inputs[1] == c.outputs[1] && (c.output_count < 4 || (c.unread_outputs >> 2 & 3) == 3)
          && gain.next_after(0) >= n && pan.next_after(0) >= n))
        return false;
    start_ramps(gain, pan);
    float left = 0.0f, right = 0.0f;
    if (!silent)
        gains_for(gain.at(n), pan.at(n), left, right);
    if (c.output_count >= 4 && !(!load(cells.main_off) && main_.steady_at(1.0f)))
        return false;
    left_.begin(left, n, deferred.gain[0], deferred.step[0]);
    right_.begin(right, n, deferred.gain[1], deferred.step[1]);
    if (c.output_count >= 4) {
        float start = 0.0f, step = 0.0f;
        main_.begin(1.0f, n, start, step);
    }
    deferred.frames = n;
    deferred.on = true;
    // The samples a player left unwritten go on to the readers as they are.
    const DeferredSamples* samples = c.deferred_samples && c.deferred_samples->on ? c.deferred_samples : nullptr;
    for (std::size_t k = 0; k < 2; ++k)
        deferred.bytes[k] = samples ? samples->bytes[k] : nullptr;
    deferred.sample_gain = samples ? samples->gain : 1.0f;
    if (c.time == nullptr || c.time->metering) {
        // The gains come in registers: read from `deferred` as a pair, the
        // two stores just made there held the meters up until they landed.
        const auto measure = [&](auto x, auto y, float gain_left, float gain_right) {
            if (deferred.step[0] == 0.0f && deferred.step[1] == 0.0f) {
                const float gains[2] = { gain_left, gain_right };
                LevelMeter::measure_pair_scaled(meters_[0], meters_[1], x, y, gains, n, rms_, cells.levels.data());
            } else {
                const RampGains ramps[2] = { { gain_left, deferred.step[0], n },
                                             { gain_right, deferred.step[1], n } };
                LevelMeter::measure_pair_ramped(meters_[0], meters_[1], x, y, ramps, n, rms_, cells.levels.data());
            }
        };
        const float start_left = deferred.gain[0], start_right = deferred.gain[1];
        if (samples) {
            const LeftSamples x { samples->bytes[0], samples->gain }, y { samples->bytes[1], samples->gain };
            const float* const xf = x.unit_floats();
            const float* const yf = y.unit_floats();
            if (xf && yf)
                measure(xf, yf, start_left, start_right);
            else
                measure(x, y, start_left, start_right);
        } else {
            measure(static_cast<const float*>(c.outputs[0]), static_cast<const float*>(c.outputs[1]), start_left,
                    start_right);
        }
    }
    for (std::size_t k = 4; k < c.output_count; ++k)
        std::memset(c.outputs[k], 0, n * sizeof(float));
    return true;
}

void FaderNode::look_ahead(std::size_t, const TimeRecord&) const noexcept {
    // The strip's own cells are one allocation: its first and last.
    prefetch(cells.gain_db);
    prefetch(cells.levels.back());
    prefetch(cells.solo_count);
    prefetch(cells.gain_knots);
    prefetch(cells.pan_knots);
    __builtin_prefetch(&meters_);
    __builtin_prefetch(&last_);
}

void FaderNode::process(const ProcessContext& c) noexcept {
    const std::size_t n = c.frames;
    const bool silent = cells.silent(solo_safe);
    // Taken even when silent, so that knots never outlive their chunk.
    const std::size_t gain_count = cells.gain_knots ? cells.gain_knots->take(n) : 0;
    const std::size_t pan_count = cells.pan_knots ? cells.pan_knots->take(n) : 0;
    KnotReader gain(cells.gain_knots.get(), silent ? 0 : gain_count, load(cells.gain_db));
    KnotReader pan(cells.pan_knots.get(), silent ? 0 : pan_count, load(cells.pan));
    if (c.deferred_gain && defer(c, silent, gain, pan))
        return;
    if (c.deferred_samples && c.deferred_samples->on)
        c.deferred_samples->write(c.outputs, n);
    const float* in_left = c.input_count > 0 ? c.inputs[0] : nullptr;
    const float* in_right = c.input_count > 1 ? c.inputs[1] : in_left;
    start_ramps(gain, pan);
    // One straight ramp per stretch between knots; without knots the block
    // is one stretch. The right side first: with one input it reads input
    // 0, which the left side may overwrite in place.
    for (std::size_t a = 0; a < n || a == 0;) {
        const std::size_t b = std::min({ gain.next_after(a), pan.next_after(a), n });
        const std::size_t m = b - a;
        float left = 0.0f, right = 0.0f;
        if (!silent)
            gains_for(gain.at(b), pan.at(b), left, right);
        const auto ramp_side = [&](auto& ramp, float target, const float* in, float* out) {
            float start = 0.0f, step = 0.0f;
            ramp.begin(target, m, start, step);
            if (in)
                GainRamp::apply(in + a, out + a, m, start, step);
            else
                std::memset(out + a, 0, m * sizeof(float));
        };
        if (c.output_count > 1)
            ramp_side(right_, right, in_right, c.outputs[1]);
        if (c.output_count > 0)
            ramp_side(left_, left, in_left, c.outputs[0]);
        if (b == a)
            break;
        a = b;
    }
    float start = 0.0f, step = 0.0f;
    if (c.time == nullptr || c.time->metering) {
        if (c.output_count >= 2)
            LevelMeter::measure_pair(meters_[0], meters_[1], c.outputs[0], c.outputs[1], n, rms_, cells.levels.data());
        else if (c.output_count == 1)
            meters_[0].measure(c.outputs[0], n, rms_, cells.levels[0], cells.levels[1]);
    }
    if (c.output_count >= 4) {
        // The post-fader pair feeds sends; without any it is not copied.
        for (std::size_t k = 2; k < 4; ++k)
            if ((c.unread_outputs >> k & 1) == 0)
                std::memcpy(c.outputs[k], c.outputs[k - 2], n * sizeof(float));
        main_.begin(load(cells.main_off) ? 0.0f : 1.0f, n, start, step);
        if (!(start == 1.0f && step == 0.0f)) {
            GainRamp::apply(c.outputs[0], c.outputs[0], n, start, step);
            GainRamp::apply(c.outputs[1], c.outputs[1], n, start, step);
        }
    }
    for (std::size_t k = 4; k < c.output_count; ++k)
        std::memset(c.outputs[k], 0, n * sizeof(float));
}

// ---- send ---------------------------------------------------------------------

SendNode::SendNode(StripCells source, std::uint8_t mode, F32Cell gain, ChunkCurveCell knots)
    : gain(std::move(gain)), knots_(std::move(knots)), source_(std::move(source)), mode_(mode) {}

void SendNode::process(const ProcessContext& c) noexcept {
    const std::size_t n = c.frames;
    const bool muted = mode_ != 2 && source_.silent(mode_ == 1);
    const std::size_t count = knots_ ? knots_->take(n) : 0;
    KnotReader level(knots_.get(), muted ? 0 : count, muted ? 0.0f : load(gain));
    ramp_.start_at(level.start());
    const std::size_t channels = std::min(c.input_count, c.output_count);
    for (std::size_t a = 0; a < n || a == 0;) {
        const std::size_t b = std::min(level.next_after(a), n);
        float start = 0.0f, step = 0.0f;
        ramp_.begin(level.at(b), b - a, start, step);
        for (std::size_t k = 0; k < channels; ++k)
            GainRamp::apply(c.inputs[k] + a, c.outputs[k] + a, b - a, start, step);
        if (b == a)
            break;
        a = b;
    }
    for (std::size_t k = channels; k < c.output_count; ++k)
        std::memset(c.outputs[k], 0, n * sizeof(float));
}

// ---- monitor ------------------------------------------------------------------

MonitorNode::MonitorNode(F32Cell monitor_gain, SharedRecordCell record_cell)
    : monitor_gain(std::move(monitor_gain)), record_cell(std::move(record_cell)) {}

void MonitorNode::prepare(std::uint32_t rate, std::size_t max_frames) {
    rms_.prepare(rate, max_frames);
    meters_[0].ms = 0.0f;
    meters_[1].ms = 0.0f;
}

void MonitorNode::process(const ProcessContext& c) noexcept {
    const std::size_t n = c.frames;
    const TimeRecord& t = *c.time;
    float start = 0.0f, step = 0.0f;
    ramp_.begin(load(monitor_gain), n, start, step);
    if (t.metering) {
        if (c.input_count >= 2)
            LevelMeter::measure_pair(meters_[0], meters_[1], c.inputs[0], c.inputs[1], n, rms_, input_levels.data());
        else if (c.input_count == 1)
            meters_[0].measure(c.inputs[0], n, rms_, input_levels[0], input_levels[1]);
    }
    const bool gated = record_cell && record_cell->recording.load(std::memory_order_relaxed)
        && record_cell->punch_monitor.load(std::memory_order_relaxed) && t.playing;
    const std::size_t channels = std::min(c.input_count, c.output_count);
    for (std::size_t k = 0; k < channels; ++k)
        GainRamp::apply(c.inputs[k], c.outputs[k], n, start, step);
    for (std::size_t k = channels; k < c.output_count; ++k)
        std::memset(c.outputs[k], 0, n * sizeof(float));
    if (gated) {
        const std::uint64_t r = std::max<std::uint64_t>(static_cast<std::uint64_t>(t.sample_rate * 0.005), 1);
        const std::uint64_t ws = record_cell->start.load(std::memory_order_relaxed);
        const std::uint64_t we = record_cell->end.load(std::memory_order_relaxed);
        for (std::size_t k = 0; k < channels; ++k)
            for (std::size_t j = 0; j < n; ++j)
                c.outputs[k][j] *= record_window(t.position + j, ws, we, r);
    }
}

// ---- print ---------------------------------------------------------------------

void PrintNode::process(const ProcessContext& c) noexcept {
    for (std::size_t k = 0; k < c.output_count; ++k)
        std::memset(c.outputs[k], 0, c.frames * sizeof(float));
    const TimeRecord& t = *c.time;
    if (sink_ && t.playing && t.position >= latency_)
        sink_->push(c.inputs, c.input_count, 0, c.frames, t.position - latency_);
}

} // namespace orvella::engine
