// Fades and crossfades under the pointer: drags of fade handles, shape
// handles and overlaps, the clicks that empty a fade, step its shape or
// remove a crossfade, and the fade picture.
#include "timeline/gestures/fade_gestures.hpp"

#include "orvella/ui/document/document.hpp"
#include "timeline/draw/colors.hpp"
#include "timeline/draw/fade.hpp"
#include "timeline/gestures/edit_functions.hpp"

#include <orvella/core/numeric.hpp>
#include <orvella/editors/text/translation.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvella::ui::fade_gestures {

namespace {

using editors::Rect;
using editors::Vec2;

/** −h, saturated: the most negative offset turns into the largest one. */
std::int64_t negated(std::int64_t h) noexcept {
    // The smallest value has no positive counterpart in 64 bits, so negating it directly would
    // overflow.
    return h == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max() : -h;
}

/** The overlap at the press changed by twice the pointer's travel, at least
    0 and saturated. */
std::uint64_t doubled_travel(std::uint64_t overlap, std::int64_t h) noexcept {
    // Both edges of the overlap move, hence the doubling: an overlap of 400 with h = 100 becomes
    // 600.
    if (h >= 0) {
        const auto travel = static_cast<std::uint64_t>(h);
        return saturating_add(overlap, saturating_add(travel, travel));
    }
    // Adding 1 before the negation and again after it gives the magnitude of even the most
    // negative h without overflow. An overlap of 400 with h = -300 would lose 600 and stops at 0.
    const std::uint64_t travel = static_cast<std::uint64_t>(-(h + 1)) + 1;
    return saturating_sub(overlap, saturating_add(travel, travel));
}

/** A length in milliseconds at the project's rate, without decimals. */
std::string milliseconds(std::uint64_t samples, std::uint32_t sample_rate) {
    // A rate of 0 counts as 1, so the division below stays defined. At 48000 Hz, 24000 samples
    // read "500 ms".
    const double rate = sample_rate == 0 ? 1.0 : static_cast<double>(sample_rate);
    return fmt::format("{:.0f} ms", round_half_away(static_cast<double>(samples) * 1000.0 / rate));
}

std::string shape_text(FadeShape shape) { return std::string(editors::tr(fade_shape_name(shape))); }

// A clip without a fade-out shape of its own borrows the fade-in's, so changing fade_shape changes
// both ends of such a clip.
FadeShape fade_out_shape_of(const Clip& clip) noexcept { return clip.fade_out_shape.value_or(clip.fade_shape); }

/** The shape a handle's height picks: f is the pointer's height above the
    clip's bottom at the press, as a fraction of its height. */
FadeShape shape_at_height(const ClipZone& zone, float y) noexcept {
    // A clip without height leaves the fraction at 0, which picks Slow. For a clip with its top at
    // 100 and a height of 80, a pointer at y = 110 gives (180 - 110) / 80 = 0.875, which is Fast.
    float f = 0.0f;
    if (zone.clip_height > 0.0f)
        f = (zone.clip_top + zone.clip_height - y) / zone.clip_height;
    // NaN is sorted out first, because std::clamp would hand it through unchanged.
    f = std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f);
    return fade_shape_from_level(f);
}

FadeShape next_shape(FadeShape shape) noexcept {
    // The step relies on the five shapes having the values 0 to 4; after 4 it wraps round to 0.
    return static_cast<FadeShape>((static_cast<std::uint8_t>(shape) + 1) % 5);
}

constexpr Vec2 k_picture_size{ 22.0f, 18.0f };

} // namespace

bool on_overlap(GestureKind kind) noexcept {
    return kind == GestureKind::CrossfadeLength || kind == GestureKind::MoveCrossfade;
}

bool on_fade(GestureKind kind) noexcept {
    return kind == GestureKind::FadeIn || kind == GestureKind::FadeOut || kind == GestureKind::FadeShapeDrag;
}

void start_crossfade(TimelineView& view, const Project& document_project, const CrossfadeHit& hit, Vec2 press) {
    TimelineGesture g;
    // CrossfadeHit keeps its kind as a plain number with the same values as GestureKind. The cast
    // needs an actual hit, which the caller tests before it starts the drag.
    g.kind = static_cast<GestureKind>(hit.kind);
    g.origin = document_project;
    g.crossfade = hit;
    g.press = press;
    view.gesture.reset(); // an older record goes before the new copy is taken
    view.gesture = std::move(g);
    view.gesture_active = true;
}

// Each frame begins again from the project at the press, so h is the whole travel since then and
// not the step since the last frame. Nothing adds up between frames, and bringing the pointer back
// brings the old overlap back.
Project crossfade_frame(const TimelineGesture& g, std::int64_t h) {
    Project work = g.origin;
    const CrossfadeHit& hit = g.crossfade;
    if (g.kind == GestureKind::CrossfadeLength)
        // The hit is a junction of neighbours: the crossfade is not refused.
        (void)work.crossfade(hit.left, hit.right, doubled_travel(hit.value, h));
    else
        work.move_crossfade(hit.left, hit.right, h);
    return work;
}

void fade_frame(Project& work, const TimelineGesture& g, const std::vector<std::uint64_t>& edited, std::int64_t h,
                float dy) {
    // One shape is worked out from the zone that was pressed and given to every edited clip,
    // whatever the heights of the others.
    const FadeShape shape = shape_at_height(g.zone, g.press.y + dy);
    for (const std::uint64_t id : edited) {
        // Lengths and fades are read from the press state while the result goes into `work`. A
        // clip missing from either project is passed over.
        const Clip* at_press = g.origin.clip(id);
        if (at_press == nullptr || work.clip(id) == nullptr)
            continue;
        Clip& clip = *work.clip_mut(id);
        const std::uint64_t length = at_press->length;
        switch (g.kind) {
        case GestureKind::FadeIn:
            // The fade being dragged has priority and pushes the other one back. In a clip of 1000
            // with fades of 200 and 500, h = 400 gives a fade-in of 600 and cuts the fade-out to
            // 400. Since the fade-out comes from its press value, it grows back when the pointer
            // returns.
            clip.fade_in = std::min(saturating_offset(at_press->fade_in, h), length);
            clip.fade_out = std::min(at_press->fade_out, length - clip.fade_in);
            break;
        case GestureKind::FadeOut:
            // Here the fade-in stays put and the fade-out takes at most what it leaves. The travel
            // is negated because dragging left lengthens a fade-out: with a fade-in of 200 in a
            // clip of 1000, a fade-out of 100 dragged by -900 asks for 1000 and gets 800.
            clip.fade_in = std::min(at_press->fade_in, length);
            clip.fade_out = std::min(saturating_offset(at_press->fade_out, negated(h)), length - clip.fade_in);
            break;
        case GestureKind::FadeShapeDrag:
            // A flag of 1 marks the fade-in's shape handle; any other value means the fade-out's.
            if (g.zone.flag == 1)
                clip.fade_shape = shape;
            else
                clip.fade_out_shape = shape;
            break;
        default: break;
        }
    }
}

std::string status(const TimelineGesture& g, const Project& preview) {
    using editors::fill_placeholders;
    using editors::tr;
    if (g.kind == GestureKind::CrossfadeLength) {
        const Clip* left = preview.clip(g.crossfade.left);
        const Clip* right = preview.clip(g.crossfade.right);
        if (left == nullptr || right == nullptr)
            return {};
        // The overlap is measured on the preview, so the label shows the length the crossfade
        // really got and not the one the pointer asked for. Clips that no longer overlap read as
        // 0.
        const std::uint64_t overlap = saturating_sub(left->end(), right->start);
        return fill_placeholders(tr("Crossfade {length}"), { { "length", milliseconds(overlap, preview.sample_rate) } });
    }
    // An overlap drag is started without an anchor, which is how MoveCrossfade ends up with an
    // empty label.
    const Clip* clip = g.anchor ? preview.clip(*g.anchor) : nullptr;
    if (clip == nullptr)
        return {};
    switch (g.kind) {
    case GestureKind::FadeIn:
        return fill_placeholders(tr("Fade in {length}, {shape}"),
                                 { { "length", milliseconds(clip->fade_in, preview.sample_rate) },
                                   { "shape", shape_text(clip->fade_shape) } });
    case GestureKind::FadeOut:
        return fill_placeholders(tr("Fade out {length}, {shape}"),
                                 { { "length", milliseconds(clip->fade_out, preview.sample_rate) },
                                   { "shape", shape_text(fade_out_shape_of(*clip)) } });
    case GestureKind::FadeShapeDrag:
        return shape_text(g.zone.flag == 1 ? clip->fade_shape : fade_out_shape_of(*clip));
    default: return {};
    }
}

bool click(TimelineView& view, Document& document, const Project& displayed, const ViewMapping& mapping, Rect canvas,
           TimelineTool tool, GestureKeys keys, bool double_click, Vec2 pointer) {
    const std::optional<HoveredClip> hovered = clip_at(view, displayed, canvas, pointer);
    // The overlap is tested first, and a hit on its top ends the function before any fade handle
    // is considered.
    const CrossfadeHit overlap = crossfade_hit(hovered, tool, displayed, mapping, pointer);
    if (overlap.kind == static_cast<std::uint8_t>(GestureKind::CrossfadeLength)) {
        // An Alt click here changes nothing, yet the click still counts as used and goes no
        // further.
        if (double_click && !keys.alt)
            document.history.edit(std::string(editors::tr("Crossfade")), std::nullopt,
                                  [&](Project& project) { (void)project.crossfade(overlap.left, overlap.right, 0); });
        return true;
    }
    const ClipZone zone = clip_hit_zone(hovered, displayed, mapping.samples_per_pixel, keys, pointer);
    bool fade_in = false;
    switch (static_cast<GestureKind>(zone.kind)) {
    case GestureKind::FadeIn: fade_in = true; break;
    case GestureKind::FadeOut: break;
    case GestureKind::FadeShapeDrag: fade_in = zone.flag == 1; break;
    default: return false;
    }
    std::vector<std::uint64_t> ids{ zone.clip };
    // A click on a selected clip acts on the whole selection; on an unselected clip it acts on
    // that clip alone.
    const auto& selected = view.selected_clips;
    if (std::find(selected.begin(), selected.end(), zone.clip) != selected.end())
        ids = selected;
    // Alt steps the shape even when the click also completes a double click,
    // so that quick Alt clicks never empty the fade.
    const bool step_shape = keys.alt;
    // All clips are changed within a single history edit, and ids that the project no longer holds
    // are skipped.
    document.history.edit(std::string(editors::tr("Fade")), std::nullopt, [&](Project& project) {
        for (const std::uint64_t id : ids) {
            if (project.clip(id) == nullptr)
                continue;
            Clip& clip = *project.clip_mut(id);
            if (step_shape) {
                // Stepping a fade-out starts from the shape it shows, borrowed or not, and stores
                // the result as the clip's own. From then on it no longer follows the fade-in's
                // shape.
                if (fade_in)
                    clip.fade_shape = next_shape(clip.fade_shape);
                else
                    clip.fade_out_shape = next_shape(fade_out_shape_of(clip));
            } else if (fade_in) {
                clip.fade_in = 0;
            } else {
                clip.fade_out = 0;
            }
        }
    });
    return true;
}

void picture(editors::Ui& ui, const TimelineView& view, const Project& displayed, const GestureFrame& frame,
             const ViewMapping& mapping, GestureKeys keys) {
    const std::optional<Vec2> pointer = ui.input().pointer;
    if (!pointer)
        return;
    std::optional<std::uint64_t> clip_id;
    bool fade_in = false;
    // During a drag the gesture decides what is shown, without a hit test, so the picture stays
    // with the pointer even when it leaves the handle or the canvas.
    if (view.gesture) {
        const TimelineGesture& g = *view.gesture;
        if ((g.kind != GestureKind::FadeIn && g.kind != GestureKind::FadeOut) || !g.anchor)
            return;
        clip_id = g.anchor;
        fade_in = g.kind == GestureKind::FadeIn;
    } else {
        // An edge of the time range takes the press before a fade handle does, so the picture must
        // not announce a fade there.
        if (!frame.canvas.contains(*pointer) ||
            range_edge_anchor(view, displayed, frame.canvas, mapping, *pointer).has_value())
            return;
        const ClipZone zone = clip_hit_zone(frame.hovered, displayed, mapping.samples_per_pixel, keys, *pointer);
        if (zone.kind != static_cast<std::uint8_t>(GestureKind::FadeIn) &&
            zone.kind != static_cast<std::uint8_t>(GestureKind::FadeOut))
            return;
        clip_id = zone.clip;
        fade_in = zone.kind == static_cast<std::uint8_t>(GestureKind::FadeIn);
    }
    // The preview comes first, so that the picture follows the drag in progress.
    const Project& project = view.preview_project ? *view.preview_project : displayed;
    const Clip* clip = project.clip(*clip_id);
    if (clip == nullptr)
        return;

    // The pointer is hidden only after the last early return; otherwise it could vanish with no
    // picture in its place.
    ui.set_cursor(editors::CursorIcon::None);
    const editors::Palette palette = editors::ui_palette(ui);
    const Vec2 half{ k_picture_size.x / 2.0f, k_picture_size.y / 2.0f };
    const Rect box{ { pointer->x - half.x, pointer->y - half.y }, { pointer->x + half.x, pointer->y + half.y } };
    editors::Painter painter = ui.painter();
    painter.rect_filled(box, 3.0f, timeline::scaled(palette.widget_fill, 0.92f));
    painter.rect_stroke(box, 3.0f, { 1.0f, timeline::scaled(palette.text, 0.7f) });
    // The margins leave 14 by 12 of the 22 by 18 box. The size is fixed, so the picture tells the
    // shape and direction of the fade but not its length.
    const Rect inside{ { box.min.x + 4.0f, box.min.y + 3.0f }, { box.max.x - 4.0f, box.max.y - 3.0f } };
    timeline::paint_fade(painter, inside, fade_in ? clip->fade_shape : fade_out_shape_of(*clip), fade_in,
                         palette.text);
}

} // namespace orvella::ui::fade_gestures
