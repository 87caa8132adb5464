/*
 * Supplies the default interface settings, the export format names, built once in the order of
 * media::k_export_formats, and the update of the recent projects list.
 */
#include "orvella/ui/prefs/preferences.hpp"

#include "prefs/prefs_names.hpp"

#include "orvella/core/whole_path.hpp"

#include <algorithm>

namespace orvella::ui {

namespace fs = std::filesystem;

std::span<const std::string_view> export_format_names() {
    static const auto names = [] {
        std::array<std::string_view, media::k_export_formats.size()> out{};
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = media::export_format_name(media::k_export_formats[i]);
        return out;
    }();
    return names;
}

UiPrefs UiPrefs::defaults() {
    UiPrefs prefs;
    prefs.keymap = Keymap::preset_bindings(KeymapPreset::Orvella);
    prefs.layout_version = 3;
    return prefs;
}

// path is taken by value, so a caller may pass an element of recent that the erase below removes.
void add_recent_project(std::vector<fs::path>& recent, fs::path path) {
    std::erase_if(recent, [&](const fs::path& p) { return same_file(p, path); });
    recent.insert(recent.begin(), std::move(path));
    if (recent.size() > k_recent_limit)
        recent.resize(k_recent_limit);
}

} // namespace orvella::ui
