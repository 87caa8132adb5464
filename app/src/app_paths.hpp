#pragma once
/** The files and folders that the start-up code names, each below the product
    folder "orvella" of one base folder (see orvella/core/folders.hpp). Each is none
    when its base folder is none. Nothing is created here.  [any] */

#include <filesystem>
#include <optional>

namespace orvella::app {

using OptionalPath = std::optional<std::filesystem::path>;

/** configuration/orvella/preferences.toml */
OptionalPath preferences_path();
/** state/orvella/orvella.log */
OptionalPath log_file_path();
/** cache/orvella/plugins.json */
OptionalPath plugin_database_path();
/** cache/orvella/peaks: waveform peaks of work not saved yet */
OptionalPath untitled_peaks_folder();
/** cache/orvella/decoded: decoded audio the media pools map */
OptionalPath decoded_audio_folder();
/** data/orvella/recovery */
OptionalPath recovery_folder();
/** data/orvella/recordings */
OptionalPath recordings_folder();
/** data/orvella: where the plug-in crash markers live */
OptionalPath plugin_marker_folder();

} // namespace orvella::app
