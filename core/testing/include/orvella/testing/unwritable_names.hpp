#pragma once
// What may lie under a name the user gives a writer (a Save as, an export,
// a render's output) that the writer cannot take, for the tables that run
// every such writer over the same rows: a pipe or a socket, a folder, a name
// too long for its temporary file, a read-only file or folder, a full disk,
// a link that leads to a folder, to nothing or around in a loop, a ".." the
// system cannot climb, and a folder under the write's temporary name. Test
// support only.  [any]

#include "orvella/testing/small_mount.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvella::testing {

/** The size of the file system a row mounts: less than a mix or a copy of
    a media file. */
inline constexpr std::size_t k_unwritable_mount_bytes = 16 * 1024;

struct UnwritableName {
    const char* what;
    /** Plants what lies under `name` in `folder` (what a link leads to in
        the folder's parent); the name to write. */
    std::function<std::filesystem::path(const std::filesystem::path& folder, const std::string& name)> plant;
    /** A file system of k_unwritable_mount_bytes to mount on the folder
        before planting. */
    std::optional<SmallMount::Access> mount{};
    /** Whether only the write's temporary name ("{name}.tmp") is taken: a
        write into the name itself takes it. */
    bool at_temporary_name = false;
};

/** Every row, in the same order for each table.  [any] */
const std::vector<UnwritableName>& unwritable_names();

/** Makes `folder` for `row` (its file system mounted there, held in
    `mounted`, when it has one) and plants the row under `name`: the name
    to write, or none when the file system cannot be mounted here, which is
    said on the test's output.  [any] */
std::optional<std::filesystem::path> plant_unwritable(const UnwritableName& row, const std::filesystem::path& folder,
                                                      const std::string& name, std::optional<SmallMount>& mounted);

} // namespace orvella::testing
