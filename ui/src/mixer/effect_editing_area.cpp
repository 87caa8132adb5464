/*
 * Runs one frame of a pane's effect windows. effect_editing_area copies the project, then goes
 * through three stages: begin_editing_frame serves waiting requests, follows the track selection
 * and plans the windows; show_insert_windows draws them; finish_editing_frame closes those that
 * ended and those whose insert is gone. Windows that end on the way are only collected in a list
 * until that last stage. What must outlast a frame, such as the open inserts, the window states,
 * pending plug-in windows and a planned refocus, is kept in PaneState.
 */
#include "mixer/effect_editing_area.hpp"

#include "effect_windows/synth/synth_playing.hpp"

#include "effect_windows/effect_names.hpp"
#include "mixer/effect_pictures.hpp"
#include "mixer/insert_editor_windows.hpp"
#include "mixer/insert_window_state.hpp"
#include "mixer/strip_helpers.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/effect_window_host.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/window/secondary_windows.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>

namespace orvella::ui {
namespace {

// The engine's loaded entry of an insert; none before it is loaded.
engine::EngineInsert* engine_entry(engine::Engine& engine, ChainOwner owner, std::uint64_t insert_id) {
    std::vector<engine::EngineInsert>* chain = engine.chain(owner, insert_id);
    if (chain == nullptr)
        return nullptr;
    // The result points into the engine's own vector, so it holds only until that chain changes;
    // use it at once and do not keep it.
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

// Note Off of `note` (0x80 | channel), velocity 0.
std::uint32_t note_off(std::uint8_t status, std::uint8_t note) {
    // Status in the lowest byte, the note above it, the velocity left at 0: 0x89 with note 60
    // (0x3C) gives 0x3C89.
    return std::uint32_t{ status } | std::uint32_t{ note } << 8;
}

// A preset on trial gives way to the settings from before it, heard and
// saved but not undone; the browser closes either way.
void end_preset_trial(Document& document, const SelectedInsert& entry, const Insert& insert) {
    if (effect_frame_states(document).find(entry.insert) == nullptr)
        return;
    editors::EffectFrameState& frame = effect_frame_states(document).of(entry.insert);
    if (frame.browser && frame.browser->applied) {
        InsertWindowHost host(document, entry.owner, insert);
        host.apply_settings(frame.browser->before, std::nullopt);
    }
    // Comes last, because it drops the earlier settings that were just applied from it.
    frame.browser.reset();
}

void end_window_state(PaneState& view, Document& document, const Project& snapshot, const SelectedInsert& entry) {
    const auto found = view.insert_windows.find(entry.insert);
    const Insert* insert = snapshot.insert(entry.owner, entry.insert);
    // Comes before the return below: the trial is looked up through the document, so it can need
    // ending even when this pane has no window state. A deleted insert has no settings to go back
    // to.
    if (insert != nullptr)
        end_preset_trial(document, entry, *insert);
    if (found == view.insert_windows.end() || !found->second)
        return;
    InsertWindowState& state = *found->second;
    // The synthesizer's letters and mouse would sound on after the window.
    release_synth_notes(document, state.editor.effects.synth);
    // The note carries its own track id, so it is released even when the insert is already gone
    // from the project.
    if (document.engine && state.editor.held_note)
        document.engine->send_midi(state.editor.held_note->track_id, note_off(0x89, state.editor.held_note->key));
    state.editor.held_note.reset();
    state.outcome.reset();
    // Match is a listening aid of the open window only.
    state.match = false;
    if (insert != nullptr)
        if (auto params = InsertParamHost::of(document, entry.owner, entry.insert))
            state.editor.effects.end_live_values(*params);
}

} // namespace

std::uint64_t insert_window_id(std::uint64_t insert_id) noexcept {
    const ImGuiID id = ImHashData(&insert_id, sizeof insert_id, ImHashStr("insert-editor"));
    // ImGui takes 0 as no id, so a hash that comes out as 0 is moved to 1.
    return id != 0 ? id : 1;
}

// The key under which plan_refocus and refocus_window look up the native window, so it must be the
// name the window was opened with.
std::string insert_window_name(std::uint64_t insert_id) {
    return "insert-editor-" + std::to_string(insert_id);
}

InsertWindowState& insert_window_state(PaneState& view, std::uint64_t insert_id) {
    // The lookup adds an empty pointer for a new insert, filled just below. The state lives on the
    // heap, so the reference returned stays good when the map grows, as long as the entry keeps
    // its pointer.
    std::shared_ptr<InsertWindowState>& state = view.insert_windows[insert_id];
    if (!state)
        state = std::make_shared<InsertWindowState>();
    return *state;
}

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
    // Emptied first, since the loop puts requests that cannot be served yet back into the same
    // list for the next frame. The clear is needed because a moved-from vector has no promised
    // content.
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
        // Asked before the null check below: a failed plug-in without an instance would otherwise
        // be put back into the list frame after frame.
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
    // A track that others feed, as their parent or through a send, does not take the selection.
    const bool fed = std::any_of(snapshot.tracks.begin(), snapshot.tracks.end(), [&](const auto& track) {
        return track->parent == *focus ||
               std::any_of(track->sends.begin(), track->sends.end(),
                           [&](const TrackSend& send) { return send.target == *focus; });
    });
    // With tracks 3 and 5 selected, a focus on 5 keeps both instead of narrowing the selection to
    // 5.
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
    // From {1, 2} to {2, 3} only 3 counts as added; a track that merely stays selected does not
    // bring its windows up again.
    for (const std::uint64_t id : document.selected_tracks)
        if (!contains(view.last_selected_tracks, id))
            added.push_back(id);
    // Stored before the returns below, so that each change of selection is handled once.
    view.last_selected_tracks = document.selected_tracks;
    if (selection_changed_here || added.empty())
        return false;

    // This order lasts for one frame, as end_editing_frame clears it. It needs no engine, so it is
    // filled before that check.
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
    // True only if a plug-in's window was raised; that may take the keyboard focus, so
    // begin_editing_frame then plans to give it back.
    return raised;
}

void close_insert_editor(PaneState& view, Document& document, const Project& snapshot, const SelectedInsert& entry) {
    // The entry must not be an element of selected_inserts itself: erasing shifts the elements,
    // and the entry is still read below. finish_editing_frame and end_editing_frame pass entries
    // of separate lists.
    std::erase_if(view.selected_inserts, [&](const SelectedInsert& open) { return open.same_as(entry); });
    if (engine::Engine* engine = engine_of(document))
        if (engine::EngineInsert* loaded = engine_entry(*engine, entry.owner, entry.insert)) {
            if (loaded->handle.match)
                engine::store(loaded->handle.match, 0.0f);
            if (loaded->handle.metering)
                engine::store(loaded->handle.metering, 0.0f);
        }
    // Reads and clears the flag in one go, so the solo is released once and only if this window
    // held it; a solo set in another way is left alone.
    const bool held_solo = [&] {
        const auto found = view.insert_windows.find(entry.insert);
        return found != view.insert_windows.end() && found->second && std::exchange(found->second->holds_solo, false);
    }();
    end_window_state(view, document, snapshot, entry);
    // A window closed while its compare button is held would leave the
    // insert compared for ever: nothing else releases it.
    if (document.engine && snapshot.insert(entry.owner, entry.insert) != nullptr) {
        document.engine->set_live_value(snapshot, entry.owner, AutomationTarget::param_of(entry.insert, "compare"),
                                        false, 0.0f);
        if (held_solo)
            document.engine->set_live_value(snapshot, entry.owner, AutomationTarget::param_of(entry.insert, "solo"),
                                            false, 0.0f);
    }
}

void end_editing_frame(PaneState& view, Document& document, const Project& snapshot) {
    // Collected first, because close_insert_editor erases from the very list this loop walks.
    std::vector<SelectedInsert> gone;
    for (const SelectedInsert& open : view.selected_inserts)
        if (snapshot.insert(open.owner, open.insert) == nullptr)
            gone.push_back(open);
    for (const SelectedInsert& entry : gone)
        close_insert_editor(view, document, snapshot, entry);
    view.insert_order.clear();
}

void plan_refocus(PaneState& view, editors::Ui& ui, double now) {
    std::string focused;
    if (const editors::SecondaryWindows* layer = editors::SecondaryWindows::of(ui))
        for (const SelectedInsert& open : view.selected_inserts) {
            const std::string name = insert_window_name(open.insert);
            if (const editors::NativeWindow* window = layer->native_window(name); window != nullptr && window->focused()) {
                focused = name;
                break;
            }
        }
    // An empty name stands for the main window, while no value at all means that no refocus is
    // planned.
    view.refocus_viewport = focused;
    view.refocus_at = now + 0.15;
    // Asks for a frame when the time is up, since without input none might come and the refocus
    // would wait. The 150 ms match the 0.15 s above.
    if (editors::SecondaryWindows* layer = editors::SecondaryWindows::of(ui))
        layer->main_window().request_repaint_after(std::chrono::milliseconds(150));
}

void refocus_window(PaneState& view, editors::Ui& ui, double now) {
    if (!view.refocus_viewport || now < view.refocus_at)
        return;
    // Taken out before the window is looked up: if it has closed meanwhile, the plan is dropped
    // and not tried again each frame.
    const std::string name = *std::exchange(view.refocus_viewport, std::nullopt);
    editors::SecondaryWindows* layer = editors::SecondaryWindows::of(ui);
    if (layer == nullptr)
        return;
    if (name.empty())
        layer->main_window().focus();
    else if (editors::NativeWindow* window = layer->native_window(name))
        window->focus();
}

// An insert can have a state without an open window, or be listed as open before it has a state,
// so both lists are gone through.
void forget_insert_window_places(PaneState& view, editors::Ui& ui) {
    for (const auto& [insert, state] : view.insert_windows)
        forget_insert_window_positions(ui, insert_window_id(insert));
    for (const SelectedInsert& open : view.selected_inserts)
        forget_insert_window_positions(ui, insert_window_id(open.insert));
}

std::vector<InsertWindowPlan> begin_editing_frame(PaneState& view, editors::Ui& ui, Document& document,
                                                  const Project& snapshot, std::vector<SelectedInsert>& ended) {
    const double now = ImGui::GetTime();
    if (std::exchange(view.forget_window_places, false))
        forget_insert_window_places(view, ui);
    if (editors::SecondaryWindows* layer = editors::SecondaryWindows::of(ui))
        view.parent_viewport = layer->main_window().host_window_id();
    // The order counts: this may set the track that apply_focus_track takes next, whose result
    // tells follow_track_selection that the change came from here, so that no windows are raised
    // for it.
    take_plugin_window_requests(view, document, snapshot);
    const bool selected_here = apply_focus_track(view, document, snapshot);
    // A refocus that is due runs before a new one can be planned below, which would replace its
    // window and time.
    refocus_window(view, ui, now);
    if (follow_track_selection(view, document, snapshot, selected_here))
        plan_refocus(view, ui, now);
    picture_automation(view, ui, document, snapshot, interface_picture_state(), process_environment);
    return plan_insert_windows(view, ui, document, snapshot, ended);
}

void finish_editing_frame(PaneState& view, Document& document, const Project& snapshot,
                          const std::vector<SelectedInsert>& ended) {
    // Closing takes these out of selected_inserts, so the scan for deleted inserts that follows
    // does not meet them again.
    for (const SelectedInsert& entry : ended)
        close_insert_editor(view, document, snapshot, entry);
    end_editing_frame(view, document, snapshot);
}

void effect_editing_area(PaneState& view, editors::Ui& ui, Document& document) {
    // One copy for all stages, so edits made while the windows are drawn do not change it midway.
    // An insert deleted there is found missing from the next frame's copy and its window closed
    // then.
    const Project snapshot = document.project();
    std::vector<SelectedInsert> ended;
    const std::vector<InsertWindowPlan> plans = begin_editing_frame(view, ui, document, snapshot, ended);
    show_insert_windows(view, ui, document, plans, ended);
    finish_editing_frame(view, document, snapshot, ended);
}

} // namespace orvella::ui
