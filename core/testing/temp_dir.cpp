#include "orvella/testing/temp_dir.hpp"

#include <cstdlib>
#include <stdexcept>
#include <stdlib.h>
#include <unistd.h>

namespace orvella::testing {

namespace {

namespace fs = std::filesystem;

/** One folder of the test program's own, holding every `TempDir` it makes,
    removed when the program ends. A death test's child (the program
    started again, or forked) ends without unwinding, so the folders its
    test made would outlive it: it takes its parent's folder instead,
    handed down in the environment, and the parent removes it. Only the
    process that made the folder removes it, so a forked child that exits
    normally leaves its parent's in place. */
class ProgramFolder {
public:
    static constexpr const char* k_variable = "ORVELLA_TEST_PROGRAM_FOLDER";

    ProgramFolder() {
        if (const char* given = std::getenv(k_variable); given != nullptr && *given != '\0') {
            std::error_code error;
            if (fs::is_directory(given, error)) {
                path_ = given;
                return;
            }
        }
        std::string pattern = (fs::temp_directory_path() / "orvella-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        owner_ = ::getpid();
        ::setenv(k_variable, path_.c_str(), 1);
    }
    ~ProgramFolder() {
        if (owner_ != ::getpid())
            return;
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const fs::path& path() const noexcept { return path_; }

private:
    fs::path path_;
    pid_t owner_ = 0;  // 0: handed down, the parent's to remove
};

const fs::path& program_folder() {
    // Made at the first use, so that a folder made while statics are still
    // being set up finds it ready, and removed after every static made later.
    static const ProgramFolder folder;
    return folder.path();
}

} // namespace

TempDir::TempDir() {
    std::string pattern = (program_folder() / "XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::set<std::string> names_in(const std::filesystem::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.insert(it->path().filename().string());
    return names;
}

} // namespace orvella::testing
