// One frame of the lane under the note grid: the splitter, the background,
// the header with its chooser, and the bars or the controller curve with
// their pointer input. A drag starts once the pointer has moved past the
// toolkit's drag threshold, so that a click stays a click.
#include "orvella/ui/piano_roll/lanes.hpp"

#include "orvella/core/numeric.hpp"
#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/fonts.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/editors/toolkit/ui.hpp"
#include "orvella/editors/toolkit/visuals.hpp"
#include "orvella/ui/piano_roll/canvas.hpp"
#include "orvella/ui/piano_roll/music.hpp"
#include "timeline/toolbar/toolbar_widgets.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

namespace {

using editors::Rect;
using editors::Rgba;
using editors::tr;
using editors::Vec2;

constexpr editors::FontId k_chooser_font{ editors::proportional_family, 10.5f };
constexpr editors::FontId k_scale_font{ editors::proportional_family, 9.0f };
constexpr editors::FontId k_readout_font{ editors::proportional_family, 10.0f };
constexpr editors::FontId k_button_font{ editors::proportional_family, 10.0f };
constexpr editors::FontId k_hint_font{ editors::proportional_family, 11.0f };
// The named corner of the text sits on the given point, so a label of any width grows leftwards
// from the header's right margin.
constexpr editors::Anchor k_right_top{ editors::Align::Max, editors::Align::Min };
constexpr editors::Anchor k_right_bottom{ editors::Align::Max, editors::Align::Max };

Rgba deepest_shade(const editors::Ui& ui) noexcept {
    return ui.dark_mode() ? Rgba::rgb(14, 15, 18) : Rgba::rgb(110, 116, 125);
}

/** Where the press of the running drag was, else the pointer. */
std::optional<Vec2> press_point(const editors::Ui& ui) {
    const ImGuiIO& io = ImGui::GetIO();
    // Index 0 is the left button. When a drag is recognised the pointer has already moved off the
    // spot that was pressed, so a gesture begun at the current pointer could grab a neighbouring
    // note or point.
    if (ImGui::IsMousePosValid(&io.MouseClickedPos[0]))
        return Vec2{ io.MouseClickedPos[0].x, io.MouseClickedPos[0].y };
    return ui.input().pointer;
}

/** A flat button in a rectangle of its own; true when clicked. */
bool rect_button(editors::Ui& ui, Rect rect, std::string_view id, std::string_view label, editors::FontId font,
                 std::string_view hover) {
    editors::Response r = ui.interact(rect, ui.make_id(id), editors::Sense::Click);
    const editors::Palette palette = editors::ui_palette(ui);
    editors::Painter painter = ui.painter();
    painter.rect_filled(rect, 4.0f, r.hovered ? palette.widget_hover_fill : palette.widget_fill);
    // The clip holds a label longer than the button inside it; unlike the chooser's label, it is
    // not shortened to fit.
    painter.with_clip_rect(rect).text(rect.center(), editors::center_center, label, font, palette.text);
    editors::attach_tooltip(r, hover);
    return r.clicked;
}

// Runs before the header and the lane contents, because everything drawn later lies on top of
// these fills.
void lane_background(editors::Ui& ui, Rect header, const LaneFrame& frame) {
    const editors::Palette palette = editors::ui_palette(ui);
    editors::Painter painter = ui.painter();
    painter.rect_filled(header, 0.0f, palette.surface);
    painter.rect_filled(frame.lane, 0.0f, editors::move_toward(palette.well, palette.surface, 0.4));
    // The guides go through the same `y_of` mapping as the values, here with a maximum of 1, so
    // they mark a quarter, half and three quarters of the range. The middle one is twice as
    // strong.
    for (const double f : { 0.25, 0.5, 0.75 }) {
        const float y = frame.y_of(f, 1.0);
        painter.line_segment({ frame.lane.min.x, y }, { frame.lane.max.x, y },
                             { 1.0f, editors::at_opacity(palette.text, f == 0.5 ? 0.08f : 0.04f) });
    }
}

// The grip is a strip just above the lane, outside its rectangle, so it does not compete with the
// lane for the pointer. A drag only stores a new height: `lane` was passed by value and keeps its
// size for the rest of this frame.
void splitter(PianoRollView& view, editors::Ui& ui, Rect lane, float editor_height) {
    const Rect gap{ { lane.min.x, lane.min.y - k_lane_splitter_height }, { lane.max.x, lane.min.y } };
    const editors::Response r = ui.interact(gap, ui.make_id("piano-roll-lane-splitter"), editors::Sense::Drag);
    // A quick drag can leave the thin strip for a moment; testing `dragged` as well keeps the
    // cursor and the accent line steady until the button is released.
    const bool live = r.hovered || r.dragged;
    if (live)
        ui.set_cursor(editors::CursorIcon::ResizeVertical);
    // The drag arrives as the movement of each frame, so the stored height is advanced step by
    // step. A held but resting pointer leaves it untouched.
    if (r.dragged && r.drag_delta.y != 0.0f)
        view.canvas.lane_height = dragged_lane_height(view.canvas.lane_height, r.drag_delta.y, editor_height);
    const float y = gap.center().y;
    ui.painter().line_segment({ gap.min.x, y }, { gap.max.x, y },
                              live ? editors::Stroke{ 2.0f, editors::ui_palette(ui).accent }
                                   : editors::Stroke{ 1.0f, deepest_shade(ui) });
}

void readout(editors::Ui& ui, Vec2 p, const std::string& text) {
    // Anchored by its lower left corner, up and to the right of the pointer, so that the cursor
    // does not cover the number.
    ui.painter().text({ p.x + 8.0f, p.y - 8.0f }, editors::left_bottom, text, k_readout_font,
                      editors::ui_palette(ui).text);
}

void accent_segment(editors::Ui& ui, const LaneFrame& frame, Vec2 a, Vec2 b) {
    // The clip is needed because the pointer may leave the lane during a drag, and the line would
    // then run across the note grid.
    ui.painter().with_clip_rect(frame.lane).line_segment(a, b, { 1.5f, editors::ui_palette(ui).accent });
}

// `owners` runs parallel to `notes`: entry i is the index in `context.clips` of the clip that
// holds note i. Each note in sight becomes a faint line over its length, a bar at its start and a
// round handle at its value.
void paint_velocity_notes(const PianoRollView& view, editors::Ui& ui, const NoteEditContext& context,
                          const LaneFrame& frame, std::span<const Note> notes, std::span<const std::size_t> owners) {
    const LaneKind kind = view.canvas.lane_kind;
    // The value that reaches the top of the lane: chance is held in percent, velocity in MIDI
    // steps.
    const double m = kind == LaneKind::Probability ? 100.0 : 127.0;
    const std::uint64_t left = frame.time_at(frame.lane.min.x);
    const std::uint64_t right = frame.time_at(frame.lane.max.x);
    const bool several = context.clips.size() >= 2;
    // A note without an owner entry gets `clips.size()`, one past the last clip. The colour choice
    // below recognises that value and falls back to `active_color` instead of indexing the clips.
    const auto owner = [&](std::size_t i) { return i < owners.size() ? owners[i] : context.clips.size(); };
    const auto in_active = [&](std::size_t i) { return !several || owner(i) == context.active; };
    // The selection is a list of indexes. Spreading it into flags once spares a search for each
    // comparison of the sort, and indexes past the end of `notes` are dropped here.
    std::vector<bool> marked(notes.size(), false);
    for (const std::size_t i : view.selection)
        if (i < marked.size())
            marked[i] = true;
    const auto selected = [&](std::size_t i) { return static_cast<bool>(marked[i]); };
    std::vector<std::size_t> order;
    // A note is kept if any part of its length touches the view, not just its start. With the view
    // from 960 to 3840, a note at 480 of length 480 ends at 960 and still counts. The saturating
    // sum keeps a very long note from wrapping round to a small end time and vanishing.
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (notes[i].start <= right && saturating_add(notes[i].start, notes[i].length) >= left)
            order.push_back(i);
    // False sorts before true, so the painting order is: unselected notes of other clips,
    // unselected notes of the active clip, selected notes of other clips, selected notes of the
    // active clip. What comes last lies on top where bars overlap; the stable sort keeps the note
    // order among equals.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::pair{ selected(a), in_active(a) } < std::pair{ selected(b), in_active(b) };
    });
    const editors::Palette palette = editors::ui_palette(ui);
    editors::Painter painter = ui.painter().with_clip_rect(frame.lane);
    for (const std::size_t i : order) {
        const Note& n = notes[i];
        const bool sel = selected(i);
        const Rgba base = owner(i) < context.clips.size() ? context.clips[owner(i)].color : context.active_color;
        // In the probability lane a fixed velocity of 100 goes into the shade, so brightness does
        // not vary with a value this lane does not show.
        Rgba color = note_fill_color(base, kind == LaneKind::Probability ? 100 : n.velocity, sel);
        // The muted colour replaces the selection's brighter shade too; a selected muted note is
        // still told apart by its ring and its full-strength bar.
        if (n.muted)
            color = editors::at_opacity(palette.text_weak, 0.5f);
        // Fading applies only when several clips are open, and a selected note is exempt whichever
        // clip it belongs to.
        if (several && !in_active(i) && !sel)
            color = editors::at_opacity(color, 0.4f);
        const float x = frame.x_of(n.start);
        const float x_end = frame.x_of(saturating_add(n.start, n.length));
        const float y = frame.y_of(kind == LaneKind::Probability ? n.probability : n.velocity, m);
        painter.line_segment({ x, y }, { x_end, y }, { 2.0f, editors::at_opacity(color, 0.35f) });
        // The bar runs 6 pixels past the lower edge of the band, so a note whose value lies on
        // that edge still shows a stub.
        painter.rect_filled({ { x - 1.5f, y }, { x + 1.5f, frame.band.max.y + 6.0f } }, 2.0f,
                            editors::at_opacity(color, sel ? 1.0f : 0.8f));
        if (sel) {
            painter.circle_filled({ x, y }, 4.0f, color);
            painter.circle_stroke({ x, y }, 4.5f, { 1.0f, editors::white });
        } else {
            painter.circle_filled({ x, y }, view.canvas.hovered_note == i ? 4.0f : 3.0f, color);
        }
    }
}

// Velocity and probability are identified by their kind alone; for the other two the number is
// part of the choice.
bool has_lane_number(LaneKind kind) noexcept { return kind == LaneKind::Controller || kind == LaneKind::NoteExpression; }

/** The width of a menu whose rows hold `labels`. */
float menu_width(editors::Ui& ui, std::span<const std::string_view> labels) {
    // Must be the font and padding that `lane_menu_row` uses, or the widest label would not fit
    // its row. All rows share this width, so their fills line up.
    const editors::FontId font = ui.style().font(editors::TextStyle::Button);
    float widest = 0.0f;
    for (const std::string_view l : labels)
        widest = std::max(widest, ui.fonts().text_size(l, font).x);
    return widest + 2.0f * ui.style().spacing.button_padding.x;
}

/** One row of a lane menu, its label on the left, filled while chosen;
    true when clicked. */
bool lane_menu_row(editors::Ui& ui, std::string_view label, bool chosen, float width) {
    const editors::ToolkitStyle& style = ui.style();
    const editors::FontId font = style.font(editors::TextStyle::Button);
    const Vec2 pad = style.spacing.button_padding;
    // The row grows with its text but never drops below the style's smallest clickable height.
    const float height = std::max(ui.fonts().text_size(label, font).y + 2.0f * pad.y, style.spacing.interact_size.y);
    const editors::Response r = ui.allocate({ width, height }, editors::Sense::Click);
    const editors::Visuals& v = style.visuals;
    editors::Painter painter = ui.painter();
    // The chosen fill wins over the hover fill, and the ink colour below follows the same
    // precedence.
    if (chosen)
        painter.rect(r.rect, v.hovered.rounding, v.selection_fill, {});
    else if (r.hovered)
        painter.rect(r.rect, v.hovered.rounding, v.hovered.weak_bg_fill, {});
    const Rgba ink = chosen ? v.selection_stroke.color : (r.hovered ? v.hovered.fg_stroke.color : v.inactive.fg_stroke.color);
    painter.text({ r.rect.min.x + pad.x, r.rect.center().y }, { editors::Align::Min, editors::Align::Center }, label,
                 font, ink);
    return r.clicked;
}

// The chooser is as narrow as the keys beside it: a name too long for it
// drops its controller number, which the menu shows, and only a name too
// long even then ends in an ellipsis; the text is never cut at its edges.
std::string lane_chooser_label(const editors::Ui& ui, const std::string& name, float width) {
    const std::string arrow = " \u23F7";
    if (ui.fonts().text_size(name + arrow, k_chooser_font).x <= width)
        return name + arrow;
    // A view into `name`, which outlives it; the text is copied only when the final label is
    // built.
    std::string_view shorter = name;
    // The last " (" is sought, and only if the name ends in ")", so just the closing bracket group
    // goes: "Tone (A) (74)" becomes "Tone (A)", while "Tone (A) low" stays whole.
    if (const std::size_t open = shorter.rfind(" ("); open != std::string_view::npos && shorter.ends_with(')'))
        shorter = shorter.substr(0, open);
    // The arrow's width is set aside first, so that the ellipsis falls on the name and the arrow
    // stays. The floor of zero covers a header narrower than the arrow.
    const float arrow_width = ui.fonts().text_size(arrow, k_chooser_font).x;
    return editors::fit_text(ui.fonts(), shorter, std::max(0.0f, width - arrow_width), k_chooser_font) + arrow;
}

std::string pitch_percent(double v) {
    // The centre, 0.5, is no bend: 0.75 gives "+50%" and 0 gives "-100%". The sign is taken after
    // rounding, so 0.499 reads "+0%" and not "-0%".
    const long percent = std::lround((v - 0.5) * 200.0);
    return (percent < 0 ? "-" : "+") + std::to_string(std::labs(percent)) + "%";
}

} // namespace

// Writes the choice straight into the caller's `kind` and `number`. All labels are measured before
// the first row is laid out, since each row needs the common width.
void note_lane_menu(LaneKind& kind, std::uint16_t& number, editors::Ui& ui) {
    const std::vector<NoteLane> rows = note_lane_table();
    std::vector<std::string_view> labels;
    for (const NoteLane& row : rows)
        labels.emplace_back(row.name);
    const float width = menu_width(ui, labels);
    for (const NoteLane& row : rows) {
        // A row without a number matches by kind alone, whatever number happens to be stored.
        const bool chosen = row.kind == kind && (!has_lane_number(row.kind) || row.number == number);
        if (lane_menu_row(ui, row.name, chosen, width)) {
            kind = row.kind;
            number = row.number;
            // Closing does not leave the loop: the remaining rows are still laid out in this
            // frame.
            ImGui::CloseCurrentPopup();
        }
    }
}

void lane_header_ui(PianoRollView& view, editors::Ui& ui, const NoteEditContext& context, Rect header) {
    PianoRollCanvasState& c = view.canvas;
    const Rect chooser{ { header.min.x + 4.0f, header.min.y + 4.0f }, { header.max.x - 4.0f, header.min.y + 24.0f } };
    editors::Response r = ui.interact(chooser, ui.make_id("piano-roll-lane-chooser"), editors::Sense::Click);
    const editors::Palette palette = editors::ui_palette(ui);
    editors::Painter painter = ui.painter();
    painter.rect_filled(chooser, 4.0f, r.hovered ? palette.widget_hover_fill : palette.widget_fill);
    // The 8 pixels taken off the width leave a margin of 4 on either side of the centred label.
    painter.text(chooser.center(), editors::center_center,
                 lane_chooser_label(ui, note_lane_name(c.lane_kind, c.lane_number), chooser.width() - 8.0f),
                 k_chooser_font, palette.text);
    editors::attach_tooltip(r, tr("What the lane edits: velocity, chance of playing, a controller, or the selected "
                                  "note's own pitch, pressure or timbre (MPE)"));
    popup_below("##piano-roll-lane-menu", chooser, r.clicked, [&] { note_lane_menu(c.lane_kind, c.lane_number, ui); });

    std::string_view top = "127";
    std::string_view bottom = "0";
    // Velocity and probability are tested before the number, because a 128 still stored there must
    // not turn their scale into plus and minus. Lane 128 has its neutral value in the middle,
    // hence signs instead of numbers.
    if (c.lane_kind == LaneKind::Velocity) {
        bottom = "1";
    } else if (c.lane_kind == LaneKind::Probability) {
        top = "100%";
        bottom = "0%";
    } else if (c.lane_number == 128) {
        top = "+";
        bottom = "\u2212";
    }
    const float right = header.max.x - 5.0f;
    painter.text({ right, header.min.y + 30.0f }, k_right_top, top, k_scale_font, palette.text_weak);
    painter.text({ right, header.max.y - 6.0f }, k_right_bottom, bottom, k_scale_font, palette.text_weak);

    if (offers_own_channels(view, context)) {
        const Rect own{ { header.min.x + 4.0f, header.min.y + 46.0f }, { header.max.x - 4.0f, header.min.y + 66.0f } };
        if (rect_button(ui, own, "piano-roll-own-channels", tr("Own channels"), k_button_font,
                        tr("Give each note its own channel (2 to 16), so that its expression is its own (MPE)")))
            spread_editor_notes_over_mpe_channels(view, context);
    }
}

// Input comes before painting: a gesture is started, moved or ended first, then the notes are
// drawn, so the bars show this frame's movement and not the last one's. While a gesture holds a
// working copy, that copy is drawn in place of the context's notes.
void velocity_lane_ui(PianoRollView& view, editors::Ui& ui, const NoteEditContext& context, const LaneFrame& frame) {
    PianoRollCanvasState& c = view.canvas;
    const LaneKind kind = c.lane_kind;
    const editors::Response r = ui.interact(frame.lane, ui.make_id("piano-roll-lane"), editors::Sense::ClickAndDrag);
    const std::optional<Vec2> pointer = ui.input().pointer;
    const bool own_gesture = c.gesture && is_lane_gesture(c.gesture->kind);
    // A gesture already running is not started again on later drag frames. Shift is passed on only
    // here, so the start of the drag decides how it counts.
    if (r.dragged && !own_gesture && ImGui::IsMouseDragging(ImGuiMouseButton_Left))
        if (const std::optional<Vec2> p = press_point(ui))
            start_lane_gesture(view, context, frame, *p, ui.input().modifiers.shift);
    bool ended = false;
    // Tests the gesture afresh instead of `own_gesture`, since the lines above may just have
    // started one. The move from the press to the current pointer is thus applied in that same
    // frame.
    if (c.gesture && is_lane_gesture(c.gesture->kind)) {
        // Without a pointer position the gesture simply waits: it is neither moved nor ended while
        // the drag lasts.
        if (r.dragged && pointer) {
            update_lane_gesture(view, frame, *pointer);
            if (c.gesture->line_mode)
                accent_segment(ui, frame, c.gesture->press, *pointer);
            ui.request_repaint();
        }
        // `ended` remembers that this release closed a gesture, so the click test further down
        // does not also treat it as a click.
        if (!r.dragged) {
            end_lane_gesture(view);
            ended = true;
        }
    }

    // Notes and owners are read by the same index, so the working copy is used only if both lists
    // have the same length. The spans are taken after the gesture calls, which may replace the
    // vectors they look into.
    const bool working = c.gesture_result && c.gesture_result->notes.size() == c.gesture_result->clip_indexes.size();
    const std::span<const Note> notes = working ? std::span<const Note>(c.gesture_result->notes) : context.notes;
    const std::span<const std::size_t> owners =
        working ? std::span<const std::size_t>(c.gesture_result->clip_indexes) : context.clip_indexes;
    paint_velocity_notes(view, ui, context, frame, notes, owners);

    if (r.hovered && pointer) {
        const double t = frame.fraction_at(pointer->y);
        readout(ui, *pointer, kind == LaneKind::Probability ? std::to_string(std::lround(t * 100.0)) + "%"
                                                            : std::to_string(std::lround(t * 127.0)));
        // The hit test gets the notes just painted, so the cursor matches the bars on screen even
        // during a gesture.
        ui.set_cursor(hit_test_lane_value(view, notes, frame, *pointer) ? editors::CursorIcon::ResizeVertical
                                                                        : editors::CursorIcon::Crosshair);
    }
    // The pointer can be gone by the time the button is released; the place of the press then
    // stands in for it.
    if (r.clicked && !ended)
        if (const std::optional<Vec2> p = pointer ? pointer : press_point(ui))
            lane_value_click(view, context, frame, *p);
    if (r.secondary_clicked)
        ImGui::OpenPopup("##piano-roll-lane-values");
    // `OpenPopup` only marks the popup as open; `BeginPopup` has to run each frame with the same
    // id, and `EndPopup` may follow only when it returned true.
    if (ImGui::BeginPopup("##piano-roll-lane-values")) {
        lane_value_menu(view, context, ui);
        ImGui::EndPopup();
    }
}

void lane_value_menu(PianoRollView& view, const NoteEditContext& context, editors::Ui& ui) {
    std::vector<std::string_view> labels;
    for (const LaneShape shape : lane_shapes(view.canvas.lane_kind))
        labels.push_back(tr(lane_shape_label(shape)));
    const float width = menu_width(ui, labels);
    // No row is ever shown as chosen: the shapes are actions run once on the notes, not a state to
    // display.
    for (const LaneShape shape : lane_shapes(view.canvas.lane_kind))
        if (lane_menu_row(ui, tr(lane_shape_label(shape)), false, width)) {
            run_lane_shape(view, context, shape);
            ImGui::CloseCurrentPopup();
        }
}

// Resolves the target anew each frame and hands that one value to all the input helpers. Point
// times count from `target->origin`, so every conversion to the screen adds it and the left edge
// has it subtracted. During a stroke the curve comes from the preview, otherwise from the target's
// points.
void controller_lane_ui(PianoRollView& view, editors::Ui& ui, const NoteEditContext& context, const LaneFrame& frame) {
    PianoRollCanvasState& c = view.canvas;
    const editors::Palette palette = editors::ui_palette(ui);
    editors::Painter painter = ui.painter().with_clip_rect(frame.lane);
    const std::optional<ControllerTarget> target = controller_target(view, context);
    if (!target) {
        // The selection changed under a running stroke (Select all, say):
        // the stroke is dropped, the clip stays as it was.
        if (c.controller_preview) {
            c.controller_preview.reset();
            // Only a lane stroke is dropped; a gesture of another kind keeps running.
            if (c.gesture && c.gesture->kind == NoteGestureKind::LaneDraw)
                c.gesture.reset();
        }
        painter.text(frame.lane.center(), editors::center_center, tr("Select a note to shape its own expression"),
                     k_hint_font, palette.text_weak);
        // Leaves before `interact`, so a lane without a target takes no clicks or drags.
        return;
    }
    const Rgba color = context.clips[target->part].color;
    if (target->span)
        painter.rect_filled({ { frame.x_of(target->origin + target->span->first), frame.lane.min.y },
                              { frame.x_of(target->origin + target->span->second), frame.lane.max.y } },
                            0.0f, editors::at_opacity(color, 0.12f));
    // Marks the value 0.5, the same level that `pitch_percent` reads as zero.
    if (c.lane_number == 128) {
        const float y = frame.y_of(0.5, 1.0);
        painter.line_segment({ frame.lane.min.x, y }, { frame.lane.max.x, y },
                             { 1.0f, editors::at_opacity(palette.text_weak, 0.4f) });
    }

    // The velocity lane uses the same id. That works because `note_lanes` runs just one of the two
    // in a frame.
    const editors::Response r = ui.interact(frame.lane, ui.make_id("piano-roll-lane"), editors::Sense::ClickAndDrag);
    const std::optional<Vec2> pointer = ui.input().pointer;
    const bool own_gesture = c.gesture && c.gesture->kind == NoteGestureKind::LaneDraw;
    if (r.dragged && !own_gesture && ImGui::IsMouseDragging(ImGuiMouseButton_Left))
        if (const std::optional<Vec2> p = press_point(ui))
            start_controller_drag(view, *target, frame, *p, ui.input().modifiers.shift);
    bool ended = false;
    // As in the velocity lane, a stroke started just above is already moved in this frame, and its
    // release is kept from adding a point as a click.
    if (c.gesture && c.gesture->kind == NoteGestureKind::LaneDraw) {
        if (r.dragged && pointer) {
            update_controller_drag(view, context, *target, frame, *pointer);
            if (c.gesture->line_mode)
                accent_segment(ui, frame, c.gesture->press, *pointer);
            ui.request_repaint();
        }
        if (!r.dragged) {
            end_controller_drag(view, *target);
            ended = true;
        }
    }

    // The step curve of the points in sight, with the one before them.
    const std::span<const ControlPoint> points =
        c.controller_preview ? std::span<const ControlPoint>(c.controller_preview->points) : target->points;
    std::vector<Vec2> curve;
    std::vector<Vec2> dots;
    std::optional<Vec2> held;
    // The points are sorted by time: start at the stream's last point
    // before the lane's left edge.
    const std::uint64_t left = saturating_sub(frame.time_at(frame.lane.min.x - 4.0f), target->origin);
    auto first = std::lower_bound(points.begin(), points.end(), left,
                                  [](const ControlPoint& q, std::uint64_t t) { return q.time < t; });
    // The list mixes controllers and channels, so the point just before the edge may belong to
    // another stream. If none of this stream lies earlier, the walk stops at the beginning and the
    // loop below skips the strangers.
    while (first != points.begin()) {
        --first;
        if (first->controller == target->number && first->channel == target->channel)
            break;
    }
    for (const ControlPoint& q : std::span<const ControlPoint>(first, points.end())) {
        if (q.controller != target->number || q.channel != target->channel)
            continue;
        const Vec2 at{ frame.x_of(saturating_add(target->origin, q.time)), frame.y_of(q.value, 1.0) };
        // Each value holds until the next point. With points at (100, 40), (150, 20) and (200, 30)
        // the path runs (100, 40), (150, 40), (150, 20), (200, 20); the step from the last point
        // is added after the loop.
        if (held) {
            if (at.x >= frame.lane.min.x) {
                curve.push_back(*held);
                curve.push_back({ at.x, held->y });
            } else {
                curve.clear();
            }
        }
        // Comes after the step has been added, so the line towards a point beyond the right edge
        // is still drawn, but that point gets no dot and does not become `held`.
        if (at.x > frame.lane.max.x)
            break;
        if (at.x >= frame.lane.min.x - 3.0f)
            dots.push_back(at);
        held = at;
    }
    // The last value in sight stands until the right edge. `held` is empty when the stream has no
    // points, and then no line is drawn.
    if (held && held->x <= frame.lane.max.x) {
        curve.push_back(*held);
        curve.push_back({ frame.lane.max.x, held->y });
    }
    if (curve.size() >= 2)
        painter.path(curve, false, editors::transparent, { 2.0f, color });
    for (const Vec2 d : dots)
        painter.circle_filled(d, 3.0f, color);

    if (r.hovered && pointer) {
        // The same height reads differently by lane: a fraction of 0.75 shows as "+50%" in lane
        // 128 and as 95 elsewhere.
        const double v = frame.fraction_at(pointer->y);
        readout(ui, *pointer, c.lane_number == 128 ? pitch_percent(v) : std::to_string(std::lround(v * 127.0)));
    }
    // A double click tries to delete first; if no point was removed, it adds one just as a single
    // click does.
    if (r.clicked && !ended)
        if (const std::optional<Vec2> p = pointer ? pointer : press_point(ui))
            if (!(r.double_clicked && !target->points.empty() && delete_controller_point(view, *target, frame, *p)))
                add_controller_point(view, context, *target, frame, *p);
}

// The header takes the keyboard's width, so that the lane begins where the keys end; in a very
// narrow window it is cut to the lane and leaves the frame no width. The kind is read only after
// the header has run, because its menu can change it.
void note_lanes(PianoRollView& view, editors::Ui& ui, const NoteEditContext& context, Rect lane, float editor_height) {
    const Rect header{ lane.min, { std::min(lane.min.x + k_keyboard_width, lane.max.x), lane.max.y } };
    const LaneFrame frame = lane_frame(view, { { header.max.x, lane.min.y }, lane.max });
    splitter(view, ui, lane, editor_height);
    lane_background(ui, header, frame);
    lane_header_ui(view, ui, context, header);
    if (view.canvas.lane_kind == LaneKind::Velocity || view.canvas.lane_kind == LaneKind::Probability)
        velocity_lane_ui(view, ui, context, frame);
    else
        controller_lane_ui(view, ui, context, frame);
}

} // namespace orvella::ui
