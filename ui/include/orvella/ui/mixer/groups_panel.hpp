#pragma once
// The mixer's groups panel: grouping the selected tracks, the project-wide
// "Groups on" switch, and one row per track group with its colour, name,
// link switches, members and the buttons that edit its membership. Every
// edit but the switch is one undo step; the panel keeps no state.  [ui]

#include "orvella/ui/document/document.hpp"

#include "orvella/core/project.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvella::ui {

/** The whole panel, at least 760 points wide: the toolbar, then the table
    of groups or the text saying there is none.  [ui] */
void groups_panel(editors::Ui& ui, Document& document);

/** "Group selected tracks", the selection count and, at the row's right
    end, `groups_on_switch`.  [ui] */
void groups_toolbar(editors::Ui& ui, Document& document);

/** The "Groups on" checkbox: it changes the project without an undo step
    of its own.  [ui] */
void groups_on_switch(editors::Ui& ui, Document& document);

/** The body of the 15-column grid: the header row and one row per group of
    `groups` (a copy of the project's), reading member names in `project`.  [ui] */
void groups_table(editors::Ui& ui, const std::vector<TrackGroup>& groups, Document& document,
                  const Project& project);

/** "Select", "Add selected" and "Delete" of the group at `index`.  [ui] */
void group_row_buttons(editors::Ui& ui, Document& document, const std::vector<std::uint64_t>& members,
                       std::size_t index);

/** The Members cell: the names of the members that name tracks, more than
    two cut to the first two and the count; and the tooltip listing every
    shown name, one a line.  [any] */
struct GroupMembersText {
    std::string text;
    std::string tooltip;
};
GroupMembersText group_members_text(const Project& project, const std::vector<std::uint64_t>& members);

} // namespace orvella::ui
