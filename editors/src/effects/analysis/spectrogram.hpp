#pragma once
// The analyzer's scrolling spectrogram: the history of display values as
// an image of one column per band and one row per frame, newest at the
// top, in a texture replaced at every frame that shows it.
//
// Threads: [ui] (`spectrogram_colour`, `spectrogram_image`,
// `update_spectrogram_image`: [any]).

#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace orvella::editors {

inline constexpr int spectrogram_width = 128;
inline constexpr int spectrogram_height = 300;
using SpectrogramRows = std::deque<std::array<float, 128>>;

/** The colour of a level `v` dB over a display whose bottom is `floor` dB:
    from the well (at the floor) through the accent and amber to white (at
    0 dB).  [any] */
Rgba spectrogram_colour(float v, float floor, const Palette& palette) noexcept;

/** Fills `rgba` (resized to 128 × 300 pixels, rows from the top) with the
    picture of `rows`, the newest at the top; rows past the history keep
    the well colour.  [any] */
void spectrogram_image(const SpectrogramRows& rows, float floor, const Palette& palette,
                       std::vector<std::uint8_t>& rgba);

/** Brings `image` to the picture `spectrogram_image` makes of `rows`, of
    which `rows_pushed` were pushed in all: when it shows the same ring at
    the same floor and colours, it scrolls down by the rows pushed since and
    colours only those; otherwise it is built anew.  [any] */
void update_spectrogram_image(SpectrogramImage& image, const SpectrogramRows& rows, std::uint64_t rows_pushed,
                              float floor, const Palette& palette);

/** Brings the picture in `view` up to date, creates the texture
    "spectrogram" the first time (and again for another uploader) or else
    replaces its picture, and paints it over `plot`. Nothing shows without
    an uploader. */
void paint_spectrogram(Ui& ui, Painter& painter, Rect plot, AnalyzerView& view, const SpectrogramRows& rows,
                       float floor, const Palette& palette);

} // namespace orvella::editors
