#pragma once
// A fresh folder under the system's temporary folder, removed with all it
// holds when the benchmark is done with it.

#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace orvella::bench {

class ScratchDir {
public:
    ScratchDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orvella-bench-XXXXXX").string();
        path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::filesystem::path path;
};

} // namespace orvella::bench
