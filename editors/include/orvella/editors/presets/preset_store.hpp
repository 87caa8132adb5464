#pragma once
// Room presets/: effect and chain presets, the factory ones compiled in and
// the user's own on disk, with the lookups preset lists share. No drawing:
// the preset row and browser are effect_frame/.
//
// The user's effect presets on disk, one JSON file each, and the naming and
// grouping that every preset list shares.
//
// The presets folder is <configuration folder>/orvella/presets; each
// processor has a folder in it named after its identifier, and each preset a
// file named after the preset. The store keeps nothing between calls: every
// listing reads the folder again, and the files are the only state. Factory
// presets never reach the disk (factory_presets.hpp).
//
// The file is written byte for byte the same for the same preset: "{", the
// name, the values in ascending byte order of their names, the optional
// state, "}", two-space indents and no final newline. Reading takes more than
// the writer gives (keys in any order, unknown keys, the three-value array
// form) and refuses the rest.
//
// Threads: the file operations run on the interface thread while an effect
// window or an assistant tool is served [ui]; the rest is pure [any].

#include <orvella/core/result.hpp>
#include <orvella/editors/presets/preset.hpp>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::editors {

/** <base>/orvella/presets, for the configuration folder as `base`.  [any] */
std::filesystem::path presets_dir(const std::filesystem::path& base);

/** The folder of one processor's presets: letters, digits, "-", "_" and "."
    of the identifier unchanged, every other character "_", and "." or ".."
    turned into "_" or "__" ("clap:com.acme.verb" gives
    "clap_com.acme.verb").  [any] */
std::filesystem::path effect_presets_dir(const std::filesystem::path& presets, std::string_view processor_id);

/** The file of a preset: letters, digits, the space, "-" and "_" of the name
    unchanged, every other character "_", trimmed of spaces, then ".json"
    (" Lead / Bright " gives "Lead _ Bright.json").  [any] */
std::string preset_file_name(std::string_view name);

/** The text of a preset's file. A value that is not finite is written as
    null, which no reader takes back: save_preset refuses such a preset.  [any] */
std::string preset_text(const Preset& preset);

/** A preset read from a file's text; its source is User. Every fault, of
    the JSON or of the record, comes back as the error.  [any] */
Result<Preset> parse_preset(std::string_view text);

/** Writes one user preset to <presets>/<processor folder>/<file name>,
    replacing a file of the same name through a temporary file, so that a
    failed write leaves the old preset whole. The name is written as given.
    Fails without touching the disk on a blank name ("give the preset a
    name", translated) or a value that is not finite (naming the parameter),
    else with the system's reason and its number ("Permission denied (os
    error 13)", our words translated).  [ui] */
Status<> save_preset(const std::filesystem::path& presets, std::string_view processor_id, const Preset& preset);

/** Removes the file that `name` gives, without reading it; the system's
    reason and its number, as save_preset gives them, when it is missing or
    protected.  [ui] */
Status<> delete_preset(const std::filesystem::path& presets, std::string_view processor_id, std::string_view name);

/** `given` (normally the factory list) followed by the processor's user
    presets, sorted by lower-cased name with equal keys in folder order. EQ
    and amp rig presets of older builds come with today's parameter names.
    Never fails: without a folder, or when it cannot be read, `given` comes
    back alone; files that are not "*.json", cannot be read or do not parse
    are passed over.  [ui] */
std::vector<Preset> list_presets(const std::optional<std::filesystem::path>& presets, std::string_view processor_id,
                                 std::vector<Preset> given);

/** The two halves of "Category: short name". */
struct PresetNameParts {
    std::string category;
    std::string short_name;

    friend bool operator==(const PresetNameParts&, const PresetNameParts&) = default;
};

/** Splits a name at its first ": ", each half trimmed of white space; none
    when there is no ": " or either half is then empty ("Mix bus: Glue" gives
    "Mix bus" and "Glue"; "Glue:soft" has no category).  [any] */
std::optional<PresetNameParts> split_preset_name(std::string_view name);

/** The display and stepping order, as indices into `presets`: factory
    presets before user presets; within each source those without a
    category first, then each category in order of first appearance with
    all its presets. Equal category names of the two sources stay apart.  [any] */
std::vector<std::size_t> group_presets(const std::vector<Preset>& presets);

} // namespace orvella::editors
