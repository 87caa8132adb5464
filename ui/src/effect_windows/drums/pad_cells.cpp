/*
 * Draws a row of drum pads and reports which one was pressed and how hard. For each cell the
 * pointer is handled first, then the cell is painted from the host's parameters, the pad's sample
 * and its activity level. Selection and press go back through the caller's references, while the
 * text and velocity helpers depend only on their arguments.
 */
#include "effect_windows/drums/pad_cells.hpp"

#include "orvella/ui/effect_windows/drums/drum_voices.hpp"
#include "orvella/ui/effect_windows/drums/pad_overview.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include "orvella/core/file_path.hpp"
#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/toolkit/fonts.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/editors/toolkit/ui.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvella::ui::drums {
namespace {

using editors::Rect;
using editors::Rgba;
using editors::Vec2;

constexpr Rgba k_background = Rgba::rgb(28, 32, 41);
constexpr Rgba k_light_text = Rgba::rgb(236, 240, 246);
constexpr float k_radius = 8.0f;
constexpr float k_inset = 10.0f;
const editors::FontId k_name_font{ editors::semibold_family, 12.5f };
const editors::FontId k_badge_font{ editors::proportional_family, 9.5f };
// Indexed by the rounded value of a pad's model parameter, so the order matters.
constexpr std::array<std::string_view, 3> k_models{ "808", "909", "Acoustic" };

// The square root lifts quiet levels: 0.25 shows as 0.5. A pad without a meter, or with a value
// that is not finite, shows as silent.
float activity(std::span<const float> meters, std::size_t pad) noexcept {
    const float v = pad < meters.size() ? meters[pad] : 0.0f;
    return std::isfinite(v) ? std::sqrt(std::clamp(v, 0.0f, 1.0f)) : 0.0f;
}

// Paints back to front, so the name, badge and wave lie over the fill. The activity m, from 0 to
// 1, drives the brightness: the pad colour's share of the fill runs from 0.16 to 0.71.
void paint_cell(editors::Painter& painter, const InsertParamHost& host, std::size_t pad, Rect r, float m,
                bool selected) {
    const Rgba c = drum_pad_colour(pad);
    const std::optional<std::string> sample = pad_sample_path(host, pad);

    painter.rect_filled(r, k_radius, editors::mix(k_background, c, 0.16f + 0.55f * m));
    painter.rect({ r.min, { r.max.x, (r.min.y + r.max.y) * 0.5f } }, k_radius, editors::Corners::top,
                 Rgba::white_alpha(6), {});
    painter.rect_filled({ { r.min.x + k_inset, r.min.y }, { r.max.x - k_inset, r.min.y + 2.5f } }, 2.0f,
                        editors::scale_opacity(c, 0.55f + 0.45f * m));
    if (m > 0.05f) {
        // Outside the cell: the stroke's inner edge lies 1.5 px out.
        painter.rect_stroke(r.shrink(-4.5f), 12.0f, { 3.0f, editors::scale_opacity(c, 0.5f * m) });
    }
    if (selected)
        painter.rect_stroke(r, k_radius, { 1.8f, editors::mix(c, editors::white, 0.35f) });
    else
        painter.rect_stroke(r, k_radius, { 1.0f, Rgba::white_alpha(10) });

    painter.text({ r.min.x + k_inset, r.min.y + k_inset }, editors::left_top, editors::tr(drum_voices[pad].name),
                 k_name_font, selected ? k_light_text : editors::scale_opacity(k_light_text, 0.9f));

    const std::string id(drum_voices[pad].id);
    std::string badge = pad_badge_text(sample, host.get(id + "_model"));
    // Only a model name is translated; a sample's file name is shown as it is.
    if (!sample)
        badge = std::string(editors::tr(badge));
    Vec2 size{};
    // Without fonts the text size stays zero and the pill shrinks to its padding.
    if (painter.fonts() != nullptr) {
        const ImVec2 laid = painter.fonts()->text_size(badge, k_badge_font);
        size = { laid.x, laid.y };
    }
    // Placed from the right: the pill is 10 wider than its text, so it always ends 8 inside the
    // cell. With text 30 wide and a cell ending at 200, it spans 152 to 192.
    const Vec2 pill{ r.max.x - size.x - 18.0f, r.min.y + 9.0f };
    painter.rect_filled({ pill, { pill.x + size.x + 10.0f, pill.y + size.y + 4.0f } }, 4.0f, Rgba::black_alpha(70));
    if (!badge.empty())
        painter.text({ pill.x + 5.0f, pill.y + 2.0f }, editors::left_top, badge, k_badge_font,
                     editors::scale_opacity(k_light_text, 0.75f));

    const PadEnvelope envelope = pad_envelope(host, pad, sample);
    // The wave gets what the name and badge leave: 21 points of a cell 58 high.
    paint_wave_samples(painter, { { r.min.x + k_inset, r.min.y + 30.0f }, { r.max.x - k_inset, r.max.y - 7.0f } },
                       *envelope, editors::scale_opacity(editors::mix(k_light_text, c, 0.35f), 0.75f + 0.25f * m));
}

} // namespace

// Maps top to bottom onto 40 to 127, truncated, so the middle gives 83. Without a usable position
// the fraction is 0.7, which gives 100.
std::uint8_t pad_velocity(std::optional<float> y, float top, float bottom) noexcept {
    float f = 0.7f;
    if (y && bottom > top)
        f = (*y - top) / (bottom - top);
    if (!std::isfinite(f))
        f = 0.7f;
    return static_cast<std::uint8_t>(std::clamp(f, 0.0f, 1.0f) * 87.0f + 40.0f);
}

std::string pad_badge_text(const std::optional<std::string>& sample, float model) {
    if (sample) {
        const std::string_view path = *sample;
        const std::size_t slash = path.rfind('/');
        return std::string(file_stem(slash == std::string_view::npos ? path : path.substr(slash + 1)));
    }
    // Rounded, then clamped to the table: 1.4 picks "909" and 2.7 picks "Acoustic". A value that
    // is not finite picks the first name, which keeps the cast to an index defined.
    const float rounded = std::isfinite(model) ? std::round(model) : 0.0f;
    return std::string(k_models[static_cast<std::size_t>(std::clamp(rounded, 0.0f, 2.0f))]);
}

// A pad number past the end is read as the last pad.
std::string pad_tooltip(std::size_t pad) {
    return editors::fill_placeholders(
        editors::tr("Note {key}. Click to play and edit it; lower on the pad plays louder"),
        { { "key", std::to_string(drum_voices[std::min(pad, k_voice_count - 1)].key) } });
}

// Writes press and selected only when a cell is pressed, so one pair can be passed through several
// rows. The caller must start each frame with an empty press, or an old one would persist.
void pad_cell(editors::Ui& ui, const InsertParamHost& host, std::span<const float> meters,
              std::span<const std::uint8_t> pads, Vec2 size, float gap, std::uint64_t& selected, PadPress& press) {
    const ImVec2 cursor = ImGui::GetCursorScreenPos();
    const float count = static_cast<float>(pads.size());
    // Reserves the row as a single item, because the cells are placed by arithmetic: four of 100
    // with gaps of 8 take 424. The cursor is read before this call moves it.
    ImGui::ItemSize(ImVec2(count * size.x + std::max(0.0f, count - 1.0f) * gap, size.y));
    editors::Painter base = ui.painter();
    for (std::size_t i = 0; i < pads.size(); ++i) {
        const std::size_t pad = std::min<std::size_t>(pads[i], k_voice_count - 1);
        const Rect r = Rect::from_min_size({ cursor.x + static_cast<float>(i) * (size.x + gap), cursor.y }, size);
        const std::string name = "drum-pad " + std::to_string(pad);
        editors::Response response = ui.interact(r, ui.make_id(name), editors::Sense::ClickAndDrag);
        if (response.pressed) {
            const std::optional<Vec2> pointer = ui.input().pointer;
            press = PadPress{ true, drum_voices[pad].key,
                              pad_velocity(pointer ? std::optional<float>(pointer->y) : std::nullopt, r.min.y,
                                           r.max.y) };
            // Set before painting, so the pressed cell gets its selected outline in the same
            // frame.
            selected = pad;
        }
        // The clip reaches 6 past the cell to leave room for the activity outline drawn around it.
        editors::Painter painter = base.with_clip_rect(r.shrink(-6.0f));
        paint_cell(painter, host, pad, r, activity(meters, pad), selected == pad);
        if (response.hovered)
            editors::attach_tooltip(response, pad_tooltip(pad));
    }
}

} // namespace orvella::ui::drums
