#pragma once
/** The amp rig's catalogue of built-in amp models: per model its texts and
    every number of its simulated circuit (preamp stages, tone stack, power
    amp). Constant data, readable from any thread. Row i is the rig's "amp"
    choice i + 1 (choice 0 is the user's captures).  */

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace orvella::dsp {

/** One preamp gain stage. The first stage ignores `highpass_hz`. */
struct PreampStage {
    float gain_db;
    float highpass_hz; ///< coupling high pass ahead of the stage
    float lowpass_hz;  ///< low pass after the stage
    float bias;        ///< operating-point offset added before the curve
};

struct AmpModel {
    std::string_view name;
    std::string_view family; ///< "blackface", "tweed", "voxy", "plexi", "boutique", "modern" or "bass"
    std::string_view gear;
    std::string_view description;
    std::span<const PreampStage> stages; ///< 3 to 5, input first
    std::uint64_t cabinet;               ///< index among the rig's "cab" choices
    std::uint64_t tone_stack_position;   ///< preamp stages before the tone stack
    double r1, r2, r3, r4;               ///< ohms: treble, bass, middle pots, slope resistor
    double c1, c2, c3;                   ///< farads: treble, bass, middle capacitors
    float gain_range_db;
    float bright_db;
    float power_drive_db;
    float power_drive_gain_db;
    float sag;
    float feedback_depth;
    float output_lowpass_hz;
};

extern const std::array<AmpModel, 13> AMP_MODELS;

} // namespace orvella::dsp
