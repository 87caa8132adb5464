// One frame of the analyzer's spectrogram view with the ring full (300
// rows): the newest row pushed into the ring, the 128 × 300 image brought
// up to date and handed to the texture, against a plain copy of the same
// 153,600 bytes into the texture. The texture is a byte buffer the
// uploader copies into, so the difference is the work on the image. Read
// frame ÷ copy; the goal is at most 3. The image built whole, as when the
// range or the theme changes, is timed too.
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include "effects/analysis/spectrogram.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace orvella::editors;

// Keeps one texture's pixels in memory, as a driver's copy would.
class CopyingUploader final : public TextureUploader {
public:
    ImTextureID upload(std::string_view, int width, int height, const std::uint8_t* rgba, TextureOptions) override {
        replace(nullptr, width, height, rgba);
        return reinterpret_cast<ImTextureID>(std::uintptr_t{1});
    }
    void replace(ImTextureID, int width, int height, const std::uint8_t* rgba) override {
        texture_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
        std::memcpy(texture_.data(), rgba, texture_.size());
        benchmark::DoNotOptimize(texture_.data());
        benchmark::ClobberMemory();
    }
    void release(ImTextureID) override {}

private:
    std::vector<std::uint8_t> texture_;
};

SpectrogramRows full_ring() {
    SpectrogramRows rows(spectrogram_height);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t b = 0; b < 128; ++b) {
            rows[r][b] = -60.0f + 40.0f * std::sin(0.05f * static_cast<float>(b) + 0.1f * static_cast<float>(r));
        }
    }
    return rows;
}

void BM_SpectrogramFrame(benchmark::State& state) {
    SpectrogramRows rows = full_ring();
    const Palette pal = dark_palette();
    CopyingUploader uploader;
    SpectrogramImage image;
    std::uint64_t pushed = rows.size();
    update_spectrogram_image(image, rows, pushed, -90.0f, pal);
    for (auto _ : state) {
        std::array<float, 128> newest = rows.front();
        rows.pop_front();
        rows.push_back(newest);
        ++pushed;
        update_spectrogram_image(image, rows, pushed, -90.0f, pal);
        uploader.replace(nullptr, spectrogram_width, spectrogram_height, image.rgba.data());
    }
}
BENCHMARK(BM_SpectrogramFrame);

void BM_SpectrogramBuiltWhole(benchmark::State& state) {
    const SpectrogramRows rows = full_ring();
    const Palette pal = dark_palette();
    CopyingUploader uploader;
    std::vector<std::uint8_t> image;
    for (auto _ : state) {
        spectrogram_image(rows, -90.0f, pal, image);
        uploader.replace(nullptr, spectrogram_width, spectrogram_height, image.data());
    }
}
BENCHMARK(BM_SpectrogramBuiltWhole);

void BM_PlainTextureCopy(benchmark::State& state) {
    const SpectrogramRows rows = full_ring();
    CopyingUploader uploader;
    std::vector<std::uint8_t> image;
    spectrogram_image(rows, -90.0f, dark_palette(), image);
    for (auto _ : state) {
        uploader.replace(nullptr, spectrogram_width, spectrogram_height, image.data());
    }
}
BENCHMARK(BM_PlainTextureCopy);

} // namespace
