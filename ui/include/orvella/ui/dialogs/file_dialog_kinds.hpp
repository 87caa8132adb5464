#pragma once
/** Every native file dialog of the program, as one kind each: the key its
    answer comes under, what the dialog shows (operation, title, filters,
    default file name) and how its answer is shaped. The file dialog service
    runs them; a window only says which kind it wants and with what name.

    Titles and filter names are English here and translated when the
    request is built, on the dialog's worker; the export window's own save
    dialogs bring theirs already translated.  [any] */

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** What the native dialog is asked to do. */
enum class DialogOperation : std::uint8_t { OpenFile, OpenFiles, SaveFile, PickFolder };

/** One entry of a dialog's type list: a display name and the extensions
    (no dots) it narrows the listing to. */
struct DialogFilter {
    std::string name{};
    std::vector<std::string> extensions{};
    friend bool operator==(const DialogFilter&, const DialogFilter&) = default;
};

/** What the native dialog service is handed; no dialog sets a starting
    folder. */
struct NativeDialogRequest {
    DialogOperation operation = DialogOperation::OpenFile;
    std::optional<std::string> title{};
    std::optional<std::string> file_name{};
    std::vector<DialogFilter> filters{};
    friend bool operator==(const NativeDialogRequest&, const NativeDialogRequest&) = default;
};

/** The audio files the program reads, in the order every audio dialog lists them. */
inline constexpr std::array<std::string_view, 19> k_audio_extensions{
    "wav", "wave", "aif", "aiff", "aifc", "flac", "mp3", "mp2", "ogg", "oga",
    "caf", "m4a", "m4b", "aac", "mp4", "mov", "mka", "mkv", "webm",
};
inline constexpr std::array<std::string_view, 6> k_drum_sound_extensions{ "wav", "flac", "aif", "aiff", "ogg", "mp3" };
inline constexpr std::array<std::string_view, 4> k_impulse_extensions{ "wav", "flac", "aif", "aiff" };

/** Which dialog a window launches. */
enum class FileDialogKind : std::uint8_t {
    OpenProject,    ///< "open-project", "open-project-tab"
    SaveProject,    ///< "save-project": carries the project's name
    ImportAudio,    ///< "import-audio": several paths
    ImportMidi,     ///< "import-midi"
    ExportMidi,     ///< "export-midi": carries the project's name
    Archive,        ///< "archive": carries the title without its unsaved marks
    Export,         ///< "export", "export-queue": the export window's request
    ExportTrack,    ///< "export-track": "{project} - {track}" and the format's extension
    NamCaptures,    ///< "nam-captures": several paths
    NamFolder,      ///< "nam-folder"
    TriggerOwnFile, ///< "trigger-own-file"
    PluginFolder,   ///< "plugin-folder"
    LocateAudio,    ///< "reference", "locate"
    EffectFile,     ///< "effect-file" with the insert and the file slot
    RigIr,          ///< "rig-ir"
};

/** What the export window hands its save dialogs: the default name without
    extension, the title and filter label already translated, and the one
    extension (no dot). */
struct SaveDialogRequest {
    std::string name{};
    std::string title{};
    std::string extension{};
    std::string filter_label{};
};

/** One launch: the key of the answer slot, the kind, and what the kind
    carries. */
struct FileDialogLaunch {
    std::string key{};
    FileDialogKind kind = FileDialogKind::OpenProject;
    /** The default file name without extension (the save kinds), or the file
        slot's name (`EffectFile`). */
    std::string name{};
    /** `Export`: the caller's title and filter label. */
    std::string title{};
    std::string filter_label{};
    /** `Export`, `ExportTrack`: the one extension; `EffectFile`: the slot's. */
    std::vector<std::string> extensions{};
    /** `EffectFile`: a slot of the amp-capture kind picks a folder. */
    bool folder = false;
};

/** Whether the kind answers several paths (else one path or nothing).  [any] */
bool answers_several_paths(FileDialogKind kind) noexcept;

/** The native dialog of a launch, titles and filter names translated.
    [any: the dialog's worker] */
NativeDialogRequest native_dialog_request(const FileDialogLaunch& launch);

/** Where the "save-project" dialog's choice is saved: its extension made
    "kesto", and the file put into a folder of its own name unless it lies
    in one already (compared byte for byte).  [any] */
std::filesystem::path save_project_answer(const std::filesystem::path& chosen);

/** The kind's answer from what the user chose: only "save-project" is
    shaped; nothing chosen stays nothing.  [any] */
std::vector<std::filesystem::path> shape_dialog_answer(FileDialogKind kind, std::vector<std::filesystem::path> chosen);

} // namespace orvella::ui
