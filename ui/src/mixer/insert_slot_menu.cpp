/*
 * Builds the menu of one insert row and carries out the chosen item in the frame it is clicked.
 * `insert_slot_inputs` gathers a copy of the insert with what the processor registry and the
 * engine know about it, and the menu draws its items from that copy while the popup is open.
 * Project changes made here go through the document's history, a reload goes to the engine, and
 * plug-in window and replace requests are left in the pane state. Edits look the insert up by id,
 * so the copy is used for drawing and never written back.
 */
#include "mixer/insert_slot_menu.hpp"

#include "effect_windows/sidechain_menu.hpp"
#include "menus/panel_text.hpp"
#include "menus/save_chain.hpp"
#include "mixer/rack/rack_face.hpp"
#include "mixer/strip_helpers.hpp"
#include "mixer/strip_inserts.hpp"
#include "orvella/ui/menus/menu_rows.hpp"

#include "orvella/dsp/processor_registry.hpp"
#include "orvella/engine/engine.hpp"

#include <orvella/editors/text/translation.hpp>

#include <imgui.h>

#include <algorithm>
#include <functional>

namespace orvella::ui {

namespace {

using panel::last_item_tooltip;
using panel::t;

// Takes the English source text and translates it here, so callers pass it untranslated.
bool row(editors::Ui& ui, std::string_view english) { return menu_row(ui, editors::tr(english), {}, false, true); }

bool row_with_tip(editors::Ui& ui, std::string_view english, std::string_view tip) {
    const bool clicked = row(ui, english);
    // The tooltip belongs to the item drawn last, so nothing may be drawn between the row and this
    // call.
    last_item_tooltip(t(tip));
    return clicked;
}

void edit(Document& document, std::string_view label, const std::function<void(Project&)>& change) {
    document.history.edit(std::string(editors::tr(label)), std::nullopt, change);
}

} // namespace

InsertSlotInputs insert_slot_inputs(Document& document, ChainOwner owner, const Insert& insert, std::size_t position,
                                    bool monitor_section, std::string_view owner_name) {
    InsertSlotInputs in;
    in.owner = owner;
    in.insert = insert;
    in.monitor_section = monitor_section;
    in.owner_name = std::string(owner_name);
    const dsp::ProcessorDescriptor* builtin = dsp::find_descriptor(insert.effect);
    in.is_plugin = builtin == nullptr;
    // Only position 0 of a track's chain can count as the instrument. A built-in effect is judged
    // by its descriptor, anything else by the engine; with no engine the answer is false and the
    // instrument items stay hidden.
    if (owner.kind == ChainOwner::Kind::Track && position == 0 && !monitor_section)
        in.is_instrument = builtin != nullptr ? builtin->instrument
                                              : document.engine && document.engine->is_instrument_effect(insert.effect);
    // Load failures are kept by insert id. Without an engine the field stays empty, and the menu
    // then offers no "Reload plugin".
    if (const engine::Engine* engine = engine_of(document)) {
        const auto failed = engine->plugins.failed.find(insert.id);
        if (failed != engine->plugins.failed.end())
            in.load_failure = failed->second;
    }
    return in;
}

bool insert_takes_sidechain(Document& document, ChainOwner owner, std::uint64_t insert) {
    engine::Engine* engine = engine_of(document);
    if (engine == nullptr)
        return false;
    const std::vector<engine::EngineInsert>* chain = engine->chain(owner, insert);
    if (chain == nullptr)
        return false;
    const auto entry = std::find_if(chain->begin(), chain->end(),
                                    [&](const engine::EngineInsert& e) { return e.insert_id == insert; });
    // The order of the tests matters: the end check guards the entry, and an entry that holds no
    // plug-in answers false before its sidechain flag is read.
    return entry != chain->end() && entry->plugin && entry->plugin->sidechain_inputs;
}

void insert_slot_menu(editors::Ui& ui, PaneState& view, Document& document, const InsertSlotInputs& in) {
    const ChainOwner owner = in.owner;
    const std::uint64_t id = in.insert.id;
    const PickerTarget chain_target{ owner, in.monitor_section };

    // `choose_instrument` gets the bare `owner.id`, so the owner must be a track here. Its last
    // argument tells the two items apart: true puts the choice in this insert's place, false
    // layers another one on it.
    if (in.is_instrument && owner.kind == ChainOwner::Kind::Track) {
        if (row_with_tip(ui, "Change instrument…",
                         "The built-in synth or an installed instrument plugin (CLAP, VST3, VST2, LV2) in its place"))
            choose_instrument(view, owner.id, true);
        if (row_with_tip(ui, "Add an instrument…",
                         "Another instrument playing the same notes, layered on this one: their sounds add up, the "
                         "effects after them process the mix"))
            choose_instrument(view, owner.id, false);
        ImGui::Separator();
    }
    // A parallel container loads no plug-in: its window would never open.
    if (in.is_plugin && in.insert.effect != "parallel") {
        if (row(ui, "Plugin window")) {
            const InsertRef entry{ owner, id };
            auto& windows = view.effect_panel.pending_plugin_windows;
            // An insert is queued once at most: choosing the item again while its request is still
            // pending adds nothing.
            if (std::find(windows.begin(), windows.end(), entry) == windows.end())
                windows.push_back(entry);
        }
        if (row_with_tip(ui, "Presets, levels and parameters…",
                         "Orvella's window for this plugin: presets, A/B, input and output levels, Match, every "
                         "parameter"))
            select_item(view, owner, id);
        ImGui::Separator();
    }

    // Label and call both use the bypass state as drawn, so the click does what the row said.
    if (row(ui, in.insert.bypass ? "Enable" : "Bypass"))
        toggle_insert_bypass(document, owner, id, in.insert.bypass);
    // A branch insert is not where the engine looks a key input up: no
    // submenu rather than one that changes nothing.
    if (insert_takes_sidechain(document, owner, id) && sidechain_choice_reachable(document.project(), owner, id))
        menu_submenu(ui, editors::tr("Sidechain"), [&] { sidechain_source_menu(ui, document, owner, id); });

    // The flag given to `reorder_insert` is the direction: true for up, false for down. Both undo
    // steps carry the same label.
    if (row(ui, "Move up"))
        edit(document, "Move insert", [&](Project& p) { p.reorder_insert(owner, id, true); });
    if (row(ui, "Move down"))
        edit(document, "Move insert", [&](Project& p) { p.reorder_insert(owner, id, false); });
    if (owner.kind == ChainOwner::Kind::Master) {
        const bool drawn_monitor = in.insert.monitor;
        if (row(ui, drawn_monitor ? "Move to the mix (exported)" : "Move to monitoring only"))
            edit(document, "Move insert", [&](Project& p) {
                // Writes the opposite of the state as drawn instead of flipping the current one.
                // With `drawn_monitor` false the row reads "Move to monitoring only" and the edit
                // stores true, even if the project already holds true by then.
                for (Insert& top : p.master.inserts)
                    if (top.id == id)
                        top.monitor = !drawn_monitor;
            });
    }
    if (in.load_failure && row(ui, "Reload plugin"))
        if (engine::Engine* engine = engine_of(document))
            engine->retry_plugin(id);

    save_chain_menu_item(ui, document, owner, in.monitor_section, in.owner_name);

    if (in.insert.effect != "parallel" && row_with_tip(ui, "Replace…", "Another effect or plugin in its place")) {
        open_effect_browser(view, chain_target);
        // Opening the browser names only the chain; this names the insert to be replaced. It is
        // written last so that the open call cannot overwrite it.
        view.effect_panel.replace_target = InsertRef{ owner, id };
    }
    if (row(ui, "Remove"))
        remove_insert(view, document, owner, id);
}

// Whoever opens the popup must use this same string at the same level of ImGui's id stack, or
// `BeginPopup` will not find it open.
std::string insert_slot_menu_id(std::uint64_t insert) { return "insert-slot-menu-" + std::to_string(insert); }

void insert_slot_menu_popup(editors::Ui& ui, PaneState& view, Document& document, const InsertSlotInputs& in) {
    // `EndPopup` may be called only when `BeginPopup` returned true, hence the early return.
    if (!ImGui::BeginPopup(insert_slot_menu_id(in.insert.id).c_str()))
        return;
    insert_slot_menu(ui, view, document, in);
    ImGui::EndPopup();
}

} // namespace orvella::ui
