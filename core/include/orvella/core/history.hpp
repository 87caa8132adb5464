#pragma once
/** History: the undo history of one open project, by snapshots.

    Every change of the model runs as one edit step: copy the project (cheap:
    tracks and clip lists are shared), apply the edit, run the normalisation
    passes, compare, and record an UndoStep only when something changed.
    Successive edits that carry the same merge id (a dragged fader, a written
    automation pass) join into one step. The change counter moves on every
    recorded edit, undo, redo and reset; the project is unsaved while it
    differs from the saved counter, which the document sets after a save.

    One History per open document, used only on the interface thread.  [ui] */

#include "orvella/core/project.hpp"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace orvella {

/** The project before one recorded edit (for a redo entry: before the undo). */
struct UndoStep {
    Project snapshot{};
    /** The edit's name as shown to the user, already translated. */
    std::string label{};
    /** Names a continuous gesture whose successive edits form one step. */
    std::optional<std::string> merge_id{};
};

struct History {
    static constexpr std::uint64_t k_default_limit = 200;

    Project project{};
    std::deque<UndoStep> undo_stack{}; ///< newest last
    std::deque<UndoStep> redo_stack{}; ///< newest last
    std::uint64_t change_count = 0;
    std::uint64_t saved_count = 0;
    std::uint64_t limit = k_default_limit;
    /** The newest recorded edit carried a merge id. */
    bool merge_open = false;

    /** A history of the document's project, already reset to it: the change
        counter is 1 and, unless `keep_modified`, the project counts as saved.  [ui] */
    explicit History(Project initial = {}, bool keep_modified = false);

    /** Runs `edit` on the project as one undo step and returns its result.
        Nothing is recorded when the project (next_id included) is unchanged
        after the normalisation passes.  [ui] */
    template <class Edit>
    auto edit(std::string label, std::optional<std::string> merge_id, Edit&& edit_fn) {
        Project before = project;
        if constexpr (std::is_void_v<std::invoke_result_t<Edit, Project&>>) {
            std::forward<Edit>(edit_fn)(project);
            finish_edit(std::move(before), std::move(label), std::move(merge_id));
        } else {
            auto result = std::forward<Edit>(edit_fn)(project);
            finish_edit(std::move(before), std::move(label), std::move(merge_id));
            return result;
        }
    }

    /** Changes the project outside the undo history: both stacks stay as
        they are, the change counter goes up by one (so that the engine and
        autosave see it) and a run of merged edits ends, so that no later
        step's snapshot predates the change. For state that follows other
        state, such as a loop range kept in step with a selection.  [ui] */
    template <class Change>
    void change_without_step(Change&& change_fn) {
        std::forward<Change>(change_fn)(project);
        ++change_count;
        merge_open = false;
    }

    /** Restores the project before the newest step; its label, or none when
        there is nothing to undo.  [ui] */
    std::optional<std::string> undo();
    /** Re-applies the newest undone step; its label, or none.  [ui] */
    std::optional<std::string> redo();
    /** Takes over a project loaded, created or replaced as a whole, forgetting
        both stacks; returns the new change counter.  [ui] */
    std::uint64_t reset(Project replacement, bool keep_modified);

    /** The project has changes since it was last saved or loaded.  [ui] */
    bool unsaved() const noexcept { return change_count != saved_count; }

private:
    void finish_edit(Project before, std::string label, std::optional<std::string> merge_id);
};

} // namespace orvella
