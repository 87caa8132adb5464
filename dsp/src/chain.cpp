/*
 * Runs a fixed list of processors as one effect. The parameters start with the chain's own
 * controls, followed by the parameters of each stage in turn; a control can also bend stage
 * parameters through macro links, and push_param works out the value a stage receives. process
 * meters the input, runs the active stages in place and meters the output. For mastering it also
 * steers the loudness control toward a target in a slow measure and correct loop, and can play the
 * delayed, level-matched input for comparison. prepare must come before process, since it sets the
 * rate and sizes the ring that holds the dry input.
 */
#include <orvella/dsp/chain.hpp>

#include <orvella/dsp/chain_descriptor.hpp>
#include <orvella/dsp/processor_factory.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include <orvella/core/numeric.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace orvella::dsp {
namespace {

constexpr std::size_t k_controls = k_chain_control_count;
// Positions among the chain's controls, which come first in the descriptor's parameter list;
// reordering that list means changing these too.
constexpr std::size_t k_loudness_control = 5;
constexpr std::size_t k_target_control = 7;
constexpr std::size_t k_follow_control = 8;
constexpr std::size_t k_take_control = 9;
constexpr std::size_t k_compare_control = 11;

// Chain meters: seven levels, then the two spectra.
constexpr std::size_t k_input_spectrum = 7;
constexpr std::size_t k_output_spectrum = k_input_spectrum + SpectrumAnalyzer::band_count;

// Pause after each restart, so that the momentary meters forget the sound from before the last
// gain change.
constexpr float k_warm_up_s = 0.5f;
constexpr double k_decision_s = 4.0;
constexpr float k_follow_db_per_s = 3.0f;
constexpr float k_follow_limit_db = 12.0f;
constexpr unsigned k_max_corrections = 3;

[[noreturn]] void fatal(const char* message) {
    std::fprintf(stderr, "%s\n", message);
    std::abort();
}

// Unlike ==, this treats a NaN as equal to itself and tells 0.0 from -0.0. Callers test for NaN
// separately.
bool same_bits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

/** Loudness (LUFS) of each "target" choice. */
float target_lufs(float choice) {
    constexpr std::array<float, 7> lufs{ -14, -16, -9, -7, -12, -23, -18 };
    const double r = round_half_away(static_cast<double>(choice));
    // Choices are rounded and then held to the table: 2.6 picks entry 3, which is -7, and 9 picks
    // the last one.
    const double index = r >= 0.0 ? std::min(r, 6.0) : 0.0; // NaN gives 0 too
    return lufs[static_cast<std::size_t>(index)];
}

float move_toward(float from, float to, float step) {
    return from < to ? std::min(from + step, to) : std::max(from - step, to);
}

} // namespace

// Keeps a pointer to the descriptor, which must outlive the chain. The stages get their default
// values here, before prepare. A stage without a descriptor or a processor ends the program.
Chain::Chain(ChainKind kind, const ProcessorDescriptor& descriptor,
             std::span<const std::string_view> stage_ids, std::size_t reorderable,
             const StageMaker& make_stage)
    : kind_(kind), descriptor_(&descriptor), reorderable_(std::min<std::size_t>(reorderable, 8)) {
    std::vector<const ProcessorDescriptor*> stage_descriptors;
    for (const auto id : stage_ids) {
        const auto* d = find_descriptor(id);
        if (!d) {
            fatal("a chain stage is a built-in effect");
        }
        stage_descriptors.push_back(d);
    }

    values_.reserve(descriptor.params.size());
    for (const auto& p : descriptor.params) {
        values_.push_back(p.default_value);
    }
    std::copy_n(values_.begin(), std::min(k_controls, values_.size()), macros_.begin());

    for (std::size_t s = 0; s < stage_ids.size(); ++s) {
        for (std::size_t i = 0; i < stage_descriptors[s]->params.size(); ++i) {
            // Must be taken before targets_ grows. If the first stage has 3 parameters, they get
            // k_controls + 0 to + 2, and the second stage starts at k_controls + 3.
            const auto chain_index = k_controls + targets_.size();
            const auto links = chain_macro_links(kind, stage_ids[s],
                                                 stage_descriptors[s]->params[i].id);
            for (const auto& link : links) {
                if (link.kind != MacroLink::Kind::none && link.macro < k_controls) {
                    linked_[link.macro].push_back(chain_index);
                }
            }
            targets_.push_back({ s, i });
            links_.push_back(links);
        }
    }
    // NaN stands for "nothing sent yet", so the first push of each parameter goes through whatever
    // its value.
    last_sent_.assign(targets_.size(), std::numeric_limits<float>::quiet_NaN());

    std::size_t meter = k_chain_meter_count;
    for (std::size_t s = 0; s < stage_ids.size(); ++s) {
        Stage stage;
        stage.id = stage_ids[s];
        // Stage meters follow the chain's own in stage order, whatever order the audio takes.
        stage.meter_offset = meter;
        stage.meter_count = stage_descriptors[s]->meters.size();
        meter += stage.meter_count;
        stage.skipped_by_take = kind == ChainKind::vocals &&
                                (stage.id == "delay" || stage.id == "reverb" ||
                                 stage.id == "pitch_correct");
        stage.processor = make_stage(stage.id);
        if (!stage.processor) {
            fatal("a chain stage can be made");
        }
        stages_.push_back(std::move(stage));
    }

    for (std::size_t i = k_controls; i < values_.size(); ++i) {
        push_param(i);
    }
}

// The stored value passes through link 0, then link 1, and is then clamped to the parameter's
// range. The stage hears of it only if the result changed. values_ keeps the unbent number, so
// moving a control back restores the old setting. An index below k_controls wraps to a huge number
// and is rejected by the range test.
void Chain::push_param(std::size_t index) noexcept {
    const std::size_t at = index - k_controls;
    if (at >= targets_.size()) {
        return;
    }
    const auto& links = links_[at];
    const auto& spec = descriptor_->params[index];
    const float effective = std::clamp(links[1].apply(macros_, links[0].apply(macros_, values_[index])),
                                       spec.min, spec.max);
    // A NaN is never "the same": it is passed on for the stage to refuse.
    if (same_bits(effective, last_sent_[at]) && !std::isnan(effective)) {
        return;
    }
    last_sent_[at] = effective;
    const auto target = targets_[at];
    stages_[target.stage].processor->set_param(target.index, effective);
}

// Re-sends the parameters a control bends. One linked twice to the same control is listed twice,
// and the second push normally stops at the unchanged value.
void Chain::push_control(std::size_t control) noexcept {
    for (const auto index : linked_[control]) {
        push_param(index);
    }
}

// Clears the measurement but leaves the current offset, the wanted gain and the count of
// corrections alone.
void Chain::restart_follow_measurement() noexcept {
    follow_.in_energy_s = 0.0;
    follow_.out_energy_s = 0.0;
    follow_.measured_s = 0.0;
    follow_.warm_up_s = k_warm_up_s;
    follow_.ramping = false;
    follow_.settled = false;
}

void Chain::set_param(std::size_t index, float value) noexcept {
    if (index >= values_.size()) {
        return;
    }
    const float old = values_[index];
    if (same_bits(old, value) && !std::isnan(value)) {
        return;
    }
    values_[index] = value;

    if (mastering() && index < k_controls && index != 10 && index != k_compare_control) {
        // Switching follow either way forgets the wanted gain, so the next measurement derives it
        // afresh from the target.
        if (index == k_follow_control) {
            follow_.on = value >= 0.5f;
            follow_.desired_set = false;
        } else if (follow_.on && follow_.desired_set) {
            // The user moved the goal: the wanted gain moves with it.
            if (index == k_loudness_control) {
                // Turning loudness up by 2 dB raises the wanted gain by 2 dB as well; otherwise
                // the loop would cancel the user's change. Likewise, moving the target from choice
                // 0 to 2, or -14 to -9, adds 5 dB.
                follow_.desired_db += value - old;
            } else if (index == k_target_control) {
                follow_.desired_db += target_lufs(value) - target_lufs(old);
            }
        }
        if (index == k_follow_control || follow_.on) {
            restart_follow_measurement();
            follow_.corrections = 0;
        }
    }

    if (index >= k_controls) {
        push_param(index);
    } else if (index == order_control()) {
        order_ = stage_order_from_index(reorderable_, value);
    } else {
        // The automatic offset goes into the macro only, so values_ still holds what the user set.
        macros_[index] = mastering() && index == k_loudness_control
                             ? value + follow_.applied_offset_db
                             : value;
        push_control(index);
    }
}

bool Chain::stage_active(std::size_t stage) const noexcept {
    if (stage >= stages_.size()) {
        return false;
    }
    return !(stages_[stage].skipped_by_take && values_[k_take_control] >= 0.5f);
}

// Sums loudness as energy over time, leaving out the warm-up and input at or below -50, so pauses
// do not count. After four counted seconds it compares the chain's gain with the wanted one. With
// input at -20 and a target of -14 the wanted gain is 6 dB; a chain that gives 2 dB misses by 4,
// and the offset rises by 4.
void Chain::measure_follow(float block_s) noexcept {
    const float in = input_meter_.momentary();
    const float out = output_meter_.momentary();
    if (follow_.warm_up_s > 0.0f) {
        follow_.warm_up_s -= block_s;
    } else if (in > -50.0f) {
        follow_.in_energy_s += std::pow(10.0, static_cast<double>(in) / 10.0) * block_s;
        follow_.out_energy_s += std::pow(10.0, static_cast<double>(out) / 10.0) * block_s;
        follow_.measured_s += block_s;
    }
    if (follow_.measured_s < k_decision_s) {
        return;
    }
    const double chain_gain_db = 10.0 * std::log10(std::max(follow_.out_energy_s, 1e-30)) -
                                 10.0 * std::log10(std::max(follow_.in_energy_s, 1e-30));
    if (!follow_.desired_set) {
        // The gain that brings the measured input to the target.
        const double input_lufs = 10.0 * std::log10(follow_.in_energy_s) -
                                  10.0 * std::log10(follow_.measured_s);
        follow_.desired_db =
            static_cast<float>(target_lufs(values_[k_target_control]) - input_lufs);
        follow_.desired_set = true;
    }
    // After three corrections the loop stops even if the goal is still off, for instance because a
    // limiter swallows the added gain.
    if (follow_.corrections >= k_max_corrections) {
        follow_.settled = true;
        return;
    }
    const float miss = static_cast<float>(follow_.desired_db - chain_gain_db);
    if (std::fabs(miss) > 0.3f) {
        // The restart has to come first, because it clears ramping.
        restart_follow_measurement();
        ++follow_.corrections;
        follow_.ramping = true;
        follow_.goal_db =
            std::clamp(follow_.offset_db + miss, -k_follow_limit_db, k_follow_limit_db);
    } else {
        follow_.settled = true;
    }
}

// Moves the offset by at most 3 dB per second, which is 0.03 dB for 480 frames at 48000 Hz.
// Switched off, it glides back to 0 instead of jumping. Once settled, nothing is measured until a
// control change or a new start.
void Chain::follow_target(std::size_t frames) noexcept {
    const float block_s = static_cast<float>(frames) / rate_;
    const float step = k_follow_db_per_s * block_s;
    if (!follow_.on) {
        follow_.offset_db = move_toward(follow_.offset_db, 0.0f, step);
    } else if (follow_.ramping) {
        follow_.offset_db = move_toward(follow_.offset_db, follow_.goal_db, step);
        if (std::fabs(follow_.offset_db - follow_.goal_db) <= 0.001f) {
            restart_follow_measurement();
        }
    } else if (!follow_.settled) {
        measure_follow(block_s);
    }
    // Compared with the offset the stages last heard, so that a slow ramp in
    // tiny blocks still arrives.
    if (std::fabs(follow_.offset_db - follow_.applied_offset_db) > 1e-4f) {
        follow_.applied_offset_db = follow_.offset_db;
        macros_[k_loudness_control] = values_[k_loudness_control] + follow_.offset_db;
        push_control(k_loudness_control);
    }
}

void Chain::process(std::span<float> left, std::span<float> right) noexcept {
    const std::size_t n = std::min(left.size(), right.size());
    left = left.first(n);
    right = right.first(n);
    if (mastering()) {
        // Runs ahead of the stages so that a new offset already applies to this block; it relies
        // on meter readings from earlier blocks.
        follow_target(n);
    }

    input_meter_.push_block(left, right);
    if (display_) {
        input_spectrum_.push_block(left, right);
    }

    const std::size_t ring_length = ring_left_.size();
    const bool ring_fits = mastering() && n < ring_length;
    if (ring_fits) {
        // The dry input must be saved now, as the stages overwrite the buffers in place.
        auto at = static_cast<std::size_t>(ring_position_);
        for (std::size_t k = 0; k < n; ++k) {
            ring_left_[at] = left[k];
            ring_right_[at] = right[k];
            if (++at == ring_length) {
                at = 0;
            }
        }
    }

    for (std::size_t position = 0; position < stages_.size(); ++position) {
        // Only the first reorderable_ positions go through order_; later stages keep their place.
        const std::size_t s = position < reorderable_ ? order_[position] : position;
        if (stage_active(s)) {
            stages_[s].processor->process(left, right);
        }
    }

    // Metered before the comparison below can replace the output, so the meters and the follow
    // loop see the processed sound even while the dry one is heard.
    output_meter_.push_block(left, right);
    if (display_) {
        output_spectrum_.push_block(left, right);
    }

    const float old_gain = compare_gain_;
    const float in_st = input_meter_.short_term();
    const float out_st = output_meter_.short_term();
    if (in_st > -70.0f && out_st > -70.0f) {
        const float target = std::pow(10.0f, std::clamp(out_st - in_st, -24.0f, 24.0f) / 20.0f);
        // Covers a fifth of the remaining gap per block. If the output is 6 dB louder the target
        // is 1.995, and a gain of 1.0 moves to 1.199. It also runs with comparison off, so the
        // level is already close when it is switched on.
        compare_gain_ += (target - compare_gain_) * 0.2f;
    }

    if (ring_fits) {
        if (values_[k_compare_control] >= 0.5f) {
            // The dry signal is delayed by the chain's latency to line up with the processed one.
            // The cap keeps the read inside history this block has not overwritten. Adding
            // ring_length first avoids unsigned wrap: length 100, position 10 and delay 30 give
            // 80.
            const std::size_t delay = std::min<std::size_t>(latency(), ring_length - n);
            std::size_t at = (static_cast<std::size_t>(ring_position_) + ring_length - delay) %
                             ring_length;
            // The gain runs in a straight line from the old value to the new one, as a step at
            // each block edge could be heard as a click.
            const float slope = (compare_gain_ - old_gain) / static_cast<float>(n);
            for (std::size_t k = 0; k < n; ++k) {
                const float gain = old_gain + slope * static_cast<float>(k);
                left[k] = gain * ring_left_[at];
                right[k] = gain * ring_right_[at];
                if (++at == ring_length) {
                    at = 0;
                }
            }
        }
        // Advances with comparison off too, so the history stays continuous.
        ring_position_ = (ring_position_ + n) % ring_length;
    }
}

void Chain::reset() noexcept {
    for (auto& stage : stages_) {
        stage.processor->reset();
    }
    input_spectrum_.reset();
    output_spectrum_.reset();
    const auto rate = static_cast<std::uint32_t>(rate_);
    input_meter_ = LoudnessMeter(rate);
    output_meter_ = LoudnessMeter(rate);
    // A settled offset survives a reset; an unfinished measurement or ramp starts over from the
    // current offset.
    if (!follow_.settled) {
        restart_follow_measurement();
    }
    std::fill(ring_left_.begin(), ring_left_.end(), 0.0f);
    std::fill(ring_right_.begin(), ring_right_.end(), 0.0f);
}

void Chain::prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) {
    rate_ = static_cast<float>(sample_rate_hz);
    for (auto& stage : stages_) {
        stage.processor->prepare(sample_rate_hz, max_block_frames);
    }
    input_spectrum_.prepare(rate_);
    output_spectrum_.prepare(rate_);
    input_meter_ = LoudnessMeter(sample_rate_hz);
    output_meter_ = LoudnessMeter(sample_rate_hz);
    // One second plus the largest block leaves room to match a latency of up to a second.
    ring_left_.assign(sample_rate_hz + max_block_frames, 0.0f);
    ring_right_.assign(sample_rate_hz + max_block_frames, 0.0f);
    ring_position_ = 0;
}

// Skipped stages add nothing, so the figure can change when the take control of a vocal chain is
// switched.
std::uint32_t Chain::latency() const noexcept {
    std::uint32_t sum = 0;
    for (std::size_t s = 0; s < stages_.size(); ++s) {
        if (stage_active(s)) {
            sum = saturating_add_u32(sum, stages_[s].processor->latency());
        }
    }
    return sum;
}

// A short span gets as many of the seven levels as fit, but a spectrum or a stage's block is
// written only if the whole of it fits. Parts left out keep what the caller had there.
void Chain::read_meters(std::span<float> out) const noexcept {
    const float own[7] = {
        input_meter_.short_term(),
        output_meter_.short_term(),
        output_meter_.integrated(),
        output_meter_.true_peak_db(),
        std::max(input_meter_.sample_peak_db(0), input_meter_.sample_peak_db(1)),
        std::max(output_meter_.sample_peak_db(0), output_meter_.sample_peak_db(1)),
        follow_.offset_db,
    };
    std::copy_n(own, std::min<std::size_t>(out.size(), 7), out.begin());
    const std::size_t bands = SpectrumAnalyzer::band_count;
    if (out.size() >= k_input_spectrum + bands) {
        std::copy_n(input_spectrum_.bands().begin(), bands, out.begin() + k_input_spectrum);
    }
    if (out.size() >= k_output_spectrum + bands) {
        std::copy_n(output_spectrum_.bands().begin(), bands, out.begin() + k_output_spectrum);
    }
    for (const auto& stage : stages_) {
        if (stage.meter_offset + stage.meter_count <= out.size()) {
            stage.processor->read_meters(out.subspan(stage.meter_offset, stage.meter_count));
        }
    }
}

void Chain::set_display(bool on) noexcept {
    // Clears the spectra on switching off, so old bands do not reappear when the display returns.
    if (display_ && !on) {
        input_spectrum_.reset();
        output_spectrum_.reset();
    }
    display_ = on;
    for (auto& stage : stages_) {
        stage.processor->set_display(on);
    }
}

void Chain::set_tempo(double bpm) noexcept {
    for (auto& stage : stages_) {
        stage.processor->set_tempo(bpm);
    }
}

// Returns null if the id names no chain or has no descriptor. The stages come from
// create_processor, passed in as a callback so that Chain itself does not depend on how they are
// made.
std::unique_ptr<Processor> make_chain_processor(std::string_view id) {
    const auto kind = chain_kind(id);
    const auto* descriptor = find_descriptor(id);
    if (!kind || !descriptor) {
        return nullptr;
    }
    const Chain::StageMaker make_stage = [](std::string_view stage) { return create_processor(stage); };
    if (*kind == ChainKind::mastering) {
        return std::make_unique<Chain>(*kind, *descriptor, k_mastering_stages,
                                       k_mastering_reorderable, make_stage);
    }
    return std::make_unique<Chain>(*kind, *descriptor, k_vocals_stages, k_vocals_reorderable,
                                   make_stage);
}

} // namespace orvella::dsp
