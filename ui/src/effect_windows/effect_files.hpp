#pragma once
/** The file slots of built-in processors: the samples of the drum trigger
    and drum machine, the synthesizer's wavetables, the amp rig's captures
    and impulse responses.

    A chosen file is copied into the folder "Models" beside the project file
    and the slot stores its path relative to the project, so that project
    and files move together; an unsaved project stores the chosen path as it
    is. A file whose name is taken in "Models" by different bytes gets a
    free name ("kick 2.wav", ...) rather than replacing what other slots may
    use; identical bytes reuse the file there. Each copy is written under a
    temporary name first and renamed into place.

    "Load…" rows open the file dialog service's "effect-file" dialog, one
    per (owner, insert, slot), and load its answer in the frame it arrives;
    the window goes on drawing meanwhile.

    Interface thread; the copies run within the frame.  [ui] */

#include "orvella/core/insert.hpp"
#include "orvella/core/result.hpp"
#include "orvella/dsp/processor_descriptor.hpp"
#include "orvella/editors/toolkit/ui.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvella::engine {
class Engine;
}

namespace orvella::ui {

class Document;
class FileDialogs;

/** Fills the slot of an insert (parallel branches included) with `chosen`,
    as one undo step "Load file", or clears it without a path ("Remove
    file"). Fails with "not a file" for a path without a last component and
    with the system's text when "Models" or a copy cannot be written; the
    project is then unchanged. A missing insert or an unchanged slot
    records nothing and succeeds.  [ui] */
Status<> load_sound_file(Document& document, ChainOwner owner, std::uint64_t insert_id, std::string_view slot,
                         std::optional<std::filesystem::path> chosen);

/** The answer key of a slot's dialog in the file dialog service.  [any] */
std::string effect_file_dialog_key(ChainOwner owner, std::uint64_t insert_id, std::string_view slot);

/** The "Load…" button of a slot. A click opens the slot's dialog unless it
    is open already (a dialog that cannot start becomes a notice); an answer
    is loaded in the frame it arrives, a refusal becoming the notice
    "Cannot load {file}: {e}". True only in the frame of a successful load.  [ui] */
bool effect_file_row(editors::Ui& ui, Document& document, FileDialogs& dialogs, ChainOwner owner,
                     std::uint64_t insert_id, const dsp::FileSlot& slot);

/** The file cell of a slot's row: "None" without a path, else the file's
    name without its extension (the whole path on hover), then the engine's
    last word on the slot: an error in red (220, 70, 60), a description as
    it is. `engine` may be null (a stand-in).  [ui] */
void file_slot_status_line(editors::Ui& ui, const std::optional<std::string>& stored, const engine::Engine* engine,
                           std::uint64_t insert_id, std::string_view slot);

/** The button cell of a slot's row: "Load…" and, with a path stored,
    "Remove", which clears the slot.  [ui] */
void file_slot_buttons(editors::Ui& ui, Document& document, FileDialogs& dialogs, ChainOwner owner,
                       std::uint64_t insert_id, const dsp::FileSlot& slot, bool stored);

/** One row per file slot of the insert's processor: its label, its file
    cell and its buttons. For processors without a file interface of their
    own.  [ui] */
void effect_files_section(editors::Ui& ui, Document& document, FileDialogs& dialogs, ChainOwner owner,
                          const Insert& insert);

} // namespace orvella::ui
