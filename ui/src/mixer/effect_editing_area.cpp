#include "mixer/effect_editing_area.hpp"

#include "effect_editors/effect_names.hpp"
#include "mixer/strip_helpers.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/ui/document/document.hpp"

#include <orvella/editors/translation.hpp>

#include <algorithm>

namespace orvella::ui {
namespace {

engine::Engine* engine_of(Document& document) {
    return document.engine ? document.engine->handle() : nullptr;
}

// The engine's loaded entry of an insert; none before it is loaded.
engine::EngineInsert* engine_entry(engine::Engine& engine, ChainOwner owner, std::uint64_t insert_id) {
    std::vector<engine::EngineInsert>* chain = engine.chain(owner, insert_id);
    if (chain == nullptr)
        return nullptr;
    const auto found = std::find_if(chain->begin(), chain->end(),
                                    [&](const engine::EngineInsert& e) { return e.insert_id == insert_id; });
    return found != chain->end() ? &*found : nullptr;
}

plugins::PluginInstance* loaded_plugin(engine::Engine& engine, ChainOwner owner, std::uint64_t insert_id) {
    engine::EngineInsert* entry = engine_entry(engine, owner, insert_id);
    return entry != nullptr && entry->plugin ? engine.plugin_instance(owner, insert_id) : nullptr;
}

bool contains(const std::vector<std::uint64_t>& ids, std::uint64_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

std::string owner_name(const Project& snapshot, ChainOwner owner) {
    switch (owner.kind) {
    case ChainOwner::Kind::Master:
        return std::string(editors::tr("Master"));
    case ChainOwner::Kind::Track:
        for (const auto& track : snapshot.tracks)
            if (track->id == owner.id)
                return track->name;
        break;
    case ChainOwner::Kind::Clip:
        for (const auto& track : snapshot.tracks)
            for (const Clip& clip : track->clips)
                if (clip.id == owner.id)
                    return clip.name;
        break;
    }
    return "?";
}

void take_plugin_window_requests(PaneState& view, Document& document, const Project& snapshot) {
    std::vector<InsertRef> requests = std::move(view.effect_panel.pending_plugin_windows);
    view.effect_panel.pending_plugin_windows.clear();
    engine::Engine* engine = engine_of(document);
    for (const InsertRef& request : requests) {
        const Insert* insert = snapshot.insert(request.owner, request.insert);
        if (insert == nullptr)
            continue;
        if (request.owner.kind == ChainOwner::Kind::Track)
            view.focus_track = request.owner.id;
        if (engine == nullptr) {
            view.effect_panel.pending_plugin_windows.push_back(request);
            continue;
        }
        if (engine->plugins.failed.contains(request.insert)) {
            select_item(view, request.owner, request.insert);
            continue;
        }
        plugins::PluginInstance* plugin = loaded_plugin(*engine, request.owner, request.insert);
        if (plugin == nullptr) {
            view.effect_panel.pending_plugin_windows.push_back(request);
            continue;
        }
        if (!plugin->has_gui()) {
            select_item(view, request.owner, request.insert);
        } else if (plugin->is_gui_open()) {
            plugin->raise_gui();
        } else {
            const std::string title =
                owner_name(snapshot, request.owner) + ": " + effect_display_name(document, insert->effect);
            if (Status<> opened = plugin->open_gui(title); !opened.ok()) {
                view.plugin_window_error = opened.error().message;
                select_item(view, request.owner, request.insert);
            }
        }
    }
}

bool apply_focus_track(PaneState& view, Document& document, const Project& snapshot) {
    const std::optional<std::uint64_t> focus = std::exchange(view.focus_track, std::nullopt);
    if (!focus)
        return false;
    const bool fed = std::any_of(snapshot.tracks.begin(), snapshot.tracks.end(), [&](const auto& track) {
        return track->parent == *focus ||
               std::any_of(track->sends.begin(), track->sends.end(),
                           [&](const TrackSend& send) { return send.target == *focus; });
    });
    if (fed || contains(document.selected_tracks, *focus))
        return false;
    document.selected_tracks = { *focus };
    document.master_selected = false;
    return true;
}

bool follow_track_selection(PaneState& view, Document& document, const Project& snapshot,
                            bool selection_changed_here) {
    if (document.selected_tracks == view.last_selected_tracks)
        return false;
    std::vector<std::uint64_t> added;
    for (const std::uint64_t id : document.selected_tracks)
        if (!contains(view.last_selected_tracks, id))
            added.push_back(id);
    view.last_selected_tracks = document.selected_tracks;
    if (selection_changed_here || added.empty())
        return false;

    for (const SelectedInsert& open : view.selected_inserts)
        if (open.owner.kind == ChainOwner::Kind::Track && contains(added, open.owner.id))
            view.insert_order.push_back(open.insert);

    engine::Engine* engine = engine_of(document);
    if (engine == nullptr)
        return false;
    bool raised = false;
    for (const auto& track : snapshot.tracks) {
        if (!contains(added, track->id))
            continue;
        const ChainOwner owner = ChainOwner::track(track->id);
        for (const Insert* insert : flatten_inserts(track->inserts)) {
            plugins::PluginInstance* plugin = loaded_plugin(*engine, owner, insert->id);
            if (plugin != nullptr && plugin->is_gui_open()) {
                plugin->raise_gui();
                raised = true;
            }
        }
    }
    return raised;
}

void close_insert_editor(PaneState& view, Document& document, const Project& snapshot, const SelectedInsert& entry) {
    std::erase_if(view.selected_inserts, [&](const SelectedInsert& open) { return open.same_as(entry); });
    engine::Engine* engine = engine_of(document);
    if (engine == nullptr)
        return;
    if (engine::EngineInsert* loaded = engine_entry(*engine, entry.owner, entry.insert)) {
        if (loaded->handle.match)
            engine::store(loaded->handle.match, 0.0f);
        if (loaded->handle.metering)
            engine::store(loaded->handle.metering, 0.0f);
    }
    // A window closed while its compare button is held would leave the
    // insert compared for ever: nothing else releases it.
    if (snapshot.insert(entry.owner, entry.insert) != nullptr)
        engine->set_live_value(snapshot, entry.owner, AutomationTarget::param_of(entry.insert, "compare"), false,
                               0.0f);
}

void end_editing_frame(PaneState& view, Document& document, const Project& snapshot) {
    std::vector<SelectedInsert> gone;
    for (const SelectedInsert& open : view.selected_inserts)
        if (snapshot.insert(open.owner, open.insert) == nullptr)
            gone.push_back(open);
    for (const SelectedInsert& entry : gone)
        close_insert_editor(view, document, snapshot, entry);
    view.insert_order.clear();
}

void effect_editing_area(PaneState& view, Document& document) {
    const Project snapshot = document.project();
    take_plugin_window_requests(view, document, snapshot);
    const bool selected_here = apply_focus_track(view, document, snapshot);
    follow_track_selection(view, document, snapshot, selected_here);
    end_editing_frame(view, document, snapshot);
}

} // namespace orvella::ui
