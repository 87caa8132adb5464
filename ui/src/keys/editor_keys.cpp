#include "orvella/ui/keys/editor_keys.hpp"

#include "keys/keyboard_filters.hpp"
#include "keys/shortcut_text.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <string>

namespace orvella::ui {

namespace {

ImGuiID pair_key(std::string_view editor, const char* what) {
    const ImGuiID seed = ImHashStr(editor.data(), editor.size());
    return ImHashStr(what, 0, seed);
}

bool take(editors::Ui& ui, const char* key, bool command = false) {
    return consume_binding(Shortcut{ command, false, false, false, key }, ui.input_events());
}

template <class Tool, std::size_t N>
void take_tool(editors::Ui& ui, const std::array<std::pair<const char*, Tool>, N>& keys, Tool& tool) {
    // The first key pressed wins; the others stay for whoever reads next.
    for (const auto& [key, value] : keys)
        if (take(ui, key)) {
            tool = value;
            return;
        }
}

/** Removes the first press of `name` without the command key, whatever
    Shift and Alt do; whether there was one. */
bool take_one_press(editors::Ui& ui, const char* name) {
    const auto key = editors::key_from_name(name);
    auto& events = ui.input_events();
    const auto it = std::find_if(events.begin(), events.end(), [&](const editors::InputEvent& e) {
        return e.kind == editors::InputEvent::Kind::Key && e.pressed && e.key == key && !e.modifiers.command;
    });
    if (it == events.end())
        return false;
    events.erase(it);
    return true;
}

} // namespace

ImGuiID editor_fullscreen_key(std::string_view editor) { return pair_key(editor, "fullscreen"); }
ImGuiID editor_escape_key(std::string_view editor) { return pair_key(editor, "escape"); }

bool is_full_screen(const editors::Ui& ui, std::string_view editor) {
    const bool* on = ui.find_memory<bool>(editor_fullscreen_key(editor));
    return on != nullptr && *on;
}

void set_full_screen(editors::Ui& ui, std::string_view editor, bool on) {
    ui.store_memory(editor_fullscreen_key(editor), on);
}

bool take_escape(editors::Ui& ui, std::string_view editor) {
    const bool* marked = ui.find_memory<bool>(editor_escape_key(editor));
    const bool was = marked != nullptr && *marked;
    ui.remove_memory(editor_escape_key(editor));
    return was;
}

std::string full_screen_key_caption() { return shortcut_text(Shortcut{ false, false, false, false, "F11" }, false); }

void clear_focus_marks(EditorKeyViews& views) noexcept {
    views.note_editor.has_keyboard = false;
    views.piano_roll.has_keyboard = false;
}

void escape_for_editor(editors::Ui& ui, std::string_view editor) {
    // A field being edited cancels on Escape (a rename above all); only a
    // full-screen editor, whose way out is Escape, takes it from the field.
    if (ui.widget_holds_keyboard() && !is_full_screen(ui, editor))
        return;
    if (take_one_press(ui, "Escape"))
        ui.store_memory(editor_escape_key(editor), true);
}

bool editor_view_keys(editors::Ui& ui, std::string_view editor, bool dialog) {
    if (plain_keys_held(ui, dialog))
        return false;
    if (take(ui, "F11"))
        set_full_screen(ui, editor, !is_full_screen(ui, editor));
    return take_one_press(ui, "F");
}

void editor_keys(editors::Ui& ui, EditorKeyViews& views) {
    // Read once: the keys taken below leave the reading as it is.
    const bool plain_held = plain_keys_held(ui, views.dialog_has_keyboard);
    const bool dialog = views.dialog_has_keyboard;
    if (views.note_editor.open) {
        auto& v = views.note_editor;
        escape_for_editor(ui, k_note_editor_id);
        if (!plain_held) {
            static constexpr std::array<std::pair<const char*, NoteTool>, 6> keys = { {
                { "P", NoteTool::Pencil },
                { "S", NoteTool::Selection },
                { "B", NoteTool::Brush },
                { "C", NoteTool::Scissors },
                { "E", NoteTool::Eraser },
                { "Z", NoteTool::Zoom },
            } };
            take_tool(ui, keys, v.tool);
        }
        if (editor_view_keys(ui, k_note_editor_id, dialog))
            v.fit_request = true;
    }
    if (views.audio_editor.clip) {
        auto& v = views.audio_editor;
        escape_for_editor(ui, k_audio_editor_id);
        static constexpr std::array<std::pair<const char*, std::uint8_t>, 3> keys = { {
            { "S", 1 },
            { "E", 4 },
            { "Z", 5 },
        } };
        if (!plain_held)
            take_tool(ui, keys, v.tool);
        if (editor_view_keys(ui, k_audio_editor_id, dialog))
            v.fit_request = true;
        if (!ui.widget_holds_keyboard() && take(ui, "A", true))
            v.select_all_request = true;
        if (!plain_held) {
            // Both keys are taken: neither may reach the timeline's delete.
            const bool del = take(ui, "Delete");
            const bool back = take(ui, "Backspace");
            if (del || back)
                v.delete_request = true;
        }
    }
    if (views.automation_editor.open) {
        auto& v = views.automation_editor;
        escape_for_editor(ui, k_automation_editor_id);
        if (editor_view_keys(ui, k_automation_editor_id, dialog))
            v.fit_request = true;
        static constexpr std::array<std::pair<const char*, std::uint8_t>, 4> keys = { {
            { "P", 0 },
            { "S", 1 },
            { "E", 4 },
            { "Z", 5 },
        } };
        if (!plain_held)
            take_tool(ui, keys, v.tool);
    }
    // The preview's cancel: left in the input, it would also reach the
    // keymap's Deselect and close the clip the preview stands on.
    if (views.piano_roll.previewing)
        escape_for_editor(ui, k_piano_roll_id);
    else
        ui.remove_memory(editor_escape_key(k_piano_roll_id));
}

} // namespace orvella::ui
