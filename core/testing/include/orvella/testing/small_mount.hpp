#pragma once
// A small file system of the test's own, mounted on a folder inside the
// test's temporary folder and taken away with the object: a disk that is
// full after a few kilobytes, or one that is read-only, which root's writes
// cannot go past as they go past a folder's mode. Only where the test may
// mount (root with the right to); elsewhere `mounted()` is false and the
// test says why it could not look. Test support only.  [any]

#include <cstddef>
#include <filesystem>
#include <string>

namespace orvella::testing {

class SmallMount {
public:
    enum class Access { Writable, ReadOnly };

    /** Makes `folder` (its parent must exist) and mounts a memory file
        system of `bytes` there.  [any] */
    SmallMount(std::filesystem::path folder, std::size_t bytes, Access access = Access::Writable);
    ~SmallMount();
    SmallMount(const SmallMount&) = delete;
    SmallMount& operator=(const SmallMount&) = delete;

    bool mounted() const noexcept { return mounted_; }
    /** Why it is not mounted, for the skipped test's line. */
    const std::string& why_not() const noexcept { return why_not_; }
    const std::filesystem::path& folder() const noexcept { return folder_; }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
    std::string why_not_;
};

} // namespace orvella::testing
