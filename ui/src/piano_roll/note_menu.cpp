// The note grid's context menu and its Channel submenu. The enabled states
// read the selected count once, when the menu starts drawing; the paste row
// looks at the clipboard when it is drawn, so a Copy shows on the next
// frame.
#include "piano_roll/note_menu.hpp"

#include "menus/panel_text.hpp"
#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/ui.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/ui/menus/menu_rows.hpp"
#include "orvella/ui/piano_roll/lanes.hpp"
#include "piano_roll/transform_window.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace orvella::ui {

namespace {

// Turns a pending menu request into an ImGui popup and maps each chosen row to an operation on the
// view. note_menu consumes the request and opens the popup; while it is open, note_context_menu
// draws the rows and nests note_channel_menu as a submenu. A chosen row acts at once, and the rows
// drawn after it in that frame still work from the same context.
constexpr const char* k_note_menu = "##piano-roll-note-menu";

// The English text doubles as the translation key. The result is true in the frame the row is
// chosen, so callers act right inside their if.
bool row(editors::Ui& ui, std::string_view english, bool enabled = true) {
    return menu_row(ui, editors::tr(english), {}, false, enabled);
}

/** The playhead in project frames, as Edit › Paste reads it. */
std::uint64_t playhead_position(const PianoRollView& view) {
    // The view must have a document. One without an engine gives position 0.
    const Document& document = *view.document;
    return document.engine != nullptr ? document.engine->transport().position : 0;
}

} // namespace

std::vector<std::size_t> same_key_selection(std::span<const std::size_t> selection, std::span<const Note> notes) {
    // One flag for each value a key byte can hold, so even a key above 127 indexes inside the
    // array.
    std::array<bool, 256> wanted{};
    bool any = false;
    // With five notes and selection {2, 9}, the key of note 2 is marked and 9 is passed over.
    for (std::size_t i : selection)
        if (i < notes.size())
            any = wanted[notes[i].key] = true;
    std::vector<std::size_t> out;
    if (!any)
        return out;
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (wanted[notes[i].key])
            out.push_back(i);
    return out;
}

void note_channel_menu(editors::Ui& ui, PianoRollView& view, const NoteEditContext& context) {
    for (int n = 1; n <= 16; ++n) {
        const std::string text =
            editors::fill_placeholders(editors::tr("Channel {channel}"), { { "channel", std::to_string(n) } });
        if (!menu_row(ui, text, {}, false, true))
            continue;
        // The edit runs on a copy because the context is read-only here; the whole list is then
        // handed over as one commit.
        std::vector<Note> notes = context.notes;
        // Channels are shown from 1 but stored from 0: "Channel 10" stores 9.
        const auto channel = static_cast<std::uint8_t>(n - 1);
        if (view.selection.empty()) {
            for (Note& note : notes)
                note.channel = channel;
        } else {
            for (std::size_t i : view.selection)
                if (i < notes.size())
                    notes[i].channel = channel;
        }
        commit_note_edit(view, std::string(editors::tr("Note channel")), std::move(notes), context.clip_indexes);
    }
    ImGui::Separator();
    // The click is kept in a variable because the tooltip attaches to the last item drawn, so it
    // has to follow the row before anything else happens.
    const bool spread = row(ui, "Own channels (MPE)");
    panel::last_item_tooltip(editors::tr("Overlapping notes on their own channel (2 to 16), each shaped alone"));
    if (spread) {
        view.selection.clear();
        spread_editor_notes_over_mpe_channels(view, context);
    }
}

void note_context_menu(PianoRollView& view, editors::Ui& ui, const NoteEditContext& context) {
    const std::size_t selected = view.selection.size();
    const bool some = selected != 0;
    editors::label(ui, note_count_text(selected, context.notes.size()),
                   editors::FontId{ editors::proportional_family, 10.5f }, editors::ui_palette(ui).text_weak);
    if (row(ui, "Copy", some))
        copy_notes(view);
    // Only what reached the clipboard is deleted.
    if (row(ui, "Cut", some) && copy_notes(view))
        delete_notes(view);
    if (row(ui, "Paste at the playhead", !view.clipboard.empty()))
        paste_notes(view, playhead_position(view));
    if (row(ui, "Duplicate", some))
        duplicate_notes(view);
    if (row(ui, "Delete", some))
        delete_notes(view);
    if (row(ui, "Select all"))
        select_all_notes(view);
    ImGui::Separator();
    menu_submenu(ui, editors::tr("Transform"),
                 [&] { note_transform_menu(ui, view, context, transform_grid_step(view.grid_division)); });
    quick_transform_items(ui, view);
    ImGui::Separator();
    menu_submenu(ui, editors::tr("Channel"), [&] { note_channel_menu(ui, view, context); });
    // An empty selection stays empty here, which is why the row needs no enabled state.
    if (row(ui, "Select the same key"))
        view.selection = same_key_selection(view.selection, context.notes);
}

void note_menu(PianoRollView& view, editors::Ui& ui, const NoteEditContext& context) {
    // The exchange clears the request, so OpenPopup runs once per request; ImGui itself keeps the
    // popup open on later frames.
    if (std::exchange(view.canvas.note_menu, std::nullopt))
        ImGui::OpenPopup(k_note_menu);
    if (ImGui::BeginPopup(k_note_menu)) {
        note_context_menu(view, ui, context);
        // ImGui requires EndPopup only after a BeginPopup that returned true.
        ImGui::EndPopup();
    }
}

} // namespace orvella::ui
