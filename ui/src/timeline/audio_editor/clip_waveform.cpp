// The audio editor's waveform of a span of its clip, stretched to a rectangle.

#include "timeline/audio_editor/clip_waveform.hpp"

#include "timeline/draw/clip.hpp"

#include <orvella/editors/toolkit/painter.hpp>

#include <algorithm>
#include <cmath>

namespace orvella::ui {

namespace {

/** `own` where it is a number, else `fallback`. */
float edge_or(float own, float fallback) noexcept { return std::isnan(own) ? fallback : own; }

} // namespace

namespace audio_editor {

void paint_waveform(timeline::WaveView wave, editors::Painter& painter, const Document& document,
                    const Project& project, const Clip& clip, std::uint64_t span_start, std::uint64_t span_end,
                    editors::Rect rect, editors::Rgba color, bool dark, bool keep) {
    const std::uint64_t start = std::max(span_start, clip.start);
    const std::uint64_t end = std::min(span_end, clip.end());
    if (start >= end || !(rect.width() >= 0.5f))
        return;
    Clip cut = clip;
    cut.start = start;
    cut.offset = clip.offset + (start - clip.start);
    cut.length = end - start;
    // The editor shows the audio itself; the fades are the timeline's to draw.
    cut.fade_in = 0;
    cut.fade_out = 0;
    wave.samples_per_pixel = static_cast<double>(end - start) / static_cast<double>(rect.width());
    const editors::Rect own = painter.clip_rect();
    const editors::Rect inside{ { std::max(edge_or(own.min.x, rect.min.x), rect.min.x),
                                  std::max(edge_or(own.min.y, rect.min.y), rect.min.y) },
                                { std::min(edge_or(own.max.x, rect.max.x), rect.max.x),
                                  std::min(edge_or(own.max.y, rect.max.y), rect.max.y) } };
    editors::Painter clipped = painter.with_clip_rect(inside);
    timeline::paint_waveform(wave, clipped, rect, document, project, cut, color, dark, keep);
}

} // namespace audio_editor

} // namespace orvella::ui
