/*
 * Plots the input and output pitch of the latest frames over rows of semitones, with a read-out on
 * the right of the sung note, the target and how far the pitch was moved. Each call adds one pair
 * to the history before it draws, so time runs in frames, and the caller has to keep `history` and
 * `view_centre` from one frame to the next. Pitches are note numbers with fractions; 0 or less
 * means no pitch and leaves a gap in the curves.
 */
#include "effects/pitch/pitch_correct_editor.hpp"

#include "effects/kit/section_kit.hpp"
#include "text/note_names.hpp"

#include <orvella/dsp/pitch_corrector.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

constexpr float display_height = 230.0f;
constexpr float view_span = 14.0f;
constexpr float first_low = 53.0f;  // F3 .. G4 until a pitch arrives
constexpr float easing = 0.03f;
constexpr FontId row_font{monospace_family, 10.0f};
constexpr FontId legend_font{proportional_family, 10.5f};
constexpr FontId sung_font{monospace_family, 15.0f};
constexpr FontId target_font{semibold_family, 40.0f};
constexpr FontId moved_font{monospace_family, 11.5f};
constexpr FontId idle_font{semibold_family, 14.0f};

// A missing value reads as 0, which the code below takes as no pitch, so a short span is allowed.
float meter(std::span<const float> meters, std::size_t i) { return i < meters.size() ? meters[i] : 0.0f; }

std::string signed_whole(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.0f", static_cast<double>(v));
    return text;
}

// Gaps (0 or less) end one polyline and start the next.
void draw_curve(Painter& p, const PitchHistory& history, bool output, float right, float dx, float bottom,
                float low, float h, Stroke stroke, std::vector<Vec2>& points) {
    points.clear();
    // Anchored at the right: 10 entries begin 10 steps from the edge, and a full history begins at
    // the plot's left edge.
    const float left = right - static_cast<float>(history.size()) * dx;
    std::size_t i = 0;
    for (const auto& pair : history) {
        const float v = output ? pair.second : pair.first;
        if (v > 0.0f) {
            points.push_back({left + static_cast<float>(i) * dx, bottom - (v - low) / view_span * h});
        } else if (!points.empty()) {
            p.path(points, false, transparent, stroke);
            points.clear();
        }
        // Counts gaps as well, so that the points after one keep their place in time.
        ++i;
    }
    if (!points.empty()) {
        p.path(points, false, transparent, stroke);
    }
}

} // namespace

void pitch_display(Ui& ui, std::span<const float> meters, PitchHistory& history, float& view_centre,
                   std::int32_t key, std::uint32_t scale, std::uint32_t notes) {
    const Palette pal = ui_palette(ui);
    const float input = meter(meters, 0);
    const float output = meter(meters, 1);
    const float target = meter(meters, 2);

    history.emplace_back(input, output);
    while (history.size() > pitch_history_length) {
        history.pop_front();
    }
    // The first pitch sets the centre at once; after that it covers 3 % of the distance a frame,
    // so from 60 towards 72 it moves to 60.36. Without an output pitch the view stays put.
    if (output > 0.0f) {
        view_centre = view_centre > 0.0f ? view_centre + (output - view_centre) * easing : output;
    }
    // 7 is half of view_span, which keeps the centre in the middle of the plot; the two have to
    // change together.
    const float low = view_centre > 0.0f ? view_centre - 7.0f : first_low;

    SectionFrame frame = section_frame(ui, display_height);
    const Rect r = frame.rect;
    Painter& p = frame.painter;
    const Rect plot{{r.min.x + 40.0f, r.min.y + 8.0f}, {r.max.x - 200.0f, r.max.y - 8.0f}};
    const float h = plot.max.y - plot.min.y;
    const auto y_of = [&](float v) { return plot.max.y - (v - low) / view_span * h; };

    dsp::CorrectionSettings settings;
    settings.key = key;
    settings.scale = scale;
    settings.notes = notes;
    const float half = h / view_span * 0.5f;
    // Floor and ceiling take in the rows cut by the edges: a `low` of 53.4 gives rows 53 to 68.
    const auto last = static_cast<long>(std::ceil(low + view_span));
    for (auto n = static_cast<long>(std::floor(low)); n <= last; ++n) {
        const float y = y_of(static_cast<float>(n));
        const bool in_scale = dsp::note_allowed(settings, static_cast<std::int32_t>(n));
        const Rect band{{plot.min.x, y - half}, {plot.max.x, y + half}};
        // The target's band wins over the scale's. At scale 0 no other row gets a band, though the
        // lines and names still follow `in_scale`.
        if (target > 0.0f && static_cast<long>(target) == n) {
            p.rect_filled(band, 0.0f, scale_opacity(pal.accent, 0.18f));
        } else if (scale != 0 && in_scale) {
            p.rect_filled(band, 0.0f, scale_opacity(pal.surface, 0.60f));
        }
        p.line_segment({plot.min.x, y}, {plot.max.x, y},
                       {1.0f, scale_opacity(pal.text_weak, in_scale ? 0.25f : 0.08f)});
        if (in_scale) {
            p.text({r.min.x + 8.0f, y}, {Align::Min, Align::Center}, midi_note_name(n), row_font, pal.text_weak);
        }
    }

    thread_local std::vector<Vec2> points;
    // Divided by the full length, not the current size, so the curve keeps its time scale while
    // the history fills.
    const float dx = (plot.max.x - plot.min.x) / static_cast<float>(pitch_history_length);
    draw_curve(p, history, false, plot.max.x, dx, plot.max.y, low, h, {1.5f, scale_opacity(pal.text_weak, 0.70f)},
               points);
    draw_curve(p, history, true, plot.max.x, dx, plot.max.y, low, h, {2.5f, pal.accent}, points);

    p.text({plot.min.x + 8.0f, plot.max.y - 4.0f}, left_bottom, tr("Input pitch"), legend_font, pal.text_weak);
    p.text({plot.min.x + 104.0f, plot.max.y - 4.0f}, left_bottom, tr("Output pitch"), legend_font, pal.accent);

    const float cl = plot.max.x + 12.0f;
    const float cr = r.max.x - 10.0f;
    const float cx = (cl + cr) / 2.0f;
    const float w = cr - cl;
    if (input > 0.0f && target > 0.0f) {
        p.text({cx, plot.min.y + 10.0f}, center_center, tr("Sung"), legend_font, pal.text_weak);
        // 60.3 reads as note 60 and +30 cents, 59.6 as note 60 and -40.
        const float sung = std::round(input);
        p.text({cx, plot.min.y + 30.0f}, center_center,
               midi_note_name(static_cast<long>(sung)) + "  " + signed_whole((input - sung) * 100.0f), sung_font,
               pal.text);
        p.text({cx, plot.min.y + 62.0f}, center_center, tr("Target"), legend_font, pal.text_weak);
        p.text({cx, plot.min.y + 96.0f}, center_center, midi_note_name(static_cast<long>(target)), target_font,
               pal.accent);
        const float moved = (output - input) * 100.0f;
        const float track = w - 8.0f;
        const float top = plot.max.y - 48.0f;
        const float bottom = plot.max.y - 40.0f;
        p.rect_filled({{cx - track / 2.0f, top}, {cx + track / 2.0f, bottom}}, 4.0f, pal.surface);
        // The bar stops at 100 cents either way while the text below goes on: with a track of 170
        // px, 40 cents reach 34 px from the centre and 150 cents the full 85.
        const float end = cx + track * std::clamp(moved / 100.0f, -1.0f, 1.0f) * 0.5f;
        p.rect_filled({{std::min(cx, end), top}, {std::max(cx, end), bottom}}, 4.0f, pal.accent);
        p.line_segment({cx, plot.max.y - 51.0f}, {cx, plot.max.y - 37.0f}, {1.0f, pal.text_weak});
        p.text({cx, plot.max.y - 22.0f}, center_center,
               fill_placeholders(tr("Moved by {cents} cents"), {{"cents", signed_whole(moved)}}), moved_font,
               pal.text_weak);
    } else {
        p.text({cx, (plot.min.y + plot.max.y) / 2.0f}, center_center, tr("Sing or play a note"), idle_font,
               pal.text_weak);
    }
    // The history grows by one step a frame, so without this the curves could stand still until
    // some input arrives.
    ui.request_repaint();
    add_space(8.0f);
}

} // namespace orvella::editors
