#include "orvella/core/history.hpp"

namespace orvella {

History::History(Project initial, bool keep_modified) {
    reset(std::move(initial), keep_modified);
}

void History::finish_edit(Project before, std::string label, std::optional<std::string> merge_id) {
    project.normalize_midi_clips();
    project.dedupe_insert_ids();
    if (project == before)
        return; // nothing recorded; an open merge run stays open

    bool merges =
        merge_id && merge_open && !undo_stack.empty() && undo_stack.back().merge_id == merge_id;
    if (!merges) {
        undo_stack.push_back({ std::move(before), std::move(label), merge_id });
        while (undo_stack.size() > limit)
            undo_stack.pop_front();
    }
    redo_stack.clear();
    merge_open = merge_id.has_value();
    ++change_count;
}

std::optional<std::string> History::undo() {
    if (undo_stack.empty())
        return std::nullopt;
    UndoStep step = std::move(undo_stack.back());
    undo_stack.pop_back();
    std::swap(project, step.snapshot);
    redo_stack.push_back({ std::move(step.snapshot), step.label, std::nullopt });
    merge_open = false;
    ++change_count;
    return std::move(step.label);
}

std::optional<std::string> History::redo() {
    if (redo_stack.empty())
        return std::nullopt;
    UndoStep step = std::move(redo_stack.back());
    redo_stack.pop_back();
    std::swap(project, step.snapshot);
    // Redo only moves back what undo moved away, so the limit is not applied.
    undo_stack.push_back({ std::move(step.snapshot), step.label, std::nullopt });
    merge_open = false;
    ++change_count;
    return std::move(step.label);
}

std::uint64_t History::reset(Project replacement, bool keep_modified) {
    project = std::move(replacement);
    undo_stack.clear();
    redo_stack.clear();
    merge_open = false;
    ++change_count;
    if (!keep_modified)
        saved_count = change_count;
    return change_count;
}

} // namespace orvella
