#pragma once
/** The strip of controls above the timeline canvas: the pointer tool, the
    edit mode, snapping and the grid value, one-click clip and transport
    commands (folded into a "»" menu when the pane is narrow), and at its
    right end the zoom, track height and waveform controls with their
    popups.

    Controls that stand for view or edit state change it in the frame they
    are clicked in, so the canvas drawn below the bar already works with it;
    never through undo. Controls that stand for a command only append its
    action, which the frame's dispatcher runs after drawing.

    Threads: [ui], inside the timeline's toolkit window.  */

#include "orvella/ui/actions/action.hpp"
#include "orvella/ui/prefs/preferences.hpp"
#include "orvella/ui/timeline/snapping.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"

#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** A command button: its action id (255 for "Show the playhead", a
    request to the canvas) and its icon. */
struct ToolbarCommand {
    std::uint8_t action = 255;
    std::uint8_t icon = 0;
};

/** The button of `action` showing `icon`. The tables name their actions by
    enumerator: an id written as a number goes on naming whatever action
    comes to stand at it once a row is added to the action table.  [any] */
constexpr ToolbarCommand toolbar_command(Action action, std::uint8_t icon) noexcept {
    return { static_cast<std::uint8_t>(action), icon };
}

inline constexpr std::array<ToolbarCommand, 7> k_clip_commands{ {
    toolbar_command(Action::Split, 11), toolbar_command(Action::Duplicate, 12), toolbar_command(Action::Delete, 13),
    toolbar_command(Action::Heal, 14), toolbar_command(Action::Consolidate, 15),
    toolbar_command(Action::StripSilence, 16), toolbar_command(Action::ProcessClips, 17) } };
inline constexpr std::array<ToolbarCommand, 6> k_transport_commands{ {
    toolbar_command(Action::GoToStart, 21), toolbar_command(Action::PreviousMarker, 19),
    toolbar_command(Action::AddMarker, 18), toolbar_command(Action::NextMarker, 20),
    toolbar_command(Action::GoToEnd, 22), { 255, 23 } } };

/** Strip widths from which the clip commands, then the transport commands
    as well, are shown as buttons. */
inline constexpr float k_clip_commands_width = 1159.0f;
inline constexpr float k_transport_commands_width = 1348.0f;

/** What the bar asks of the canvas besides its direct changes. */
struct ToolbarRequests {
    bool show_playhead = false;
    std::vector<Action> actions{};
};

/** The bar's controls, left to right, at the layout cursor of a row whose
    items are centred on `mid`, from `left` to `right`.  [ui] */
void timeline_toolbar(editors::Ui& ui, TimelineView& view, TimelineSettings& settings, editors::Rgba accent,
                      bool clip_commands_fit, bool transport_commands_fit, ToolbarRequests& out, float left,
                      float right, float mid);

/** The row around the bar: the strip less 6 at both ends, 2 between
    controls, which command groups fit from the strip's width.  [ui] */
void timeline_toolbar_row(editors::Ui& ui, editors::Rect strip, TimelineView& view, TimelineSettings& settings,
                          ToolbarRequests& out);

/** The "»" menu's body: one row per entry; a click queues the action (or
    asks for the playhead) and closes the menu.  [ui] */
void toolbar_overflow_menu(editors::Ui& ui, std::span<const ToolbarCommand> entries, ToolbarRequests& out);

/** The canvas' part around the bar: paints the strip, runs the row, moves
    the queued actions into the view's pending actions and, when asked,
    brings the playhead a third into the view.  [ui] */
void timeline_toolbar_step(editors::Ui& ui, editors::Rect strip, TimelineView& view, TimelineSettings& settings,
                           std::uint64_t playhead);

/** The scroll that puts `playhead` a third of the visible span from the
    left edge, never below 0.  [any] */
double scroll_showing_playhead(std::uint64_t playhead, double samples_per_pixel, float view_width) noexcept;

// --- the zoom group and the view popups ------------------------------------

/** How much of the zoom group a bar has room for: all of it; its buttons
    without the two sliders (the buttons beside them take their steps);
    Waveforms alone, the height and zoom buttons then in the "»" menu. */
enum class ZoomGroup : std::uint8_t { Whole, Buttons, WaveformsOnly };

/** The height and zoom buttons as the "»" menu lists them when the bar
    shows Waveforms alone. */
inline constexpr std::array<ToolbarCommand, 6> k_zoom_commands{ {
    toolbar_command(Action::ShorterTracks, 28), toolbar_command(Action::TallerTracks, 29),
    toolbar_command(Action::ZoomOut, 24), toolbar_command(Action::ZoomIn, 25),
    toolbar_command(Action::ZoomToFit, 26), toolbar_command(Action::ZoomToSelection, 27) } };

/** Width of the zoom group as shown, its spacing included. */
float zoom_controls_width(ZoomGroup group = ZoomGroup::Whole) noexcept;

/** The most of the zoom group that fits in `room` points.  [any] */
ZoomGroup zoom_group_for(float room) noexcept;

/** The zoom group, left to right: Waveforms | Shorter tracks, track height,
    Taller tracks | Zoom out, zoom, Zoom in, Zoom to fit session, Zoom to
    the selection (as much of it as `group` says), ending at `right`,
    centred on `mid`.  [ui] */
void zoom_controls(editors::Ui& ui, TimelineView& view, std::vector<Action>& actions, ZoomGroup group, float right,
                   float mid);

/** The zoom slider's position for a zoom: 1 at 0.05 samples per pixel, 0 at
    200000, on a logarithmic law.  [any] */
float zoom_position(double samples_per_pixel) noexcept;
/** The zoom at a slider position, clamped to 0.05..200000.  [any] */
double zoom_at_position(float position) noexcept;
/** Sets the zoom of a slider position, keeping the sample at the middle of
    the view unless the scroll would go below 0.  [any] */
void apply_zoom_position(TimelineView& view, float position) noexcept;
/** The height slider's position: 0 at 40 px, 1 at 600, logarithmic.  [any] */
float height_position(float track_height) noexcept;
/** The track height at a slider position, clamped to 40..600.  [any] */
float height_at_position(float position) noexcept;

/** The "Waveforms" popup's body: the scale, three display switches, the
    waveform zoom and its reset (queued).  [ui] */
void waveform_menu(editors::Ui& ui, float& waveform_zoom, WaveView& wave_view, std::vector<Action>& actions);

/** The snap popup's body: a switch for each magnetic target and the grid.  [ui] */
void snap_menu(bool& grid, bool& clip_edges, bool& markers, bool& playhead);

/** The grid box's list, the current value ticked; choosing it changes
    nothing.  [ui] */
void grid_menu(editors::Ui& ui, GridDivision& division);

/** The label of a grid value: "1 bar" translated, the fractions as they are.  [any] */
std::string_view grid_label(GridDivision division);

} // namespace orvella::ui
