#pragma once
// The context menu of one insert row of a strip (a track's chain, the
// master's mix or monitoring section): instrument choices, the plug-in's
// windows, bypass, moving, routing a master effect to monitoring only,
// reloading a plug-in that failed, saving the chain, replacing and
// removing. Each item is one undo step, an engine request or a request left
// in the pane state, and then closes the menu. It keeps nothing.  [ui]

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/mixer/pane_state.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** What the menu of one row reads, handed in by the inserts section. */
struct InsertSlotInputs {
    /** The first insert of a track's own chain, and an instrument. */
    bool is_instrument = false;
    ChainOwner owner{};
    /** The effect is no built-in processor or chain (a parallel container
        counts, though it offers no plug-in items). */
    bool is_plugin = false;
    /** A copy of the row's insert, as drawn. */
    Insert insert{};
    /** Why its plug-in cannot be loaded; none when it can. */
    std::optional<std::string> load_failure{};
    bool monitor_section = false;
    /** The track's name, or "Master" / "Monitor" translated. */
    std::string owner_name{};
};

/** The inputs of the row of `insert` at `position` of the owner's whole
    chain.  [ui] */
InsertSlotInputs insert_slot_inputs(Document& document, ChainOwner owner, const Insert& insert, std::size_t position,
                                    bool monitor_section, std::string_view owner_name);

/** Whether the engine's loaded chain of the owner holds this insert as a
    plug-in with sidechain inputs (the Sidechain submenu's condition).  [ui] */
bool insert_takes_sidechain(Document& document, ChainOwner owner, std::uint64_t insert);

/** The menu's items, drawn into the open popup; the chosen one is carried
    out in this frame.  [ui] */
void insert_slot_menu(editors::Ui& ui, PaneState& view, Document& document, const InsertSlotInputs& in);

/** The toolkit id of the row's popup.  [any] */
std::string insert_slot_menu_id(std::uint64_t insert);

/** Draws the row's menu while its popup is open.  [ui] */
void insert_slot_menu_popup(editors::Ui& ui, PaneState& view, Document& document, const InsertSlotInputs& in);

} // namespace orvella::ui
