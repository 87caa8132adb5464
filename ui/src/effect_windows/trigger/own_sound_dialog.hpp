#pragma once
/** The body and footer of the own sound dialog: a file chosen through the
    system's chooser (under the key "trigger-own-file", polled every frame,
    never blocking the frame), a listen row once there is a file, the name
    (following the file's name until one is typed) and the drum. The dialog
    edits the new own sound in place and reports add or cancel; the host
    owns the window around it and carries out both.  [ui] */

#include "effect_windows/trigger/trigger_editor_state.hpp"

#include "orvella/editors/theme/rgba.hpp"
#include "orvella/editors/toolkit/ui.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace orvella::ui {
class Document;
class FileDialogs;
}

namespace orvella::ui::trigger {

/** The chooser's key in the file dialog service. */
inline constexpr std::string_view k_own_file_dialog_key = "trigger-own-file";

/** The name a chosen file suggests: its file name without the last
    extension (".hidden" and ".." stay whole), invalid bytes replaced.  [any] */
std::string own_sound_name_of(const std::filesystem::path& file);

/** Whether the sound can be added: a file, and a name that is more than
    white space.  [any] */
bool own_sound_ready(const NewOwnSound& sound) noexcept;

/** One part of the dialog for this frame: the body (`footer` false) or the
    footer's buttons. `add` and `cancel` are set when asked for; the host
    clears them before the frame. Without `dialogs` the chooser opens
    nothing.  [ui] */
void own_drum_sound_dialog(editors::Ui& ui, NewOwnSound& sound, editors::Rgba accent, Document& document,
                           FileDialogs* dialogs, bool& add, bool& cancel, bool footer);

} // namespace orvella::ui::trigger
