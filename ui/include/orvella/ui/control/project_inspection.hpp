#pragma once
/** What an assistant reads before it edits: the whole open project as one
    JSON document (summary or full detail), and the list of built-in effects
    with their parameters. Both only read.  [ui] */

#include "orvella/ui/control/tool_args.hpp"
#include "orvella/ui/document/document.hpp"

#include <functional>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** Whether a scanned plug-in under the key makes sound from notes; none
    when no plug-in list is known. */
using PluginInstrumentLookup = std::function<bool(std::string_view key)>;

/** The project as the inspect_project tool shows it; `full` adds every clip
    and every insert's parameters.  [ui] */
json inspect_project_json(const Document& document, bool full, const PluginInstrumentLookup& plugin_is_instrument = {});

/** The insert objects of one chain, in chain order.  [ui] */
json inserts_json(const std::vector<Insert>& chain, bool full);

/** Every built-in processor and chain with its parameters, in registry
    order.  [any] */
json list_effects_json();

} // namespace orvella::ui
