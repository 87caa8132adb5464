#pragma once
/** The project tools the dispatcher runs itself: tracks, inserts, sends,
    tempo and markers; splitting, cutting ranges, stripping silences,
    healing, consolidating, processing
    clips and exporting the mix; undo and redo, new, open and save, audio
    and MIDI file imports and MIDI export.

    Each reads and checks all its arguments before it touches the project,
    and changes the model as one undo step whose label is translated; a call
    that changes nothing leaves no step. Renders (consolidate, process_clips,
    export_mix) start a job of the document that makes its own step when it
    ends; the tool's answer waits for the job, in the window as headless,
    and reports its failure notices as its error (the window still shows
    them). In the window the wait is left to the frame (`ToolWait`), which
    goes on meanwhile; a second such call while the job runs gets the job's
    refusal.

    Interface thread, with the document held for each step.  [ui] */

#include "orvella/ui/control/tool_dispatch.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace orvella::ui {

/** The member `params` of an insert of `effect` as parameter values by
    name: absent or not an object gives an empty map, and members that are
    not numbers are skipped. For a built-in effect every number's name must
    be one of its parameters (its id, or its display name in any case; kept
    under the id) and its value within the parameter's range, else the
    call is refused. A hosted plug-in's values must be finite as 32-bit
    floats; its names are taken as they are.  [any] */
ToolResult<std::map<std::string, float>> effect_params_arg(const json& args, std::string_view effect);

/** Runs `name` when it is one of the project tools of this family; none
    when it is not, so that the dispatcher goes on. new_project and
    open_project exist only headless.  [ui] */
std::optional<ToolResult<json>> run_project_tool(ToolContext& context, std::string_view name, const json& args);

// The four shares of run_project_tool, each none for a name not its own.
std::optional<ToolResult<json>> run_track_tool(ToolContext& context, std::string_view name, const json& args);
std::optional<ToolResult<json>> run_editing_tool(ToolContext& context, std::string_view name, const json& args);
std::optional<ToolResult<json>> run_file_tool(ToolContext& context, std::string_view name, const json& args);
std::optional<ToolResult<json>> run_silence_tool(ToolContext& context, std::string_view name, const json& args);

} // namespace orvella::ui
