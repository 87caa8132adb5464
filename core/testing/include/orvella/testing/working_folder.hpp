#pragma once
// The process's working folder moved to a test's folder and put back when
// the object goes, for cases that give paths relative to it, as a user
// typing a command does. The working folder is the whole process's: the
// test must not run beside others that use it. Test support only.  [any]

#include <filesystem>

namespace orvella::testing {

class WorkingFolder {
public:
    explicit WorkingFolder(const std::filesystem::path& folder) : kept_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder() {
        std::error_code ignored;
        std::filesystem::current_path(kept_, ignored);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path kept_;
};

} // namespace orvella::testing
