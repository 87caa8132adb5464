/*
 * Draws the drive graph and turns the pointer's actions on it into parameter edits. Each frame
 * takes a snapshot of the parameters, builds the filters from it, and places the curves and the
 * six points with the same filters and scales, so that the points lie on their curves. A press
 * stores the point and its starting value in the view; the drag then works from these until the
 * button is released. Edits come after the painting, so the curves show them on the next frame.
 */
#include "effects/drive/drive_graph.hpp"

#include "effects/kit/section_kit.hpp"
#include "effects/kit/spectrum_points.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/graph_painters.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::editors {
namespace {

// Indexed by the parameter numbers of dsp::Drive, like the snapshot that starts from it; a change
// of order there must be made here too.
constexpr std::array<float, dsp::Drive::param_count> snapshot_defaults{0.0f, 35.0f, 20000.0f, 0.0f,   100.0f,
                                                                       20.0f, 0.0f, 0.0f,     0.0f,   0.0f,
                                                                       0.0f,  1000.0f, 800.0f};
// The graph always shows the voicing at this rate, whatever the insert's.
constexpr float curve_rate = 48000.0f;
// Section numbers handed to the response function: the first group makes the drive curve, the
// second the tone curve. Sections 3 and 4 are in neither.
constexpr std::array<std::size_t, 3> drive_group{0, 1, 2};
constexpr std::array<std::size_t, 3> tone_group{5, 6, 7};
// Steps, not points: both ends are included, which gives the 201 points that the arrays of
// DriveCurves hold.
constexpr std::size_t curve_steps = 200;
// ln 1000, the width of the axis from 20 Hz to 20 kHz.
constexpr float ln_range = 6.9077554f;
constexpr float pick_radius = 14.0f;

constexpr FontId scale_font{monospace_family, 9.5f};
constexpr FontId type_font{semibold_family, 11.5f};
constexpr FontId status_font{monospace_family, 12.0f};
constexpr FontId legend_font{proportional_family, 10.5f};

constexpr Rgba left_label_color{204, 117, 51, 204};
constexpr Rgba output_line{43, 118, 133, 153};
constexpr Rgba output_fill = Rgba::rgb(72, 196, 222);
constexpr Rgba input_line{86, 88, 92, 102};
constexpr Rgba output_legend{58, 157, 178, 204};
constexpr Rgba input_legend{149, 154, 161, 178};
constexpr Rgba dark_tone = Rgba::rgb(236, 239, 244);

// In the order of the mode values; type_index keeps the index within these seven.
const std::array<std::string_view, 7> type_labels{"Overdrive", "Distortion", "Fuzz",     "Tube",
                                                  "Tape",      "Transformer", "Rectifier"};
// Indexed by DrivePoint::index, the same numbering that point_label, start_value, reset_point and
// drag_point switch on.
constexpr std::array<Rgba, 6> point_colors{drive_orange, drive_red, drive_yellow, drive_blue, drive_green, drive_violet};

// The left scale runs from −30 dB at the bottom to +60 dB at the top, so 0 dB lies a third of the
// way up. Values beyond it stay on the edge.
float left_y(float db, Rect p) noexcept { return p.max.y - std::clamp((db + 30.0f) / 90.0f, 0.0f, 1.0f) * p.height(); }
// The right scale has 0 dB in the middle and 18 dB to either edge: +9 dB lies a quarter of the
// height above the middle.
float right_y(float db, Rect p) noexcept {
    return (p.min.y + p.max.y) / 2.0f - std::clamp(db / 18.0f, -1.0f, 1.0f) * p.height() / 2.0f;
}
// The position is not limited to the plot: 20 Hz is the left edge and 20 kHz the right, and a
// lower or higher frequency falls outside. The floor of 1 Hz keeps the logarithm finite for zero
// or negative input.
float x_of(float hz, Rect p) noexcept { return p.min.x + p.width() * std::log(std::max(hz, 1.0f) / 20.0f) / ln_range; }
// Undoes x_of within the plot and holds a pointer outside it at 20 Hz or 20 kHz. An empty plot
// gives 20 Hz instead of a division by zero.
float freq_at(float x, Rect p) noexcept {
    const float t = p.width() > 0.0f ? std::clamp((x - p.min.x) / p.width(), 0.0f, 1.0f) : 0.0f;
    return 20.0f * std::pow(1000.0f, t);
}

std::string signed_text(float v, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, decimals == 0 ? "%+.0f" : "%+.1f", static_cast<double>(v));
    return shown_decimals(text);
}
// Zero is written apart, since the signed format would print "+0".
std::string scale_text(int d) { return d == 0 ? std::string("0") : signed_text(static_cast<float>(d), 0); }
std::string percent_text(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(v));
    return text;
}

// The mode is part of the dB figure, so the same percentage reads 11.5 dB lower in Fuzz. Both the
// header and the label of point 0 use this text.
std::string drive_text(std::string_view english, const ParamAccess& params) {
    const float drive = params.get("drive");
    return fill_placeholders(tr(english), {{"percent", percent_text(drive)},
                                           {"db", signed_text(drive_amount_db(params.get("mode"), drive), 1)}});
}

std::string point_label(std::uint8_t point, const ParamAccess& params) {
    switch (point) {
    case 0:
        return drive_text("Drive {percent} % · {db} dB into the clipping", params);
    case 1:
        return fill_placeholders(tr("Low cut {hz}"), {{"hz", frequency_text(params.get("low_cut"))}});
    case 2:
        return fill_placeholders(tr("Focus {db} dB at {hz}"), {{"db", signed_text(params.get("focus"), 1)},
                                                               {"hz", frequency_text(params.get("focus_freq"))}});
    case 3:
        return fill_placeholders(tr("Bass {db} dB"), {{"db", signed_text(params.get("bass"), 1)}});
    case 4:
        return fill_placeholders(tr("Middle {db} dB at {hz}"),
                                 {{"db", signed_text(params.get("mid"), 1)}, {"hz", frequency_text(params.get("mid_freq"))}});
    default:
        return fill_placeholders(tr("Tone {hz}"), {{"hz", frequency_text(params.get("tone"))}});
    }
}

std::size_t type_index(float mode) noexcept {
    const float r = std::round(mode);
    // The negated comparison also catches NaN, which would make the cast to an integer undefined:
    // NaN, zero and negative modes give 0, and anything above 6 gives 6.
    return !(r > 0.0f) ? 0 : static_cast<std::size_t>(std::min(r, 6.0f));
}

// Where the Drive point sits: whichever of 300, 1500 and 6000 Hz lies
// farthest from the low cut and focus frequencies, the later on a tie.
float drive_point_freq(float low_cut, float focus_freq) noexcept {
    // The distance is a ratio, as on the logarithmic axis, to the nearer of the two frequencies.
    // With a low cut of 20 Hz and a focus of 800 Hz, 300 Hz scores 0.98, 1500 Hz 0.63 and 6000 Hz
    // 2.01, so the point goes to 6000 Hz, clear of both.
    const auto dist = [&](float c) {
        return std::min(std::abs(std::log(c / focus_freq)), std::abs(std::log(c / low_cut)));
    };
    float fx = dist(300.0f) > dist(1500.0f) ? 300.0f : 1500.0f;
    return dist(fx) > dist(6000.0f) ? fx : 6000.0f;
}

float start_value(std::uint8_t point, const ParamAccess& params) {
    switch (point) {
    case 0: return params.get("drive");
    case 2: return params.get("focus");
    case 3: return params.get("bass");
    case 4: return params.get("mid");
    // Points 1 and 5 move only in frequency, which drag_point takes from the pointer itself, so
    // they need no starting value.
    default: return 0.0f;
    }
}

// `point` must be 0 to 5, as it indexes the table directly. Points that move both ways reset their
// level and their frequency together, and edit_done comes once, after the last of them.
void reset_point(std::uint8_t point, ParamAccess& params, const Response& r) {
    static const std::array<std::vector<std::string_view>, 6> ids{{
        {"drive"}, {"low_cut"}, {"focus", "focus_freq"}, {"bass"}, {"mid", "mid_freq"}, {"tone"}}};
    for (const std::string_view id : ids[point]) {
        const dsp::ParamSpec* spec = find_param(params, id);
        // A parameter that the descriptor lacks is passed with no value, so no made-up default is
        // written.
        params.edit_widget(id, spec != nullptr ? std::optional<float>(spec->default_value) : std::nullopt, r,
                           no_extra_menu());
    }
    params.edit_done();
}

// Levels are the value at the press plus the whole distance since then, not a sum of small steps,
// so going back to the press position gives the starting value again. Frequencies follow the
// pointer directly. The graph calls this once more on the frame of the release, when `live` is
// false and each write passes no value.
void drag_point(const DriveDrag& view, ParamAccess& params, const Response& r, std::optional<Vec2> pointer, Rect p) {
    const bool live = r.dragged && pointer.has_value();
    const float h = p.height();
    const float dy = live ? view.press_y - pointer->y : 0.0f;
    const float f = live ? freq_at(pointer->x, p) : 0.0f;
    const float s = view.start_value;
    const auto write = [&](std::string_view id, float value) {
        params.set(id, live ? std::optional<float>(value) : std::nullopt, r);
    };
    switch (view.point) {
    // Pixels become dB on the 90 dB scale, then percent at 0.72 dB each, so the point keeps up
    // with the pointer: in a plot 204 px high, 34 px up is 15 dB, about 20.8 %.
    case 0: write("drive", s + (dy / (h / 90.0f)) / 0.72f); break;
    case 1: write("low_cut", std::clamp(f, 20.0f, 600.0f)); break;
    case 2:
        write("focus_freq", std::clamp(f, 40.0f, 10000.0f));
        write("focus", s + dy / (h / 90.0f));
        break;
    // Bass and middle use the right scale, 36 dB over the height: in a plot 204 px high, 17 px is
    // 3 dB.
    case 3: write("bass", s + dy / (h / 36.0f)); break;
    case 4:
        write("mid_freq", std::clamp(f, 200.0f, 5000.0f));
        write("mid", s + dy / (h / 36.0f));
        break;
    default: write("tone", std::clamp(f, 500.0f, 20000.0f)); break;
    }
}

void paint_scales(Painter& painter, Rect p, const Palette& pal) {
    // Grid lines belong to the left scale only; the right scale gets labels and the dashed line.
    for (const int d : {-24, 0, 24, 48}) {
        const float y = left_y(static_cast<float>(d), p);
        painter.line_segment({p.min.x, y}, {p.max.x, y}, {1.0f, scale_opacity(pal.text_weak, 0.07f)});
        painter.text({p.min.x - 8.0f, y}, {Align::Max, Align::Center}, scale_text(d), scale_font, left_label_color);
    }
    for (const int d : {-12, 0, 12}) {
        painter.text({p.max.x + 8.0f, right_y(static_cast<float>(d), p)}, {Align::Min, Align::Center}, scale_text(d),
                     scale_font, pal.text_weak);
    }
    // The middle is 0 dB on the right scale, but +15 dB on the left one.
    const float mid = (p.min.y + p.max.y) / 2.0f;
    const Stroke dash{1.0f, scale_opacity(pal.text_weak, 0.3f)};
    // Dashes of 3 px every 8 px; the last is cut at the plot's edge.
    for (float x = p.min.x; x < p.max.x; x += 8.0f) {
        painter.line_segment({x, mid}, {std::min(x + 3.0f, p.max.x), mid}, dash);
    }
}

void paint_spectra(Painter& painter, std::span<const float> meters, Rect p) {
    // The first 128 meters are the input spectrum and the output follows. The size must be checked
    // first, as subspan(128) of a shorter span is undefined.
    if (meters.size() >= 128) {
        if (const auto out = spectrum_points(meters.subspan(128), p.min.x, p.width(), p.min.y, p.max.y)) {
            paint_filled_curve(painter, *out, output_fill, p.max.y, 0.3f);
            painter.path(*out, false, transparent, {1.2f, output_line});
        }
    }
    // Drawn after the output, so that the input line stays visible over its fill.
    if (const auto in = spectrum_points(meters, p.min.x, p.width(), p.min.y, p.max.y)) {
        painter.path(*in, false, transparent, {1.2f, input_line});
    }
}

void paint_header(Painter& painter, Rect r, const ParamAccess& params, const Palette& pal, Rgba tone_color) {
    painter.text({r.min.x + 16.0f, r.min.y + 12.0f}, left_top, tr(type_labels[type_index(params.get("mode"))]),
                 type_font, pal.text_weak);
    std::string status = drive_text("Drive {percent} % · {db} dB", params);
    const float focus = params.get("focus");
    // A focus that is practically flat is left out of the status line.
    if (std::abs(focus) >= 0.1f) {
        status += "  ·  ";
        status += fill_placeholders(tr("focus {db} dB at {hz}"),
                                    {{"db", signed_text(focus, 1)}, {"hz", frequency_text(params.get("focus_freq"))}});
    }
    if (params.get("auto_gain") >= 0.5f) {
        status += "  ·  ";
        status += tr("auto gain");
    }
    painter.text({r.min.x + 16.0f, r.min.y + 30.0f}, left_top, status, status_font, pal.text);

    const std::array<std::pair<std::string_view, Rgba>, 4> entries{
        {{"Tone", tone_color}, {"Drive", drive_orange}, {"Output", output_legend}, {"Input", input_legend}}};
    const float y = r.min.y + 18.0f;
    // The legend is laid out from the right edge leftwards, so the first entry stands rightmost.
    // Each text reports the space it took, which places its 14 px color line and, another 14 px
    // further left, the next entry.
    float right = r.max.x - 16.0f;
    for (const auto& [english, color] : entries) {
        const Rect text = painter.text({right, y}, {Align::Max, Align::Center}, tr(english), legend_font, pal.text_weak);
        painter.line_segment({text.min.x - 20.0f, y}, {text.min.x - 6.0f, y}, {2.5f, color});
        right = text.min.x - 34.0f;
    }
}

} // namespace

std::array<float, dsp::Drive::param_count> drive_snapshot(const ParamAccess& params) {
    std::array<float, dsp::Drive::param_count> values = snapshot_defaults;
    const std::vector<dsp::ParamSpec>& list = params.info().params;
    const std::size_t n = std::min(list.size(), values.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Values are looked up by id but stored by position, so the descriptor must list its
        // parameters in the order of the dsp::Drive indices. With a shorter list the remaining
        // places keep their defaults.
        const float v = params.get(list[i].id);
        if (std::isfinite(v)) {
            values[i] = v;
        }
    }
    return values;
}

float drive_amount_db(float mode, float drive) noexcept {
    // 0.72 dB per percent: 50 % gives 36 − 24 = 12 dB, or 0.5 dB in Fuzz.
    const float db = std::clamp(drive, 0.0f, 100.0f) * 0.72f - 24.0f;
    return std::round(mode) == 2.0f ? db - 11.5f : db;
}

std::uint8_t drive_point_at(std::span<const DrivePoint> points, Vec2 at) noexcept {
    std::uint8_t best = 255;
    float best_d = pick_radius;
    for (const DrivePoint& p : points) {
        const float d = std::hypot(p.pos.x - at.x, p.pos.y - at.y);
        // The strict comparison keeps the earlier point on a tie and leaves out a point at exactly
        // 14 px.
        if (d < best_d) {
            best_d = d;
            best = p.index;
        }
    }
    return best;
}

void drive_curves(DriveCurves& out, const dsp::DriveFilters& filters, float drive_db, Rect plot) noexcept {
    for (std::size_t i = 0; i <= curve_steps; ++i) {
        const float x = plot.min.x + plot.width() * static_cast<float>(i) / static_cast<float>(curve_steps);
        const double f = freq_at(x, plot);
        // The drive amount lifts the whole drive curve evenly and leaves the tone curve alone,
        // since the tone comes after the clipper.
        const float d = static_cast<float>(dsp::drive_response_db(f, filters, curve_rate, drive_group)) + drive_db;
        const float t = static_cast<float>(dsp::drive_response_db(f, filters, curve_rate, tone_group));
        out.drive[i] = {x, left_y(d, plot)};
        out.tone[i] = {x, right_y(t, plot)};
    }
}

void drive_graph(Ui& ui, ParamAccess& params, std::span<const float> meters, DriveView& view) {
    const ImGuiID id = access_widget_id(ui, "drive_graph", params);
    Response r = allocate_as(ui, {std::max(ui.available_width(), 520.0f), 280.0f}, id, Sense::ClickAndDrag);
    const Rect R = r.rect;
    // The margins hold the header above, the scale labels at the sides and the frequencies below.
    // They leave a plot 204 px high and at least 428 px wide.
    const Rect P{{R.min.x + 48.0f, R.min.y + 50.0f}, {R.max.x - 44.0f, R.max.y - 26.0f}};
    const Palette pal = ui_palette(ui);
    const Rgba tone_color = pal.dark ? dark_tone : pal.text;
    Painter painter = ui.painter();

    paint_graph_background(painter, R, pal);
    constexpr std::array<float, 8> grid{50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f};
    paint_freq_grid(painter, P, pal, grid, P.min.x, P.width());
    paint_scales(painter, P, pal);
    paint_spectra(painter, meters, P);

    const std::array<float, dsp::Drive::param_count> snap = drive_snapshot(params);
    const float drive_db = drive_amount_db(snap[dsp::Drive::mode], snap[dsp::Drive::drive]);
    const dsp::DriveFilters filters = dsp::drive_voicing(curve_rate, snap);
    DriveCurves curves;
    drive_curves(curves, filters, drive_db, P);
    paint_filled_curve(painter, curves.drive, drive_orange, P.max.y, 0.22f);
    painter.path(curves.drive, false, transparent, {2.2f, drive_orange});
    painter.path(curves.tone, false, transparent, {2.0f, tone_color});

    // Positions come from the snapshot, so that a non-finite value cannot
    // make a non-finite vertex.
    const float low_cut = snap[dsp::Drive::low_cut];
    const float focus_freq = snap[dsp::Drive::focus_freq];
    const float mid_freq = snap[dsp::Drive::mid_freq];
    const float tone = snap[dsp::Drive::tone];
    const float fx = drive_point_freq(low_cut, focus_freq);
    // Same sum and scale as in drive_curves, which is what puts points 0 to 2 on the orange line;
    // on_tone does so for the other curve.
    const auto on_drive = [&](float hz) {
        return left_y(static_cast<float>(dsp::drive_response_db(hz, filters, curve_rate, drive_group)) + drive_db, P);
    };
    const auto on_tone = [&](float hz) {
        return right_y(static_cast<float>(dsp::drive_response_db(hz, filters, curve_rate, tone_group)), P);
    };
    // At 20 kHz the point would sit on the plot's right edge, so it stops slightly before it. The
    // curve and the label still use the real value.
    const float tone_hz = std::min(tone, 19000.0f);
    // The index of each point must equal its place in the array, because the value label looks a
    // point up by index. The floors of 1 Hz match the one in x_of.
    const std::array<DrivePoint, 6> points{{
        {{x_of(fx, P), on_drive(fx)}, 0},
        {{x_of(low_cut, P), on_drive(std::max(low_cut, 1.0f))}, 1},
        {{x_of(focus_freq, P), on_drive(std::max(focus_freq, 1.0f))}, 2},
        {{x_of(50.0f, P), on_tone(50.0f)}, 3},
        {{x_of(mid_freq, P), on_tone(std::max(mid_freq, 1.0f))}, 4},
        {{x_of(tone_hz, P), on_tone(std::max(tone_hz, 1.0f))}, 5},
    }};

    const std::optional<Vec2> pointer = ui.input().pointer;
    // The point is chosen once, at the press, and kept however far the pointer moves. A press away
    // from all points stores 255, and that drag then changes nothing.
    if (r.drag_started && pointer) {
        view.press_x = pointer->x;
        view.press_y = pointer->y;
        view.point = drive_point_at(points, *pointer);
        view.start_value = view.point == 255 ? 0.0f : start_value(view.point, params);
    }
    const std::uint8_t hovered = r.hovered && pointer ? drive_point_at(points, *pointer) : std::uint8_t{255};

    const Rgba ring = pal.dark ? pal.well : mix(pal.well, white, 0.82f);
    for (const DrivePoint& p : points) {
        paint_led(painter, point_colors[p.index], p.index == view.point || p.index == hovered, ring, p.pos.x, p.pos.y);
    }
    // A held point keeps its label even when the pointer has moved away from it or passes over
    // another point.
    const std::uint8_t labelled = view.point != 255 ? view.point : hovered;
    if (labelled != 255) {
        paint_value_label(painter, P, point_label(labelled, params), points[labelled].pos.x, points[labelled].pos.y);
    }
    if (view.point != 255) {
        ui.set_cursor(CursorIcon::Grabbing);
    } else if (hovered != 255) {
        ui.set_cursor(CursorIcon::Grab);
    }

    paint_header(painter, R, params, pal, tone_color);
    attach_tooltip(r, tr("Drag the points: the orange line is how hard each frequency is driven, the white one the "
                         "tone after it; double-click a point to reset it"));

    if (r.double_clicked && hovered != 255) {
        reset_point(hovered, params, r);
    }
    // The release frame still goes through drag_point before the point is let go, so the
    // parameters see the end of the gesture.
    if (view.point != 255) {
        drag_point(view, params, r, pointer, P);
        if (!r.dragged) {
            view.point = 255;
        }
    }

    const auto loud = [](std::span<const float> band) {
        return std::any_of(band.begin(), band.end(), [](float v) { return v > -100.0f; });
    };
    // A list too short for the input block holds no spectrum at all.
    if (meters.size() < 128) {
        return;
    }
    // Repaints go on while any band of either spectrum is above −100 dB, so that the curves keep
    // moving; in silence the graph stops asking for frames. The output block may be cut short:
    // with 200 meters only 72 of its bands are looked at.
    if (loud(meters.first(128)) ||
        (meters.size() > 128 && loud(meters.subspan(128, std::min<std::size_t>(meters.size() - 128, 128))))) {
        ui.request_repaint();
    }
}

} // namespace orvella::editors
