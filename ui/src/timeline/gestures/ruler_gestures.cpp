// The ruler's gestures: drags that set the loop or the punch range, move a
// marker or select a time range over every row; clicks that place the
// playhead; double-clicks that rename a marker or switch the loop or the
// punch range off; the secondary click's target; the marker rename field.
#include "timeline/gestures/canvas_gestures.hpp"

#include "orvella/ui/document/document.hpp"

#include <orvella/core/numeric.hpp>
#include <orvella/editors/text/translation.hpp>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>

namespace orvella::ui::canvas_gestures {

using editors::Vec2;

namespace {

// In screen pixels, so an edge is equally easy to grab at every zoom level.
constexpr float k_edge_reach = 5.0f;

/** The edge of [start, end) farther from x when x lies within reach of
    either; the start on a tie. */
std::optional<std::uint64_t> far_edge(const ViewMapping& mapping, std::uint64_t start, std::uint64_t end, float x) {
    const float ds = std::abs(x - mapping.x_of(start));
    const float de = std::abs(x - mapping.x_of(end));
    if (ds > k_edge_reach && de > k_edge_reach)
        return std::nullopt;
    // The result serves as a drag's anchor: with the edges at x = 100 and 400 and a press at 398,
    // the end is grabbed and the start returned.
    return de < ds ? start : (ds < de ? end : start);
}

// Tests the displayed project, so hits match the marker positions in that state rather than those
// in the document.
std::optional<std::uint64_t> marker_under(const Ctx& c, Vec2 at) {
    return marker_hit(c.ruler, c.displayed, c.mapping, at, c.fonts);
}

// The pointer refers into project.markers and is valid only until that list changes; an unknown id
// gives null.
const Marker* find_marker(const Project& project, std::uint64_t id) {
    const auto it = std::find_if(project.markers.begin(), project.markers.end(),
                                 [&](const Marker& m) { return m.id == id; });
    return it == project.markers.end() ? nullptr : &*it;
}

} // namespace

// The order of the branches is the priority: Shift sets the punch range even over a marker, and
// Alt passes over a marker to reach the loop. The bottom 8 pixels also belong to the loop;
// elsewhere the press moves a nearby edge of the time range or starts a new one. Each range
// gesture stores the end that stays put in anchor_time.
void start_on_ruler(const Ctx& c, GestureKeys keys, Vec2 press) {
    const std::uint64_t t = c.snapped_at(press.x);
    const std::optional<std::uint64_t> marker = marker_under(c, press);
    std::uint64_t loop_anchor = t;
    if (const auto& loop = c.displayed.loop_range)
        loop_anchor = far_edge(c.mapping, loop->first, loop->second, press.x).value_or(t);
    const Project& project = c.document.project();
    if (keys.shift) {
        begin(c.view, project, GestureKind::LoopRange, press, 1).anchor_time = t;
    } else if (marker && !keys.alt) {
        begin(c.view, project, GestureKind::MoveMarker, press).target = *marker;
    } else if (keys.alt || press.y > c.ruler.max.y - 8.0f) {
        begin(c.view, project, GestureKind::LoopRange, press, 0).anchor_time = loop_anchor;
    } else {
        std::optional<std::uint64_t> edge;
        if (c.view.range && c.view.range->counts())
            edge = far_edge(c.mapping, c.view.range->start, c.view.range->end, press.x);
        if (edge)
            begin(c.view, project, GestureKind::RangeEdge, press).anchor_time = *edge;
        else
            begin(c.view, project, GestureKind::RulerRange, press).anchor_time = t;
    }
}

// Builds each frame from the project as it was at the press, so the result follows from the
// current pointer position and errors do not add up over frames. Kinds not handled here return
// that project unchanged.
Project ruler_frame(const Ctx& c, const TimelineGesture& g, Vec2 at, SnapContext& snap) {
    Project work = g.origin;
    const auto snapped = [&](std::uint64_t t) { return snap_recorded(snap, t).first; };
    if (g.kind == GestureKind::LoopRange) {
        const std::uint64_t t = snapped(c.mapping.time_at(at.x));
        // Sorting the ends lets the drag cross its anchor: with the anchor at 1000 and the pointer
        // at 400 the span is 400 to 1000. When both are equal there is no span, and the range is
        // cleared.
        const std::uint64_t lo = std::min(g.anchor_time, t);
        const std::uint64_t hi = std::max(g.anchor_time, t);
        const bool punch = g.flag != 0;
        const std::optional<SampleRange> span =
            hi > lo ? std::optional<SampleRange>(SampleRange{ lo, hi }) : std::nullopt;
        // Returns before the view is touched, so a punch drag leaves the selected time range
        // alone.
        if (punch) {
            work.punch_range = span;
            return work;
        }
        work.loop_range = span;
        work.loop_off = false;
        if (span && c.view.range) {
            // The range comes along, and both count as in step already.
            c.view.range->start = lo;
            c.view.range->end = hi;
            c.view.loop_link = LoopLink{ true, span, span };
        }
        return work;
    }
    if (g.kind == GestureKind::MoveMarker) {
        const Marker* at_press = find_marker(g.origin, g.target);
        if (at_press == nullptr)
            return work;
        // Snaps the marker's position at the press moved by the pointer's travel, not the time
        // under the pointer. A marker grabbed beside its line therefore does not jump to the
        // pointer.
        const std::uint64_t moved =
            snapped(saturating_offset(at_press->position, offset_samples(at.x - g.press.x, c.view.samples_per_pixel)));
        for (Marker& m : work.markers)
            if (m.id == g.target)
                m.position = moved;
        // Restores order by time after the move; the stable sort keeps markers at equal positions
        // in their previous order. The lookup above points into g.origin, so this does not disturb
        // it.
        if (work.markers.size() > 1)
            std::stable_sort(work.markers.begin(), work.markers.end(),
                             [](const Marker& a, const Marker& b) { return a.position < b.position; });
    }
    return work;
}

// A single click on a marker seeks to its exact position, without snapping. On a double-click a
// marker comes first, then Shift for the punch range, then the loop.
void ruler_click(const Ctx& c, GestureKeys keys, bool double_click, Vec2 at) {
    const std::optional<std::uint64_t> marker = marker_under(c, at);
    if (!double_click) {
        const Marker* hit = marker ? find_marker(c.displayed, *marker) : nullptr;
        seek(c.document, hit != nullptr ? hit->position : c.snapped_at(at.x));
        return;
    }
    if (marker) {
        if (const Marker* m = find_marker(c.displayed, *marker))
            c.view.marker_rename = MarkerRename{ m->name, m->id, false };
        return;
    }
    History& history = c.document.history;
    if (keys.shift) {
        history.edit(std::string(editors::tr("Punch off")), std::nullopt,
                     [](Project& p) { p.punch_range.reset(); });
        return;
    }
    if (!history.project.loop_range)
        return;
    // Read before the edit flips the flag, so the label names the new state. The loop's span is
    // kept and can be switched on again, whereas the punch range is discarded.
    const bool switching_on = history.project.loop_off;
    history.edit(std::string(editors::tr(switching_on ? "Loop on" : "Loop off")), std::nullopt,
                 [](Project& p) { p.loop_off = !p.loop_off; });
}

// Both are fixed at the click, so the target does not follow later pointer movement; the marker
// part is empty when none was hit.
void ruler_secondary_click(const Ctx& c, Vec2 at) {
    c.view.ruler_target = RulerTarget{ c.snapped_at(at.x), marker_under(c, at) };
}

void marker_rename_field(editors::Ui& ui, const Ctx& c) {
    std::optional<MarkerRename>& rename = c.view.marker_rename;
    if (!rename)
        return;
    // Looked up anew on each call, because the marker can disappear while the field is open; the
    // rename then ends without an edit.
    const Marker* marker = find_marker(c.document.project(), rename->marker);
    if (marker == nullptr) {
        rename.reset();
        return;
    }
    // Escape cancels at once, whatever the field shows: the events are read
    // rather than the key state, which an editor window may have taken.
    for (const editors::InputEvent& e : ui.input().events)
        if (e.kind == editors::InputEvent::Kind::Key && e.pressed && e.key == editors::Key::Escape) {
            rename.reset();
            return;
        }
    const Vec2 at{ c.mapping.x_of(marker->position) + 6.0f, c.ruler.min.y + 8.0f };
    // ImGui applies this to the next window begun, so it must precede Begin. Setting it on each
    // call keeps the field beside its marker while the view scrolls.
    ImGui::SetNextWindowPos(at);
    ImGui::Begin("##marker-rename", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                     ImGuiWindowFlags_NoFocusOnAppearing);
    ImFont* font = ui.fonts().find(editors::FontId{ editors::proportional_family, 11.0f });
    if (font != nullptr)
        ImGui::PushFont(font);
    // Focus is requested once, for the widget that follows. Asking on every frame would pull it
    // back and the field could not be left.
    if (!rename->focus_given) {
        ImGui::SetKeyboardFocusHere();
        rename->focus_given = true;
    }
    ImGui::SetNextItemWidth(160.0f);
    ImGui::InputText("##marker-name", &rename->text);
    // Refers to the last submitted item, so it must be read before another widget follows the text
    // field.
    const bool ended = ImGui::IsItemDeactivated();
    if (font != nullptr)
        ImGui::PopFont();
    ImGui::End();
    if (!ended)
        return;
    // The state is moved out before the reset, so the text and id outlive the closed field. An
    // unchanged name adds no entry to the history.
    const MarkerRename done = std::move(*rename);
    rename.reset();
    if (done.text == marker->name)
        return;
    c.document.history.edit(std::string(editors::tr("Rename marker")), std::nullopt, [&](Project& p) {
        // The marker is found again by id in the project handed to the edit, rather than through
        // the pointer looked up earlier.
        for (Marker& m : p.markers)
            if (m.id == done.marker)
                m.name = done.text;
    });
}

} // namespace orvella::ui::canvas_gestures
