#include "profile.hpp"

#include "orvella/core/folders.hpp"

namespace orvella::app {

namespace fs = std::filesystem;

Result<std::optional<fs::path>, ModeError> choose_profile(const WindowOptions& options) {
    std::optional<fs::path> folder;
    if (options.fresh) {
        auto scratch = scratch_dir();
        if (!scratch) {
            return fail(ModeError(scratch.error().message).within("cannot make a fresh profile"));
        }
        folder = *scratch / "fresh";
        // Our scratch folder is named with our process id, so anything already in
        // it was left by an ended process that had the same id.
        std::error_code ignored;
        fs::remove_all(*folder, ignored);
    } else if (options.profile) {
        folder = fs::path(*options.profile);
    }
    if (folder) {
        set_profile_folder(*folder);
    }
    return folder;
}

std::string fresh_start_notice(const fs::path& folder) {
    return "Fresh start: settings kept in " + folder.string() +
           " and thrown away at the next start\n";
}

} // namespace orvella::app
