/*
 * Draws the animated LFO card and the cards below it. Each frame `modulation_lfo_display` reads
 * the parameters into an LfoPicture, `lfo_display_card` paints that picture without touching the
 * parameters, and `show_chorus_editor` adds the controls. Curves and dots take their heights from
 * the same `lfo_value` and the same depth scaling, which is what keeps the dots on the curves.
 */
#include "effects/modulation/lfo_display.hpp"

#include "effects/kit/section_kit.hpp"
#include "effects/modulation/chorus_editor.hpp"

#include <orvella/dsp/tempo_sync.hpp>
#include <orvella/editors/effects/section_frame.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace orvella::editors {
namespace {

constexpr float card_height = 130.0f;
constexpr float plot_inset_x = 14.0f;
constexpr float plot_inset_y = 18.0f;
constexpr std::size_t curve_points = 201;
constexpr float dot_radius = 5.0f;
// The right channel's dots at half strength, premultiplied.
constexpr Rgba amber_half{116, 100, 32, 128};

// The part of `p` within its cycle. fmod keeps the sign of its argument, so a negative result is
// moved up by one: -0.25 becomes 0.75.
template <class T>
T fraction(T p) noexcept {
    const T f = std::fmod(p, T(1));
    return f < T(0) ? f + T(1) : f;
}

} // namespace

LfoShape lfo_shape_of(std::string_view processor_id) noexcept {
    if (processor_id == "phaser") {
        return LfoShape::raised_cosine;
    }
    if (processor_id == "flanger") {
        return LfoShape::triangle;
    }
    return LfoShape::sine;
}

float lfo_value(LfoShape shape, float p) noexcept {
    constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;
    switch (shape) {
    case LfoShape::raised_cosine:
        return 0.5f - 0.5f * std::cos(two_pi * p);
    case LfoShape::triangle: {
        const float f = fraction(p);
        // Rises over the first half and falls over the second: 0.25 gives 0.5, 0.5 gives 1 and
        // 0.75 gives 0.5 again.
        return f < 0.5f ? 2.0f * f : 2.0f - 2.0f * f;
    }
    case LfoShape::sine:
        break;
    }
    return 0.5f + 0.5f * std::sin(two_pi * p);
}

double lfo_rate_hz(bool sync, float note, float rate, double bpm) noexcept {
    if (!sync) {
        return static_cast<double>(rate);
    }
    // The floor on the period avoids a division by zero and caps the synced rate at 100 Hz.
    return 1.0 / std::max(dsp::sync_note_seconds(note, bpm), 0.01);
}

void lfo_display_card(Ui& ui, const LfoPicture& picture) {
    SectionFrame frame = section_frame(ui, card_height);
    Painter& painter = frame.painter;
    const Rect card = frame.rect;
    const Palette pal = ui_palette(ui);
    const float left = card.min.x + plot_inset_x;
    const float right = card.max.x - plot_inset_x;
    const float top = card.min.y + plot_inset_y;
    const float bottom = card.max.y - plot_inset_y;
    const float w = right - left;
    const float h = bottom - top;
    const float depth = static_cast<float>(picture.depth);
    // Depth shrinks the curve around the middle of the plot: at depth 0.5 a value of 1 sits at 75%
    // of the height and a value of 0 at 25%.
    const auto y_of = [&](float v) { return bottom - (0.5f + (v - 0.5f) * depth) * h; };

    std::array<Vec2, curve_points> points;
    const auto curve = [&](float offset, Rgba colour) {
        for (std::size_t i = 0; i < curve_points; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(curve_points - 1);
            points[i] = {left + t * w, y_of(lfo_value(picture.shape, 2.0f * t + offset))};
        }
        painter.path(points, false, transparent, {2.0f, colour});
    };
    const float stereo = static_cast<float>(picture.stereo);
    curve(0.0f, pal.accent);
    // Without a stereo offset the two curves coincide, and the amber one covers the accent one
    // because it is painted last.
    curve(stereo, signal_amber);

    // The phase in double: the clock grows without bound.
    const float f = static_cast<float>(fraction(picture.time * picture.rate_hz));
    // The plot spans two cycles, so a phase of 0.5 lies a quarter of the way across. The second
    // dot is half the width further on, one whole cycle later, and can reuse the same height.
    const float x = left + 0.5f * f * w;
    const float second = x + 0.5f * w;
    const float y_left = y_of(lfo_value(picture.shape, f));
    const float y_right = y_of(lfo_value(picture.shape, f + stereo));
    painter.circle_filled({x, y_left}, dot_radius, pal.accent);
    painter.circle_filled({second, y_left}, dot_radius, scale_opacity(pal.accent, 0.5f));
    painter.circle_filled({x, y_right}, dot_radius, signal_amber);
    painter.circle_filled({second, y_right}, dot_radius, amber_half);

    char rate[32];
    std::snprintf(rate, sizeof rate, "%.2f Hz", picture.rate_hz);
    painter.text({card.max.x - 10.0f, card.min.y + 8.0f}, {Align::Max, Align::Min}, shown_decimals(rate),
                 FontId{semibold_family, 14.0f}, pal.accent);
    const FontId legend{proportional_family, 10.0f};
    painter.text({card.min.x + 10.0f, card.min.y + 8.0f}, left_top, tr("L"), legend, pal.accent);
    painter.text({card.min.x + 22.0f, card.min.y + 8.0f}, left_top, tr("R"), legend, signal_amber);
}

void modulation_lfo_display(Ui& ui, ParamAccess& params) {
    const bool sync = params.get("sync") >= 0.5f;
    const std::string_view id = params.info().id;
    LfoPicture picture;
    picture.shape = lfo_shape_of(id);
    // Just the parameters that the sync state calls for are read; the fixed values in the other
    // places do not affect the result.
    picture.rate_hz = lfo_rate_hz(sync, sync ? params.get("note") : 0.0f, sync ? 0.0f : params.get("rate"),
                                  sync ? params.tempo() : 120.0);
    picture.depth = static_cast<double>(params.get("depth")) / 100.0;
    picture.stereo = static_cast<double>(params.get("stereo")) / 360.0;
    // The phase is clock time multiplied by rate, with nothing accumulated, so a change of rate
    // makes the dots jump to another phase.
    picture.time = ImGui::GetTime();
    lfo_display_card(ui, picture);
    ui.request_repaint();
    add_space(8.0f);
    show_chorus_editor(ui, params, sync, id);
}

} // namespace orvella::editors
