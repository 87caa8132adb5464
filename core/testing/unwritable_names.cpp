/*
 * Holds a table of ways in which a file name can resist being written, and sets up one of them on
 * disk for a test. The folder comes first, as a small mount if the row asks for one and as a plain
 * folder otherwise; then the row's function plants its obstacle there and returns the path to
 * write to. That order matters, since a mount made later would hide what was planted. The caller
 * holds the mount and must keep it alive while it uses the path.
 */
#include "orvella/testing/unwritable_names.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvella::testing {

namespace fs = std::filesystem;

// Built once and shared. The rows hold functions rather than paths, so each can be planted again
// in another folder.
const std::vector<UnwritableName>& unwritable_names() {
    // For a row whose mount is the whole obstacle, so nothing has to be planted.
    const auto as_given = [](const fs::path& folder, const std::string& name) { return folder / name; };
    static const std::vector<UnwritableName> names = {
        { "a FIFO without a reader", [](const fs::path& folder, const std::string& name) {
              EXPECT_EQ(::mkfifo((folder / name).c_str(), 0600), 0);
              return folder / name; } },
        { "a link to a FIFO without a reader", [](const fs::path& folder, const std::string& name) {
              EXPECT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
              fs::create_symlink(folder / "pipe", folder / name);
              return folder / name; } },
        { "a folder", [](const fs::path& folder, const std::string& name) {
              fs::create_directory(folder / name);
              return folder / name; } },
        { "a socket", [](const fs::path& folder, const std::string& name) {
              // bind creates the entry in the file system, and it stays after the descriptor is
              // closed.
              const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
              sockaddr_un address{};
              address.sun_family = AF_UNIX;
              const std::string path = (folder / name).string();
              // The zeroed address and the one byte held back keep the path terminated.
              std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
              EXPECT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
              ::close(s);
              return folder / name; } },
        { "a name too long for its temporary file", [](const fs::path& folder, const std::string& name) {
              // The full name has 252 bytes, within the usual limit of 255, but ".tmp" makes it
              // 256. The given name must not be longer than 252, or the subtraction wraps around.
              return folder / (std::string(252 - name.size(), 'm') + name); } },
        { "a read-only file", [](const fs::path& folder, const std::string& name) {
              std::ofstream(folder / name) << "kept";
              EXPECT_EQ(::chmod((folder / name).c_str(), 0444), 0);
              return folder / name; } },
        { "a read-only folder", as_given, SmallMount::Access::ReadOnly },
        // Filled up first: even a small file finds no room.
        { "a full disk", [](const fs::path& folder, const std::string& name) {
              std::ofstream filler(folder / "filler", std::ios::binary);
              const std::string block(1024, 'f');
              // Flushing each block brings out the disk-full error here, which ends the loop. The
              // count, one block more than the mount's size, ends it in any case.
              for (std::size_t n = 0; n < k_unwritable_mount_bytes / 1024 + 1 && filler.write(block.data(), 1024) &&
                                      filler.flush();
                   ++n) {
              }
              return folder / name; }, SmallMount::Access::Writable },
        // What the system makes of the name: nothing a write could go to.
        { "a link to a folder", [](const fs::path& folder, const std::string& name) {
              fs::create_directories(folder.parent_path() / "elsewhere");
              fs::create_directory_symlink(folder.parent_path() / "elsewhere", folder / name);
              return folder / name; } },
        { "a link that leads to nothing", [](const fs::path& folder, const std::string& name) {
              // The folder "gone" is not made, so even a write that follows the link cannot create
              // the file.
              fs::create_symlink(folder.parent_path() / "gone" / name, folder / name);
              return folder / name; } },
        { "a link loop", [](const fs::path& folder, const std::string& name) {
              // Each of the two links leads to the other, so resolving the name fails with ELOOP.
              fs::create_symlink(folder / "loop", folder / name);
              fs::create_symlink(folder / name, folder / "loop");
              return folder / name; } },
        // One more than the system follows.
        { "a chain of 41 links to a file", [](const fs::path& folder, const std::string& name) {
              // Named after the folder, so that folders with the same parent do not share an end
              // file.
              const fs::path end = folder.parent_path() / (folder.filename().string() + " end");
              std::ofstream(end) << "kept";
              fs::path next = end;
              // Built from the end backwards: "link 40" points at the file and "link 1" at "link
              // 2". The name itself is the 41st link.
              for (int n = 40; n >= 1; --n) {
                  const fs::path link = folder / ("link " + std::to_string(n));
                  fs::create_symlink(next, link);
                  next = link;
              }
              fs::create_symlink(next, folder / name);
              return folder / name; } },
        { "a missing folder and ..", [](const fs::path& folder, const std::string& name) {
              // Shortened as text this would be a good path, but the system looks up "nosuch"
              // first and fails there.
              return folder / "nosuch" / ".." / name; } },
        { "a file and ..", [](const fs::path& folder, const std::string& name) {
              // Here the lookup of ".." fails because notes.txt is not a folder.
              std::ofstream(folder / "notes.txt") << "kept";
              return folder / "notes.txt" / ".." / name; } },
        // What stands under the write's temporary name is none of the program's.
        { "an empty folder at the temporary name", [](const fs::path& folder, const std::string& name) {
              // A plain remove could clear an empty folder away; the file in the next row's folder
              // would make such a remove fail.
              fs::create_directory(folder / (name + ".tmp"));
              return folder / name; }, std::nullopt, true },
        { "a folder holding a file at the temporary name", [](const fs::path& folder, const std::string& name) {
              fs::create_directory(folder / (name + ".tmp"));
              std::ofstream(folder / (name + ".tmp") / "kept") << "kept";
              return folder / name; }, std::nullopt, true },
    };
    return names;
}

// An empty result means that the mount could not be made here, so the row is to be passed over
// rather than failed.
std::optional<fs::path> plant_unwritable(const UnwritableName& row, const fs::path& folder, const std::string& name,
                                         std::optional<SmallMount>& mounted) {
    if (row.mount) {
        // emplace first ends a mount still held from an earlier row. SmallMount creates the folder
        // itself, so only the other branch has to.
        mounted.emplace(folder, k_unwritable_mount_bytes, *row.mount);
        if (!mounted->mounted()) {
            std::cout << "[ SKIPPED  ] " << row.what << ": " << mounted->why_not() << '\n';
            return std::nullopt;
        }
    } else {
        fs::create_directory(folder);
    }
    return row.plant(folder, name);
}

} // namespace orvella::testing
