/*
 * Stages the project for documentation pictures, steered by environment variables that are looked
 * up anew in each pass. The instrument runs count frames and act on two of them, while the effect
 * run polls the snapshot until a new insert turns up. Both end by selecting the insert in the
 * view, which opens its editor. Edits go through the document's history and are absent from the
 * snapshot passed in, so whatever depends on them is left to a later frame.
 */
#include "mixer/effect_pictures.hpp"

#include "effect_windows/effect_shot.hpp"
#include "mixer/effect_editing_area.hpp"
#include "mixer/strip_helpers.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/drums/drum_kit_presets.hpp"

#include <orvella/editors/effects/synth/synth_presets.hpp>
#include <orvella/editors/window/secondary_windows.hpp>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace orvella::ui {
namespace {

// One instrument's run: its effect key, the track name and first undo
// label, the label of loading the sound, and its sounds.
struct InstrumentShot {
    const char* effect;
    const char* track_name;
    const char* sound_label;
    std::vector<editors::Preset> (*sounds)();
};

void embed_secondary_windows(editors::Ui& ui) {
    if (editors::SecondaryWindows* layer = editors::SecondaryWindows::of(ui))
        layer->set_embedded(true);
}

void instrument_shot(PaneState& view, Document& document, const Project& snapshot, std::uint32_t& frames,
                     const InstrumentShot& shot, const EnvironmentLookup& env) {
    // `n` is the number of this frame, counted from 0. The counter stops at its maximum because
    // wrapping round to 0 would run the whole sequence again.
    const std::uint32_t n = frames;
    if (frames != std::numeric_limits<std::uint32_t>::max())
        ++frames;
    if (n != 0 && n != 5)
        return;
    // The first track in project order whose own chain holds the effect wins; its remaining tracks
    // are not looked at.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> found; // track, insert
    for (const auto& track : snapshot.tracks) {
        const auto insert = std::find_if(track->inserts.begin(), track->inserts.end(),
                                         [&](const Insert& i) { return i.effect == shot.effect; });
        if (insert != track->inserts.end()) {
            found = { track->id, insert->id };
            break;
        }
    }
    // A project that already holds the instrument gets no second track; the later frame then works
    // on the insert found there.
    if (n == 0 && !found) {
        document.history.edit(shot.track_name, std::nullopt, [&](Project& p) {
            const std::uint64_t track = p.add_track(shot.track_name);
            p.add_insert(ChainOwner::track(track), shot.effect, {});
        });
        return;
    }
    // Frame 0 with an instrument present also ends here. If the insert is missing on frame 5 the
    // run is over, since the counter has moved past the only frame that loads a sound.
    if (n != 5 || !found)
        return;
    const std::string wanted = env("ORVELLA_SCREENSHOT_SOUND").value_or("");
    const std::vector<editors::Preset> sounds = shot.sounds();
    const auto sound = std::find_if(sounds.begin(), sounds.end(), [&](const editors::Preset& p) { return p.name == wanted; });
    const ChainOwner owner = ChainOwner::track(found->first);
    // All parameters are set within one edit, so loading the sound is a single history entry. A
    // name that matches no sound skips the edit, and the editor still opens with the current
    // settings.
    if (sound != sounds.end())
        document.history.edit(shot.sound_label, std::nullopt, [&](Project& p) {
            for (const auto& [name, value] : sound->params)
                p.set_insert_param(owner, found->second, name, value);
        });
    select_item(view, owner, found->second);
}

// The last insert of `chain` with the effect and an id above the baseline.
const Insert* newest_of(const std::vector<Insert>& chain, const std::string& effect, std::uint64_t baseline) {
    // The search runs from the end of the chain and goes by position, not by the highest id: with
    // a baseline of 7 and matching ids 9, 8 in chain order, it returns 8. The result points into
    // `chain` and must not outlive it.
    const auto found = std::find_if(chain.rbegin(), chain.rend(),
                                    [&](const Insert& i) { return i.effect == effect && i.id > baseline; });
    return found != chain.rend() ? &*found : nullptr;
}

void effect_shot(PaneState& view, editors::Ui& ui, const Project& snapshot, PictureAutomationState& state,
                 const EnvironmentLookup& env) {
    // Window ids are never 0, so 0 means that no target is recorded yet. Once one is, this run
    // does nothing more and the picture keeps its window.
    if (effect_picture_target().window != 0)
        return;
    const std::string effect = env("ORVELLA_SCREENSHOT_ID").value_or("");
    const std::optional<std::string> track_name = env("ORVELLA_SCREENSHOT_TRACK");
    // Taken once, before the search below, so inserts present on the first run can never be
    // chosen, even when their effect matches.
    if (!state.baseline) {
        std::uint64_t largest = 0;
        for (const auto& track : snapshot.tracks)
            for (const Insert& insert : track->inserts)
                largest = std::max(largest, insert.id);
        for (const Insert& insert : snapshot.master.inserts)
            largest = std::max(largest, insert.id);
        state.baseline = largest;
    }
    std::optional<std::pair<ChainOwner, std::uint64_t>> chosen;
    for (const auto& track : snapshot.tracks) {
        if (track_name && track->name != *track_name)
            continue;
        if (const Insert* insert = newest_of(track->inserts, effect, *state.baseline)) {
            chosen = { ChainOwner::track(track->id), insert->id };
            break;
        }
    }
    // The master is the fallback after the tracks. With the name "master", a track of that name is
    // still searched first.
    if (!chosen && (!track_name || *track_name == "master"))
        if (const Insert* insert = newest_of(snapshot.master.inserts, effect, *state.baseline))
            chosen = { ChainOwner::master(), insert->id };
    if (!chosen)
        return;
    // The pass number is stored with the window id, telling in which frame the window was chosen.
    record_effect_picture_target({ insert_window_id(chosen->second), ui.pass() });
    select_item(view, chosen->first, chosen->second);
}

} // namespace

std::optional<std::string> process_environment(const char* name) {
    // The text is copied at once, because the pointer from `getenv` may be invalidated by later
    // changes to the environment.
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

PictureAutomationState& interface_picture_state() {
    // Panes on the same thread share this one object, which is what lets `last_pass` recognise the
    // second pane's call.
    thread_local PictureAutomationState state;
    return state;
}

void picture_automation(PaneState& view, editors::Ui& ui, Document& document, const Project& snapshot,
                        PictureAutomationState& state, const EnvironmentLookup& env) {
    // Without this guard two panes would advance the frame counters twice per pass, and frame 5
    // would arrive in the third pass instead of the sixth.
    if (state.last_pass == ui.pass())
        return;
    state.last_pass = ui.pass();
    if (env("ORVELLA_SCREENSHOT_SYNTH")) {
        // The runs count frames, so each asks for another one; otherwise an idle interface could
        // stop drawing before the sequence is through.
        ui.request_repaint();
        instrument_shot(view, document, snapshot, state.synth_frames,
                        { "synth", "Synth", "Sound", &editors::synth_presets }, env);
    }
    if (env("ORVELLA_SCREENSHOT_DRUMS")) {
        embed_secondary_windows(ui);
        ui.request_repaint();
        instrument_shot(view, document, snapshot, state.drum_frames,
                        { "drums", "Drums", "Kit", &drums::drum_kit_presets }, env);
    }
    if (env("ORVELLA_SCREENSHOT_EFFECT")) {
        embed_secondary_windows(ui);
        ui.request_repaint();
        effect_shot(view, ui, snapshot, state, env);
    }
}

} // namespace orvella::ui
