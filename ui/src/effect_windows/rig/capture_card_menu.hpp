#pragma once
/** The context menu of a capture card and its "Category" submenu: they
    only decide what is to be done; the card carries it out.

    Interface thread only, inside an open popup.  [ui] */

#include "effect_windows/rig/capture_card_row.hpp"

#include <orvella/editors/toolkit/ui.hpp>

namespace orvella::ui {

/** The menu's rows: the favourite toggle, "Rename…", "Category", then
    "Delete from the library" for an entry of the library's own folder,
    else "Hide (the files stay in their folder)". A picked row writes its
    action; nothing picked leaves it.  [ui] */
void capture_card_menu(editors::Ui& ui, const CaptureEntry& entry, CardAction& action);

/** The five categories in value order, the entry's own selected; a picked
    one writes `SetCategory` (the current one too, so that the note keeps it).  [ui] */
void capture_category_menu(editors::Ui& ui, CaptureCategory current, CardAction& action);

} // namespace orvella::ui
