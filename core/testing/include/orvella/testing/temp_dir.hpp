#pragma once
// A fresh empty folder under the system's temporary folder, removed with
// everything in it when the object goes; inside one folder of the test
// program's own, which goes when the program ends, so that what a process
// ending without unwinding (a death test's child) made goes too. Test
// support only.  [any]

#include <filesystem>
#include <set>
#include <string>

namespace orvella::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const noexcept { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

/** The names in `folder` (none when it cannot be read), for what a refused
    write must leave as it was. */
std::set<std::string> names_in(const std::filesystem::path& folder);

} // namespace orvella::testing
