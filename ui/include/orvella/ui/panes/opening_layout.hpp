#pragma once
/** The pane layout the main window opens with: the saved tree of the
    interface preferences, repaired and brought up to date, or the Classic
    arrangement when nothing usable is saved.  [ui] */

#include "orvella/ui/prefs/preferences.hpp"
#include "orvella/ui/state/pane_layout.hpp"

namespace orvella::ui {

/** The Classic arrangement a start falls back to: the Classic preset.  [any] */
LayoutTree classic_layout_tree();

/** The layout of a start. Layouts older than version 3 are dropped (the
    version becomes 3); tiles of panes this program does not know are taken
    out; a layout that lacks the Rack or the Strip gets them; one still
    lacking a pane gives the Classic arrangement; panes shown in windows of
    their own are hidden. Nothing of the result is written to `prefs`: the
    next layout save stores it.  [ui] */
LayoutTree restore_pane_layout(UiPrefs& prefs);

/** Brings `pane` forward: its tile becomes the shown one of every tab
    group holding it. False when no tab group holds it (it shows anyway or
    is not in the layout).  [any] */
bool reveal_pane_tile(LayoutTree& tree, Pane pane);

} // namespace orvella::ui
