#pragma once
/** The audio editor's waveform of its clip: the part of the clip inside a
    project span, stretched over a rectangle, drawn by the timeline's
    waveform painter. The canvas is its only caller.  [ui] */

#include <orvella/core/project.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/ui/timeline/draw/waveform.hpp>

#include <cstdint>

namespace orvella::ui {

class Document;

namespace audio_editor {

/** Draws the part of `clip` inside the project span [span_start,
    span_end) stretched over `rect`, without its fades and never outside
    `rect`; nothing when the span misses the clip or the rectangle is under
    half a point wide. `wave` is the timeline's waveform display; its
    samples per pixel are replaced in this copy only. `keep` as for
    `timeline::paint_waveform`.  [ui] */
void paint_waveform(timeline::WaveView wave, editors::Painter& painter, const Document& document,
                    const Project& project, const Clip& clip, std::uint64_t span_start, std::uint64_t span_end,
                    editors::Rect rect, editors::Rgba color, bool dark, bool keep = true);

} // namespace audio_editor
} // namespace orvella::ui
