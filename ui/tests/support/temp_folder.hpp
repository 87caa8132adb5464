#pragma once
// A folder of one test, made empty when the test begins and removed when it
// ends, named after the test and its process so parallel runs do not meet,
// two whole runs of one program at once among them; the whole text of a
// file the test wrote, and a file written whole, folders and all.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

namespace orvella::ui::test {

struct TempFolder {
    std::filesystem::path path;
    explicit TempFolder(std::string_view prefix) {
        const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
        path = std::filesystem::temp_directory_path() /
               (std::string(prefix) + std::to_string(run.random_seed()) + "-" + std::to_string(::getpid()) + "-" +
                run.current_test_info()->name());
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_text(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace orvella::ui::test
