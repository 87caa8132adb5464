#include "effects/analysis/spectrogram.hpp"

#include "effects/kit/section_kit.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace orvella::editors {
namespace {

std::uint8_t channel_mix(std::uint8_t a, std::uint8_t b, float u) noexcept {
    const float v = std::round(static_cast<float>(a) * (1.0f - u) + static_cast<float>(b) * u);
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

Rgba colour_mix(Rgba a, Rgba b, float u) noexcept {
    return {channel_mix(a.r, b.r, u), channel_mix(a.g, b.g, u), channel_mix(a.b, b.b, u), channel_mix(a.a, b.a, u)};
}

} // namespace

Rgba spectrogram_colour(float v, float floor, const Palette& palette) noexcept {
    float t = std::clamp(1.0f - v / floor, 0.0f, 1.0f);
    if (std::isnan(t)) {
        t = 0.0f;
    }
    if (t < 0.5f) {
        return colour_mix(palette.well, palette.accent, 2.0f * t);
    }
    if (t < 0.8f) {
        return colour_mix(palette.accent, signal_amber, (t - 0.5f) / 0.3f);
    }
    return colour_mix(signal_amber, white, (t - 0.8f) / 0.2f);
}

void spectrogram_image(const SpectrogramRows& rows, float floor, const Palette& palette,
                       std::vector<std::uint8_t>& rgba) {
    constexpr std::size_t row_bytes = spectrogram_width * 4;
    rgba.resize(row_bytes * spectrogram_height);
    const Rgba well = palette.well;
    const std::size_t shown = std::min(rows.size(), static_cast<std::size_t>(spectrogram_height));
    std::uint8_t* out = rgba.data();
    for (std::size_t y = 0; y < shown; ++y) {
        const std::array<float, 128>& row = rows[rows.size() - 1 - y];
        for (const float v : row) {
            const Rgba c = spectrogram_colour(v, floor, palette);
            *out++ = c.r;
            *out++ = c.g;
            *out++ = c.b;
            *out++ = c.a;
        }
    }
    for (std::uint8_t* end = rgba.data() + rgba.size(); out != end;) {
        *out++ = well.r;
        *out++ = well.g;
        *out++ = well.b;
        *out++ = well.a;
    }
}

void paint_spectrogram(Ui& ui, Painter& painter, Rect plot, AnalyzerView& view, const SpectrogramRows& rows,
                       float floor, const Palette& palette) {
    TextureUploader* uploader = ui.texture_uploader();
    if (uploader == nullptr) {
        return;
    }
    spectrogram_image(rows, floor, palette, view.spectrogram_image);
    const std::uint8_t* pixels = view.spectrogram_image.data();
    ImTextureID id = view.spectrogram_texture.id_with(uploader);
    if (id != nullptr) {
        uploader->replace(id, spectrogram_width, spectrogram_height, pixels);
    } else {
        id = uploader->upload("spectrogram", spectrogram_width, spectrogram_height, pixels,
                              {.linear = true, .repeat = false, .mipmaps = false});
        view.spectrogram_texture = OwnedTexture(*uploader, id);
    }
    Mesh image;
    image.texture = id;
    image.vertices = {{plot.min, white}, {{plot.max.x, plot.min.y}, white}, {plot.max, white},
                      {{plot.min.x, plot.max.y}, white}};
    image.uvs = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    image.indices = {0, 1, 2, 0, 2, 3};
    painter.mesh(image);
}

} // namespace orvella::editors
