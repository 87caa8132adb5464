#pragma once
/** Small painters that the clip drawing, the timeline's gestures and its
    menus share: a fade's curve with its tinted sounding area, the grab
    handles drawn on a clip (clip gain and the middle of each fade), and the
    notes of a MIDI clip inside the clip. They only paint; the project is
    never changed.

    Fade gains come from the engine's own curves (engine::fade_gain), so a
    drawn fade is exactly the one heard. Colours are premultiplied RGBA8.

    Threads: [ui], while a frame is drawn. */

#include <orvella/core/project.hpp>
#include <orvella/editors/toolkit/painter.hpp>

#include <span>

namespace orvella::ui::timeline {

/** The gain of a fade of `shape` at the normalised position t of a fade-in
    (clamped to 0..1; a NaN counts as 0). A fade-out at t is fade_curve(shape,
    1 − t).  [any] */
float fade_curve(FadeShape shape, float t) noexcept;

/** The fade curve over `rect`, the rectangle the fade covers: 25 points from
    left to right at y = bottom − g × height (g of the shape at t = i / 24 for
    a fade-in, 1 − i / 24 for a fade-out), the area under the curve tinted in
    `color` at 18 %, the curve itself 1.6 px wide in `color`. A fade-in ends
    at the top right corner, a fade-out at the bottom right.

    Used by the fade gestures while a fade is dragged and by the fade shape
    menu for each shape's picture; any caller may use it.  [ui] */
void paint_fade(editors::Painter& painter, editors::Rect rect, FadeShape shape, bool fade_in, editors::Rgba color);

/** A clip's grab handles: the 16 × 5 px gain bar at the top centre (clips at
    least 48 px wide that are not MIDI) and a 3.5 px dot halfway along each
    fade on its curve (clips at least 30 px high, fades at least 16 px wide on
    screen). White when `highlighted`, else white at alpha 170; each outlined
    1 px in black at alpha 140.  [ui] */
void paint_clip_handles(editors::Painter& painter, editors::Rect clip_rect, const Clip& clip, bool highlighted,
                        double samples_per_pixel);

/** The notes of a MIDI clip that overlap its content [content_start,
    content_start + content_length) (samples of the clip's content), clipped
    to `rect`: x from the rectangle's left edge, one row per key between the
    lowest and highest key shown but at least 12 rows, the lowest key on the
    bottom row; each note at least 1.5 px wide and high.  [ui] */
void paint_clip_notes(editors::Painter& painter, editors::Rect rect, std::span<const Note> notes,
                      std::uint64_t content_start, std::uint64_t content_length, double samples_per_pixel,
                      editors::Rgba color);

} // namespace orvella::ui::timeline
