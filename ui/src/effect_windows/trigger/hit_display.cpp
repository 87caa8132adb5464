/*
 * Draws the last four seconds of a trigger's input and detection levels, with a stem for each hit,
 * and lets a click or drag over the picture set the threshold. The histories in the editor state
 * are only read here: each frame turns their ages and levels into points and paints scale, levels,
 * hits, threshold line and hint in that order. The pointer is handled last, so the line moves to a
 * new threshold on a later frame.
 */
#include "effect_windows/trigger/hit_display.hpp"

#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/effects/dynamics/level_history.hpp"
#include "orvella/editors/paint/graph_painters.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/toolkit/fonts.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace orvella::ui::trigger {
namespace {

using editors::Rect;
using editors::Rgba;
using editors::Vec2;

constexpr float k_inset = 10.0f;
constexpr double k_span_seconds = 4.0;
constexpr float k_floor_db = -60.0f;
// A little under the floor, so silence is drawn just below the baseline at -60 rather than on it.
constexpr float k_lowest_db = -62.0f;
// As a level this is -60 dB, the bottom of the scale.
constexpr float k_quiet = 0.001f;
constexpr double k_flash_seconds = 0.3;

constexpr Rgba k_background = Rgba::rgb(25, 29, 38);
constexpr Rgba k_scale_line{ 14, 14, 15, 15 };
constexpr Rgba k_scale_label{ 71, 72, 74, 77 };
constexpr Rgba k_input_fill{ 17, 17, 17, 18 };
constexpr Rgba k_threshold_line{ 201, 204, 209, 217 };
constexpr Rgba k_threshold_label{ 236, 240, 246, 255 };
constexpr Rgba k_hint{ 106, 108, 111, 115 };
const editors::FontId k_scale_font{ editors::proportional_family, 9.0f };
const editors::FontId k_threshold_font{ editors::proportional_family, 11.0f };
const editors::FontId k_hint_font{ editors::proportional_family, 12.5f };
constexpr editors::Anchor k_right_bottom{ editors::Align::Max, editors::Align::Max };

struct ScaleMark {
    float db;
    const char* text;
};
constexpr ScaleMark k_scale[] = { { -48.0f, "-48" }, { -36.0f, "-36" }, { -24.0f, "-24" }, { -12.0f, "-12" },
                                  { 0.0f, "0" } };

/** The lists rebuilt every frame, kept so their storage is reused. */
struct Scratch {
    std::vector<Vec2> input;
    std::vector<Vec2> detection;
    editors::Mesh mesh;
};

// One instance serves all displays without a lock, so they have to be drawn one after another on
// one thread.
Scratch& scratch() {
    static Scratch instance;
    return instance;
}

// 20 log10(v) as 20 log10(2) dB a doubling: the C library's base-2
// logarithm is the quicker of the two, and this runs twice a history entry
// every frame.
constexpr float k_db_per_doubling = 6.0205999f;

// The inner limit keeps log2 away from 0, where it gives minus infinity. 1.0 gives 0 dB, 0.5 about
// -6, and 0 would be about -120, held at -62.
float level_db(float linear) {
    return std::max(k_db_per_doubling * std::log2(std::max(linear, 0.000001f)), k_lowest_db);
}

} // namespace

void trigger_hit_display(editors::Ui& ui, InsertParamHost& host, const TriggerEditorState& state, Rgba accent) {
    const float width = ui.available_width();
    editors::Response response = ui.allocate({ width, k_hit_display_height }, editors::Sense::ClickAndDrag);
    const Rect rect = response.rect;
    const float inner_left = rect.min.x + k_inset;
    const float inner_right = rect.max.x - k_inset;
    const float inner_top = rect.min.y + k_inset;
    const float inner_bottom = rect.max.y - k_inset;
    const float w = inner_right - inner_left;
    const float h = inner_bottom - inner_top;
    // -60 dB lies on the bottom edge, 0 on the top, -30 halfway.
    const auto y_of_db = [&](float db) { return inner_bottom - (db - k_floor_db) / -k_floor_db * h; };
    const double now = ImGui::GetTime();
    // An age of 0 is at the right edge, 1 second a quarter of the width to its left.
    const auto x_of_age = [&](double age) { return inner_right - static_cast<float>(age / k_span_seconds) * w; };

    editors::Painter painter = ui.painter();
    painter.rect_filled(rect, 8.0f, k_background);
    for (const ScaleMark& mark : k_scale) {
        const float y = y_of_db(mark.db);
        painter.line_segment({ inner_left, y }, { inner_right, y }, { 1.0f, k_scale_line });
        painter.text({ inner_left + 2.0f, y - 1.0f }, editors::left_bottom, mark.text, k_scale_font, k_scale_label);
    }

    Scratch& s = scratch();
    s.input.clear();
    s.detection.clear();
    bool heard = false;
    for (const LevelEntry& e : state.level_history) {
        const double age = now - e.time;
        // Judged before the age test, so an older entry still in the history counts as heard too.
        heard = heard || e.detection > k_quiet || e.input > k_quiet;
        if (age > k_span_seconds)
            continue;
        const float x = x_of_age(age);
        s.input.push_back({ x, y_of_db(level_db(e.input)) });
        s.detection.push_back({ x, y_of_db(level_db(e.detection)) });
    }
    editors::baseline_strip_into(s.mesh, s.input, inner_bottom, k_input_fill, k_input_fill);
    // The same mesh is refilled for the detection strip, so this one has to be painted first.
    if (!s.mesh.indices.empty())
        painter.mesh(s.mesh);
    const Rgba detection_fill = editors::scale_opacity(accent, 0.28f);
    editors::baseline_strip_into(s.mesh, s.detection, inner_bottom, detection_fill, detection_fill);
    if (!s.mesh.indices.empty())
        painter.mesh(s.mesh);
    if (heard && s.detection.size() >= 2)
        painter.path(s.detection, false, editors::transparent, { 1.5f, editors::scale_opacity(accent, 0.9f) });

    const Rgba stem = editors::scale_opacity(accent, 0.75f);
    for (const HitEntry& hit : state.hit_history) {
        const double age = now - hit.time;
        if (age > k_span_seconds)
            continue;
        const float x = x_of_age(age);
        // Velocity 0 still gives a stem a fifth of the height; 0.5 gives 0.6 and 1 the whole.
        const float top = inner_bottom - (0.8f * hit.velocity + 0.2f) * h;
        painter.line_segment({ x, inner_bottom }, { x, top }, { 2.0f, stem });
        // The head shrinks from radius 9 to 4 in a quarter of a second: at 0.1 s fresh is 0.6 and
        // the radius 7.
        const float fresh = 1.0f - std::min(4.0f * static_cast<float>(age), 1.0f);
        painter.circle_filled({ x, top }, 4.0f + 5.0f * fresh, accent);
    }
    if (!state.hit_history.empty()) {
        // The last entry is taken as the newest hit, and the lamp fades over 0.3 s: half strength
        // at 0.15 s.
        const float f = 1.0f - static_cast<float>((now - state.hit_history.back().time) / k_flash_seconds);
        if (f > 0.0f)
            painter.circle_filled({ rect.max.x - 18.0f, rect.min.y + 18.0f }, 7.0f,
                                  editors::scale_opacity(accent, std::min(f, 1.0f)));
    }

    const float threshold = host.get("threshold");
    const float ty = y_of_db(threshold);
    editors::dashed_line(painter, inner_left, inner_right, ty, 6.0f, 4.0f, { 1.5f, k_threshold_line });
    char value[32];
    std::snprintf(value, sizeof value, " %.0f dB", static_cast<double>(threshold));
    painter.text({ inner_right - 30.0f, ty - 3.0f }, k_right_bottom, std::string(editors::tr("Threshold")) + value,
                 k_threshold_font, k_threshold_label);

    if (!heard)
        painter.text({ rect.center().x, inner_bottom - h / 6.0f }, editors::center_center,
                     editors::tr("Play the track: its hits show here, each one found is marked"), k_hint_font,
                     k_hint);
    editors::attach_tooltip(
        response, editors::tr("Drag up or down to set the threshold: hits over the line play the sample"));

    std::optional<float> set{};
    const auto& pointer = ui.input().pointer;
    // Turns y_of_db round: a pointer a quarter of the height above the bottom gives -60 * 0.75 =
    // -45. Beyond the edges the value is held to -60 and 0, and it is rounded to whole decibels. A
    // height of 0 is kept out of the division.
    if ((response.dragged || response.clicked) && pointer && h > 0.0f)
        set = std::round(std::min(0.0f, std::max(k_floor_db, k_floor_db * (1.0f - (inner_bottom - pointer->y) / h))));
    insert_param_knob(host, "threshold", set, response);
}

} // namespace orvella::ui::trigger
