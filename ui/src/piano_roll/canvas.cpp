// One frame of the note editor's canvas: the open clips brought in line
// with the given ids, the context built, the view updated from the frame's
// input, everything painted back to front, then the ruler's seek, the zoom
// tool, the playhead and the keys.
#include "orvella/ui/piano_roll/canvas.hpp"

#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/ui/piano_roll/lanes.hpp"
#include "orvella/ui/piano_roll/preview.hpp"
#include "piano_roll/canvas_paint.hpp"
#include "piano_roll/chord_strip.hpp"
#include "piano_roll/keyboard.hpp"
#include "piano_roll/note_painter.hpp"
#include "piano_roll/note_menu.hpp"
#include "piano_roll/notes_area.hpp"
#include "piano_roll/tool_bar.hpp"
#include "piano_roll/tool_row.hpp"
#include "piano_roll/tracks_list.hpp"
#include "piano_roll/transform_window.hpp"
#include "timeline/editors/zoom_tool.hpp"
#include "timeline/toolbar/editor_frame.hpp"
#include "timeline/navigation.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <variant>

namespace orvella::ui {

namespace {

using editors::InputEvent;
using editors::Rect;
using editors::Vec2;

bool owners_open(const std::vector<Note>& notes, const std::vector<std::size_t>& owners,
                 const NoteEditContext& context) {
    return notes.size() == owners.size() &&
           std::all_of(owners.begin(), owners.end(), [&](std::size_t i) { return i < context.clips.size(); });
}

/** The notes drawn this frame: a transform preview's result while one is
    open, else those a gesture would leave while it runs (when every owner
    names an open clip), else the clips' own. */
piano_roll::DrawnNotes drawn_notes(const PianoRollView& view, const NoteEditContext& context,
                                   const std::optional<TransformResult>& previewed) {
    if (previewed && owners_open(previewed->notes, previewed->clip_indexes, context))
        return { previewed->notes, previewed->clip_indexes };
    if (const auto& result = view.canvas.gesture_result;
        result && owners_open(result->notes, result->clip_indexes, context))
        return { result->notes, result->clip_indexes };
    return { context.notes, context.clip_indexes };
}

void empty_editor_text(editors::Ui& ui, Rect area) {
    const editors::Palette palette = editors::ui_palette(ui);
    const editors::FontId font = ui.style().font(editors::TextStyle::Body);
    const std::string text(editors::tr(k_empty_editor_text));
    const auto cut = text.find('\n');
    const Vec2 c = area.center();
    editors::Painter painter = ui.painter();
    if (cut == std::string::npos) {
        painter.text(c, editors::center_center, text, font, palette.text_weak);
        return;
    }
    const float half = font.size * 0.7f;
    painter.text({ c.x, c.y - half }, editors::center_center, std::string_view(text).substr(0, cut), font,
                 palette.text_weak);
    painter.text({ c.x, c.y + half }, editors::center_center, std::string_view(text).substr(cut + 1), font,
                 palette.text_weak);
}

bool pointer_over(const editors::Ui& ui, Rect area) {
    const auto& pointer = ui.input().pointer;
    return pointer && area.contains(*pointer) &&
           ImGui::IsWindowHovered(ImGuiHoveredFlags_RootAndChildWindows | ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
}

/** The playhead in project samples, as the engine has it while there is one. */
TransportView transport_of(const Document& document) {
    return document.engine != nullptr ? document.engine->transport() : document.transport;
}

/** Moves the playhead: the engine seeks (converting to its rate and
    keeping the position), and the document's kept transport follows. */
void seek_playhead(Document& document, std::uint64_t project_frame, std::uint32_t project_rate) {
    TransportView& kept = document.transport;
    kept.position = kept.stream_rate == 0 ? project_frame : engine::convert_frames(project_frame, kept.stream_rate, project_rate);
    if (document.engine != nullptr)
        document.engine->seek(project_frame);
}

void ruler_seek(PianoRollView& view, editors::Ui& ui, const CanvasLayout& layout, const CanvasMapping& map,
                const Project& project) {
    editors::Response r = ui.interact(layout.ruler, ui.make_id("piano-roll-ruler"), editors::Sense::ClickAndDrag);
    editors::attach_tooltip(r, editors::tr("Click or drag to move the playhead"));
    const auto& pointer = ui.input().pointer;
    const bool moved = r.dragged && (r.drag_delta.x != 0.0f || r.drag_delta.y != 0.0f);
    if (!pointer || !(r.clicked || r.drag_started || moved))
        return;
    auto t = static_cast<std::uint64_t>(std::llround(map.sample_at(pointer->x)));
    if (view.snap && !ui.input().modifiers.ctrl)
        t = project.tempo.snap(t, grid_snap(view.grid_division), project.sample_rate);
    seek_playhead(*view.document, t, project.sample_rate);
}

void zoom_tool(PianoRollView& view, editors::Ui& ui, Rect grid, editors::Painter& painter) {
    PianoRollCanvasState& c = view.canvas;
    const ZoomAction action = zoom_tool_canvas(ui, grid, "piano-roll-zoom", painter, c.zoom_drag);
    if (const auto* in = std::get_if<zoom_action::In>(&action)) {
        zoom_about(c, 0.5, in->x);
    } else if (const auto* out = std::get_if<zoom_action::Out>(&action)) {
        zoom_about(c, 2.0, out->x);
    } else if (const auto* span = std::get_if<zoom_action::Span>(&action)) {
        const CanvasMapping map = canvas_mapping(view);
        const double a = map.sample_at(span->x0);
        const double b = map.sample_at(span->x1);
        c.samples_per_pixel = std::clamp((b - a) / std::max(static_cast<double>(grid.width()), 1.0),
                                         k_note_min_samples_per_pixel, k_note_max_samples_per_pixel);
        c.scroll_x = a;
    }
}

/** The digit keys choose the first five tools in the docked editor; every
    digit press read here is taken from the frame. */
void canvas_keys(PianoRollView& view, editors::Ui& ui) {
    if (!view.focused || ui.widget_holds_keyboard() || view.canvas.full_window)
        return;
    static constexpr std::array<editors::Key, 5> digits{ editors::Key::Num1, editors::Key::Num2, editors::Key::Num3,
                                                         editors::Key::Num4, editors::Key::Num5 };
    std::optional<std::size_t> chosen;
    std::erase_if(ui.input_events(), [&](const InputEvent& e) {
        if (e.kind != InputEvent::Kind::Key || !e.pressed || e.modifiers.ctrl || e.modifiers.command)
            return false;
        const auto it = std::find(digits.begin(), digits.end(), e.key);
        if (it == digits.end())
            return false;
        const auto index = static_cast<std::size_t>(it - digits.begin());
        chosen = std::min(chosen.value_or(index), index);
        return true;
    });
    if (chosen)
        view.canvas.tool = static_cast<NoteTool>(*chosen);
}

/** Up and Down move the selected notes a key (a scale degree while notes
    keep to the scale), with Shift an octave; each of the four counts once
    a frame however often it was pressed, and every press read is taken. */
void transpose_keys(PianoRollView& view, editors::Ui& ui) {
    if (!view.focused || view.selection.empty() || ui.widget_holds_keyboard())
        return;
    bool up = false, down = false, octave_up = false, octave_down = false;
    std::erase_if(ui.input_events(), [&](const InputEvent& e) {
        if (e.kind != InputEvent::Kind::Key || !e.pressed || (e.key != editors::Key::Up && e.key != editors::Key::Down))
            return false;
        const bool is_up = e.key == editors::Key::Up;
        (e.modifiers.shift ? (is_up ? octave_up : octave_down) : (is_up ? up : down)) = true;
        return true;
    });
    transpose_notes(view, int{ up } - int{ down } + 12 * int{ octave_up } - 12 * int{ octave_down });
}

void take_focus(PianoRollView& view, const editors::Ui& ui, Rect area) {
    for (const InputEvent& e : ui.input().events)
        if (e.kind == InputEvent::Kind::Button && e.pressed && area.contains(e.pos))
            view.focused = true;
}

} // namespace

void piano_roll_canvas(PianoRollView& view, editors::Ui& ui, Rect area, std::span<const std::uint64_t> clip_ids) {
    // 1, 2. The parts, then the context they give.
    sync_open_clips(view, clip_ids);
    if (!view.document)
        return;
    std::optional<NoteEditContext> found = note_edit_context(view);
    if (!found) {
        empty_editor_text(ui, area);
        return;
    }
    const NoteEditContext& context = *found;
    if (!view.note_cache || view.note_cache->change_count != view.document->history.change_count)
        view.note_cache = NoteCache{ { context.notes, context.clip_indexes }, view.document->history.change_count };
    std::optional<TransformResult> previewed;
    if (view.transform_preview)
        previewed = preview_result(*view.transform_preview, context, view.scale);
    const piano_roll::DrawnNotes drawn = drawn_notes(view, context, previewed);
    const std::span<const Note> notes = drawn.notes;
    take_focus(view, ui, area);

    PianoRollCanvasState& c = view.canvas;
    const editors::Palette palette = editors::ui_palette(ui);
    editors::Painter painter = ui.painter().with_clip_rect(area);

    // 3. The tool row, before the notes, so that its clicks count for them.
    const float tool_row = c.full_window ? k_note_full_window_tool_row_height : k_note_tool_row_height;
    const Rect tool_strip{ area.min, { area.max.x, area.min.y + tool_row } };
    if (c.full_window)
        note_tool_row(view, ui, tool_strip, context);
    else
        piano_roll_tool_bar(view, ui, tool_strip, context);

    // 5, 6. The Tracks list's column, the layout, rows, framing, input.
    Rect space{ { area.min.x, area.min.y + tool_row }, area.max };
    if (c.full_window) {
        tracks_list(view, ui, { space.min, { space.min.x + k_tracks_list_width, space.max.y } }, context);
        space.min.x += k_tracks_list_width + 1.0f;
    }
    const CanvasLayout layout = canvas_layout(space, c.lane_height);
    c.grid_rect = layout.grid;
    update_key_rows(c, key_rows_for(view.fold_to_scale && view.scale.active, view.scale, notes), notes);
    if (std::exchange(c.frame_request, false)) {
        std::vector<ClipSpan> spans;
        spans.reserve(context.clips.size());
        for (const OpenMidiClip& o : context.clips)
            spans.push_back({ o.clip.start, o.clip.length });
        frame_notes(c, notes, spans, layout.grid.size());
    }
    if (pointer_over(ui, area)) {
        const WheelInput wheel = wheel_input_of(ui.input());
        ViewInput in;
        in.zoom = wheel.zoom;
        in.dx = wheel.dx;
        in.dy = wheel.dy;
        in.alt = wheel.alt;
        in.shift = wheel.shift;
        in.pointer = ui.input().pointer;
        in.middle_held = ImGui::IsMouseDown(ImGuiMouseButton_Middle);
        in.pointer_delta = ui.input().pointer_delta;
        if (apply_view_input(c, in))
            ui.set_cursor(editors::CursorIcon::Grabbing);
        if (wheel.dx != 0.0f || wheel.dy != 0.0f || wheel.zoom != 1.0)
            ui.consume_scroll();
    }
    const Project& project = context.snapshot;
    const TransportView transport = transport_of(*view.document);
    const std::uint64_t playhead = playhead_at_project_rate(transport, project.sample_rate);
    follow_note_playhead(c, playhead, transport.playing);
    if (transport.playing && !c.gesture)
        ui.request_repaint();
    clamp_scroll(c);

    // 7. Back to front.
    const CanvasMapping map = canvas_mapping(view);
    const piano_roll::PaintFrame frame{ palette, layout, map, project };
    painter.rect_filled(space, 0.0f, palette.well);
    {
        editors::Painter grid = painter.with_clip_rect(layout.grid);
        piano_roll::paint_key_rows(grid, frame, c.key_rows, view.scale, view.fold_to_scale && view.scale.active);
        piano_roll::paint_beat_lines(grid, frame, view.grid_division);
        piano_roll::paint_clip_spans(grid, frame, context.clips);
        const piano_roll::KeyRowTable rows = piano_roll::key_row_table(c.key_rows);
        if (c.show_other_tracks && !c.full_window)
            piano_roll::paint_other_tracks_notes(grid, frame, rows, view.open_clips);
        std::optional<NoteHit> hovered;
        if (const auto& pointer = ui.input().pointer; pointer && !c.gesture && !previewed && layout.grid.contains(*pointer))
            hovered = hit_test_note(view, notes, *pointer);
        piano_roll::paint_notes(grid, frame, rows, view, context, drawn, hovered);
    }
    const OpenMidiClip& active = context.clips[context.active];
    piano_roll::paint_ruler(painter, frame, ClipSpan{ active.clip.start, active.clip.length }, active.color);
    const auto visible_from = static_cast<std::uint64_t>(std::max(0.0, map.sample_at(layout.grid.min.x)));
    const auto visible_to = static_cast<std::uint64_t>(std::max(0.0, std::min(map.sample_at(layout.grid.max.x), 1.8e19)));
    const std::vector<ChordSegment> chords =
        chord_segments(notes, visible_from, visible_to, project.tempo.beat_to_sample(project.sample_rate, 0.45));
    paint_chord_strip(painter, palette, layout.chords, map, chords, active.color);
    const std::optional<std::uint8_t> sounding =
        c.sounding_note ? std::optional(c.sounding_note->key) : std::nullopt;
    paint_keyboard(painter, frame, view, sounding_keys(notes, playhead, transport.playing, sounding),
                   hovered_key(view, ui.input().pointer, layout.keyboard, layout.grid));
    note_lanes(view, ui, context, layout.lane, space.height());

    // 8. Pointer tools, and the ruler's seek.
    ruler_seek(view, ui, layout, map, project);
    // While a transformation is previewed the notes shown are not the
    // project's: nothing edits them until it is applied or dropped.
    if (c.tool == NoteTool::Zoom)
        zoom_tool(view, ui, layout.grid, painter);
    else if (!previewed)
        notes_area(view, ui, context, layout.grid);
    note_menu(view, ui, context);

    // 9. The playhead over everything, then the full-window editor's help
    // line, which a previewed transform's panel would cover.
    piano_roll::paint_playhead(painter, frame, playhead, transport.playing);
    if (c.full_window && !previewed)
        hint_banner(ui, painter, layout.grid, tool_help_text(c.tool));

    // 11. Keys, then what the instrument sounds.
    canvas_keys(view, ui);
    if (!previewed)
        transpose_keys(view, ui);
    transform_window(view, ui, context, layout.grid);
    const std::optional<std::uint8_t> pressed = keyboard_keys(view, ui, notes, layout.keyboard);
    if (settle_note_preview(view, context, pressed, ImGui::GetTime()))
        ui.request_repaint();
    // Registered last, so that the pieces above keep the pointer: holds it
    // over the rest of the editor, so that a press there never moves the
    // window around it.
    ui.interact(area, ui.make_id("piano-roll-canvas"), editors::Sense::Hover);
}

} // namespace orvella::ui
