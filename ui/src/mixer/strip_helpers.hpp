#pragma once
/** What every mixer control does one way: make a chain owner the one the
    Rack shows, open an insert's editor window, tell two chain owners apart
    and reach the engine the document plays through. The value a control
    shows under automation is `automation_value_now`
    (document/live_control.hpp).  [ui] */

#include "orvella/ui/mixer/pane_state.hpp"

#include <cstdint>

namespace orvella::engine {
class Engine;
}

namespace orvella::ui {

class Document;

/** The engine the document plays through; null without one.  [ui] */
engine::Engine* engine_of(Document& document);

/** Whether both name one chain: the same kind and, but for the master,
    the same id.  [any] */
bool same_owner(ChainOwner a, ChainOwner b) noexcept;

/** Makes the owner's chain the Rack's: a track becomes the only selected
    one (the master deselected) and the Rack's chain is cleared unless it
    names that track; the master becomes the Rack's chain, the selection
    untouched; a clip selects its track (none when no track holds it),
    becomes the document's selected clip and clears the Rack's chain unless
    it names that clip. Every call queues RevealRack.  [ui] */
void select_only(PaneState& view, Document& document, ChainOwner owner);

/** Opens the insert's editor window (once per insert; the master's owner
    id takes no part) and brings it to the front; a track owner is also
    asked to become the selected track.  [ui] */
void select_item(PaneState& view, ChainOwner owner, std::uint64_t insert);

} // namespace orvella::ui
