#pragma once
/** The desktop's file dialogs through zenity: one child process per dialog,
    started with an argument vector (no shell ever reads a title, a name or
    a filter) and read for its answer, one path per line.

    [x] open one file, open several files, save a file, pick a folder
    [x] title, default file name, filters
    [ ] starting folder (no dialog of the program sets one)
    [ ] confirming an overwrite (left to the caller)  [worker] */

#include "orvella/ui/dialogs/file_dialogs.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

class ZenityDialogs final : public NativeFileDialogs {
public:
    /** `program`: the zenity to run, found on the search path without a
        folder.  [any] */
    explicit ZenityDialogs(std::filesystem::path program = "zenity") : program_(std::move(program)) {}
    /** Runs zenity and waits for it: its paths when it ends with status 0,
        none on a cancel (status 1) or any other failure.  [worker] */
    std::vector<std::filesystem::path> show(const NativeDialogRequest& request) override;

private:
    std::filesystem::path program_;
};

/** The arguments after the program's name: each title, name and filter
    one argument of its own.  [any] */
std::vector<std::string> zenity_arguments(const NativeDialogRequest& request);

/** The paths of zenity's output: one per line, empty lines skipped.  [any] */
std::vector<std::filesystem::path> zenity_paths(std::string_view output);

} // namespace orvella::ui
