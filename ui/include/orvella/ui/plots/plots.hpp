#pragma once
/** The three pictures an assistant can ask for, each 1200 × 640 PNG bytes
    with a fixed layout: a spectrogram of one target, the spectra of one to
    three targets over each other, and a waveform above its short-term
    loudness. Drawn on a fresh `PlotCanvas` per call; none of them
    fails.  [any] */

#include "orvella/dsp/audio_report.hpp"
#include "orvella/ui/plots/plot_canvas.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::ui {

/** Plot area and colours shared by the pictures. */
namespace plot {
inline constexpr float left = 78.0f;
inline constexpr float right = 1170.0f;
inline constexpr float top = 88.0f;
inline constexpr float bottom = 572.0f;
inline constexpr float plot_width = right - left;
inline constexpr float plot_height = bottom - top;

inline constexpr std::uint32_t title_text = 0xE9EDF2;
inline constexpr std::uint32_t other_text = 0x98A2B3;
inline constexpr std::uint32_t ticks = 0x3A4350;
inline constexpr std::uint32_t grid = 0x262D38;
inline constexpr std::uint32_t series[3] = { 0x3987E5, 0xD95926, 0x199E70 };
} // namespace plot

/** Levels in dB under the loudest cell, row after row from the lowest band
    (row r, column c at r × columns + c). */
struct SpectrogramGrid {
    std::vector<float> values{};
    std::size_t columns = 0;
    std::size_t rows = 0;
    float low_hz = 0.0f;
    float high_hz = 0.0f;
};

/** One curve of the spectrum picture. */
struct SpectrumEntry {
    std::string name{};
    dsp::AudioReport report{};
};

/** The colour of the spectrogram scale at t in 0..1 (0 the background, 1
    nearly white), 0xRRGGBB.  [any] */
std::uint32_t spectrogram_colour(float t);

/** The frequency label: whole Hz below 1000, else kHz with "k" ("2k").  [any] */
std::string frequency_label(float hz);

/** Time ticks and labels under the plot for a stretch starting at
    `start_seconds`.  [any] */
void plot_time_axis(PlotCanvas& canvas, double start_seconds, double duration_seconds);

/** The spectrogram of `name`; a grid without rows or columns draws only the
    frame, texts and colour bar.  [any] */
std::vector<std::uint8_t> plot_spectrogram(std::string_view name, const SpectrogramGrid& grid,
                                           std::string_view subtitle, double start_seconds,
                                           double duration_seconds);

/** The spectrum curves of the entries, levels relative to the loudest point
    of all; with two or more entries a legend names them.  [any] */
std::vector<std::uint8_t> plot_spectrum(std::span<const SpectrumEntry> entries, std::string_view subtitle);

/** The waveform columns (minimum, maximum) above the short-term loudness
    (LUFS); the master gets the streaming level line.  [any] */
std::vector<std::uint8_t> plot_waveform_loudness(std::string_view name,
                                                 std::span<const std::pair<float, float>> columns,
                                                 std::span<const float> loudness, bool master,
                                                 std::string_view subtitle, double start_seconds,
                                                 double duration_seconds);

/** The drawing steps of the pictures, on a given canvas, for their callers'
    checks of single pixels.  [any] */
void draw_spectrogram(PlotCanvas& canvas, std::string_view name, const SpectrogramGrid& grid,
                      std::string_view subtitle, double start_seconds, double duration_seconds);
void draw_spectrum(PlotCanvas& canvas, std::span<const SpectrumEntry> entries, std::string_view subtitle);
void draw_waveform_loudness(PlotCanvas& canvas, std::string_view name,
                            std::span<const std::pair<float, float>> columns, std::span<const float> loudness,
                            bool master, std::string_view subtitle, double start_seconds, double duration_seconds);

} // namespace orvella::ui
