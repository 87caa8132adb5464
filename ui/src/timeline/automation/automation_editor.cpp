/*
 * Stacks the automation curves of the selected tracks over one shared time axis and lets them be
 * edited there. Each frame `automation_editor_ui` gathers the rows, runs the tool bar, applies its
 * fit or zoom-out, then the wheel, and only then paints the ruler and the rows, so both use one
 * zoom and scroll. Points are edited by `automation_lane_ui` through the document's history, while
 * zoom, scroll and row height stay in the view's `AutomationEditorView` between frames. While
 * ruler and rows run, the view's own zoom is replaced by the editor's.
 */
#include "orvella/ui/timeline/automation/automation_editor.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/keys/editor_keys.hpp"
#include "orvella/ui/timeline/automation/lane_editor.hpp"
#include "orvella/ui/timeline/automation_lane_key.hpp"
#include "orvella/ui/timeline/automation_targets.hpp"
#include "timeline/draw/clip.hpp"
#include "timeline/draw/colors.hpp"
#include "timeline/draw/fade.hpp"
#include "timeline/draw/grid.hpp"
#include "timeline/draw/ruler.hpp"
#include "timeline/editors/zoom_tool.hpp"
#include "timeline/navigation.hpp"
#include "timeline/toolbar/editor_frame.hpp"
#include "timeline/toolbar/toolbar_widgets.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace orvella::ui {

namespace {

using editors::Rect;
using editors::Rgba;
using editors::Vec2;

// Prefix of the ids of the ruler and the row widgets, also handed to the tool bar's end and the
// zoom canvas. Two widgets built on it need different suffixes, or they would share one
// interaction state.
constexpr std::string_view k_editor_id = "automation-editor";
constexpr float k_ruler = k_ruler_height;
constexpr editors::FontId k_name_font{ editors::semibold_family, 13.0f };
constexpr editors::FontId k_choice_font{ editors::semibold_family, 11.5f };
constexpr editors::FontId k_small_font{ editors::proportional_family, 10.0f };
constexpr editors::FontId k_hint_font{ editors::proportional_family, 11.5f };
constexpr editors::FontId k_message_font{ editors::proportional_family, 13.0f };
constexpr editors::Anchor k_left_top = editors::left_top;
constexpr editors::Anchor k_left_center{ editors::Align::Min, editors::Align::Center };
constexpr editors::Anchor k_center_top{ editors::Align::Center, editors::Align::Min };

// Fit, zoom by a factor and zoom to a span all store their result through this clamp, so none of
// them can leave the editor outside the zoom limits, whatever length or width they divided.
double clamp_zoom(double z) noexcept { return std::clamp(z, k_min_samples_per_pixel, k_max_samples_per_pixel); }

// `alpha` counts from 0 to 255 and becomes a factor: 102 gives 102 / 255 = 0.4 of the colour.
Rgba alpha_of(Rgba c, int alpha) { return timeline::scaled(c, static_cast<float>(alpha) / 255.0f); }

/** The editor's zoom in the view's own field while rows and ruler are
    painted (the painters read the view's), the timeline's back on every
    way out. */
class ZoomSwap {
public:
    // The old zoom is saved by the initialiser list, before the body overwrites it. Whatever is
    // written to the view's zoom while the swap lives is lost when the destructor puts the saved
    // value back.
    ZoomSwap(TimelineView& view, double z) : view_(view), saved_(view.samples_per_pixel) { view.samples_per_pixel = z; }
    ~ZoomSwap() { view_.samples_per_pixel = saved_; }
    ZoomSwap(const ZoomSwap&) = delete;
    ZoomSwap& operator=(const ZoomSwap&) = delete;

private:
    TimelineView& view_;
    double saved_;
};

/** Sets the view's `in_automation_editor` while the rows run. */
class InEditor {
public:
    // The end sets the mark to false and not back to an earlier value, so two of these must not be
    // nested: the inner one would clear the mark for the rest of the outer one.
    explicit InEditor(TimelineView& view) : view_(view) { view.in_automation_editor = true; }
    ~InEditor() { view_.in_automation_editor = false; }
    InEditor(const InEditor&) = delete;
    InEditor& operator=(const InEditor&) = delete;

private:
    TimelineView& view_;
};

/** The tools the bar offers besides zoom, with their icons. */
constexpr std::array<std::pair<std::uint8_t, ToolIcon>, 3> k_tools{ {
    { k_tool_pencil, ToolIcon::Pencil },
    { k_tool_selection, ToolIcon::Smart },
    { k_tool_eraser, ToolIcon::Eraser },
} };

// Zoom requests handed back to the caller, which knows the width and the rows they need. Choosing
// a tool needs neither, so the bar writes that straight into the view.
enum class BarAction : std::uint8_t { None, ZoomOut, Fit };

/** The point buttons: the curve shape each gives the selected points, or
    255 to delete them, for the timeline to carry out on its next pass. */
struct PointButton {
    // The request travels as a plain number: the three shapes are cast from `CurveShape`, and 255
    // shares the same field, so no shape may ever take that value.
    ToolIcon icon;
    std::string_view tooltip;
    std::uint8_t request;
};
constexpr std::array<PointButton, 4> k_point_buttons{ {
    { ToolIcon::PointsLinear, "Selected points: straight lines", static_cast<std::uint8_t>(CurveShape::Linear) },
    { ToolIcon::PointsSmooth, "Selected points: smooth curves", static_cast<std::uint8_t>(CurveShape::Smooth) },
    { ToolIcon::PointsSteps, "Selected points: steps", static_cast<std::uint8_t>(CurveShape::Step) },
    { ToolIcon::Delete, "Delete the selected points", 255 },
} };

/** The editor's tool bar: its tools, the selected points' shapes and
    delete, the snap switch, the zoom buttons, and the right end shared by
    the full-screen editors. */
BarAction editor_toolbar(editors::Ui& ui, TimelineView& view, AutomationEditorView* editor, Rect strip) {
    // `editor` may be null; the bar then leaves out the snap switch and its separator, and
    // everything after them moves left.
    ui.painter().rect_filled(strip, 0.0f, ui.style().visuals.panel_fill);
    ToolbarCursor row{ strip.min.x + 6.0f, strip.center().y, 2.0f };
    for (const auto& [tool, icon] : k_tools) {
        row.place(k_tool_button_size.y);
        if (tool_button(ui, static_cast<std::uint8_t>(icon), view.automation_tool == tool,
                        editors::tr(automation_tool_tooltip(tool)))
                .clicked)
            view.automation_tool = tool;
        row.next();
    }
    row.place(24.0f);
    toolbar_separator(ui);
    row.next();
    // Without selected points the buttons are drawn disabled, and the click is tested against
    // `points` again, so no request is stored for an empty selection.
    const bool points = view.automation_selection && !view.automation_selection->times.empty();
    ImGui::BeginDisabled(!points);
    for (const PointButton& b : k_point_buttons) {
        row.place(k_tool_button_size.y);
        if (tool_button(ui, static_cast<std::uint8_t>(b.icon), false, editors::tr(b.tooltip)).clicked && points)
            view.automation_shape_request = b.request;
        row.next();
    }
    ImGui::EndDisabled();
    row.place(24.0f);
    toolbar_separator(ui);
    row.next();
    if (editor != nullptr) {
        row.place(24.0f);
        // The switch is unset until the rows have run once, because its start value is taken from
        // the settings there. Until then it shows as off, and a click sets it to on, which also
        // keeps the settings from filling it in later.
        if (snap_button(ui, editor->snap.value_or(false),
                        editors::tr("Points snap to the grid, the clips' edges and the markers, as in the timeline")))
            editor->snap = !editor->snap.value_or(false);
        row.next();
        row.place(24.0f);
        toolbar_separator(ui);
        row.next();
    }
    BarAction action = BarAction::None;
    switch (zoom_tool_buttons(ui, row, view.automation_tool, editors::tr("Show the whole of these tracks"))) {
    case k_zoom_button_tool: view.automation_tool = k_tool_zoom; break;
    case k_zoom_button_out: action = BarAction::ZoomOut; break;
    case k_zoom_button_frame: action = BarAction::Fit; break;
    default: break;
    }
    static constexpr std::array<std::uint8_t, 3> k_legend{ k_tool_pencil, k_tool_selection, k_tool_eraser };
    editor_toolbar_end(ui, k_editor_id, k_legend, editors::ui_palette(ui).text_weak,
                       { { row.x, strip.min.y }, strip.max });
    return action;
}

/** The popup of a row's curve choice: the track's targets, the current
    one marked; a click shows that curve in the row from then on. */
void lane_choice_popup(TimelineView& view, Document& document, const Track& track, const AutomationTarget& current) {
    // The list is built anew on each frame the popup is open, so it follows changes to the track.
    // The choice is stored by track id in `lane_targets` and changes what is shown, not the
    // document.
    const std::vector<AutomationTarget> targets = track_automation_targets(document, track);
    // One text line per target plus 8 pixels, up to 360; a longer list scrolls inside the child
    // window.
    const float height = std::min(360.0f, static_cast<float>(targets.size()) * ImGui::GetTextLineHeightWithSpacing() + 8.0f);
    ImGui::BeginChild("curves", { 220.0f, height });
    for (std::size_t i = 0; i < targets.size(); ++i) {
        // ImGui makes a row's id from its label, so two targets of the same name would collide.
        // The index after "##" keeps the ids apart and isn't displayed.
        const std::string name = track_target_info(view, document, track, targets[i]).name + "##" + std::to_string(i);
        if (ImGui::Selectable(name.c_str(), targets[i] == current)) {
            view.lane_targets[track.id] = targets[i];
            ImGui::CloseCurrentPopup();
        }
    }
    ImGui::EndChild();
}

// The frame's shared geometry and time scale, filled once before the rows, so that each row places
// its curve, clips and column by the same edges, zoom and scroll.
struct RowFrame {
    float left = 0.0f;   ///< L
    float curves = 0.0f; ///< L + 176
    float right = 0.0f;  ///< R
    Rect rows{};         ///< the rows area
    double z = 1.0;
    double scroll = 0.0;
};

// Built from the track's id and not from the row's index, so a drag in progress stays with its
// track when the rows above it change.
ImGuiID row_id(editors::Ui& ui, std::string_view what, std::uint64_t track) {
    return ui.make_id(std::string(k_editor_id) + "-" + std::string(what) + "-" + std::to_string(track));
}

// Paints from back to front: background, grid, clips, curve, then the left column. `h` is the full
// row height from the layout, while `row` is 2 pixels lower because of the gap between rows;
// resizing has to start from `h`.
void editor_row(TimelineView& view, editors::Ui& ui, Document& document, const Project& project, const Track& track,
                Rect row, float h, const RowFrame& f, SnapContext& snap, AutomationEditorView& editor) {
    const editors::Visuals& visuals = ui.style().visuals;
    const bool dark = visuals.dark_mode;
    // Clipped to the rows area, since a row scrolled partly out of it would otherwise paint over
    // the ruler above.
    editors::Painter painter = ui.painter().with_clip_rect(f.rows);
    const Rgba c = editors::adapt_color_for_light(Rgba::rgb(track.color.r, track.color.g, track.color.b));
    const Rect curve_part{ { f.curves, row.min.y }, { f.right, row.max.y } };
    painter.rect_filled(curve_part, 0.0f, visuals.extreme_bg);
    const timeline::TimeMapping time{ f.scroll, f.z, f.curves };
    editors::Painter curves = painter.with_clip_rect(curve_part);
    timeline::paint_grid(curves, curve_part, project, time, visuals);

    // The clips, faint, under the curve.
    timeline::ClipPaint clip_paint = timeline::clip_paint_of(view);
    clip_paint.wave.samples_per_pixel = f.z;
    for (const Clip& clip : track.clips) {
        const float x0 = time.x_of(static_cast<double>(clip.start));
        const float x1 = time.x_of(static_cast<double>(clip.start) + static_cast<double>(clip.length));
        // Clips wholly left or right of the curve part are skipped before their notes or waveform
        // are painted, which keeps the cost to what can be seen.
        if (x1 < f.curves || x0 > f.right)
            continue;
        const Rect body{ { x0, row.min.y + 6.0f }, { x1, row.max.y - 6.0f } };
        curves.rect_filled(body, 4.0f, alpha_of(c, 18));
        editors::Painter inside = curves.with_clip_rect(body);
        if (clip.notes)
            timeline::paint_clip_notes(inside, body, **clip.notes, clip.offset, clip.length, f.z, alpha_of(c, 107));
        else
            timeline::paint_waveform(clip_paint.wave, inside, body, document, project, clip, alpha_of(c, 107), dark);
    }

    // The curve the row shows, from the document's project.
    const AutomationTarget target = lane_target(view, track.id);
    const AutomationTargetInfo info = track_target_info(view, document, track, target);
    const AutomationLaneKey key = AutomationLaneKey::track(track.id, target);
    // Stands in for a target that has no lane yet: enabled and without points, so the row shows
    // the hint and can still take the first point. It is local and isn't added to the document
    // here.
    AutomationLane empty;
    empty.target = target;
    empty.enabled = true;
    empty.visible = true;
    empty.height = 1.0f;
    const AutomationLane* found = key.find(document.project());
    const AutomationLane lane = found != nullptr ? *found : empty;
    // A curve counts as active only when its lane is enabled and the track's automation isn't off.
    // Otherwise it stays at 102 / 255 = 0.4 of the track's colour; active curves are opaque, and
    // lightened by 0.3 towards white on a dark theme.
    const bool active = lane.enabled && track.automation_mode != AutomationMode::Off;
    Rgba color = alpha_of(c, 102);
    if (active) {
        color = dark ? timeline::lerp_color(c, editors::white, 0.3f) : c;
        color.a = 255;
    }
    timeline::automation_lane_scale(curves, curve_part, info, visuals);
    // One view serves both painting and editing, so the points are hit where they are drawn.
    // `offset` 0 and `over_clip` false place the lane in project time and not inside a clip.
    // `info` and `snap` are pointers to objects that live only for this frame, so the view must
    // not be kept.
    const AutomationLaneView lane_view{ .key = key,
                                        .info = &info,
                                        .snap = &snap,
                                        .rect = curve_part,
                                        .clip = curve_part.intersect(f.rows),
                                        .scroll = f.scroll,
                                        .samples_per_pixel = f.z,
                                        .left = f.curves,
                                        .offset = 0,
                                        .over_clip = false };
    if (!lane.points.empty())
        timeline::paint_automation_curve(curves, curve_part, lane.points, lane_time_mapping(lane_view), info, color);
    else
        curves.text({ (f.curves + f.right) * 0.5f, row.min.y + 14.0f }, k_center_top,
                    editors::tr(k_automation_empty_row_hint), k_hint_font, visuals.weak_text);
    // With the zoom tool the lanes take no input, which leaves drags and clicks over the curves to
    // the zoom canvas that runs after the rows.
    if (view.automation_tool != k_tool_zoom)
        automation_lane_ui(view, ui, document.history, lane_view);

    // The left column.
    const float column_right = f.left + k_automation_column_width - 1.0f;
    painter.rect_filled({ { f.left, row.min.y }, { column_right, row.max.y } }, 0.0f, visuals.panel_fill);
    painter.rect_filled({ { f.left + 1.0f, row.min.y + 4.0f }, { f.left + 5.0f, row.max.y - 4.0f } }, 2.0f, c);
    painter.text({ f.left + 14.0f, row.min.y + 12.0f }, k_left_top,
                 editors::fit_text(ui.fonts(), track.name, 149.0f, k_name_font), k_name_font, visuals.noninteractive.fg_stroke.color);
    painter.text({ f.left + 14.0f, row.min.y + 38.0f }, k_left_top, editors::tr("Automates"), k_small_font,
                 visuals.weak_text);

    // The row's lower edge: drag for taller or lower rows.
    const float edge_right = std::min(column_right, f.right);
    // The handle reaches from 4 pixels above the row's lower edge to 2 below it, and only across
    // the left column, so it doesn't take presses meant for the curve. Cutting it to the rows area
    // can leave no height when that edge is scrolled out; it is then not offered.
    const Rect edge{ { f.left, std::max(row.max.y - 4.0f, f.rows.min.y) },
                     { edge_right, std::min(row.max.y + 2.0f, f.rows.max.y) } };
    if (edge.height() > 0.0f) {
        const editors::Response r = ui.interact(edge, row_id(ui, "band-edge", track.id), editors::Sense::Drag);
        if (r.hovered || r.dragged) {
            ui.set_cursor(editors::CursorIcon::ResizeVertical);
            painter.line_segment({ f.left, row.max.y }, { column_right, row.max.y },
                                 { 2.0f, visuals.selection_fill });
        }
        // Starts from the height in use and not from `band_height`, which may be NaN while the
        // rows simply share the space. The value is shared by all rows and takes effect at the
        // next layout.
        if (r.dragged)
            editor.band_height = std::clamp(h + r.drag_delta.y, k_least_band_height, k_most_band_height);
    }

    // The curve choice.
    const Rect choice{ { f.left + 14.0f, row.min.y + 54.0f }, { f.left + 163.0f, row.min.y + 80.0f } };
    // The button is shown only if it fits whole. It ends 80 pixels below the row's top and the row
    // is `h` - 2 high, so `h` must be at least 82. When it doesn't fit, neither the button nor its
    // popup runs in this frame.
    const bool fits = choice.min.y >= row.min.y && choice.max.y <= row.max.y && choice.min.y >= f.rows.min.y &&
                      choice.max.y <= f.rows.max.y && f.right >= f.left + 163.0f;
    if (!fits)
        return;
    editors::Response r = ui.interact(choice, row_id(ui, "lane-choice", track.id), editors::Sense::Click);
    editors::attach_tooltip(r, editors::tr("The curve shown over this track: click to choose another"));
    painter.rect(choice, 5.0f, r.hovered ? visuals.hovered.bg_fill : visuals.inactive.bg_fill,
                 editors::Stroke{ 1.0f, alpha_of(c, 153) });
    painter.text({ f.left + 22.0f, choice.center().y }, k_left_center,
                 editors::fit_text(ui.fonts(), info.name, 125.0f, k_choice_font), k_choice_font, visuals.noninteractive.fg_stroke.color);
    painter.text({ choice.max.x - 9.0f, choice.center().y }, editors::center_center, "\u25be",
                 { editors::proportional_family, 10.0f }, visuals.noninteractive.fg_stroke.color);
    const std::string popup = "automation-editor-curves-" + std::to_string(track.id);
    popup_below(popup.c_str(), choice, r.clicked, [&] { lane_choice_popup(view, document, track, target); });
}

} // namespace

// The text is the untranslated key, which the tool bar passes through `tr`. A tool without a case
// gives an empty view.
std::string_view automation_tool_tooltip(std::uint8_t tool) {
    switch (tool) {
    case k_tool_pencil:
        return "Pencil: click places a point, drag draws; drag a point to move it, Alt+drag a segment to bend it";
    case k_tool_selection:
        return "Selection: click a point or drag a rectangle (Shift adds); drag what is selected to move it";
    case k_tool_eraser: return "Eraser: click a point or drag over points to remove them";
    case k_tool_zoom:
        return "Zoom: drag across a span to fill the view with it, click to zoom in, Alt+click to zoom out";
    default: return {};
    }
}

// The longer text for the help line over the curves, translated by the caller. Changing the
// wording here changes the key that `tr` looks up.
std::string_view automation_tool_help(std::uint8_t tool) {
    switch (tool) {
    case k_tool_pencil:
        return "Click: place a point \u00b7 Drag: draw \u00b7 Drag a point: move it (Shift: finely) \u00b7 Alt+drag a "
               "segment: move it \u00b7 Double-click a point: type its value";
    case k_tool_selection:
        return "Click a point: select it \u00b7 Drag: select in a rectangle (Shift adds) \u00b7 Drag the selection or a "
               "segment: move it \u00b7 Alt+drag a segment: bend it \u00b7 Delete: remove it";
    case k_tool_eraser: return "Click a point: remove it \u00b7 Drag: remove the points passed over";
    case k_tool_zoom:
        return "Drag across a span: fill the view with it \u00b7 Click: zoom in \u00b7 Alt+click or right-click: zoom "
               "out \u00b7 Wheel: move in time";
    default: return {};
    }
}

// Rows share the height evenly and `band_height` can only make them taller; NaN means no height
// was chosen. With 600 pixels and 3 rows the share is 200: a band of 150 still gives 200 and no
// overflow, while 250 gives 250 and 3 * 250 - 600 = 150 to scroll. No rows return early, before
// the division.
EditorRowLayout automation_row_layout(float avail, std::size_t rows, float band_height) noexcept {
    if (rows == 0)
        return {};
    const float n = static_cast<float>(rows);
    const float share = avail / n;
    const float h = std::isnan(band_height) ? share : std::max(share, band_height);
    return { h, std::max(0.0f, h * n - avail) };
}

// Keeps the order of the selection and drops ids that `project` doesn't hold. The row loop relies
// on this when it dereferences the looked-up track without a test.
std::vector<std::uint64_t> automation_editor_rows(const Document& document, const Project& project) {
    std::vector<std::uint64_t> rows;
    for (const std::uint64_t id : document.selected_tracks)
        if (project.track(id) != nullptr)
            rows.push_back(id);
    return rows;
}

// Sets the zoom so that the last clip end of the rows fits, and scrolls to the start. With an end
// at 480000 samples and a width of 1000, 480000 / (1000 - 200) = 600 samples per pixel.
void fit_automation_editor(AutomationEditorView& editor, const Project& project, std::span<const std::uint64_t> rows,
                           float width) noexcept {
    const auto latest_end = [](const Track& track, std::uint64_t end) {
        for (const Clip& clip : track.clips)
            end = std::max(end, clip.start + clip.length);
        return end;
    };
    std::uint64_t end = 0;
    for (const std::uint64_t id : rows)
        if (const Track* track = project.track(id))
            end = latest_end(*track, end);
    // Rows without clips give no length to fit, so all the project's tracks are measured instead.
    // If those are empty too, the length counts as 1 and the zoom limits decide.
    if (end == 0)
        for (const Shared<Track>& track : project.tracks)
            end = latest_end(track.get(), end);
    editor.samples_per_pixel = clamp_zoom(static_cast<double>(std::max<std::uint64_t>(end, 1)) /
                                          static_cast<double>(std::max(width - 200.0f, 100.0f)));
    editor.scroll = 0.0;
}

// Keeps the time under `x_offset`, counted in pixels from the curves' left edge, where it is. At
// 100 samples per pixel, scroll 10000 and offset 50, that time is 15000; factor 2 gives 200 and
// scroll 10000 + 50 * (100 - 200) = 5000, which puts 15000 at pixel 50 again. Near the start the
// scroll stops at 0 and the time shifts.
void zoom_automation_editor(AutomationEditorView& editor, double factor, float x_offset) noexcept {
    const double z = editor.samples_per_pixel;
    const double z2 = clamp_zoom(z * factor);
    // Uses the clamped `z2` and not `factor`, so at a zoom limit, where nothing changes, the
    // scroll stays put as well.
    editor.scroll = std::max(0.0, editor.scroll + static_cast<double>(x_offset) * (z - z2));
    editor.samples_per_pixel = z2;
}

// `x0` and `x1` are pixels from the curves' left edge, left one first. At 100 samples per pixel
// and scroll 5000, pixels 20 to 220 are samples 7000 to 27000; over a width of 1000 that gives 20
// samples per pixel and scroll 7000. Both times are read with the old zoom before it is replaced.
// A span of no length gives 0, which the clamp raises to the lower limit.
void zoom_automation_editor_to_span(AutomationEditorView& editor, float x0, float x1, float width) noexcept {
    const double z = editor.samples_per_pixel;
    const auto time_at = [&](float x) {
        return std::floor(std::max(0.0, static_cast<double>(x) * z + editor.scroll));
    };
    const double t0 = time_at(x0);
    const double t1 = time_at(x1);
    editor.samples_per_pixel = clamp_zoom((t1 - t0) / static_cast<double>(std::max(width, 1.0f)));
    editor.scroll = t0;
}

void automation_editor_ui(TimelineView& view, editors::Ui& ui, Document& document, const Project& project,
                          const TimelineSettings& settings, Rect area) {
    // 1. Rows.
    const std::vector<std::uint64_t> rows = automation_editor_rows(document, project);

    // 2. Tool bar.
    AutomationEditorView* editor = view.automation_editor ? &*view.automation_editor : nullptr;
    const Rect strip{ area.min, { area.max.x, std::min(area.max.y, area.min.y + k_toolbar_height) } };
    const BarAction action = editor_toolbar(ui, view, editor, strip);

    // 3. Fit, zoom out.
    const float width = area.width();
    if (editor != nullptr) {
        // The exchange stands first so that it runs on every pass: behind the button's test, a
        // click on Fit would skip it and leave the request to fit again on the next frame.
        if (std::exchange(editor->fit_request, false) || action == BarAction::Fit)
            fit_automation_editor(*editor, project, rows, width);
        else if (action == BarAction::ZoomOut)
            zoom_automation_editor(*editor, 2.0, std::max(width - k_automation_column_width, 100.0f) * 0.5f);
    }

    // 4. Area.
    const Rect rest{ { area.min.x, strip.max.y }, area.max };
    const editors::Visuals& visuals = ui.style().visuals;
    // Tested after the tool bar, which stays usable without rows, and before the editor's state,
    // so the message appears even when there is none.
    if (rows.empty()) {
        ui.painter().text(rest.center(), editors::center_center, editors::tr(k_automation_no_rows_text),
                          k_message_font, visuals.weak_text);
        return;
    }
    if (editor == nullptr)
        return;
    AutomationEditorView& e = *editor;

    // 5. Layout.
    RowFrame f;
    f.left = rest.min.x;
    f.curves = rest.min.x + k_automation_column_width;
    f.right = rest.max.x;
    const Rect ruler{ { f.curves, rest.min.y }, { f.right, rest.min.y + k_ruler } };
    f.rows = Rect{ { rest.min.x, rest.min.y + k_ruler }, rest.max };
    const float avail = f.rows.height();
    // A first layout from the stored height: the wheel needs to know the current row height and
    // whether there is anything to scroll.
    EditorRowLayout layout = automation_row_layout(avail, rows.size(), e.band_height);

    // 6. Wheel and zoom.
    const editors::FrameInput& input = ui.input();
    if (input.pointer && rest.contains(*input.pointer)) {
        const WheelInput wheel = wheel_input_of(input);
        const float x_offset = input.pointer->x - f.curves;
        if (wheel.zoom != 1.0 && std::abs(wheel.zoom - 1.0) > 0.001) {
            // The factor is inverted because the editor counts samples per pixel: a wheel zoom of
            // 2 halves them and shows the curves twice as wide.
            zoom_automation_editor(e, 1.0 / wheel.zoom, x_offset);
        } else if (wheel.alt) {
            if (wheel.dx != 0.0f || wheel.dy != 0.0f)
                e.band_height =
                    std::clamp((wheel.dx + wheel.dy) * 0.5f + layout.height, k_least_band_height, k_most_band_height);
        } else if (layout.overflow > 0.0f) {
            // When the rows overflow, the vertical wheel moves through them and only the
            // horizontal one moves in time. When they all fit, both move in time.
            e.scroll_y -= wheel.dy;
            e.scroll -= static_cast<double>(wheel.dx) * e.samples_per_pixel;
        } else {
            e.scroll -= static_cast<double>(wheel.dx + wheel.dy) * e.samples_per_pixel;
        }
        if (wheel.dx != 0.0f || wheel.dy != 0.0f || wheel.zoom != 1.0)
            ui.consume_scroll();
        e.scroll = std::max(0.0, e.scroll);
        // Laid out again because Alt and the wheel may just have changed the row height.
        layout = automation_row_layout(avail, rows.size(), e.band_height);
    }
    // Done on every frame and not only after the wheel: a taller window or fewer rows also shrink
    // the overflow and would leave the old position beyond the end.
    e.scroll_y = std::clamp(e.scroll_y, 0.0f, layout.overflow);
    // Copied after the tool bar's and the wheel's changes, so the ruler, the grid and the curves
    // of this frame share the same values.
    f.z = e.samples_per_pixel;
    f.scroll = e.scroll;

    const TransportView transport = document.engine != nullptr ? document.engine->transport() : document.transport;
    const std::uint64_t playhead = playhead_at_project_rate(transport, project.sample_rate);
    {
        // 7. Ruler, with the editor's zoom in the view until the rows are done.
        const ZoomSwap swap(view, f.z);
        editors::Painter painter = ui.painter().with_clip_rect(ruler);
        timeline::paint_ruler(painter, ruler, project, { f.scroll, f.z, f.curves }, visuals);
        const editors::Response r =
            ui.interact(ruler, ui.make_id(std::string(k_editor_id) + "-ruler"), editors::Sense::ClickAndDrag);
        // The press seeks, and then each move while held.
        const bool moved = r.dragged && (input.pointer_delta.x != 0.0f || input.pointer_delta.y != 0.0f);
        // Pixels become samples by zoom and scroll: 30 pixels at 100 samples per pixel and scroll
        // 5000 seek to 8000. A drag left of the curves can go below zero, which must be cut to 0
        // before the cast to an unsigned number.
        if ((r.drag_started || moved) && input.pointer && document.engine != nullptr)
            document.engine->seek(static_cast<std::uint64_t>(
                std::max(0.0, static_cast<double>(input.pointer->x - f.curves) * f.z + f.scroll)));

        // 8. Snapping.
        if (!e.snap)
            e.snap = settings.snap || settings.edit_mode == EditMode::Grid;
        TimelineSettings snapping = settings;
        snapping.snap = *e.snap;
        // Since Grid mode counts as snapping, switching snap off must leave that mode too. This
        // changes only the copy, so the timeline keeps its edit mode.
        if (!*e.snap && snapping.edit_mode == EditMode::Grid)
            snapping.edit_mode = EditMode::Slip;
        SnapContext snap(snapping, project, playhead, {}, f.z);

        // 9. Rows.
        const InEditor in_editor(view);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const float y = f.rows.min.y + static_cast<float>(i) * layout.height - e.scroll_y;
            // Rows wholly above or below the area are neither painted nor given input, so their
            // cost doesn't grow with the selection.
            if (y > f.rows.max.y || y + layout.height < f.rows.min.y)
                continue;
            const Track* track = project.track(rows[i]);
            const Rect row{ { f.left, y + 1.0f }, { f.right, y + layout.height - 1.0f } };
            editor_row(view, ui, document, project, *track, row, layout.height, f, snap, e);
        }
        // 10. The swap and the mark end here.
    }

    editors::Painter painter = ui.painter();
    // 11. Scroll indicator.
    if (layout.overflow > 0.0f) {
        const float total = avail + layout.overflow;
        const float top = f.rows.min.y + e.scroll_y * avail / total;
        painter.rect_filled({ { f.right - 5.0f, top }, { f.right - 1.0f, top + avail * avail / total } }, 2.0f,
                            timeline::scaled(visuals.weak_text, 0.6f));
    }

    // 12. Zoom tool.
    const Rect curve_area{ { f.curves, f.rows.min.y }, { f.right, f.rows.max.y } };
    // The canvas reports positions on the screen, while the zoom functions count from the curves'
    // left edge, hence the subtraction of `f.curves`. Zooming in halves the samples per pixel
    // around the click, zooming out doubles them.
    if (view.automation_tool == k_tool_zoom) {
        const ZoomAction zoom = zoom_tool_canvas(ui, curve_area, k_editor_id, painter, e.zoom_drag);
        if (const auto* span = std::get_if<zoom_action::Span>(&zoom))
            zoom_automation_editor_to_span(e, span->x0 - f.curves, span->x1 - f.curves, f.right - f.curves);
        else if (const auto* in = std::get_if<zoom_action::In>(&zoom))
            zoom_automation_editor(e, 0.5, in->x - f.curves);
        else if (const auto* out = std::get_if<zoom_action::Out>(&zoom))
            zoom_automation_editor(e, 2.0, out->x - f.curves);
    }

    // 13. Help line.
    hint_banner(ui, painter, curve_area, editors::tr(automation_tool_help(view.automation_tool)));

    // 14. Playhead.
    const float x = f.curves + static_cast<float>((static_cast<double>(playhead) - e.scroll) / e.samples_per_pixel);
    if (x >= f.curves && x <= f.right)
        painter.line_segment({ x, f.rows.min.y }, { x, f.rows.max.y }, { 1.5f, Rgba::rgb(255, 78, 66) });
}

} // namespace orvella::ui
