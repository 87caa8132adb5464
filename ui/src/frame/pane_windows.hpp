#pragma once
/** The windows of the panes that live outside the tile layout: the size
    each kind opens with, the placements the windows report merged into the
    remembered ones, and the description a pane's window is asked for with
    in every frame. Plain functions over the App's records.  [ui] */

#include "orvella/editors/window/secondary_windows.hpp"
#include "orvella/ui/prefs/preferences.hpp"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace orvella::ui {

/** (pane, placement) entries: the preference `pane_windows`, and the reports
    of the pane windows in the shared state. */
using PanePlacements = std::vector<std::pair<Pane, WindowState>>;

/** Every pane window's smallest inner size, points. */
inline constexpr std::pair<float, float> k_pane_window_min_size{ 240.0f, 160.0f };

/** The inner size (points) a pane's window opens with when no placement is
    remembered: Mixer 1100 × 560, Piano roll 1000 × 520, Rack 1000 × 300, the
    others 420 × 600.  [any] */
std::pair<float, float> default_pane_window_size(Pane pane) noexcept;

/** Takes `reports` into `remembered`, in order: a pane's entry is replaced
    unless the two are equal, a pane without one gets one appended; the
    reports are emptied.  [any] */
void merge_placement_reports(PanePlacements& remembered, PanePlacements& reports);

/** The placement a pane's window opens with in this run: the one made when
    it first opened, else one made now from its remembered placement when
    usable_window_state keeps it, else from its default size with no
    position, not maximized.  [any] */
const WindowState& pane_window_state(std::map<Pane, WindowState>& states, const PanePlacements& remembered,
                                     Pane pane);

/** The identifier of a pane's window, from the pane alone.  [any] */
std::string pane_window_id(Pane pane);

/** Title "{title} — Orvella" with the pane's translated title, the
    placement's position, size and maximized state, and the smallest inner
    size 240 × 160.  [ui] */
editors::SecondaryWindowDescription pane_window_description(Pane pane, const WindowState& state);

} // namespace orvella::ui
