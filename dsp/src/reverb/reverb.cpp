/*
 * Turns parameters into settings for three reverb engines and runs one of them per block; the
 * shimmer space is the hall engine inside an octave-up feedback loop. set_param stores a value and
 * apply pushes it to the engines that use it, sounding or not, so a change of space finds them up
 * to date. process works on a scratch copy of the input, colours it, runs the engine in place,
 * then ducks the wet signal by the input's level and mixes it with the dry. prepare allocates for
 * the rate and block size, so it has to come before audio at a new rate.
 */
#include <orvella/dsp/reverb.hpp>

#include <orvella/dsp/tempo_sync.hpp>

#include <orvella/core/numeric.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::dsp {
namespace {

// Indexed by parameter number, so its order must match the indices that apply switches on.
constexpr std::array<float, Reverb::param_count> k_defaults{
    1, 2, 20, 100, 9000, 100, 25, 0, 60, 40, 45, 120, 80, 40, 0, 50, 0, 2, 0.37f, 250, 300, 0,
};

// Older units diffuse less; the 80s ones wobble more, the vintage ones less.
constexpr std::array<float, 3> k_diffusion_factor{ 1.0f, 0.85f, 0.55f };
// The product can pass the top of the range, so apply_modulation caps it: 80 * 1.6 = 128 becomes
// 100.
constexpr std::array<float, 3> k_modulation_factor{ 1.0f, 1.6f, 0.6f };

// Also sets the feedback's shortest delay: run_shimmer adds 64 samples to its read distances so
// that a sub-block never needs its own output.
constexpr std::size_t k_shimmer_block = 64;

// Rounds a float parameter to a whole choice and caps it at the last valid one, so it can index a
// table: 7.0 with last 5 gives 5.
std::uint32_t choice(float value, std::uint32_t last) noexcept {
    return std::min(round_to_u32(static_cast<double>(value)), last);
}

enum class EngineClass { hall, plate, spring };

// Spaces that share an engine fall in one class; set_param compares classes to tell whether a tail
// must be cleared.
EngineClass engine_class(Reverb::Space s) noexcept {
    switch (s) {
    case Reverb::Space::plate:
        return EngineClass::plate;
    case Reverb::Space::spring:
        return EngineClass::spring;
    default:
        return EngineClass::hall;
    }
}

// The floor of 1e-10 keeps silence finite, at -200 dB.
float level_db(float x) noexcept {
    return 20.0f * std::log10(std::max(x, 1e-10f));
}

} // namespace

Reverb::Reverb()
    : scratch_left_(1024), scratch_right_(1024),
      analyzers_(std::make_unique<std::array<SpectrumAnalyzer, 2>>()), params_(k_defaults) {
    (void)sync_note_beats(0.0f); // builds the shared note list off the audio thread
    // The engines give wet signal only, since process does the dry/wet mix itself, after ducking.
    hall_.mix = 100.0f;
    plate_.mix = 100.0f;
    // Comes before the loop because the diffusion and modulation steps index their tables by the
    // colour mode set here.
    update_rate(sample_rate_);
    for (std::size_t i = 0; i < param_count; ++i) {
        apply(i);
    }
}

Reverb::Space Reverb::space() const noexcept {
    return static_cast<Space>(choice(params_[type], 5));
}

// A synced note is capped at 200 ms, so a slow tempo that asks for 500 ms gets 200; the plate's
// line holds little more than that.
float Reverb::predelay_ms() const noexcept {
    if (params_[predelay_sync] >= 0.5f) {
        const double ms = sync_note_seconds(params_[predelay_note], tempo_) * 1000.0;
        return static_cast<float>(std::min(ms, 200.0));
    }
    return params_[predelay];
}

void Reverb::apply_predelay() noexcept {
    const float ms = predelay_ms();
    hall_.predelay = ms;
    plate_.predelay = ms;
    spring_.predelay = ms;
    hall_.update();
}

// Starts from the stored parameter, not from the engines' scaled value, so repeated colour changes
// do not compound: 80 in the last mode gives 44 each time.
void Reverb::apply_diffusion() noexcept {
    const float v = params_[diffusion] * k_diffusion_factor[color_.mode()];
    hall_.diffusion = v;
    plate_.diffusion = v;
    spring_.diffusion = v;
    hall_.update();
}

void Reverb::apply_modulation() noexcept {
    const float v = std::min(params_[modulation] * k_modulation_factor[color_.mode()], 100.0f);
    hall_.modulation = v;
    plate_.modulation = v;
    hall_.update();
}

void Reverb::apply(std::size_t index) noexcept {
    const float v = params_[index];
    switch (index) {
    case type: {
        const Space s = space();
        hall_.size_class = s == Space::room ? 0.0f : (s == Space::hall ? 1.0f : 2.0f);
        hall_.update();
        break;
    }
    case decay:
        hall_.decay = v;
        hall_.update();
        spring_.decay = v;
        // Undoes the plate's own mapping, which multiplies decay / 100 by 0.98 to get its loop
        // gain. A decay of 2 gives a gain of about 0.291, stored as 29.7. Above about 122 the
        // clamp holds and the gain stays at 0.98; the floor of 0.01 prevents a division by zero.
        plate_.decay = std::clamp(
            std::pow(10.0f, -1.0730486f / std::max(v, 0.01f)) / 0.98f * 100.0f, 0.0f, 100.0f);
        break;
    case predelay:
    case predelay_sync:
    case predelay_note:
        apply_predelay();
        break;
    case low_cut:
        hall_.low_cut = v;
        plate_.low_cut = v;
        spring_.low_cut = v;
        hall_.update();
        break;
    case high_cut:
        hall_.high_cut = v;
        plate_.high_cut = v;
        spring_.high_cut = v;
        hall_.update();
        break;
    case width:
        hall_.width = v;
        plate_.width = v;
        spring_.width = v;
        hall_.update();
        break;
    case size:
        hall_.size = v;
        hall_.update();
        break;
    case early:
        hall_.early = v;
        hall_.update();
        break;
    case bass:
        hall_.bass = v;
        hall_.update();
        break;
    case mod_rate:
        hall_.mod_rate = v;
        hall_.update();
        break;
    case crossover:
        hall_.crossover = v;
        hall_.update();
        break;
    case treble:
        hall_.treble = v;
        hall_.update();
        spring_.treble = v;
        // Maps treble 10..100 linearly to 1000..18000 Hz, so 55 gives 9500; the plate limits this
        // again to 0.45 of the sample rate.
        plate_.damping = (v - 10.0f) / 90.0f * 17000.0f + 1000.0f;
        break;
    case diffusion:
        apply_diffusion();
        break;
    case modulation:
        apply_modulation();
        break;
    case freeze:
        hall_.freeze = v;
        hall_.update();
        plate_.freeze = v;
        spring_.freeze = v >= 0.5f;
        break;
    case duck_release:
        // One-pole step for a release of v milliseconds. At zero or below, a coefficient of 1
        // drops the envelope to the input in one frame and avoids dividing by zero.
        duck_release_coef_ =
            v <= 0.0f ? 1.0f : 1.0f - std::exp(-1.0f / (v * 0.001f * sample_rate_));
        break;
    case color:
        // The mode must change first, as the two calls after it read it to pick their factors.
        color_.set_mode(choice(v, 2), sample_rate_);
        apply_diffusion();
        apply_modulation();
        break;
    default:
        break; // mix, duck and shimmer are read by process
    }
}

void Reverb::set_param(std::size_t index, float value) noexcept {
    if (index >= param_count) {
        return;
    }
    // Read before the store, so that a change of type can be seen. An engine is cleared on entry
    // because it stood still while another ran and may hold an old tail; moving between room and
    // hall keeps the tail, as both use the hall engine.
    const Space before = space();
    params_[index] = value;
    apply(index);
    const Space after = space();
    if (engine_class(before) != engine_class(after)) {
        switch (engine_class(after)) {
        case EngineClass::plate:
            plate_.clear();
            break;
        case EngineClass::spring:
            spring_.clear();
            break;
        case EngineClass::hall:
            hall_.clear();
            break;
        }
    }
    // Checked apart from the engine class: going from hall to shimmer keeps the engine, but the
    // shimmer ring has not been fed meanwhile.
    if (after == Space::shimmer && before != Space::shimmer) {
        clear_shimmer();
    }
}

// Tiny differences are skipped, so a host may repeat the same tempo without a recalculation.
void Reverb::set_tempo(double bpm) noexcept {
    if (std::fabs(bpm - tempo_) > 1e-6) {
        tempo_ = bpm;
        apply_predelay();
    }
}

void Reverb::update_rate(float rate_hz) {
    sample_rate_ = rate_hz;
    duck_attack_ = 1.0f - std::exp(-1.0f / (0.001f * rate_hz));
    // The release coefficient depends on the rate, so it is derived again once sample_rate_ is
    // set.
    apply(duck_release);
    meter_input_decay_ = std::exp(-1.0f / (0.06f * rate_hz));
    meter_tail_decay_ = std::exp(-1.0f / (0.15f * rate_hz));
    const double window = round_half_away(0.05 * static_cast<double>(rate_hz));
    shimmer_window_ = static_cast<float>(window);
    // The farthest read is window + 64, plus one for interpolation, so 72 spare slots suffice. At
    // 48 kHz the window is 2400 and the ring 2472.
    shimmer_ring_.assign(static_cast<std::size_t>(window) + 72, 0.0f);
    shimmer_position_ = 0;
    shimmer_phase_ = 0.0f;
    color_.set_mode(choice(params_[color], 2), rate_hz);
}

void Reverb::prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) {
    const auto rate = static_cast<float>(sample_rate_hz);
    hall_.rate = rate;
    hall_.prepare();
    plate_.rate = rate;
    plate_.prepare();
    spring_.prepare(sample_rate_hz);
    // At least one frame, because process advances by this size and would loop forever on zero.
    scratch_left_.assign(std::max<std::size_t>(max_block_frames, 1), 0.0f);
    scratch_right_.assign(std::max<std::size_t>(max_block_frames, 1), 0.0f);
    for (auto& a : *analyzers_) {
        a.prepare(rate);
    }
    duck_env_ = 0.0f;
    update_rate(rate);
}

void Reverb::clear_shimmer() noexcept {
    std::fill(shimmer_ring_.begin(), shimmer_ring_.end(), 0.0f);
    shimmer_position_ = 0;
    shimmer_phase_ = 0.0f;
}

// Silences tails, envelope and meters without allocating; the parameters stay as they are.
void Reverb::reset() noexcept {
    hall_.clear();
    plate_.clear();
    spring_.clear();
    clear_shimmer();
    color_.reset();
    duck_env_ = 0.0f;
    meter_input_ = 0.0f;
    meter_tail_ = 0.0f;
    for (auto& a : *analyzers_) {
        a.reset();
    }
}

// Works in place: octave-up feedback is added to the input, the hall turns the sum into wet
// signal, and the mono mean of that goes into the ring for later sub-blocks. With freeze on the
// gain is zero, but the ring goes on recording.
void Reverb::run_shimmer(std::span<float> left, std::span<float> right) noexcept {
    const float gain = params_[freeze] >= 0.5f ? 0.0f : params_[shimmer] / 100.0f * 0.6f;
    const auto length = static_cast<std::uint32_t>(shimmer_ring_.size());
    const float w = shimmer_window_;
    const auto frac = [](float x) noexcept { return x - std::trunc(x); };
    for (std::size_t start = 0; start < left.size(); start += k_shimmer_block) {
        const std::size_t n = std::min(k_shimmer_block, left.size() - start);
        auto sub_left = left.subspan(start, n);
        auto sub_right = right.subspan(start, n);
        // Distances count from the write position at the start of the
        // sub-block: the engine has not yet written this sub-block's wet.
        const std::uint32_t origin = shimmer_position_;
        const auto sample = [&](std::uint32_t j) noexcept {
            j = std::min(j, length - 1);
            // Wraps backwards past slot 0: origin 10 and j 30 in a ring of 2472 read slot 2452.
            // The cap on j keeps the index in range.
            return shimmer_ring_[origin >= j ? origin - j : origin + length - j];
        };
        for (std::size_t k = 0; k < n; ++k) {
            float y = 0.0f;
            // Two read heads half a window apart. Their sin² gains add up to 1, and a head is
            // silent at the moment its phase wraps and its position jumps.
            for (const float offset : { 0.0f, 0.5f }) {
                const float phase = frac(shimmer_phase_ + offset);
                // The distance shrinks by 2 a frame, one from the phase and one from k, so the
                // head moves at double speed and sounds an octave up. At k = 63 it is still at
                // least 1, a slot already written.
                const float d = std::max((1.0f - phase) * w + 64.0f - static_cast<float>(k), 1.0f);
                const auto i = static_cast<std::uint32_t>(d);
                const float a = sample(i);
                const float b = sample(i + 1);
                const float v = a + (b - a) * (d - static_cast<float>(i));
                const float s = std::sin(std::numbers::pi_v<float> * phase);
                y += s * s * v;
            }
            // tanh bounds what is fed back to the gain, 0.6 at full shimmer, however loud the ring
            // gets.
            const float back = std::tanh(y) * gain;
            sub_left[k] += back;
            sub_right[k] += back;
            shimmer_phase_ = frac(shimmer_phase_ + 1.0f / w);
        }
        hall_.process(sub_left, sub_right);
        for (std::size_t k = 0; k < n; ++k) {
            shimmer_ring_[shimmer_position_] = (sub_left[k] + sub_right[k]) / 2.0f;
            shimmer_position_ = shimmer_position_ + 1 == length ? 0 : shimmer_position_ + 1;
        }
    }
}

// Blocks longer than the scratch buffers are handled in chunks, and spans of unequal length are
// cut to the shorter. The caller's buffers keep the dry signal until the final mix overwrites
// them.
void Reverb::process(std::span<float> left, std::span<float> right) noexcept {
    const std::size_t frames = std::min(left.size(), right.size());
    const Space s = space();
    const std::size_t chunk = scratch_left_.size();
    const float wet_share = params_[mix] / 100.0f;
    const float dry_share = 1.0f - wet_share;
    const float duck_amount = params_[duck] / 100.0f;
    for (std::size_t start = 0; start < frames; start += chunk) {
        const std::size_t n = std::min(chunk, frames - start);
        std::span<float> wet_left(scratch_left_.data(), n);
        std::span<float> wet_right(scratch_right_.data(), n);
        std::copy_n(left.begin() + static_cast<std::ptrdiff_t>(start), n, wet_left.begin());
        std::copy_n(right.begin() + static_cast<std::ptrdiff_t>(start), n, wet_right.begin());
        if (display_) {
            (*analyzers_)[0].push_block(wet_left, wet_right);
        }
        color_.process_input(wet_left, wet_right);
        switch (s) {
        case Space::plate:
            plate_.process(wet_left, wet_right);
            break;
        case Space::spring:
            spring_.process(wet_left, wet_right);
            break;
        case Space::shimmer:
            run_shimmer(wet_left, wet_right);
            break;
        default:
            hall_.process(wet_left, wet_right);
            break;
        }
        color_.process_wet(wet_left, wet_right);
        if (display_) {
            (*analyzers_)[1].push_block(wet_left, wet_right);
        }
        // The meters and the ducking envelope are held apart from the
        // blocks they read, so that the compiler need not reload them after
        // every store.
        float meter_input = meter_input_;
        float meter_tail = meter_tail_;
        float duck_env = duck_env_;
        const float input_decay = meter_input_decay_;
        const float tail_decay = meter_tail_decay_;
        const float attack = duck_attack_;
        const float release = duck_release_coef_;
        for (std::size_t k = 0; k < n; ++k) {
            const float d_l = left[start + k];
            const float d_r = right[start + k];
            const float w_l = wet_left[k];
            const float w_r = wet_right[k];
            // Peak meters: they jump to a louder sample at once and otherwise decay exponentially.
            // The tail is taken before ducking and mix.
            meter_input = std::max(std::max(std::fabs(d_l), std::fabs(d_r)), meter_input * input_decay);
            meter_tail = std::max(std::max(std::fabs(w_l), std::fabs(w_r)), meter_tail * tail_decay);
            const float p = std::max(std::fabs(d_l), std::fabs(d_r));
            // Rises with the 1 ms attack and falls with the release parameter.
            duck_env += (p - duck_env) * (p > duck_env ? attack : release);
            // Ducking is complete once the envelope reaches 0.25. An envelope of 0.1 with duck at
            // 50 leaves 1 - 0.4 * 0.5 = 0.8 of the wet share.
            const float g = (1.0f - std::min(4.0f * duck_env, 1.0f) * duck_amount) * wet_share;
            left[start + k] = w_l * g + d_l * dry_share;
            right[start + k] = w_r * g + d_r * dry_share;
        }
        meter_input_ = meter_input;
        meter_tail_ = meter_tail;
        duck_env_ = duck_env;
    }
}

// Order: input peak and tail peak in dB, the input's spectrum bands, then the wet signal's. A
// shorter span gets the first entries only.
void Reverb::read_meters(std::span<float> out) const noexcept {
    const std::size_t n = std::min(out.size(), meter_count);
    for (std::size_t i = 0; i < n; ++i) {
        if (i == 0) {
            out[i] = level_db(meter_input_);
        } else if (i == 1) {
            out[i] = level_db(meter_tail_);
        } else if (i < 2 + SpectrumAnalyzer::band_count) {
            out[i] = (*analyzers_)[0].bands()[i - 2];
        } else {
            out[i] = (*analyzers_)[1].bands()[i - 2 - SpectrumAnalyzer::band_count];
        }
    }
}

} // namespace orvella::dsp
