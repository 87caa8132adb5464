/*
 * Mounts a tmpfs of limited size on a folder for as long as the object lives; if the mount fails,
 * the object keeps the reason instead of throwing.
 */
#include "orvella/testing/small_mount.hpp"

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace orvella::testing {

SmallMount::SmallMount(std::filesystem::path folder, std::size_t bytes, Access access) : folder_(std::move(folder)) {
    std::error_code ec;
    std::filesystem::create_directory(folder_, ec);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    // A read-only mount starts empty and stays so, because nothing can be created in it
    // afterwards.
    const unsigned long flags = MS_NOSUID | MS_NODEV | MS_NOEXEC | (access == Access::ReadOnly ? MS_RDONLY : 0);
    if (::mount("orvella-test", folder_.c_str(), "tmpfs", flags, options.c_str()) == 0) {
        mounted_ = true;
        return;
    }
    why_not_ = "cannot mount a small file system here: " + std::string(std::strerror(errno));
}

SmallMount::~SmallMount() {
    // Detached: a file still open on it keeps nothing mounted in the folder.
    if (mounted_)
        ::umount2(folder_.c_str(), MNT_DETACH);
}

} // namespace orvella::testing
