#pragma once
/** Band-limited wavetables for the synthesizer's oscillators.

    A wavetable is a row of single-cycle frames of 2048 samples, stored at nine
    resolutions: level L holds harmonics 1 to 1024 >> L only, so an oscillator
    can always read a version without partials above half the sample rate.
    Built tables are immutable and shared by reference counting between the
    built-in list, the synthesizers that use them and the editor.

    builtin_wavetables builds the eight built-in tables once per process, on
    first use from any thread (late callers wait); the synthesizer forces it in
    its constructor so that nothing on the audio thread ever builds a table.  */

#include <orvella/core/result.hpp>

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace orvella::dsp {

inline constexpr std::size_t k_wavetable_frame = 2048;
inline constexpr std::size_t k_wavetable_harmonics = 1024;
inline constexpr std::size_t k_wavetable_levels = 9;
inline constexpr std::size_t k_wavetable_max_frames = 256;

/** One frame as harmonics 0..1024: magnitude and phase (radians) of
    sin(2πkn/2048 + phase). Bin 0 (the mean) is never resynthesised. */
struct FrameSpectrum {
    std::array<float, k_wavetable_harmonics + 1> magnitude{};
    std::array<float, k_wavetable_harmonics + 1> phase{};
};

class Wavetable {
public:
    /** A table from the first channel of an audio file: whole frames of 2048
        samples, at most 256 (the rest is ignored). Fails with "a wavetable
        needs at least one frame of 2048 samples" for shorter audio, and
        names the first sample that is NaN or infinite.
        Allocates.  [ui] [worker] */
    static Result<Wavetable> from_audio(std::span<const float> samples);

    /** A table with one frame per spectrum (at least one). Each frame is
        scaled so that its full-band level peaks at 1; all levels of a frame
        share that gain.  Allocates.  [any] */
    static Wavetable from_spectra(std::span<const FrameSpectrum> spectra);

    std::size_t frames() const noexcept { return frames_; }

    /** Frame `frame` of level `level` (0..8), 2048 samples.  [any] */
    std::span<const float> frame(std::size_t level, std::size_t frame) const noexcept {
        return { levels_[level].data() + frame * k_wavetable_frame, k_wavetable_frame };
    }

    /** All frames of one level, frame after frame.  [any] */
    const float* level_data(std::size_t level) const noexcept { return levels_[level].data(); }

private:
    std::array<std::vector<float>, k_wavetable_levels> levels_;
    std::size_t frames_ = 0;
};

using SharedWavetable = std::shared_ptr<const Wavetable>;

/** The eight built-in tables, index 0 "Basic shapes" .. 7 "Organ", 16 frames
    each; built on the first call.  [any] */
const std::vector<SharedWavetable>& builtin_wavetables();

/** The harmonics of 2048 samples taken as one cycle.  [any] */
FrameSpectrum frame_spectrum(std::span<const float, k_wavetable_frame> samples);

/** In-place complex transform of 2048 points without scaling: forward with
    e^(-2πikn/2048), inverse with e^(+2πikn/2048).  [any] */
void fft2048(std::span<double, k_wavetable_frame> re, std::span<double, k_wavetable_frame> im,
             bool inverse) noexcept;

} // namespace orvella::dsp
