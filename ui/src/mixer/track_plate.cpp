/*
 * Draws a track as a narrow plate with its name running upwards, and handles clicks, menus, drags
 * and drops on its card. track_plate gathers the values, strip_card calls track_plate_body for the
 * contents, and the header response comes back out so that card and header act as one surface.
 * Plates of a view line up through shared maxima: each plate raises this frame's heights and pads
 * itself up to them and to last frame's. start_plate_frame therefore has to run once per frame,
 * before the view's plates.
 */
#include "mixer/track_plate.hpp"

#include "mixer/channel_strip.hpp"
#include "mixer/plate_name_editing.hpp"
#include "mixer/strip_body.hpp"
#include "mixer/strip_controls.hpp"
#include "mixer/strip_inserts.hpp"
#include "mixer/switch_blocks.hpp"
#include "mixer/track_drag.hpp"
#include "orvella/ui/mixer/strip_card.hpp"
#include "orvella/ui/mixer/strip_painters.hpp"
#include "mixer/strip_layout.hpp"

#include <orvella/editors/controls/meters.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace orvella::ui {
namespace {

using editors::Rect;
using editors::Rgba;
using editors::Vec2;

constexpr float k_name_area_height = 110.0f;
// One font for both fitting and drawing the name; with two, the fitted text could overrun its
// area.
const editors::FontId k_plate_name_font = editors::semibold_font(11.5f);

using strip_layout::spacing_y;

using strip_layout::rgba_of;

Rgba name_colour(const editors::Ui& ui) {
    if (const std::optional<editors::Palette> palette = editors::matching_theme_palette(ui.dark_mode()))
        return palette->text;
    return ui.dark_mode() ? Rgba::rgb(222, 226, 233) : Rgba::rgb(8, 10, 14);
}

// The toolkit cannot turn text: the name is laid out level where the clip
// rectangle has room for it (its top left corner: the toolkit drops glyphs
// outside the clip while laying out), and the vertices it added are turned
// by -90° onto the area, so that it reads upwards from 4 px above the
// area's bottom, centred across the area.
void upward_name(editors::Ui& ui, const Rect& area, std::string_view name) {
    const std::string text = plate_name_text(ui, name, area.height() - 8.0f);
    const float height = ui.fonts().text_size(text, k_plate_name_font).y;
    // Once turned, the line's height lies across the area, so starting half of it left of the
    // centre centres the name.
    const Vec2 start{ area.center().x - height / 2.0f, area.max.y - 4.0f };
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 origin = list->GetClipRectMin();
    // Vertices before this index belong to earlier drawing and must not be turned.
    const int first = list->VtxBuffer.Size;
    ui.painter().text({ origin.x, origin.y }, editors::left_top, text, k_plate_name_font, name_colour(ui));
    // Along the line goes up the screen, down the glyphs goes right.
    for (int i = first; i < list->VtxBuffer.Size; ++i) {
        // With the origin at 0, 0 and the start at 50, 100, a vertex at 10, 3 moves to 53, 90.
        ImVec2& pos = list->VtxBuffer[i].pos;
        const float along = pos.x - origin.x;
        const float down = pos.y - origin.y;
        pos = { start.x + down, start.y - along };
    }
}

void pad(float height) {
    // Even an empty Dummy would add the item spacing, so nothing is placed when no height is
    // missing.
    if (height > 0.0f)
        ImGui::Dummy({ 1.0f, height });
}

bool drag_begins(const editors::Response& r) {
    // ImGui's drag threshold must be passed as well, so a slight shake during a click does not
    // pick up the track.
    return r.dragged && ImGui::IsMouseDragging(ImGuiMouseButton_Left);
}

void plate_menu(PaneState& view, editors::Ui& ui, Document& document, const editors::Response& r,
                std::uint64_t track, const char* salt) {
    // The salt keeps the menus of the card and of the header apart, as both may be drawn for the
    // same track.
    const ImGuiID menu = ui.make_id(salt);
    if (r.secondary_clicked)
        ImGui::OpenPopupEx(menu);
    if (ImGui::IsPopupOpen(menu, ImGuiPopupFlags_None) &&
        ImGui::BeginPopupEx(menu, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                      ImGuiWindowFlags_NoSavedSettings)) {
        strip_track_menu(view, ui, document, track);
        ImGui::EndPopup();
    }
}

} // namespace

PlateHeights& plate_heights(const PaneState& view) {
    // Kept for the life of the program, one entry per view id, made on first use. References into
    // an unordered_map survive later insertions, so a caller may hold one while other views are
    // added.
    static std::unordered_map<std::uint32_t, PlateHeights> heights;
    return heights[view.id];
}

void start_plate_frame(const PaneState& view) {
    PlateHeights& h = plate_heights(view);
    // The finished maxima become last frame's and the new ones start at zero, so plates can shrink
    // again. A second call in the same frame would overwrite last frame's values with unfinished
    // ones.
    h.head_previous = std::exchange(h.head, 0.0f);
    h.readout_previous = std::exchange(h.readout, 0.0f);
    h.bottom = 0.0f;
}

float plate_head_difference(const PaneState& view) {
    // If the tallest top part measured last frame is 300 and the plates' head was 220, the fader
    // grows by 80. It never shrinks below the view's fader height, and rounding keeps the result
    // on whole points.
    return std::round(std::max(view.measured_top_previous - plate_heights(view).head_previous, 0.0f));
}

std::string track_plate_hover_text(std::string_view name) {
    std::string text(editors::tr("{name}. Click to open the strip"));
    // Only the first placeholder is replaced, so a track itself named "{name}" is not expanded
    // again; a translation without the placeholder stays as it is.
    if (const std::size_t at = text.find("{name}"); at != std::string::npos)
        text.replace(at, 6, name);
    return text;
}

std::string plate_name_text(const editors::Ui& ui, std::string_view name, float length) {
    // A negative length, from an area smaller than its margins, is treated as no room.
    return editors::fit_text(ui.fonts(), name, std::max(length, 0.0f), k_plate_name_font);
}

TrackPlateBodyResult track_plate_body(editors::Ui& ui, const TrackPlateBody& body) {
    PaneState& view = body.view;
    PlateHeights& heights = plate_heights(view);
    const Track& track = body.track;
    const bool is_vca = track.kind == TrackKind::Vca;
    TrackPlateBodyResult result;
    const float left = ImGui::GetCursorScreenPos().x;
    StripColumn column(left, body.width);
    const float top = ImGui::GetCursorScreenPos().y;
    result.background = strip_body_opening(ui, body.width);
    if (!is_vca) {
        ImGui::Dummy({ 0.0f, 2.0f });
        strip_pan_control(ui, body.document, track, false, body.width);
    }
    const ImVec2 area_at = ImGui::GetCursorScreenPos();
    ImGui::Dummy({ body.width, k_name_area_height });
    const Rect area{ { area_at.x, area_at.y }, { area_at.x + body.width, area_at.y + k_name_area_height } };

    // The plates line up with one another; the fader makes up the rest.
    const float head = ImGui::GetCursorScreenPos().y - top;
    // A position that is not a number is kept out of the maxima, which all plates of the view
    // share.
    if (!std::isnan(head)) {
        view.measured_top = std::max(view.measured_top, head);
        heights.head = std::max(heights.head, head);
    }
    // The spacing is taken off because the Dummy adds it again: with a tallest head of 180, this
    // one at 150 and a spacing of 4, a pad of 26 fills the 30. Last frame's maximum lets a plate
    // drawn early line up with a taller one that follows.
    pad(std::max(heights.head, heights.head_previous) - head - spacing_y());
    // The name area reaches down to the cursor after padding, so a padded plate has more room for
    // its name.
    const Rect name_area{ area.min, { area.max.x, ImGui::GetCursorScreenPos().y } };
    if (name_area.height() > 30.0f)
        upward_name(ui, name_area, track.name);

    const float shown = effective_gain_db(body.document, track);
    // Only the gap between fader and meter narrows to 2; the vertical spacing is pushed unchanged.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { 2.0f, spacing_y() });
    ImGui::BeginGroup();
    strip_gain_fader(ui, body.document, track, false, shown, body.fader_height);
    if (!is_vca) {
        ImGui::SameLine();
        editors::peak_meter(ui, body.meter, body.fader_height);
    }
    ImGui::EndGroup();
    ImGui::PopStyleVar();
    const float gain_row_end = ImGui::GetCursorScreenPos().y;

    // Fader and readout take the same `shown`, so they agree within a frame.
    strip_readout_box(ui, body.width, gain_text(shown));
    plate_switches_row(ui, body.document, track, body.width);

    // Readout and switches are measured together, since the switches may wrap to a different
    // number of rows on each plate.
    const float section = ImGui::GetCursorScreenPos().y - gain_row_end;
    if (!std::isnan(section))
        heights.readout = std::max(heights.readout, section);
    // Padding here follows last frame's maximum alone, so a section that grows lines the others up
    // one frame later. Gaps of up to half a point are left alone.
    if (heights.readout_previous - section - spacing_y() > 0.5f)
        pad(heights.readout_previous - section - spacing_y());

    const StripNameStyle style{ view.in_own_window, std::nullopt };
    // The header gets an empty name because the name already runs up the plate.
    StripNameHeader header = strip_name_header(ui, body.width, "", editors::adapt_color_for_light(rgba_of(track.color)),
                                               style, body.icon, false);
    plate_name_editing(view, ui, body.document, track, header);
    result.header = header.response;
    return result;
}

std::optional<PaintSlots> channel_strip_body(editors::Ui& ui, const StripContext& ctx) {
    std::optional<PaintSlots> background = strip_body_opening(ui, ctx.width);
    mixer_track_strip(ui, ctx);
    return background;
}

void track_plate(PaneState& view, editors::Ui& ui, Document& document, const Project& project, const Track& track) {
    const std::uint64_t id = track.id;
    // Hashing the track id into the ImGui id keeps equal labels on different plates apart. It must
    // be matched by the PopID at the end, so an early return in between would upset the id stack.
    ImGui::PushOverrideID(ImHashData(&id, sizeof id, ImGui::GetID("track-plate")));
    const auto entry = document.track_meters.find(id);
    // A copy of the reading, or an empty one for a track without a meter entry; only its clip
    // state is written back at the end.
    MeterReading meter = entry != document.track_meters.end() ? entry->second : MeterReading{};
    const float difference = plate_head_difference(view);
    // Taken before this frame's click can change the selection.
    const bool selected = std::find(document.selected_tracks.begin(), document.selected_tracks.end(), id) !=
                          document.selected_tracks.end();

    std::optional<editors::Response> header;
    const TrackPlateBody body{ .view = view,
                               .document = document,
                               .track = track,
                               .fader_height = view.fader_height + difference,
                               .head_difference = difference,
                               .meter = meter,
                               .icon = track_icon(project, track) };
    const editors::Response card =
        strip_card(ui, k_track_plate_width, editors::adapt_color_for_light(rgba_of(track.color)), selected,
                   [&](editors::Ui& inner) {
                       TrackPlateBodyResult drawn = track_plate_body(inner, body);
                       // Moved out of the callback, because clicks, tooltips and menus need the
                       // header after the card is finished.
                       header = std::move(drawn.header);
                       return std::move(drawn.background);
                   });
    // The card's own area senses what its controls leave over.
    editors::Response plate = ui.interact(card.rect, ui.make_id("plate"), editors::Sense::ClickAndDrag);
    plate_heights(view).bottom = std::max(plate_heights(view).bottom, card.rect.max.y);

    // Passing the number of inserts names the place after the last one. VCA tracks take no drop
    // here.
    if (track.kind != TrackKind::Vca)
        strip_drop_target(view, ui, id, track.inserts.size(), card.rect);

    const std::string hover = track_plate_hover_text(track.name);
    editors::attach_tooltip(plate, hover);
    if (header)
        editors::attach_tooltip(*header, hover);
    const bool clicked = plate.clicked || (header && header->clicked);
    if (clicked) {
        const editors::Modifiers& m = ui.input().modifiers;
        // Command or Ctrl wins over Shift when both are held; a plain click passes 0.
        document.select_track(id, m.command || m.ctrl ? 1 : m.shift ? 2 : 0);
        view.expanded_track = id;
    }
    // drag_begins stays true for the whole gesture, so a drag already held must not be started
    // again. `selected` predates this frame's click, so dragging a track from a multiple selection
    // still carries all of it.
    if (!view.dragged_tracks && (drag_begins(plate) || (header && drag_begins(*header))))
        start_track_drag(view, document, id, selected);
    plate_menu(view, ui, document, plate, id, "plate-menu");
    if (header)
        plate_menu(view, ui, document, *header, id, "plate-header-menu");
    // The move edits the project, so what follows uses the id and no longer reads `track`.
    move_tracks_to(view, ui, document, card.rect, id);

    // Looked up afresh, because the calls in between were free to change the document; an entry
    // that is gone is skipped.
    if (auto kept = document.track_meters.find(id); kept != document.track_meters.end())
        kept->second.clip = meter.clip;
    ImGui::PopID();
}

} // namespace orvella::ui
