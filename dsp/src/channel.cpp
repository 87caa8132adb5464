/*
 * Runs a stereo channel strip: high-pass and low-pass filters, gate, compressor, four-band EQ and
 * drive in a changeable order, then loudness matching and an output trim. set_param stores a value
 * and routes it by index to whatever depends on it: filter design, section order, or the embedded
 * gate and compressor. process works on the buffers in place with coefficients designed beforehand
 * and feeds the meters and the optional analyzers at both ends. prepare has to run with the real
 * sample rate before audio does, since filter designs and smoothing times derive from rate_.
 */
#include <orvella/dsp/channel.hpp>

#include <orvella/core/numeric.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include <cmath>

namespace orvella::dsp {
namespace {

// The values are positions in the "channel" descriptor's parameter list, from which the
// constructor loads defaults. The order also carries meaning: set_param, sync_dynamics and
// update_dynamics test or walk ranges such as comp_type to comp_mix, so a new entry inside a range
// changes what they do.
enum Param : std::size_t {
    filters = 0, hpf, lpf, slope, gate_on, gate_threshold, gate_range, gate_attack, gate_release,
    comp_on, comp_type, comp_threshold, comp_ratio, comp_attack, comp_release, comp_makeup,
    comp_mix, eq_on, low_freq, low_gain, lmf_freq, lmf_gain, lmf_q, hmf_freq, hmf_gain, hmf_q,
    high_freq, high_gain, order_param, drive_on, drive_amount, output, character, low_bell,
    high_bell, auto_gain
};

// Indices of the embedded gate's and compressor's own parameters.
namespace gate_param {
constexpr std::size_t threshold = 0, range = 1, attack = 2, hold = 3, release = 4;
}
namespace comp_param {
// The numbering differs from the strip's: makeup and mix do not follow release directly, which is
// why update_dynamics needs a mapping table.
constexpr std::size_t type = 0, threshold = 1, ratio = 2, attack = 3, release = 4,
                      auto_release = 5, knee = 6, makeup = 7, mix = 10;
}

// Tuning of one EQ and drive flavour. proportional_k narrows bells as their gain grows, and zero
// keeps their width constant; drive_gain sets how steep the drive curve gets and drive_bias how
// lopsided.
struct StripCharacter {
    double shelf_q;
    double bell_base;
    double proportional_k;
    float drive_gain;
    float drive_bias;
};

// Indexed by the character parameter; callers use row 0 for any choice above 4.
constexpr std::array<StripCharacter, 5> k_characters{ {
    { 0.7, 1.0, 0.0, 1.0f, 0.05f },  // Soft
    { 1.0, 0.7, 0.0, 1.2f, 0.08f },  // British Warm
    { 0.8, 1.0, 1.2, 1.0f, 0.02f },  // British Bright
    { 0.7, 1.0, 2.0, 1.45f, 0.1f },  // American Punch
    { 0.6, 0.85, 0.0, 0.7f, 0.07f }, // Nashville
} };

std::uint64_t choice_of(float value) {
    return saturate_u64(round_half_away(static_cast<double>(value)));
}

// Switches arrive as floats. NaN compares false and so counts as off.
bool on(float value) {
    return value >= 0.5f;
}

} // namespace

// Unpacks a rank from 0 to 119 into one of the 5! = 120 section orders. For 30: 30 / 24 = 1 picks
// section 1 and leaves 6, 6 / 6 = 1 picks section 2 from {0, 2, 3, 4}, and the remainder 0 takes
// the rest in order, giving {1, 2, 0, 3, 4}.
std::array<StripSection, 5> strip_order_from_index(float value) noexcept {
    auto k = static_cast<std::size_t>(std::min<std::uint64_t>(choice_of(value), 119));
    std::array<std::uint8_t, 5> left{ 0, 1, 2, 3, 4 };
    std::size_t remaining = 5;
    std::array<StripSection, 5> out{};
    // 4!, 3!, 2! and 1!: the number of orders that the sections still to be placed can form after
    // each pick.
    constexpr std::array<std::size_t, 4> radix{ 24, 6, 2, 1 };
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t pick = k / radix[i];
        k %= radix[i];
        out[i] = static_cast<StripSection>(left[pick]);
        // Shifts the later sections down over the picked one, so left stays ascending and its
        // front part holds just the unplaced sections.
        std::copy(left.begin() + static_cast<std::ptrdiff_t>(pick + 1),
                  left.begin() + static_cast<std::ptrdiff_t>(remaining),
                  left.begin() + static_cast<std::ptrdiff_t>(pick));
        --remaining;
    }
    // Four picks leave a single section, which the shifting has moved to the front.
    out[4] = static_cast<StripSection>(left[0]);
    return out;
}

// The floor of 1e-10 keeps the logarithm away from zero, so silence reads -200 dB.
float Channel::PeakMeter::db() const noexcept {
    return 20.0f * std::log10(std::max({ running, last, 1e-10f }));
}

Channel::Channel() {
    // Needs a registered "channel" descriptor with at least param_count parameters, in the order
    // of Param.
    const auto& params = find_descriptor("channel")->params;
    for (std::size_t i = 0; i < param_count; ++i) {
        params_[i] = params[i].default_value;
    }
    update_eq();
    sync_dynamics();
}

// Analyzers exist only on a strip made here. Elsewhere analyzers_ stays null, and metering,
// display and processing skip the spectra.
std::unique_ptr<Channel> Channel::with_analyzers() {
    auto strip = std::make_unique<Channel>();
    strip->analyzers_ = std::make_unique<Analyzers>();
    return strip;
}

// Redesigns all filter and EQ sections from params_ and rate_. It writes coefficients only; the
// filter memories are left alone, so turning a knob during playback does not restart the sections.
void Channel::update_eq() noexcept {
    const double top = 0.45 * rate_;
    const double highest = 0.49 * rate_;
    // Keeps frequencies below the Nyquist limit, where the designs break down. At 48 kHz the
    // ceiling is 0.45 * 48000 = 21600 Hz, and nothing goes below 1 Hz.
    const auto held = [&](float hz) {
        const double f = std::isnan(top) ? hz : std::min(static_cast<double>(hz), top);
        return std::clamp(f, 1.0, highest);
    };

    filter_count_ = 0;
    const bool steep = on(params_[slope]);
    // The Q values of the two second-order sections that together form a fourth-order Butterworth
    // filter. The gentler slope uses one section with Q = 0.7071, the second-order Butterworth
    // value.
    const std::array<double, 2> steep_q{ 0.5411961, 1.306563 };
    // High-pass sections come first, then low-pass, so filter_count_ ends at 4 when steep and at 2
    // otherwise.
    for (const bool high : { true, false }) {
        const double f = held(params_[high ? hpf : lpf]);
        const auto kind = high ? FilterKind::high_pass : FilterKind::low_pass;
        if (steep) {
            for (const double q : steep_q) {
                filters_[filter_count_++] = Biquad::design(kind, f, q, 0, rate_);
            }
        } else {
            filters_[filter_count_++] = Biquad::design(kind, f, 0.7071067811865476, 0, rate_);
        }
    }

    const auto c_index = choice_of(params_[character]);
    const StripCharacter& c = k_characters[c_index >= 1 && c_index <= 4 ? c_index : 0];
    // Grows with the size of the gain, whether boost or cut. With proportional_k = 2, a gain of 15
    // dB gives 1 + 2 * 15 / 15 = 3, so the bell is three times as sharp as at 0 dB.
    const auto proportional = [&](float gain_db) {
        return 1 + c.proportional_k * std::fabs(static_cast<double>(gain_db)) / 15;
    };
    // The lowest and highest bands are shelves unless their bell switch is on. The shelf's Q comes
    // from the character alone and does not follow the gain.
    const auto outer_band = [&](std::size_t freq, std::size_t gain, std::size_t bell,
                                FilterKind shelf) {
        const double g = params_[gain];
        if (on(params_[bell])) {
            // 0.7 as the single-precision value it was first written in.
            const double q = proportional(params_[gain]) * c.bell_base * 0.699999988079071;
            return Biquad::design(FilterKind::peak, held(params_[freq]), q, g, rate_);
        }
        return Biquad::design(shelf, held(params_[freq]), c.shelf_q, g, rate_);
    };
    const auto mid_band = [&](std::size_t freq, std::size_t gain, std::size_t q) {
        const double bell_q =
            static_cast<double>(params_[q]) * c.bell_base * proportional(params_[gain]);
        return Biquad::design(FilterKind::peak, held(params_[freq]), bell_q, params_[gain], rate_);
    };
    eq_[0] = outer_band(low_freq, low_gain, low_bell, FilterKind::low_shelf);
    eq_[1] = mid_band(lmf_freq, lmf_gain, lmf_q);
    eq_[2] = mid_band(hmf_freq, hmf_gain, hmf_q);
    eq_[3] = outer_band(high_freq, high_gain, high_bell, FilterKind::high_shelf);
}

// Passes one strip parameter on to the embedded gate or compressor. An index that belongs to
// neither is ignored, which lets set_param send everything it does not handle itself here.
void Channel::update_dynamics(std::size_t index) noexcept {
    switch (index) {
    case gate_threshold: gate_.store_param(gate_param::threshold, params_[index]); break;
    case gate_range: gate_.store_param(gate_param::range, params_[index]); break;
    case gate_attack: gate_.store_param(gate_param::attack, params_[index]); break;
    case gate_release: gate_.store_param(gate_param::release, params_[index]); break;
    default: {
        // Indexed by distance from comp_type: comp_makeup is five places after it, and entry 5
        // names the compressor's own makeup parameter. The entries must follow the order of the
        // comp_ values in Param.
        constexpr std::array<std::size_t, 7> to_comp{ comp_param::type,    comp_param::threshold,
                                                      comp_param::ratio,   comp_param::attack,
                                                      comp_param::release, comp_param::makeup,
                                                      comp_param::mix };
        if (index < comp_type || index > comp_mix) {
            return;
        }
        // Read before the store, so that a type change can be detected afterwards. A new character
        // resets the compressor, while other edits keep its running state.
        const std::uint32_t before = compressor_character(compressor_.param(comp_param::type));
        compressor_.store_param(to_comp[index - comp_type], params_[index]);
        compressor_.update();
        if (compressor_character(compressor_.param(comp_param::type)) != before) {
            compressor_.reset();
        }
        return;
    }
    }
    gate_.update();
}

// Brings both processors in line with params_, then sets hold, automatic release and knee. No
// strip parameter maps to those three, so a later set_param cannot overwrite them.
void Channel::sync_dynamics() noexcept {
    for (std::size_t i = gate_threshold; i <= gate_release; ++i) {
        update_dynamics(i);
    }
    for (std::size_t i = comp_type; i <= comp_mix; ++i) {
        update_dynamics(i);
    }
    // What the strip fixes: a 30 ms gate hold, no automatic release, a 6 dB knee.
    gate_.store_param(gate_param::hold, 30.0f);
    gate_.update();
    compressor_.store_param(comp_param::auto_release, 0.0f);
    compressor_.store_param(comp_param::knee, 6.0f);
    compressor_.update();
}

// rate_ has to be set first, because update_eq designs against it. The reset comes last, so
// playback starts with empty filter memories and meters at the new rate.
void Channel::prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) {
    rate_ = sample_rate_hz;
    // The peak window is 40 ms, for example 1920 samples at 48 kHz, and never less than one
    // sample.
    const auto window = std::max<std::uint32_t>(1, 40 * sample_rate_hz / 1000);
    for (auto* meter : { &input_peak_, &output_peak_ }) {
        meter->window = window;
        meter->clear();
    }
    if (analyzers_) {
        analyzers_->output.prepare(static_cast<float>(rate_));
        analyzers_->input.prepare(static_cast<float>(rate_));
    }
    gate_.prepare(sample_rate_hz, max_block_frames);
    compressor_.prepare(sample_rate_hz, max_block_frames);
    sync_dynamics();
    update_eq();
    reset();
}

void Channel::set_param(std::size_t index, float value) noexcept {
    if (index >= param_count) {
        return;
    }
    // An unchanged value does no work, which avoids redesigning filters when a host repeats the
    // same setting.
    if (params_[index] == value && !std::isnan(value)) {
        return;
    }
    params_[index] = value;
    // Filter, EQ band and character settings feed the coefficients. The eq_on and filters switches
    // do not: process reads those straight from params_, as it does drive_on, drive_amount and
    // output.
    if ((index >= hpf && index <= slope) || (index >= low_freq && index <= high_gain) ||
        (index >= character && index <= high_bell)) {
        update_eq();
    } else if (index == order_param) {
        order_ = strip_order_from_index(value);
    } else {
        update_dynamics(index);
    }
}

// Clears signal history only; parameters, coefficients and section order stay. auto_factor_
// returns to 1, so loudness matching starts from unity gain.
void Channel::reset() noexcept {
    filter_left_ = {};
    filter_right_ = {};
    eq_left_ = {};
    eq_right_ = {};
    gate_.reset();
    compressor_.reset();
    input_peak_.clear();
    output_peak_.clear();
    input_power_ = 0.0;
    output_power_ = 0.0;
    auto_factor_ = 1.0f;
}

// Only sections that are switched on count, so the figure can change when comp_on or gate_on does.
// The section order has no influence, since delays in series simply add up.
std::uint32_t Channel::latency() const noexcept {
    std::uint32_t total = 0;
    if (on(params_[comp_on])) {
        total = saturating_add_u32(total, compressor_.latency());
    }
    if (on(params_[gate_on])) {
        total = saturating_add_u32(total, gate_.latency());
    }
    return total;
}

// Layout of out: four level values, output spectrum bands from slot 4 and input bands from slot
// 132. A span shorter than four gets as many level values as fit, and one shorter than 132 gets no
// spectrum.
void Channel::read_meters(std::span<float> out) const noexcept {
    const float own[4] = { gate_meter_db_, reduction_meter_db_, input_peak_.db(),
                           output_peak_.db() };
    std::copy_n(own, std::min<std::size_t>(out.size(), 4), out.begin());
    if (!analyzers_ || out.size() < 132) {
        return;
    }
    const auto bands = SpectrumAnalyzer::band_count;
    std::copy_n(analyzers_->output.bands().begin(), bands, out.begin() + 4);
    // The input spectrum is cut to the room left: a span of 200 receives at most 68 of its bands.
    const std::size_t fit = std::min<std::size_t>(out.size() - 132, bands);
    std::copy_n(analyzers_->input.bands().begin(), fit, out.begin() + 132);
}

void Channel::set_display(bool on_now) noexcept {
    // Resets the analyzers only on the change from shown to hidden, so the next display does not
    // begin with an old spectrum.
    if (display_ && !on_now && analyzers_) {
        analyzers_->output.reset();
        analyzers_->input.reset();
    }
    display_ = on_now;
}

// Sections in series multiply their gains, so their decibel values add up. Only EQ and filters
// take part; dynamics, drive, auto gain and output trim are not in the curve.
double Channel::response_db(double freq_hz) const noexcept {
    double db = 0.0;
    if (on(params_[eq_on])) {
        for (const auto& s : eq_) {
            db += Biquad::magnitude_db(s, freq_hz, rate_);
        }
    }
    if (on(params_[filters])) {
        for (const auto& s : filter_sections()) {
            db += Biquad::magnitude_db(s, freq_hz, rate_);
        }
    }
    return db;
}

// Bends the signal through a tanh curve. An amount of 0 is not a bypass: k is then 1, and a
// full-scale sample of 1.0 still comes out at about 0.78.
void Channel::run_drive(std::span<float> left, std::span<float> right) const noexcept {
    const auto c_index = choice_of(params_[character]);
    const StripCharacter& c = k_characters[c_index >= 1 && c_index <= 4 ? c_index : 0];
    const float a = std::clamp(params_[drive_amount], 0.0f, 100.0f) / 100.0f;
    const float k = 1.0f + 2.0f * a * c.drive_gain;
    const float b = a * c.drive_bias;
    // The curve's value at zero input. Subtracting it keeps silence at zero although the bias
    // shifts the curve off centre.
    const float t0 = std::tanh(k * b);
    // Scaled so that -12 dBFS keeps its level.
    const float m = 0.25f * k / (std::tanh(k * (b + 0.25f)) - t0);
    for (auto channel : { left, right }) {
        for (auto& x : channel) {
            x = (std::tanh(k * (x + b)) - t0) / k * m;
        }
    }
}

// Matches the strip's loudness to its input. The output is measured before the gain is applied, so
// the correction does not feed back into its own measurement, and process calls this ahead of the
// output trim so that the trim is not cancelled out.
void Channel::run_auto_gain(std::span<float> left, std::span<float> right,
                            double input_power) noexcept {
    const std::size_t n = left.size();
    float target = 1.0f;
    if (on(params_[auto_gain])) {
        double sum = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            sum += double(left[i]) * left[i] + double(right[i]) * right[i];
        }
        const double output_power = n > 0 ? sum / double(2 * n) : 0.0;
        // Smoothing with a time constant of 0.4 s, scaled by block length so that the speed does
        // not depend on the buffer size. For 480 frames at 48 kHz, c = 1 - exp(-0.025), about
        // 0.025.
        const double c = 1.0 - std::exp(-double(n) / (0.4 * rate_));
        input_power_ += c * (input_power - input_power_);
        output_power_ += c * (output_power - output_power_);
        if (input_power_ > 1e-7 && output_power_ > 1e-7) {
            // A power ratio, hence the factor 10 here and 20 when turned into an amplitude. An
            // output with four times the input's power gives about -6 dB, a factor near 0.5. The
            // clamp limits correction to 24 dB either way.
            const double level = std::clamp(10.0 * std::log10(input_power_ / output_power_),
                                            -24.0, 24.0);
            target = static_cast<float>(std::pow(10.0, level / 20.0));
        } else {
            // Too quiet to compare, so the present factor is held rather than chasing noise or
            // dividing by zero.
            target = auto_factor_;
        }
    } else {
        // With the switch off the averages restart from zero, while target stays 1, so an earlier
        // correction fades out instead of jumping.
        input_power_ = 0.0;
        output_power_ = 0.0;
    }
    const float current = auto_factor_;
    if (current == 1.0f && target == 1.0f) {
        return;
    }
    float next = current + (target - current) *
                               static_cast<float>(1.0 - std::exp(-double(n) / (0.05 * rate_)));
    // An exponential approach would creep towards 1 for a long time. Snapping to exactly 1 lets
    // the early return above skip the work on later blocks.
    if (target == 1.0f && std::fabs(next - 1.0f) <= 0.0001f) {
        next = 1.0f;
    }
    for (std::size_t i = 0; i < n; ++i) {
        // Ramps over the block so that its last sample lands on next, which is where the following
        // block starts. That avoids a step at the block edge.
        const float g = current + static_cast<float>(i + 1) * (next - current) /
                                      static_cast<float>(n);
        left[i] *= g;
        right[i] *= g;
    }
    auto_factor_ = next;
}

// Processes both channels in place. Buffers of unequal length are cut to the shorter one, and
// samples beyond it stay untouched.
void Channel::process(std::span<float> left, std::span<float> right) noexcept {
    const std::size_t n = std::min(left.size(), right.size());
    left = left.first(n);
    right = right.first(n);

    double input_power = 0.0;
    const bool auto_on = on(params_[auto_gain]);
    for (std::size_t i = 0; i < n; ++i) {
        input_peak_.push(std::max(std::fabs(left[i]), std::fabs(right[i])));
        // Summed before any section changes the buffers, because the dry signal is gone
        // afterwards.
        if (auto_on) {
            input_power += double(left[i]) * left[i] + double(right[i]) * right[i];
        }
    }
    input_power = auto_on && n > 0 ? input_power / double(2 * n) : 0.0;
    const bool show = display_ && analyzers_;
    if (show) {
        analyzers_->input.push_block(left, right);
    }

    // Cleared for each block, so a gate that is off shows no reduction. The compressor's meter is
    // cleared only when it is off, since its section writes a new value otherwise.
    gate_meter_db_ = 0.0f;
    if (!on(params_[comp_on])) {
        reduction_meter_db_ = 0.0f;
    }
    // Runs sections in series, each with its own memory, so states must have an entry for every
    // section. Left and right share coefficients but need separate states. Values stay in double
    // precision until the last section.
    const auto cascade = [](std::span<float> x, std::span<const Biquad> sections,
                            std::span<BiquadState> states) {
        for (auto& sample : x) {
            double y = sample;
            for (std::size_t s = 0; s < sections.size(); ++s) {
                y = sections[s].step(states[s], y);
            }
            sample = static_cast<float>(y);
        }
    };
    for (const auto section : order_) {
        switch (section) {
        case StripSection::filters:
            if (on(params_[filters])) {
                cascade(left, filter_sections(), filter_left_);
                cascade(right, filter_sections(), filter_right_);
            }
            break;
        case StripSection::gate:
            if (on(params_[gate_on])) {
                gate_.gate_block(left, right, nullptr);
                // Turns the gate's linear gain into decibels: a gain of 0.5 reads about -6, and a
                // fully closed gate stops at -200.
                gate_meter_db_ = 20.0f * std::log10(std::max(gate_.gain(), 1e-10f));
            }
            break;
        case StripSection::compressor:
            if (on(params_[comp_on])) {
                compressor_.compress_block(left, right, nullptr);
                reduction_meter_db_ = compressor_.gain_reduction_db();
            }
            break;
        case StripSection::eq:
            if (on(params_[eq_on])) {
                cascade(left, eq_, eq_left_);
                cascade(right, eq_, eq_right_);
            }
            break;
        case StripSection::drive:
            if (on(params_[drive_on])) {
                run_drive(left, right);
            }
            break;
        }
    }

    run_auto_gain(left, right, input_power);
    // At 0 dB the multiplication is skipped, leaving the samples bit for bit as they are.
    if (params_[output] != 0.0f) {
        const float gain = std::pow(10.0f, params_[output] / 20.0f);
        for (std::size_t i = 0; i < n; ++i) {
            left[i] *= gain;
            right[i] *= gain;
        }
    }
    // Measured after the trim, so the output meter and analyzer show the signal that leaves the
    // strip.
    for (std::size_t i = 0; i < n; ++i) {
        output_peak_.push(std::max(std::fabs(left[i]), std::fabs(right[i])));
    }
    if (show) {
        analyzers_->output.push_block(left, right);
    }
}

} // namespace orvella::dsp
