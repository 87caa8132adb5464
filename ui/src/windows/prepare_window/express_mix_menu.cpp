/*
 * Builds the Express Mix menu and paints a small mixer badge. The three mode rows only leave a
 * request in `waiting`, whereas the remove and bypass rows edit the History at once through the
 * shared commands. The mixer's submenu is the same menu under a caption.
 */
#include "windows/prepare_window/express_mix_menu.hpp"

#include "orvella/editors/text/translation.hpp"
#include "orvella/ui/menus/menu_rows.hpp"
#include "windows/prepare_window/express_mix_commands.hpp"

#include <imgui.h>

#include <array>
#include <string>
#include <string_view>

namespace orvella::ui {

namespace {

void hover_text(std::string_view english) {
    // Refers to the last item submitted, so it has to be called directly after its row. The flag
    // shows the hint over a disabled row as well.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        const std::string_view text = editors::tr(english);
        // Passes the length because a string_view need not end in a null, and keeps a percent sign
        // in a translation from being read as a format.
        ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
    }
}

// Seven tenths, rounded half up in whole numbers: 255 gives 179, where a
// binary 0.7 would fall just short of the half.
std::uint8_t scaled(std::uint8_t channel) { return static_cast<std::uint8_t>((channel * 7 + 5) / 10); }

} // namespace

void express_mix_menu(editors::Ui& ui, History& history, const std::vector<std::uint64_t>& track_ids,
                      std::optional<ExpressMixRequest>& waiting) {
    struct Ask {
        std::string_view text;
        std::string_view hover;
        ExpressMixMode mode;
    };
    static constexpr std::array<Ask, 3> asks = { {
        { "Clean up…", "Useless lows, resonances, plosives and sibilance, bleed", ExpressMixMode::CleanUp },
        { "Bring out…", "The instrument's colour, an even level", ExpressMixMode::BringOut },
        { "Both…", "Clean up, then bring out", ExpressMixMode::Both },
    } };
    for (const Ask& ask : asks) {
        // The click is kept until the hover text has been handled, while the row is still the last
        // item.
        const bool clicked = menu_row(ui, editors::tr(ask.text), {}, false, true);
        hover_text(ask.hover);
        if (clicked)
            request_express_mix(waiting, track_ids, ask.mode);
    }
    ImGui::Separator();

    const Project& project = history.project;
    // Both states are read once, before either row below can edit the records.
    const bool applied = any_express_mix(project, track_ids);
    const bool bypassed = any_express_mix_bypassed(project, track_ids);
    if (menu_row(ui, editors::tr("Remove the Express Mix"), {}, false, applied)) {
        remove_express_mix(history, track_ids);
        // After the removal the two flags no longer describe the project, so the bypass row is
        // left out for this frame.
        return;
    }
    // One bypassed track is enough to offer turning back on. The choice applies to all the ids, so
    // a mixed selection is switched on together first and can be bypassed together next time.
    const std::string_view toggle = bypassed ? "Turn the Express Mix back on" : "Bypass the Express Mix";
    const bool clicked = menu_row(ui, editors::tr(toggle), {}, false, applied);
    hover_text("Compares with the track as it was, without losing anything");
    if (clicked)
        set_express_mix_bypass(history, track_ids, !bypassed);
}

void mixer_express_mix_submenu(editors::Ui& ui, History& history, std::uint64_t strip_track,
                               const std::vector<std::uint64_t>& track_ids, std::optional<ExpressMixRequest>& waiting) {
    menu_caption(ui, express_mix_submenu_heading(history.project, strip_track, track_ids));
    express_mix_menu(ui, history, track_ids, waiting);
}

void paint_mix_badge(editors::Painter& painter, editors::Rect rect, editors::Rgba colour) {
    // The lines are a scaled-down shade, alpha included, so the knobs in the full colour stand
    // out; a channel of 200 becomes 140.
    const editors::Rgba line{ scaled(colour.r), scaled(colour.g), scaled(colour.b), scaled(colour.a) };
    const float w = rect.max.x - rect.min.x;
    const float h = rect.max.y - rect.min.y;
    constexpr std::array<float, 3> across = { 0.2f, 0.5f, 0.8f };
    constexpr std::array<float, 3> knob_at = { 0.35f, 0.7f, 0.5f };
    // In a badge 20 wide the lines stand at 4, 10 and 16, each with a knob 5.2 wide at its own
    // height.
    for (std::size_t i = 0; i < across.size(); ++i) {
        const float x = rect.min.x + across[i] * w;
        painter.line_segment({ x, rect.min.y }, { x, rect.max.y }, editors::Stroke{ 1.1f, line });
        const float y = rect.min.y + knob_at[i] * h;
        const float half = 0.13f * w;
        painter.rect_filled(editors::Rect{ { x - half, y - 1.3f }, { x + half, y + 1.3f } }, 1.0f, colour);
    }
}

} // namespace orvella::ui
