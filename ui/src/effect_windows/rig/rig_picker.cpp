/*
 * Draws the rig picker in two parts that the window calls separately: a body of fixed height and a
 * footer row of buttons. In the amp mode the body switches between the built-in models and the
 * capture library; the other modes go straight to the library. Nothing here loads a sound: choices
 * are left in the call's `chosen_amp` and `chosen_capture`, and a wish to close in `close`, for
 * the caller to act on. Search, filters, tab and a pending rename live in the shared
 * `RigEditorState`, so they outlast the frame.
 */
#include "effect_windows/rig/rig_picker.hpp"

#include "effect_windows/rig/builtin_amp_grid.hpp"
#include "effect_windows/rig/capture_card_row.hpp"
#include "effect_windows/rig/capture_filter.hpp"
#include "effect_windows/rig/capture_toolbar.hpp"

#include "dialogs/dialog_controls.hpp"
#include "dialogs/segmented_control.hpp"

#include <orvella/core/text.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/text_case.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <string>

namespace orvella::ui {
namespace {

// The wait before the next frame while there is no library list to show yet.
constexpr std::chrono::milliseconds k_scan_repaint{ 150 };

// Takes this frame's Escape presses, so that the dialog around the field
// does not close on the key that only ends the rename.
bool take_escape(editors::Ui& ui) {
    auto& events = ui.input_events();
    const auto escape = [](const editors::InputEvent& e) {
        return e.kind == editors::InputEvent::Kind::Key && e.key == editors::Key::Escape;
    };
    const bool pressed = std::any_of(events.begin(), events.end(),
                                     [&](const editors::InputEvent& e) { return escape(e) && e.pressed; });
    // Releases go together with the presses, but a release arriving without a press in the same
    // frame stays in the queue.
    if (pressed)
        events.erase(std::remove_if(events.begin(), events.end(), escape), events.end());
    return pressed;
}

enum class RenameResult { Editing, Confirm, Cancel };

// Draws the rename line and reports what this frame decided; the text is edited in place in
// `rename`, and saving or dropping it is left to the caller.
RenameResult rename_row(editors::Ui& ui, CaptureRename& rename, const editors::Palette& palette) {
    ImGui::AlignTextToFramePadding();
    editors::label(ui, editors::tr("Rename:"), ui.style().font(editors::TextStyle::Body), palette.text);
    editors::same_line(8.0f);
    const ImGuiID field = ImGui::GetID("##capture-rename");
    ImGuiContext& g = *ImGui::GetCurrentContext();
    // Focus goes to the next widget submitted, so this has to come before the InputText. It is
    // asked for only while the field is not active, because repeating it every frame would disturb
    // the editing.
    if (g.ActiveId != field)
        ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(260.0f);
    const bool entered = ImGui::InputText("##capture-rename", &rename.text, ImGuiInputTextFlags_EnterReturnsTrue);
    const bool escape = take_escape(ui);
    editors::same_line(8.0f);
    const bool ok = dialog_button_fill(ui, editors::tr("OK"), std::nullopt).clicked;
    editors::same_line(8.0f);
    const bool cancel = dialog_button_fill(ui, editors::tr("Cancel"), std::nullopt).clicked;
    // Cancelling is tested first: if Escape and Enter arrive in the same frame, nothing is saved.
    if (cancel || escape)
        return RenameResult::Cancel;
    if (entered || ok)
        return RenameResult::Confirm;
    return RenameResult::Editing;
}

void capture_scan_notice(editors::Ui& ui, const editors::Palette& palette) {
    dialog_spinner(ui, palette.text_weak);
    editors::label(ui, editors::tr("Looking for captures…"), ui.style().font(editors::TextStyle::Body), palette.text);
}

void library_pane(editors::Ui& ui, RigPickerCall& call, const editors::Palette& palette) {
    RigEditorState& state = *call.state;
    bool rescan = false;
    capture_toolbar(ui, { state.search, state.error_line, state.status_line, rescan, call.dialogs });
    if (state.rename) {
        switch (rename_row(ui, *state.rename, palette)) {
        case RenameResult::Cancel: state.rename.reset(); break;
        // Clears `state.rename` itself, which is why only the cancel case resets it here.
        case RenameResult::Confirm: confirm_capture_rename(state); break;
        case RenameResult::Editing: break;
        }
    }
    // Fetched after the rename has been handled, so a confirmed name has already been handed to
    // the cache. The shared pointer also keeps the entries alive while the pane below works with
    // raw pointers to them.
    const std::shared_ptr<const CaptureLibrary> list = capture_library({}, rescan);
    if (!list) {
        capture_scan_notice(ui, palette);
        ui.request_repaint_after(k_scan_repaint);
        return;
    }
    capture_library_pane(ui, call, *list);
}

void picker_body(editors::Ui& ui, RigPickerCall& call, const editors::Palette& palette) {
    RigEditorState& state = *call.state;
    if (ImGui::BeginChild("rig-picker-body", { 0.0f, 470.0f }, false)) {
        // Effects and cabinets have no built-in pane.
        if (call.mode != PickerMode::Amp) {
            // Written to the kept state on each such frame, so the value remains when the picker
            // is later drawn for amps, until something switches it back.
            state.library_tab = true;
        } else {
            const std::array<SegmentOption<bool>, 2> tabs{ { { std::string(editors::tr("Built-in")), false },
                                                             { std::string(editors::tr("My library")), true } } };
            segmented_control<bool>(ui, state.library_tab, tabs);
        }
        online_status_strip(ui, state);
        if (!state.library_tab) {
            if (call.params != nullptr)
                builtin_amp_grid(ui, *call.params, palette, call.chosen_amp);
        } else {
            library_pane(ui, call, palette);
        }
    }
    // ImGui requires EndChild even when BeginChild returned false, hence its place outside the if.
    ImGui::EndChild();
}

void picker_footer(editors::Ui& ui, RigPickerCall& call, const editors::Palette& palette) {
    dialog_painted_text(ui, editors::tr("Click a card to load it"), ui.style().font(editors::TextStyle::Body),
                        palette.text_weak, editors::Vec2{ 0.0f, k_dialog_button_height });
    const std::string browse(editors::tr("Browse TONE3000…"));
    const std::string close(editors::tr("Close"));
    editors::same_line(k_dialog_button_gap);
    move_to_footer_right(ui, { browse, close });
    editors::Response online = dialog_button_fill(ui, browse, std::nullopt);
    editors::attach_tooltip(online, editors::tr("Free captures shared by players, downloaded here"));
    if (online.clicked) {
        // The picker mode doubles as the browser's gear tab (amp 0, effect 1, cabinet 2). None of
        // these equals `k_browser_closed`, so the write marks the browser as open while this
        // picker asks to close.
        call.state->browser_gear = static_cast<std::uint8_t>(call.mode);
        call.state->browser_list = 0;
        call.close = true;
    }
    editors::same_line(k_dialog_button_gap);
    if (dialog_button_fill(ui, close, std::nullopt).clicked)
        call.close = true;
}

} // namespace

void capture_card_grid(editors::Ui& ui, std::span<const CaptureEntry* const> entries, RigEditorState& state,
                       std::optional<PickedCapture>& chosen) {
    if (entries.empty()) {
        dialog_wrapped_text(ui,
                            editors::tr("Nothing here yet: Add captures… copies .nam files into the library, the "
                                        "TONE3000 tab downloads tones."),
                            ui.style().font(editors::TextStyle::Body), editors::ui_palette(ui).text_weak);
        return;
    }
    const float width = ui.available_width();
    // One column per full 250 units, and at least one: a width of 800 gives 3 columns with cards
    // of about 258.7, a width of 200 gives one card of 192. The 8 taken off each card leaves room
    // for the gap.
    const std::size_t columns = std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(width / 250.0f)));
    const float card_width = width / static_cast<float>(columns) - 8.0f;
    const CardRowOutputs out{ chosen, state.error_line, state.rename };
    for (std::size_t i = 0; i < entries.size(); i += columns) {
        // The last row may be short: 7 entries in 3 columns make rows of 3, 3 and 1, all with the
        // same card width.
        const std::size_t n = std::min(columns, entries.size() - i);
        // The index of the row's first entry keeps equal widget labels in different rows from
        // sharing an ImGui ID.
        ImGui::PushID(static_cast<int>(i));
        capture_card_row(ui, entries.subspan(i, n), card_width, out);
        ImGui::PopID();
        ImGui::Dummy({ 0.0f, 4.0f });
    }
}

void capture_library_pane(editors::Ui& ui, RigPickerCall& call, const CaptureLibrary& list) {
    RigEditorState& state = *call.state;
    const std::string search = editors::lower_case(state.search);
    // Pointers into `list`, valid only as long as the caller holds it. The filter runs before the
    // sidebar is drawn, so a filter changed there reaches the cards on the next frame.
    const std::vector<const CaptureEntry*> shown =
        filtered_captures(list, { call.mode, state.favorites_only, state.category_filter, search });
    capture_filter_sidebar(ui, list, call.mode, state.category_filter, state.favorites_only);
    ImGui::SameLine();
    ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
    ImGui::SameLine();
    if (ImGui::BeginChild("capture-cards", { 0.0f, 0.0f }, false))
        capture_card_grid(ui, shown, state, call.chosen_capture);
    ImGui::EndChild();
}

// Stores the edited name in the notes on disk and in the cached library, then ends the rename;
// without a pending rename it does nothing.
void confirm_capture_rename(RigEditorState& state) {
    if (!state.rename)
        return;
    const std::string name(trim_blanks(state.rename->text));
    CaptureNotes notes = load_capture_meta();
    // An existing note is reused, so its other fields survive the rename; a capture without one
    // gets an empty note.
    CaptureMeta& note = notes.try_emplace(state.rename->path).first->second;
    // A name that is empty after trimming removes the custom name instead of storing an empty one.
    note.name = name.empty() ? std::nullopt : std::optional<std::string>(name);
    save_capture_meta(notes);
    update_cached_capture(state.rename->path, note);
    // Must stay last, since the path used above belongs to the rename being cleared.
    state.rename.reset();
}

void rig_picker_window(editors::Ui& ui, RigPickerCall& call, PickerPart part) {
    if (call.state == nullptr)
        return;
    const editors::Palette palette = editors::ui_palette(ui);
    if (part == PickerPart::Body)
        picker_body(ui, call, palette);
    else
        picker_footer(ui, call, palette);
}

} // namespace orvella::ui
