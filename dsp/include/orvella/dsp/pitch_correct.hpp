#pragma once
/** PitchCorrect: the operations of the pitch-correction effect ("pitch_correct").

    Two PitchCorrectors: the main voice, corrected in place, and a harmony
    voice that in "Harmony" mode corrects a copy of the block to a scale note
    a few steps away and is mixed in. Parameters by index: 0 key, 1 scale,
    2 speed, 3 humanize, 4 amount, 5 transpose, 6 notes, 7 tolerance, 8 mode
    (0 natural, 1 staircase, 2 harmony), 9 harmony interval, 10 harmony level.
    Meters: input pitch, output pitch, target note, clarity, key heard, scale
    heard, key certainty.

    Construction and prepare() allocate; set_param, reset, process and
    read_meters never do. Used on one audio thread.  [audio] */

#include "orvella/dsp/pitch_corrector.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orvella::dsp {

class PitchCorrect {
public:
    static constexpr std::size_t param_count = 11;
    static constexpr std::size_t meter_count = 7;

    /** Both correctors at 48000 Hz, parameters at their defaults (speed 25,
        amount 100, notes 4095, harmony level 60, the others 0). Allocates.  [any] */
    PitchCorrect();

    /** Prepares the correctors for a new rate (else resets them) and sizes
        the harmony copies for blocks of up to max_block frames. Allocates.  [any] */
    void prepare(std::uint32_t rate_hz, std::size_t max_block);

    /** Stores parameter 0..10; other indices are ignored.  [audio] */
    void set_param(std::size_t index, float value) noexcept;

    /** Both correctors back to their prepared state.  [audio] */
    void reset() noexcept;

    /** Delay of the output in samples (1719 at 48 kHz).  [audio] */
    std::uint32_t latency() const noexcept { return main_.latency(); }

    /** Corrects the first min(left, right) frames in place.  [audio] */
    void process(std::span<float> left, std::span<float> right) noexcept;

    /** Writes the meters as far as out reaches; returns the count.  [audio] */
    std::size_t read_meters(std::span<float> out) const noexcept;

    /** The settings that process() will use, built from the parameters.  [any] */
    CorrectionSettings settings() const noexcept;

    float param(std::size_t index) const noexcept {
        return index < param_count ? params_[index] : 0.0f;
    }
    const PitchCorrector& main_voice() const noexcept { return main_; }
    bool harmony_active() const noexcept { return harmony_active_; }

private:
    std::array<float, param_count> params_ {};
    PitchCorrector main_;
    PitchCorrector harmony_;
    std::vector<float> copy_left_, copy_right_;
    bool harmony_active_ = false;
};

} // namespace orvella::dsp
