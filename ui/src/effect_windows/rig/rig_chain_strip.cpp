/*
 * Builds the list of chips afresh from the host's parameters, measures their names, shrinks chips
 * and gaps together when the row is too narrow, and paints them over a signal line. Clicks are
 * remembered during the loop and acted on after it: a pedal's becomes a parameter write, the amp's
 * sets the picker in the shared editor state, which the editor shows later. The cabinet's menu is
 * the exception and runs inside the loop, since it hangs on that chip's response.
 */
#include "effect_windows/rig/rig_chain_strip.hpp"

#include "effect_windows/rig/amp_section.hpp"
#include "effect_windows/rig/anchored_menu.hpp"
#include "effect_windows/rig/cabinet_section.hpp"
#include "effect_windows/rig/pedalboard.hpp"
#include "effect_windows/rig/rig_editor.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <optional>

namespace orvella::ui {

using editors::Rect;
using editors::Rgba;
using editors::Vec2;

namespace {

// Pedal types drawn behind the cabinet; the remaining types go before the amp.
bool after_cabinet(std::uint64_t type) noexcept { return type == 10 || type == 11 || type == 20; }

std::string fill(std::string_view english, std::string_view name) {
    return editors::fill_placeholders(editors::tr(english), { { "name", std::string(name) } });
}

} // namespace

std::vector<ChainChip> chain_chips(const InsertParamHost& host) {
    std::vector<std::uint64_t> occupied;
    for (std::uint64_t slot = 0; slot < 8; ++slot)
        if (pedal_type(host, slot) != 0)
            occupied.push_back(slot);
    const auto pedal_chip = [&](std::uint64_t slot) {
        const PedalSummary s = pedal_summary(host, slot);
        return ChainChip{ ChainChipKind::Pedal, slot, s.name, s.colour, s.on };
    };
    std::vector<ChainChip> chips;
    // Two passes over the occupied slots keep slot order within each group. With types 3, 10 and 5
    // in slots 0 to 2, the chips are slot 0, slot 2, amp, cabinet, slot 1. A chip therefore
    // carries its slot, as its place in the row does not tell it.
    for (const std::uint64_t slot : occupied)
        if (!after_cabinet(pedal_type(host, slot)))
            chips.push_back(pedal_chip(slot));

    const std::shared_ptr<const CaptureLibrary> library = capture_library({}, false);
    const auto v = amp_value(host);
    std::string amp_name;
    // Built-in amps count from 1, so value 1 reads entry 0. Other values, 0 included, show the
    // name of the loaded capture, or the invitation to choose when there is none.
    if (v && *v >= 1 && *v <= BUILTIN_AMPS.size())
        amp_name = std::string(BUILTIN_AMPS[*v - 1].name);
    else
        amp_name = slot_display_name(host, "amp", library.get()).value_or(std::string(editors::tr("Choose an amp")));
    chips.push_back({ ChainChipKind::Amp, 0, std::move(amp_name),
                      amp_head_style(current_amp_style(host, library.get())).panel, true });
    chips.push_back({ ChainChipKind::Cab, 0, std::string(editors::tr(cabinet_names()[cabinet_index(host)])),
                      Rgba::rgb(0x34, 0x34, 0x38), true });
    for (const std::uint64_t slot : occupied)
        if (after_cabinet(pedal_type(host, slot)))
            chips.push_back(pedal_chip(slot));
    return chips;
}

Rgba chain_label_colour(Rgba chip) noexcept {
    // The weights are the Rec. 709 ones. The cabinet's 0x34, 0x34, 0x38 gives about 52, hence a
    // white label.
    const double luma = 0.2126 * chip.r + 0.7152 * chip.g + 0.0722 * chip.b;
    return luma > 150.0 ? Rgba::rgb(0x14, 0x14, 0x14) : editors::white;
}

void rig_chain_strip(editors::Ui& ui, InsertParamHost& host, RigEditorState& state) {
    const float width = ui.available_width();
    // Room without an id: the chips inside it take the pointer.
    ImGui::Dummy({ width, 42.0f });
    const Rect row{ ImGui::GetItemRectMin(), ImGui::GetItemRectMax() };
    const float x0 = row.min.x;
    const float x1 = row.max.x;
    const float ym = row.center().y;
    const editors::Palette palette = editors::theme_palette(ui.dark_mode());
    const Rgba dim = palette.text_weak;
    const Rgba outline = palette.text;

    const std::vector<ChainChip> chips = chain_chips(host);
    const editors::FontId font = editors::semibold_font(11.0f);
    std::vector<float> natural;
    float total = 0.0f;
    for (const ChainChip& chip : chips) {
        natural.push_back(std::clamp(ui.fonts().text_size(chip.name, font).x, 40.0f, 150.0f) + 26.0f);
        total += natural.back();
    }
    const float n = static_cast<float>(chips.size());
    // One factor scales chips and gaps alike, leaving 20 points free at both ends. Ten chips of
    // 100 in a row of 800 need 11 * 22 + 1000 = 1242 but have 760, so u is about 0.61 and a gap
    // about 13.5. Amp and cabinet are always present, so the divisor is not zero; a row with room
    // to spare stays at 1, aligned left.
    const float u = std::min(1.0f, (x1 - x0 - 40.0f) / ((n + 1.0f) * 22.0f + total));
    const float g = 22.0f * u;

    editors::Painter painter = ui.painter();
    const Rgba line = editors::scale_opacity(dim, 0.6f);
    painter.line_segment({ x0 + 6.0f, ym }, { x1 - 14.0f, ym }, { 1.5f, line });
    painter.circle_stroke({ x0 + 6.0f, ym }, 3.0f, { 1.5f, line });
    const std::array<Vec2, 3> arrow{ Vec2{ x1 - 6.0f, ym }, Vec2{ x1 - 15.0f, ym - 5.0f }, Vec2{ x1 - 15.0f, ym + 5.0f } };
    painter.path(arrow, true, line, {});

    std::optional<std::size_t> clicked;
    float x = x0 + 20.0f + g;
    for (std::size_t i = 0; i < chips.size(); ++i) {
        const ChainChip& chip = chips[i];
        const Rect r{ { x, ym - 17.0f }, { x + u * natural[i], ym + 17.0f } };
        x = r.max.x + g;
        // The id follows the place in the row, not the slot.
        editors::Response response = ui.interact(r, ui.make_id("chain " + std::to_string(i)), editors::Sense::Click);
        painter.rect_filled(r, 6.0f, palette.well);
        painter.rect_filled(r.shrink(1.0f), 5.0f, chip.on ? chip.colour : editors::scale_opacity(chip.colour, 0.25f));
        if (response.hovered) {
            painter.rect_stroke(r.shrink(-1.5f), 7.0f, { 1.5f, outline });
            ui.set_cursor(editors::CursorIcon::PointingHand);
        }
        painter.text(r.center(), editors::center_center,
                     editors::fit_text(ui.fonts(), chip.name, std::max(r.width() - 10.0f, 0.0f), font), font,
                     chip.on ? chain_label_colour(chip.colour) : dim);
        switch (chip.kind) {
        case ChainChipKind::Cab:
            editors::attach_tooltip(response, fill("{name}: click to choose the cabinet", chip.name));
            // A true result means the menu is open and must be closed by end_anchored_menu.
            if (anchored_menu(ui, response, "cab-menu", 0.0f)) {
                cabinet_menu(ui, cabinet_index(host), host);
                end_anchored_menu();
            }
            break;
        case ChainChipKind::Amp:
            editors::attach_tooltip(response, fill("{name}: click to choose the amp", chip.name));
            break;
        case ChainChipKind::Pedal:
            editors::attach_tooltip(response, fill(chip.on ? "{name}: click to switch it off"
                                                           : "{name} (off): click to switch it on",
                                                   chip.name));
            break;
        }
        if (response.clicked && chip.kind != ChainChipKind::Cab)
            clicked = i;
    }
    // Acting after the loop lets the whole row be painted from one reading of the host.
    if (!clicked)
        return;
    const ChainChip& chip = chips[*clicked];
    if (chip.kind == ChainChipKind::Amp) {
        state.picker = OpenPicker{ PickerMode::Amp, 0 };
        state.search.clear();
    } else {
        // Parameter names count pedals from 1: slot 0 is switched by "p1_on".
        write_param(host, "p" + std::to_string(chip.slot + 1) + "_on", chip.on ? 0.0f : 1.0f);
    }
}

} // namespace orvella::ui
