/*
 * Small independent helpers behind the interface: they put slider amounts into translated words,
 * name printed tracks, choose snap positions, look up tracks and programs, and convert mix styles
 * and gear categories to and from their stored forms. They keep no state between calls. Lookups
 * that find nothing return an empty optional or a marked candidate, while the gear category
 * readers return a failure with a message.
 */
#include "state/interface_helpers.hpp"

#include "orvella/editors/text/translation.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

namespace orvella::ui {

namespace {

// Indexed by the value of GearCategory in both directions, so the order must follow the
// enumeration. "Pedal" is missing because it is a second word for Effect, accepted on reading and
// never written.
constexpr std::array<std::string_view, 5> k_gear_words = { "Amp", "FullRig", "Effect", "Cab", "Other" };

// The same words the recording's Print node carries, so the track and the
// node read alike in either language.
std::string printed_name(std::string_view track_name) {
    // The pattern is translated before the name is filled in, so the lookup does not depend on the
    // track's name.
    return editors::fill_placeholders(editors::tr("{name} (printed)"), { { "name", std::string(track_name) } });
}

/** The word of the first row whose bound the amount is below, else the
    last word; a comparison with a value that is not a number is false. */
struct AmountWords {
    // The bounds must ascend, since amount_word stops at the first one the amount is below.
    float off_below, first_below, second_below;
    std::array<std::string_view, 4> words;
};

std::string amount_word(const AmountWords& table, float amount) {
    std::string_view word = table.words[3];
    if (amount < table.off_below)
        word = table.words[0];
    else if (amount < table.first_below)
        word = table.words[1];
    else if (amount < table.second_below)
        word = table.words[2];
    return std::string(editors::tr(word));
}

} // namespace

std::string dose_amount_text(float amount) {
    constexpr std::pair<float, std::string_view> steps[] = {
        { 0.005f, "Off" }, { 0.12f, "Barely" }, { 0.38f, "Gentle" }, { 0.63f, "Normal" }, { 0.88f, "Bold" },
    };
    // A bound belongs to the step above it: 0.12 is no longer "Barely" but "Gentle". A value that
    // is not a number is below none of them and gives "All the way".
    for (const auto& [below, word] : steps)
        if (amount < below)
            return std::string(editors::tr(word));
    return std::string(editors::tr("All the way"));
}

std::string space_amount_text(float amount) {
    // With these bounds 0.2 gives "A touch", 0.35 already "Some room" and 0.7 "Generous".
    return amount_word({ 0.01f, 0.35f, 0.7f, { "Off", "A touch", "Some room", "Generous" } }, amount);
}

std::string balance_amount_text(float amount) {
    return amount_word({ 0.01f, 0.35f, 0.75f, { "Off", "A little", "Halfway", "Balanced" } }, amount);
}

std::string width_amount_text(float amount) {
    return amount_word({ 0.01f, 0.35f, 0.7f, { "Off", "Subtle", "Open", "Wide open" } }, amount);
}

std::string ambience_text(float amount) {
    static constexpr std::array<std::string_view, 4> words = { "Studio", "Natural", "Live", "Spatial" };
    // clamp would let a value that is not a number through, and converting that to an integer is
    // undefined, so it becomes 0 first.
    const float position = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
    // Four equal quarters: 0.6 gives 2.4 and so "Live". An amount of 1 gives 4, one past the last
    // word, which min brings back to 3.
    const auto index = std::min<std::size_t>(static_cast<std::size_t>(std::floor(position * 4.0f)), 3);
    return std::string(editors::tr(words[index]));
}

std::map<std::uint64_t, std::string> printed_track_name(std::span<const FinishedTake> takes,
                                                        const Project& project) {
    std::map<std::uint64_t, std::string> names;
    for (const auto& take : takes) {
        if (!take.printed)
            continue;
        const Track* track = project.track(take.track_id);
        if (track == nullptr)
            continue;
        // Several printed takes on one track leave a single entry.
        names.insert_or_assign(take.track_id, printed_name(track->name));
    }
    return names;
}

std::string trim_unsaved_marks(std::string_view text) {
    // Repeats for stacked marks: "Song * *" becomes "Song", while "Song*" stays because the space
    // is part of the mark.
    while (text.ends_with(" *"))
        text.remove_suffix(2);
    return std::string(text);
}

// None for no clips, which keeps an empty span apart from clips that end at 0.
std::optional<std::uint64_t> clips_latest_end(std::span<const Clip> clips) {
    std::optional<std::uint64_t> latest;
    for (const Clip& clip : clips)
        latest = std::max(latest.value_or(0), clip.end());
    return latest;
}

// The limit is measured from reference, but the choice goes by nearness to position. With
// reference 100, limit 10 and position 104, the candidates 95, 108 and 111 lose 111 to the limit,
// and 108 wins over 95.
ToolSnapCandidate nearest_snap_candidate(std::vector<ToolSnapCandidate> candidates, std::int64_t reference,
                                         std::int64_t limit, std::int64_t position) {
    // Differences wrap rather than overflow, as the signed arithmetic of
    // sample positions always has here.
    const auto distance = [](std::int64_t a, std::int64_t b) {
        const std::uint64_t d = static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b);
        // For 2 and 5 the wrapped difference reads as -3, and subtracting it from 0 gives 3.
        return static_cast<std::int64_t>(d) < 0 ? std::uint64_t{ 0 } - d : d;
    };
    const ToolSnapCandidate* best = nullptr;
    for (const ToolSnapCandidate& c : candidates) {
        // A negative limit admits nothing; it is tested first because the cast would turn it into
        // a huge one.
        if (limit < 0 || distance(c.position, reference) > static_cast<std::uint64_t>(limit))
            continue;
        // The strict comparison keeps the earlier candidate on a tie.
        if (best == nullptr || distance(c.position, position) < distance(best->position, position))
            best = &c;
    }
    // Position 0 can be a real one, so callers must test the kind to learn that nothing was found.
    return best != nullptr ? *best : ToolSnapCandidate{ 0, k_no_snap_kind };
}

std::optional<std::filesystem::path> find_executable(const std::filesystem::path& folder,
                                                     std::span<const std::string> names) {
    // A relative folder would be resolved against the current working directory, so it is refused.
    if (folder.empty() || folder.is_relative())
        return std::nullopt;
    for (const std::string& name : names) {
        std::filesystem::path path = folder / name;
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0)
            continue;
        // Folders usually carry execute bits too, hence the test for a regular file. stat follows
        // links, so a link to a program counts.
        if (S_ISREG(info.st_mode) && (info.st_mode & 0111) != 0)
            return path;
    }
    return std::nullopt;
}

// Returns the place in rows, not the track index: with rows 2, 0 and the id of track 0 the result
// is 1. The entries of rows must be valid indexes into tracks. The first matching row wins,
// whatever the order of ids.
std::optional<std::size_t> find_track_in_ids(std::span<const std::size_t> rows,
                                             const std::vector<Shared<Track>>& tracks,
                                             std::span<const std::uint64_t> ids) {
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const std::uint64_t id = tracks[rows[row]]->id;
        if (std::find(ids.begin(), ids.end(), id) != ids.end())
            return row;
    }
    return std::nullopt;
}

std::optional<ExpressMixStyle> express_mix_style_from_name(std::span<const ExpressMixStyle> styles,
                                                           std::string_view text) {
    // Limited to the styles passed in, so a known word whose style is not among them gives none.
    for (ExpressMixStyle s : styles)
        if (equal_ignoring_ascii_case(k_express_mix_style_words[static_cast<std::size_t>(s)], text))
            return s;
    return std::nullopt;
}

void express_mix_entry_room(nlohmann::json& settings, bool room) { settings["room"] = room; }

void express_mix_entry_style(nlohmann::json& settings, ExpressMixStyle style) {
    // Stored as the number of the enumerator, so reordering ExpressMixStyle would change the
    // meaning of stored settings.
    settings["style"] = static_cast<std::uint64_t>(style);
}

Result<GearCategory> gear_category_from_name(std::string_view word) {
    if (word == "Pedal")
        return GearCategory::Effect;
    for (std::size_t i = 0; i < k_gear_words.size(); ++i)
        if (k_gear_words[i] == word)
            return static_cast<GearCategory>(i);
    std::string m = "unknown variant `";
    m += word;
    m += "`, expected one of `Amp`, `FullRig`, `Effect`, `Pedal`, `Cab`, `Other`";
    return fail(std::move(m));
}

// Accepts null for no category, a word, or an object with one member that names the category and
// holds null, such as {"Amp": null}. An empty optional is thus a success and differs from a
// failure.
Result<std::optional<GearCategory>> read_gear_category(const nlohmann::json& value) {
    const auto category = [](std::string_view word) -> Result<std::optional<GearCategory>> {
        auto c = gear_category_from_name(word);
        if (!c.ok())
            return fail(c.error());
        return std::optional(*c);
    };
    if (value.is_null())
        return std::optional<GearCategory>{};
    if (value.is_string())
        return category(value.get_ref<const std::string&>());
    if (value.is_object() && value.size() == 1) {
        const auto member = value.begin();
        // {"Amp": 3} fails here with "invalid type: number, expected unit", before the word itself
        // is looked at.
        if (!member.value().is_null())
            return fail("invalid type: " + std::string(member.value().type_name()) +
                        ", expected unit");
        return category(member.key());
    }
    return fail("invalid type: " + std::string(value.type_name()) +
                ", expected one of `Amp`, `FullRig`, `Effect`, `Pedal`, `Cab`, `Other`");
}

std::string_view gear_category_word(GearCategory category) noexcept {
    // The index is not checked, so the category must be one of the enumerators that have a word.
    return k_gear_words[static_cast<std::size_t>(category)];
}

} // namespace orvella::ui
