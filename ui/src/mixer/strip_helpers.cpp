/*
 * Turns a click on a chain or an insert into state: the selection, the Rack's chain, the list of
 * open editors and the queued actions. Nothing is drawn here and the project is not edited. The
 * other functions are lookups that change nothing.
 */
#include "mixer/strip_helpers.hpp"

#include "orvella/ui/document/document.hpp"

#include <algorithm>

namespace orvella::ui {

engine::Engine* engine_of(Document& document) { return document.engine ? document.engine->handle() : nullptr; }

bool same_owner(ChainOwner a, ChainOwner b) noexcept {
    return a.kind == b.kind && (a.kind == ChainOwner::Kind::Master || a.id == b.id);
}

void select_only(PaneState& view, Document& document, ChainOwner owner) {
    switch (owner.kind) {
    case ChainOwner::Kind::Track:
        document.selected_tracks = { owner.id };
        document.master_selected = false;
        if (view.rack_pin != owner)
            view.rack_pin.reset();
        break;
    case ChainOwner::Kind::Master:
        view.rack_pin = ChainOwner::master();
        break;
    case ChainOwner::Kind::Clip:
        document.selected_tracks.clear();
        if (const auto track = document.project().track_of_clip(owner.id))
            document.selected_tracks.push_back(*track);
        document.master_selected = false;
        document.selected_clip = owner.id;
        if (view.rack_pin != owner)
            view.rack_pin.reset();
        break;
    }
    view.pending_actions.push_back(Action::RevealRack);
}

void select_item(PaneState& view, ChainOwner owner, std::uint64_t insert) {
    if (owner.kind == ChainOwner::Kind::Track)
        view.focus_track = owner.id;
    const SelectedInsert entry{ owner, insert };
    // The open list takes an insert once per owner, but insert_order gets its id on each call:
    // that repeat is what brings an already open window to the front.
    if (std::none_of(view.selected_inserts.begin(), view.selected_inserts.end(),
                     [&](const SelectedInsert& open) { return open.same_as(entry); }))
        view.selected_inserts.push_back(entry);
    view.insert_order.push_back(insert);
}

} // namespace orvella::ui
