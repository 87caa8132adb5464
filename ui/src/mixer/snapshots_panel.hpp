#pragma once
// The mixer's snapshots panel: saving the mix under a name, and one row per
// stored snapshot to recall, rename, update or delete it. The new name and
// the rename under way live in the toolkit's memory of the context, never
// in the project.  [ui]

#include "orvella/ui/document/document.hpp"

#include "orvella/core/project.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <cstddef>
#include <optional>
#include <string>

namespace orvella::ui {

/** The row being renamed, with the text typed so far. */
struct SnapshotRename {
    std::size_t index = 0;
    std::string text{};
};

/** The whole panel, at least 300 points wide.  [ui] */
void snapshots_panel(editors::Ui& ui, Document& document);

/** The name field and "Save snapshot"; after a save `name` becomes the
    default name of the next one (`count` snapshots were stored before).  [ui] */
void snapshot_save_row(editors::Ui& ui, std::string& name, Document& document, std::size_t count);

/** The snapshot at `index`: recall, "Rename", "Update" and "✕"; or, while
    `rename` names this row, the name field with "OK".  [ui] */
void snapshot_row(editors::Ui& ui, std::optional<SnapshotRename>& rename, std::size_t index, Document& document,
                  const MixSnapshot& snapshot);

} // namespace orvella::ui
