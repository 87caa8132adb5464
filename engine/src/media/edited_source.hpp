#pragma once
// The media-key texts the loader needs: registering a clip's edit list under
// its number, finding it again from a key, and cutting a key into its file
// path and stretch. These belong to the project model; until the model offers
// them, this engine-private stand-in follows the same rules and names, so the
// callers switch by changing one include.  [any]

#include "orvella/core/audio_edits.hpp"
#include "orvella/core/result.hpp"
#include "orvella/core/shared.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orvella::engine {

inline constexpr std::string_view k_edits_marker = "#orvella-edits=";
inline constexpr std::string_view k_stretch_marker = "#orvella-stretch=";

/** The number of an edit list: SipHash-1-3 (zero keys) of its compact JSON
    text followed by one 0xFF byte. Equal lists give equal numbers.  [any] */
std::uint64_t edits_key_number(const AudioEdits& edits);

/** Stores the list under its number in the process-wide registry (an
    existing number keeps its list) and returns the path followed by the edits
    marker and the number in 16 lowercase hexadecimal digits.  [any] */
std::string register_edited_source(std::string_view path, const Shared<AudioEdits>& edits);

/** The key cut before the edits marker, invalid UTF-8 replaced; the whole
    key when it has none.  [any] */
std::string edits_media_key(std::string_view key);

/** No list when the key has no edits marker; otherwise the registered list of
    its number, or the number's parse error text, or "unknown edits".  [any] */
Result<std::optional<Shared<AudioEdits>>> lookup_edited_source(std::string_view key);

struct SplitMediaKey {
    std::string path;
    /** Stretch factor and pitch shift in semitones, when the key asks for them. */
    std::optional<std::pair<double, float>> stretch;
};

/** The file path of a key (without edits and stretch) and its stretch pair
    when the stretch suffix parses; otherwise no pair and the edits-free key.  [any] */
SplitMediaKey split_media_key(std::string_view key);

} // namespace orvella::engine
