/*
 * Draws the bar's context menu from the chain and the names, and reports a pick only through the
 * context's two result slots. Existing and new variations share `bar_choice`, while renaming fills
 * `rename_request`.
 */
#include "effect_windows/drums/bar_menu.hpp"

#include "effect_windows/drums/variation_names.hpp"

#include "orvella/ui/effect_windows/drums/pattern_variations.hpp"
#include "orvella/ui/effect_windows/drums/step_patterns.hpp"
#include "orvella/ui/menus/menu_rows.hpp"

#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/toolkit/style.hpp"
#include "orvella/editors/toolkit/ui.hpp"

#include <imgui.h>

#include <algorithm>

namespace orvella::ui::drums {

namespace {

bool played(const std::vector<std::uint8_t>& chain, std::uint8_t value) {
    return std::find(chain.begin(), chain.end(), value) != chain.end();
}

} // namespace

void bar_menu(editors::Ui& ui, BarMenuContext& context) {
    editors::label(ui, editors::tr("This bar plays"),
                   editors::semibold_font(ui.style().font(editors::TextStyle::Body).size), editors::ui_palette(ui).text);
    for (const std::uint8_t value : context.used) {
        ImGui::PushID(value);
        // Picking the row already selected still fills the slot, with the value the bar has now.
        if (menu_row(ui, variation_label(context.names, value), {}, value == context.bar_value, true))
            context.bar_choice = value;
        ImGui::PopID();
    }
    ImGui::Separator();

    const std::string title = editors::fill_placeholders(
        editors::tr("Rename {name}"), { { "name", variation_label(context.names, context.bar_value) } });
    menu_submenu(ui, title, [&] {
        // The request carries the bar's value along with the name, so it names the variation and
        // not the bar.
        if (auto choice = variation_name_menu(ui, context.names, context.bar_value, context.typed_names))
            context.rename_request = std::pair{ context.bar_value, std::move(choice->name) };
    });
    ImGui::Separator();

    // At most three entries, tested against the whole chain, so B and the fill disappear from here
    // once a bar plays them.
    std::vector<std::uint8_t> offered;
    if (!played(context.chain, VARIATION_B))
        offered.push_back(VARIATION_B);
    if (!played(context.chain, VARIATION_FILL))
        offered.push_back(VARIATION_FILL);
    if (const auto next = next_free_variation(context.chain))
        offered.push_back(*next);
    for (const std::uint8_t value : offered) {
        // Values fit in 0 to 255, so starting at 256 keeps these ids apart from the rows above: 1
        // becomes 257.
        ImGui::PushID(256 + value);
        const std::string text =
            editors::fill_placeholders(editors::tr("New: {name}"), { { "name", variation_letter(value) } });
        if (menu_row(ui, text, {}, false, true))
            context.bar_choice = value;
        ImGui::PopID();
    }
}

} // namespace orvella::ui::drums
