/*
 * Keeps the favorite effects, the favorite presets of each effect and the recently used effects in
 * a JSON file. FavoritesCell reads the file at the first load and holds the result; the toggle
 * functions change that object in place and then save it whole. Reading never fails outward, as a
 * missing or faulty file gives empty favorites.
 */
#include "orvella/ui/state/favorites.hpp"

#include "orvella/core/json/json_writer.hpp"
#include "state/state_file.hpp"
#include "state/state_json.hpp"

#include <algorithm>

namespace orvella::ui {

using namespace state_json;

// A fault anywhere discards the lists already read, so the result is either complete or empty. A
// missing member leaves its own list empty and is no fault.
Favorites parse_favorites(std::string_view text) {
    try {
        const Value root = parse(text);
        const Record top(root, { "effects", "presets", "recent" });
        Favorites out;
        if (const Value* v = top.find("effects"))
            for (const auto& item : read_array(*v))
                out.effects.insert(read_string(item));
        if (const Value* v = top.find("presets"))
            out.presets = read_map<std::set<std::string>>(*v, [](const Value& names) {
                std::set<std::string> set;
                for (const auto& item : read_array(names))
                    set.insert(read_string(item));
                return set;
            });
        if (const Value* v = top.find("recent"))
            for (const auto& item : read_array(*v))
                out.recent.push_back(read_string(item));
        return out;
    } catch (const StateFault&) {
        return Favorites{};
    }
}

std::string favorites_text(const Favorites& f) {
    project_file::JsonWriter w;
    w.begin_object();
    w.key("effects");
    w.begin_array();
    for (const auto& e : f.effects)
        w.string(e);
    w.end_array();
    w.key("presets");
    w.begin_object();
    for (const auto& [effect, names] : f.presets) {
        w.key(effect);
        w.begin_array();
        for (const auto& n : names)
            w.string(n);
        w.end_array();
    }
    w.end_object();
    w.key("recent");
    w.begin_array();
    for (const auto& r : f.recent)
        w.string(r);
    w.end_array();
    w.end_object();
    return w.take();
}

std::optional<std::filesystem::path> favorites_path() { return state_file_path("favorites.json"); }

void save_favorites(const std::optional<std::filesystem::path>& path, const Favorites& favorites) {
    store_state_text(path, favorites_text(favorites));
}

// Reads the file once and afterwards returns the same object, so callers may edit through the
// reference, and later changes on disk are not seen.
Favorites& FavoritesCell::load() {
    if (!favorites_) {
        auto text = read_state_text(path_);
        favorites_ = text ? parse_favorites(*text) : Favorites{};
    }
    return *favorites_;
}

// Going through load means that a save before any other use writes back what the file held rather
// than an empty record.
void FavoritesCell::save() { save_favorites(path_, load()); }

void toggle_favorite_effect(FavoritesCell& cell, std::string_view effect_key) {
    auto& effects = cell.load().effects;
    const std::string key(effect_key);
    // The count erased tells which way to toggle: 0 means the key was absent and has to be added.
    if (effects.erase(key) == 0)
        effects.insert(key);
    cell.save();
}

void note_recent_effect(FavoritesCell& cell, std::string_view effect_key) {
    auto& recent = cell.load().recent;
    // Removing the old entry first keeps keys unique: noting "c" in "a", "b", "c" gives "c", "a",
    // "b", with nothing cut at the limit.
    std::erase(recent, effect_key);
    recent.insert(recent.begin(), std::string(effect_key));
    if (recent.size() > k_recent_effects_limit)
        recent.resize(k_recent_effects_limit);
    cell.save();
}

void toggle_favorite_preset(FavoritesCell& cell, std::string_view effect_key,
                            std::string_view preset_name) {
    auto& presets = cell.load().presets;
    // Creates an empty set for an effect without favorites, which the insert below then fills.
    auto& names = presets[std::string(effect_key)];
    const std::string name(preset_name);
    if (names.erase(name) == 0)
        names.insert(name);
    // Drops an effect whose last name was removed, so the file carries no empty lists. The
    // reference names is dangling after this erase.
    if (names.empty())
        presets.erase(std::string(effect_key));
    cell.save();
}

std::set<std::string> favorite_presets(FavoritesCell& cell, std::string_view effect_key) {
    const auto& presets = cell.load().presets;
    // Uses find because the index operator would add an empty entry for an effect that was merely
    // asked about.
    const auto found = presets.find(std::string(effect_key));
    return found != presets.end() ? found->second : std::set<std::string>{};
}

} // namespace orvella::ui
