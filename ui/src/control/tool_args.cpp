/*
 * Reads the JSON arguments of tool calls into checked values and builds a few pieces of their
 * answers. The readers rest on member_arg: those that return an optional give none for a missing
 * member and for one of the wrong type alike, while those that return a ToolResult carry the
 * message for the caller. Every reference to a track goes through resolve_track_arg, which
 * plain_track_arg narrows to tracks only; the list readers call one of the two for each element
 * and stop at the first that fails. The project is only read.
 */
#include "orvella/ui/control/tool_args.hpp"

#include "orvella/core/enum_names.hpp"
#include "orvella/core/numeric.hpp"
#include "orvella/core/text.hpp"
#include "orvella/core/whole_path.hpp"
#include "orvella/editors/text/text_case.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace orvella::ui {

namespace {

std::string no_track_text(const json* value) {
    return "no track " + (value ? value->dump() : std::string("null"));
}

} // namespace

// The pointer leads into `args` and lives no longer than it does. A member that is present but
// null gives a pointer to a null value and not nullptr, a difference optional_track_arg depends
// on.
const json* member_arg(const json& args, std::string_view key) {
    if (!args.is_object())
        return nullptr;
    const auto it = args.find(key);
    if (it == args.end())
        return nullptr;
    return &*it;
}

// Only integers stored as unsigned pass: -1, 3.0 and "3" all give none. Parsed text stores 3 as
// unsigned, but a json made in C++ from a signed int does not count, even when it is positive.
std::optional<std::uint64_t> id_number(const json* value) {
    if (!value || !value->is_number_unsigned())
        return std::nullopt;
    return value->get<std::uint64_t>();
}

std::optional<std::string> string_arg(const json& args, std::string_view key) {
    const json* value = member_arg(args, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

std::optional<std::filesystem::path> path_value(const json* value) {
    if (!value || !value->is_string())
        return std::nullopt;
    return whole_path(std::filesystem::path(value->get_ref<const std::string&>()));
}

std::optional<std::filesystem::path> path_arg(const json& args, std::string_view key) {
    return path_value(member_arg(args, key));
}

float number_arg_or(const json& args, std::string_view key, float fallback) {
    const json* value = member_arg(args, key);
    if (!value || !value->is_number())
        return fallback;
    return static_cast<float>(value->get<double>());
}

std::optional<float> percent_arg(const json& args, std::string_view key) {
    const json* value = member_arg(args, key);
    if (value == nullptr || !value->is_number())
        return std::nullopt;
    // 50 gives 0.5, 250 gives 1 and -10 gives 0. NaN has to be sorted out before the clamp, which
    // would hand it through unchanged.
    const double dose = value->get<double>() / 100.0;
    if (std::isnan(dose))
        return std::nullopt;
    return static_cast<float>(std::clamp(dose, 0.0, 1.0));
}

std::optional<bool> bool_arg(const json& args, std::string_view key) {
    const json* value = member_arg(args, key);
    if (!value || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}

ToolResult<std::uint64_t> required_arg(const json& args, std::string_view key) {
    if (const auto id = id_number(member_arg(args, key)))
        return *id;
    return fail("`" + std::string(key) + "` is needed");
}

// A number means seconds and is rounded to a frame: 1.5 at 48000 Hz gives 72000. An object such as
// {"samples": 72000} names the frame itself, with no rounding. None stands for a missing value and
// for an unusable one, so callers that need to tell them apart must look at the member themselves.
std::optional<std::uint64_t> position_arg(const json& args, std::uint32_t sample_rate, std::string_view key) {
    const json* value = member_arg(args, key);
    if (!value)
        return std::nullopt;
    if (value->is_number()) {
        const double seconds = value->get<double>();
        // -0.0 passes: it is not below zero
        if (!std::isfinite(seconds) || seconds < 0.0)
            return std::nullopt;
        return round_to_u64(seconds * static_cast<double>(sample_rate));
    }
    if (value->is_object())
        return id_number(member_arg(*value, "samples"));
    return std::nullopt;
}

// The JSON type decides what is looked up: an unsigned integer is a track's id, a string a name,
// and an object such as {"clip": 12} a clip's own chain.
ToolResult<ChainOwner> resolve_track_arg(const Project& project, const json* value) {
    if (!value)
        return fail("a track is needed");
    if (const auto id = id_number(value)) {
        if (project.track(*id))
            return ChainOwner::track(*id);
        return fail(no_track_text(value));
    }
    if (value->is_string()) {
        const auto& name = value->get_ref<const std::string&>();
        // This comes before the tracks, so a track that is itself called "Master" can be reached
        // by its id only.
        if (equal_ignoring_ascii_case(name, "master"))
            return ChainOwner::master();
        // Exact names are tried on all tracks before case is ignored. With "bass" and "Bass" in
        // this order, asking for "Bass" finds the second one; a single pass without case would
        // stop at the first. Among equal names the first track wins.
        for (const auto& track : project.tracks)
            if (track->name == name)
                return ChainOwner::track(track->id);
        for (const auto& track : project.tracks)
            if (equal_ignoring_ascii_case(track->name, name))
                return ChainOwner::track(track->id);
        return fail(no_track_text(value));
    }
    // An object without a usable clip id falls through to the refusal at the end.
    if (value->is_object()) {
        if (const auto clip = id_number(member_arg(*value, "clip"))) {
            if (project.clip(*clip))
                return ChainOwner::clip(*clip);
            return fail("no clip " + std::to_string(*clip));
        }
    }
    return fail(no_track_text(value));
}

ToolResult<std::uint64_t> plain_track_arg(const Project& project, const json* value) {
    auto owner = resolve_track_arg(project, value);
    if (!owner)
        return fail(std::move(owner).error());
    // The kind has to be checked before the id is handed out: a clip owner carries a clip's id,
    // which the caller would take for a track's.
    switch (owner->kind) {
    case ChainOwner::Kind::Master: return fail("the master has no clips");
    case ChainOwner::Kind::Clip: return fail("a track is needed here, not a clip");
    case ChainOwner::Kind::Track: break;
    }
    return owner->id;
}

// Three cases are kept apart: a missing key gives an empty choice, an explicit null a choice of no
// track, and anything else must name a track.
ToolResult<TrackChoice> optional_track_arg(const Project& project, const json& args, std::string_view key) {
    const json* value = member_arg(args, key);
    if (value == nullptr)
        return TrackChoice{};
    if (value->is_null())
        return TrackChoice{ std::optional<std::uint64_t>{} };
    auto id = plain_track_arg(project, value);
    if (!id)
        return fail(std::move(id).error());
    return TrackChoice{ std::optional<std::uint64_t>{ *id } };
}

ToolResult<InsertArg> insert_ref_arg(const Project& project, const json& args) {
    auto owner = resolve_track_arg(project, member_arg(args, "track"));
    if (!owner)
        return fail(std::move(owner).error());
    const std::optional<std::uint64_t> id = id_number(member_arg(args, "insert"));
    if (!id)
        return fail("`insert` id is needed");
    // The insert must sit in the chain of the owner just named; an id from another track's chain
    // is refused.
    if (find_insert(project.inserts(*owner), *id) == nullptr)
        return fail("no insert " + std::to_string(*id) + " there");
    return InsertArg{ *owner, *id };
}

std::optional<ConsoleModel> parse_console_model(std::string_view text) {
    // The words are the enum's names in lower case, so that what the
    // inspection writes reads back, and nothing else does.
    for (std::size_t i = 0; i < EnumNames<ConsoleModel>::names.size(); ++i) {
        const std::string_view name = EnumNames<ConsoleModel>::names[i];
        // Only the enum's side is lowered, so a text with a capital letter does not match. The
        // cast below relies on `names` listing the values in order from 0.
        if (text.size() == name.size() &&
            std::ranges::equal(text, name, [](char a, char b) { return a == ascii_lower(b); }))
            return static_cast<ConsoleModel>(i);
    }
    return std::nullopt;
}

// An unknown track gives an empty list and no error, so callers check the track first.
std::vector<std::uint64_t> clip_ids_of_track(const Project& project, std::uint64_t track) {
    std::vector<std::uint64_t> ids;
    if (const Track* found = project.track(track)) {
        ids.reserve(found->clips.size());
        for (const auto& clip : found->clips)
            ids.push_back(clip.id);
    }
    return ids;
}

ToolResult<std::vector<ChainOwner>> targets_arg(std::span<const json> elements, const Project& project,
                                                std::size_t n) {
    std::vector<ChainOwner> targets;
    // Only the first `n` elements are resolved, and a bad one after them goes unnoticed. The
    // std::min is needed because first() must not be asked for more than the span holds. Unlike
    // tracks_arg, this keeps repeated targets.
    for (const auto& element : elements.first(std::min(n, elements.size()))) {
        auto owner = resolve_track_arg(project, &element);
        if (!owner)
            return fail(std::move(owner).error());
        targets.push_back(*owner);
    }
    return targets;
}

ToolResult<std::vector<std::uint64_t>> tracks_arg(std::span<const json> elements, const Project& project) {
    // A track named many times is one track: a list of 10,000 times the
    // same name once did the work 10,000 times over.
    std::vector<std::uint64_t> ids;
    std::unordered_set<std::uint64_t> seen;
    for (const auto& element : elements) {
        auto owner = resolve_track_arg(project, &element);
        if (!owner)
            return fail(std::move(owner).error());
        if (owner->kind != ChainOwner::Kind::Track)
            return fail("`tracks` takes tracks");
        // insert() reports true only for an id not seen before, so the ids 4, 2, 4 give 4, 2 in
        // the order of first mention. Names are resolved before this, so a track given once by
        // name and once by id counts once.
        if (seen.insert(owner->id).second)
            ids.push_back(owner->id);
    }
    return ids;
}

// Works as tracks_arg does, but resolves through plain_track_arg, so the refusal says whether the
// master or a clip was given.
ToolResult<std::vector<std::uint64_t>> range_tracks_arg(std::span<const json> elements, const Project& project) {
    std::vector<std::uint64_t> ids;
    std::unordered_set<std::uint64_t> seen;
    for (const auto& element : elements) {
        auto id = plain_track_arg(project, &element);
        if (!id)
            return fail(std::move(id).error());
        if (seen.insert(*id).second)
            ids.push_back(*id);
    }
    return ids;
}

ToolResult<media::ExportFormat> export_format_arg(const std::optional<std::string>& text) {
    using media::ExportFormat;
    // A missing format means 24-bit WAV, but an unknown text is refused and not replaced by it.
    // The words must match exactly, so "WAV" fails.
    if (!text)
        return ExportFormat::Wav24;
    static constexpr std::pair<std::string_view, ExportFormat> names[] = {
        { "wav16", ExportFormat::Wav16 },   { "wav24", ExportFormat::Wav24 },   { "wav", ExportFormat::Wav24 },
        { "wav32", ExportFormat::Wav32Float }, { "flac16", ExportFormat::Flac16 }, { "flac24", ExportFormat::Flac24 },
        { "flac", ExportFormat::Flac24 },   { "mp3", ExportFormat::Mp3 },       { "opus", ExportFormat::Opus },
    };
    for (const auto& [name, format] : names)
        if (*text == name)
            return format;
    return fail("unknown format " + *text);
}

json insert_answer(std::uint64_t insert) {
    return json{ { "insert", insert } };
}

std::string project_file_error_text(const ProjectFileError& error) {
    return error.display();
}

std::string error_cannot_add_there() {
    return "cannot add it there";
}

std::string error_not_a_float(std::string_view effect, std::string_view param, double asked) {
    return fmt::format("{}'s parameter '{}' takes a number a 32-bit float holds (not {})", effect, param, asked);
}

json plugin_params_list(std::span<const PluginParamInfo> params, const std::map<std::string, float>& stored,
                        const PluginParamReader& instance, std::optional<std::string_view> filter,
                        std::size_t limit) {
    json list = json::array();
    for (const auto& param : params) {
        // The limit counts the parameters listed, not those looked at: hidden and filtered ones do
        // not use it up. Being tested first, a limit of 0 gives an empty list.
        if (list.size() >= limit)
            break;
        if (param.hidden)
            continue;
        // Only the parameter's name is lowered here, so `filter` must arrive in lower case or it
        // will not match.
        if (filter && editors::lower_case(param.name).find(*filter) == std::string::npos)
            continue;
        std::optional<double> value;
        // Stored values are keyed by the id written as decimal text, "17" for 17, and take
        // precedence over what the instance reports. When neither has a value, no text is asked
        // for and both members are null.
        if (const auto it = stored.find(std::to_string(param.id)); it != stored.end())
            value = it->second;
        else
            value = instance.param_value(param.id);
        std::optional<std::string> text;
        if (value)
            text = instance.value_text(param.id, *value);
        list.push_back(json{
            { "param", param.id },
            { "name", param.name },
            { "min", float_json(param.min) },
            { "max", float_json(param.max) },
            { "value", value ? float_json(*value) : json(nullptr) },
            { "text", text ? json(*text) : json(nullptr) },
        });
    }
    return list;
}

json float_json(double value) {
    // JSON has no way to write infinity or NaN, so these become null here, before anyone reads the
    // value as a number.
    if (!std::isfinite(value))
        return nullptr;
    return value;
}

double seconds_of(std::uint64_t frames, std::uint32_t sample_rate) {
    // A rate of 0 counts as 1, so the result stays finite. 100000 frames at 44100 Hz are 2267.57
    // ms, which rounds to 2.268 s.
    const double rate = sample_rate == 0 ? 1.0 : static_cast<double>(sample_rate);
    return round_half_away(static_cast<double>(frames) / rate * 1000.0) / 1000.0;
}

} // namespace orvella::ui
