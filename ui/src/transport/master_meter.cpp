/*
 * Draws the two wells that close the transport row and holds the arithmetic behind them: bar
 * positions and colours, the held load peak, and the loudness text. A frame enters through
 * `master_meter`, which lays out the load well (when a stream is given) and then the level well,
 * or through `load_meter` alone. `level_well` brings the document's master reading up to date
 * before it draws from it. Bars, scale labels and gradient agree because they all place levels
 * with `meter_fraction`. The held load peak outlives the frame in the toolkit's memory.
 */
#include "transport/master_meter.hpp"

#include "transport/transport_context.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/document/meter_ballistics.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/text/shown_numbers.hpp>
#include <orvella/engine/engine.hpp>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvella::ui {
namespace {

using editors::Rgba;

struct GradientStop {
    float db;
    Rgba colour;
};
// The stops must rise in dB: `colour_at_fraction` takes the first stop at or beyond a fraction,
// and `meter_gradient_mesh` ends at the first one at or beyond the level. The end stops lie at
// fractions 0 (-60 dB) and 1 (0 dB), so the stops cover the whole bar.
constexpr std::array<GradientStop, 5> k_stops{ {
    { -60.0f, Rgba::rgb(40, 150, 90) },
    { -18.0f, Rgba::rgb(80, 200, 120) },
    { -9.0f, Rgba::rgb(200, 210, 80) },
    { -3.0f, Rgba::rgb(240, 170, 60) },
    { 0.0f, Rgba::rgb(240, 80, 70) },
} };

constexpr Rgba k_red = Rgba::rgb(232, 72, 72);
constexpr Rgba k_amber = Rgba::rgb(240, 170, 60);
constexpr Rgba k_green = Rgba::rgb(80, 200, 120);
constexpr Rgba k_track = Rgba::black_alpha(90);
constexpr Rgba k_hold = Rgba::rgb(230, 230, 230);

constexpr editors::Anchor k_right_centre{ editors::Align::Max, editors::Align::Center };
constexpr editors::Anchor k_left_centre{ editors::Align::Min, editors::Align::Center };

// Rounds to the nearest 1/32, a step that binary floats hold exactly: 4.4 becomes 141/32 =
// 4.40625. `master_meter_width` and `master_meter` must round the gap alike, or the width
// announced differs from the width laid out.
float round_32(float x) { return std::round(x * 32.0f) / 32.0f; }

/** A text colour of the wells made readable on their fill, as drawn at
    `size_px`: the status colours were chosen for the dark wells, and on the
    light ones they fade into the grey; at 8.5 px the glyphs' edges blend
    with the well as well. */
struct WellInk {
    // This has to be the fill handed to `paint_well`; otherwise the inks are matched to a ground
    // that is not on screen.
    Rgba well;
    Rgba operator()(Rgba colour, float size_px) const noexcept {
        return editors::readable_text_on(colour, well, size_px);
    }
};

/** The wells' fill and inks for texts of `small_px` and larger: on Light's
    grey well black itself read 4.2:1 at 8.5 px where a stem fell between
    two pixel columns (the "L", the scale's "0"), and there the well
    lightens by the same rule. */
WellInk well_ink(const editors::Ui& ui, float small_px) {
    return { editors::readable_text_and_ground(transport_text_colour(ui, true),
                                               editors::theme_palette(ui.dark_mode()).well,
                                               small_px)
                 .ground };
}

/** The colour `t` (0..1) of the way from `a` to `b`. */
Rgba blend(Rgba a, Rgba b, float t) { return editors::mix(a, b, std::clamp(t, 0.0f, 1.0f)); }

/** The bar's colour at `fraction` of its width. */
Rgba colour_at_fraction(float fraction) {
    // Finds the span that holds the fraction and blends within it. At 0.6 the span runs from 0.49
    // (-18 dB) to 0.7225 (-9 dB), so the colour lies 0.11 / 0.2325, about 0.47, of the way between
    // those two stops.
    for (std::size_t i = 1; i < k_stops.size(); ++i) {
        const float from = meter_fraction(k_stops[i - 1].db);
        const float to = meter_fraction(k_stops[i].db);
        if (fraction <= to)
            return blend(k_stops[i - 1].colour, k_stops[i].colour, to > from ? (fraction - from) / (to - from) : 1.0f);
    }
    return k_stops.back().colour;
}

ImGuiID held_peak_key() {
    // Hashed once, on first use. The hash gets no seed from the ID stack, so the key is the same
    // whether the well is drawn by `master_meter` or alone.
    static const ImGuiID key = ImHashStr("transport-load-peak");
    return key;
}

void level_well(editors::Ui& ui, float s, Document& document) {
    editors::Response well = ui.allocate({ k_level_well_width * s, 40.0f * s }, editors::Sense::Click);
    // The update runs before the reading is drawn, and the click is handled after the update, so a
    // click leaves the clip light off in this frame whatever the update did to the flag.
    update_master_meters(document);
    if (well.clicked)
        document.master_meter.clip = false;
    const MeterReading& meter = document.master_meter;

    const editors::Rect r = well.rect;
    editors::Painter painter = ui.painter();
    const editors::FontId small{ editors::proportional_family, 8.5f * s };
    const WellInk ink = well_ink(ui, small.size);
    editors::paint_well(painter, r, ui.dark_mode(), ink.well);
    const editors::FontId loudness_font{ editors::monospace_family, 16.0f * s };
    const Rgba text = ink(transport_text_colour(ui, false), loudness_font.size);
    const Rgba secondary = ink(transport_text_colour(ui, true), small.size);

    // At scale 1 the well is 264 wide: 20 go to the channel letters on the left and 92 to the clip
    // light and the loudness on the right, which leaves bars of 152.
    const float x0 = r.min.x + 20.0f * s;
    const float x1 = r.max.x - 92.0f * s;
    const float width = x1 - x0;
    const auto at = [&](float db) { return x0 + meter_fraction(db) * width; };
    for (std::size_t i = 0; i < 2; ++i) {
        const float top = r.min.y + 7.0f * s + static_cast<float>(i) * 9.0f * s;
        const float bottom = top + 7.0f * s;
        painter.text({ r.min.x + 10.0f * s, (top + bottom) / 2 }, editors::center_center,
                     editors::tr(i == 0 ? "L" : "R"), small, secondary);
        painter.rect_filled({ { x0, top }, { x1, bottom } }, 1.0f, k_track);
        const float level_x = at(meter.level_db[i]);
        if (level_x > x0)
            painter.mesh(meter_gradient_mesh(x0, x1, top, bottom, level_x));
        if (meter.peak_db[i] > k_meter_floor_db) {
            const float x = at(meter.peak_db[i]);
            painter.line_segment({ x, top }, { x, bottom }, { 1.5f * s, k_hold });
        }
    }
    constexpr std::array<std::pair<float, const char*>, 6> marks{ {
        { -48.0f, "48" }, { -24.0f, "24" }, { -12.0f, "12" }, { -6.0f, "6" }, { -3.0f, "3" }, { 0.0f, "0" } } };
    for (const auto& [db, label] : marks)
        painter.text({ at(db), r.min.y + 31.0f * s }, editors::center_center, label, small, secondary);

    const editors::Vec2 light{ x1 + 10.0f * s, r.min.y + 15.0f * s };
    painter.rect_filled({ { light.x - 4.0f * s, light.y - 6.5f * s }, { light.x + 4.0f * s, light.y + 6.5f * s } }, 2.0f,
                        meter.clip ? k_red : k_track);

    engine::Engine* engine = document.engine ? document.engine->handle() : nullptr;
    const std::optional<double> lufs =
        engine != nullptr ? engine::short_term_loudness(engine->loudness.history) : std::nullopt;
    // The finite test keeps an infinite value, shown as "--", from being drawn in red. The limit
    // is exclusive: -9.0 is not loud, -8.9 is.
    const bool loud = lufs && std::isfinite(*lufs) && *lufs > -9.0;
    painter.text({ r.max.x - 10.0f * s, light.y }, k_right_centre, loudness_text(lufs),
                 loudness_font, loud ? ink(k_red, loudness_font.size) : text);
    painter.text({ r.max.x - 10.0f * s, r.max.y - 9.0f * s }, k_right_centre, editors::tr("LUFS short-term"), small,
                 secondary);

    editors::attach_tooltip(
        well, editors::fill_placeholders(editors::tr("Master: peak {left} / {right} dBFS, short-term loudness (3 s) "
                                                     "in LUFS. Click to clear the clip light"),
                                         { { "left", editors::decimal_text(meter.peak_db[0], 1) },
                                           { "right", editors::decimal_text(meter.peak_db[1], 1) } }));
}


} // namespace

// A click sets `request` to true; nothing here sets it back to false, so clearing it is up to the
// caller.
void load_meter(editors::Ui& ui, float scale, const StreamLoad& stream, bool& request) {
    const float s = scale;
    editors::Response well = ui.allocate({ k_load_well_width * s, 40.0f * s }, editors::Sense::Click);
    const editors::Rect r = well.rect;
    editors::Painter painter = ui.painter();
    const editors::FontId small{ editors::proportional_family, 8.5f * s };
    const WellInk ink = well_ink(ui, small.size);
    editors::paint_well(painter, r, ui.dark_mode(), ink.well);

    // The stored peak is copied out before the new one is written, so the pointer is not read
    // after the store. With nothing stored yet, the stream's current peak becomes the held one.
    const HeldPeak* stored = ui.find_memory<HeldPeak>(held_peak_key());
    const HeldPeak held = hold_load_peak(stored ? std::optional<HeldPeak>(*stored) : std::nullopt, stream.load_peak,
                                         ImGui::GetTime());
    ui.store_memory(held_peak_key(), held);

    const editors::FontId percent_font{ editors::monospace_family, 13.0f * s };
    const Rgba secondary = ink(transport_text_colour(ui, true), small.size);
    const Rgba colour = load_colour(stream.load);
    painter.text({ r.min.x + 10.0f * s, r.min.y + 12.0f * s }, k_left_centre, editors::tr("DSP"), small, secondary);
    // The number is not clamped, while the bar below is: a load of 1.3 reads "130 %" over a full
    // bar.
    const std::string percent = fmt::format("{:.0f}", static_cast<double>(stream.load) * 100.0);
    painter.text({ r.max.x - 10.0f * s, r.min.y + 12.0f * s }, k_right_centre, percent + " %",
                 percent_font, ink(colour, percent_font.size));

    const editors::Rect bar{ { r.min.x + 10.0f * s, r.min.y + 21.0f * s }, { r.max.x - 10.0f * s, r.min.y + 26.0f * s } };
    painter.rect_filled(bar, 1.0f, k_track);
    const float fill = std::clamp(stream.load, 0.0f, 1.0f);
    if (fill > 0.0f)
        painter.rect_filled({ bar.min, { bar.min.x + fill * bar.width(), bar.max.y } }, 1.0f, colour);
    const float peak_x = bar.min.x + std::clamp(held.peak, 0.0f, 1.0f) * bar.width();
    painter.line_segment({ peak_x, bar.min.y }, { peak_x, bar.max.y }, { 1.5f * s, load_colour(held.peak) });

    // The holes of what was heard or recorded: what the stream lost while
    // nothing played is the Audio page's to tell.
    const std::uint64_t holes = stream.played_dropouts;
    const bool dropped = holes > 0;
    painter.text({ r.min.x + 10.0f * s, r.max.y - 7.0f * s }, k_left_centre,
                 dropped ? editors::fill_placeholders(
                               editors::plural(holes, editors::tr("{count} dropout"), editors::tr("{count} dropouts")),
                               { { "count", std::to_string(holes) } })
                         : std::string(editors::tr("No dropout")),
                 small, dropped ? ink(k_amber, small.size) : secondary);

    editors::attach_tooltip(
        well, editors::fill_placeholders(
                  editors::tr("Audio processing: {load} % of each buffer's time on average, {peak} % at most lately. "
                              "Above 100 %, the sound drops out: raise the buffer size or bypass effects. Click for "
                              "the audio settings"),
                  { { "load", percent }, { "peak", fmt::format("{:.0f}", static_cast<double>(held.peak) * 100.0) } }));
    if (well.clicked)
        request = true;
}

// The level is limited to -60..0 dB before squaring, so +3 dB gives 1 and -80 dB gives 0. The
// square gives the loud end more room: -30 dB, the middle of the range, lies at only 0.25.
float meter_fraction(float db) noexcept {
    const float f = 1.0f - std::min(std::max(-db, 0.0f), 60.0f) / 60.0f;
    return f * f;
}

Rgba meter_gradient_colour(float db) noexcept { return colour_at_fraction(meter_fraction(db)); }

// Lays an edge at each stop below the level, then a last one at the level itself, in the colour
// blended for that place. For a bar from 0 to 152 and a level of -6 dB (123.12), the edges fall at
// 0, 74.48, 109.82 and 123.12, which makes three quads. Positions are taken over the full width,
// so a short bar shows just the low colours, not a squeezed gradient.
editors::Mesh meter_gradient_mesh(float x0, float x1, float top, float bottom, float level_x) {
    editors::Mesh mesh;
    const float width = x1 - x0;
    const float end = std::clamp(level_x, x0, x1);
    if (!(width > 0.0f) || !(end > x0))
        return mesh;
    const auto add_edge = [&](float x, Rgba colour) {
        mesh.vertices.push_back({ { x, top }, colour });
        mesh.vertices.push_back({ { x, bottom }, colour });
        // The first edge only leaves its two vertices. From the second on, the last four are old
        // top, old bottom, new top and new bottom, and the six indices join them into two
        // triangles.
        const auto n = static_cast<std::uint32_t>(mesh.vertices.size());
        if (n >= 4)
            mesh.indices.insert(mesh.indices.end(), { n - 4, n - 3, n - 1, n - 4, n - 1, n - 2 });
    };
    add_edge(x0, k_stops.front().colour);
    for (std::size_t i = 1; i < k_stops.size(); ++i) {
        const float x = x0 + meter_fraction(k_stops[i].db) * width;
        if (x >= end) {
            add_edge(end, colour_at_fraction((end - x0) / width));
            return mesh;
        }
        add_edge(x, k_stops[i].colour);
    }
    // Reached when rounding places the last stop just short of `end`; the loop has then laid its
    // edge there, so the bar is complete.
    return mesh;
}

Rgba load_colour(float load) noexcept {
    if (load > 0.9f)
        return k_red;
    if (load > 0.7f)
        return k_amber;
    return k_green;
}

std::string loudness_text(std::optional<double> lufs) {
    if (!lufs || !std::isfinite(*lufs) || !(*lufs > -70.0))
        return "--";
    return editors::decimal_text(*lufs, 1);
}

HeldPeak hold_load_peak(std::optional<HeldPeak> held, float peak, double now) noexcept {
    // With 0.8 held since 10.0 s, a peak of 0.5 at 11.5 s changes nothing, but at 12.1 s it takes
    // over. An equal peak also replaces the held one, which renews its time.
    if (!held || peak >= held->peak || now - held->time > 2.0)
        return { peak, now };
    return *held;
}

// Must match what `master_meter` lays out, one gap to the right of each well: at scale 1, 264 + 4
// = 268, or 390 with the load well's 118 + 4.
float master_meter_width(float scale, bool with_load) noexcept {
    const float gap = round_32(k_meter_gap * scale);
    return gap + k_level_well_width * scale + (with_load ? gap + k_load_well_width * scale : 0.0f);
}

void master_meter(editors::Ui& ui, float scale, Document& document, const std::optional<StreamLoad>& stream,
                  bool& audio_settings_request) {
    // Right to left: the level well at the row's end, the load well to its
    // left; the toolkit lays out left to right, so the items go in the
    // other order from the left edge of the space they take.
    const float s = scale;
    const float gap = round_32(k_meter_gap * s);
    ImGui::BeginGroup();
    ImGui::PushID("master-meter");
    // With the spacing at zero, the explicit gaps are the only room between the items; the style's
    // own spacing would make the row wider than `master_meter_width` says.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { 0.0f, 0.0f });
    if (stream) {
        load_meter(ui, s, *stream, audio_settings_request);
        editors::same_line(gap);
    }
    level_well(ui, s, document);
    editors::same_line(0.0f);
    // An empty item, so that the group's width takes in the gap to the right of the level well.
    ImGui::Dummy({ gap, 40.0f * s });
    ImGui::PopStyleVar();
    ImGui::PopID();
    ImGui::EndGroup();
}

} // namespace orvella::ui
