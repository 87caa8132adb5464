// The snapshot tool: mix snapshots saved, recalled and listed by name.
#include "control/mix_tools.hpp"

#include "orvella/ui/edits/tool_edits.hpp"

#include <algorithm>

namespace orvella::ui {

ToolResult<json> snapshot_tool(ToolContext& context, const json& args) {
    Document& document = context.document;
    const std::optional<std::string> action = string_arg(args, "action");
    // Answered before `name` is read, since listing needs none. A missing action equals none of
    // the three words and so reaches the refusal below.
    if (action == "list") {
        json names = json::array();
        for (const MixSnapshot& snapshot : document.project().snapshots)
            names.push_back(snapshot.name);
        return names;
    }
    if (action != "save" && action != "recall")
        return fail("`action`: save, recall or list");
    std::optional<std::string> name = string_arg(args, "name");
    if (!name)
        return fail("`name` is needed");
    if (action == "save") {
        edit_save_snapshot(document.history, *name);
        return json{ { "saved", *name } };
    }
    const auto& snapshots = document.project().snapshots;
    // Names are compared exactly, capitals included, unlike the looser search for presets and
    // chains. Of two snapshots with one name the first in the list is recalled.
    const auto found = std::ranges::find(snapshots, *name, &MixSnapshot::name);
    if (found == snapshots.end())
        return fail("no snapshot " + *name);
    // A copy: the recall rewrites the project that holds the list.
    const MixSnapshot snapshot = *found;
    // The whole snapshot is handed over rather than its name, so the edit does not have to search
    // the list again.
    edit_recall_snapshot(document.history, snapshot);
    return json{ { "recalled", *name } };
}

} // namespace orvella::ui
