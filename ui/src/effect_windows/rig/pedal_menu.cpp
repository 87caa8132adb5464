/*
 * Offers the changes to one pedal slot and rewrites the slots when pedals move. Choosing a type
 * writes a single parameter, choosing a capture only opens the picker for the slot, and moving or
 * removing builds a new order and hands it to move_pedals. Slots count from 0 in the code but from
 * 1 in parameter and file names.
 */
#include "effect_windows/rig/pedal_menu.hpp"

#include "effect_windows/rig/anchored_menu.hpp"
#include "effect_windows/rig/pedalboard.hpp"
#include "effect_windows/rig/rig_editor.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"
#include "menus/panel_text.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <optional>
#include <string>

namespace orvella::ui {
namespace {

// Runs parallel to k_defaults: the same index gives a suffix and the value an emptied slot gets,
// so both arrays must change together.
constexpr std::array<std::string_view, 5> k_suffixes{ "type", "on", "k1", "k2", "k3" };
constexpr std::array<float, 5> k_defaults{ 0.0f, 1.0f, 5.0f, 5.0f, 5.0f };

// Slot 0 with "k1" gives "p1_k1".
std::string pedal_param(std::uint64_t slot, std::string_view suffix) {
    return "p" + std::to_string(slot + 1) + "_" + std::string(suffix);
}
std::string pedal_file(std::uint64_t slot) { return "pedal" + std::to_string(slot + 1); }

} // namespace

// The numbers are indices into the pedal table that pedal_row reads. Type 12, the capture, is left
// out because the menu offers it through an entry of its own.
const std::array<PedalMenuGroup, 4>& pedal_menu_groups() {
    static const std::array<PedalMenuGroup, 4> groups{ {
        { "Drive", { 1, 18, 2, 21, 14, 13, 3, 15, 17, 4, 16 } },
        { "Dynamics and filter", { 5, 19 } },
        { "Modulation", { 6, 7, 8, 9 } },
        { "Delay and reverb", { 20, 10, 11 } },
    } };
    return groups;
}

// With the order {2, 0}, slot 0 takes what slot 2 held, slot 1 takes what slot 0 held, and slots 2
// to 7 go back to the defaults. An empty order clears the board.
void move_pedals(InsertParamHost& host, std::span<const std::uint64_t> order) {
    const std::size_t count = std::min<std::size_t>(order.size(), 8);
    std::array<std::array<float, 5>, 8> values{};
    std::array<std::optional<FilePath>, 8> files{};
    Document& document = host.document();
    const Insert* insert = document.project().insert(host.owner(), host.id());
    // Everything is copied out before the edit starts, because a slot can be both source and
    // target: in a swap, the first write would otherwise destroy the values the second one needs.
    for (std::size_t i = 0; i < 8; ++i) {
        for (std::size_t k = 0; k < k_suffixes.size(); ++k)
            values[i][k] = i < count ? host.get(pedal_param(order[i], k_suffixes[k])) : k_defaults[k];
        if (i < count && insert != nullptr) {
            const auto it = insert->files.find(pedal_file(order[i]));
            if (it != insert->files.end())
                files[i] = it->second;
        }
    }
    const ChainOwner owner = host.owner();
    const std::uint64_t id = host.id();
    // Parameters and files are written in the same edit, so one undo brings back both and a
    // capture never parts from its pedal's knobs.
    document.history.edit(panel::t("Move pedals"), std::nullopt, [&](Project& project) {
        for (std::uint64_t slot = 0; slot < 8; ++slot)
            for (std::size_t k = 0; k < k_suffixes.size(); ++k)
                project.set_insert_param(owner, id, pedal_param(slot, k_suffixes[k]), values[slot][k]);
        // Slots without a file are written too, otherwise a capture file would stay behind in a
        // slot whose pedal has moved away.
        for (std::uint64_t slot = 0; slot < 8; ++slot)
            project.set_insert_file(owner, id, pedal_file(slot), files[slot]);
    });
    for (std::uint64_t slot = 0; slot < 8; ++slot)
        for (std::size_t k = 0; k < k_suffixes.size(); ++k)
            host.show_value(pedal_param(slot, k_suffixes[k]), values[slot][k]);
}

bool pedal_menu_open(const editors::Response& anchor) { return anchored_menu_open(anchor, "pedal-menu"); }

void pedal_menu(editors::Ui& ui, InsertParamHost& host, std::uint64_t slot, RigEditorState& state,
                const editors::Response& anchor, std::span<const std::uint64_t> used) {
    // Nothing below runs while the menu is closed, and end_anchored_menu at the bottom is reached
    // only after this call returned true.
    if (!anchored_menu(ui, anchor, "pedal-menu", 200.0f))
        return;
    const editors::Palette palette = editors::ui_palette(ui);
    const std::string type_param = pedal_param(slot, "type");
    for (const PedalMenuGroup& group : pedal_menu_groups()) {
        editors::label(ui, editors::tr(group.heading), { editors::proportional_family, 10.0f }, palette.text_weak);
        for (const std::uint64_t type : group.types) {
            const PedalRow& row = pedal_row(type);
            // ImGui shows only the text before "##" but builds the id from the whole label, so two
            // types whose translated names coincide remain separate entries.
            const std::string label = panel::t(row.name) + "##pedal-type-" + std::to_string(type);
            const bool chosen = ImGui::Selectable(label.c_str());
            if (ImGui::IsItemHovered())
                ImGui::SetTooltip("%s", editors::fill_placeholders(editors::tr("Based on the {gear}"),
                                                                   { { "gear", panel::t(row.gear) } })
                                            .c_str());
            if (chosen)
                write_param(host, type_param, static_cast<float>(type));
        }
        ImGui::Separator();
    }
    if (ImGui::Selectable((panel::t("Capture from the library…") + "##pedal-capture").c_str())) {
        // The picker is tied to this slot and starts with an empty search, so text from an earlier
        // visit does not hide captures.
        state.picker = OpenPicker{ PickerMode::Effect, slot };
        state.search.clear();
    }
    // A slot opened from the "+" socket is not among the used ones, so it gets no move or remove
    // entries.
    const auto at = std::find(used.begin(), used.end(), slot);
    if (at != used.end()) {
        const std::size_t i = static_cast<std::size_t>(at - used.begin());
        std::vector<std::uint64_t> order(used.begin(), used.end());
        ImGui::Separator();
        // Neighbours are neighbours on the board, not in slot numbers. With used {0, 3, 5} and
        // slot 3, moving left gives {3, 0, 5}, and move_pedals then packs the pedals into slots 0,
        // 1 and 2.
        if (i > 0 && ImGui::Selectable((panel::t("Move left") + "##pedal-left").c_str())) {
            std::swap(order[i - 1], order[i]);
            move_pedals(host, order);
        }
        if (i + 1 < order.size() && ImGui::Selectable((panel::t("Move right") + "##pedal-right").c_str())) {
            std::swap(order[i], order[i + 1]);
            move_pedals(host, order);
        }
        if (ImGui::Selectable((panel::t("Remove pedal") + "##pedal-remove-entry").c_str())) {
            order.erase(order.begin() + static_cast<std::ptrdiff_t>(i));
            move_pedals(host, order);
        }
    }
    end_anchored_menu();
}

} // namespace orvella::ui
