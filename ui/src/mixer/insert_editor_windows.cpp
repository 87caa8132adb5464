/*
 * Opens, places and closes the editor windows of the inserts selected in the view.
 * plan_insert_windows gathers what each window needs from a project snapshot, and
 * show_insert_windows then builds one window per plan. A window's body does not act on the view:
 * it leaves an outcome in the InsertWindowState it shares with the opener, and take_outcome picks
 * that up both before and after the window is built. Places, last positions and embedded sizes
 * live in the toolkit's memory, keyed by a word and the window's id.
 */
#include "mixer/insert_editor_windows.hpp"

#include "effect_windows/editor_sizes.hpp"
#include "effect_windows/effect_names.hpp"
#include "mixer/effect_editing_area.hpp"
#include "mixer/insert_window.hpp"
#include "mixer/insert_window_fit.hpp"
#include "mixer/insert_window_state.hpp"
#include "mixer/rack/channel_strip_unit.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/ui/document/document.hpp"
#include "mixer/strip_helpers.hpp"

#include <orvella/dsp/processor_registry.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>

namespace orvella::ui {

using editors::Vec2;

namespace {

// The memory of the calling context under a word and a window id.
ImGuiID place_key(std::string_view word, std::uint64_t viewport) {
    // The word's hash seeds the hash of the id, so one window can keep several values side by
    // side, one for each word.
    return ImHashData(&viewport, sizeof viewport, ImHashStr(word.data(), word.size()));
}

constexpr std::string_view k_place = "insert-window-place";
constexpr std::string_view k_last_position = "insert-window-last-position";
constexpr std::string_view k_embedded_size = "embedded-size";

// Where the window is built: the place remembered, else the position it
// had when it was last drawn (then remembered), else the window system's.
std::optional<Vec2> window_place(editors::Ui& ui, std::uint64_t viewport) {
    // A remembered place wins over the last position, so the position asked for stays the same
    // while the user moves the window. Closing drops the place but not the last position, which
    // the next opening then takes up here.
    if (const Vec2* place = ui.find_memory<Vec2>(place_key(k_place, viewport)))
        return *place;
    const std::optional<Vec2> last = insert_window_last_position(ui, viewport);
    if (last)
        ui.store_memory(place_key(k_place, viewport), *last);
    return last;
}

// The toolkit window an embedded editor window is drawn in, whose id keys
// its fitting memory in the calling context.
ImGuiID embedded_window_id(const std::string& name) {
    // ImGui restarts its hash at "###", so this gives the id of a window whose title ends in the
    // same "###" part, whatever text stands before it.
    const std::string window = "###secondary-" + name;
    return ImHashStr(window.c_str());
}

// A native window's body may run more than once before the opener looks:
// a close or a toggle of any run counts.
void report(InsertWindowState& state, InsertWindowOutcome out) {
    // Joined with what is still waiting: if one run reports a close and the next does not,
    // keep_open stays false. Two toggles count as one, and the newest position wins, with the
    // older one kept when the new run reports none.
    if (state.outcome) {
        out.keep_open = out.keep_open && state.outcome->keep_open;
        out.toggle_plugin_window = out.toggle_plugin_window || state.outcome->toggle_plugin_window;
        if (!out.position)
            out.position = state.outcome->position;
    }
    state.outcome = std::move(out);
}

void toggle_plugin_window(PaneState& view, Document& document, const InsertWindowPlan& plan) {
    engine::Engine* engine = engine_of(document);
    plugins::PluginInstance* plugin =
        engine != nullptr ? engine->plugin_instance(plan.entry.owner, plan.entry.insert) : nullptr;
    if (plugin == nullptr)
        return;
    // The plugin is asked for its state now, since the plan's own flag was gathered earlier. A
    // failed opening leaves its message in the view.
    if (plugin->is_gui_open())
        plugin->close_gui();
    else if (Status<> opened = plugin->open_gui(plan.plugin_title); !opened.ok())
        view.plugin_window_error = opened.error().message;
}

// Acts on what the body reported since the last look; true when the user
// closed the window.
bool take_outcome(PaneState& view, editors::Ui& ui, Document& document, const InsertWindowPlan& plan,
                  InsertWindowState& state) {
    // Taking the outcome out empties it, so the two looks in a frame never act on the same report
    // twice.
    const std::optional<InsertWindowOutcome> out = std::exchange(state.outcome, std::nullopt);
    if (!out)
        return false;
    // Stored before the check for a close, so that a position reported along with the close is
    // still there for the next opening.
    if (out->position)
        ui.store_memory(place_key(k_last_position, plan.viewport), *out->position);
    if (!plan.builtin && out->toggle_plugin_window)
        toggle_plugin_window(view, document, plan);
    if (out->keep_open)
        return false;
    // A close drops the fitting memory and the place, so that the window is fitted and placed
    // afresh when it opens again.
    forget_window_fit(ui, embedded_window_id(plan.name));
    forget_insert_window_place(ui, plan.viewport);
    ui.request_repaint();
    return true;
}

editors::SecondaryBody window_body(PaneState& view, Document& document, const InsertWindowPlan& plan,
                                   std::shared_ptr<InsertWindowState> state) {
    // The body may run between frames: it holds the document (when the view
    // shares it) and its own copies, never the view or this frame's stack.
    std::shared_ptr<Document> keep = view.document.get() == &document ? view.document : nullptr;
    // The body uses this plain pointer. The shared pointer beside it keeps the document alive
    // where the view owns it; otherwise the document has to outlive the body.
    Document* doc = &document;
    if (plan.builtin)
        return [keep, doc, owner = plan.entry.owner, insert = plan.entry.insert, viewport = plan.viewport,
                meters = plan.meters, dialogs = view.file_dialogs, state](editors::SecondaryFrame& frame) {
            (void)keep;
            // The editor's state is passed by address out of the shared state, which the body
            // holds too, so it lasts from run to run and as long as the body does.
            BuiltinInsertWindow window{ doc, owner, insert, viewport, &state->editor, meters, dialogs };
            window.match = &state->match;
            report(*state, builtin_insert_window(frame, window));
        };
    // The whole plan is copied, so the rows and facts shown are those of the frame that built this
    // body. The filter is held through its pointer and is the same object the view uses.
    return [keep, doc, filter = view.param_filter, plan, state](editors::SecondaryFrame& frame) {
        (void)keep;
        PluginInsertWindow window;
        window.params = { doc,
                          plan.entry.owner,
                          plan.entry.insert,
                          plan.effect_name,
                          plan.params.load_failure,
                          filter.get(),
                          plan.params.rows,
                          plan.params.has_params };
        window.facts = { plan.effect_name, plan.subtitle, true, plan.params.has_window, plan.params.window_open };
        window.viewport = plan.viewport;
        window.match = &state->match;
        report(*state, plugin_insert_window(frame, window));
    };
}

} // namespace

std::optional<Vec2> insert_window_last_position(const editors::Ui& ui, std::uint64_t viewport) {
    const Vec2* last = ui.find_memory<Vec2>(place_key(k_last_position, viewport));
    return last != nullptr ? std::optional<Vec2>(*last) : std::nullopt;
}

void forget_insert_window_place(editors::Ui& ui, std::uint64_t viewport) {
    ui.remove_memory(place_key(k_place, viewport));
}

// With both gone, window_place finds nothing and the window system chooses the position; after
// forget_insert_window_place alone the last position would be used again.
void forget_insert_window_positions(editors::Ui& ui, std::uint64_t viewport) {
    forget_insert_window_place(ui, viewport);
    ui.remove_memory(place_key(k_last_position, viewport));
}

std::vector<InsertWindowPlan> plan_insert_windows(PaneState& view, editors::Ui& ui, Document& document,
                                                  const Project& snapshot, std::vector<SelectedInsert>& gone) {
    // A copy, since the view is handed on to other functions inside the loop.
    const std::vector<SelectedInsert> entries = view.selected_inserts;
    engine::Engine* engine = engine_of(document);
    const editors::SecondaryWindows* layer = editors::SecondaryWindows::of(ui);
    const bool embedded = layer != nullptr && layer->embedded();
    std::vector<InsertWindowPlan> plans;
    plans.reserve(entries.size());
    for (const SelectedInsert& entry : entries) {
        const Insert* insert = snapshot.insert(entry.owner, entry.insert);
        // An insert that has left the project gets no plan. Its entry is only reported in gone;
        // the view's selection is not changed here.
        if (insert == nullptr) {
            gone.push_back(entry);
            continue;
        }
        InsertWindowPlan& plan = plans.emplace_back();
        plan.entry = entry;
        plan.effect = insert->effect;
        // An effect with a registered descriptor is built in. This one flag decides the preferred
        // size, whether meters or parameter rows are gathered, and which body the window gets.
        plan.builtin = dsp::find_descriptor(insert->effect) != nullptr;
        plan.effect_name = effect_display_name(document, insert->effect);
        plan.plugin_title = owner_name(snapshot, entry.owner) + ": " + plan.effect_name;
        plan.description.title = plan.plugin_title + " \xE2\x80\x94 Orvella";
        plan.viewport = insert_window_id(entry.insert);
        plan.name = insert_window_name(entry.insert);
        plan.focus = std::find(view.insert_order.begin(), view.insert_order.end(), entry.insert) != view.insert_order.end();

        const Vec2 preferred = plan.builtin ? preferred_editor_size(insert->effect) : k_plugin_window_size;
        plan.description.position = window_place(ui, plan.viewport);
        if (embedded) {
            // An embedded window takes its remembered size, or the preferred one, and has that as
            // its minimum too; a native window starts at the preferred size with a fixed minimum.
            const Vec2* kept = ui.find_memory<Vec2>(place_key(k_embedded_size, plan.viewport));
            plan.description.inner_size = kept != nullptr ? *kept : preferred;
            plan.description.min_inner_size = plan.description.inner_size;
        } else {
            plan.description.inner_size = preferred;
            plan.description.min_inner_size = k_insert_window_min_size;
        }

        if (plan.builtin) {
            plan.meters = insert_meter_values(document, entry.owner, entry.insert);
        } else {
            // Filled for effects without a descriptor only. Without an engine the subtitle is left
            // as it was constructed.
            plan.params = plugin_param_list(view, document, entry.owner, entry.insert, *view.param_filter);
            if (engine != nullptr)
                plan.subtitle = plugin_subtitle(engine->plugins.scan_database, insert->effect);
        }
    }
    return plans;
}

void show_insert_windows(PaneState& view, editors::Ui& ui, Document& document, const std::vector<InsertWindowPlan>& plans,
                         std::vector<SelectedInsert>& closed) {
    editors::SecondaryWindows* layer = editors::SecondaryWindows::of(ui);
    bool open_left = false;
    for (const InsertWindowPlan& plan : plans) {
        const std::shared_ptr<InsertWindowState> state = [&] {
            // Called for its effect on the view's map, which the next line reads; take_outcome
            // dereferences the pointer, so the entry has to be there by then. The copy returned
            // keeps the state alive for this loop and the body.
            insert_window_state(view, plan.entry.insert);
            return view.insert_windows[plan.entry.insert];
        }();
        // A native window's body ran after the last frame.
        if (take_outcome(view, ui, document, plan, *state)) {
            // A window closed since the last frame is reported and not built again in this one.
            closed.push_back(plan.entry);
            continue;
        }
        if (plan.focus) {
            // A native window is focused and raised through its own handle, and skipped while it
            // has none. For an embedded one ImGui applies the request to the next window begun, so
            // it has to come right before the window is built.
            if (layer != nullptr && layer->draws_natively(plan.name)) {
                if (editors::NativeWindow* window = layer->native_window(plan.name)) {
                    window->focus();
                    window->raise_host_window();
                }
            } else {
                ImGui::SetNextWindowFocus();
            }
        }
        editors::secondary_window(ui, plan.name, plan.description, window_body(view, document, plan, state));
        // An embedded window's body ran just now.
        if (take_outcome(view, ui, document, plan, *state))
            closed.push_back(plan.entry);
        else
            open_left = true;
    }
    // Open editors refresh at least 20 times a second.
    if (open_left && layer != nullptr)
        layer->main_window().request_repaint_after(std::chrono::milliseconds(50));
}

} // namespace orvella::ui
