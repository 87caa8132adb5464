/*
 * Draws one frame of the imager's editor from top to bottom: the displays, a strip that marks the
 * correlation between -1 and +1, and the rows of knobs. The correlation is the first meter
 * reading, while the displays get the whole span and the parameter access too. Each frame asks for
 * the next one, so the drawing keeps moving without input from the user.
 */
#include "effects/stereo/stereo_editors.hpp"

#include "effects/kit/section_cards.hpp"
#include "effects/kit/section_kit.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

constexpr float display_size = 220.0f;
constexpr FontId reading_font{proportional_family, 11.5f};
constexpr FontId scale_font{proportional_family, 8.5f};
// Premultiplied: the fixed red and green at 25 %.
constexpr Rgba red_quarter{58, 18, 18, 64};
constexpr Rgba green_quarter{22, 49, 28, 64};
constexpr Corners right_corners =
    static_cast<Corners>(static_cast<unsigned>(Corners::top_right) | static_cast<unsigned>(Corners::bottom_right));

const std::vector<KnobSection> imager_sections{
    {"Width", {"low_width", "mid_width", "high_width"}, std::nullopt},
    {"Bands", {"low_split", "high_split", "mono_bass"}, std::nullopt},
    {"Stereoize", {"stereoize", "stereoize_time"}, std::nullopt},
    {"Output", {"output"}, std::nullopt},
};

// The scale starts 130 from the row's left edge, clear of the text, and stops 40 short of the
// right one. In a row 400 wide it runs from 130 to 360, so a correlation of 0.5 gives u = 0.75 and
// puts the dot at 302.5.
void correlation_strip(Ui& ui, const Palette& pal, float c) {
    const Rect r = ui.allocate({ui.available_width(), 30.0f}, Sense::Hover).rect;
    Painter p = ui.painter();
    const float cy = (r.min.y + r.max.y) / 2.0f;
    p.text({r.min.x, cy}, {Align::Min, Align::Center},
           std::string(tr("Correlation")) + " " + signed_correlation_text(c), reading_font, pal.text);
    const float left = r.min.x + 130.0f;
    const float right = r.max.x - 40.0f;
    const float middle = (left + right) / 2.0f;
    p.rect({{left, cy - 4.0f}, {middle, cy + 4.0f}}, 4.0f, Corners::left, red_quarter, {});
    p.rect({{middle, cy - 4.0f}, {right, cy + 4.0f}}, 4.0f, right_corners, green_quarter, {});
    // Scale numbers, the same in every language.
    p.text({left, cy + 6.0f}, {Align::Center, Align::Min}, "-1", scale_font, pal.text_weak);
    p.text({middle, cy + 6.0f}, {Align::Center, Align::Min}, "0", scale_font, pal.text_weak);
    p.text({right, cy + 6.0f}, {Align::Center, Align::Min}, "+1", scale_font, pal.text_weak);
    // Keeps the dot on the scale; the text is made from the unlimited value.
    const float u = (std::clamp(c, -1.0f, 1.0f) + 1.0f) / 2.0f;
    p.circle_filled({left + u * (right - left), cy}, 6.0f, c < 0.0f ? signal_red : signal_green);
}

} // namespace

// Adding 0.0 turns a negative zero into a positive one: -0.004 rounds to -0, which the sign flag
// would otherwise print as "-0.00".
std::string signed_correlation_text(float correlation) {
    // Rounded first, so that whatever shows as zero shows as plus zero.
    const float shown = std::round(correlation * 100.0f) / 100.0f + 0.0f;
    char text[32];
    std::snprintf(text, sizeof text, "%+.2f", static_cast<double>(shown));
    return shown_decimals(text);
}

void show_imager_editor(Ui& ui, ParamAccess& params, std::span<const float> meters) {
    // Without readings the dot rests at the +1 end, in green.
    const float c = meters.empty() ? 1.0f : meters[0];
    const Palette pal = ui_palette(ui);
    imager_displays(ui, display_size, pal, meters, params);
    add_space(6.0f);
    correlation_strip(ui, pal, c);
    // The scope and the correlation move with every block of audio.
    ui.request_repaint();
    add_space(8.0f);
    section_rows(ui, params, imager_sections, param_applies);
}

} // namespace orvella::editors
