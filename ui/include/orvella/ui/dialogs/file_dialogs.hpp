#pragma once
/** The native file dialogs, run so that the window never waits for them.

    A desktop's file dialog returns only once the user has chosen, and the
    interface thread draws every frame, so each dialog runs on a detached
    worker thread of its own and hands its one answer to an answer slot. The
    windows launch and poll slots by key on the interface thread, one slot
    per key and answer shape for the whole program (the main window and its
    secondary windows share the service); while a dialog waits under a key no
    second one opens under it.

    `FileDialogs` is what the windows see, so a test answers in their place;
    `FileDialogService` is the real one over a `NativeFileDialogs` back-end
    (zenity in the running program).  [ui] */

#include "orvella/core/result.hpp"
#include "orvella/ui/dialogs/file_dialog_kinds.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvella::ui {

/** The file dialogs as the windows use them.  [ui] */
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    /** Whether a dialog under `key` waits for the user.  [ui] */
    virtual bool waiting(std::string_view key) const = 0;
    /** Shows the dialog `launch` asks for under its key, unless one waits
        there (then nothing changes). An answer nobody took is dropped. When
        no worker can be started, its text, and nothing is left behind.  [ui] */
    virtual Status<std::string> open(FileDialogLaunch launch) = 0;
    /** The answer of a one-path dialog under `key`, once: a chosen path, or
        none when the dialog closed without one; no value while nothing has
        answered (or no such dialog was launched).  [ui] */
    virtual std::optional<std::optional<std::filesystem::path>> take_answer(std::string_view key) = 0;
    /** The same for a several-paths dialog: the paths, empty when nothing
        was chosen.  [ui] */
    virtual std::optional<std::vector<std::filesystem::path>> take_answers(std::string_view key) = 0;
    /** Dialogs launched whose native dialog has not returned yet; windows
        kept above the main one step down to the normal level while it is
        above zero.  [any] */
    virtual std::uint64_t open_dialog_count() const = 0;
    /** How a worker wakes the window when it answers; callable from any
        thread, an empty function when no window is there.  [ui] */
    virtual void set_wake(std::function<void()> wake) { (void)wake; }
};

/** The desktop's file dialogs.  [worker] */
class NativeFileDialogs {
public:
    virtual ~NativeFileDialogs() = default;
    /** Shows the dialog and waits for the user: the chosen paths, none when
        the user cancelled or no dialog could be shown.  [worker] */
    virtual std::vector<std::filesystem::path> show(const NativeDialogRequest& request) = 0;
};

// ---- the launches of the main window's dialogs ------------------------------
// Each launches unless a dialog waits under its key; a refused worker thread
// gives the system's text.  [ui]

/** "open-project" (the current tab) or "open-project-tab". */
Status<std::string> file_dialog_open_project(FileDialogs& dialogs, std::string_view key);
/** "save-project", proposing "{project_name}.kesto". */
Status<std::string> open_save_project_dialog(FileDialogs& dialogs, std::string project_name);
Status<std::string> open_import_audio_dialog(FileDialogs& dialogs);
Status<std::string> open_import_midi_dialog(FileDialogs& dialogs);
/** "export-midi", proposing "{name}.mid". */
Status<std::string> open_export_midi_dialog(FileDialogs& dialogs, std::string name);
/** "archive", proposing "{name}.tar.gz". */
Status<std::string> open_archive_dialog(FileDialogs& dialogs, std::string name);
/** "export-track", proposing "{name}.{extension}". */
Status<std::string> open_export_track_dialog(FileDialogs& dialogs, std::string name, std::string_view extension);

/** The export window's save dialogs, launched and polled in one call each
    frame: launches when `open_now` and none waits under `key`, then polls.
    The chosen path once answered; nothing before, and nothing for a
    cancel, whose slot goes all the same.  [ui] */
std::optional<std::filesystem::path> open_file_dialog(FileDialogs& dialogs, std::string_view key, bool open_now,
                                                      SaveDialogRequest request);

/** The dialogs launched program-wide whose native dialog has not returned.  [any] */
std::uint64_t open_dialog_count() noexcept;

/** Starts `work` on a detached thread of the default stack size; the
    system's text when refused.  [any] */
using DialogThreadStarter = std::function<Status<std::string>(std::function<void()> work)>;

namespace detail {
/** A slot's channel: one answer from the worker, or the worker's end
    without one; shared by the slot and its worker. */
struct DialogChannel;
/** The window's wake, shared with the workers. */
struct DialogWake;
} // namespace detail

/** The dialog service over a native back-end.  [ui] */
class FileDialogService final : public FileDialogs {
public:
    struct Options {
        std::shared_ptr<NativeFileDialogs> native{};
        /** How long a worker waits before it shows its dialog. */
        std::chrono::milliseconds open_delay{ 200 };
        /** None: a detached `std::thread`. */
        DialogThreadStarter start_thread{};
    };

    explicit FileDialogService(Options options);

    bool waiting(std::string_view key) const override;
    Status<std::string> open(FileDialogLaunch launch) override;
    std::optional<std::optional<std::filesystem::path>> take_answer(std::string_view key) override;
    std::optional<std::vector<std::filesystem::path>> take_answers(std::string_view key) override;
    std::uint64_t open_dialog_count() const override { return ui::open_dialog_count(); }
    void set_wake(std::function<void()> wake) override;
    /** The slots held, of both shapes.  [ui] */
    std::size_t slot_count() const noexcept { return one_.size() + several_.size(); }

private:
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
    };
    /** The slots of one answer shape by key; looked up without a copy of the key. */
    using Slots = std::unordered_map<std::string, std::shared_ptr<detail::DialogChannel>, KeyHash, std::equal_to<>>;

    Slots& slots_for(bool several) noexcept { return several ? several_ : one_; }
    const Slots& slots_for(bool several) const noexcept { return several ? several_ : one_; }
    /** Takes a slot's answer out when there is one, removing the slot.  [ui] */
    std::optional<std::vector<std::filesystem::path>> take(bool several, std::string_view key);

    Options options_;
    Slots one_{};
    Slots several_{};
    std::shared_ptr<detail::DialogWake> wake_;
};

} // namespace orvella::ui
