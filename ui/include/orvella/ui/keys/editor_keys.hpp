#pragma once
/** The single-key tools and commands of the note, audio and automation
    editors, read from the main window's input before any pane draws so they
    work wherever the pointer is; and the keyboard marks of the two note
    editors.

    The editors act on the requests left here when they draw. Interface
    thread only.  [ui] */

#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvella::ui {

/** Tools the keys select in the note editors. */
enum class NoteTool : std::uint8_t { Selection = 0, Pencil = 1, Brush = 2, Scissors = 3, Eraser = 4, Zoom = 5 };

/** What the keys read and write of the editors' views. */
struct EditorKeyViews {
    struct NoteEditorWindow {
        bool open = false;
        bool has_keyboard = false; ///< the last place clicked
        NoteTool tool = NoteTool::Pencil;
        bool fit_request = false;
    } note_editor{};
    struct PianoRollPane {
        bool has_keyboard = false;
        bool previewing = false; ///< a note transform's preview waits there, the pane having the keys
    } piano_roll{};
    struct AudioEditor {
        std::optional<std::uint64_t> clip{}; ///< open on this clip
        std::uint8_t tool = 0;                ///< 1 selection, 4 eraser, 5 zoom by key
        bool fit_request = false;
        bool select_all_request = false;
        bool delete_request = false;
    } audio_editor{};
    struct AutomationEditor {
        bool open = false;
        std::uint8_t tool = 0; ///< 0 pencil, 1 selection, 4 eraser, 5 zoom by key
        bool fit_request = false;
    } automation_editor{};
    /** A dialog or a popover has the keyboard this frame (set by the frame
        before the keys are read): the plain keys are not the editors'. */
    bool dialog_has_keyboard = false;
};

inline constexpr std::string_view k_note_editor_id = "note-editor";
inline constexpr std::string_view k_audio_editor_id = "audio-editor";
inline constexpr std::string_view k_automation_editor_id = "automation-editor";
/** The Piano roll pane's, for the Escape that cancels its transform preview. */
inline constexpr std::string_view k_piano_roll_id = "piano-roll";

/** Memory keys of an editor: its full-screen switch and the Escape mark its
    full-screen control reads, both booleans.  [ui] */
ImGuiID editor_fullscreen_key(std::string_view editor);
ImGuiID editor_escape_key(std::string_view editor);

/** The editor's full-screen switch; off until set.  [ui] */
bool is_full_screen(const editors::Ui& ui, std::string_view editor);
void set_full_screen(editors::Ui& ui, std::string_view editor, bool on);

/** The editor's Escape mark, removed: true once per press marked by
    `escape_for_editor`.  [ui] */
bool take_escape(editors::Ui& ui, std::string_view editor);

/** The shortcut text of F11 without modifiers: "F11".  [any] */
std::string full_screen_key_caption();

/** A pointer press anywhere in the main window clears both keyboard marks;
    the editor under the pointer sets its own again while it draws.  [any] */
void clear_focus_marks(EditorKeyViews& views) noexcept;

/** Takes one Escape press without Ctrl for `editor` and marks it in
    memory. In a text field being edited the field keeps Escape (to cancel a
    rename) unless the editor is full screen.  [ui] */
void escape_for_editor(editors::Ui& ui, std::string_view editor);

/** Unless the plain keys are held elsewhere (`plain_keys_held` with
    `dialog`): every F11 press without modifiers is taken and, when there
    was one, the editor's full screen flips once; one F press without Ctrl
    (Shift and Alt allowed) is taken and the result says whether there was
    one.  [ui] */
bool editor_view_keys(editors::Ui& ui, std::string_view editor, bool dialog = false);

/** The open editors' tool and request keys, note editor first, so a key
    that two open editors share goes to the first. The caller skips this
    while the command palette or the shortcut capture holds the keyboard.  [ui] */
void editor_keys(editors::Ui& ui, EditorKeyViews& views);

} // namespace orvella::ui
