#pragma once
/** Small operations several windows share: names of printed tracks, the
    archive name of a project, lookups by name, the end of a set of clips,
    the words of the Express Mix styles and of the capture categories, and
    two members of the Express Mix settings object. Each keeps no state;
    they run on their caller's thread (the interface thread, or the one
    running the assistants' tools).  [any] */

#include "orvella/core/project.hpp"
#include "orvella/core/result.hpp"
#include "orvella/core/text.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace orvella::ui {

/** What `printed_track_name` reads of a finished recording's take. The
    recorder's own take record takes its place when it exists. */
struct FinishedTake {
    std::uint64_t track_id = 0;
    bool printed = false; ///< recorded from a track's output
};

/** For each printed take whose track still exists, "{name} (printed)" with the
    track's name, by track id (a later take of the same track replaces an
    earlier one).  [ui] */
std::map<std::uint64_t, std::string> printed_track_name(std::span<const FinishedTake> takes,
                                                        const Project& project);

/** The text without its trailing " *" marks, however many ("Song * *" gives
    "Song"; "Song*" stays).  [any] */
std::string trim_unsaved_marks(std::string_view text);

/** The next record from `position` whose name equals `text` byte for byte;
    `position` is left just past it, or at the end.  [any] */
template <class It, class NameOf>
It find_by_name(It& position, It end, std::string_view text, NameOf&& name_of) {
    for (; position != end; ++position)
        if (std::string_view(name_of(*position)) == text)
            return position++;
    return end;
}

/** As find_by_name, ignoring the case of ASCII letters.  [any] */
template <class It, class NameOf>
It find_by_name_ignoring_case(It& position, It end, std::string_view text, NameOf&& name_of) {
    for (; position != end; ++position)
        if (equal_ignoring_ascii_case(name_of(*position), text))
            return position++;
    return end;
}

/** The next path from `position` whose file information cannot be read
    (links followed); `position` is left just past it.  [any] */
template <class It>
std::optional<std::filesystem::path> find_missing_path(It& position, It end) {
    for (; position != end; ++position) {
        std::error_code ec;
        (void)std::filesystem::status(*position, ec);
        if (ec)
            return std::filesystem::path(*position++);
    }
    return std::nullopt;
}

/** The latest end (start + length) of the clips; none for no clips.  [any] */
std::optional<std::uint64_t> clips_latest_end(std::span<const Clip> clips);

/** The first of the visible rows (each an index into `tracks`) whose track's
    id is among `ids`, as a position among the rows.  [ui] */
std::optional<std::size_t> find_track_in_ids(std::span<const std::size_t> rows,
                                             const std::vector<Shared<Track>>& tracks,
                                             std::span<const std::uint64_t> ids);

// ---- Express Mix ------------------------------------------------------------------

enum class ExpressMixStyle : std::uint8_t { Transparent, Warm, Clean, Punchy, Big };
inline constexpr std::array<std::string_view, 5> k_express_mix_style_words = {
    "Transparent", "Warm", "Clean", "Punchy", "Big"
};

/** The first of `styles` whose word equals `text` ignoring ASCII case.  [any] */
std::optional<ExpressMixStyle> express_mix_style_from_name(std::span<const ExpressMixStyle> styles,
                                                           std::string_view text);

/** Sets "room" of the settings object to the flag.  [any] */
void express_mix_entry_room(nlohmann::json& settings, bool room);
/** Sets "style" of the settings object to the style's number.  [any] */
void express_mix_entry_style(nlohmann::json& settings, ExpressMixStyle style);

// ---- capture categories -------------------------------------------------------------

enum class GearCategory : std::uint8_t { Amp, FullRig, Effect, Cab, Other };

/** The category of a word: "Amp", "FullRig", "Effect" (or the older
    "Pedal"), "Cab", "Other", case included; the failure names all six.  [any] */
Result<GearCategory> gear_category_from_name(std::string_view word);

/** An optional category as stored: null for none, a word, or an object with
    the word as its single member holding null.  [any] */
Result<std::optional<GearCategory>> read_gear_category(const nlohmann::json& value);

/** The word a category is written as ("Effect" for a pedal).  [any] */
std::string_view gear_category_word(GearCategory category) noexcept;

} // namespace orvella::ui
