#pragma once
/** The assistant's clip tools: move, trim, duplicate, delete, change and
    crossfade clips of the active project. Every check runs before the model
    is touched, so a failing call changes nothing; a call that changes the
    project is one undo step with an untranslated label.
    Interface thread, with the document held exclusively.  [ui] */

#include "orvella/ui/control/tool_args.hpp"
#include "orvella/ui/document/document.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace orvella::ui {

/** The ids of an array `clips` that are id numbers (others skipped), else a
    lone `clip` id.  [any] */
ToolResult<std::vector<std::uint64_t>> clips_arg(const json& args);

/** Seconds (any number, signed, rounded half away from zero, saturated) or
    {"samples": signed integer}; anything else counts as absent.  [any] */
std::optional<std::int64_t> offset_arg(const json* value, std::uint32_t sample_rate);

/** One summary per existing id, in list order (repeats repeated).  [ui] */
json clip_summaries(const Project& project, const std::vector<std::uint64_t>& ids);

ToolResult<json> move_clips_tool(Document& document, const std::vector<std::uint64_t>& ids,
                                 std::optional<std::int64_t> by, std::optional<std::uint64_t> to,
                                 std::optional<std::uint64_t> track);
ToolResult<json> trim_clip_tool(Document& document, std::uint64_t id, std::optional<std::uint64_t> start,
                                std::optional<std::uint64_t> end);
/** The most copies one duplicate_clips call makes: a clip listed again is
    copied again, and a list of a million repeats would stack a million
    clips in one step.  [any] */
inline constexpr std::size_t k_max_duplicates_per_call = 10'000;

/** Copies of the listed clips (repeats copied again) after the span of the
    list, or with the earliest at `at`; a list longer than
    k_max_duplicates_per_call is refused before any work.  [ui] */
ToolResult<json> duplicate_clips_tool(Document& document, const std::vector<std::uint64_t>& ids,
                                      std::optional<std::uint64_t> at);
ToolResult<json> delete_clips_tool(Document& document, const std::vector<std::uint64_t>& ids, bool ripple);
ToolResult<json> set_clip_tool(Document& document, const std::vector<std::uint64_t>& ids, const json& args);
ToolResult<json> set_crossfade_tool(Document& document, std::uint64_t left, std::uint64_t right,
                                    std::uint64_t length);

} // namespace orvella::ui
