#pragma once
/** The readers that turn an assistant tool's JSON arguments into model
    values, and the error texts that several tools share.

    Every reader is a pure function of the arguments (and, for tracks and
    clips, of the project): none changes anything, so a tool whose argument
    fails has changed nothing. A reader that looks up a key finds nothing when
    the arguments are not an object. Failures are the texts the tool hands
    back unchanged to the assistant.  [ui] */

#include "orvella/core/console.hpp"
#include "orvella/core/insert.hpp"
#include "orvella/core/project.hpp"
#include "orvella/core/project_file/project_file_error.hpp"
#include "orvella/core/result.hpp"
#include "orvella/media/export_encoding.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

using json = nlohmann::json;

/** A tool's outcome: its value or the error text it gives the assistant. */
template <class T>
using ToolResult = Result<T, std::string>;

/** How far a waiting call's work has come: `done` from 0 to 1, and the
    line the window shows for it ("Rendering mix.wav"). */
struct ToolProgress {
    double done = 0.0;
    std::string text{};
};

/** The member under `key`; none when the arguments are not an object or the
    key is absent.  [any] */
const json* member_arg(const json& args, std::string_view key);

/** The value as an id number: only an unsigned integer (7, not 7.0, -7 or
    7e0).  [any] */
std::optional<std::uint64_t> id_number(const json* value);

/** The member's text when it is a string.  [any] */
std::optional<std::string> string_arg(const json& args, std::string_view key);

/** A string value as a path made whole (`whole_path`, against the working
    folder of the program that runs the tool): an assistant's path comes in
    here, once, and then names its file from anywhere. None when the value
    is not a string; an empty string stays an empty path.  [any] */
std::optional<std::filesystem::path> path_value(const json* value);
/** The member under `key` read by `path_value`.  [any] */
std::optional<std::filesystem::path> path_arg(const json& args, std::string_view key);

/** A number member as f32 (integers through f64); anything else gives
    `fallback`.  [any] */
float number_arg_or(const json& args, std::string_view key, float fallback);

/** A dose given in percent: a number member divided by 100 and held to
    0..1 as f32 (250 gives 1, -5 gives 0); anything but a number, a text
    "50" included, counts as not given.  [any] */
std::optional<float> percent_arg(const json& args, std::string_view key);

/** A boolean member; anything else counts as absent.  [any] */
std::optional<bool> bool_arg(const json& args, std::string_view key);

/** The member as an id number, else "`{key}` is needed".  [any] */
ToolResult<std::uint64_t> required_arg(const json& args, std::string_view key);

/** Seconds (finite, not negative; rounded half away from zero, saturated) or
    {"samples": id number}; anything else counts as absent.  [any] */
std::optional<std::uint64_t> position_arg(const json& args, std::uint32_t sample_rate, std::string_view key);

/** A track by id number or name, the master by "master" in any case, or a
    clip by {"clip": id}.  [ui] */
ToolResult<ChainOwner> resolve_track_arg(const Project& project, const json* value);

/** As resolve_track_arg, but only a track is accepted.  [ui] */
ToolResult<std::uint64_t> plain_track_arg(const Project& project, const json* value);

/** A track argument that may also clear: the outer none leaves the setting
    as it is (no key), the inner none clears it (JSON null). */
using TrackChoice = std::optional<std::optional<std::uint64_t>>;

/** The member as a TrackChoice; any value but null goes through
    plain_track_arg, whose error text ends the tool.  [ui] */
ToolResult<TrackChoice> optional_track_arg(const Project& project, const json& args, std::string_view key);

/** An insert named by the members `track` (a track, the master or a clip)
    and `insert` (an id number). */
struct InsertArg {
    ChainOwner owner{};
    std::uint64_t insert = 0;
};

/** The insert of `track` and `insert`, found depth first through parallel
    branches: the errors of resolve_track_arg, "`insert` id is needed", or
    "no insert {id} there".  [ui] */
ToolResult<InsertArg> insert_ref_arg(const Project& project, const json& args);

/** The console colour a tool names: "clean", "iron", "imperial", "discrete"
    or "velvet", exactly, as the project inspection writes them.  [any] */
std::optional<ConsoleModel> parse_console_model(std::string_view text);

/** The ids of the track's main-lane clips in stored order; empty for a
    missing track.  [ui] */
std::vector<std::uint64_t> clip_ids_of_track(const Project& project, std::uint64_t track);

/** The first `n` elements as targets of any kind; the rest are not read.  [ui] */
ToolResult<std::vector<ChainOwner>> targets_arg(std::span<const json> elements, const Project& project,
                                                std::size_t n);

/** Every element as a track id, in order, each track once (where it is
    first named); the master or a clip gives "`tracks` takes tracks".  [ui] */
ToolResult<std::vector<std::uint64_t>> tracks_arg(std::span<const json> elements, const Project& project);

/** The tracks a range is cut from, each once: the master and clips are
    refused with the texts of plain_track_arg.  [ui] */
ToolResult<std::vector<std::uint64_t>> range_tracks_arg(std::span<const json> elements, const Project& project);

/** The `format` text as an export format (none: 24-bit WAV); the names are
    matched exactly.  [any] */
ToolResult<media::ExportFormat> export_format_arg(const std::optional<std::string>& text);

/** {"insert": id}.  [any] */
json insert_answer(std::uint64_t insert);

/** The assistant's text for a project file failure.  [any] */
std::string project_file_error_text(const ProjectFileError& error);

/** "cannot add it there".  [any] */
std::string error_cannot_add_there();

/** The refusal of `asked` for parameter `param` of `effect`, where the
    value is stored as given and no 32-bit float holds it: "{effect}'s
    parameter '{param}' takes a number a 32-bit float holds (not {asked})".  [any] */
std::string error_not_a_float(std::string_view effect, std::string_view param, double asked);

/** One parameter of a loaded third-party plug-in, as its host reports it. */
struct PluginParamInfo {
    std::uint32_t id = 0;
    std::string name{};
    double min = 0.0;
    double max = 1.0;
    bool hidden = false;
};

/** What the parameter list asks of a loaded plug-in instance.  [ui] */
class PluginParamReader {
public:
    virtual ~PluginParamReader() = default;
    /** The parameter's current value, when the plug-in gives one.  [ui] */
    virtual std::optional<double> param_value(std::uint32_t id) const = 0;
    /** The plug-in's display text for the value, when it gives one.  [ui] */
    virtual std::optional<std::string> value_text(std::uint32_t id, double value) const = 0;
};

/** The visible parameters whose lower-case name (Unicode lower-casing) holds
    `filter` (already lower case), at most `limit`; a value stored in the
    insert wins over the instance's.  [ui] */
json plugin_params_list(std::span<const PluginParamInfo> params, const std::map<std::string, float>& stored,
                        const PluginParamReader& instance, std::optional<std::string_view> filter,
                        std::size_t limit);

/** A model float widened exactly to f64; null when not finite.  [any] */
json float_json(double value);

/** Frames as seconds rounded to the millisecond, halves away from zero; a
    rate of 0 counts as 1.  [any] */
double seconds_of(std::uint64_t frames, std::uint32_t sample_rate);

} // namespace orvella::ui
