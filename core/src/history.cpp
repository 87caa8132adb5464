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

namespace {

// Takes the newest step of `from`, puts its snapshot in place of the project
// and files the project it replaced on `to` under the same label. Redo only
// moves back what undo moved away, so the limit is not applied either way.
std::optional<std::string> move_step(History& h, std::deque<UndoStep>& from,
                                     std::deque<UndoStep>& to) {
    if (from.empty())
        return std::nullopt;
    UndoStep step = std::move(from.back());
    from.pop_back();
    std::swap(h.project, step.snapshot);
    to.push_back({ std::move(step.snapshot), step.label, std::nullopt });
    h.merge_open = false;
    ++h.change_count;
    return std::move(step.label);
}

} // namespace

std::optional<std::string> History::undo() {
    return move_step(*this, undo_stack, redo_stack);
}

std::optional<std::string> History::redo() {
    return move_step(*this, redo_stack, undo_stack);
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
