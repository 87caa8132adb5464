#pragma once
/** The name under which an insert's effect key is shown: in the rack, the
    mixer's insert lists, the effect browser, the effect windows, the chain
    save dialog and the pane titles.  [ui] */

#include <string>
#include <string_view>

namespace orvella::ui {

class Document;

/** "Parallel chain" for "parallel"; a built-in processor's or chain's
    display name; a scanned plug-in's name as scanned (empty too); any
    other key as it is. Translated where the name is the program's own.  [ui] */
std::string effect_display_name(const Document& document, std::string_view key);

} // namespace orvella::ui
