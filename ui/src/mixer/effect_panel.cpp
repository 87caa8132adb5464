/*
 * Drives one frame of a pane's effect browser: queued preset steps are applied first, then the
 * dialogs run, then the picker either hands over a pick or is refreshed and shown. The editing
 * area comes last, so the windows it draws already reflect the edits made above it. The picker's
 * state is shared through a borrow that ends before any other function is given the picker or
 * changes the project.
 */
#include "mixer/effect_panel.hpp"

#include "document/notice_text.hpp"
#include "mixer/effect_editing_area.hpp"
#include "mixer/picked_effect.hpp"
#include "mixer/send_settings.hpp"
#include "orvella/ui/browser/effect_lists.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/state/chain_preset.hpp"

#include <orvella/editors/window/native_window.hpp>
#include <orvella/editors/window/secondary_windows.hpp>

#include <utility>
#include <vector>

namespace orvella::ui {

namespace {

using detail::notice_text;

// Program leaves the switch to share the final return, because it is the one kind that reads
// `request.program`.
editors::StepDirection direction_of(const PresetRequest& request) {
    switch (request.kind) {
    case PresetRequest::Kind::Next:
        return editors::StepNext{};
    case PresetRequest::Kind::Previous:
        return editors::StepPrevious{};
    case PresetRequest::Kind::Program:
        break;
    }
    return editors::StepPick{ request.program };
}

/** The window layer shows the picker after this frame; a focus asked for
    before its native window exists waits for the frame that finds it. */
void picker_window_commands(EffectPickerState& state, editors::Ui& ui) {
    state.hide_requested = false;
    if (!state.focus_requested)
        return;
    editors::SecondaryWindows* layer = editors::SecondaryWindows::of(ui);
    // Without a layer, or with windows drawn inside the main one, no native window will turn up to
    // take the focus, so the request is dropped instead of staying pending frame after frame.
    if (layer == nullptr || layer->embedded()) {
        state.focus_requested = false;
        return;
    }
    if (editors::NativeWindow* window = layer->native_window(k_effect_picker_window_id)) {
        window->focus();
        state.focus_requested = false;
    }
}

} // namespace

EffectPanelPlaces EffectPanelPlaces::of_process(plugins::ScanProgress* scan) {
    return { chains_folder(), EffectHostPlaces::of_process(), PickerPlaces::of_process(), scan };
}

std::string picker_subtitle(const Project& project, PickerTarget target) {
    std::string name = "?";
    switch (target.owner.kind) {
    case ChainOwner::Kind::Track:
        if (const Track* track = project.track(target.owner.id))
            name = track->name;
        break;
    case ChainOwner::Kind::Master:
        name = notice_text("Master");
        break;
    case ChainOwner::Kind::Clip:
        if (const Clip* clip = project.clip(target.owner.id))
            name = clip->name;
        break;
    }
    // The suffix is added to the fallback name too, so a gone track's monitoring part reads "? ·
    // Monitoring". The two escaped bytes are the middle dot in UTF-8.
    if (target.monitor)
        name += " \xC2\xB7 " + notice_text("Monitoring");
    return name;
}

void carry_out_preset_steps(Document& document, const EffectHostPlaces& places) {
    // The queue is emptied before the loop, so a step queued while these run lands in the fresh
    // queue for a later call and cannot disturb the iteration.
    const std::vector<PresetRequest> requests = std::exchange(document.preset_requests, {});
    for (const PresetRequest& request : requests) {
        // Each step is one edit: the insert is looked up as the last one left it.
        const Project snapshot = document.project();
        const Insert* insert = find_insert(snapshot.inserts(request.owner), request.insert);
        if (insert == nullptr)
            continue;
        InsertWindowHost host(document, request.owner, *insert, places);
        editors::step_preset(host, effect_frame_states(document).of(request.insert), direction_of(request));
    }
}

void effect_browser(PaneState& view, editors::Ui& ui, const EffectPanelPlaces& places) {
    if (!view.document)
        return;
    Document& document = *view.document;
    carry_out_preset_steps(document, places.presets);
    mixer_dialogs(view, ui, document);

    EffectPanelState& panel = view.effect_panel;
    std::optional<PickedEffect> picked{};
    bool open = false;
    // When the state is already borrowed elsewhere, `picked` and `open` keep their defaults: the
    // picker is skipped this frame and the editing area still runs.
    if (auto state = panel.picker->try_borrow()) {
        if (state->picked) {
            // Moving the pick out makes sure it is carried out once. It also wins over a target
            // that is still set, so the picker is not shown from here in that frame.
            picked = std::exchange(state->picked, std::nullopt);
        } else if (state->target) {
            rebuild_effect_items(*state, document);
            state->subtitle = picker_subtitle(document.project(), *state->target);
            state->scan = plugin_scan_status(places.scan);
            picker_window_commands(*state, ui);
            open = true;
        }
    }
    if (picked)
        add_picked_effect(view, document, *picked, places.chains);
    else if (open)
        show_effect_picker(ui, panel.picker, places.picker);
    effect_editing_area(view, ui, document);
}

} // namespace orvella::ui
