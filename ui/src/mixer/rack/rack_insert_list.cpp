/*
 * Draws one chain as a horizontal row of equally tall units and turns pointer actions on it into
 * edits. rack_insert_list copies the inserts to show, walks them from left to right and hands each
 * helper its rectangle, advancing x by the unit's width. Clicks edit the project through
 * `document`; a started drag is only noted in view.rack_dragged_insert, and the gaps and the add
 * area add their targets to view.rack_drop_zones. Within a plate the order matters: backdrop,
 * plate and drag handle come first, then the content, and the remove cross last. Since the row
 * works on copies, an edit made halfway leaves the references to the listed inserts valid.
 */
#include "mixer/rack/rack_insert_list.hpp"

#include "mixer/rack/add_effect_menu.hpp"
#include "mixer/rack/branch_lane.hpp"
#include "mixer/rack/rack_face.hpp"
#include "mixer/rack/rack_painters.hpp"
#include "mixer/strip_inserts.hpp"
#include "mixer/strip_operations.hpp"
#include "orvella/ui/document/document.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvella::ui {
namespace {

using editors::FontId;
using editors::Painter;
using editors::Rect;
using editors::Rgba;
using editors::Stroke;
using editors::Vec2;

// Shared by a container's plate, the wires of its audible branches and the dots where the wires
// meet, so these read as one piece.
constexpr Rgba k_parallel_plate = Rgba::rgb(140, 150, 164);
// In a 208-point unit the area runs from 31 to 141 points below the top (9 inset, 18 header, 4
// space), which leaves room for the "+ Branch" button at 145 above the plate's lower edge at 197.
constexpr float k_branch_area_height = 110.0f;

Rect unit_rect(float x, float top, float width) { return { { x, top }, { x + width, top + k_rack_unit_height } }; }

// Takes one margin for both sides but separate ones for top and bottom. The plate is inset(unit,
// 2, 11, 11) wherever it is needed, so painting and the remove button must keep using the same
// three numbers.
Rect inset(Rect r, float left_right, float top, float bottom) {
    return { { r.min.x + left_right, r.min.y + top }, { r.max.x - left_right, r.max.y - bottom } };
}

// Intersecting with the present clip means the result can only narrow it, so a unit scrolled
// partly out of view does not paint outside the scroll area.
Painter clipped(editors::Ui& ui, Rect rect) {
    Painter p = ui.painter();
    return p.with_clip_rect(rect.intersect(p.clip_rect()));
}

// Turns an index into the row's list into the position an InsertTarget carries. The two can
// differ, since the list leaves out monitoring effects and the channel strip. The row passes 0 up
// to and including the list's size, the last one meaning the end.
std::size_t section_position(const Project& project, ChainOwner owner, std::size_t listed) {
    return insert_index_in_section(project, owner, false, listed);
}

/** What a module or parallel plate shares: the bay, the plate and the drag
    handle under everything the plate holds. */
void plate_backing(PaneState& view, editors::Ui& ui, const Insert& insert, Rect unit, Rgba colour) {
    paint_rack_backdrop(ui, unit);
    // Only the visible part senses the pointer; otherwise a plate scrolled out of view could still
    // be grabbed through whatever covers it.
    const Rect visible = unit.intersect(ui.painter().clip_rect());
    editors::Response handle = ui.interact_under(visible, rack_widget_id(ui, "rack-plate", insert.id), editors::Sense::Drag);
    if (handle.hovered)
        ui.set_cursor(editors::CursorIcon::Grab);
    // Only the insert's id is kept, as the Insert itself is a copy that ends with the frame.
    if (handle.drag_started)
        view.rack_dragged_insert = insert.id;
    // The second test keeps the plate marked while its insert is being dragged, even after the
    // pointer has left it.
    const bool highlighted = handle.hovered || view.rack_dragged_insert == insert.id;
    paint_rack_plate(ui, inset(unit, 2.0f, 11.0f, 11.0f), colour, !insert.bypass, highlighted);
}

void remove_button(PaneState& view, editors::Ui& ui, Document& document, ChainOwner owner, const Insert& insert,
                   Rect unit) {
    // The rectangle is the one plate_backing paints, so the cross sits on the plate's corner. The
    // call comes last in both plates, which puts the cross over their content.
    if (rack_remove_button(ui, inset(unit, 2.0f, 11.0f, 11.0f), insert.id))
        remove_insert(view, document, owner, insert.id);
}

// The row state supplies the colour for both the plate and the face, so the two agree. The item
// holds a pointer to `insert`, which lives as long as the row's list and must not be kept beyond
// the frame.
void module_plate(PaneState& view, editors::Ui& ui, Document& document, ChainOwner owner, const Insert& insert,
                  Rect unit) {
    const InsertRowState state = insert_row_state(document, owner, insert, false);
    plate_backing(view, ui, insert, unit, state.colour);
    RackFaceItem item;
    item.insert = &insert;
    item.owner = owner;
    item.problem = state.failed;
    item.latency = state.latency;
    item.category = state.colour;
    item.display_name = state.name;
    item.area = inset(unit, 16.0f, 9.0f, 8.0f);
    rack_face(ui, document, view, item);
    remove_button(view, ui, document, owner, insert, unit);
}

/** A cubic curve from `a` to `d` through the control points `b` and `c`,
    as a polyline. */
std::array<Vec2, 17> cubic(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    // 17 points give 16 straight pieces. The four weights add up to 1 for each t, so t = 0 yields
    // exactly `a` and t = 1 exactly `d`, while `b` and `c` only pull the curve. The wires rely on
    // the exact ends to join their straight middle part.
    std::array<Vec2, 17> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / 16.0f, u = 1.0f - t;
        const float k0 = u * u * u, k1 = 3.0f * u * u * t, k2 = 3.0f * u * t * t, k3 = t * t * t;
        out[i] = { k0 * a.x + k1 * b.x + k2 * c.x + k3 * d.x, k0 * a.y + k1 * b.y + k2 * c.y + k3 * d.y };
    }
    return out;
}

bool branch_audible(const Insert& parallel, const Branch& branch) {
    // Bypass and mute are tested before solo, so a branch that is both muted and soloed counts as
    // silent.
    if (parallel.bypass || branch.mute)
        return false;
    const bool any_solo =
        std::any_of(parallel.branches.begin(), parallel.branches.end(), [](const Branch& b) { return b.solo; });
    // With no solo at all, each unmuted branch is heard; one solo anywhere silences the branches
    // without one. A muted branch's solo counts here too.
    return !any_solo || branch.solo;
}

// Lanes are spaced evenly around the middle line `cy`. The wires are painted first, then the lanes
// over them, then the two end dots over the wires' meeting points.
void branch_area(PaneState& view, editors::Ui& ui, Document& document, ChainOwner owner, const Insert& parallel,
                 Rect area) {
    const editors::Palette pal = editors::ui_palette(ui);
    // At least 1, so that a container without branches does not divide by zero below; it then
    // shows just the two dots.
    const std::size_t count = std::max<std::size_t>(parallel.branches.size(), 1);
    const float n = static_cast<float>(count);
    // The lanes are 20 points tall, so the lower limit of 22 keeps 2 points between them. In 110
    // points, two branches get 36 (55 cut down), four get 27.5, and from five on the pitch stays
    // at 22.
    const float pitch = std::clamp(area.height() / n, 22.0f, 36.0f);
    const float cy = area.center().y;
    const float l = area.min.x, r = area.max.x;
    {
        Painter p = clipped(ui, area);
        for (std::size_t k = 0; k < parallel.branches.size(); ++k) {
            // Centres the group: with three branches and a pitch of 36 the lanes lie at cy - 36,
            // cy and cy + 36. The lane loop below repeats this formula, and both must change
            // together or the wires miss their lanes.
            const float y = cy - (n - 1.0f) * pitch / 2.0f + static_cast<float>(k) * pitch;
            const bool audible = branch_audible(parallel, parallel.branches[k]);
            const Stroke wire = audible ? Stroke{ 2.0f, k_parallel_plate }
                                        : Stroke{ 1.0f, editors::scale_opacity(pal.text_weak, 0.4f) };
            // Each control point shares its height with the nearer end, so the curve leaves the
            // dot and meets the straight wire horizontally, without a kink.
            const auto in = cubic({ l + 4.0f, cy }, { l + 18.0f, cy }, { l + 14.0f, y }, { l + 26.0f, y });
            p.path(in, false, editors::transparent, wire);
            p.line_segment({ l + 26.0f, y }, { r - 26.0f, y }, wire);
            const auto out = cubic({ r - 26.0f, y }, { r - 14.0f, y }, { r - 18.0f, cy }, { r - 4.0f, cy });
            p.path(out, false, editors::transparent, wire);
        }
    }
    for (std::size_t k = 0; k < parallel.branches.size(); ++k) {
        const float y = cy - (n - 1.0f) * pitch / 2.0f + static_cast<float>(k) * pitch;
        draw_branch_lane(view, ui, document, owner, parallel, k, parallel.branches[k],
                         Rect{ { l + 30.0f, y - 10.0f }, { r - 26.0f, y + 10.0f } });
    }
    Painter p = clipped(ui, area);
    p.circle_filled({ l + 4.0f, cy }, 4.0f, k_parallel_plate);
    p.circle_filled({ r - 4.0f, cy }, 4.0f, k_parallel_plate);
}

void parallel_chain_header(PaneState& view, editors::Ui& ui, Document& document, ChainOwner owner,
                           const Insert& parallel, Rect content) {
    const editors::Palette pal = editors::ui_palette(ui);
    // The power button is placed at the layout cursor, so the cursor has to be moved first; the
    // title is then measured from the button's right edge.
    ImGui::SetCursorScreenPos({ content.min.x, content.min.y });
    editors::Response power = rack_power_button(ui, !parallel.bypass);
    editors::attach_tooltip(power, editors::tr("Bypass or play"));
    // The present bypass state goes along with the id. The button shows the opposite, lit while
    // the container plays.
    if (power.clicked)
        toggle_insert_bypass(document, owner, parallel.id, parallel.bypass);

    const FontId title_font{ editors::proportional_family, 12.5f };
    const std::string_view title = editors::tr("Parallel chain");
    const float title_w = ui.fonts().text_size(title, title_font).x;
    const float x = power.rect.max.x + 4.0f;
    // The box is as wide as the translated title, so the grip follows the language and leaves the
    // explanatory text beside it outside.
    const Rect title_box{ { x, content.min.y }, { x + title_w, content.min.y + 18.0f } };
    editors::Response name = ui.interact(title_box, rack_widget_id(ui, "rack-parallel-name", parallel.id), editors::Sense::Drag);
    editors::attach_tooltip(name, editors::tr("Drag to move"));
    if (name.drag_started)
        view.rack_dragged_insert = parallel.id;
    Painter p = clipped(ui, content);
    p.text({ x, title_box.center().y }, editors::Anchor{ editors::Align::Min, editors::Align::Center }, title, title_font,
           parallel.bypass ? pal.text_weak : pal.text);
    p.text({ title_box.max.x + 4.0f, title_box.center().y }, editors::Anchor{ editors::Align::Min, editors::Align::Center },
           editors::tr("the signal goes through every branch, then they are mixed"),
           FontId{ editors::proportional_family, 9.5f }, pal.text_weak);
}

void add_branch_button(Document& document, ChainOwner owner, const Insert& parallel, Vec2 at) {
    ImGui::SetCursorScreenPos({ at.x, at.y });
    // Copied into a std::string because ImGui needs a terminated C string and a string_view does
    // not promise one.
    const std::string label(editors::tr("+ Branch"));
    const bool clicked = ImGui::SmallButton(label.c_str());
    // IsItemHovered asks about the item submitted last, so nothing may come between the button and
    // this test.
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", editors::tr("Another copy of the signal, with effects of its own").data());
    if (clicked)
        document.history.edit(std::string(editors::tr("Add a branch")), std::nullopt,
                              [&](Project& p) { p.add_branch(owner, parallel.id); });
}

void parallel_plate(PaneState& view, editors::Ui& ui, Document& document, ChainOwner owner, const Insert& parallel,
                    Rect unit) {
    plate_backing(view, ui, parallel, unit, k_parallel_plate);
    const Rect content = inset(unit, 16.0f, 9.0f, 8.0f);
    // Each container draws a button with the same "+ Branch" label; without the pushed id they
    // would share one ImGui id within the row. The matching PopID has to come before the next
    // unit.
    ImGui::PushID(static_cast<int>(parallel.id));
    parallel_chain_header(view, ui, document, owner, parallel, content);
    const float top = content.min.y + 18.0f + 4.0f;
    branch_area(view, ui, document, owner, parallel,
                Rect{ { content.min.x, top }, { content.max.x, top + k_branch_area_height } });
    add_branch_button(document, owner, parallel, { content.min.x, top + k_branch_area_height + 4.0f });
    ImGui::PopID();
    remove_button(view, ui, document, owner, parallel, unit);
}

void dashed_rect(Painter& p, Rect r, Stroke stroke) {
    const auto dashes = [&](Vec2 a, Vec2 b) {
        const float length = std::hypot(b.x - a.x, b.y - a.y);
        // An edge without length has no direction, and the division below would give no usable
        // numbers.
        if (length <= 0.0f)
            return;
        const Vec2 dir{ (b.x - a.x) / length, (b.y - a.y) / length };
        // Dashes of 6 points and gaps of 4, the last dash cut at the corner: an edge of 25 points
        // gets 0 to 6, 10 to 16 and 20 to 25. The edges run round the rectangle, so each corner
        // starts a fresh dash.
        for (float s = 0.0f; s < length; s += 10.0f) {
            const float e = std::min(s + 6.0f, length);
            p.line_segment({ a.x + dir.x * s, a.y + dir.y * s }, { a.x + dir.x * e, a.y + dir.y * e }, stroke);
        }
    };
    dashes(r.min, { r.max.x, r.min.y });
    dashes({ r.max.x, r.min.y }, r.max);
    dashes(r.max, { r.min.x, r.max.y });
    dashes({ r.min.x, r.max.y }, r.min);
}

// The place for adding at the chain's end. It carries the same target as the last gap, so a drop
// or a click means the same position in either.
void add_area(PaneState& view, editors::Ui& ui, Document& document, ChainOwner owner, const InsertTarget& target,
              Rect area) {
    const editors::Palette pal = editors::ui_palette(ui);
    paint_rack_backdrop(ui, area);
    // The whole area accepts a drop, while a click counts only inside the dashed frame.
    view.rack_drop_zones.push_back({ target, area });
    const Rect inner = inset(area, 6.0f, 18.0f, 18.0f);
    editors::Response r = ui.interact(inner, ui.make_id("rack-add-area"), editors::Sense::Click);
    editors::attach_tooltip(r, editors::tr("Add an effect or a parallel chain"));
    const Rgba colour = r.hovered ? pal.accent : editors::scale_opacity(pal.text_weak, 0.8f);
    Painter p = clipped(ui, area);
    dashed_rect(p, inner, Stroke{ 1.2f, colour });
    const Vec2 mid = inner.center();
    p.text({ mid.x, mid.y - 12.0f }, editors::center_center, "+", FontId{ editors::proportional_family, 30.0f }, colour);
    p.text({ mid.x, mid.y + 6.0f }, editors::Anchor{ editors::Align::Center, editors::Align::Min },
           editors::tr("Add an effect"), FontId{ editors::proportional_family, 11.0f }, colour);
    if (r.clicked)
        ImGui::OpenPopup("rack-add-area-menu");
    // Runs in each frame, not just after the click, since an ImGui popup stays open only while it
    // is submitted. EndPopup belongs to a BeginPopup that returned true.
    if (ImGui::BeginPopup("rack-add-area-menu")) {
        add_effect_menu(view, ui, document, owner, target, true);
        ImGui::EndPopup();
    }
}

// Rec. 709 weights on channels from 0 to 255. They add up to 1, so the result has the same range:
// rgb(86, 196, 110) gives about 166.
float luminance(Rgba c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

} // namespace

std::vector<Insert> rack_listed_inserts(const Project& project, ChainOwner owner) {
    std::vector<Insert> listed;
    for (const Insert& insert : project.inserts(owner))
        if (!insert.monitor && insert.effect != "channel")
            listed.push_back(insert);
    return listed;
}

void rack_gap(PaneState& view, editors::Ui& ui, Document& document, ChainOwner owner, const InsertTarget& target) {
    const editors::Palette pal = editors::ui_palette(ui);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const Rect gap = unit_rect(at.x, at.y, k_rack_gap_width);
    paint_rack_backdrop(ui, gap);
    // Registered whether or not something is being dragged. The mark below appears only for a drag
    // of a Rack insert with the pointer inside this gap.
    view.rack_drop_zones.push_back({ target, gap });
    const auto pointer = ui.input().pointer;
    if (view.rack_dragged_insert && pointer && gap.contains(*pointer)) {
        const float x = gap.center().x;
        clipped(ui, gap).line_segment({ x, gap.min.y + 14.0f }, { x, gap.max.y - 14.0f }, Stroke{ 3.0f, pal.accent });
    }
    // Four values of one type leave no padding, so the hash depends on the target alone. It
    // separates the "plus" and popup ids of gaps with different targets, and keeps them the same
    // from frame to frame while the target stays.
    const std::array<std::uint64_t, 4> key{ target.kind, target.parallel, target.branch, target.position };
    ImGui::PushID(static_cast<int>(ImHashData(key.data(), sizeof key, ui.make_id("rack-gap"))));
    const Vec2 c = gap.center();
    editors::Response r = ui.interact({ { c.x - 12.0f, c.y - 12.0f }, { c.x + 12.0f, c.y + 12.0f } }, ui.make_id("plus"),
                                      editors::Sense::Click);
    editors::attach_tooltip(r, editors::tr("Add an effect here"));
    Painter p = clipped(ui, gap);
    p.circle_filled(c, 12.0f, r.hovered ? pal.accent : pal.widget_fill);
    p.circle_stroke(c, 12.0f, Stroke{ 1.0f, editors::scale_opacity(pal.accent, 0.7f) });
    // On the accent fill the sign turns white up to a luminance of 150 and nearly black above it,
    // so it stays readable on a bright accent.
    const Rgba plus = !r.hovered ? pal.text : luminance(pal.accent) <= 150.0f ? editors::white : Rgba::rgb(20, 20, 20);
    p.text(c, editors::center_center, "+", FontId{ editors::proportional_family, 17.0f }, plus);
    if (r.clicked)
        ImGui::OpenPopup("rack-gap-menu");
    // Must stay inside the same PushID as OpenPopup; under another id the menu would not be found
    // and would not open.
    if (ImGui::BeginPopup("rack-gap-menu")) {
        add_effect_menu(view, ui, document, owner, target, target.kind != 1);
        ImGui::EndPopup();
    }
    ImGui::PopID();
    ImGui::SetCursorScreenPos({ gap.max.x, gap.min.y });
}

void rack_insert_list(PaneState& view, editors::Ui& ui, Document& document, const Project& project, ChainOwner owner,
                      float right_edge) {
    const std::vector<Insert> listed = rack_listed_inserts(project, owner);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float top = start.y;
    float x = start.x;
    paint_rack_rail(ui, unit_rect(x, top, k_rack_rail_width));
    x += k_rack_rail_width;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        // The cursor is set anew for each gap because the plates before it move it while placing
        // their own widgets; `x` and `top` alone decide the layout.
        ImGui::SetCursorScreenPos({ x, top });
        rack_gap(view, ui, document, owner, InsertTarget{ 0, 0, 0, section_position(project, owner, i) });
        x += k_rack_gap_width;
        const Insert& insert = listed[i];
        if (insert.effect == "parallel") {
            parallel_plate(view, ui, document, owner, insert, unit_rect(x, top, k_rack_parallel_width));
            x += k_rack_parallel_width;
        } else {
            module_plate(view, ui, document, owner, insert, unit_rect(x, top, k_rack_module_width));
            x += k_rack_module_width;
        }
    }
    const InsertTarget end{ 0, 0, 0, section_position(project, owner, listed.size()) };
    ImGui::SetCursorScreenPos({ x, top });
    rack_gap(view, ui, document, owner, end);
    x += k_rack_gap_width;
    // Fills the row up to `right_edge`, keeping room for the closing rail. With a start at 0 and
    // one module, x is 352 here: an edge at 1000 gives 632, while one at 400 gives the minimum of
    // 132 and a row 500 wide that passes the edge.
    const float add_width = std::max(right_edge - x - k_rack_rail_width, k_rack_add_min_width);
    add_area(view, ui, document, owner, end, unit_rect(x, top, add_width));
    x += add_width;
    paint_rack_rail(ui, unit_rect(x, top, k_rack_rail_width));
    x += k_rack_rail_width;
    // The row's extent, for the scroll area that holds it.
    ImGui::SetCursorScreenPos(start);
    // One item over the whole row, measured from the restored start, also puts the layout cursor
    // below the row, wherever the last widget left it.
    ImGui::Dummy({ x - start.x, k_rack_unit_height });
}

} // namespace orvella::ui
