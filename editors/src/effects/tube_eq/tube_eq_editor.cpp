/*
 * Draws an equaliser's frequency response and, below it, a plate with the controls that shape it.
 * tube_eq_editor runs the two parts in that order, and both read the parameters afresh each frame.
 * Because the card is painted before the plate's controls are sensed, an edit appears in the curve
 * on the next frame at the earliest. The plate is only a painted background: faceplate reserves
 * its space, paints it, and then places the knobs and switches over it by column.
 */
#include "effects/tube_eq/tube_eq_editor.hpp"

#include "effects/kit/section_kit.hpp"
#include "effects/tube_eq/plate_controls.hpp"

#include <orvella/dsp/vintage_eq.hpp>
#include <orvella/editors/effects/section_frame.hpp>
#include <orvella/editors/paint/graph_painters.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>

namespace orvella::editors {
namespace {

constexpr float graph_height = 150.0f;
constexpr float plate_height = 268.0f;
// Counts the segments, so the curve array holds one point more.
constexpr std::size_t curve_steps = 240;
// These components are curve_line's scaled by 46 / 255, so a new line color calls for a new fill.
constexpr Rgba curve_fill{41, 31, 16, 46};
constexpr Rgba curve_line = Rgba::rgb(230, 170, 90);
constexpr Rgba plate_top = Rgba::rgb(36, 112, 130);
constexpr Rgba plate_bottom = Rgba::rgb(23, 80, 96);
constexpr Rgba plate_caption = Rgba::rgb(244, 246, 242);
constexpr Rgba lamp_red = Rgba::rgb(255, 64, 52);
constexpr FontId grid_font{proportional_family, 9.0f};
constexpr FontId caption_font{semibold_family, 10.5f};

// Logarithmic axis over the three decades from 20 Hz to 20 kHz: 200 Hz falls at one third of the
// width and 2 kHz at two thirds.
float axis_x(float hz, float left, float width) noexcept { return left + std::log10(hz / 20.0f) / 3.0f * width; }

} // namespace

void tube_eq_response_card(Ui& ui, ParamAccess& params) {
    // Collected in the descriptor's own order, since response_db receives bare numbers without
    // ids.
    std::vector<float> values;
    for (const dsp::ParamSpec& p : params.info().params) {
        values.push_back(params.get(p.id));
    }
    // Keeps the rate above zero when none is known yet.
    const float rate = static_cast<float>(std::max<std::uint32_t>(params.sample_rate(), 1));

    SectionFrame frame = section_frame(ui, graph_height);
    Painter& painter = frame.painter;
    const Rect card = frame.rect;
    const Palette pal = ui_palette(ui);
    const float left = card.min.x + 10.0f;
    const float right = card.max.x - 10.0f;
    const float top = card.min.y + 12.0f;
    const float bottom = card.max.y - 12.0f;
    const float w = right - left;
    const float h = bottom - top;
    const float mid = (top + bottom) / 2.0f;

    const Stroke grid{1.0f, scale_opacity(pal.text_weak, 0.15f)};
    for (const float f : {50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f}) {
        const float x = axis_x(f, left, w);
        painter.line_segment({x, top}, {x, bottom}, grid);
        const int shown = static_cast<int>(f >= 1000.0f ? f / 1000.0f : f);
        const std::string label = std::to_string(shown) + (f >= 1000.0f ? "k" : "");
        painter.text({x, bottom}, {Align::Center, Align::Max}, label, grid_font, pal.text_weak);
    }
    // With 18 dB filling half the height, the lines a quarter away from the middle mark +9 and -9
    // dB.
    for (const float y : {mid + h / 4.0f, mid, mid - h / 4.0f}) {
        painter.line_segment({left, y}, {right, y}, grid);
    }

    std::array<Vec2, curve_steps + 1> curve;
    for (std::size_t i = 0; i <= curve_steps; ++i) {
        // Frequencies grow by a constant ratio, so the points are evenly spaced on the axis; step
        // 120 is about 632 Hz. The last point is set to exactly 20 kHz and the right edge, free of
        // rounding from pow and log10.
        const float f = i < curve_steps
                            ? 20.0f * std::pow(1000.0f, static_cast<float>(i) / static_cast<float>(curve_steps))
                            : 20000.0f;
        const float g = dsp::VintageEq::response_db(values, values.size(), rate, f);
        const float x = i < curve_steps ? axis_x(f, left, w) : right;
        // Gain is measured from the middle line, and y runs downwards: +6 dB rises by a sixth of
        // the height. Clamping at 18 dB either way keeps the curve inside the card.
        curve[i] = {x, mid - std::clamp(g / 18.0f, -1.0f, 1.0f) * h / 2.0f};
    }
    // The fill between curve and middle line goes first so that it does not tint the line.
    painter.mesh(paint_baseline_fill(curve, curve_fill, mid));
    painter.path(curve, false, transparent, {2.4f, curve_line});
}

namespace {

void paint_screw(Painter& p, Vec2 c) {
    p.circle_filled({c.x, c.y + 1.0f}, 5.5f, Rgba::black_alpha(90));
    p.circle_filled(c, 5.0f, Rgba::rgb(168, 172, 176));
    p.circle_filled({c.x - 1.2f, c.y - 1.2f}, 3.2f, Rgba::rgb(214, 218, 222));
    p.circle_stroke(c, 5.0f, {0.8f, Rgba::rgb(90, 94, 98)});
    // A slightly tilted line for the slot, drawn last so that it crosses the highlight.
    p.line_segment({c.x - 3.6f, c.y + 1.6f}, {c.x + 3.6f, c.y - 1.6f}, {1.3f, Rgba::rgb(70, 74, 78)});
}

// Three faint discs form the halo; the opaque housing of radius 8 then covers their middle, so
// only the ring from 8 to 18 pixels shows. The glow also sets the lens color, and as it does not
// fall below 0.45 for a warmth of 0 or more, the lamp looks lit even at zero.
void paint_lamp(Painter& p, Vec2 c, float warmth) {
    const float g = tube_lamp_glow(warmth);
    p.circle_filled(c, 18.0f, scale_opacity(lamp_red, 0.07f * g));
    p.circle_filled(c, 13.0f, scale_opacity(lamp_red, 0.14f * g));
    p.circle_filled(c, 9.5f, scale_opacity(lamp_red, 0.22f * g));
    p.circle_filled(c, 8.0f, Rgba::rgb(150, 150, 156));
    p.circle_stroke(c, 8.0f, {1.0f, Rgba::black_alpha(140)});
    p.circle_filled(c, 6.0f, mix(Rgba::rgb(80, 8, 8), lamp_red, g));
    // Six dark spokes, 60 degrees apart, suggest a faceted lens.
    for (int k = 0; k < 6; ++k) {
        const float a = static_cast<float>(k) * std::numbers::pi_v<float> / 3.0f;
        p.line_segment(c, {c.x + 6.0f * std::sin(a), c.y - 6.0f * std::cos(a)}, {0.8f, Rgba::black_alpha(50)});
    }
    p.circle_filled({c.x - 2.0f, c.y - 2.2f}, 1.8f, Rgba::white_alpha(170));
}

// The plate's surface: gradient, sheen, shadow, bevel, slots and screws.
void paint_plate_surface(Painter& p, Rect plate) {
    const float x0 = plate.min.x;
    const float y0 = plate.min.y;
    const float x1 = plate.max.x;
    const float y1 = plate.max.y;
    const float W = plate.width();
    const float H = plate.height();
    p.mesh(paint_gradient_rect(plate, plate_top, plate_bottom));

    // A soft elliptical highlight built as a triangle fan: vertex 0 is the faintly white centre
    // and the 49 rim vertices are transparent, so the light fades outwards. The last rim vertex
    // repeats the first to close the ellipse, which is why the indices reach 49. The ellipse is
    // wider than the plate and relies on the caller's clip rectangle to cut it off.
    Mesh sheen;
    sheen.vertices.push_back({{x0 + 0.3f * W, y0 + 0.15f * H}, Rgba::white_alpha(32)});
    for (int k = 0; k <= 48; ++k) {
        const float a = static_cast<float>(k) / 48.0f * 2.0f * std::numbers::pi_v<float>;
        sheen.vertices.push_back(
            {{x0 + 0.3f * W + 0.75f * W * std::cos(a), y0 + 0.15f * H + 0.55f * 0.75f * W * std::sin(a)},
             transparent});
    }
    for (std::uint32_t k = 1; k <= 48; ++k) {
        sheen.indices.insert(sheen.indices.end(), {0, k, k + 1});
    }
    p.mesh(sheen);
    p.mesh(paint_gradient_rect({{x0, y1 - 0.35f * H}, {x1, y1}}, transparent, Rgba::black_alpha(70)));

    // Bright top and left edges against dark bottom and right ones make the plate look raised and
    // lit from the upper left.
    p.line_segment({x0, y0}, {x1, y0}, {1.5f, Rgba::white_alpha(70)});
    p.line_segment({x0, y0}, {x0, y1}, {1.5f, Rgba::white_alpha(35)});
    p.line_segment({x0, y1}, {x1, y1}, {1.5f, Rgba::black_alpha(120)});
    p.line_segment({x1, y0}, {x1, y1}, {1.5f, Rgba::black_alpha(80)});

    for (const float cx : {x0 + 8.0f, x1 - 8.0f}) {
        for (const float cy : {y0 + 0.22f * H, y1 - 0.22f * H}) {
            p.rect({{cx - 4.5f, cy - 11.0f}, {cx + 4.5f, cy + 11.0f}}, 5.0f, Rgba::rgb(12, 20, 24),
                   {1.0f, Rgba::white_alpha(30)});
        }
    }
    for (const Vec2 c : {Vec2{x0 + 22.0f, y0 + 16.0f}, Vec2{x1 - 22.0f, y0 + 16.0f}, Vec2{x0 + 22.0f, y1 - 16.0f},
                         Vec2{x1 - 22.0f, y1 - 16.0f}}) {
        paint_screw(p, c);
    }
}

// An unknown id gives no labels, which does no harm because plate_selector draws nothing for such
// an id either.
std::vector<std::string> short_labels_of(const ParamAccess& params, std::string_view id) {
    const dsp::ParamSpec* spec = find_param(params, id);
    return spec != nullptr ? strip_unit_suffix(spec->choices) : std::vector<std::string>{};
}

void faceplate(Ui& ui, ParamAccess& params) {
    // Laid out but not sensed, so the controls on it keep the pointer.
    const Rect plate = Rect::from_min_size(ImGui::GetCursorScreenPos(), {ui.available_width(), plate_height});
    // Advances the layout past the plate; the rectangle had to be taken from the cursor before
    // this.
    ImGui::ItemSize(ImVec2(plate.width(), plate.height()));
    Painter p = ui.painter().with_clip_rect(plate);
    paint_plate_surface(p, plate);

    const float y0 = plate.min.y;
    const float y1 = plate.max.y;
    const float xa = plate.min.x + 30.0f;
    const float c = faceplate_column_width(plate.width());
    // Left edge of column k. Asking for one past the last column gives its right edge, so a span
    // from `first` to `last` ends at column(last + 1). On a plate 660 wide the columns are 100
    // wide, and column 6 lies 30 from the right edge.
    const auto column = [&](int k) { return xa + static_cast<float>(k) * c; };
    struct Group {
        int first;
        int last;
        std::string_view caption;
    };
    for (const Group& g : {Group{0, 1, "Low frequency"}, Group{2, 3, "High frequency"}, Group{4, 4, "High atten"},
                           Group{5, 5, "Tube"}}) {
        p.text({(column(g.first) + column(g.last + 1)) / 2.0f, y0 + 18.0f}, center_center, tr(g.caption),
               caption_font, plate_caption);
    }
    // The first columns of the later groups; a dark line beside a light one looks like an engraved
    // groove.
    for (const int k : {2, 4, 5}) {
        const float x = column(k);
        p.line_segment({x, y0 + 12.0f}, {x, y1 - 12.0f}, {1.0f, Rgba::black_alpha(70)});
        p.line_segment({x + 1.0f, y0 + 12.0f}, {x + 1.0f, y1 - 12.0f}, {1.0f, Rgba::white_alpha(28)});
    }

    const auto upper = [&](int first, int last) {
        // The upper and lower rows are 112 high with 4 between them, and the lower one ends at 258
        // of the plate's 268. Changing a row means checking plate_height too.
        return Rect{{column(first), y0 + 30.0f}, {column(last + 1), y0 + 142.0f}};
    };
    const auto lower = [&](int first, int last) {
        return Rect{{column(first), y0 + 146.0f}, {column(last + 1), y0 + 258.0f}};
    };
    plate_knob(ui, params, "low_boost", tr("Boost"), upper(0, 0));
    plate_knob(ui, params, "low_cut", tr("Atten"), upper(1, 1));
    // The switch spans both low columns, as its labels need more room than a knob.
    plate_selector(ui, params, "low_freq", "CPS", short_labels_of(params, "low_freq"), lower(0, 1));
    plate_knob(ui, params, "high_boost", tr("Boost"), upper(2, 2));
    plate_knob(ui, params, "bandwidth", tr("Bandwidth"), upper(3, 3));
    plate_selector(ui, params, "high_freq", "KCS", short_labels_of(params, "high_freq"), lower(2, 3));
    plate_knob(ui, params, "high_cut", tr("Atten"), upper(4, 4));
    plate_selector(ui, params, "cut_freq", "KCS", short_labels_of(params, "cut_freq"), lower(4, 4));
    plate_knob(ui, params, "warmth", tr("Warmth"), upper(5, 5));
    plate_knob(ui, params, "output", tr("Output"), lower(5, 5));

    // Placed from the right edge of the last column, level with the group captions.
    paint_lamp(p, {column(6) - 24.0f, y0 + 20.0f}, params.get("warmth"));
}

} // namespace

std::vector<std::string> strip_unit_suffix(const std::vector<std::string>& labels) {
    std::vector<std::string> out;
    out.reserve(labels.size());
    // A view is trimmed rather than the string, so the input stays untouched and the result gets
    // its own copy. "3 kHz" does not match " Hz" because of the k before it, and a label with
    // neither suffix passes unchanged.
    for (std::string_view label : labels) {
        for (const std::string_view suffix : {std::string_view(" Hz"), std::string_view(" kHz")}) {
            if (label.ends_with(suffix)) {
                label.remove_suffix(suffix.size());
            }
        }
        out.emplace_back(label);
    }
    return out;
}

// Linear in the warmth: 50 gives 0.275 + 0.45 = 0.725.
float tube_lamp_glow(float warmth) noexcept { return warmth * 0.55f / 100.0f + 0.45f; }

// The 60 is a margin of 30 on each side and must agree with the 30 that faceplate adds before its
// first column.
float faceplate_column_width(float plate_width) noexcept { return (plate_width - 60.0f) / 6.0f; }

void tube_eq_editor(Ui& ui, ParamAccess& params) {
    tube_eq_response_card(ui, params);
    add_space(8.0f);
    faceplate(ui, params);
}

} // namespace orvella::editors
