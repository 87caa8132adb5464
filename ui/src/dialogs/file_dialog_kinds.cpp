/*
 * Maps each kind of file dialog to the request the native dialog is shown with, and fits the
 * chosen paths to what the program stores. The dialog service calls native_dialog_request before
 * showing and shape_dialog_answer after, both inside the job it hands to its thread starter, so
 * titles and filter names are translated there too. Most kinds go through request(), which
 * translates English text; Export and EffectFile fill the request themselves. No state is kept
 * between calls.
 */
#include "orvella/ui/dialogs/file_dialog_kinds.hpp"

#include "orvella/core/project_paths.hpp"
#include "orvella/editors/text/translation.hpp"

#include <utility>

namespace orvella::ui {

namespace fs = std::filesystem;

namespace {

// Copies the fixed views into owned strings, since a filter keeps its own list.
template <std::size_t N>
std::vector<std::string> listed(const std::array<std::string_view, N>& extensions) {
    return { extensions.begin(), extensions.end() };
}

std::string translated(std::string_view english) { return std::string(editors::tr(english)); }

DialogFilter filter(std::string_view english_name, std::vector<std::string> extensions) {
    return { translated(english_name), std::move(extensions) };
}

// Without an english_title the request's title stays unset, and without a file_name no name is
// proposed.
NativeDialogRequest request(DialogOperation operation, std::optional<std::string_view> english_title,
                            std::vector<DialogFilter> filters, std::optional<std::string> file_name = std::nullopt) {
    NativeDialogRequest r;
    r.operation = operation;
    if (english_title)
        r.title = translated(*english_title);
    r.file_name = std::move(file_name);
    r.filters = std::move(filters);
    return r;
}

// Adds to the name and replaces nothing: "take.1" with "mid" gives "take.1.mid".
std::string with_extension(std::string name, std::string_view extension) {
    name += '.';
    name += extension;
    return name;
}

// Calling front() on an empty list is undefined, so a launch without extensions yields an empty
// string instead.
std::string first_or_empty(const std::vector<std::string>& extensions) {
    return extensions.empty() ? std::string() : extensions.front();
}

} // namespace

// Decides which slot map the service files the launch under, so answers of these kinds are
// collected with take_answers and all others with take_answer. It has to agree with the cases
// below that ask for OpenFiles.
bool answers_several_paths(FileDialogKind kind) noexcept {
    return kind == FileDialogKind::ImportAudio || kind == FileDialogKind::NamCaptures;
}

NativeDialogRequest native_dialog_request(const FileDialogLaunch& l) {
    using Op = DialogOperation;
    switch (l.kind) {
    case FileDialogKind::OpenProject:
        return request(Op::OpenFile, "Open project", { filter("Orvella project", { "kesto" }) });
    case FileDialogKind::SaveProject:
        return request(Op::SaveFile, "Save project", { filter("Orvella project", { "kesto" }) },
                       with_extension(l.name, k_project_extension));
    case FileDialogKind::ImportAudio:
        return request(Op::OpenFiles, "Import audio", { filter("Audio", listed(k_audio_extensions)) });
    case FileDialogKind::ImportMidi:
        return request(Op::OpenFile, "Import MIDI file", { filter("MIDI file", { "mid", "midi" }) });
    case FileDialogKind::ExportMidi:
        return request(Op::SaveFile, "Export MIDI file", { filter("MIDI file", { "mid" }) },
                       with_extension(l.name, "mid"));
    case FileDialogKind::Archive:
        // The name proposed ends ".tar.gz" while the list narrows to "gz":
        // the desktop's filters know only the last extension.
        return request(Op::SaveFile, "Archive project", { filter("Project archive", { "gz" }) },
                       with_extension(l.name, "tar.gz"));
    // The title and filter label come from the launch and are used as they stand; request() would
    // send them through translation.
    case FileDialogKind::Export: {
        NativeDialogRequest r;
        r.operation = Op::SaveFile;
        r.title = l.title;
        r.file_name = with_extension(l.name, first_or_empty(l.extensions));
        r.filters = { { l.filter_label, { first_or_empty(l.extensions) } } };
        return r;
    }
    case FileDialogKind::ExportTrack:
        return request(Op::SaveFile, "Export track", { filter("Audio file", { first_or_empty(l.extensions) }) },
                       with_extension(l.name, first_or_empty(l.extensions)));
    case FileDialogKind::NamCaptures:
        return request(Op::OpenFiles, std::nullopt, { filter("NAM captures", { "nam" }) });
    case FileDialogKind::NamFolder:
        return request(Op::PickFolder, std::nullopt, {});
    case FileDialogKind::TriggerOwnFile:
        return request(Op::OpenFile, std::nullopt, { filter("Audio", listed(k_drum_sound_extensions)) });
    case FileDialogKind::PluginFolder:
        return request(Op::PickFolder, "Plugin folder", {});
    case FileDialogKind::LocateAudio:
        return request(Op::OpenFile, "Locate audio file", { filter("Audio", listed(k_audio_extensions)) });
    // Here the launch's name is the English title, not a file name, and no name is proposed. The
    // title is set first because the filter reuses its translated text as a label.
    case FileDialogKind::EffectFile: {
        NativeDialogRequest r;
        r.title = translated(l.name);
        if (l.folder) {
            r.operation = Op::PickFolder;
        } else {
            r.operation = Op::OpenFile;
            r.filters = { { *r.title, l.extensions } };
        }
        return r;
    }
    case FileDialogKind::RigIr:
        return request(Op::OpenFile, std::nullopt, { filter("Impulse response", listed(k_impulse_extensions)) });
    }
    // Reached only when the kind matches no case above; the request then holds its defaults.
    return {};
}

// Picking "/music/Song" gives the stem "Song" in "/music", a folder of another name, so
// project_file_in_folder decides the path. "Song.v2" also ends with the stem "Song", because ".v2"
// counts as its extension.
fs::path save_project_answer(const fs::path& chosen) {
    fs::path file = chosen;
    // A dot after the name's first character starts an extension, which
    // the project's replaces; `replace_extension` reads it the same way.
    file.replace_extension(k_project_extension);
    const std::string stem = file.stem().string();
    const fs::path folder = file.parent_path();
    // A file already in a folder of its own name, such as "Song" inside "/music/Song", is kept, so
    // saving over an existing project leaves its path alone.
    if (folder.filename().string() == stem)
        return file;
    return project_file_in_folder(folder, stem);
}

// The service makes the paths whole beforehand, which gives save_project_answer a parent folder to
// compare. An empty list, meaning nothing was chosen, stays empty.
std::vector<fs::path> shape_dialog_answer(FileDialogKind kind, std::vector<fs::path> chosen) {
    if (kind == FileDialogKind::SaveProject)
        for (fs::path& path : chosen)
            path = save_project_answer(path);
    return chosen;
}

} // namespace orvella::ui
