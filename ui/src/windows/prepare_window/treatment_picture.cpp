/*
 * Draws a track's measured spectrum together with the curve its active moves would give, and marks
 * the cuts, EQ bands and filters on top. The predicted curve comes from reading frequency
 * responses out of a channel strip and an EQ; no audio is processed for it. Its values stay
 * parallel by index to the measured points, and the drawing relies on that when it pairs the two.
 * Curves, grid, shades and markers share one pair of mappings from frequency and level to plot
 * coordinates, so a change of scale there moves them together.
 */
#include "windows/prepare_window/treatment_picture.hpp"

#include "windows/prepare_window/step_texts.hpp"

#include "orvella/dsp/channel.hpp"
#include "orvella/dsp/eq_bands.hpp"
#include "orvella/dsp/processor_registry.hpp"
#include "orvella/ui/windows/prepare_window/track_plan.hpp"

#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/text/translation.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvella::ui {

using editors::Painter;
using editors::Palette;
using editors::Rect;
using editors::Rgba;
using editors::Stroke;
using editors::Vec2;
using editors::tr;

namespace {

constexpr Rgba k_amber = Rgba::rgb(227, 162, 59);
constexpr float k_grid_hz[] = { 50, 100, 200, 500, 1000, 2000, 5000, 10000 };
constexpr editors::FontId k_grid_font{ editors::proportional_family, 9.5f };
constexpr editors::FontId k_legend_font{ editors::proportional_family, 10.5f };
constexpr editors::FontId k_purpose_font{ editors::proportional_family, 10.0f };
// The same rate as the strip is prepared with below; the two responses are added, so they should
// describe the same sampling rate.
constexpr double k_rate = 48000.0;

// Values in the order of the descriptor's parameters, so an index from find_param addresses this
// list directly. Without a descriptor the list is empty.
std::vector<float> eq_defaults(const dsp::ProcessorDescriptor* eq) {
    std::vector<float> values;
    if (eq != nullptr)
        for (const dsp::ParamSpec& p : eq->params)
            values.push_back(p.default_value);
    return values;
}

/** The after point nearest to `hz` on the logarithmic scale, or the
    plot's middle height without points. */
float curve_y_at(std::span<const std::pair<float, float>> measured, std::span<const float> after, Rect plot,
                 float top_db, float hz) {
    // Must come before the lookup at the end, which would otherwise read element 0 of an empty
    // span.
    if (measured.empty())
        return plot.center().y;
    std::size_t best = 0;
    float distance = std::numeric_limits<float>::infinity();
    // The floor keeps the logarithm finite at 0 Hz. Distance is a ratio, not a difference: for
    // 1000 Hz between points at 500 and 1800, the factor 1.8 beats the factor 2, so 1800 is chosen
    // although 500 is nearer in hertz.
    const float at = std::log(std::max(hz, 1e-3f));
    for (std::size_t i = 0; i < measured.size(); ++i) {
        const float d = std::abs(std::log(std::max(measured[i].first, 1e-3f)) - at);
        // Strictly less, so of two equally distant points the earlier one stays.
        if (d < distance) {
            distance = d;
            best = i;
        }
    }
    return treatment_y(plot, top_db, after[best]);
}

} // namespace

// Three decades from 20 Hz to 20 kHz across the plot: 200 Hz gives log10(10) / 3, a third of the
// width. Frequencies outside land on the nearer edge, and zero or less goes left without reaching
// the logarithm.
float treatment_x(Rect plot, float hz) noexcept {
    const float t = hz > 0.0f ? std::clamp(std::log10(hz / 20.0f) / 3.0f, 0.0f, 1.0f) : 0.0f;
    return plot.min.x + t * plot.width();
}

// The plot spans 60 dB downward from `top_db`: with a top of 4, a level of -26 is 30 dB down and
// sits at half height. Levels outside the span are held at the top or bottom edge.
float treatment_y(Rect plot, float top_db, float db) noexcept {
    return plot.min.y + std::min(std::max(top_db - db, 0.0f), 60.0f) / 60.0f * plot.height();
}

std::vector<float> treatment_after_db(std::span<const std::pair<float, float>> measured,
                                      std::span<const ProposedMove> moves) {
    const dsp::MixMoves steps = active_moves(moves);
    dsp::Channel strip;
    // The strip is prepared before it takes parameters; it serves just to answer response_db.
    strip.prepare(48000, 64);
    const dsp::ProcessorDescriptor* channel = dsp::find_descriptor("channel");
    dsp::MixMoves cuts;
    for (const dsp::MixMove& step : steps) {
        if (channel != nullptr)
            for (const auto& [name, value] : step.strip_params())
                if (const std::optional<std::size_t> index = dsp::find_param(*channel, name))
                    strip.set_param(*index, value);
        // A dynamic band is drawn as the cut of its full range.
        if (const auto* r = step.as<dsp::ResonanceMove>()) {
            // A copy, since the steps are const here and the proposal itself must keep its dynamic
            // setting.
            dsp::ResonanceMove fixed = *r;
            fixed.dynamic = false;
            cuts.push_back({ fixed });
        } else if (const auto* p = step.as<dsp::PlosivesMove>()) {
            dsp::PlosivesMove fixed = *p;
            fixed.dynamic = false;
            cuts.push_back({ fixed });
        }
    }
    // The collected cuts are drawn through the EQ's own response: step_inserts turns them into
    // parameters, which overwrite the defaults by name. Names the descriptor doesn't know are
    // skipped.
    const dsp::ProcessorDescriptor* eq = dsp::find_descriptor("eq");
    std::vector<float> eq_values = eq_defaults(eq);
    if (eq != nullptr)
        for (const StepInsert& insert : step_inserts(cuts))
            if (insert.effect == "eq")
                for (const auto& [name, value] : insert.params)
                    if (const std::optional<std::size_t> index = dsp::find_param(*eq, name.view()))
                        eq_values[*index] = value;

    std::vector<float> after;
    after.reserve(measured.size());
    // Stages in series add in decibels: a point measured at -20 with +3 from the strip and -6 from
    // the EQ ends at -23.
    for (const auto& [hz, db] : measured)
        after.push_back(db + static_cast<float>(strip.response_db(hz)) +
                        static_cast<float>(dsp::eq_response_db(eq_values, {}, hz, k_rate).total_db));
    return after;
}

void treatment_picture(editors::Ui& ui, const Palette& palette, const TrackProposal& proposal) {
    const ImVec2 cursor = ImGui::GetCursorScreenPos();
    const Rect area = Rect::from_min_size({ cursor.x, cursor.y },
                                          { std::max(0.0f, ImGui::GetContentRegionAvail().x), k_treatment_picture_height });
    // Claims the area in the ImGui layout, so the next item starts below the picture instead of
    // over it.
    ImGui::ItemSize(ImVec2(area.width(), area.height()));
    // The 22 points above hold the legend and the 18 below the frequency labels.
    const Rect plot{ { area.min.x + 1.0f, area.min.y + 22.0f }, { area.max.x - 1.0f, area.max.y - 18.0f } };
    const std::vector<std::pair<float, float>>& measured = proposal.analysis.get().report.spectrum_curve;
    const std::vector<float> after = treatment_after_db(measured, proposal.moves);
    const dsp::MixMoves steps = active_moves(proposal.moves);

    float top_db = -std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < measured.size(); ++i)
        top_db = std::max({ top_db, measured[i].second, after[i] });
    // Leaves 4 dB of air above the higher of both curves: peaks of -18 measured and -15 after put
    // the top at -11 and the bottom at -71. Without points the maximum is still minus infinity,
    // hence the 0.
    top_db = measured.empty() ? 0.0f : top_db + 4.0f;

    Painter painter = ui.painter();
    editors::paint_panel(painter, palette, area);

    const Rgba grid = palette.dark ? Rgba::white_alpha(14) : Rgba::black_alpha(22);
    for (const float hz : k_grid_hz) {
        const float x = treatment_x(plot, hz);
        painter.line_segment({ x, plot.min.y }, { x, plot.max.y }, Stroke{ 1.0f, grid });
        painter.text({ x, area.max.y - 9.0f }, editors::center_center, frequency_text(hz, true), k_grid_font,
                     palette.text_weak);
    }

    const Rgba shade = editors::scale_opacity(k_amber, 0.08f);
    for (const dsp::MixMove& step : steps)
        if (const auto* f = step.as<dsp::FiltersMove>()) {
            // A cutoff at 20 Hz maps to the left edge and would shade nothing; the low-pass test
            // does the same for 20 kHz on the right.
            if (f->hp_on && f->hp_hz > 20.0f)
                painter.rect_filled({ plot.min, { treatment_x(plot, f->hp_hz), plot.max.y } }, 0.0f, shade);
            if (f->lp_on && f->lp_hz < 20000.0f)
                painter.rect_filled({ { treatment_x(plot, f->lp_hz), plot.min.y }, plot.max }, 0.0f, shade);
        }

    if (!measured.empty()) {
        std::vector<Vec2> line, curve;
        line.reserve(measured.size());
        curve.reserve(measured.size());
        for (std::size_t i = 0; i < measured.size(); ++i) {
            line.push_back({ treatment_x(plot, measured[i].first), treatment_y(plot, top_db, measured[i].second) });
            curve.push_back({ treatment_x(plot, measured[i].first), treatment_y(plot, top_db, after[i]) });
        }
        // The area under the measured curve, as one strip of quads down to the bottom.
        editors::Mesh fill;
        const Rgba under = editors::scale_opacity(palette.text_weak, 0.16f);
        for (std::size_t i = 0; i < line.size(); ++i) {
            fill.vertices.push_back({ line[i], under });
            fill.vertices.push_back({ { line[i].x, plot.max.y }, under });
            if (i > 0) {
                // Point i owns vertices 2i on the curve and 2i + 1 at the bottom. For i = 1, k is
                // 2 and the triangles are 0, 1, 2 and 1, 3, 2. The first point has no predecessor
                // and adds no quad.
                const auto k = static_cast<std::uint32_t>(2 * i);
                fill.indices.insert(fill.indices.end(), { k - 2, k - 1, k, k - 1, k + 1, k });
            }
        }
        painter.mesh(fill);
        const Rgba measured_line = editors::scale_opacity(palette.text_weak, 0.9f);
        painter.path(line, false, editors::transparent, Stroke{ measured_line.a == 0 ? 0.0f : 1.2f, measured_line });
        painter.path(curve, false, editors::transparent, Stroke{ palette.accent.a == 0 ? 0.0f : 1.8f, palette.accent });
    }

    const Rgba dot_ring = palette.dark ? editors::mixed_toward_black(editors::mix(palette.surface, palette.widget_fill, 0.3f), 0.25f)
                                       : editors::white;
    for (const dsp::MixMove& step : steps) {
        // Both kinds of cut are handled through their common base, so they get the same triangle
        // and stem.
        const dsp::CutMove* cut = step.as<dsp::ResonanceMove>();
        if (cut == nullptr)
            cut = step.as<dsp::PlosivesMove>();
        if (cut != nullptr) {
            const float x = treatment_x(plot, cut->freq_hz);
            const Vec2 triangle[] = { { x - 4.5f, plot.min.y + 1.0f }, { x + 4.5f, plot.min.y + 1.0f },
                                      { x, plot.min.y + 9.0f } };
            painter.path(triangle, true, k_amber, Stroke{});
            // The stem ends on the predicted curve at its nearest point, while x uses the exact
            // frequency.
            const float y = curve_y_at(measured, after, plot, top_db, cut->freq_hz);
            painter.line_segment({ x, plot.min.y + 9.0f }, { x, y }, Stroke{ 1.0f, editors::scale_opacity(k_amber, 0.45f) });
        } else if (const auto* band = step.as<dsp::EqBandMove>()) {
            const float x = treatment_x(plot, band->freq_hz);
            const float y = curve_y_at(measured, after, plot, top_db, band->freq_hz);
            painter.circle_filled({ x, y }, 4.5f, palette.accent);
            painter.circle_stroke({ x, y }, 4.5f, Stroke{ 1.5f, dot_ring });
            // Screen y grows downward, so a raise has its label above the dot and a cut below it;
            // a gain of exactly 0 counts as a raise.
            const bool raise = band->gain_db >= 0.0f;
            painter.text({ x, raise ? y - 11.0f : y + 12.0f }, editors::center_center, tr(band->label), k_purpose_font,
                         palette.text);
        }
    }

    const float legend_y = area.min.y + 12.0f;
    float x = area.min.x + 12.0f;
    const struct {
        const char* word;
        Rgba colour;
    } legend[] = { { "Measured", palette.text_weak }, { "After", palette.accent } };
    for (const auto& entry : legend) {
        painter.line_segment({ x, legend_y }, { x + 14.0f, legend_y }, Stroke{ 2.0f, entry.colour });
        const Rect word = painter.text({ x + 19.0f, legend_y }, { editors::Align::Min, editors::Align::Center },
                                       tr(entry.word), k_legend_font, palette.text_weak);
        // Advances from the drawn word's right edge, so translations of different length don't
        // overlap.
        x = word.max.x + 16.0f;
    }
}

} // namespace orvella::ui
