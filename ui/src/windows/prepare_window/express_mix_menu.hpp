#pragma once
/** The Express Mix menu of tracks, the mixer strip's submenu around it and
    the mark of a strip whose track carries an Express Mix. Drawn inside an
    open toolkit menu on the interface thread.  [ui] */

#include "orvella/core/history.hpp"
#include "orvella/ui/windows/prepare_window/express_mix_state.hpp"

#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/painter.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvella::editors {
class Ui;
}

namespace orvella::ui {

/** The menu's entries for the tracks: the three requests for the window,
    then removal and bypass (or restore) of an applied Express Mix; a click
    runs its entry and closes the menu.  [ui] */
void express_mix_menu(editors::Ui& ui, History& history, const std::vector<std::uint64_t>& track_ids,
                      std::optional<ExpressMixRequest>& waiting);

/** A mixer strip's "Express Mix" submenu: a heading naming the strip's
    track or counting the tracks, then the menu.  [ui] */
void mixer_express_mix_submenu(editors::Ui& ui, History& history, std::uint64_t strip_track,
                               const std::vector<std::uint64_t>& track_ids, std::optional<ExpressMixRequest>& waiting);

/** The mark: three fader lines with a knob each, in `colour`.  [ui] */
void paint_mix_badge(editors::Painter& painter, editors::Rect rect, editors::Rgba colour);

} // namespace orvella::ui
