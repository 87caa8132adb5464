#pragma once
// The routing menus that strips, track menus and the inspector open: a
// track's output (master, buses, a new bus, none), its VCA and its group
// (its input menu is tracks/track_inputs.hpp). Each choice is one undo step; the bodies draw inside a menu or
// popup the caller opened.  [ui]

#include "orvella/ui/document/document.hpp"

#include "orvella/core/project.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui {

/** One bus row of the output menu. */
struct OutputBusRow {
    std::uint64_t id = 0;
    /** The name, two spaces and the count of tracks routed into it. */
    std::string text{};
};

/** The buses `tracks` may be routed to, in track order: no bus among them
    or routed into them, none whose audio reaches any of them.  [any] */
std::vector<OutputBusRow> output_bus_rows(const Project& project, const std::vector<std::uint64_t>& tracks);

/** The body of an Output menu for `tracks` (the first stands for all in
    what is shown selected), carrying out the choice and closing the menu.
    The text of a refused routing, to be shown as it is.  [ui] */
std::optional<std::string> output_menu(editors::Ui& ui, Document& document, const Project& project,
                                       const std::vector<std::uint64_t>& tracks);

/** The VCA submenu: "None" and one row per VCA, ticking the clicked
    track's `current`; a choice assigns it to the targets that are not VCAs
    ("Assign VCA").  [ui] */
void vca_menu(const std::vector<const Track*>& vcas, std::optional<std::uint64_t> current, History& history,
              const std::vector<std::uint64_t>& targets);

/** The group submenu: a new group from the targets, "No group" and one
    row per group name, ticking the clicked track's group `current`.
    Joining takes the targets out of every other group first.  [ui] */
void group_menu(const std::vector<std::uint64_t>& targets, Document& document, const std::vector<std::string>& groups,
                std::optional<std::size_t> current);

} // namespace orvella::ui
