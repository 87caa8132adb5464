#include "orvella/engine/nodes/insert.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace orvella::engine {

namespace {
constexpr std::uint32_t k_quiet_nan_bits = 0x7FC00000u;
}

namespace detail {

void copy_inputs(const ProcessContext& c) noexcept {
    const std::size_t k = std::min(c.input_count, c.output_count);
    for (std::size_t i = 0; i < k; ++i)
        if (c.outputs[i] != c.inputs[i])
            std::memcpy(c.outputs[i], c.inputs[i], c.frames * sizeof(float));
}

bool keep_input(std::vector<float>& keep_left, std::vector<float>& keep_right, float* left, float* right,
                std::size_t n) noexcept {
    if (n > keep_left.size())
        return false;
    std::memcpy(keep_left.data(), left, n * sizeof(float));
    std::memcpy(keep_right.data(), right, n * sizeof(float));
    std::memset(left, 0, n * sizeof(float));
    std::memset(right, 0, n * sizeof(float));
    return true;
}

void add_kept(const std::vector<float>& keep_left, const std::vector<float>& keep_right, float* left, float* right,
              std::size_t n) noexcept {
    const std::size_t m = std::min(n, keep_left.size());
    for (std::size_t i = 0; i < m; ++i) {
        left[i] += keep_left[i];
        right[i] += keep_right[i];
    }
}

bool silence_non_finite(float* left, float* right, std::size_t n) noexcept {
    // NaN and the infinities are the magnitudes above the largest finite one.
    // Magnitudes fit a signed 32-bit compare, which vectorises on every x86;
    // float classification would not.
    std::int32_t flags = 0;
    for (std::size_t i = 0; i < n; ++i) {
        flags |= static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(left[i]) & 0x7FFFFFFFu) > 0x7F7FFFFF;
        flags |= static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(right[i]) & 0x7FFFFFFFu) > 0x7F7FFFFF;
    }
    const bool bad = flags != 0;
    if (bad) {
        std::memset(left, 0, n * sizeof(float));
        std::memset(right, 0, n * sizeof(float));
    }
    return bad;
}

void discard_midi(std::optional<MidiSource>& midi, std::optional<MidiShareReader>& shared, const TimeRecord& time,
                  std::size_t n) noexcept {
    if (midi)
        (void)midi->events(time, n);
    if (shared)
        (void)shared->take();
}

} // namespace detail

std::pair<std::unique_ptr<InsertNode>, InsertHandle> InsertNode::create(std::unique_ptr<dsp::Processor> processor,
                                                                        std::span<const float> values,
                                                                        std::size_t meter_count) {
    auto node = std::unique_ptr<InsertNode>(new InsertNode());
    std::vector<float> first(meter_count, 0.0f);
    processor->read_meters(first);
    node->processor_ = std::move(processor);
    for (float v : values) {
        node->params_.push_back(make_cell(v));
        node->param_knots_.push_back(make_chunk_curve());
    }
    node->curved_.assign(values.size(), 0);
    node->readers_.assign(values.size(), KnotReader {});
    node->last_params_.assign(values.size(), k_quiet_nan_bits);
    node->meter_values_.assign(meter_count, 0.0f);
    for (float v : first)
        node->meter_cells_.push_back(make_cell(v));
    node->bypassed_ = make_cell(false);
    node->sidechain_ = make_cell(false);
    node->non_finite_ = make_cell(false);
    InsertHandle handle;
    handle.params = node->params_;
    handle.param_knots = node->param_knots_;
    handle.bypassed = node->bypassed_;
    handle.meter_cells = node->meter_cells_;
    handle.sidechain = node->sidechain_;
    handle.non_finite = node->non_finite_;
    handle.meters = node->output_.meters;
    handle.gain_db = node->output_.gain_db;
    handle.match = node->output_.match;
    handle.metering = node->output_.metering;
    return { std::move(node), std::move(handle) };
}

void InsertNode::prepare(std::uint32_t sample_rate, std::size_t max_frames) {
    processor_->prepare(sample_rate, max_frames);
    output_.prepare(sample_rate);
    sidechain_left_.assign(max_frames, 0.0f);
    sidechain_right_.assign(max_frames, 0.0f);
    keep_left_.assign(max_frames, 0.0f);
    keep_right_.assign(max_frames, 0.0f);
    std::fill(last_params_.begin(), last_params_.end(), k_quiet_nan_bits);
    bypass_.prepare(sample_rate, max_frames);
}

void InsertNode::reset() noexcept {
    processor_->reset();
    output_.reset();
}

void InsertNode::process_range(std::size_t a, std::size_t b, float* left, float* right, bool side) noexcept {
    const std::span<float> l(left + a, b - a), r(right + a, b - a);
    if (side) {
        processor_->process_sidechain(l, r, std::span<const float>(sidechain_left_.data() + a, b - a),
                                      std::span<const float>(sidechain_right_.data() + a, b - a));
        return;
    }
    // A mono source reaches the chain as two equal channels: a processor
    // that keeps them equal works one and the other is its copy. Compared
    // by bits, each block, so a stereo clip after a mono one, or a send
    // arriving, goes to both channels from its first sample.
    const std::size_t bytes = (b - a) * sizeof(float);
    if (std::memcmp(l.data(), r.data(), bytes) == 0 && processor_->process_mono(l)) {
        std::memcpy(r.data(), l.data(), bytes);
        return;
    }
    processor_->process(l, r);
}

void InsertNode::process_through_knots(std::size_t a, std::size_t b, float* left, float* right, bool side) noexcept {
    // A processor ramps a parameter across a call from the value it last
    // played so that the call's last frame plays the value set (the
    // utility's matrix does). So each call ends on a knot, whose value its
    // last frame plays, and the chunk's first frame, which plays the value
    // the chunk starts at, is a call of its own.
    while (a < b) {
        std::size_t e = b;
        for (std::size_t j = 0; j < curved_count_; ++j)
            if (const std::size_t k = a == 0 ? 0 : readers_[j].next_after(a - 1); k < e)
                e = k + 1;
        for (std::size_t j = 0; j < curved_count_; ++j) {
            const float v = readers_[j].at(e - 1);
            processor_->set_param(curved_[j], v);
            last_params_[curved_[j]] = std::bit_cast<std::uint32_t>(v);
        }
        process_range(a, e, left, right, side);
        a = e;
    }
}

void InsertNode::process(const ProcessContext& c) noexcept {
    const std::size_t n = c.frames;
    detail::copy_inputs(c);
    if (c.output_count < 2)
        return;
    float* left = c.outputs[0];
    float* right = c.outputs[1];
    const bool bypassed = load(bypassed_);

    if (bypass_.steady(bypassed)) {
        // Parameters wait: changes made meanwhile reach the processor when the insert comes back.
        for (const ChunkCurveCell& knots : param_knots_)
            (void)knots->take(n);
        detail::discard_midi(midi, shared_midi, *c.time, n);
        output_.meter_bypassed(left, right, n);
        return;
    }

    const std::size_t count = std::min(params_.size(), last_params_.size());
    curved_count_ = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (const std::size_t knots = param_knots_[i]->take(n); knots > 0) {
            readers_[curved_count_] = KnotReader(param_knots_[i].get(), knots, 0.0f);
            curved_[curved_count_++] = i;
            // A processor that never had the value starts on the curve.
            if (last_params_[i] == k_quiet_nan_bits) {
                const float start = readers_[curved_count_ - 1].start();
                processor_->set_param(i, start);
                last_params_[i] = std::bit_cast<std::uint32_t>(start);
            }
            continue;
        }
        const float value = load(params_[i]);
        const auto bits = std::bit_cast<std::uint32_t>(value);
        if (bits != last_params_[i]) {
            last_params_[i] = bits;
            processor_->set_param(i, value);
        }
    }
    processor_->set_tempo(c.time->tempo);

    const bool side = load(sidechain_) && c.input_count >= 4;
    std::size_t s = n;
    if (side) {
        s = std::min(n, sidechain_left_.size());
        std::memcpy(sidechain_left_.data(), c.inputs[2], s * sizeof(float));
        std::memcpy(sidechain_right_.data(), c.inputs[3], s * sizeof(float));
    }

    if (!bypassed && bypass_.mix == 0.0f)
        processor_->reset();  // coming back starts from silence, not from where it was left
    bypass_.decide(bypassed, left, right, n);

    const bool metering = load(output_.metering) >= 0.5f;
    if (n > 0 && metering)
        output_.meter_input(left, right, n);
    processor_->set_display(metering);

    const bool kept = shared_midi && detail::keep_input(keep_left_, keep_right_, left, right, n);

    if (!midi && !shared_midi) {
        process_through_knots(0, side ? s : n, left, right, side);
    } else {
        // Never past the sidechain buffers, whichever source the events come from.
        const std::size_t g = side ? s : n;
        const std::span<const MidiEvent> events = midi ? midi->events(*c.time, g) : shared_midi->take();
        std::size_t h = 0;
        for (const MidiEvent& e : events) {
            const std::size_t at = std::min<std::size_t>(e.frame_offset, g);
            if (at > h) {
                process_through_knots(h, at, left, right, side);
                h = at;
            }
            processor_->note_event(e);
        }
        if (h < g)
            process_through_knots(h, g, left, right, side);
    }

    if (kept)
        detail::add_kept(keep_left_, keep_right_, left, right, n);
    if (detail::silence_non_finite(left, right, n)) {
        processor_->reset();
        store(non_finite_, true);
    }
    bypass_.crossfade(bypassed, left, right, n);
    output_.process(left, right, n);

    if (!meter_values_.empty()) {
        processor_->read_meters(meter_values_);
        const std::size_t m = std::min(meter_cells_.size(), meter_values_.size());
        for (std::size_t i = 0; i < m; ++i)
            store(meter_cells_[i], meter_values_[i]);
    }
}

} // namespace orvella::engine
