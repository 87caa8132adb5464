/*
 * Turns the history of band levels into a picture with the newest row at the top and paints it as
 * one textured rectangle. `paint_spectrogram` first brings the pixels in the view up to date, then
 * hands the whole picture to the texture uploader. The update scrolls the old pixels and colours
 * just the new rows where it can, and otherwise rebuilds everything. Both ways share
 * `colour_rows`, so they give the same pixels for the same rows.
 */
#include "effects/analysis/spectrogram.hpp"

#include "effects/kit/section_kit.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace orvella::editors {
namespace {

// With u in 0..1 the mix lies between the two channels, so adding a half
// and cutting rounds it to the nearest and stays in 0..255.
std::uint8_t channel_mix(std::uint8_t a, std::uint8_t b, float u) noexcept {
    // For 10 and 20 with `u` at 0.25 this is 12.5, which the next line turns into 13.
    const float v = static_cast<float>(a) * (1.0f - u) + static_cast<float>(b) * u;
    return static_cast<std::uint8_t>(std::min(v + 0.5f, 255.0f));
}

// Four bytes a pixel make 512 bytes a row.
constexpr std::size_t row_bytes = spectrogram_width * 4;
constexpr std::size_t image_bytes = row_bytes * spectrogram_height;

// Colours `count` rows from the top with the newest rows of `rows`.
void colour_rows(std::uint8_t* out, const SpectrogramRows& rows, std::size_t count, float floor,
                 const Palette& palette) noexcept {
    for (std::size_t y = 0; y < count; ++y) {
        // Counts back from the newest row, so `count` must not exceed `rows.size()`, or the
        // unsigned index wraps. With three rows, the top line reads index 2.
        const std::array<float, 128>& row = rows[rows.size() - 1 - y];
        for (const float v : row) {
            const Rgba c = spectrogram_colour(v, floor, palette);
            *out++ = c.r;
            *out++ = c.g;
            *out++ = c.b;
            *out++ = c.a;
        }
    }
}

// The only palette colours the picture depends on; amber and white are constants. A palette change
// that leaves these two alone therefore needs no rebuild.
std::array<std::uint8_t, 8> colours_of(const Palette& palette) noexcept {
    const Rgba w = palette.well;
    const Rgba a = palette.accent;
    return {w.r, w.g, w.b, w.a, a.r, a.g, a.b, a.a};
}

Rgba colour_mix(Rgba a, Rgba b, float u) noexcept {
    return {channel_mix(a.r, b.r, u), channel_mix(a.g, b.g, u), channel_mix(a.b, b.b, u), channel_mix(a.a, b.a, u)};
}

} // namespace

Rgba spectrogram_colour(float v, float floor, const Palette& palette) noexcept {
    // 0 at the floor and 1 at 0 dB, so `floor` must be below zero. Levels outside that span take
    // the end colours, and a NaN takes the well colour.
    float t = std::clamp(1.0f - v / floor, 0.0f, 1.0f);
    if (std::isnan(t)) {
        t = 0.0f;
    }
    if (t < 0.5f) {
        return colour_mix(palette.well, palette.accent, 2.0f * t);
    }
    // Each span is stretched to 0..1 before mixing. With a floor of -90, a level of -31.5 gives t
    // = 0.65, halfway from accent to amber.
    if (t < 0.8f) {
        return colour_mix(palette.accent, signal_amber, (t - 0.5f) / 0.3f);
    }
    return colour_mix(signal_amber, white, (t - 0.8f) / 0.2f);
}

void spectrogram_image(const SpectrogramRows& rows, float floor, const Palette& palette,
                       std::vector<std::uint8_t>& rgba) {
    rgba.resize(image_bytes);
    const std::size_t shown = std::min(rows.size(), static_cast<std::size_t>(spectrogram_height));
    colour_rows(rgba.data(), rows, shown, floor, palette);
    const Rgba well = palette.well;
    // Starts right after the coloured rows, so each byte is written and nothing of an earlier
    // picture remains. With a full history it does not run.
    for (std::uint8_t* out = rgba.data() + shown * row_bytes, *end = rgba.data() + rgba.size(); out != end;) {
        *out++ = well.r;
        *out++ = well.g;
        *out++ = well.b;
        *out++ = well.a;
    }
}

void update_spectrogram_image(SpectrogramImage& image, const SpectrogramRows& rows, std::uint64_t rows_pushed,
                              float floor, const Palette& palette) {
    const std::size_t shown = std::min(rows.size(), static_cast<std::size_t>(spectrogram_height));
    // Unsigned, so it wraps when the count went backwards; the test below rules that case out
    // before `pushed` is used.
    const std::uint64_t pushed = rows_pushed - image.rows_pushed;
    const std::array<std::uint8_t, 8> colours = colours_of(palette);
    // Scrolling keeps what the picture showed only when it is the same
    // ring seen again: each new row adds one shown row until the ring is
    // full.
    const bool same = image.rgba.size() == image_bytes && image.floor == floor && image.colours == colours &&
                      rows_pushed >= image.rows_pushed && pushed < static_cast<std::uint64_t>(spectrogram_height) &&
                      shown == std::min(image.rows_shown + static_cast<std::size_t>(pushed),
                                        static_cast<std::size_t>(spectrogram_height));
    if (same) {
        const auto n = static_cast<std::size_t>(pushed);
        // The old picture moves down before the new rows overwrite the top, and its oldest lines
        // drop off the end. The ranges overlap, which `memmove` allows and `memcpy` does not. One
        // new row moves 299 rows by 512 bytes.
        std::memmove(image.rgba.data() + n * row_bytes, image.rgba.data(), image_bytes - n * row_bytes);
        // `n` cannot exceed the ring's size here, because the shown count has been checked to
        // include the new rows.
        colour_rows(image.rgba.data(), rows, n, floor, palette);
    } else {
        spectrogram_image(rows, floor, palette, image.rgba);
    }
    // Describes the pixels just made; the next call compares against these four values, so they
    // must change together with the picture.
    image.rows_pushed = rows_pushed;
    image.rows_shown = shown;
    image.floor = floor;
    image.colours = colours;
}

void paint_spectrogram(Ui& ui, Painter& painter, Rect plot, AnalyzerView& view, const SpectrogramRows& rows,
                       float floor, const Palette& palette) {
    TextureUploader* uploader = ui.texture_uploader();
    // Leaves before the update, so the recorded count stays behind, and the next call with an
    // uploader catches up by scrolling or rebuilding.
    if (uploader == nullptr) {
        return;
    }
    update_spectrogram_image(view.spectrogram_image, rows, view.rows_pushed, floor, palette);
    const std::uint8_t* pixels = view.spectrogram_image.rgba.data();
    ImTextureID id = view.spectrogram_texture.id_with(uploader);
    if (id != nullptr) {
        uploader->replace(id, spectrogram_width, spectrogram_height, pixels);
    } else {
        id = uploader->upload("spectrogram", spectrogram_width, spectrogram_height, pixels,
                              {.linear = true, .repeat = false, .mipmaps = false});
        // The view keeps the texture, so later frames with the same uploader replace its pixels
        // instead of creating another.
        view.spectrogram_texture = OwnedTexture(*uploader, id);
    }
    Mesh image;
    image.texture = id;
    image.vertices = {{plot.min, white}, {{plot.max.x, plot.min.y}, white}, {plot.max, white},
                      {{plot.min.x, plot.max.y}, white}};
    // The first image row, the newest, lies along the top edge of the plot.
    image.uvs = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    image.indices = {0, 1, 2, 0, 2, 3};
    painter.mesh(image);
}

} // namespace orvella::editors
