/*
 * Runs a guitar rig: input gain, noise gate, pedals, amp, DC blocker, tone stack, cabinet, output
 * level, then the pedals' second pass in stereo. The amp is either a set of captures or a
 * simulated one, chosen by a rounded parameter. prepare allocates and warms everything up for one
 * rate and block size, and process then works in pieces of at most that size. set_param only
 * stores a value and marks it; the filters are redesigned at the start of the next block. State
 * such as the gate, the cabinet ring and the mute counters carries over from block to block.
 */
#include <orvella/dsp/amp_rig.hpp>

#include <orvella/core/numeric.hpp>
#include <orvella/dsp/amp_captures.hpp>
#include <orvella/dsp/cabinets.hpp>
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/dsp/resampler.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvella::dsp {
namespace {

struct Trim {
    float input_db;
    float output_db;
};

// Level trims per amp choice 1..13; "Capture" and choices past the catalogue
// have none.
constexpr std::array<Trim, 13> k_trims { {
    { 0.0f, 0.7f },   // US Twin
    { 0.0f, -0.5f },  // US Super 4x10
    { 0.0f, -3.2f },  // US Deluxe
    { 0.0f, -4.5f },  // Tweed Deluxe 57
    { 0.0f, 1.8f },   // Tweed Bass 59
    { 0.0f, 1.0f },   // Voxy 15 Top Boost
    { 0.0f, -0.7f },  // Brit 45 Bluesbreaker
    { -9.0f, 2.5f },  // Brit Plexi 100
    { 0.0f, -1.8f },  // Boutique 59
    { 0.0f, -0.7f },  // Cali Mark IV
    { 0.0f, 1.1f },   // Panama 52
    { 0.0f, 0.0f },   // Bass Classic
    { 0.0f, 0.0f },   // Bass Flip 15
} };

// Choices start at 1 and the table at 0, so choice 8 reads entry 7. Testing for at least 1 first
// keeps a - 1 from wrapping around at choice 0.
Trim trim_of(std::uint64_t a) noexcept {
    return a >= 1 && a <= k_trims.size() ? k_trims[a - 1] : Trim { 0.0f, 0.0f };
}

// The floor of 1e-10 keeps the logarithm finite and makes silence read -200 dB, the same figure
// process reports for an empty block.
float to_db(float peak) noexcept {
    return 20.0f * std::log10(std::max(peak, 1e-10f));
}

// Continues from the peak passed in, so calls can be chained over several spans, as process_block
// does for left and right.
float peak_of(std::span<const float> samples, float peak) noexcept {
    for (const float x : samples) {
        const float v = std::fabs(x);
        if (v > peak) peak = v; // a NaN never wins
    }
    return peak;
}

std::size_t largest_prefill(const std::optional<CaptureSet>& set) noexcept {
    std::size_t largest = 0;
    if (set) {
        for (const Capture& c : set->captures())
            largest = std::max(largest, c.prefill);
    }
    return largest;
}

} // namespace

AmpRig::AmpRig() {
    const auto& lists = builtin_amp_captures();
    for (std::size_t row = 0; row < k_amp_models; ++row) {
        // Every rig owns copies: a set keeps its records and builds from them.
        if (!lists[row].empty())
            builtin_sets_[row] = CaptureSet::from_records(std::vector<NamRecord>(lists[row]));
    }
    // Parameters start at the registry's defaults, so the descriptor's order must match the
    // indices used here.
    if (const auto* d = find_descriptor("amp_rig")) {
        for (std::size_t i = 0; i < k_param_count && i < d->params.size(); ++i)
            params_[i] = d->params[i].default_value;
    }
}

std::uint64_t AmpRig::amp_choice() const noexcept {
    return round_to_u64(params_[amp]);
}

std::uint64_t AmpRig::cab_choice() const noexcept {
    return round_to_u64(params_[cab]);
}

// Choice 0 is the user's own set and 1 to k_amp_models are the built-in ones. A null result sends
// process_block to the simulated amp for choices from 1 up, while choice 0 passes the signal on
// without an amp.
CaptureSet* AmpRig::amp_set(std::uint64_t a) noexcept {
    if (a == 0) return user_set_ ? &*user_set_ : nullptr;
    if (a <= k_amp_models && builtin_sets_[a - 1]) return &*builtin_sets_[a - 1];
    return nullptr;
}

const CaptureSet* AmpRig::amp_set(std::uint64_t a) const noexcept {
    return const_cast<AmpRig*>(this)->amp_set(a);
}

// Leaves the filter design to the next block, so several changes between two blocks cost one
// redesign.
void AmpRig::set_param(std::size_t index, float value) noexcept {
    if (index >= k_param_count) return;
    const float old = params_[index];
    if (old == value) return; // a NaN always differs
    params_[index] = value;
    dirty_ = true;
}

void AmpRig::apply_params() noexcept {
    const double r = std::max<std::uint32_t>(rate_, 1);
    // Maps a knob so that 5 is flat, 0 is -1 and 10 is +1: bass at 7.5 gives 0.5, a boost of 6 dB.
    const auto position = [&](std::size_t i) { return (static_cast<double>(params_[i]) - 5.0) / 5.0; };
    tone_[0].coefficients = Biquad::design(FilterKind::low_shelf, 120.0, 0.7, 12.0 * position(bass), r);
    tone_[1].coefficients = Biquad::design(FilterKind::peak, 650.0, 0.7, 12.0 * position(mid), r);
    tone_[2].coefficients = Biquad::design(FilterKind::high_shelf, 2800.0, 0.7, 12.0 * position(treble), r);
    tone_[3].coefficients = Biquad::design(FilterKind::high_shelf, 5500.0, 0.7, 9.0 * position(presence), r);
    const std::uint64_t a = amp_choice();
    if (a >= 1) {
        // Configured even when a capture set will play this choice. The index is capped at 1000
        // before it is narrowed, so a huge choice cannot wrap round to a small one.
        simulated_.configure(static_cast<std::size_t>(std::min<std::uint64_t>(a - 1, 1000)), params_[gain],
                             params_[bass], params_[mid], params_[treble], params_[presence], r);
    }
    dirty_ = false;
}

// The order matters: the rate and buffers come first, then the filters designed from that rate,
// then the captures, and last a run of silence through the finished chain. Zero arguments are
// raised to 1.
void AmpRig::prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) {
    const std::uint32_t r = std::max<std::uint32_t>(sample_rate_hz, 1);
    const std::size_t m = std::max<std::size_t>(max_block_frames, 1);
    rate_ = r;
    mono_.assign(m, 0.0f);
    second_.assign(m, 0.0f);

    if (user_set_) user_set_->prepare(r, m);
    for (auto& set : builtin_sets_) {
        if (set) set->prepare(r, m);
    }

    std::size_t longest = 0;
    for (std::size_t i = 0; i < k_cabinet_count; ++i) {
        const auto cabinet = cabinet_at_rate(builtin_cabinet(i), r);
        // Stored back to front, so the convolution can walk the taps and the samples in the same
        // direction, oldest sample first.
        cabinets_reversed_[i].assign(cabinet.rbegin(), cabinet.rend());
        longest = std::max(longest, cabinet.size());
    }
    cabinet_ring_length_ = std::max<std::size_t>(longest, 1);
    // Twice the longest response, because each sample is stored in both halves; any window of
    // recent samples is then one unbroken stretch.
    cabinet_ring_.assign(2 * cabinet_ring_length_, 0.0f);
    cabinet_position_ = 0;

    for (Pedal& p : pedals_)
        p.prepare(r, m);

    convolver_.reset();
    // Resampled from the stored response each time, so repeated rate changes do not add up their
    // losses.
    if (response_)
        convolver_.emplace(resample_buffer(response_->samples, response_->rate_hz, r));

    compensation_.assign(Convolver::k_latency, 0.0f);
    compensation_position_ = 0;
    for (ToneSection& t : tone_)
        t.state = {};
    apply_params();

    settle_captures();

    // Recording the current choice here keeps the first block from being taken for an amp change
    // and muted.
    last_amp_ = amp_choice();
    dc_x1_ = dc_y1_ = 0.0f;
    mute_left_ = fade_left_ = 0;

    if (r >= 10) {
        std::vector<float> left(m), right(m);
        // Plays at least 100 ms of silence, in whole blocks: 10 blocks of 512 frames at 48000 Hz.
        // The buffers are zeroed again each time because process writes its output into them.
        for (std::size_t done = 0; done < r / 10; done += m) {
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            process(left, right);
        }
    }
    // Keeps the blocker's state after the silence, so that reset can return to it; starting from
    // zero would turn a steady offset from the amp into a thump.
    settled_dc_x1_ = dc_x1_;
    settled_dc_y1_ = dc_y1_;
}

// Brings the captures that match the current settings into use without waiting for audio. Of the
// built-in sets only the chosen one is warmed up, so a later switch to another may need the longer
// mute in process_block. It takes its block size from mono_, which must already be sized.
void AmpRig::settle_captures() {
    const std::size_t m = mono_.size();
    const std::uint64_t a = amp_choice();
    if (a >= 1 && a <= k_amp_models && builtin_sets_[a - 1]) {
        builtin_sets_[a - 1]->select_at_once(params_[gain]);
        builtin_sets_[a - 1]->warm_up(m);
    }
    if (user_set_) {
        user_set_->select_at_once(params_[gain]);
        user_set_->warm_up(m);
    }
    for (std::size_t s = 0; s < k_pedal_count; ++s) {
        auto& set = pedals_[s].capture_set;
        if (!set) continue;
        set->select_at_once(params_[pedal_param(s) + 2]);
        set->warm_up(m);
    }
}

void AmpRig::process(std::span<float> left, std::span<float> right) noexcept {
    const std::size_t total = std::min(left.size(), right.size());
    const std::size_t m = mono_.size();
    if (m == 0) return; // never prepared
    float in_peak = 0.0f, out_peak = 0.0f;
    if (total == 0) {
        // An empty call still applies waiting parameter changes and notices a new amp choice.
        process_block(left.first(0), right.first(0));
        input_level_db_ = output_level_db_ = -200.0f;
        return;
    }
    // A host block longer than the prepared size is taken in pieces, so no
    // frame leaves the rig unprocessed.
    for (std::size_t at = 0; at < total; at += m) {
        const std::size_t n = std::min(m, total - at);
        process_block(left.subspan(at, n), right.subspan(at, n));
        // process_block overwrites its peaks on every call, so the largest over all pieces is
        // gathered here.
        in_peak = std::max(in_peak, block_input_peak_);
        out_peak = std::max(out_peak, block_output_peak_);
    }
    input_level_db_ = to_db(in_peak);
    output_level_db_ = to_db(out_peak);
}

// Handles at most mono_.size() frames, since the working spans are cut from buffers of that size;
// process sees to this.
void AmpRig::process_block(std::span<float> left, std::span<float> right) noexcept {
    const std::size_t n = left.size();
    const float r = static_cast<float>(rate_);
    if (dirty_) apply_params();

    // Input: the stereo pair folded to mono.
    const std::span<float> mono(mono_.data(), n);
    const std::span<float> second(second_.data(), n);
    const float input_gain = std::pow(10.0f, params_[input] / 20.0f);
    for (std::size_t i = 0; i < n; ++i)
        mono[i] = (left[i] + right[i]) * 0.5f * input_gain;
    // Measured after the input gain but before the gate, so the meter still moves while the gate
    // is shut.
    block_input_peak_ = peak_of(mono, 0.0f);

    // Noise gate; -100 dB (anything at or below -99.5) is off.
    const float gate_db = params_[gate];
    if (gate_db > -99.5f) {
        // Each factor is the share of the old value kept per frame, for time constants of 1 ms up,
        // 80 ms down and 5 ms for the gain itself. A threshold of -40 dB becomes an amplitude of
        // 0.01.
        const float attack = std::exp(-1.0f / (0.001f * r));
        const float release = std::exp(-1.0f / (0.08f * r));
        const float smoothing = std::exp(-1.0f / (0.005f * r));
        const float threshold = std::pow(10.0f, gate_db / 20.0f);
        float e = gate_envelope_, g = gate_gain_;
        for (float& x : mono) {
            const float v = std::fabs(x);
            const float c = v > e ? attack : release;
            e = v + (e - v) * c;
            const float target = e > threshold ? 1.0f : 0.0f;
            // The gain glides towards open or shut instead of jumping, which avoids clicks when
            // the envelope crosses the threshold.
            g = target + (g - target) * smoothing;
            x *= g;
        }
        gate_envelope_ = e;
        gate_gain_ = g;
    }

    // Pedals before the amp.
    const bool normalizing = params_[normalize] >= 0.5f;
    const PedalBlockConstants constants = PedalBlockConstants::for_rate(rate_);
    for (std::size_t s = 0; s < k_pedal_count; ++s) {
        const std::size_t p = pedal_param(s);
        // Each pedal owns five consecutive parameters, starting at the index pedal_param returns.
        const PedalControls controls { params_[p], params_[p + 1], params_[p + 2], params_[p + 3], params_[p + 4] };
        pedals_[s].first_pass(controls, mono, second, normalizing, constants);
    }

    // Amp choice: a change mutes for 50 ms, longer while a cold capture warms up.
    const std::uint64_t a = amp_choice();
    CaptureSet* captures = amp_set(a);
    if (!last_amp_ || *last_amp_ != a) {
        last_amp_ = a;
        // 2400 frames at 48000 Hz. Muting acts only on the output gain, so the new amp keeps
        // running underneath and a cold capture gets its warm-up frames during the silence.
        mute_left_ = static_cast<std::uint64_t>(0.05 * rate_);
        if (captures && !captures->captures().empty()) {
            captures->select(params_[gain]);
            const Capture& chosen = captures->captures()[captures->current()];
            const std::uint64_t warm_up = chosen.warm_up_length();
            if (chosen.processed < warm_up) mute_left_ = saturating_add(mute_left_, warm_up);
        }
    }

    const Trim trim = trim_of(a);
    // Of the table's entries only choice 8 has an input trim: -9 dB, a factor of about 0.355.
    if (trim.input_db != 0.0f) {
        const float g = std::pow(10.0f, trim.input_db / 20.0f);
        for (float& x : mono)
            x *= g;
    }

    // The amp itself.
    if (captures) {
        captures->select(params_[gain]);
        captures->process(mono, normalizing);
    } else if (a >= 1) {
        simulated_.process(mono);
    }

    // DC blocker, tone stack (captures only: a simulated amp has its own),
    // built-in cabinet.
    const bool tone_stack = captures != nullptr || a == 0;
    const std::uint64_t c = cab_choice();
    const bool cabinet = c < k_cabinet_count && cabinet_ring_length_ > 0 && !cabinet_ring_.empty();
    const std::span<const float> taps = cabinet ? std::span<const float>(cabinets_reversed_[c]) : std::span<const float>();
    const std::size_t ring_n = cabinet_ring_length_;
    float x1 = dc_x1_, y1 = dc_y1_;
    for (float& sample : mono) {
        const float x = sample;
        float y = x - x1 + 0.995f * y1;
        x1 = x;
        // The blocker feeds back its own output, so this must be saved before the tone stack and
        // cabinet change y.
        y1 = y;
        if (tone_stack) {
            double v = y;
            for (ToneSection& t : tone_)
                v = t.coefficients.step(t.state, v);
            y = static_cast<float>(v);
        }
        if (cabinet) {
            const std::size_t p = cabinet_position_;
            cabinet_ring_[p] = y;
            cabinet_ring_[p + ring_n] = y;
            const std::size_t length = taps.size();
            // The window ends at the copy just written in the upper half. With a ring of 4, p = 1
            // and 3 taps it covers slots 3, 4 and 5, where 5 is the newest. It cannot start below
            // the buffer because no response is longer than the ring.
            const float* window = cabinet_ring_.data() + p + ring_n + 1 - length;
            const float* h = taps.data();
            // Eight separate sums let the compiler use vector instructions without reordering
            // float additions itself; the tail loop takes the taps left over when the length is
            // not a multiple of 8.
            float acc[8] = {};
            std::size_t k = 0;
            for (; k + 8 <= length; k += 8) {
                for (std::size_t j = 0; j < 8; ++j)
                    acc[j] += h[k + j] * window[k + j];
            }
            float tail = 0.0f;
            for (; k < length; ++k)
                tail += h[k] * window[k];
            y = ((acc[0] + acc[1]) + (acc[2] + acc[3])) + ((acc[4] + acc[5]) + (acc[6] + acc[7])) + tail;
            cabinet_position_ = p + 1 == ring_n ? 0 : p + 1;
        }
        sample = y;
    }
    dc_x1_ = x1;
    dc_y1_ = y1;

    // The user's impulse response; while another cabinet is chosen the same
    // 128 samples of delay keep the latency steady.
    if (convolver_) {
        if (c == 10) {
            convolver_->process(mono);
        } else {
            std::size_t q = compensation_position_;
            for (float& x : mono) {
                // Reading a slot before overwriting it makes the delay exactly the length of the
                // buffer.
                const float out = compensation_[q];
                compensation_[q] = x;
                x = out;
                q = q + 1 == compensation_.size() ? 0 : q + 1;
            }
            compensation_position_ = q;
        }
    }

    // Output level with the amp-change mute and fade-in.
    const float output_gain = std::pow(10.0f, (params_[master] + trim.output_db) / 20.0f);
    const std::uint64_t fade_length = static_cast<std::uint64_t>(0.03 * rate_);
    for (std::size_t i = 0; i < n; ++i) {
        float k = 1.0f;
        if (mute_left_ > 0) {
            --mute_left_;
            // Reloaded on every muted frame, so the fade starts in full when the mute ends. At
            // 48000 Hz it is set to 1441; the next frame gets a gain of 1 - 1440/1441 and the last
            // one exactly 1.
            fade_left_ = fade_length + 1;
            k = 0.0f;
        } else if (fade_left_ > 0) {
            --fade_left_;
            k = 1.0f - static_cast<float>(fade_left_) / static_cast<float>(fade_length + 1);
        }
        left[i] = right[i] = mono[i] * output_gain * k;
    }

    // Time-based pedals after the cabinet, in stereo.
    for (std::size_t s = 0; s < k_pedal_count; ++s) {
        const std::size_t p = pedal_param(s);
        const PedalControls controls { params_[p], params_[p + 1], params_[p + 2], params_[p + 3], params_[p + 4] };
        pedals_[s].second_pass(controls, left, right);
    }

    block_output_peak_ = peak_of(right, peak_of(left, 0.0f));
}

// Clears the sound but keeps parameters, the amp choice and any mute in progress. The ring
// positions can stay where they are, since a ring full of zeros reads the same from any slot.
void AmpRig::reset() noexcept {
    if (user_set_) user_set_->reset();
    for (auto& set : builtin_sets_) {
        if (set) set->reset();
    }
    for (Pedal& p : pedals_) {
        if (p.capture_set) p.capture_set->reset();
        p.reset();
    }
    simulated_.reset();
    if (convolver_) convolver_->reset();
    std::fill(compensation_.begin(), compensation_.end(), 0.0f);
    for (ToneSection& t : tone_)
        t.state = {};
    std::fill(cabinet_ring_.begin(), cabinet_ring_.end(), 0.0f);
    dc_x1_ = settled_dc_x1_;
    dc_y1_ = settled_dc_y1_;
    gate_envelope_ = 0.0f;
    // The gate starts open; with its envelope at zero it closes over the following frames unless a
    // signal arrives.
    gate_gain_ = 1.0f;
}

// Takes the largest prefill in a set, not that of the capture in use, so turning the gain does not
// change the reported figure. The convolver's share counts whichever cabinet is chosen, which
// matches the compensating delay in process_block.
std::uint32_t AmpRig::latency() const noexcept {
    const std::uint64_t a = amp_choice();
    std::size_t amp_latency = 0;
    if (a >= 1 && a <= k_amp_models) amp_latency = largest_prefill(builtin_sets_[a - 1]);
    else if (a == 0) amp_latency = largest_prefill(user_set_);
    std::size_t pedal_latency = 0;
    for (const Pedal& p : pedals_)
        pedal_latency = std::max(pedal_latency, largest_prefill(p.capture_set));
    const std::size_t response_latency = convolver_ ? Convolver::k_latency : 0;
    return saturate_u32(static_cast<double>(amp_latency) + static_cast<double>(pedal_latency) +
                        static_cast<double>(response_latency));
}

// Fills as many of the two levels as the span has room for, input first.
void AmpRig::read_meters(std::span<float> out) const noexcept {
    if (!out.empty()) out[0] = input_level_db_;
    if (out.size() > 1) out[1] = output_level_db_;
}

} // namespace orvella::dsp
