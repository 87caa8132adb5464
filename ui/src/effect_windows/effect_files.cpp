/*
 * Puts a chosen sound file into a processor's slot and draws the rows that show, load and remove
 * it. A click opens a dialog under a key built from owner, insert and slot; a later frame collects
 * the answer under the same key and hands it to `load_sound_file`. In a saved project the file is
 * first found in, or copied into, the models folder, and only then does a history edit store its
 * path, so a failed copy leaves the project as it was. Removing runs through the same edit without
 * a path.
 */
#include "effect_windows/effect_files.hpp"

#include "dialogs/dialog_controls.hpp"
#include "document/notice_text.hpp"

#include "orvella/core/file_copy.hpp"
#include "orvella/core/file_path.hpp"
#include "orvella/core/project_paths.hpp"
#include "orvella/core/whole_path.hpp"
#include "orvella/dsp/processor_registry.hpp"
#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/style.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/ui/dialogs/file_dialogs.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/document/media_collection.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;

constexpr editors::Rgba k_error_red = editors::Rgba::rgb(220, 70, 60);

// Whether two files hold the same bytes; false when either cannot be read.
bool same_bytes(const fs::path& a, const fs::path& b) {
    // A failed read counts as different, so the callers try the next number rather than reuse a
    // file they could not compare.
    const auto same = same_file_bytes(a, b);
    return same && *same;
}

// "kick.wav", "kick 2.wav", "kick 3.wav", ...
fs::path numbered(const fs::path& folder, const std::string& name, int number) {
    if (number == 1)
        return folder / name;
    const fs::path n(name);
    // Only the last extension moves behind the number: "take.1.wav" with number 2 becomes "take.1
    // 2.wav". A name without an extension, or with just a leading dot such as ".kick", gets the
    // number at its end: ".kick 2".
    const bool dotted = n.has_extension() && n.stem() != n;
    std::string stem = dotted ? n.stem().string() : name;
    return folder / (stem + " " + std::to_string(number) + (dotted ? n.extension().string() : std::string()));
}

// Copies a file to `target` by way of a temporary name beside it, so that
// nobody ever reads half a file under the final name.
Status<> copy_through_temporary(const fs::path& file, const fs::path& target) {
    if (auto copied = copy_file_replacing(file, target); !copied)
        return fail(std::move(copied.error().message));
    return k_ok;
}

// Every file directly in a folder (subfolders and unreadable entries passed
// over), or the text of why the folder cannot be listed.
Result<std::vector<fs::path>> files_in(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return fail(ec.message());
    std::vector<fs::path> files;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            return fail(ec.message());
        std::error_code status_error;
        if (it->is_regular_file(status_error))
            files.push_back(it->path());
    }
    return files;
}

// The file's place in "Models": its own name when free or holding the same
// bytes, else the first free numbered name; copied there unless the same.
Result<fs::path> copy_file_into(const fs::path& file, const fs::path& models, const std::string& name) {
    // Stops at the first name that is free or already holds these bytes. With a different
    // "kick.wav" and an identical "kick 2.wav" in place, number 1 is passed over and number 2 is
    // returned without a copy.
    for (int number = 1;; ++number) {
        const fs::path target = numbered(models, name, number);
        std::error_code ec;
        // `symlink_status` does not follow links, so a link whose target is gone still counts as
        // taken and is not written over.
        const bool taken = fs::exists(fs::symlink_status(target, ec));
        if (!taken) {
            if (auto copied = copy_through_temporary(file, target); !copied)
                return fail(std::move(copied.error().message));
            return target;
        }
        // A folder of this name is no match either and sends the search to the next number.
        if (fs::is_regular_file(target, ec) && same_bytes(file, target))
            return target;
    }
}

// A folder of captures: its files copied into a folder of its name in
// "Models", or of a numbered name when one of that name holds other files.
Result<fs::path> copy_folder_into(const fs::path& folder, const fs::path& models, const std::string& name) {
    // Listed before any target folder is made, so a folder that cannot be read leaves no empty
    // copy behind.
    auto files = files_in(folder);
    if (!files)
        return fail(std::move(files.error().message));
    for (int number = 1;; ++number) {
        const fs::path target = numbered(models, name, number);
        std::error_code ec;
        if (fs::exists(fs::symlink_status(target, ec))) {
            // The comparison runs from the source's files only: one that is missing or different
            // in the target rules it out, while further files in the target do not matter.
            const bool same = fs::is_directory(target, ec) &&
                              std::all_of(files->begin(), files->end(), [&](const fs::path& f) {
                                  return same_bytes(f, target / f.filename());
                              });
            if (same)
                return target;
            continue;
        }
        fs::create_directories(target, ec);
        if (ec)
            return fail(ec.message());
        for (const fs::path& f : *files)
            if (auto copied = copy_through_temporary(f, target / f.filename()); !copied)
                return fail(std::move(copied.error().message));
        return target;
    }
}

// What a saved project's slot stores for a chosen path: the path under the
// project folder of the file as found in, or copied into, "Models".
Result<FilePath> model_path(const fs::path& project_file, const fs::path& chosen) {
    const std::string name(FilePath(chosen).file_name());
    // The last component becomes the name of the copy, so a path without a usable one is refused
    // before any folder is made.
    if (name.empty() || name == "..")
        return fail(std::string(editors::tr("not a file")));
    const fs::path models = project_folder(project_file) / k_models_folder;
    // Something already below the models folder is stored where it lies. Without this, a file in
    // one of its subfolders would be copied again to the top.
    if (path_within(chosen, models))
        return FilePath(relative_media_path(project_file, chosen));
    std::error_code ec;
    // A folder that exists already is no error here, so this needs no check beforehand.
    fs::create_directories(models, ec);
    if (ec)
        return fail(ec.message());
    // `is_directory` also answers false for a path that cannot be examined, which then takes the
    // file route.
    auto target = fs::is_directory(chosen, ec) ? copy_folder_into(chosen, models, name)
                                               : copy_file_into(chosen, models, name);
    if (!target)
        return fail(std::move(target.error().message));
    return FilePath(relative_media_path(project_file, *target));
}

} // namespace

Status<> load_sound_file(Document& document, ChainOwner owner, std::uint64_t insert_id, std::string_view slot,
                         std::optional<fs::path> chosen) {
    // Stays empty when no path is given, and the edit below then clears the slot. Everything that
    // can fail comes before that edit.
    std::optional<FilePath> stored;
    if (chosen && document.path) {
        auto path = model_path(*document.path, *chosen);
        if (!path)
            return fail(std::move(path.error().message));
        stored = std::move(*path);
    } else if (chosen) {
        // An unsaved project has no folder to copy into, so the slot refers to the file in its
        // present place.
        stored = FilePath(*chosen);
    }
    const std::string_view label = stored ? "Load file" : "Remove file";
    document.history.edit(std::string(editors::tr(label)), std::nullopt, [&](Project& project) {
        project.set_insert_file(owner, insert_id, std::string(slot), std::move(stored));
    });
    return k_ok;
}

// For the master the id is written as 0 whatever `owner.id` holds, so the same slot gives the same
// key each time. For another owner of kind number 1 with id 7, insert 42 and slot "a", the key is
// "file-dialog:1:7:effect-file:42:a".
std::string effect_file_dialog_key(ChainOwner owner, std::uint64_t insert_id, std::string_view slot) {
    return "file-dialog:" + std::to_string(static_cast<unsigned>(owner.kind)) + ":" +
           std::to_string(owner.kind == ChainOwner::Kind::Master ? 0 : owner.id) + ":effect-file:" +
           std::to_string(insert_id) + ":" + std::string(slot);
}

bool effect_file_row(editors::Ui& ui, Document& document, FileDialogs& dialogs, ChainOwner owner,
                     std::uint64_t insert_id, const dsp::FileSlot& slot) {
    const std::string key = effect_file_dialog_key(owner, insert_id, slot.id);
    // Each row's button has the same label; the dialog key as ID scope keeps ImGui from taking
    // them for one button.
    ImGui::PushID(key.c_str());
    const editors::Response button = dialog_button_fill(ui, editors::tr("Load…"), std::nullopt);
    ImGui::PopID();
    if (button.clicked && !dialogs.waiting(key)) {
        FileDialogLaunch launch;
        launch.key = key;
        launch.kind = FileDialogKind::EffectFile;
        launch.name = slot.name;
        launch.extensions = slot.extensions;
        launch.folder = slot.kind == dsp::FileKind::amp_capture;
        if (const auto opened = dialogs.open(std::move(launch)); !opened)
            document.push_notice(detail::notice_text("Cannot open the file dialog: {error}", { { "error", opened.error() } }));
    }
    // Asked for in each drawing, clicked or not, because the dialog answers in some later frame.
    // An answer is therefore loaded only while the row is being drawn.
    auto answer = dialogs.take_answer(key);
    if (!answer || !*answer)
        return false; // nothing yet, or the dialog was cancelled
    const fs::path chosen = std::move(**answer);
    if (auto loaded = load_sound_file(document, owner, insert_id, slot.id, chosen); !loaded) {
        document.push_notice(detail::notice_text("Cannot load {file}: {e}",
                                                 { { "file", chosen.string() }, { "e", loaded.error().message } }));
        return false;
    }
    return true;
}

void file_slot_status_line(editors::Ui& ui, const std::optional<std::string>& stored, const engine::Engine* engine,
                           std::uint64_t insert_id, std::string_view slot) {
    const editors::Palette palette = editors::ui_palette(ui);
    const editors::FontId font = ui.style().font(editors::TextStyle::Body);
    if (!stored) {
        editors::label(ui, editors::tr("None"), font, palette.text);
        return;
    }
    const FilePath path(*stored);
    const std::string_view name = path.file_name();
    // ".." is shown whole, as it is no file name to take an extension from.
    editors::Response shown =
        editors::label(ui, name == ".." ? name : file_stem(name), font, palette.text);
    editors::attach_tooltip(shown, *stored);
    // There are three outcomes: a null pointer means there is nothing to report, an error gives
    // its message, and a value gives a description that is left out when empty.
    const Result<std::string>* status = engine != nullptr ? engine->file_slot_status(insert_id, slot) : nullptr;
    if (status == nullptr)
        return;
    if (!*status) {
        editors::same_line(8.0f);
        editors::label(ui, status->error().message, font, k_error_red);
    } else if (!status->value().empty()) {
        editors::same_line(8.0f);
        editors::label(ui, status->value(), font, palette.text);
    }
}

void file_slot_buttons(editors::Ui& ui, Document& document, FileDialogs& dialogs, ChainOwner owner,
                       std::uint64_t insert_id, const dsp::FileSlot& slot, bool stored) {
    // `stored` was read before this call, so after a first load "Remove" appears only once the
    // caller passes the new state in a later frame.
    effect_file_row(ui, document, dialogs, owner, insert_id, slot);
    if (!stored)
        return;
    editors::same_line(6.0f);
    // The slot's id keeps the "Remove" buttons of several rows apart.
    ImGui::PushID(slot.id.c_str());
    const editors::Response remove = dialog_button_fill(ui, editors::tr("Remove"), std::nullopt);
    ImGui::PopID();
    if (remove.clicked)
        (void)load_sound_file(document, owner, insert_id, slot.id, std::nullopt); // clearing cannot fail
}

void effect_files_section(editors::Ui& ui, Document& document, FileDialogs& dialogs, ChainOwner owner,
                          const Insert& insert) {
    const dsp::ProcessorDescriptor* descriptor = dsp::find_descriptor(insert.effect);
    // A key without a built-in descriptor, or a processor without file slots, draws nothing at
    // all.
    if (descriptor == nullptr || descriptor->files.empty())
        return;
    const editors::Palette palette = editors::ui_palette(ui);
    const editors::FontId font = ui.style().font(editors::TextStyle::Body);
    const engine::Engine* engine = document.engine ? document.engine->handle() : nullptr;
    // The insert may go away under a click of this frame: its id and slots
    // are kept first.
    const std::uint64_t insert_id = insert.id;
    // The slots belong to the descriptor, so pointers to them do; the paths belong to the insert
    // and are copied, since a load or removal in one row edits the project before the next row is
    // drawn.
    std::vector<std::pair<const dsp::FileSlot*, std::optional<std::string>>> rows;
    for (const dsp::FileSlot& slot : descriptor->files) {
        const auto file = insert.files.find(slot.id);
        rows.emplace_back(&slot, file != insert.files.end() ? std::optional<std::string>(file->second.str())
                                                            : std::nullopt);
    }
    // `EndTable` may be called only after `BeginTable` returned true. When it returns false the
    // rows are not drawn, so no dialog answer is taken in that frame.
    if (!ImGui::BeginTable("effect-files", 3, ImGuiTableFlags_SizingFixedFit))
        return;
    for (const auto& [slot, stored] : rows) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        editors::label(ui, editors::tr(slot->name), font, palette.text_weak);
        ImGui::TableNextColumn();
        file_slot_status_line(ui, stored, engine, insert_id, slot->id);
        ImGui::TableNextColumn();
        file_slot_buttons(ui, document, dialogs, owner, insert_id, *slot, stored.has_value());
    }
    ImGui::EndTable();
}

} // namespace orvella::ui
