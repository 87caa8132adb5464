#include "orvella/ui/timeline/draw/waveform.hpp"

#include "orvella/ui/timeline/draw/colors.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::ui::timeline {

WaveLanes waveform_lanes(float height, std::size_t channels, bool merged) noexcept {
    const std::size_t ch = std::max<std::size_t>(channels, 1);
    const std::size_t count = (merged || height / static_cast<float>(ch) < 24.0f) ? 1 : ch;
    return {count, height / static_cast<float>(count)};
}

float fit_gain(const media::Peaks& peaks, double source_start, double source_length, float zoom) noexcept {
    if (peaks.levels.empty()) {
        return zoom;
    }
    const media::PeakLevel* level = &peaks.levels.front();
    for (const media::PeakLevel& l : peaks.levels) {
        if (static_cast<double>(l.block) <= source_length) {
            level = &l;
        }
    }
    const double block = std::max<double>(level->block, 1.0);
    const auto first = static_cast<std::size_t>(std::floor(std::max(source_start, 0.0) / block));
    const auto last = std::max(static_cast<std::size_t>(std::ceil((source_start + std::max(source_length, 1.0)) / block)),
                               first + 1);
    float m = 0.0f;
    for (const auto& entries : level->channels) {
        for (std::size_t j = first; j < last && j < entries.size(); ++j) {
            if (entries[j].max >= entries[j].min) {
                m = std::max({m, std::abs(entries[j].min), std::abs(entries[j].max)});
            }
        }
    }
    return m > 0.0001f ? std::min(zoom * 0.95f / m, 64.0f) : zoom;
}

namespace {

float curve(FadeShape shape, float s) noexcept {
    switch (shape) {
    case FadeShape::EqualPower: return std::sin(s * std::numbers::pi_v<float> / 2.0f);
    case FadeShape::Linear: return s;
    case FadeShape::Fast: return 1.0f - (1.0f - s) * (1.0f - s) * (1.0f - s);
    case FadeShape::Slow: return s * s * s;
    case FadeShape::SCurve: return s * s * (3.0f - 2.0f * s);
    }
    return s;
}

} // namespace

float clip_envelope(const Clip& clip, double pos) noexcept {
    float e = std::pow(10.0f, clip.gain_db / 20.0f);
    const auto fade_in = static_cast<double>(clip.fade_in);
    const auto fade_out = static_cast<double>(clip.fade_out);
    if (pos < fade_in) {
        e *= curve(clip.fade_shape, static_cast<float>(std::min(std::max(pos, 0.0) / fade_in, 1.0)));
    }
    const double remaining = std::max(static_cast<double>(clip.length) - pos, 0.0);
    if (remaining < fade_out) {
        e *= curve(clip.fade_out_shape.value_or(clip.fade_shape), static_cast<float>(std::min(remaining / fade_out, 1.0)));
    }
    return e;
}

float log_amplitude(float v) noexcept {
    if (std::abs(v) < 1e-6f) {
        return 0.0f;
    }
    const float mag = std::clamp(1.0f + 20.0f * std::log10(std::abs(v)) / 48.0f, 0.0f, 1.0f);
    return v < 0.0f ? -mag : mag;
}

editors::Rgba spectral_color(std::uint8_t low, std::uint8_t mid, std::uint8_t high) noexcept {
    const float sum = static_cast<float>(low) + static_cast<float>(mid) + static_cast<float>(high);
    const float l = static_cast<float>(low) / sum;
    const float m = static_cast<float>(mid) / sum;
    const float h = static_cast<float>(high) / sum;
    const auto channel = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f)); };
    return {channel(72 * l + 112 * m + 255 * h), channel(92 * l + 214 * m + 168 * h),
            channel(238 * l + 118 * m + 84 * h), 255};
}

ColumnColors column_colors(editors::Rgba base, bool dark, float extent) noexcept {
    ColumnColors c = dark ? ColumnColors{scaled(base, 0.55f), toward_white(base, 0.3f),
                                         scaled(toward_white(base, 0.25f), 0.45f)}
                          : ColumnColors{scaled(base, 0.85f), toward_black(base, 0.25f),
                                         scaled(toward_black(base, 0.4f), 0.45f)};
    if (extent < 1.0f) {
        c.edge = scaled(c.edge, 0.35f);
        c.centre = c.edge;
        c.rms = editors::transparent;
    }
    return c;
}

} // namespace orvella::ui::timeline
