/*
 * Finishes an insert's sound with a smoothed output gain, an optional loudness match and level
 * metering. For an active insert, meter_input sees the block before the effect and process handles
 * it afterwards, comparing the two loudness readings; a bypassed one uses meter_bypassed instead.
 * Settings and readings pass through shared cells.
 */
#include "orvella/engine/insert_output.hpp"

#include <algorithm>
#include <cmath>

namespace orvella::engine {

// Peaks and loudness start at -120 and the match gain at 0 dB. The meters' initial rate holds
// until prepare replaces them.
InsertOutput::InsertOutput()
    : meters { make_cell(-120.0f), make_cell(-120.0f), make_cell(-120.0f), make_cell(-120.0f),
               make_cell(-120.0f), make_cell(-120.0f), make_cell(0.0f) },
      input_meter_(48000), output_meter_(48000) {}

void InsertOutput::prepare(std::uint32_t sample_rate) {
    rate_ = sample_rate;
    input_meter_ = dsp::LoudnessMeter(sample_rate);
    output_meter_ = dsp::LoudnessMeter(sample_rate);
}

void InsertOutput::reset() noexcept {
    // The held peak windows stay, so the peak display does not drop to the
    // floor when playback restarts.
    input_meter_.reset_keeping_held_peaks();
    output_meter_.reset_keeping_held_peaks();
}

void InsertOutput::meter_input(const float* left, const float* right, std::size_t frames) noexcept {
    if (load(metering) < 0.5f)
        return;
    for (std::size_t i = 0; i < frames; ++i)
        input_meter_.push(left[i], right[i]);
}

void InsertOutput::ramp(float* left, float* right, std::size_t n, bool& ready, float& state,
                        float target) noexcept {
    // The first block starts at its target, avoiding a fade from an arbitrary gain.
    const float start = ready ? state : target;
    ready = true;
    state = target;
    // A steady gain gives the same samples as the ramp; unity changes nothing.
    if (start == target) {
        if (target == 1.0f)
            return;
        for (std::size_t i = 0; i < n; ++i) {
            left[i] *= target;
            right[i] *= target;
        }
        return;
    }
    // From 1 to 0 over four samples the gains are 1, 0.75, 0.5 and 0.25; the next block starts at
    // 0.
    const float step = n > 0 ? (target - start) / static_cast<float>(n) : 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const float g = start + static_cast<float>(i) * step;
        left[i] *= g;
        right[i] *= g;
    }
}

void InsertOutput::process(float* left, float* right, std::size_t n) noexcept {
    ramp(left, right, n, gain_ready_, gain_, std::pow(10.0f, load(gain_db) / 20.0f));
    if (load(metering) < 0.5f)
        return;
    // Measured before the match gain, so the correction does not feed back into its own reading.
    for (std::size_t i = 0; i < n; ++i)
        output_meter_.push(left[i], right[i]);
    const float in_lufs = input_meter_.short_term();
    const float out_lufs = output_meter_.short_term();
    if (load(match) < 0.5f)
        match_db = 0.0f;
    else if (in_lufs > -70.0f && out_lufs > -70.0f)
        match_db = std::clamp(in_lufs - out_lufs, -24.0f, 24.0f);
    ramp(left, right, n, match_ready_, match_gain_, std::pow(10.0f, match_db / 20.0f));
    store(meters[0], input_meter_.sample_peak_db(0));
    store(meters[1], input_meter_.sample_peak_db(1));
    store(meters[2], output_meter_.sample_peak_db(0));
    store(meters[3], output_meter_.sample_peak_db(1));
    store(meters[4], in_lufs);
    store(meters[5], out_lufs);
    store(meters[6], match_db);
}

// Replaces meter_input for the block, since both push into the same meter; the input readings also
// serve as output.
void InsertOutput::meter_bypassed(const float* left, const float* right, std::size_t n) noexcept {
    if (load(metering) < 0.5f)
        return;
    for (std::size_t i = 0; i < n; ++i)
        input_meter_.push(left[i], right[i]);
    store(meters[0], input_meter_.sample_peak_db(0));
    store(meters[2], input_meter_.sample_peak_db(0));
    store(meters[1], input_meter_.sample_peak_db(1));
    store(meters[3], input_meter_.sample_peak_db(1));
    const float lufs = input_meter_.short_term();
    store(meters[4], lufs);
    store(meters[5], lufs);
    store(meters[6], match_db);
}

} // namespace orvella::engine
