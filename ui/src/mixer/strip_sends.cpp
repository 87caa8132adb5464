/*
 * Shows a track's sends in a mixer strip and turns clicks, wheel steps, menu choices and drags
 * into undoable edits. Each row is registered, offered as a drag source, painted, and only then
 * handles its gestures, drops from other rows included; controls for adding a send follow the
 * rows. A drag travels as a SendPayload in ImGui's payload store, where dragged_send reads it back
 * for the row under the pointer. The settings of a send and the notice of a refused drop are only
 * requested here, by writing to PaneState.
 */
#include "orvella/ui/mixer/strip_sends.hpp"

#include "mixer/add_send_menu.hpp"
#include "mixer/toggled_popup.hpp"
#include "mixer/insert_slots.hpp"
#include "menus/panel_text.hpp"
#include "mixer/strip_operations.hpp"
#include "mixer/strip_toggles.hpp"
#include "orvella/ui/document/live_control.hpp"
#include "orvella/ui/menus/menu_rows.hpp"

#include <orvella/editors/controls/fader.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvella::ui {
namespace {

using editors::FontId;
using editors::Rect;
using editors::Rgba;
using editors::Vec2;
using panel::t;

constexpr float k_send_corner = 3.0f;
constexpr float k_compact_width = 92.0f;
constexpr float k_compact_height = 18.0f;
constexpr float k_list_height = 24.0f;
// Equals a compact row of 18 plus the item spacing of 2 that strip_sends_scroll sets.
// empty_send_slots divides by it, so a change to one of them needs the others to follow.
constexpr float k_slot_pitch = 20.0f;
// With one decimal, levels from here down would read -60.0 or lower; send_level_text shows them as
// minus infinity instead.
constexpr float k_silent_db = -59.95f;

const char k_row_hover[] =
    "Send to {name}. Click for its settings, drag to reorder or onto another track to copy it (Alt: move), "
    "wheel for its level; Shift+click mutes, Ctrl+click removes";

// What one row draws, taken before any of its gestures edits the project.
struct RowLook {
    TrackSend send;
    std::string name;
    Rgba colour;
    // The level to show, which differs from send.gain_db while automation gives a value.
    float level = 0.0f;
};

// Lays the row out from the right: the level first, then the PRE mark if there is one, and the
// name gets what is left. If the level starts at 70, the name is cut at 67; a PRE mark that starts
// at 50 moves the cut to 47.
void paint_row(editors::Ui& ui, const editors::Response& r, const RowLook& look) {
    const editors::Palette pal = editors::ui_palette(ui);
    const Rect row = r.rect;
    editors::Painter p = ui.painter();
    p.rect_filled(row, k_send_corner, r.hovered ? pal.widget_hover_fill : pal.widget_fill);
    p.rect({ row.min, { row.min.x + 3, row.max.y } }, k_send_corner, editors::Corners::left,
           look.send.mute ? editors::scale_opacity(look.colour, 0.3f) : look.colour, {});

    const float mid = (row.min.y + row.max.y) / 2;
    const FontId small{ editors::proportional_family, 8.5f };
    const Rect level = p.text({ row.max.x - 4, mid }, { editors::Align::Max, editors::Align::Center },
                              send_level_text(look.level), small, pal.text_weak);
    float clip_edge = level.min.x - 3;
    if (look.send.pre_fader) {
        const Rect pre = p.text({ level.min.x - 3, mid }, { editors::Align::Max, editors::Align::Center },
                                editors::tr("PRE"), small, k_pre_fader_amber);
        clip_edge = pre.min.x - 3;
    }
    const float start = row.min.x + 7;
    const FontId name_font{ editors::proportional_family, row.height() < 20.0f ? 10.5f : 11.5f };
    // The name is cut at the edge rather than shortened, so its full rectangle can reach beyond
    // what is visible.
    editors::Painter clipped = p.with_clip_rect({ { start, row.min.y }, { clip_edge, row.max.y } });
    const Rect name = clipped.text({ start, mid }, { editors::Align::Min, editors::Align::Center }, look.name,
                                   name_font, look.send.mute ? pal.text_weak : pal.text);
    // Drawn with the unclipped painter, so the strike-through has to stop at the clip edge itself
    // when the name is longer.
    if (look.send.mute)
        p.line_segment({ start, mid }, { std::min(name.max.x, clip_edge), mid },
                       { 1.0f, editors::scale_opacity(pal.text_weak, 0.7f) });
}

void send_row_menu(PaneState& view, editors::Ui& ui, Document& document, std::uint64_t source,
                   const TrackSend& send) {
    if (menu_row(ui, t("Settings\xE2\x80\xA6"), "", false, true))
        view.send_settings = { source, send.target };
    // The edit below sets the opposite of the value the label was chosen from, rather than
    // flipping whatever is stored by then, so the outcome matches the entry that was clicked.
    // Muting further down works the same way.
    const bool pre = send.pre_fader;
    if (menu_row(ui, t(pre ? "Post-fader" : "Pre-fader"), "", false, true))
        edit_track_with_undo(source, document, t("Send position"), send.target,
                             [&](TrackSend& s) { s.pre_fader = !pre; });
    const bool muted = send.mute;
    if (menu_row(ui, t(muted ? "Unmute" : "Mute"), "", false, true))
        edit_track_with_undo(source, document, t("Mute send"), send.target, [&](TrackSend& s) { s.mute = !muted; });
    if (menu_row(ui, t("Remove"), "", false, true))
        remove_send_with_undo(document, source, send.target);
}

// Hands the row's send to the drag-and-drop store once a drag starts from
// it; the row must be the last item registered.
void drag_source(const SendPayload& own) {
    // The flags suppress ImGui's own preview tooltip and leave the row's hover state alone during
    // the drag.
    if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceNoPreviewTooltip | ImGuiDragDropFlags_SourceNoDisableHover)) {
        // ImGui copies the bytes, so `own` may go out of scope while the drag goes on. The payload
        // must therefore stay a plain value that can be copied byte by byte.
        ImGui::SetDragDropPayload(k_send_payload_type, &own, sizeof own);
        ImGui::EndDragDropSource();
    }
}

// A dragged send over this row: the marker of where it lands, and on its
// release the move or copy.
void drop_target(PaneState& view, editors::Ui& ui, Document& document, const SendPayload& own,
                 const editors::Response& r) {
    const SendPayload* dragged = dragged_send();
    const auto& pointer = ui.input().pointer;
    // Only the row under the pointer goes on, so at most that one shows the marker.
    if (dragged == nullptr || !pointer || !r.rect.contains(*pointer))
        return;
    const Rect row = r.rect;
    // Over its own row the send stays put: the row takes the release
    // (under an id of its own, the source's takes none) so that the strip
    // around it does not move the send to its end.
    const bool itself = *dragged == own;
    // The marker lies above the row because a drop places the send before this row's send.
    if (!itself)
        ui.painter().line_segment({ row.min.x, row.min.y - 1 }, { row.max.x, row.min.y - 1 },
                                  { 2.0f, editors::ui_palette(ui).accent });
    if (!ImGui::BeginDragDropTargetCustom(ImRect(row.min, row.max), itself ? ImHashStr("own-send", 0, r.id) : r.id))
        return;
    // AcceptBeforeDelivery yields the payload while it still hovers, so IsDelivery has to be
    // tested before anything is edited. The default frame is turned off in favour of the marker
    // line above.
    const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(
        k_send_payload_type, ImGuiDragDropFlags_AcceptBeforeDelivery | ImGuiDragDropFlags_AcceptNoDrawDefaultRect);
    if (payload != nullptr && payload->IsDelivery() && !itself) {
        // Copied out, since `dragged` points into ImGui's payload buffer.
        const SendPayload from = *dragged;
        // This row's destination serves as the `before` of the drop. Alt chooses moving over
        // copying, which matters only between two tracks; within one track the send is reordered
        // either way. A successful drop leaves an earlier notice in place.
        if (auto refused = move_or_copy_send(document, from.source, from.destination, own.source, own.destination,
                                             ui.input().modifiers.alt))
            view.mixer_notice = std::move(refused);
    }
    // Has to run whenever BeginDragDropTargetCustom returned true, so nothing in between may
    // return early.
    ImGui::EndDragDropTarget();
}

void row_gestures(PaneState& view, editors::Ui& ui, Document& document, const SendPayload& own,
                  const editors::Response& r, const TrackSend& send) {
    const std::uint64_t source = own.source, target = own.destination;
    const editors::Modifiers mods = ui.input().modifiers;
    // The release that ends a drag is a drop, not a click.
    if (r.clicked && dragged_send() == nullptr) {
        // Shift is tested first, so with both keys held the send is muted and not removed.
        if (mods.shift)
            edit_track_with_undo(source, document, t("Mute send"), target, [](TrackSend& s) { s.mute = !s.mute; });
        else if (mods.ctrl)
            remove_send_with_undo(document, source, target);
        else
            view.send_settings = { source, target };
    }
    // The wheel changes levels only on a selected track; over the rows of other tracks it does
    // nothing here.
    if (r.hovered && std::find(document.selected_tracks.begin(), document.selected_tracks.end(), source) !=
                         document.selected_tracks.end()) {
        // Shift makes the steps fine, and Ctrl leaves the track's groups out of the change.
        if (const float lines = editors::wheel_steps(ui); lines != 0.0f)
            wheel_send_level(document, source, target, lines, mods.shift, mods.ctrl);
    }
    // Derived from the row's id, so each row has a menu of its own. Opening, testing and beginning
    // the popup must all use this same value.
    const ImGuiID menu = ImHashStr("send-row-menu", 0, r.id);
    if (r.secondary_clicked)
        ImGui::OpenPopupEx(menu);
    // EndPopup belongs inside the condition: ImGui expects it only after a begin that returned
    // true.
    if (ImGui::IsPopupOpen(menu, ImGuiPopupFlags_None) &&
        ImGui::BeginPopupEx(menu, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                      ImGuiWindowFlags_NoSavedSettings)) {
        send_row_menu(view, ui, document, source, send);
        ImGui::EndPopup();
    }
    drop_target(view, ui, document, own, r);
}

// A slot's add-send menu opens on a click and closes on the next.
void add_send_popup(PaneState& view, editors::Ui& ui, Document& document, const Project& project,
                    std::uint64_t track, const editors::Response& slot) {
    // The popup's id builds on the slot's, so that neighbouring empty slots do not share one menu.
    toggled_popup(ImHashStr("add-send-menu", 0, slot.id), slot,
                  [&] { add_send_menu(view, ui, document, project, track); });
}

} // namespace

// Null when nothing is dragged or the drag carries something else. The pointer leads into ImGui's
// store and must not be kept beyond the drag.
const SendPayload* dragged_send() {
    const ImGuiPayload* payload = ImGui::GetDragDropPayload();
    // The store holds untyped bytes from any drag source, so type and size are both checked before
    // the cast.
    if (payload == nullptr || !payload->IsDataType(k_send_payload_type) ||
        payload->DataSize != static_cast<int>(sizeof(SendPayload)))
        return nullptr;
    return static_cast<const SendPayload*>(payload->Data);
}

// A destination that is not in the project reads "?", so its row can still be drawn and removed.
std::string send_destination_name(const Project& project, std::uint64_t destination) {
    const Track* t = project.track(destination);
    return t != nullptr ? t->name : std::string("?");
}

editors::Rgba send_destination_colour(const Project& project, std::uint64_t destination) {
    const Track* t = project.track(destination);
    if (t == nullptr)
        return k_missing_track_grey;
    Rgba c = editors::adapt_color_for_light(Rgba::rgb(t->color.r, t->color.g, t->color.b));
    // Set after the adaptation, so the row always starts from an opaque colour, which paint_row
    // then fades for a muted send.
    c.a = 255;
    return c;
}

std::string send_level_text(float db) {
    // Written as a negated comparison so that NaN, which compares false, also reads as minus
    // infinity.
    if (!(db > k_silent_db))
        return "-\xE2\x88\x9E";
    // snprintf never writes past the buffer; a longer text would be cut short.
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(db));
    return editors::shown_decimals(text);
}

// Wheel steps on one send share this id, while the other edits made here pass none. The separators
// keep the pairs apart: 1 and 23 give "send:1:23", 12 and 3 give "send:12:3".
std::string send_level_merge_id(std::uint64_t source, std::uint64_t target) {
    return "send:" + std::to_string(source) + ":" + std::to_string(target);
}

// The 2 is added because the last slot needs no spacing below it. With a height of 98 and 40 used,
// 60 / 20 gives 3 slots, which take 3 * 18 + 2 * 2 = 58. When the rows already fill the height the
// result is still 1, so there is always a slot to add a send with.
int empty_send_slots(float height, float used) {
    const float fit = std::floor((height + 2.0f - used) / k_slot_pitch);
    return fit >= 1.0f ? static_cast<int>(fit) : 1;
}

// The automation's current value goes before the stored level, so the row and the wheel both work
// from what is in effect now.
float shown_send_level(const Document& document, std::uint64_t source, const TrackSend& send) {
    if (const auto now = automation_value_now(document, ChainOwner::track(source), AutomationTarget::send(send.target)))
        return *now;
    return send.gain_db;
}

// Does nothing for an unknown track, a missing send or zero lines, so none of these leaves an undo
// step.
void wheel_send_level(Document& document, std::uint64_t source, std::uint64_t target, float lines, bool fine,
                      bool alone) {
    const Track* track = document.project().track(source);
    if (track == nullptr || lines == 0.0f)
        return;
    const auto send = std::find_if(track->sends.begin(), track->sends.end(),
                                   [&](const TrackSend& s) { return s.target == target; });
    if (send == track->sends.end())
        return;
    const float step = fine ? 0.1f : 0.5f;
    // Steps from the shown level, so under automation the wheel continues from the number the row
    // displays. From -6.0, two lines give -5.0, or -5.8 when fine, and the result is held within
    // the fader's range.
    const float level = std::clamp(shown_send_level(document, source, *send) + step * lines, editors::fader_min_db,
                                   editors::fader_max_db);
    document.history.edit(t("Send level"), send_level_merge_id(source, target), [&](Project& p) {
        // The groups are switched off just for this one call and then put back, or the edit would
        // store the switch as changed. If they were off already they stay off, whatever `alone`
        // says.
        const bool groups_off = p.groups_off;
        p.groups_off = groups_off || alone;
        p.set_send_level(source, target, level);
        p.groups_off = groups_off;
    });
}

void remove_send_with_undo(Document& document, std::uint64_t source, std::uint64_t target) {
    document.history.edit(t("Remove send"), std::nullopt, [&](Project& p) { p.remove_send(source, target); });
}

void strip_sends_section(PaneState& view, editors::Ui& ui, Document& document, const Project& project,
                         const Track& track, bool compact, float height) {
    // The rows may edit the project, which `track` may belong to.
    const std::uint64_t source = track.id;
    // A gesture can remove or reorder sends in the middle of the loop. The loop runs on over this
    // copy, and the new list appears with the next call.
    const std::vector<TrackSend> sends = track.sends;
    ImGui::PushID("sends");
    // Masked to 31 bits so that the id fits a non-negative int.
    ImGui::PushID(static_cast<int>(source & 0x7fffffff));
    const float top = ImGui::GetCursorScreenPos().y;
    for (const TrackSend& send : sends) {
        RowLook look{ send, send_destination_name(project, send.target), send_destination_colour(project, send.target),
                      shown_send_level(document, source, send) };
        if (!compact)
            ImGui::Dummy({ 0.0f, 2.0f });
        // The floor of 1 keeps the row from getting an empty or negative width when no space is
        // left.
        const Vec2 size = compact ? Vec2{ k_compact_width, k_compact_height }
                                  : Vec2{ std::max(ui.available_width(), 1.0f), k_list_height };
        const Rect rect = Rect::from_min_size(ImGui::GetCursorScreenPos(), size);
        ImGui::ItemSize(ImVec2(size.x, size.y));
        const std::uint64_t target = send.target;
        // The id is built from the target and not from the row's index, so a drag or an open menu
        // stays with its send when the order changes.
        const editors::Response r =
            ui.interact(rect, ImHashData(&target, sizeof target, ui.make_id("send-row")), editors::Sense::ClickAndDrag);
        const SendPayload own{ source, target };
        // A press held on the row stays its own while a slow drag has not
        // yet passed the drag threshold.
        ImGui::KeepAliveID(r.id);
        // Has to follow the interact call directly, because ImGui takes the last registered item
        // as the source and row_gestures can register more items.
        drag_source(own);
        paint_row(ui, r, look);
        // The text goes in through "%s", so a percent sign in a track's name is not read as a
        // format.
        if (r.hovered)
            ImGui::SetTooltip("%s", editors::fill_placeholders(editors::tr(k_row_hover), { { "name", look.name } })
                                        .c_str());
        row_gestures(view, ui, document, own, r, send);
    }
    if (compact) {
        // The distance the cursor has moved since `top` is the height the rows used, spacing
        // included.
        const int slots = empty_send_slots(height, ImGui::GetCursorScreenPos().y - top);
        for (int i = 0; i < slots; ++i) {
            // The slots share one label, so the index is what gives each its own id and, through
            // it, its own menu.
            ImGui::PushID(i);
            const editors::Response slot = add_slot_button(ui, t("Add a send"), i == 0);
            add_send_popup(view, ui, document, project, source, slot);
            ImGui::PopID();
        }
    } else {
        ImGui::Dummy({ 0.0f, 2.0f });
        const editors::Response button =
            outline_button(ui, t("+ Add a send"), t("Add a send"), std::max(ui.available_width(), 1.0f));
        add_send_popup(view, ui, document, project, source, button);
    }
    ImGui::PopID();
    ImGui::PopID();
}

void strip_sends_scroll(PaneState& view, editors::Ui& ui, Document& document, const Project& project,
                        const Track& track, float height) {
    // The strip's width, `height` high; the rows scroll when they need more.
    if (ImGui::BeginChild("sends", { 0.0f, height }, false, ImGuiWindowFlags_NoScrollbar)) {
        // Pushed inside the child so that only the rows and slots get this spacing, the one
        // empty_send_slots counts with.
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { ImGui::GetStyle().ItemSpacing.x, 2.0f });
        strip_sends_section(view, ui, document, project, track, true, height);
        ImGui::PopStyleVar();
    }
    // Outside the condition on purpose: unlike a popup, a child window has to be ended even when
    // BeginChild returned false.
    ImGui::EndChild();
}

} // namespace orvella::ui
