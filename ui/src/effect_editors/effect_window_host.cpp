/*
 * Serves the window of one insert, finding the insert again by its id for settings, gain and
 * metering, because it may leave the project or the engine while the window is open. Settings then
 * fall back on the copy taken at construction, and edits leave the project's inserts as they are.
 * Parameter and gain changes run through the document's history, while plugin state also goes to
 * the loaded plugin and meter switches go straight to the engine. Presets and favourites are filed
 * under the effect of the constructed copy, in the places given to the constructor.
 */
#include "orvella/ui/effect_editors/effect_window_host.hpp"

#include "keys/midi_learn_menu.hpp"

#include "orvella/core/base64.hpp"
#include "orvella/core/folders.hpp"
#include "orvella/editors/presets/preset_lookups.hpp"
#include "orvella/editors/presets/preset_store.hpp"
#include "orvella/editors/translation.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/plugins/plugin_instance.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/document/live_control.hpp"

#include <imgui.h>

#include <algorithm>

namespace orvella::ui {
namespace {

// In dB, either way: a request for 30 is stored as 24, one for -30 as -24.
constexpr float k_gain_limit = 24.0f;

// The result points into the engine's own vector, so use it at once: a change to the chain can
// leave it dangling. Null stands for no engine, no chain or no entry with this id.
engine::EngineInsert* engine_entry(Document& document, ChainOwner owner, std::uint64_t insert_id) {
    engine::Engine* engine = document.engine ? document.engine->handle() : nullptr;
    if (engine == nullptr)
        return nullptr;
    std::vector<engine::EngineInsert>* chain = engine->chain(owner, insert_id);
    if (chain == nullptr)
        return nullptr;
    const auto found = std::find_if(chain->begin(), chain->end(),
                                    [&](const engine::EngineInsert& e) { return e.insert_id == insert_id; });
    return found != chain->end() ? &*found : nullptr;
}

plugins::PluginInstance* loaded_plugin(Document& document, ChainOwner owner, std::uint64_t insert_id) {
    engine::Engine* engine = document.engine ? document.engine->handle() : nullptr;
    return engine != nullptr ? engine->plugin_instance(owner, insert_id) : nullptr;
}

} // namespace

// Each thread that calls this gets a cell of its own, built on its first call, so two threads do
// not share one favourites object.
FavoritesCell& interface_favorites() {
    thread_local FavoritesCell cell(favorites_path());
    return cell;
}

editors::EffectFrameStates& interface_frame_states() {
    thread_local editors::EffectFrameStates states;
    return states;
}

EffectHostPlaces EffectHostPlaces::of_process() {
    EffectHostPlaces places;
    // Without a configuration folder `presets` stays unset, and storing or removing a preset then
    // fails with a message.
    if (const auto config = config_dir())
        places.presets = editors::presets_dir(*config);
    // Only the address is kept, so the places must not be used after the thread that owns the cell
    // has ended.
    places.favorites = &interface_favorites();
    return places;
}

InsertWindowHost::InsertWindowHost(Document& document, ChainOwner owner, const Insert& insert,
                                   EffectHostPlaces places)
    : document_(&document), owner_(owner), insert_(insert), places_(std::move(places)) {}

// The reference may point into the project, so do not hold it across an edit that can add or
// remove inserts.
const Insert& InsertWindowHost::now() const {
    const Insert* live = document_->project().insert(owner_, insert_.id);
    return live != nullptr ? *live : insert_;
}

editors::EffectSettings InsertWindowHost::current_settings() {
    editors::EffectSettings settings;
    settings.params = now().params;
    // The state comes from the running plugin, not from the text kept in the project. With no
    // plugin loaded the settings carry parameters only.
    if (plugins::PluginInstance* plugin = loaded_plugin(*document_, owner_, insert_.id))
        settings.state = plugin->save_state();
    return settings;
}

// A state travels two ways: as base64 text into the project and as raw bytes into the loaded
// plugin. Settings without a state replace the parameters but leave the stored text and the
// plugin's state alone.
void InsertWindowHost::apply_settings(const editors::EffectSettings& settings, std::optional<std::string> label) {
    std::optional<std::string> text;
    if (settings.state)
        text = base64_encode(*settings.state);
    const auto edit = [&](Project& project) {
        Insert* insert = project.insert_mut(owner_, insert_.id);
        if (insert == nullptr)
            return;
        insert->params = settings.params;
        if (text)
            insert->state = *text;
    };
    // The same edit runs either way; only a labelled one is entered in the history under a name.
    if (label)
        document_->history.edit(std::move(*label), std::nullopt, edit);
    else
        document_->history.change_without_step(edit);
    if (settings.state)
        if (plugins::PluginInstance* plugin = loaded_plugin(*document_, owner_, insert_.id))
            plugin->load_state(*settings.state);
}

std::vector<editors::Preset> InsertWindowHost::preset_list() {
    return editors::preset_names(places_.presets, insert_.effect);
}

Status<> InsertWindowHost::store_preset(const editors::Preset& preset) {
    if (!places_.presets)
        return fail(std::string(editors::tr("No configuration folder for presets")));
    return editors::save_preset(*places_.presets, insert_.effect, preset);
}

Status<> InsertWindowHost::remove_preset(std::string_view name) {
    if (!places_.presets)
        return fail(std::string(editors::tr("No configuration folder for presets")));
    return editors::delete_preset(*places_.presets, insert_.effect, name);
}

std::set<std::string> InsertWindowHost::favorite_presets() {
    // With no favourites cell the set is empty, and toggling a favourite does nothing.
    if (places_.favorites == nullptr)
        return {};
    return ui::favorite_presets(*places_.favorites, insert_.effect);
}

void InsertWindowHost::toggle_favorite_preset(std::string_view name) {
    if (places_.favorites != nullptr)
        ui::toggle_favorite_preset(*places_.favorites, insert_.effect, name);
}

void InsertWindowHost::post_message(std::string message) { document_->push_notice(std::move(message)); }

void InsertWindowHost::preset_step_midi_learn(const editors::Response& response, bool next) {
    // The menu needs the editor Ui that belongs to the current ImGui context; if either is absent,
    // nothing is attached.
    editors::Ui* ui = ImGui::GetCurrentContext() != nullptr ? editors::Ui::of(ImGui::GetCurrentContext()) : nullptr;
    if (ui == nullptr)
        return;
    const AutomationTarget target =
        AutomationTarget::param_of(insert_.id, std::string(next ? k_preset_next : k_preset_previous));
    attach_midi_learn_menu(*ui, response, *document_, LearnableControl{ owner_, target, 0.0f, 1.0f });
}

// Each call switches the insert's metering on and sets or clears its match flag before it reads
// the levels. Without an engine or levels the result is a default InsertLevels.
editors::InsertLevels InsertWindowHost::meter_levels(bool match) {
    if (engine::EngineInsert* entry = engine_entry(*document_, owner_, insert_.id)) {
        if (entry->handle.metering)
            engine::store(entry->handle.metering, 1.0f);
        if (entry->handle.match)
            engine::store(entry->handle.match, match ? 1.0f : 0.0f);
    }
    engine::Engine* engine = document_->engine ? document_->engine->handle() : nullptr;
    const auto levels = engine != nullptr ? engine->insert_levels(owner_, insert_.id) : std::nullopt;
    if (!levels)
        return {};
    const auto& l = *levels;
    // Filled by position, so the order of the engine's seven values and that of the members of
    // InsertLevels must change together.
    return { l[0], l[1], l[2], l[3], l[4], l[5], l[6] };
}

void InsertWindowHost::set_output_gain(float db) {
    const float clamped = std::clamp(db, -k_gain_limit, k_gain_limit);
    // The key names the insert, such as "insert-gain:7", so the gain edits of one drag can merge
    // without taking in those of another insert. edit_done closes the merging.
    document_->history.edit(std::string(editors::tr("Insert gain")), "insert-gain:" + std::to_string(insert_.id),
                            [&](Project& project) {
                                if (Insert* insert = project.insert_mut(owner_, insert_.id))
                                    insert->gain_db = clamped;
                            });
}

void InsertWindowHost::edit_done() { document_->history.merge_open = false; }

// Unlike set_output_gain this passes no merge key, so keeping a matched gain is not tied to a gain
// drag before it.
void InsertWindowHost::keep_matched_gain(float db) {
    const float clamped = std::clamp(db, -k_gain_limit, k_gain_limit);
    document_->history.edit(std::string(editors::tr("Keep matched gain")), std::nullopt, [&](Project& project) {
        if (Insert* insert = project.insert_mut(owner_, insert_.id))
            insert->gain_db = clamped;
    });
}

editors::Vec2 InsertWindowHost::sidechain_button(editors::Ui& ui, float left_x, float centre_y) {
    (void)ui;
    return { left_x, centre_y };
}

} // namespace orvella::ui
