#pragma once
/** DriveStage: the distortion engine of the amp rig's ten drive pedals
    ("Green Drive" ... "Yellow Drive"). A kind is a voicing (pre-filter, mid
    boost or cut, drive range, clean blend, top cut, curve, tone circuit);
    the three knobs set drive, tone and level (0 to 1). The curve runs at
    four times the rate through the 32-tap design of the shared
    oversampler; a 0.3-peak sine leaves near 0.4 at level 0.5.

    A plain value without heap memory, one per pedal slot; configure and
    process never allocate.  [audio] */

#include <orvella/dsp/biquad.hpp>
#include <orvella/dsp/oversampler.hpp>

#include <cstdint>
#include <optional>
#include <span>

namespace orvella::dsp {

struct DriveVoicing {
    enum class Tone : std::uint8_t { sweep = 0, tilt = 1, blend = 2 };
    Tone tone;
    double t0, t1;
    double pre_hz;
    double mid_hz;
    double mid_db; ///< 0: no mid section
    float drive_low_db, drive_high_db;
    float clean_blend;
    float top_cut_hz; ///< at full drive
    std::uint8_t curve;
};

/** The voicing of pedal kind `kind` as the rig numbers its pedals (2, 3,
    4, 13 to 18 and 21), none for other kinds.  [any] */
std::optional<DriveVoicing> drive_stage_voicing(std::uint32_t kind) noexcept;

struct DriveStage {
    Biquad pre;
    Biquad mid;
    Biquad tone1;
    Biquad tone2;
    Biquad top_cut;
    BiquadState pre_state, mid_state, tone1_state, tone2_state, top_cut_state;
    Oversampler oversampler;
    float tone_blend = 0.5f;
    float drive_gain = 1.0f;
    float clean = 0.0f;
    float output_gain = 1.0f;
    std::uint8_t curve = 0;
    bool blend_mode = false;

    /** Pass-through sections, the 32-tap design, unity gains.  [any] */
    DriveStage() noexcept;

    /** Sets the stage for a voicing and the knobs (each 0..1) at `rate_hz`;
        states are kept.  [audio] */
    void configure(const DriveVoicing& voicing, float drive, float tone, float level,
                   float rate_hz) noexcept;
    /** Distorts `buffer` in place.  [audio] */
    void process(std::span<float> buffer) noexcept;
    /** Clears the section states and both histories.  [audio] */
    void reset() noexcept;
};

/** The pedal curve `curve` (0..4) at v.  [any] */
float drive_stage_curve(std::uint8_t curve, float v) noexcept;

} // namespace orvella::dsp
