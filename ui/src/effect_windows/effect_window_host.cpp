/*
 * Connects an insert's window to the project, the undo history, the engine and the preset files.
 * The host keeps the owner and a copy of the insert, and looks the live record up by id whenever
 * it needs it, so edits that replace the record do no harm. Changes go into the project through
 * the history; meters and plug-in state come from the engine and are skipped when it has nothing
 * for the insert. Gain changes share a merge key until `edit_done` closes the step.
 */
#include "orvella/ui/effect_windows/effect_window_host.hpp"

#include "effect_windows/sidechain_menu.hpp"
#include "keys/midi_learn_menu.hpp"

#include "orvella/core/base64.hpp"
#include "orvella/core/folders.hpp"
#include "orvella/editors/presets/preset_lookups.hpp"
#include "orvella/editors/presets/preset_store.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/plugins/plugin_instance.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/document/live_control.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/toolkit/popup_place.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace orvella::ui {
namespace {

constexpr float k_gain_limit = 24.0f;
// A long source name is cut here rather than widening the button.
constexpr float k_sidechain_name_width = 140.0f;

// The pointer leads into the engine's own chain vector, so use it at once and do not keep it
// across a change of the chain. Null when there is no engine, no chain for the owner or no entry
// with this id.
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

// Hosts on one thread share this cell, so a favourite toggled through one window is in the cell
// that the others read.
FavoritesCell& interface_favorites() {
    thread_local FavoritesCell cell(favorites_path());
    return cell;
}

// Made on first use and then kept by the document, so later calls with the same document return
// the same states. The reference lasts as long as the document keeps that object.
editors::EffectFrameStates& effect_frame_states(Document& document) {
    if (!document.effect_frames)
        document.effect_frames = std::make_shared<editors::EffectFrameStates>();
    return *document.effect_frames;
}

// Without a configuration folder `presets` stays empty, and storing or removing a preset then
// fails with a message. The favourites pointer is set here, but the host still tests it, because
// places handed in by another caller may leave it null.
EffectHostPlaces EffectHostPlaces::of_process() {
    EffectHostPlaces places;
    if (const auto config = config_dir())
        places.presets = editors::presets_dir(*config);
    places.favorites = &interface_favorites();
    return places;
}

// The document is held by pointer and has to outlive the host. The insert is copied, which gives
// `now` something to return once the record has left the project.
InsertWindowHost::InsertWindowHost(Document& document, ChainOwner owner, const Insert& insert,
                                   EffectHostPlaces places)
    : document_(&document), owner_(owner), insert_(insert), places_(std::move(places)) {}

// The result refers either into the project or to the host's copy. Do not hold it across an edit,
// which may replace the project's record.
const Insert& InsertWindowHost::now() const {
    const Insert* live = document_->project().insert(owner_, insert_.id);
    return live != nullptr ? *live : insert_;
}

// Parameters come from the project, but the state is asked of the running plug-in, which may have
// moved on from the stored text. With no plug-in loaded the state stays unset, and
// `apply_settings` then leaves the stored one alone.
editors::EffectSettings InsertWindowHost::current_settings() {
    editors::EffectSettings settings;
    settings.params = now().params;
    if (plugins::PluginInstance* plugin = loaded_plugin(*document_, owner_, insert_.id))
        settings.state = plugin->save_state();
    return settings;
}

// The project keeps the state as base64 text while the plug-in takes the raw bytes: bytes 1, 2, 3
// are stored as "AQID". A label makes the change an undo step of its own; without one the project
// changes and no step is added. Parameters are replaced as a whole set, not merged with the old
// ones.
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
    if (label)
        document_->history.edit(std::move(*label), std::nullopt, edit);
    else
        document_->history.change_without_step(edit);
    // The edit above touches only the stored record, so the running instance is given the state
    // separately.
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
    if (places_.favorites == nullptr)
        return {};
    return ui::favorite_presets(*places_.favorites, insert_.effect);
}

void InsertWindowHost::toggle_favorite_preset(std::string_view name) {
    if (places_.favorites != nullptr)
        ui::toggle_favorite_preset(*places_.favorites, insert_.effect, name);
}

void InsertWindowHost::post_message(std::string message) { document_->push_notice(std::move(message)); }

// The two preset steps are addressed like parameters of the insert, which lets the ordinary MIDI
// learn menu serve them with a range of 0 to 1. Outside a toolkit context there is no menu to
// attach, and the call does nothing.
void InsertWindowHost::preset_step_midi_learn(const editors::Response& response, bool next) {
    editors::Ui* ui = ImGui::GetCurrentContext() != nullptr ? editors::Ui::of(ImGui::GetCurrentContext()) : nullptr;
    if (ui == nullptr)
        return;
    const AutomationTarget target =
        AutomationTarget::param_of(insert_.id, std::string(next ? k_preset_next : k_preset_previous));
    attach_midi_learn_menu(*ui, response, *document_, LearnableControl{ owner_, target, 0.0f, 1.0f });
}

// Reading levels also tells the engine they are wanted: each call sets the metering flag and sets
// or clears the match flag before it reads. Either flag may be missing from the entry and is then
// skipped. Without levels the result is a default `InsertLevels`.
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
    return { l[0], l[1], l[2], l[3], l[4], l[5], l[6] };
}

// Limited to 24 dB either way, so 30 is stored as 24. The key holds the insert's id, so the many
// changes of one drag can merge into one undo step without taking in another insert's gain.
void InsertWindowHost::set_output_gain(float db) {
    const float clamped = std::clamp(db, -k_gain_limit, k_gain_limit);
    document_->history.edit(std::string(editors::tr("Insert gain")), "insert-gain:" + std::to_string(insert_.id),
                            [&](Project& project) {
                                if (Insert* insert = project.insert_mut(owner_, insert_.id))
                                    insert->gain_db = clamped;
                            });
}

// Called at the end of a gesture; the next gain change then starts a new undo step instead of
// joining the last one.
void InsertWindowHost::edit_done() { document_->history.merge_open = false; }

// Has no merge key, unlike `set_output_gain`, so keeping a matched gain is undone by itself.
void InsertWindowHost::keep_matched_gain(float db) {
    const float clamped = std::clamp(db, -k_gain_limit, k_gain_limit);
    document_->history.edit(std::string(editors::tr("Keep matched gain")), std::nullopt, [&](Project& project) {
        if (Insert* insert = project.insert_mut(owner_, insert_.id))
            insert->gain_db = clamped;
    });
}

// Draws the button from `left_x`, centred on `centre_y`, and runs its menu. Returns the bottom
// right corner, from which the caller can place what follows.
editors::Vec2 InsertWindowHost::sidechain_button(editors::Ui& ui, float left_x, float centre_y) {
    using editors::Rect;
    using editors::Rgba;
    const Project project = document_->project();
    const Insert* stored = project.insert(owner_, insert_.id);
    const std::optional<std::uint64_t> source = stored ? stored->sidechain : insert_.sidechain;
    std::string name(editors::tr("Off"));
    if (source)
        for (const SidechainCandidate& c : sidechain_candidates(project, owner_))
            if (c.track == *source)
                name = c.name;

    const editors::FontId font{ editors::proportional_family, 12.0f };
    const std::string_view label = editors::tr("Sidechain");
    const float label_w = ui.fonts().text_size(label, font).x;
    const float name_w = std::min(ui.fonts().text_size(name, font).x, k_sidechain_name_width);
    // Space for the icon, the label, a gap, the name, and the arrow with its margins. With a label
    // of 50 and a name of 20 the width is 133: the name ends at 105 and the arrow, centred 14 from
    // the right edge, covers 114 to 124.
    const float width = 30.0f + label_w + 5.0f + name_w + 8.0f + 10.0f + 10.0f;
    const Rect rect{ { left_x, centre_y - 14.0f }, { left_x + width, centre_y + 14.0f } };

    const editors::Palette palette = editors::ui_palette(ui);
    const Rgba mark = palette.dark ? Rgba::rgb(232, 200, 64) : Rgba::rgb(162, 140, 45);
    const float radius = static_cast<float>(palette.corner_radius) + 2.0f;
    const ImGuiID id = ui.make_id("sidechain-" + std::to_string(insert_.id));
    editors::Response r = ui.interact(rect, id, editors::Sense::Click);
    editors::paint_button_frame(ui, rect, r, editors::ButtonLook::plain(), radius);
    editors::Painter painter = ui.painter();
    if (source)
        painter.rect_stroke(rect, editors::button_corner_radius(radius), { 1.0f, mark });
    editors::paint_icon(painter, { { left_x + 10.0f, centre_y - 6.5f }, { left_x + 23.0f, centre_y + 6.5f } },
                        editors::IconKind::Key, mark);
    const editors::Anchor left_centre{ editors::Align::Min, editors::Align::Center };
    painter.text({ left_x + 30.0f, centre_y }, left_centre, label, font, palette.text_weak);
    const float name_x = left_x + 30.0f + label_w + 5.0f;
    // Clipped at the same width that limited `name_w`, so a long name stops short of the arrow.
    painter
        .with_clip_rect({ { name_x, rect.min.y }, { name_x + k_sidechain_name_width, rect.max.y } })
        .text({ name_x, centre_y }, left_centre, name, font, palette.text);
    const float arrow_x = rect.max.x - 14.0f;
    editors::paint_icon(painter, { { arrow_x - 5.0f, centre_y - 5.0f }, { arrow_x + 5.0f, centre_y + 5.0f } },
                        editors::IconKind::ChevronDown, palette.text_weak);
    editors::attach_tooltip(r, editors::tr("Detect on another track's output, e.g. duck the bass with the kick"));

    // A press outside the open menu closes it already; the click then opens
    // it only when it was not open at that press.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID was_open = id + 1;
    // The state is noted at the press because the click comes only at the release, when the menu
    // has already closed. With the menu open, a press stores true and the release leaves it
    // closed; the next press stores false and its release opens it. The last argument tests the
    // bare rectangle, without the current clip area.
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
        ImGui::IsMouseHoveringRect(ImVec2(rect.min.x, rect.min.y), ImVec2(rect.max.x, rect.max.y), false))
        storage->SetBool(was_open, ImGui::IsPopupOpen(id, ImGuiPopupFlags_None));
    if (r.clicked && !storage->GetBool(was_open, false))
        ImGui::OpenPopupEx(id);
    editors::place_popup_on_screen(id, { rect.min.x, rect.max.y }, rect.min.y);
    // Opening, testing and beginning must all use this same raw id. `EndPopup` belongs inside the
    // branch, since it may be called only when the popup has begun.
    if (ImGui::IsPopupOpen(id, ImGuiPopupFlags_None) &&
        ImGui::BeginPopupEx(id, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                    ImGuiWindowFlags_NoSavedSettings)) {
        sidechain_source_menu(ui, *document_, owner_, insert_.id);
        ImGui::EndPopup();
    }
    return rect.max;
}

} // namespace orvella::ui
