#pragma once
// One entry point to the built-in presets of any processor by its
// identifier. Three instruments keep their own tables in the interface
// ("synth", "drums", "trigger") and register them here when the program
// starts; every other identifier is looked up in the factory library.
// Identifiers are compared byte for byte, so "Synth" is an effect's name,
// not the synthesizer's.
//
// Threads: registering runs on the program entry's thread before the window
// or a command-line report asks; the lookups run on any thread [any], the
// user folder read on the interface thread or the command line's.

#include <orvella/editors/presets/preset.hpp>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::editors {

/** The built-in presets of one instrument, names translated at the call. */
using InstrumentPresetTable = std::vector<Preset> (*)();

/** Makes `table` the built-in list of "synth", "drums" or "trigger"; a null
    table takes it away again (the identifier then has no built-in presets).
    False, and nothing registered, for any other identifier.  [ui] */
bool register_instrument_presets(std::string_view processor_id, InstrumentPresetTable table);

/** A built-in preset as the command-line checks and reports read it. */
using FactoryPresetEntry = std::pair<std::string, std::map<std::string, float>>;

/** The built-in presets of a processor in table order, each as its name and
    values; the extra state of a preset is left out. Empty for an identifier
    without built-in presets.  [any] */
std::vector<FactoryPresetEntry> factory_preset_table(std::string_view processor_id);

/** The list a user sees for a processor: an instrument's own table as it
    is, or for any other processor "Default" and the factory presets (both
    only when there is at least one factory preset), followed by the user's
    presets of the processor in `presets` (the presets folder, see
    preset_store.hpp). Reads the folder at every call: callers fetch once
    per window, never per frame.  [ui] */
std::vector<Preset> preset_names(const std::optional<std::filesystem::path>& presets, std::string_view processor_id);

} // namespace orvella::editors
