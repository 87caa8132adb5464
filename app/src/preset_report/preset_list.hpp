#pragma once
/** The preset list file of the factory preset report: the factory presets
    of the built-in processors written as one JSON document (`--dump`), and
    such a document, edited, read back (`--presets`): an object from
    processor identifier to an array of [name, {parameter: number}] presets.

    Runs on the calling thread.  [main thread] */

#include "mode_error.hpp"
#include "orvella/core/result.hpp"

#include <cstdio>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::app {

/** A preset as the report measures it: a name and its values by parameter
    identifier. */
using ReportPreset = std::pair<std::string, std::map<std::string, float>>;
/** The presets of each processor, by identifier. */
using PresetList = std::map<std::string, std::vector<ReportPreset>>;

/** The document of `presets`: keys in byte order, each preset as [name,
    {…}], numbers in the project writer's shortest form ("3.0", "1e-7"),
    null for a value that is not finite.  [any] */
std::string preset_list_text(const PresetList& presets);

/** The factory presets of every processor of the registry, instruments and
    chains included, or only of those `effects` names (byte for byte),
    printed as preset_list_text and a line break ("{}" when none
    matches).  [main thread] */
void dump_factory_presets(std::span<const std::string> effects, std::FILE* out);

/** The document of a file: fails with the path as displayed, caused by the
    system's text, "{path} is larger than 64 MB", "stream did not contain
    valid UTF-8", or the reader's fault " at line {} column {}". A key given
    twice keeps its last value; null is no number; a number past the float
    range reads as the largest float of its sign, so that what is read
    writes back as it reads.  [main thread] */
Result<PresetList, ModeError> read_preset_list(const std::filesystem::path& path);

/** As read_preset_list, from the text itself; the error is the cause
    alone.  [any] */
Result<PresetList, ModeError> parse_preset_list(std::string_view text);

} // namespace orvella::app
