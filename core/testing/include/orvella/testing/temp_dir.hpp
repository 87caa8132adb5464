#pragma once
// A fresh empty folder under the system's temporary folder, removed with
// everything in it when the object goes. Test support only.  [any]

#include <filesystem>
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

} // namespace orvella::testing
