// The automation lane editor's context menu on a point or on the lane, and
// the popup in which a point's value is typed.
#include "timeline/automation/point_menu.hpp"

#include "orvella/ui/menus/menu_rows.hpp"
#include "orvella/ui/timeline/automation/typed_values.hpp"
#include "orvella/ui/timeline/automation_values.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/popup_place.hpp>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <utility>

namespace orvella::ui {

// The point is matched by its exact time. When the lane or the point is gone, the entry still
// opens, with an empty text. It replaces an entry that was already open, and its last member,
// `focus_given`, starts false so that `value_entry_ui` asks for the keyboard focus.
void open_value_entry(TimelineView& view, const Project& project, const AutomationLaneKey& key, std::uint64_t time,
                      const AutomationTargetInfo& info, editors::Vec2 pos) {
    std::string text;
    if (const AutomationLane* lane = key.find(project)) {
        const auto point = std::find_if(lane->points.begin(), lane->points.end(),
                                        [&](const AutomationPoint& p) { return p.time == time; });
        if (point != lane->points.end())
            text = automation_value_text(info, point->value);
    }
    view.automation_entry = AutomationValueEntry{ key, std::move(text), time, pos, false };
}

namespace lane_editor {

namespace {

constexpr editors::Rgba k_warning{ 230, 170, 40, 255 };

// Shapes of a curve: "Smooth" is no smoothing knob, "Step" no grid step.
constexpr std::array<std::pair<const char*, CurveShape>, 3> k_shapes{ { { "Linear", CurveShape::Linear },
                                                                        { "Smooth##curve shape", CurveShape::Smooth },
                                                                        { "Step##curve shape", CurveShape::Step } } };

// Looks through the frame's events for a press of `key`; its release does not count.
bool key_pressed(const editors::FrameInput& input, editors::Key key) {
    return std::any_of(input.events.begin(), input.events.end(), [&](const editors::InputEvent& e) {
        return e.kind == editors::InputEvent::Kind::Key && e.pressed && e.key == key;
    });
}

bool row(editors::Ui& ui, std::string_view english, bool enabled = true) {
    return menu_row(ui, editors::tr_sense(english), {}, false, enabled);
}

// `sel` has to be a copy, not a reference into the view: the selection is reset here because its
// times name points that no longer exist.
void delete_selected(const LaneCall& call, const std::vector<std::uint64_t>& sel) {
    edit_automation_lane(call.history, call.lane.key, std::string(editors::tr("Delete automation point")),
                         [&](AutomationLane& lane) { AutomationLane::remove_points(lane.points, sel); });
    call.view.automation_selection.reset();
}

} // namespace

void automation_point_menu(const LaneCall& call) {
    TimelineView& view = call.view;
    AutomationMenuTarget& target = view.automation_menu;
    // The target may have been cleared by a pick in an earlier frame, or may name another lane.
    // Either way nothing below may run, since the rows mix `target.key` with `call.lane` and rely
    // on both naming the same lane.
    if (target.kind == AutomationMenuTarget::Kind::None || !(target.key == call.lane.key)) {
        ImGui::CloseCurrentPopup();
        return;
    }
    // The times must be ascending, because the curve rows look them up with a binary search.
    const std::vector<std::uint64_t> sel = selected_times(view, target.key);
    bool acted = false;
    if (target.kind == AutomationMenuTarget::Kind::Point) {
        menu_caption(call.ui, editors::tr("Curve to the next point"));
        for (const auto& [name, shape] : k_shapes) {
            if (!row(call.ui, name))
                continue;
            const CurveShape chosen = shape;
            edit_automation_lane(call.history, target.key, std::string(editors::tr("Automation curve")),
                                 [&](AutomationLane& lane) {
                                     // A shape belongs to the point at the start of its segment.
                                     // With points at 100, 200 and 300 and a selection of 100 and
                                     // 300, the segment from 200 to 300 keeps its shape. The
                                     // tension goes back to zero so that a bend made for the
                                     // former shape does not carry over.
                                     for (AutomationPoint& p : lane.points)
                                         if (std::binary_search(sel.begin(), sel.end(), p.time)) {
                                             p.shape = chosen;
                                             p.tension = 0.0f;
                                         }
                                 });
            acted = true;
        }
        ImGui::Separator();
        if (row(call.ui, "Type a value\u2026")) {
            // Only the point the menu was opened on gets the typed value, even when several are
            // selected.
            open_value_entry(view, call.history.project, target.key, target.time, *call.lane.info, target.pos);
            acted = true;
        }
        if (row(call.ui, sel.size() < 2 ? "Delete point" : "Delete the selected points")) {
            delete_selected(call, sel);
            acted = true;
        }
    } else {
        // This lookup yields null for a lane the project does not hold. `has_points` covers that
        // case too, and the dereferences of `lane` below rely on a disabled row never reporting a
        // pick.
        const AutomationLane* lane = target.key.find(call.history.project);
        const bool has_points = lane != nullptr && !lane->points.empty();
        if (row(call.ui, "Select every point", has_points)) {
            std::vector<std::uint64_t> all;
            all.reserve(lane->points.size());
            for (const AutomationPoint& p : lane->points)
                all.push_back(p.time);
            // Selecting changes the view alone and makes no edit in the history. The times are
            // taken in the order of the lane's points, so their ascending order comes from the
            // lane.
            view.automation_selection = AutomationPointSelection{ target.key, std::move(all) };
            acted = true;
        }
        if (row(call.ui, "Delete the selected points", !sel.empty())) {
            delete_selected(call, sel);
            acted = true;
        }
        if (row(call.ui, "Delete every point", has_points)) {
            // Only the points go; the lane itself stays, with its other settings.
            edit_automation_lane(call.history, target.key, std::string(editors::tr("Clear automation lane")),
                                 [](AutomationLane& l) { l.points.clear(); });
            view.automation_selection.reset();
            acted = true;
        }
    }
    // Clearing the kind ends the menu: the next call finds no target and closes the popup.
    // `clip_envelope_takes` also reads the kind to tell whether a lane's menu is open.
    if (acted)
        target.kind = AutomationMenuTarget::Kind::None;
}

void value_entry_ui(editors::Ui& ui, std::string& text, bool& focus_given, const AutomationTargetInfo& info,
                    const editors::FrameInput& input, std::optional<float>& value, bool& close) {
    ImGui::TextUnformatted(std::string(editors::tr("Value of the point")).c_str());
    // The focus is asked for until the field has it: in the frame the menu
    // that opened the entry closes, the toolkit hands it back to the menu's
    // window.
    if (!focus_given)
        ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(110.0f);
    ImGui::InputText("##automation-value", &text);
    if (ImGui::IsItemActive())
        focus_given = true;
    // Leaving the field by a click or Tab deactivates it as well, so Enter must be pressed in the
    // same frame for a commit. A text that does not parse leaves `value` empty yet still closes,
    // which ends the entry without a change.
    if (ImGui::IsItemDeactivated() && key_pressed(input, editors::Key::Enter)) {
        value = parse_automation_value(info, text);
        close = true;
    }
    // Tested after Enter, so that Escape wins when both arrive in one frame.
    if (key_pressed(input, editors::Key::Escape)) {
        value.reset();
        close = true;
    }
    // An empty field gives no warning. The warning is painted directly, so the dummy item reserves
    // its space in the window; the cursor position is read first because the dummy moves it on.
    if (!text.empty() && !parse_automation_value(info, text)) {
        const std::string_view warning = editors::tr("Not a value of this lane");
        const editors::FontId font = ui.style().font(editors::TextStyle::Body);
        const editors::Vec2 at = ImGui::GetCursorScreenPos();
        ImGui::Dummy(ui.fonts().text_size(warning, font));
        ui.painter().text(at, editors::left_top, warning, font, k_warning);
    }
}

void value_entry_popup(const LaneCall& call) {
    TimelineView& view = call.view;
    // The caller must have checked that an entry is open. This reference points into the optional,
    // so the entry may be reset only at the very end.
    AutomationValueEntry& entry = *view.automation_entry;
    // Read before the body can set the flag. A click outside closes the entry only if the field
    // had the focus in an earlier frame, so the click that opened it cannot close it again.
    const bool focused_before = entry.focus_given;
    // One fixed id: at most one value entry is ever shown.
    editors::place_window_on_screen("##automation-value-entry", { entry.pos.x + 10.0f, entry.pos.y + 10.0f },
                                    entry.pos.y - 10.0f);
    ImGui::Begin("##automation-value-entry", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                     ImGuiWindowFlags_NoFocusOnAppearing);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImGui::BringWindowToDisplayFront(window);
    std::optional<float> value;
    bool close = false;
    value_entry_ui(call.ui, entry.text, entry.focus_given, *call.lane.info, call.ui.input(), value, close);
    const ImGuiIO& io = ImGui::GetIO();
    if (focused_before && io.MouseClicked[0] && !window->Rect().Contains(io.MouseClickedPos[0]))
        close = true;
    ImGui::End();

    if (value) {
        const AutomationLaneKey key = entry.key;
        const std::uint64_t time = entry.time;
        // A point that was moved or deleted meanwhile takes no value, and
        // asking for its lane for editing must not create one.
        const AutomationLane* lane = key.find(call.history.project);
        if (lane != nullptr && AutomationLane::find_point(lane->points, time).first) {
            edit_automation_lane(call.history, key, std::string(editors::tr("Automation point value")),
                                 [&](AutomationLane& l) {
                                     // The point is looked up again in the lane handed over for
                                     // editing, as the check above was made on the project's lane.
                                     const auto [found, i] = AutomationLane::find_point(l.points, time);
                                     if (found)
                                         l.points[i].value = *value;
                                 });
        }
    }
    if (close)
        view.automation_entry.reset();
}

} // namespace lane_editor

} // namespace orvella::ui
