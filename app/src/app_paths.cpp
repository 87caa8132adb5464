/*
 * Appends the product folder and a fixed name to the base folders the core library reports. An
 * absent base folder passes through as none, so callers test the result before use.
 */
#include "app_paths.hpp"

#include "orvella/core/folders.hpp"

namespace orvella::app {

namespace {

constexpr const char* k_product = "orvella";

// A base of /var/cache with the name "peaks" gives /var/cache/orvella/peaks.
OptionalPath below(OptionalPath base, const char* name) {
    if (!base) {
        return std::nullopt;
    }
    return *base / k_product / name;
}

} // namespace

OptionalPath preferences_path() {
    return below(config_dir(), "preferences.toml");
}
OptionalPath log_file_path() {
    return below(state_dir(), "orvella.log");
}
OptionalPath plugin_database_path() {
    return below(cache_dir(), "plugins.json");
}
OptionalPath untitled_peaks_folder() {
    return below(cache_dir(), "peaks");
}
OptionalPath decoded_audio_folder() {
    return below(cache_dir(), "decoded");
}
OptionalPath recovery_folder() {
    return below(data_dir(), "recovery");
}
OptionalPath recordings_folder() {
    return below(data_dir(), "recordings");
}

// Ends at the product folder itself, so it cannot use below, which adds a name.
OptionalPath plugin_marker_folder() {
    auto data = data_dir();
    if (!data) {
        return std::nullopt;
    }
    return *data / k_product;
}

} // namespace orvella::app
