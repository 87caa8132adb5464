/*
 * Builds the popup rows that put something new at a place in the Rack, and carries out the choice.
 * Picking the effect row hands the place over to the effect browser through the pane state, and
 * the insertion happens later from there. Picking a starter edits the project at once, inside a
 * single history edit. Both paths start from the same InsertTarget, but a starter uses its
 * position alone, because it goes into the owner's main chain.
 */
#include "mixer/rack/add_effect_menu.hpp"

#include "menus/panel_text.hpp"
#include "mixer/strip_inserts.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/menus/menu_rows.hpp"

#include <orvella/editors/text/translation.hpp>

#include <imgui.h>

#include <string>

namespace orvella::ui {

// The last two values of a row are the number of parameters in use and the second branch's level
// in dB. The count bounds the loop that applies the parameters, so it must match the pairs listed:
// the array holds five, and a pair past the count is ignored.
const std::array<ParallelStarter, 4> k_parallel_starters{ {
    { "Parallel compression",
      "The dry sound and a heavily compressed copy, mixed: density and sustain without losing the attacks "
      "(New York compression)",
      "Crushed", true, "compressor",
      { { { "threshold", -35.0f }, { "ratio", 10.0f }, { "attack", 1.0f }, { "release", 100.0f }, { "makeup", 8.0f } } },
      5, -6.0f },
    { "Parallel saturation", "The dry sound and a driven copy, mixed: grain and harmonics, the low end kept", "Driven",
      true, "drive", { { { "drive", 30.0f } } }, 1, -10.0f },
    { "Reverb blended with the dry sound",
      "The dry sound and a fully wet reverb, each with its level: the space without washing out the source", "Wet", true,
      "reverb", { { { "mix", 100.0f } } }, 1, -12.0f },
    { "Empty parallel chain", "Two branches to fill: the dry sound and one for effects", "B", false, "", {}, 0, 0.0f },
} };

std::optional<std::uint64_t> add_parallel_starter(Document& document, ChainOwner owner, std::size_t position,
                                                  const ParallelStarter& starter) {
    // The branch names are looked up before the edit starts, so the callback just copies finished
    // strings into the project.
    const std::string dry(editors::tr("Dry"));
    const std::string second = starter.translate_name ? std::string(editors::tr(starter.branch_name))
                                                      : std::string(starter.branch_name);
    return document.history.edit(std::string(editors::tr(starter.entry)), std::nullopt,
                                 [&](Project& p) -> std::optional<std::uint64_t> {
        const std::optional<std::uint64_t> container = p.add_parallel_chain(owner, position);
        if (!container)
            return std::nullopt;
        // The container is looked up again by its id to be changed in place. The size checks let a
        // container with fewer than two branches pass with just the names that fit.
        if (Insert* made = p.insert_mut(owner, *container)) {
            if (!made->branches.empty())
                made->branches[0].name = dry;
            if (made->branches.size() >= 2) {
                made->branches[1].name = second;
                made->branches[1].gain_db = starter.branch_db;
            }
        }
        if (starter.effect.empty())
            return container;
        const auto effect = p.add_insert(owner, std::string(starter.effect), {});
        // The effect is first added to the owner's chain and then moved to position 0 of branch 1,
        // the non-dry one. If either call fails, the parameters are skipped and the container's id
        // is still returned.
        if (!effect || !p.move_insert(owner, *effect, 0, std::pair{ *container, std::size_t{ 1 } }))
            return container;
        for (std::size_t i = 0; i < starter.param_count; ++i)
            p.set_insert_param(owner, *effect, std::string(starter.params[i].first), starter.params[i].second);
        return container;
    });
}

void browse_for_target(PaneState& view, ChainOwner owner, const InsertTarget& target, const EffectListFiles& files) {
    open_effect_browser(view, PickerTarget{ owner, false }, files);
    // Written after the browser is opened, so that this place is the last thing stored in the
    // panel state for the coming pick.
    view.effect_panel.drop_place = InsertPlace{ target.kind, target.parallel, target.branch, owner, target.position };
}

void add_effect_menu(PaneState& view, editors::Ui& ui, Document& document, ChainOwner owner,
                     const InsertTarget& target, bool starters, const EffectListFiles& files) {
    if (menu_row(ui, editors::tr("Effect or plugin\xE2\x80\xA6"), "", false, true))
        browse_for_target(view, owner, target, files);
    if (!starters)
        return;
    ImGui::Separator();
    menu_caption(ui, editors::tr("Parallel chain"));
    for (const ParallelStarter& starter : k_parallel_starters) {
        // The result is held until the tooltip is attached, since the tooltip belongs to the row
        // drawn last.
        const bool chosen = menu_row(ui, editors::tr(starter.entry), "", false, true);
        panel::last_item_tooltip(editors::tr(starter.hover));
        if (chosen)
            add_parallel_starter(document, owner, static_cast<std::size_t>(target.position), starter);
    }
}

} // namespace orvella::ui
