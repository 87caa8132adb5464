/*
 * Carries a track drag from strip to strip through view.dragged_tracks, the only state it keeps.
 * start_track_drag fills it; move_tracks_to is then called with each strip's rectangle, and the
 * strip under the pointer draws the marker and takes the drop. A completed move clears the list.
 */
#include "mixer/track_drag.hpp"

#include "orvella/ui/edits/edits.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>

#include <algorithm>

namespace orvella::ui {

void start_track_drag(PaneState& view, const Document& document, std::uint64_t track, bool whole_selection) {
    view.dragged_tracks = whole_selection ? document.selected_tracks : std::vector<std::uint64_t>{ track };
}

editors::Rgba track_drop_accent(const editors::Ui& ui) {
    if (const std::optional<editors::Palette> palette = editors::matching_theme_palette(ui.dark_mode()))
        return palette->accent;
    return ui.dark_mode() ? editors::Rgba::rgb(82, 160, 255) : editors::Rgba::rgb(0, 98, 220);
}

void move_tracks_to(PaneState& view, editors::Ui& ui, Document& document, const editors::Rect& strip,
                    std::uint64_t target) {
    if (!view.dragged_tracks)
        return;
    const std::optional<editors::Vec2> pointer = ui.input().pointer;
    if (!pointer || pointer->x < strip.min.x || pointer->x > strip.max.x || pointer->y < strip.min.y ||
        pointer->y > strip.max.y)
        return;
    ui.set_cursor(editors::CursorIcon::Grabbing);
    // On a strip from 100 to 200, a pointer at 150 means before, with the marker at 98; at 151 it
    // means after, with the marker at 202.
    const bool after = pointer->x > (strip.min.x + strip.max.x) / 2.0f;
    const float x = after ? strip.max.x + 2.0f : strip.min.x - 2.0f;
    ui.painter().line_segment({ x, strip.min.y }, { x, strip.max.y }, { 3.0f, track_drop_accent(ui) });

    // The release of any button counts, but only in the frame whose events hold it and only over
    // this strip.
    const bool released = std::any_of(ui.input().events.begin(), ui.input().events.end(), [](const auto& e) {
        return e.kind == editors::InputEvent::Kind::Button && !e.pressed;
    });
    if (!released)
        return;
    const std::vector<std::uint64_t> moved = *view.dragged_tracks;
    // A track cannot land beside itself, so this returns before the edit and leaves the drag held.
    if (std::find(moved.begin(), moved.end(), target) != moved.end())
        return;
    edit_move_tracks(document.history, std::string(editors::tr("Move tracks")), moved, { target, after });
    view.dragged_tracks.reset();
}

} // namespace orvella::ui
