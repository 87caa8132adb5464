/*
 * Runs one frame of the trigger's window around the editor. The drum is read once and the meters
 * are recorded before the card is drawn, so the display includes the current frame. The optional
 * new_own_sound in the state is the switch for the dialog: while it is set, own_sound_window runs
 * after the card, and on confirmation it empties the optional and passes the sound to
 * add_own_sound.
 */
#include "effect_windows/trigger/trigger_host.hpp"

#include "effect_windows/editor_card.hpp"
#include "effect_windows/effect_files.hpp"
#include "effect_windows/trigger/own_sound_dialog.hpp"
#include "effect_windows/trigger/trigger_editor.hpp"

#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/ui/dialogs/dialog_window.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace orvella::ui::trigger {
namespace {

using editors::Rgba;

constexpr float k_card_margin = 12.0f;
constexpr float k_dialog_width = 540.0f;

/** Files the new sound, loads it into the drum's slot and switches the
    trigger to it; a load that fails only says why. */
void add_own_sound(InsertParamHost& host, TriggerEditorState& state, NewOwnSound sound) {
    if (!sound.file)
        return;
    // Kept in the list even when the load below fails: the file is the user's.
    state.own_sounds.load().push_back(OwnSound{ sound.name, *sound.file, sound.kind });
    (void)state.own_sounds.save();
    const bool snare = sound.kind == 1;
    Document& document = host.document();
    // Loading comes before the parameter writes, so a failure leaves the drum and its chosen sound
    // as they were.
    auto loaded = load_sound_file(document, host.owner(), host.id(), snare ? "snare_file" : "kick_file", *sound.file);
    if (!loaded.ok()) {
        document.push_notice(loaded.error().message);
        return;
    }
    // The drum and its "Your sound" choice join in one step, closed after.
    insert_param_knob(host, "kind", static_cast<float>(snare ? 1 : 0), editors::Response{});
    editors::Response changed;
    changed.changed = true;
    // Slot, drum and choice must agree: a snare loads into "snare_file" and sets kind 1 and snare
    // 7, a kick loads into "kick_file" and sets kind 0 and kick 6.
    insert_param_knob(host, snare ? "snare" : "kick", static_cast<float>(snare ? 7 : 6), changed);
    host.edit_done();
}

void own_sound_window(editors::Ui& ui, InsertParamHost& host, TriggerEditorState& state, FileDialogs* dialogs) {
    DialogSpec spec;
    spec.id = "trigger-add-sound";
    spec.title = editors::tr("Add a sound");
    spec.subtitle = editors::tr("A sound of your own: a file with one hit, named as you like");
    spec.width = dialog_width(k_dialog_width, ImGui::GetIO().DisplaySize.x);
    const Rgba accent = editors::ui_palette(ui).accent;
    // The dialog's content only raises these flags. Emptying the state inside the callback would
    // leave a later part of the same dialog reading an empty optional.
    bool add = false;
    bool cancel = false;
    const bool closed = show_dialog(ui, spec, [&](editors::Ui& inner, DialogPart part) {
        own_drum_sound_dialog(inner, *state.new_own_sound, accent, host.document(), dialogs, add, cancel,
                              part == DialogPart::Footer);
    });
    if (add) {
        NewOwnSound sound = std::move(*state.new_own_sound);
        // Emptied before the sound is added, so the dialog goes away even when loading fails.
        state.new_own_sound.reset();
        add_own_sound(host, state, std::move(sound));
    } else if (cancel || closed) {
        state.new_own_sound.reset();
    }
}

} // namespace

std::size_t trigger_host_kind(const InsertParamHost& host) {
    if (!host.index_of("kind"))
        return 0;
    return std::round(host.get("kind")) >= 1.0f ? 1 : 0;
}

void record_trigger_meters(TriggerEditorState& state, std::span<const float> meters, double now) {
    if (meters.size() >= 2)
        state.level_history.push_back({ now, meters[1], meters[0] });
    if (meters.size() >= 4) {
        // The first count seen is only a baseline. After that any difference adds one hit, so a
        // jump from 5 to 8 between frames makes one entry, and a count that falls makes one too.
        if (state.last_hit_count && *state.last_hit_count != meters[2])
            state.hit_history.push_back({ now, meters[3] });
        state.last_hit_count = meters[2];
    }
    // Entries are appended in time order, so trimming can stop at the first one young enough.
    while (!state.level_history.empty() && now - state.level_history.front().time > k_history_seconds)
        state.level_history.pop_front();
    while (!state.hit_history.empty() && now - state.hit_history.front().time > k_history_seconds)
        state.hit_history.pop_front();
}

void trigger_editor_host(editors::Ui& ui, InsertParamHost& host, std::span<const float> meters,
                         TriggerEditorState& state, FileDialogs* dialogs) {
    const std::size_t kind = trigger_host_kind(host);
    record_trigger_meters(state, meters, ImGui::GetTime());
    editor_card(ui, k_card_margin, [&](float) { trigger_editor(ui, host, kind, state, trigger_accent(kind)); });
    if (state.new_own_sound)
        own_sound_window(ui, host, state, dialogs);
    ui.request_repaint();
}

} // namespace orvella::ui::trigger
