/*
 * Lays out one fixed-height row per track and reports through a single `changed` flag whether this
 * frame edited one of them. check_list walks the rows and hands each listed one to check_row,
 * which paints at absolute coordinates taken from the reserved rectangle; for a ready row with a
 * proposal it passes on to check_instrument, which shows the picker and has the moves rebuilt
 * right after a pick. The flag travels by reference and is never set back to false, so an edit in
 * an early row survives the later ones. Mute and solo go through the history and leave the flag
 * alone.
 */
#include "windows/prepare_window/check_list.hpp"

#include "windows/prepare_window/apply.hpp"
#include "windows/prepare_window/stem_kind_picker.hpp"
#include "windows/prepare_window/track_rows.hpp"

#include "orvella/core/history.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace orvella::ui {

using editors::Painter;
using editors::Palette;
using editors::Rect;
using editors::Response;
using editors::Rgba;
using editors::tr;

namespace {

constexpr float k_row_gap = 4.0f;
constexpr float k_picker_width = 240.0f;
constexpr float k_note_gap = 10.0f;
constexpr float k_bar_offset = 90.0f;
constexpr float k_bar_most = 240.0f;
constexpr editors::FontId k_name_font{ editors::semibold_family, 13.0f };
constexpr editors::FontId k_cell_font{ editors::proportional_family, 11.0f };

void check_row(editors::Ui& ui, const Palette& palette, History& history, ExpressMixRow& row, std::size_t index,
               ExpressMixMode mode, const ExpressMixSettings& settings, bool& changed) {
    // The row itself takes no pointer: only its controls do.
    const Rect rect = reserve_row(k_check_row_height);
    // The layout cursor just below the row. The picker moves the cursor, so it is put back here at
    // the end; otherwise the next row would start wherever the cell left off.
    const ImVec2 after = ImGui::GetCursorScreenPos();
    const float x0 = rect.min.x, y0 = rect.min.y, x1 = rect.max.x, y1 = rect.max.y;
    const float cy = rect.center().y;
    const bool failed = row.status == RowStatus::Failed;
    const Rgba colour = editors::adapt_color_for_light(row.colour);

    ImGui::PushID("check");
    // The index sets apart controls that use the same key in every row, such as "include".
    ImGui::PushID(static_cast<int>(index));
    Painter painter = ui.painter();
    // The warning outline needs the row to be switched on: turning a track off also silences the
    // call to choose its instrument.
    const bool unknown = row.include && row.status == RowStatus::Ready && row.proposal &&
                         row.proposal->found_by == FoundBy::NotFound;
    painter.rect(rect, static_cast<float>(palette.corner_radius) + 2.0f, well_track(palette),
                 editors::Stroke{ 1.0f, unknown ? k_warning_outline : soft_border(palette) });
    painter.rect_filled({ { x0 + 5.0f, y0 + 8.0f }, { x0 + 8.0f, y1 - 8.0f } }, 2.0f, colour);

    if (!failed) {
        Response flip = ui.interact({ { x0 + 20.0f, cy - 8.0f }, { x0 + 48.0f, cy + 8.0f } }, ui.make_id("include"),
                                    editors::Sense::Click);
        editors::attach_tooltip(flip, tr("Off, this track is left as it is"));
        // The switch must stay on the left of `||`. With `changed` first, an earlier edit in the
        // same frame would short-circuit the call and this row's switch would not be drawn.
        changed = toggle_switch(ui, palette, flip, row.include).changed || changed;
    }

    // A long name is cut off at 220 points, before the cell that starts at 292. Intersecting with
    // the current clip keeps a partly scrolled row inside the list.
    painter.with_clip_rect(Rect{ { x0 + 62.0f, y0 }, { x0 + 282.0f, y1 } }.intersect(painter.clip_rect()))
        .text({ x0 + 62.0f, cy }, { editors::Align::Min, editors::Align::Center }, row.name, k_name_font,
              row.include && !failed ? palette.text : palette.text_weak);

    const Rect mute{ { x1 - 54.0f, cy - 9.0f }, { x1 - 34.0f, cy + 9.0f } };
    mute_solo_buttons(ui, history, row.track_id, mute, { { x1 - 30.0f, cy - 9.0f }, { x1 - 10.0f, cy + 9.0f } });

    // The cell takes what is left between the name and the mute button, so it ends 66 points
    // before the row's right edge. A row 700 wide gives it 342 points.
    const Rect cell{ { x0 + 292.0f, y0 + 6.0f }, { mute.min.x - 12.0f, y1 - 6.0f } };
    switch (row.status) {
    case RowStatus::Waiting:
    case RowStatus::Listening:
    // Listened still reads as "Listening…" with a bar; only Waiting has a word of its own.
    case RowStatus::Listened: {
        painter.text({ cell.min.x, cy }, { editors::Align::Min, editors::Align::Center },
                     tr(row.status == RowStatus::Waiting ? "Waiting" : "Listening\xE2\x80\xA6"), k_cell_font,
                     palette.text_weak);
        // The bar begins 90 points into the cell, after the word. A 342-wide cell leaves 252,
        // capped to 240; a cell of 90 or less gives 0 instead of a negative width.
        const float width = std::clamp(cell.width() - k_bar_offset, 0.0f, k_bar_most);
        const Rgba track =
            palette.dark ? editors::mix(palette.surface, palette.widget_fill, 0.3f) : editors::white;
        progress_bar(painter, { cell.min.x + k_bar_offset, cy - 1.5f }, width, row_progress(row), track,
                     palette.accent);
        break;
    }
    case RowStatus::Ready:
        if (row.proposal) {
            // check_instrument starts at the layout cursor, so the cursor is set to centre one
            // frame height on the row.
            ImGui::SetCursorScreenPos({ cell.min.x, cy - ImGui::GetFrameHeight() / 2.0f });
            check_instrument(ui, index, *row.proposal, row.bus ? &*row.bus : nullptr, mode, settings,
                             row.kept_modules, changed);
        }
        break;
    case RowStatus::Failed:
        painter.with_clip_rect(cell.intersect(painter.clip_rect()))
            .text({ cell.min.x, cy }, { editors::Align::Min, editors::Align::Center }, row.failure, k_cell_font,
                  k_mute_orange);
        break;
    }
    ImGui::PopID();
    ImGui::PopID();
    ImGui::SetCursorScreenPos(after);
}

} // namespace

// Chosen leaves the switch and shares the last return, which also covers a value outside the
// enumerators.
FoundByNote found_by_note(FoundBy found_by, bool bus, const Palette& palette) {
    switch (found_by) {
    case FoundBy::Name:
        return { tr("from the track's name"), palette.text_weak };
    case FoundBy::Contents:
        return { tr(bus ? "from its tracks" : "from its instrument"), palette.text_weak };
    case FoundBy::NotFound:
        return { tr("not found from its name: choose it"), k_not_found_amber };
    case FoundBy::Chosen:
        break;
    }
    return { tr("chosen"), palette.text_weak };
}

void check_instrument(editors::Ui& ui, std::size_t index, TrackProposal& proposal, const BusContents* bus,
                      ExpressMixMode mode, const ExpressMixSettings& settings,
                      const std::vector<std::string>& kept_modules, bool& changed) {
    // Taken before the picker moves the cursor; the note is placed from this point, 250 points to
    // the right.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    if (stem_kind_picker(ui, "check-instrument", index, proposal, bus != nullptr, k_picker_width)) {
        rebuild_row_moves(proposal, bus, kept_modules, mode, settings);
        changed = true;
    }
    // Looked up after the picker and the rebuild, so the note reflects the proposal as this
    // frame's pick left it.
    const FoundByNote note = found_by_note(proposal.found_by, bus != nullptr, editors::ui_palette(ui));
    ui.painter().text({ at.x + k_picker_width + k_note_gap, at.y + ImGui::GetFrameHeight() / 2.0f },
                      { editors::Align::Min, editors::Align::Center }, note.text, k_cell_font, note.colour);
}

bool check_list(editors::Ui& ui, std::vector<ExpressMixRow>& rows, const Palette& palette, History& history,
                ExpressMixMode mode, const ExpressMixSettings& settings) {
    bool changed = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Skipped buses still count in `i`, so a row's ID follows its position in `rows`, not its
        // place on screen.
        if (rows[i].bus_key)
            continue;
        check_row(ui, palette, history, rows[i], i, mode, settings, changed);
        // Takes back the style's item spacing and puts the list's own gap of 4 in its place.
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + k_row_gap);
    }
    return changed;
}

} // namespace orvella::ui
