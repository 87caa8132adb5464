/*
 * Shows file dialogs by running the zenity program: show turns the request into command-line
 * arguments, runs the program for its output and splits that into paths. Building arguments and
 * splitting output are free functions that start no process, and they must agree on the newline as
 * separator.
 */
#include "orvella/ui/dialogs/zenity_dialogs.hpp"

#include "orvella/core/child_output.hpp"

namespace orvella::ui {

namespace fs = std::filesystem;

std::vector<std::string> zenity_arguments(const NativeDialogRequest& request) {
    std::vector<std::string> args{ "--file-selection" };
    switch (request.operation) {
    case DialogOperation::OpenFile:
        break;
    case DialogOperation::OpenFiles:
        // Newlines never part the paths of a desktop's usual names, unlike
        // zenity's own "|".
        args.emplace_back("--multiple");
        args.emplace_back("--separator=\n");
        break;
    case DialogOperation::SaveFile:
        args.emplace_back("--save");
        break;
    case DialogOperation::PickFolder:
        args.emplace_back("--directory");
        break;
    }
    // "--name=value" keeps a value that starts with "-" a value.
    if (request.title)
        args.push_back("--title=" + *request.title);
    if (request.file_name)
        args.push_back("--filename=" + *request.file_name);
    for (const DialogFilter& filter : request.filters) {
        // A filter named Audio with the extensions wav and flac becomes "--file-filter=Audio |
        // *.wav *.flac".
        std::string arg = "--file-filter=" + filter.name + " |";
        for (const std::string& extension : filter.extensions)
            arg += " *." + extension;
        args.push_back(std::move(arg));
    }
    return args;
}

// Empty lines are skipped, so a final newline adds no path: "/a\n/b\n" gives /a and /b.
std::vector<fs::path> zenity_paths(std::string_view output) {
    std::vector<fs::path> paths;
    while (!output.empty()) {
        const std::size_t end = output.find('\n');
        const std::string_view line = output.substr(0, end);
        if (!line.empty())
            paths.emplace_back(std::string(line));
        if (end == std::string_view::npos)
            break;
        output.remove_prefix(end + 1);
    }
    return paths;
}

std::vector<fs::path> ZenityDialogs::show(const NativeDialogRequest& request) {
    const auto output = run_for_output(program_, zenity_arguments(request));
    // Gives the same empty list as an empty output, so callers cannot tell the two apart.
    if (!output)
        return {};
    return zenity_paths(*output);
}

} // namespace orvella::ui
