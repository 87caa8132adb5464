#pragma once
/** Chain presets: the effects of one track, each insert with its settings and
    parallel branches, saved as one "kestochain" file in the chains folder so
    that they can be added to any track later.

    The reader is strict (a member twice in one record, a float for an id, a
    null where a number belongs: the file is not a chain) and silent: a file
    that does not read is passed over. Lists show the "name" inside the file,
    not the file name. The folder is read anew on every listing; a save goes
    through a temporary file and a rename, so a listing sees the old file or
    the new one, never half of one. Runs on the caller's thread.  [ui] */

#include "orvella/core/insert.hpp"
#include "orvella/core/json/json_writer.hpp"
#include "orvella/core/result.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::ui {

inline constexpr std::string_view k_chain_format = "orvella-chain";
inline constexpr std::string_view k_chain_extension = "kestochain";
inline constexpr std::uint32_t k_chain_version = 1;

struct ChainPreset {
    std::string format{};
    std::uint32_t version = 0; ///< any value that fits is read; nothing compares it
    std::string name{};
    std::vector<Insert> inserts{};

    friend bool operator==(const ChainPreset&, const ChainPreset&) = default;
};

/** config/orvella/chains; none without a configuration folder. Creates nothing.  [any] */
std::optional<std::filesystem::path> chains_folder();
/** The chains folder of the configuration folder `config`.  [any] */
std::filesystem::path chains_folder_of(const std::filesystem::path& config);

/** The file of a chain: letters and digits of any script, space, "-" and "_"
    kept, every other character "_", trimmed, ".kestochain" appended
    ("Lead/Vox 2" gives "Lead_Vox 2.kestochain").  [any] */
std::filesystem::path chain_file_path(const std::filesystem::path& folder, std::string_view name);

/** One chain file's text as a record, or why it is not one.  [any] */
Result<ChainPreset> parse_chain_preset(std::string_view text);

/** The chain a file holds when it reads as a chain file (the extension
    exactly "kestochain", UTF-8 text, a valid record with the format word
    "orvella-chain"); none otherwise.  [ui] */
std::optional<ChainPreset> read_chain_file(const std::filesystem::path& path);

/** Advances the listing to the next entry that reads as a chain file (the
    extension exactly "kestochain", UTF-8 text, a valid record with the format
    word "orvella-chain") and returns it; none once the listing is done.  [ui] */
std::optional<ChainPreset> load_chain_preset(std::filesystem::directory_iterator& listing);

/** Every chain of the folder as (name, inserts), the top-level equalizer and
    amp inserts brought to the current parameters, sorted stably by the
    lower-case name. Empty without a folder or when it cannot be opened.  [ui] */
std::vector<std::pair<std::string, std::vector<Insert>>>
list_chains(const std::optional<std::filesystem::path>& folder);

/** Adds the member "inserts" to the object being written: each insert with
    its branches, recursively. Fails only with "path contains invalid UTF-8
    characters" for a file path that is not UTF-8.  [any] */
Status<> save_chain_preset(project_file::JsonWriter& writer, const std::vector<Insert>& inserts);

/** The whole text of a chain file: format, version 1, the name, the inserts.  [any] */
Result<std::string> chain_preset_text(std::string_view name, const std::vector<Insert>& inserts);

/** Writes the chain at chain_file_path of the name, replacing a file of the
    same name; gives the path written.  [ui] */
Result<std::filesystem::path> store_chain_preset(const std::filesystem::path& folder,
                                                 std::string_view name,
                                                 const std::vector<Insert>& inserts);

} // namespace orvella::ui
