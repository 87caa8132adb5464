/*
 * Draws one branch as a row laid out from both ends: name, slots and add button run from the left
 * along a shared x, while level, solo and mute sit at fixed distances from the right edge. What is
 * drawn comes from the frame's copies, and changes go to the project through the document's
 * history by id and index. The level and the name pass a merge key with their edits and close the
 * merge when the gesture or typing ends. The conversions between dB and fader position share one
 * pair of tables, so reading and dragging agree.
 */
#include "mixer/rack/branch_lane.hpp"

#include "mixer/rack/add_effect_menu.hpp"
#include "mixer/rack/rack_face.hpp"
#include "mixer/rack/rack_painters.hpp"
#include "mixer/strip_inserts.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/menus/menu_rows.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace orvella::ui {
namespace {

using editors::FontId;
using editors::Painter;
using editors::Rect;
using editors::Rgba;
using editors::Vec2;

// Fader positions and the levels they stand for, paired by index. Both must stay strictly
// ascending and equally long, because interpolate divides by the gap between neighbours and is
// used in both directions. The steps are finer near 0 dB: the stretch from -6 to 0 takes 0.14 of
// the travel, the one from -60 to -40 just 0.16.
constexpr std::array<float, 9> k_positions{ 0.0f, 0.16f, 0.26f, 0.38f, 0.52f, 0.64f, 0.78f, 0.90f, 1.0f };
constexpr std::array<float, 9> k_levels{ -60.0f, -40.0f, -30.0f, -20.0f, -12.0f, -6.0f, 0.0f, 6.0f, 12.0f };
constexpr Rgba k_wire = Rgba::rgb(140, 150, 164);
constexpr Rgba k_solo = Rgba::rgb(232, 200, 64);
constexpr Rgba k_mute = Rgba::rgb(232, 140, 50);
constexpr float k_spacing = 3.0f;
constexpr float k_fader_width = 72.0f;
constexpr float k_fader_height = 14.0f;
constexpr float k_button = 18.0f;

// Finds the first segment whose upper end reaches v and interpolates linearly inside it. A level
// of -9 lies halfway between -12 and -6, so it gives 0.58, halfway between 0.52 and 0.64. The
// callers clamp v to the table's range first, since a value below the first point would be
// extrapolated.
float interpolate(const std::array<float, 9>& from, const std::array<float, 9>& to, float v) {
    for (std::size_t i = 1; i < from.size(); ++i)
        if (v <= from[i])
            return to[i - 1] + (v - from[i - 1]) / (from[i] - from[i - 1]) * (to[i] - to[i - 1]);
    return to.back();
}

// Identifies what a run of edits belongs to, for instance "branch-level:7:1" for the second branch
// of container 7. Edits to another branch, or to the name instead of the level, get a different
// key.
std::string merge_key(std::string_view what, std::uint64_t parallel, std::size_t index) {
    return std::string(what) + ":" + std::to_string(parallel) + ":" + std::to_string(index);
}

// A box at the layout cursor, vertically centred on the lane's middle.
Vec2 place(float x, float cy, float height) {
    ImGui::SetCursorScreenPos({ x, cy - height / 2.0f });
    return { x, cy - height / 2.0f };
}

// Draws the name at x and advances x past it for the next item. The popup is handled in the same
// call, so this must run each frame for the menu to stay open and for the typing to be closed off
// afterwards.
void name_button(editors::Ui& ui, Document& document, ChainOwner owner, const Insert& parallel, std::size_t index,
                 const Branch& branch, float& x, float cy) {
    const editors::Palette pal = editors::ui_palette(ui);
    const FontId font{ editors::semibold_family, 10.5f };
    const float text_w = ui.fonts().text_size(branch.name, font).x;
    place(x, cy, k_button);
    editors::Response r = ui.allocate({ std::max(text_w + 12.0f, 44.0f), k_button }, editors::Sense::Click);
    editors::attach_tooltip(r, editors::tr("Right-click to rename or remove"));
    Painter p = ui.painter();
    p.rect(r.rect, 3.0f, r.hovered ? pal.widget_hover_fill : pal.surface, editors::Stroke{ 1.0f, pal.line });
    p.text(r.rect.center(), editors::center_center, branch.name, font, pal.text);
    x = r.rect.max.x + k_spacing;
    if (r.secondary_clicked)
        ImGui::OpenPopup("branch-name-menu");
    const std::string key = merge_key("branch", parallel.id, index);
    // The run of typing ends with the field or its menu: a later rename is
    // a step of its own.
    if (!ImGui::BeginPopup("branch-name-menu")) {
        // Runs on each frame without the menu, so the key is compared first: a merge that another
        // control holds open, such as a fader drag, must not be cut short here.
        History& history = document.history;
        if (history.merge_open && !history.undo_stack.empty() && history.undo_stack.back().merge_id == key)
            history.merge_open = false;
        return;
    }
    // A fresh copy per frame is enough, as ImGui keeps its own buffer while the field is being
    // edited. The edit callback then writes the whole text, not a single keystroke.
    std::string text = branch.name;
    ImGui::SetNextItemWidth(120.0f);
    if (ImGui::InputText("##branch-name", &text)) {
        edit_branch(document, owner, parallel.id, index, editors::tr("Rename branch"), key,
                    [&](Branch& b) { b.name = text; });
    }
    if (ImGui::IsItemDeactivated())
        document.history.merge_open = false;
    // The row is offered from two branches up, so this menu cannot empty the container.
    if (parallel.branches.size() >= 2 && menu_row(ui, editors::tr("Remove the branch"), "", false, true)) {
        document.history.edit(std::string(editors::tr("Remove branch")), std::nullopt,
                              [&](Project& p) { p.remove_branch(owner, parallel.id, index); });
    }
    ImGui::EndPopup();
}

void branch_insert_menu(PaneState& view, editors::Ui& ui, Document& document, ChainOwner owner, const Insert& insert) {
    if (menu_row(ui, editors::tr("Replace\xE2\x80\xA6"), "", false, true)) {
        // Opened first and marked as a replacement afterwards, so that the pick takes the place of
        // this insert instead of being added beside it.
        open_effect_browser(view, PickerTarget{ owner, false });
        view.effect_panel.replace_target = InsertRef{ owner, insert.id };
    }
    // Refers to the row drawn just above, so nothing may be drawn between the two.
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", editors::tr("Another effect or plugin in its place").data());
    if (menu_row(ui, editors::tr("Remove"), "", false, true))
        remove_insert(view, document, owner, insert.id);
}

// Draws one effect of the branch at x, moves x past it and handles its click, drag and menu. The
// popup's name carries the insert's id, so the slots of one lane don't open each other's menus.
void insert_slot(PaneState& view, editors::Ui& ui, Document& document, ChainOwner owner, const Insert& insert,
                 float& x, float cy) {
    InsertRowState state = insert_row_state(document, owner, insert, false);
    // The slot is narrow, so the row state is trimmed here: no latency is passed on, and the
    // active look follows the insert's own bypass.
    state.latency.reset();
    state.active = !insert.bypass;
    const float name_w = ui.fonts().text_size(state.name, FontId{ editors::proportional_family, 10.5f }).x;
    place(x, cy, k_button);
    InsertRowResponses r = insert_slot_row(ui, insert.id, state, branch_slot_width(name_w), k_button);
    // A press held on the slot stays its own until it passes the drag threshold.
    ImGui::KeepAliveID(r.slot.id);
    // Takes whichever of the two parts reaches further right, so the next slot clears both.
    x = std::max(r.slot.rect.max.x, r.power.rect.max.x) + k_spacing;
    editors::attach_tooltip(r.slot, editors::tr("Click to edit, Shift+click to bypass, Ctrl+click to remove, drag to "
                                                "move, right-click to remove"));
    // Shift is tested before Ctrl or Command below, so a click with both held does not remove the
    // insert.
    const editors::Modifiers held = ui.input().modifiers;
    // Only a pointer that moved carries the slot: a click lets go inside
    // the lane, which would take it to the branch's end.
    if (r.slot.dragged && ImGui::IsMouseDragging(ImGuiMouseButton_Left) && !view.rack_dragged_insert)
        view.rack_dragged_insert = insert.id;
    const std::string menu = "branch-insert-menu-" + std::to_string(insert.id);
    if (r.slot.secondary_clicked)
        ImGui::OpenPopup(menu.c_str());
    if (r.power.clicked || (r.slot.clicked && held.shift)) {
        toggle_insert_bypass(document, owner, insert.id, insert.bypass);
    } else if (r.slot.clicked && (held.ctrl || held.command)) {
        remove_insert(view, document, owner, insert.id);
        // Leaves before the menu code, as the insert has just been taken out of the project.
        return;
    } else if (r.slot.clicked) {
        open_insert_editor(view, owner, insert);
    }
    if (ImGui::BeginPopup(menu.c_str())) {
        branch_insert_menu(view, ui, document, owner, insert);
        ImGui::EndPopup();
    }
}

void add_button(PaneState& view, editors::Ui& ui, Document& document, ChainOwner owner, const Insert& parallel,
                std::size_t index, const Branch& branch, float x, float cy) {
    const editors::Palette pal = editors::ui_palette(ui);
    place(x, cy, k_button);
    editors::Response r = ui.allocate({ k_button, k_button }, editors::Sense::Click);
    editors::attach_tooltip(r, editors::tr("Add an effect to this branch"));
    Painter p = ui.painter();
    p.rect(r.rect, 3.0f, r.hovered ? pal.widget_hover_fill : pal.widget_fill, {});
    p.text(r.rect.center(), editors::center_center, "+", FontId{ editors::semibold_family, 12.0f }, pal.text);
    if (r.clicked)
        ImGui::OpenPopup("branch-add-menu");
    if (ImGui::BeginPopup("branch-add-menu")) {
        // The position is the branch's current length, so the new effect goes after the last one.
        // With starters off, the menu does not offer a parallel chain inside a branch.
        const InsertTarget target{ 1, parallel.id, index, branch.inserts.size() };
        add_effect_menu(view, ui, document, owner, target, false);
        ImGui::EndPopup();
    }
}

// Works out a new level from a drag, the wheel or a double click, paints it and then stores it.
// The later source wins within a frame, so a double click sets 0 dB whatever the drag did.
void level_fader(editors::Ui& ui, Document& document, ChainOwner owner, const Insert& parallel, std::size_t index,
                 const Branch& branch, Rect box) {
    const editors::Palette pal = editors::ui_palette(ui);
    editors::Response r = ui.interact(box, rack_widget_id(ui, "branch-level", parallel.id),
                                      editors::Sense::ClickAndDrag);
    // Sensing alone would let the toolkit drop the held fader next frame.
    ImGui::KeepAliveID(r.id);
    editors::attach_tooltip(r, editors::tr("Level of this branch in the mix"));
    const editors::FrameInput& input = ui.input();
    const bool fine = input.modifiers.shift;
    const float level = std::clamp(branch.gain_db, -60.0f, 12.0f);
    std::optional<float> next;
    if (r.dragged && r.drag_delta.x != 0.0f) {
        // Dragging moves the position, not the level, so the pointer stays in step with the bar.
        // From 0 dB at 0.78, 7.2 points to the right add 0.1 and give 0.88, which is 5 dB. With
        // Shift the same move adds 0.02, which is 1 dB.
        const float moved = branch_level_position(level) + r.drag_delta.x / k_fader_width * (fine ? 0.2f : 1.0f);
        next = branch_level_db(std::clamp(moved, 0.0f, 1.0f));
    }
    if (r.hovered && input.scroll_delta.y != 0.0f) {
        const float step = fine ? 0.1f : 0.5f;
        // The wheel steps in dB, so a notch is worth the same at any level: 0.5, or 0.1 with
        // Shift.
        next = std::clamp(level + (input.scroll_delta.y > 0.0f ? step : -step), -60.0f, 12.0f);
        ui.consume_scroll();
    }
    if (r.double_clicked)
        next = 0.0f;
    // The branch is the frame's copy and still holds the old level, so the new one is painted from
    // next to avoid lagging a frame behind.
    const float shown = next.value_or(level);

    Painter p = ui.painter();
    p.rect_filled(box, 3.0f, pal.well);
    const float fill_to = box.min.x + box.width() * branch_level_position(shown);
    p.rect_filled({ box.min, { fill_to, box.max.y } }, 3.0f, editors::scale_opacity(k_wire, branch.mute ? 0.25f : 0.7f));
    // The mark for 0 dB. The factor repeats the position paired with 0 in the tables above and has
    // to change along with it.
    const float zero = box.min.x + box.width() * 0.78f;
    p.line_segment({ zero, box.min.y + 2.0f }, { zero, box.max.y - 2.0f },
                   editors::Stroke{ 1.0f, editors::scale_opacity(pal.text, 0.35f) });
    p.text({ box.max.x - 3.0f, box.center().y }, editors::Anchor{ editors::Align::Max, editors::Align::Center },
           branch_level_text(shown), FontId{ editors::proportional_family, 8.5f },
           editors::scale_opacity(pal.text, branch.mute ? 0.5f : 0.9f));

    // An unchanged level starts no edit, for instance when a drag pushes on against either end.
    if (next && *next != branch.gain_db) {
        edit_branch(document, owner, parallel.id, index, editors::tr("Branch level"),
                    merge_key("branch-level", parallel.id, index), [&](Branch& b) { b.gain_db = *next; });
    }
    // A drag or a double click is one gesture: the next one is a step of its own.
    if (r.drag_stopped || r.double_clicked)
        document.history.merge_open = false;
}

// Serves both solo and mute: the flag chooses the widget id as well as the field, so the two
// buttons of a branch don't share an id. Without a merge key, clicks are not joined into one step.
// The field is flipped from the project's value, not from the drawn state.
void letter_button(editors::Ui& ui, Document& document, ChainOwner owner, const Insert& parallel, std::size_t index,
                   Rect box, std::string_view letter, bool on, Rgba colour, std::string_view tooltip,
                   std::string_view label, bool solo) {
    editors::Response r =
        ui.interact(box, rack_widget_id(ui, solo ? "branch-solo" : "branch-mute", parallel.id),
                    editors::Sense::Click);
    editors::attach_tooltip(r, tooltip);
    editors::paint_letter_button(ui, box, r, letter, on, colour);
    if (r.clicked)
        edit_branch(document, owner, parallel.id, index, label, std::nullopt, [&](Branch& b) {
            if (solo)
                b.solo = !b.solo;
            else
                b.mute = !b.mute;
        });
}

} // namespace

float branch_level_position(float db) noexcept {
    return interpolate(k_levels, k_positions, std::clamp(db, -60.0f, 12.0f));
}

float branch_level_db(float position) noexcept {
    return interpolate(k_positions, k_levels, std::clamp(position, 0.0f, 1.0f));
}

// Levels that would round to the bottom of the scale are shown as silence: -59.97 gives the
// infinity sign, while -59.9 is printed as a number.
std::string branch_level_text(float db) {
    if (db <= -59.95f)
        return "-\xE2\x88\x9E";
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(db));
    return editors::shown_decimals(text);
}

// A name 50 wide gets 84. One of 10 is raised to 56 and one of 100 is held at 120, so a long
// plugin name cannot take over the lane.
float branch_slot_width(float name_width) noexcept { return std::clamp(name_width + 34.0f, 56.0f, 120.0f); }

void edit_branch(Document& document, ChainOwner owner, std::uint64_t parallel, std::size_t index,
                 std::string_view label, std::optional<std::string> merge_key,
                 const std::function<void(Branch&)>& change) {
    document.history.edit(std::string(label), std::move(merge_key), [&](Project& p) {
        // A plain lookup comes first, so the mutable one is reached just for a container that
        // exists. The index is checked at the time of the edit, as the caller's copy may be older
        // than the project.
        if (p.insert(owner, parallel) == nullptr)
            return;
        Insert* container = p.insert_mut(owner, parallel);
        if (container != nullptr && index < container->branches.size())
            change(container->branches[index]);
    });
}

void draw_branch_lane(PaneState& view, editors::Ui& ui, Document& document, ChainOwner owner, const Insert& parallel,
                      std::size_t index, const Branch& branch, Rect lane) {
    // The zone's target is the position after the last insert. It is appended here and not
    // cleared, so the list must be emptied elsewhere between frames.
    view.rack_drop_zones.push_back({ InsertTarget{ 1, parallel.id, index, branch.inserts.size() }, lane });
    const editors::Palette pal = editors::ui_palette(ui);
    // Scopes the ids by branch: the popup names such as "branch-add-menu" are the same in each
    // lane and would clash without it.
    ImGui::PushID(static_cast<int>(index));
    ImGui::PushClipRect(lane.min, lane.max, true);
    const float cy = lane.center().y;
    float x = lane.min.x;
    name_button(ui, document, owner, parallel, index, branch, x, cy);
    if (branch.inserts.empty()) {
        const FontId font{ editors::proportional_family, 10.0f };
        const std::string_view dry = editors::tr("dry signal");
        const ImVec2 size = ui.fonts().text_size(dry, font);
        const Rect box{ { x, cy - size.y / 2.0f - 2.0f }, { x + size.x + 10.0f, cy + size.y / 2.0f + 2.0f } };
        Painter p = ui.painter();
        p.rect_filled(box, 3.0f, pal.surface);
        p.text(box.center(), editors::center_center, dry, font, pal.text_weak);
        x = box.max.x + k_spacing;
    }
    for (const Insert& insert : branch.inserts)
        insert_slot(view, ui, document, owner, insert, x, cy);
    add_button(view, ui, document, owner, parallel, index, branch, x, cy);

    // The right side is placed from the lane's edge inwards. With the edge at 500, the fader
    // covers 428 to 500, solo 407 to 425 and mute 386 to 404.
    const Rect fader{ { lane.max.x - k_fader_width, cy - k_fader_height / 2.0f }, { lane.max.x, cy + k_fader_height / 2.0f } };
    const float s_left = fader.min.x - k_spacing - k_button;
    const Rect solo{ { s_left, cy - k_button / 2.0f }, { s_left + k_button, cy + k_button / 2.0f } };
    const float m_left = s_left - k_spacing - k_button;
    const Rect mute{ { m_left, cy - k_button / 2.0f }, { m_left + k_button, cy + k_button / 2.0f } };
    level_fader(ui, document, owner, parallel, index, branch, fader);
    letter_button(ui, document, owner, parallel, index, solo, "S", branch.solo, k_solo, editors::tr("Hear this branch alone"),
                  editors::tr("Solo branch"), true);
    letter_button(ui, document, owner, parallel, index, mute, "M", branch.mute, k_mute, editors::tr("Mute this branch"),
                  editors::tr("Mute branch"), false);
    ImGui::PopClipRect();
    ImGui::PopID();
}

} // namespace orvella::ui
