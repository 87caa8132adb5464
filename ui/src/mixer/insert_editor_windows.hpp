#pragma once
// The editor windows of the effect editing area: what each chosen insert's
// window is this frame (looked up in the snapshot, placed, sized, its
// plug-in data read), and showing them with `secondary_window`, the body of
// each being `builtin_insert_window` or `plugin_insert_window`.
//
// Threads: [ui].

#include "mixer/plugin_params.hpp"

#include "orvella/ui/mixer/pane_state.hpp"

#include <orvella/core/project.hpp>
#include <orvella/editors/toolkit/ui.hpp>
#include <orvella/editors/window/secondary_windows.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace orvella::ui {

/** The smallest inner size of an editor window of its own. */
inline constexpr editors::Vec2 k_insert_window_min_size{ 280.0f, 180.0f };

/** One editor window as this frame asks for it. */
struct InsertWindowPlan {
    SelectedInsert entry{};
    /** A built-in processor's editor; else a plug-in's parameter window. */
    bool builtin = false;
    std::string effect{};
    std::string effect_name{};
    /** Owner name, ": " and effect name, for the plug-in's own window. */
    std::string plugin_title{};
    std::string name{};
    std::uint64_t viewport = 0;
    editors::SecondaryWindowDescription description{};
    /** The window takes the focus (and comes to the front) this frame. */
    bool focus = false;
    /** A plug-in's rows, failure and window flags; its subtitle. */
    PluginParamList params{};
    std::string subtitle{};
    /** A built-in processor's meter values. */
    std::vector<float> meters{};
};

/** The windows of `selected_inserts` (a copy taken now) for this frame in
    `ui`'s window; the entries whose insert the snapshot no longer holds go
    to `gone`. Reads each plug-in's parameter list into the view's cache
    once.  [ui] */
std::vector<InsertWindowPlan> plan_insert_windows(PaneState& view, editors::Ui& ui, Document& document,
                                                  const Project& snapshot, std::vector<SelectedInsert>& gone);

/** Shows each planned window and acts on what its body reported: the last
    outer position is remembered, the plug-in's own window opened or closed
    on the "Interface" toggle, an open window asks for a frame within 50 ms,
    and a window the user closed forgets its fitting and place and goes to
    `closed`.  [ui] */
void show_insert_windows(PaneState& view, editors::Ui& ui, Document& document, const std::vector<InsertWindowPlan>& plans,
                         std::vector<SelectedInsert>& closed);

/** Drops the remembered place (not the last position) of one window.  [ui] */
void forget_insert_window_place(editors::Ui& ui, std::uint64_t viewport);
/** Drops both the remembered place and the last position.  [ui] */
void forget_insert_window_positions(editors::Ui& ui, std::uint64_t viewport);

/** The last outer position recorded for a window, if any.  [ui] */
std::optional<editors::Vec2> insert_window_last_position(const editors::Ui& ui, std::uint64_t viewport);

} // namespace orvella::ui
