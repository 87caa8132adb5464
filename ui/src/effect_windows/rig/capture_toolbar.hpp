#pragma once
/** The toolbar at the top of the rig picker's library pane: the search
    field over the picker's search text.

    Interface thread only, once a frame while the pane shows.  [ui] */

#include <orvella/editors/toolkit/ui.hpp>

#include <optional>
#include <string>

namespace orvella::ui {

/** The places the pane hands the toolbar each frame. */
struct CaptureToolbarCall {
    std::string& search;
    std::optional<std::string>& error_line;
    std::optional<std::string>& status_line;
    /** False at the start of each frame; set to ask for a new scan. */
    bool& rescan;
};

/** The toolbar's row at the layout cursor.  [ui] */
void capture_toolbar(editors::Ui& ui, const CaptureToolbarCall& call);

} // namespace orvella::ui
