// The gestures of a header row: its hit area (select, rename, context menu,
// reorder by dragging) and the height edge along its bottom.

#include "timeline/headers/header_row.hpp"
#include "timeline/headers/header_menus.hpp"

#include <orvella/core/text.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cstring>

namespace orvella::ui::headers {

namespace {

using editors::Response;
using editors::Sense;

// The drag source and the drop target both test this name, so other drags are ignored and only
// bytes written as track ids are read back as ids.
constexpr const char* k_payload_type = "track-ids";

// A gesture on a selected row acts on the whole selection, and one on an unselected row acts on
// that row alone. With 3 and 5 selected, dragging 5 gives {3, 5} and dragging 7 gives {7}.
std::vector<std::uint64_t> affected_tracks(const RowContext& row) {
    const auto& selected = row.document.selected_tracks;
    if (std::find(selected.begin(), selected.end(), row.id) != selected.end())
        return selected;
    return { row.id };
}

// Stores one factor, relative to the view's track height, in each listed track and skips ids that
// no longer exist. The list counts as a single change of the document and makes no undo step.
void set_heights(Document& document, const std::vector<std::uint64_t>& ids, float factor) {
    change_in_place(document, [&](Project& p) {
        for (const std::uint64_t id : ids)
            if (const auto i = p.track_index(id))
                track_make_mut(p.tracks[*i]).height = factor;
    });
}

void height_edge(RowContext& row) {
    editors::Ui& ui = row.ui;
    Response r = ui.interact(row.g.height_edge, widget_id("height-edge", row.id), Sense::ClickAndDrag);
    editors::attach_tooltip(r, editors::tr("Drag to make the track taller or shorter (all the selected ones); "
                                           "double-click for the others' height"));
    const Rect& rect = row.g.row;
    // The dragged test keeps the cursor and the line when a quick drag carries the pointer off the
    // thin edge.
    if (r.hovered || r.dragged) {
        ui.set_cursor(editors::CursorIcon::ResizeVertical);
        row.overlays.push_back({ { rect.min.x, rect.max.y }, { rect.max.x, rect.max.y }, 2.0f, row.colors.accent });
    }
    if (r.dragged && r.drag_delta.y != 0.0f) {
        // The clamp works on the height on screen, and the division then turns it into a factor.
        // At a view height of 80, a row of 100 dragged down by 20 gives 120 / 80 = 1.5, if the
        // limits allow 120. The affected tracks share that factor, so a selection of mixed heights
        // becomes even.
        const float h = std::clamp(rect.height() + r.drag_delta.y, k_min_track_height, k_max_track_height);
        set_heights(row.document, affected_tracks(row), h / row.view.track_height);
    }
    // A factor of 1 is exactly the view's track height.
    if (r.double_clicked)
        set_heights(row.document, affected_tracks(row), 1.0f);
}

// Copies the ids out of the toolkit's buffer, so the result outlives the drag. The count is the
// byte size divided by 8, and an empty payload gives an empty list without a copy.
std::vector<std::uint64_t> payload_ids(const ImGuiPayload& payload) {
    std::vector<std::uint64_t> ids(static_cast<std::size_t>(payload.DataSize) / sizeof(std::uint64_t));
    if (!ids.empty())
        std::memcpy(ids.data(), payload.Data, ids.size() * sizeof(std::uint64_t));
    return ids;
}

std::string header_tooltip(const RowContext& row) {
    std::string text(editors::tr("Click to select (Ctrl adds, Shift extends), double-click the name to rename, drag "
                                 "to reorder, right-click for options"));
    const auto& pointer = row.ui.input().pointer;
    // The full name is put first only where it was cut short and the pointer is over it.
    if (row.name_cut && pointer && row.name_rect.contains(*pointer))
        return row.track.name + "\n\n" + text;
    return text;
}

} // namespace

// Registers the row's areas and reports what happened to them; row_gestures acts on the result.
// The height edge has to come after the drag and drop calls, because registering it would make it
// the last item, to which those calls attach.
RowSense register_row(RowContext& row) {
    RowSense sense;
    sense.area = row.ui.interact_under(row.g.row, widget_id("header", row.id), Sense::ClickAndDrag);
    // The drag and drop store is the toolkit's; both ends are this row's
    // area, the last item registered.
    if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceNoPreviewTooltip | ImGuiDragDropFlags_SourceNoDisableHover)) {
        // The ids are stored once, when the drag begins, so a selection that changes during the
        // drag does not alter what is moved. The toolkit keeps its own copy, so the local list may
        // go out of scope.
        if (ImGui::GetDragDropPayload() == nullptr || !ImGui::GetDragDropPayload()->IsDataType(k_payload_type)) {
            const std::vector<std::uint64_t> ids = affected_tracks(row);
            ImGui::SetDragDropPayload(k_payload_type, ids.data(), ids.size() * sizeof(std::uint64_t));
        }
        ImGui::EndDragDropSource();
    }
    const ImGuiPayload* dragged = ImGui::GetDragDropPayload();
    const auto& pointer = row.ui.input().pointer;
    if (dragged != nullptr && dragged->IsDataType(k_payload_type) && pointer && row.g.row.contains(*pointer)) {
        // Set while the drag merely hovers, so that the insertion line can be shown before the
        // drop.
        sense.drop_y = pointer->y;
        if (ImGui::BeginDragDropTarget()) {
            if (const ImGuiPayload* p = ImGui::AcceptDragDropPayload(
                    k_payload_type, ImGuiDragDropFlags_AcceptBeforeDelivery | ImGuiDragDropFlags_AcceptNoDrawDefaultRect)) {
                // Accepting before delivery returns the payload on hovering frames too. Only the
                // frame of the release counts as a delivery.
                if (p->IsDelivery()) {
                    sense.delivered = true;
                    sense.payload = payload_ids(*p);
                }
            }
            ImGui::EndDragDropTarget();
        }
    }
    height_edge(row);
    return sense;
}

// Edits the name in view.rename_text, which row_gestures fills on a double click, and writes it to
// the project only when the field ends with a usable name. Until then the track keeps its old
// name.
void rename_field(RowContext& row) {
    TimelineView& view = row.view;
    if (view.rename_track != row.id || !view.rename_text)
        return;
    ImGuiContext& g = *ImGui::GetCurrentContext();
    ImGui::PushID("rename");
    // PushID takes an int, so the id is cut to its low 31 bits, which also keeps it from being
    // negative.
    ImGui::PushID(static_cast<int>(row.id & 0x7fffffff));
    const ImGuiID field = ImGui::GetID("##field");
    ImGuiStorage* storage = ImGui::GetStateStorage();
    // The slot beside the field's id holds the frame number of the last focus request, or -1 for
    // none.
    const ImGuiID asked_key = field + 1;
    // The first frame: the field neither has the focus nor just lost it. The
    // request is applied a frame later; one older than that was left by an
    // edit that ended elsewhere (another track's rename took its place).
    const bool focused = g.ActiveId == field || g.ActiveIdPreviousFrame == field;
    const int asked = storage->GetInt(asked_key, -1);
    // A request made in frame 100 is left to work through 102. If the field still has no focus in
    // 103, the difference of 3 passes the limit and focus is asked for again.
    if (!focused && (asked < 0 || g.FrameCount - asked > 2)) {
        ImGui::SetKeyboardFocusHere();
        storage->SetInt(asked_key, g.FrameCount);
    }
    const Rect& r = row.rename_rect;
    ImFont* font = row.ui.fonts().find(editors::semibold_font(13.0f));
    if (font != nullptr)
        ImGui::PushFont(font);
    const float font_size = ImGui::GetFontSize();
    // Equal padding above and below centres the text: a height of 20 with a font of 14 gives 3
    // each. The lower bound stops a low row from giving a negative padding.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(3.0f, std::max((r.height() - font_size) / 2.0f, 0.0f)));
    // Placed by the layout cursor, which the pane's own layout gets back.
    const ImVec2 cursor = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(r.min);
    ImGui::SetNextItemWidth(r.width());
    ImGui::InputText("##field", &*view.rename_text, ImGuiInputTextFlags_AutoSelectAll);
    // Must follow the input directly, since it asks about the last item.
    const bool ended = ImGui::IsItemDeactivated();
    ImGui::SetCursorScreenPos(cursor);
    ImGui::PopStyleVar();
    if (font != nullptr)
        ImGui::PopFont();
    ImGui::PopID();
    ImGui::PopID();

    bool escape = false;
    for (const editors::InputEvent& e : row.ui.input().events)
        if (e.kind == editors::InputEvent::Kind::Key && e.pressed && e.key == editors::Key::Escape)
            escape = true;
    // Tested before the end of the edit, because Escape also takes the focus from the field; the
    // other way round, the cancelled text would be saved.
    if (escape) {
        view.rename_text.reset();
        storage->SetInt(asked_key, -1);
        return;
    }
    if (!ended)
        return;
    storage->SetInt(asked_key, -1);
    std::string name = std::move(*view.rename_text);
    view.rename_text.reset();
    name = std::string(trim_blanks(name));
    // A name of blanks alone is dropped without an undo step.
    if (name.empty())
        return;
    const std::uint64_t id = row.id;
    edit_step(row.document, "Rename track", [&](Project& p) {
        if (Track* t = p.track(id) != nullptr ? p.track_mut(id) : nullptr)
            t->name = name;
    });
}

// Acts on what register_row found, so it must run after it and with the same row. Selection comes
// before the menu and the drop.
void row_gestures(RowContext& row, RowSense& sense) {
    editors::Ui& ui = row.ui;
    Document& document = row.document;
    Response& area = sense.area;
    editors::attach_tooltip(area, header_tooltip(row));
    const auto& pointer = ui.input().pointer;

    // Such a double click also satisfies the next test, so the row is selected as well as renamed.
    if (area.clicked && area.double_clicked && pointer && row.name_rect.contains(*pointer)) {
        row.view.rename_text = row.track.name;
        row.view.rename_track = row.id;
    }
    if (area.clicked) {
        const editors::Modifiers& m = ui.input().modifiers;
        const bool ctrl = m.command || m.ctrl;
        // The mode is 1 with Ctrl, 2 with Shift and 0 for a plain click; Ctrl wins when both are
        // held.
        document.select_track(row.id, ctrl ? 1 : m.shift ? 2 : 0);
        if (!ctrl)
            widen_selection_to_groups(row.view, document);
    }
    const ImGuiID menu = widget_id("header-menu", row.id);
    if (area.secondary_clicked) {
        // A right click inside the selection leaves it whole, while one outside it selects this
        // row first.
        if (!row.selected)
            document.select_track(row.id, 0);
        if (pointer)
            open_popup_at(menu, *pointer);
    }
    TimelineView& view = row.view;
    const std::uint64_t id = row.id;
    popup(menu, [&] { track_header_menu(ui, view, document, id); });

    if (sense.drop_y) {
        const Rect& r = row.g.row;
        // The half of the row under the pointer picks the side. On a row from 100 to 140, a
        // pointer at 125 gives a line at 140 and a move below; exactly 120 still counts as above.
        const bool below = *sense.drop_y > (r.min.y + r.max.y) / 2.0f;
        const float y = below ? r.max.y : r.min.y;
        row.overlays.push_back({ { r.min.x, y }, { r.max.x, y }, 3.0f, row.colors.accent });
        // A drop on one of the dragged tracks is ignored, since the row that marks the destination
        // may not itself be among those moved.
        if (sense.delivered && !sense.payload.empty() &&
            std::find(sense.payload.begin(), sense.payload.end(), id) == sense.payload.end()) {
            const std::vector<std::uint64_t> moved = sense.payload;
            edit_step(document, "Move tracks", [&](Project& p) { p.move_tracks(moved, id, below); });
        }
    }
}

} // namespace orvella::ui::headers
