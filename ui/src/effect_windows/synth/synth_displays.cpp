/*
 * Draws the filter and envelope rows, each a heading and a picture computed from the host's
 * current values. `live_cutoff` and `live_envelope` turn the editor state into what the sounding
 * voice adds: a moved cutoff and a dot on the envelope. The filter picture only shows, while the
 * envelope's three handles write their parameters back as they are dragged. Each picture is
 * painted back to front, so background, curve, dot and handles must keep that order.
 */
#include "orvella/ui/effect_windows/synth_controls.hpp"

#include "orvella/editors/controls/choices.hpp"
#include "orvella/editors/controls/knob.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

namespace orvella::ui {
namespace {

using editors::Rect;
using editors::Rgba;
using editors::Vec2;

constexpr float k_picture_height = 40.0f;
// 80 steps and a closing point; the 80 in the filter loop belongs to it.
constexpr std::size_t k_curve_points = 81;
constexpr Rgba k_cutoff_dot = Rgba::rgb(232, 200, 64);

/** The picture's area over the width left on the line, under an id of
    its own. It senses nothing, so the handles over it take the pointer. */
struct PictureArea {
    Rect rect;
    ImGuiID id = 0;
};
PictureArea picture_area(editors::Ui& ui, std::string_view name) {
    const Vec2 size{std::max(ui.available_width(), 1.0f), k_picture_height};
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(size.x, size.y));
    return {Rect::from_min_size({at.x, at.y}, size), ui.make_id(name)};
}

/** The picture's point of a level in dB: 0 dB 6 points above the middle,
    +24 dB at 0.4 of the height above that, limited to +24 and -38.4 dB. */
Vec2 curve_point(const Rect& area, float hz, float cutoff, std::uint64_t type, float g, float k) {
    // The floor of 1e-6 in the next step keeps the logarithm finite when the response is 0.
    const float m = editors::filter_response(hz, cutoff, type, g, k);
    const float level = 20.0f * std::log10(std::max(m, 1e-6f));
    // Three decades across the width: 20 Hz at the left edge, 200 Hz at a third, 20000 Hz at the
    // right edge.
    const float x = area.min.x + std::log10(hz / 20.0f) / 3.0f * area.width();
    // In a picture 40 high starting at y = 0, 0 dB lies at 14, -12 dB at 22 and everything from
    // -38.4 dB down at 39.6.
    const float y = (area.min.y + area.max.y) / 2.0f - 6.0f -
                    0.4f * area.height() * std::clamp(level / 24.0f, -1.6f, 1.0f);
    return {x, y};
}

/** A time parameter's place on its quarter of the picture (0.5 when the
    synthesizer has no such parameter). */
float time_position(const InsertParamHost& host, std::string_view id) {
    const dsp::ParamSpec* spec = editors::find_param(host, id);
    return spec != nullptr ? editors::param_to_normalized(*spec, host.get(id)) : 0.5f;
}

// A draggable corner of the envelope. `across` is the time parameter it sets and `span_start` the
// x at which that parameter is at its lowest; a quarter of the picture further right it is at its
// highest.
struct Handle {
    Vec2 at;
    std::string_view across;
    float span_start = 0.0f;
    bool sustain = false;  // also moves "sustain" up and down
};

} // namespace

LiveCutoff live_cutoff(const editors::SynthEditorState& state) noexcept {
    if (!state.voice_value)
        return {};
    return {true, *state.voice_value};
}

LiveEnvelope live_envelope(const editors::SynthEditorState& state) noexcept {
    if (!state.envelope_view)
        return {};
    // Every stage past the sustain draws as the release.
    const auto stage = static_cast<std::uint32_t>(std::min<std::uint64_t>(state.envelope_view->second, 4));
    return {true, state.envelope_view->first, stage};
}

PictureColours synth_picture_colours(bool dark) {
    const std::optional<editors::Palette> stored = editors::matching_theme_palette(dark);
    // A stored theme that matches the mode goes first; the built-in palette of that mode stands in
    // when there is none.
    const editors::Palette& palette = stored ? *stored : dark ? editors::dark_palette() : editors::light_palette();
    const Rgba background = dark ? palette.well : editors::mix(palette.well, editors::white, 0.82f);
    return {background, palette.accent};
}

void synth_filter_row(editors::Ui& ui, Rgba heading, InsertParamHost& host, LiveCutoff live) {
    small_text_job(ui, editors::tr("Filter"), heading);
    ImGui::SameLine();
    editors::choice_param(ui, host, "filter_type");
    ImGui::SameLine();
    const Rect area = picture_area(ui, "filter-picture").rect;
    const PictureColours colours = synth_picture_colours(ui.dark_mode());
    editors::Painter painter = ui.painter();
    painter.rect_filled(area, 6.0f, colours.background);

    const std::uint64_t type = editors::stored_choice(host.get("filter_type"));
    // A live value of 0 or below falls back to the parameter, because the dot's place takes the
    // logarithm of the cutoff.
    const float cutoff = live.present && live.hz > 0.0f ? live.hz : host.get("cutoff");
    const float k = host.get("resonance") / 95.0f;
    // More resonance gives a smaller `g`: 2 at resonance 0, 1.05 at 47.5 and 0.1 at 95, which is
    // also the least it can be.
    const float g = 2.0f * std::max(1.0f - 0.95f * k, 0.05f);
    std::array<Vec2, k_curve_points> points;
    for (std::size_t i = 0; i + 1 < k_curve_points; ++i) {
        // Equal ratios give equal steps in x, as `curve_point` is logarithmic; the middle point, i
        // = 40, is about 632 Hz.
        const float hz = 20.0f * std::pow(1000.0f, static_cast<float>(i) / 80.0f);
        points[i] = curve_point(area, hz, cutoff, type, g, k);
    }
    // The exact end frequency, free of the rounding of `pow`, so the curve meets the right edge.
    points.back() = curve_point(area, 20000.0f, cutoff, type, g, k);
    painter.path(points, false, editors::transparent, {1.6f, colours.curve});
    // Evaluated at the cutoff itself, so the dot rides on the curve.
    painter.circle_filled(curve_point(area, cutoff, cutoff, type, g, k), 3.0f, k_cutoff_dot);
}

void synth_envelope_row(editors::Ui& ui, Rgba heading, InsertParamHost& host, LiveEnvelope live) {
    small_text_job(ui, editors::tr("Envelope"), heading);
    ImGui::SameLine();
    const PictureArea picture = picture_area(ui, "envelope-picture");
    const Rect area = picture.rect;
    const PictureColours colours = synth_picture_colours(ui.dark_mode());
    editors::Painter painter = ui.painter();
    painter.rect_filled(area, 8.0f, colours.background);

    const float x0 = area.min.x + 10.0f;
    // Attack, decay and release fill at most a quarter each and the sustain always one, so the
    // longest envelope just fits. With a quarter of 100, attack 0.5, decay 0.25 and release 1 put
    // the corners at 50, 75, 175 and 275 from `x0`.
    const float quarter = (area.width() - 20.0f) / 4.0f;
    const float yb = area.max.y - 6.0f;
    const float yt = area.min.y + 6.0f;
    const float h = yb - yt;
    const float s = host.get("sustain") / 100.0f;
    const Vec2 p0{x0, yb};
    const Vec2 p1{x0 + time_position(host, "attack") * quarter, yt};
    const Vec2 p2{p1.x + time_position(host, "decay") * quarter, yb - s * h};
    const Vec2 p3{p2.x + quarter, p2.y};
    const Vec2 p4{p3.x + time_position(host, "release") * quarter, yb};
    const std::array<Vec2, 5> corners{p0, p1, p2, p3, p4};
    // Closed for the fill, then open for the line, so that the base is not stroked.
    painter.path(corners, true, editors::scale_opacity(colours.curve, 0.12f), {});
    painter.path(corners, false, editors::transparent, {2.0f, colours.curve});

    if (live.present) {
        const float e = live.level;
        Vec2 dot;
        // Only level and stage are known, not the time spent, so the dot's place along a segment
        // is worked out from the level.
        switch (live.stage) {
        case 1: dot = {x0 + (p1.x - x0) * e, yb - e * h}; break;
        case 2: {
            // The share of the fall from 1 to the sustain level already done: sustain 0.6 and
            // level 0.8 give 0.5. The 0.001 avoids dividing by zero at full sustain.
            const float u = std::clamp((1.0f - e) / std::max(1.0f - s, 0.001f), 0.0f, 1.0f);
            dot = {p1.x + (p2.x - p1.x) * u, p1.y + (p2.y - p1.y) * u};
            break;
        }
        case 3: dot = {(p2.x + p3.x) / 2.0f, p2.y}; break;
        default: {
            // The same for the fall from sustain to 0: sustain 0.6 and level 0.3 give 0.5. A
            // release that begins above the sustain level is held at the segment's start until it
            // has dropped to it.
            const float u = std::clamp(1.0f - e / std::max(s, 0.001f), 0.0f, 1.0f);
            dot = {p3.x + (p4.x - p3.x) * u, p2.y + (yb - p2.y) * u};
            break;
        }
        }
        painter.circle_filled(dot, 9.0f, Rgba::white_alpha(31));
        painter.circle_filled(dot, 4.5f, editors::white);
    }

    // Each span starts at the corner before it, so dragging attack carries the later corners along
    // from the next frame.
    const std::array<Handle, 3> handles{
        Handle{p1, "attack", x0, false},
        Handle{p2, "decay", p1.x, true},
        Handle{p4, "release", p3.x, false},
    };
    // Under the area's id; taken through the window so that the toolkit
    // keeps a dragged handle's id alive.
    ImGui::PushID(static_cast<int>(picture.id));
    const std::optional<Vec2> pointer = ui.input().pointer;
    for (const Handle& handle : handles) {
        const ImGuiID id = ui.make_id("envelope " + std::string(handle.across));
        // The 16 point box is larger than the drawn dot, which makes it easier to grab.
        const Rect box = Rect::from_min_size({handle.at.x - 8.0f, handle.at.y - 8.0f}, {16.0f, 16.0f});
        const editors::Response r = ui.interact(box, id, editors::Sense::ClickAndDrag);
        painter.circle_filled(handle.at, r.hovered || r.dragged ? 5.5f : 4.0f, colours.curve);
        if (r.hovered)
            ui.set_cursor(editors::CursorIcon::Grab);

        // Every frame, so that the drag's end closes its undo step.
        const bool moving = r.dragged && pointer.has_value();
        std::optional<float> across;
        std::optional<float> sustain;
        if (moving) {
            // Follows the pointer's place, not its movement: with a quarter of 100, a pointer 50
            // right of `span_start` gives 0.5, and beyond either end the value stays at its limit.
            const float p = std::clamp((pointer->x - handle.span_start) / quarter, 0.0f, 1.0f);
            if (const dsp::ParamSpec* spec = editors::find_param(host, handle.across))
                across = editors::param_from_normalized(*spec, p);
            // Worked out for every handle but written only for the one with `sustain` set. With
            // `h` at 28, a pointer 7 above the base gives 25 %.
            sustain = std::clamp((yb - pointer->y) / h * 100.0f, 0.0f, 100.0f);
        }
        // `across` stays empty without a drag or for an unknown parameter; the call then passes on
        // only the response.
        set_insert_param(host, handle.across, across, r);
        if (handle.sustain)
            set_insert_param(host, "sustain", sustain, r);
    }
    ImGui::PopID();
}

} // namespace orvella::ui
