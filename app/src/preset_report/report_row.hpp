#pragma once
/** One line of the factory preset report: what a preset does to a sound of
    its kind (loudness, peaks, crest, stereo, change by band, tail, the
    processor's meters) and to the test tone (gain, level and pan movement,
    pitch wobble and shift, distortion), and the header above the rows.
    Offline computations on 48000 Hz buffers.  [main thread] */

#include "preset_report/preset_render.hpp"

#include <array>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::app {

inline constexpr std::array<float, 10> k_report_bands{ 50.0f,   100.0f,  200.0f,  400.0f,   800.0f,
                                                       1600.0f, 3150.0f, 6300.0f, 10000.0f, 16000.0f };

/** What the tone render tells, from its second second on. */
struct ToneValues {
    float gain = 0.0f;   ///< dB against the tone
    float depth = 0.0f;  ///< spread of the level, dB
    float hz = 0.0f;     ///< rate of the level movement
    float pan = 0.0f;    ///< spread of left minus right, dB
    float wobble = 0.0f; ///< spread of the pitch, cents
    float shift = 0.0f;  ///< median pitch offset from 440 Hz, cents
    float thd = 0.0f;    ///< harmonics 2 to 8 against the first, dB
};

/** The value at rank 0.98 (n - 1) minus that at rank 0.02 (n - 1) of a copy
    sorted by IEEE total order; 0 for none.  [any] */
float percentile_spread(std::vector<float> values);

/** How long the render goes on past the source's `source_frames`, in
    50 ms blocks, until one falls 30 dB below the source's last second;
    as frames x 2 / 48000.  [any] */
float report_tail(const StereoBuffer& render, std::size_t source_frames);

/** The tone values of a render of the test tone.  [any] */
ToneValues tone_values(const StereoBuffer& tone, const StereoBuffer& render);

/** The header line, line break included.  [any] */
std::string report_header_text();

/** One row, line break included.  [any] */
std::string report_row_text(std::string_view preset, std::string_view sound, const StereoBuffer& source,
                            const PresetRender& render, const StereoBuffer& tone, const StereoBuffer& tone_render);

void print_report_header(std::FILE* out);
void print_report_row(std::FILE* out, std::string_view preset, std::string_view sound, const StereoBuffer& source,
                      const PresetRender& render, const StereoBuffer& tone, const StereoBuffer& tone_render);

} // namespace orvella::app
