#pragma once
/** The audio report: what the assistant tools, the track preparation and the
    preset report learn about a stereo signal held in memory. Loudness (EBU R
    128: integrated, short-term maximum, range, true peak), levels, stereo
    image, tonal balance (seven band shares, third octaves, tilt, up to five
    resonances, a fine spectrum curve), loudness over time, onset rate and
    tempo. Pure: runs on its caller's thread, allocates its own working
    lists, keeps no state.  [worker] */

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace orvella::dsp {

/** All levels in dB; an optional figure is absent when the signal does not
    allow it. Floors: -200 dB for peaks and shares, -120 LUFS in the curve. */
struct AudioReport {
    double seconds = 0.0;
    std::optional<float> integrated_lufs;
    std::optional<float> short_term_max_lufs;
    std::optional<float> range_lu;
    float true_peak_dbtp = -200.0f;
    float sample_peak_dbfs = -200.0f;
    float rms_dbfs = -200.0f;
    float crest_db = 0.0f;
    std::uint64_t clipped_samples = 0; // samples of both channels at or above 0.999
    std::optional<float> correlation;
    std::optional<float> side_to_mid_db;
    float left_minus_right_db = 0.0f;
    // sub, bass, low mids, mids, high mids, presence, air, against 20 Hz..20 kHz
    std::array<float, 7> bands_db_of_total{};
    std::vector<std::pair<float, float>> third_octaves;  // (Hz, dB of total)
    std::optional<float> tilt_db_per_octave;
    std::vector<std::pair<float, float>> resonances;     // (Hz, dB above their octave), at most 5
    std::vector<std::pair<float, float>> spectrum_curve; // (Hz, dB) at 24 points per octave
    std::vector<std::pair<double, float>> loudness_curve; // (s, LUFS), at most 24
    float onsets_per_second = 0.0f;
    std::optional<double> tempo_bpm;
};

/** The report of the first min(left, right) frames.  [worker] */
AudioReport analyze_audio_report(std::span<const float> left, std::span<const float> right, std::uint32_t rate);

/** The long-term power spectrum of the mid signal: 4097 bins, bin k at
    k x rate / 8192 Hz, averaged over at most 1500 Hann frames of 8192 spread
    over the signal; all zeros under 8192 frames. Uses the first
    min(left, right) frames.  [worker] */
std::vector<double> average_spectrum(std::span<const float> left, std::span<const float> right);

/** The energy of an average spectrum between lo_hz and hi_hz at the given
    rate; a band narrower than a bin takes its share of the nearest bin (and
    is negative when hi_hz < lo_hz).  [any] */
double band_energy(std::span<const double> spectrum, std::uint32_t rate, float lo_hz, float hi_hz);

} // namespace orvella::dsp
