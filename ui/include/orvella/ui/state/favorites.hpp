#pragma once
/** The effect browser's starred effects, starred presets per effect and
    recently used effects, kept across runs and projects in "favorites.json".

    The file is read at most once per run, on first use; a missing, unreadable
    or malformed file gives empty lists silently. Each change saves the whole
    record right away. The cell belongs to the interface thread.  [ui] */

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** The most recently used effects the browser keeps. */
inline constexpr std::size_t k_recent_effects_limit = 12;

struct Favorites {
    /** Effect keys: a built-in processor identifier or "format:plugin-id". */
    std::set<std::string> effects{};
    /** Per effect key, its starred preset names; no key with an empty set. */
    std::map<std::string, std::set<std::string>> presets{};
    /** Most recent first, no key twice, at most 12 (a file may hold more). */
    std::vector<std::string> recent{};

    friend bool operator==(const Favorites&, const Favorites&) = default;
};

/** The record of a file's text; empty lists for any fault (a member of the
    wrong type, "effects", "presets" or "recent" given twice, trailing text).  [any] */
Favorites parse_favorites(std::string_view text);

/** The file text: two-space JSON with "effects", "presets" and "recent",
    no final newline.  [any] */
std::string favorites_text(const Favorites& favorites);

/** config/orvella/favorites.json; none without a configuration folder.  [any] */
std::optional<std::filesystem::path> favorites_path();

/** Writes the whole record (through a temporary file); failures are dropped.  [ui] */
void save_favorites(const std::optional<std::filesystem::path>& path, const Favorites& favorites);

/** The favourites of the run: filled from the file on first use. */
class FavoritesCell {
public:
    explicit FavoritesCell(std::optional<std::filesystem::path> path) : path_(std::move(path)) {}

    /** The record, read from the file the first time.  [ui] */
    Favorites& load();
    /** Saves the record held (loading it first if need be).  [ui] */
    void save();

private:
    std::optional<std::filesystem::path> path_;
    std::optional<Favorites> favorites_{};
};

/** Stars or unstars an effect, then saves.  [ui] */
void toggle_favorite_effect(FavoritesCell& cell, std::string_view effect_key);
/** Puts the effect first among the recent ones (at most 12), then saves.  [ui] */
void note_recent_effect(FavoritesCell& cell, std::string_view effect_key);
/** Stars or unstars a preset of an effect, dropping an effect left without
    one, then saves.  [ui] */
void toggle_favorite_preset(FavoritesCell& cell, std::string_view effect_key,
                            std::string_view preset_name);
/** A copy of the starred presets of an effect.  [ui] */
std::set<std::string> favorite_presets(FavoritesCell& cell, std::string_view effect_key);

} // namespace orvella::ui
