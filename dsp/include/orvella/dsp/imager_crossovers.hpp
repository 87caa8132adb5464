#pragma once
/** The stereo imager's crossover set: the low and high band splits and the
    mono-bass high pass, designed as Butterworth sections from the rate and
    the three split settings. A plain value inside the imager record; the
    imager redesigns it when it is built, prepared or a split changes, and
    keeps its filter states across redesigns. Pure, allocation-free.  [any] */

#include <orvella/dsp/biquad.hpp>

namespace orvella::dsp {

struct ImagerCrossovers {
    double rate_hz = 48000.0;
    float low_split = 250.0f;   ///< Hz
    float high_split = 4000.0f; ///< Hz
    float mono_bass = 120.0f;   ///< Hz
    Biquad low_split_low_pass;
    Biquad low_split_high_pass;
    Biquad high_split_low_pass;
    Biquad high_split_high_pass;
    Biquad mono_bass_high_pass;

    /** Redesigns the five sections. The low split stays at or below 0.8 ×
        the high split, and every frequency within [1, 0.49 × rate]; needs
        0.49 × rate >= 1.  [any] */
    void update_crossovers() noexcept;

    /** The frequencies the sections were designed at: low split, high
        split, mono bass.  [any] */
    struct Splits {
        double low_hz, high_hz, mono_hz;
    };
    Splits splits() const noexcept;
};

} // namespace orvella::dsp
