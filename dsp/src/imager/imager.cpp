/*
 * Splits left and right into three bands, scales the difference between the channels in each band
 * by its own width and builds the stereo signal again from mid and side. A delayed copy of the mid
 * can be added to the side for extra width, and the low end of the side can be filtered out.
 * set_param() redesigns the filters at once, while process() glides widths, gain and stereoize
 * amount towards the current parameters. It also gathers the running sums and points that
 * read_meters() turns into meters.
 */
#include <orvella/dsp/imager.hpp>

#include <orvella/dsp/processor_registry.hpp>

#include <algorithm>
#include <cmath>

namespace orvella::dsp {
namespace {

using enum Imager::Param;

/** The all-pass with a section's poles: what its squared low and high pass
    sum to. */
Biquad all_pass_of(const Biquad& s) noexcept {
    Biquad ap = s;
    ap.b0 = s.a2;
    ap.b1 = s.a1;
    ap.b2 = 1.0;
    return ap;
}

std::size_t stereoize_slots(float rate) noexcept {
    // The longest distance is 30 ms; two more slots make 1442 at 48 kHz. process() limits its
    // distance to the size less one, so the ring must never be empty.
    return static_cast<std::size_t>(std::floor(0.03 * static_cast<double>(rate))) + 2;
}

float db_to_gain(float db) noexcept {
    return std::pow(10.0f, db / 20.0f);
}

} // namespace

Imager::Imager() {
    const auto& params = find_descriptor("imager")->params;
    for (std::size_t i = 0; i < param_count; ++i) {
        params_[i] = params[i].default_value;
    }
    // Sized here as well as in prepare, so a block that comes before
    // prepare never reads an empty ring.
    stereoize_ring_.allocate(stereoize_slots(rate_));
    redesign();
    jump_to_targets();
}

void Imager::redesign() noexcept {
    crossovers_.rate_hz = static_cast<double>(rate_);
    crossovers_.low_split = params_[low_split];
    crossovers_.high_split = params_[high_split];
    crossovers_.mono_bass = params_[mono_bass];
    crossovers_.update_crossovers();
    // Must come after update_crossovers(), since it takes its poles from the high split low pass
    // that was just designed.
    low_all_pass_ = all_pass_of(crossovers_.high_split_low_pass);
}

void Imager::jump_to_targets() noexcept {
    low_width_ = params_[low_width] / 100.0f;
    mid_width_ = params_[mid_width] / 100.0f;
    high_width_ = params_[high_width] / 100.0f;
    gain_ = db_to_gain(params_[output]);
    stereoize_ = params_[stereoize] / 100.0f;
}

void Imager::prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) {
    (void)max_block_frames;
    rate_ = static_cast<float>(sample_rate_hz);
    stereoize_ring_.allocate(stereoize_slots(rate_));
    // Starts the glides at their targets, so the first block after prepare() does not fade in from
    // old settings.
    jump_to_targets();
    redesign();
    goniometer_counter_ = 0;
    sum_lr_ = sum_ll_ = sum_rr_ = 0.0f;
    bands_ = {};
    mono_states_ = {};
}

void Imager::set_param(std::size_t index, float value) noexcept {
    if (index >= param_count) {
        return;
    }
    params_[index] = value;
    redesign();
}

void Imager::reset() noexcept {
    bands_ = {};
    mono_states_ = {};
    // The gliding values are left alone here, so after a reset they go on from where they were.
    sum_lr_ = sum_ll_ = sum_rr_ = 0.0f;
    stereoize_ring_.clear();
}

Imager::Bands Imager::split(BandStates& s, float x) const noexcept {
    const auto& x1 = crossovers_;
    const double in = static_cast<double>(x);
    double low = x1.low_split_low_pass.step(s.low_pass_1[1],
                                            x1.low_split_low_pass.step(s.low_pass_1[0], in));
    // Mid and high both pass the second crossover, whose two halves add up to this all-pass.
    // Sending low through it gives it the same phase shift; without it the bands would partly
    // cancel around the low split when added again.
    low = low_all_pass_.step(s.low_all_pass, low);
    const double rest = static_cast<double>(static_cast<float>(x1.low_split_high_pass.step(
        s.high_pass_1[1], x1.low_split_high_pass.step(s.high_pass_1[0], in))));
    const double mid = x1.high_split_low_pass.step(
        s.low_pass_2[1], x1.high_split_low_pass.step(s.low_pass_2[0], rest));
    const double high = x1.high_split_high_pass.step(
        s.high_pass_2[1], x1.high_split_high_pass.step(s.high_pass_2[0], rest));
    return { static_cast<float>(low), static_cast<float>(mid), static_cast<float>(high) };
}

void Imager::process(std::span<float> left, std::span<float> right) noexcept {
    const std::size_t n = std::min(left.size(), right.size());
    const float r = rate_;
    // All glides share a 15 ms time constant; at 48 kHz c is about 0.9986 a sample.
    const float c = std::exp(-1.0f / (0.015f * r));
    const float t_low = params_[low_width] / 100.0f;
    const float t_mid = params_[mid_width] / 100.0f;
    const float t_high = params_[high_width] / 100.0f;
    const float t_gain = db_to_gain(params_[output]);
    const float t_stereoize = params_[stereoize] / 100.0f;
    // Keeps about 3000 goniometer points a second, one in 16 frames at 48 kHz, and each frame when
    // the rate is lower than 3000.
    const auto step = static_cast<std::uint32_t>(std::max(r / 3000.0f, 1.0f));
    const float wanted = std::trunc(r * params_[stereoize_time] * 0.001f);
    const float top = static_cast<float>(stereoize_ring_.size() - 1);
    // NaN reads as the shortest distance.
    const auto distance = static_cast<std::size_t>(wanted >= 1.0f ? std::min(wanted, top) : 1.0f);
    const bool mono_lows = params_[mono_bass] > 21.0f;
    const Biquad& mono_hp = crossovers_.mono_bass_high_pass;

    for (std::size_t i = 0; i < n; ++i) {
        gain_ = t_gain + (gain_ - t_gain) * c;
        stereoize_ = t_stereoize + (stereoize_ - t_stereoize) * c;
        const Bands a = split(bands_[0], left[i]);
        const Bands b = split(bands_[1], right[i]);
        low_width_ = t_low + (low_width_ - t_low) * c;
        mid_width_ = t_mid + (mid_width_ - t_mid) * c;
        high_width_ = t_high + (high_width_ - t_high) * c;

        const float m = (a.low + b.low) * 0.5f + (a.mid + b.mid) * 0.5f + (a.high + b.high) * 0.5f;
        // With all widths at 1 and no stereoize, m + s and m - s give back the summed bands of
        // left and right. Width 0 makes a band mono, and more than 1 widens it.
        float s = low_width_ * (a.low - b.low) * 0.5f + mid_width_ * (a.mid - b.mid) * 0.5f +
                  high_width_ * (a.high - b.high) * 0.5f;

        const float delayed_mid = stereoize_ring_.at(distance);
        stereoize_ring_.write(m);
        // The delayed mid goes into the side only, so it is added on the left and taken away on
        // the right: the sum l + rr stays 2 * gain_ * m and a mono mix does not change. It is
        // added before the mono bass filter, so its lows are removed too.
        s = s + stereoize_ * delayed_mid * 0.7f;

        if (mono_lows) {
            const auto first =
                static_cast<float>(mono_hp.step(mono_states_[0], static_cast<double>(s)));
            s = static_cast<float>(mono_hp.step(mono_states_[1], static_cast<double>(first)));
        }

        const float l = gain_ * (m + s);
        const float rr = gain_ * (m - s);
        left[i] = l;
        right[i] = rr;

        // Each sum forgets 0.05 % a frame, so it spans roughly the last 2000 frames. All three
        // must decay alike for their ratio in read_meters() to be a correlation.
        sum_lr_ = l * rr + 0.9995f * sum_lr_;
        sum_ll_ = l * l + 0.9995f * sum_ll_;
        sum_rr_ = rr * rr + 0.9995f * sum_rr_;

        if (++goniometer_counter_ >= step) {
            goniometer_counter_ = 0;
            goniometer_[2 * goniometer_index_] = (l + rr) * 0.5f;
            goniometer_[2 * goniometer_index_ + 1] = (l - rr) * 0.5f;
            goniometer_index_ = (goniometer_index_ + 1) % goniometer_points;
        }
    }
}

void Imager::read_meters(std::span<float> out) const noexcept {
    const float norm = std::sqrt(sum_ll_ * sum_rr_);
    // Equal channels give 1 and opposite ones -1. Near silence the ratio has no meaning, so it
    // reads as 1, and the second meter, 1 - correlation, as 0.
    const float correlation = norm > 1e-9f ? std::clamp(sum_lr_ / norm, -1.0f, 1.0f) : 1.0f;
    std::array<float, meter_count> all{};
    all[0] = correlation;
    all[1] = 1.0f - correlation;
    for (std::size_t j = 0; j < goniometer_points; ++j) {
        // goniometer_index_ is the slot to be written next, hence the oldest point; starting there
        // hands the points out in time order.
        const std::size_t at = (goniometer_index_ + j) % goniometer_points;
        all[2 + 2 * j] = goniometer_[2 * at];
        all[3 + 2 * j] = goniometer_[2 * at + 1];
    }
    // A shorter span receives just the first meters, so the correlation comes before the points.
    const std::size_t count = std::min(out.size(), meter_count);
    std::copy_n(all.begin(), count, out.begin());
}

} // namespace orvella::dsp
