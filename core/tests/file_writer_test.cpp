// Core's writer, under what a project folder made elsewhere may hold where
// the program writes (a take, a cache, a copy, a setting): a link, a pipe, a
// folder. Every way to write a file either replaces a link with a file of
// its own or refuses it, and never waits on a pipe; the file a link points
// at is never changed.
#include "orvella/core/atomic_file.hpp"
#include "orvella/core/file_copy.hpp"
#include "orvella/testing/planted_names.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "support/project_file_fixture.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace orvella {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

/** Writes "new" to an open descriptor and closes it; false on any failure. */
bool write_new_and_close(int fd) {
    if (fd < 0)
        return false;
    const bool wrote = ::write(fd, "new", 3) == 3;
    return ::close(fd) == 0 && wrote;
}

// Every way to write a file, under each thing a folder made elsewhere may
// hold at the name: a writer that makes a new file replaces a file or a
// link (the link itself, whatever it leads to), a writer in place refuses
// a link, and none of them opens a pipe or a folder there: each is refused
// at once, without waiting for a reader.
TEST(FileWriter, WhatLiesUnderTheNameIsReplacedOrRefusedNeverWrittenThroughOrWaitedOn) {
    using testing::Planted;
    /** A writer that makes a new file, one that writes in place (a file of
        its folder, or nothing there), one that makes only what is not yet. */
    enum class Rule { Replacing, InPlace, OnlyNew };
    struct Case {
        const char* what;
        /** Writes "new" to `name`; the refusal's text, or none when it wrote. */
        std::function<std::optional<std::string>(const fs::path& name, const fs::path& source)> write;
        Rule rule;
    };
    const auto writes = [](Rule rule, Planted kind) {
        switch (rule) {
        case Rule::Replacing:
            return !testing::is_special(kind);
        case Rule::InPlace:
            return kind == Planted::Nothing || kind == Planted::File;
        case Rule::OnlyNew:
            return kind == Planted::Nothing;
        }
        return false;
    };
    const auto errno_text = [](int fd) -> std::optional<std::string> {
        if (fd < 0)
            return std::string(std::strerror(errno));
        if (!write_new_and_close(fd))
            return std::string("the write failed");
        return std::nullopt;
    };
    const auto status_text = [](const auto& status) -> std::optional<std::string> {
        if (status.ok())
            return std::nullopt;
        return status.error().display();
    };
    const auto code_text = [](std::error_code error) -> std::optional<std::string> {
        if (!error)
            return std::nullopt;
        return error.message();
    };
    const Case cases[] = {
        { "write_file_atomically", [&](const fs::path& name, const fs::path&) {
              return status_text(write_file_atomically(name, "new")); }, Rule::Replacing },
        { "create_replacing_file", [&](const fs::path& name, const fs::path&) {
              return errno_text(create_replacing_file(name)); }, Rule::Replacing },
        { "copy_file_replacing", [&](const fs::path& name, const fs::path& source) {
              return status_text(copy_file_replacing(source, name)); }, Rule::Replacing },
        { "copy_file_bytes, replacing", [&](const fs::path& name, const fs::path& source) {
              return code_text(copy_file_bytes(source, name, true)); }, Rule::Replacing },
        { "create_new_file", [&](const fs::path& name, const fs::path&) {
              return errno_text(create_new_file(name)); }, Rule::OnlyNew },
        { "copy_file_bytes, not replacing", [&](const fs::path& name, const fs::path& source) {
              return code_text(copy_file_bytes(source, name, false)); }, Rule::OnlyNew },
        { "write_file_in_place", [&](const fs::path& name, const fs::path&) {
              return status_text(write_file_in_place(name, "new")); }, Rule::InPlace },
        { "open_in_place", [&](const fs::path& name, const fs::path&) -> std::optional<std::string> {
              if (!fs::exists(fs::symlink_status(name)))
                  write_text(name, "old");
              auto opened = open_in_place(name);
              if (!opened.ok())
                  return opened.error().display();
              // Mended in place: what is written goes over the start.
              EXPECT_EQ(::ftruncate(*opened, 0), 0);
              return errno_text(*opened); }, Rule::InPlace },
    };
    for (const Case& c : cases) {
        for (const Planted kind : testing::k_planted) {
            SCOPED_TRACE(std::string(c.what) + " over " + std::string(testing::planted_name(kind)));
            testing::TempDir dir;
            const fs::path source = dir / "source.wav";
            write_text(source, "new");
            const testing::PlantedName planted(kind, dir / "project" / "t.wav", dir / "elsewhere");

            std::optional<std::string> refusal;
            ASSERT_TRUE(planted.ends_within(20.0, [&] { refusal = c.write(planted.name(), source); }))
                << "the write waited on the FIFO's reader";
            EXPECT_TRUE(planted.outside_unchanged());
            if (writes(c.rule, kind)) {
                EXPECT_FALSE(refusal) << *refusal;
                EXPECT_TRUE(planted.replaced());
                EXPECT_EQ(read_text(planted.name()), "new");
                continue;
            }
            ASSERT_TRUE(refusal);
            EXPECT_FALSE(refusal->empty());
            if (kind != Planted::Nothing) {
                EXPECT_TRUE(planted.left_as_planted());
            }
            if (c.rule == Rule::InPlace && testing::is_link(kind)) {
                // Only a mend is "changed in place"; a write makes a new file.
                EXPECT_EQ(*refusal, std::string_view(c.what) == "open_in_place" ? k_link_refused : k_link_not_written);
            }
        }
    }
}

// The check before any work: a link is the write's to replace unless the
// user named it, when a device it leads to is written as it is (/dev/stdout
// is such a link), and a pipe too for a format that streams; a link to a
// file the user named is never replaced (named_output_target gives the file
// itself), one to nothing is refused; nothing else but a file is taken, and
// a name too long for its temporary file is refused before anything exists.
TEST(FileWriter, TheCheckBeforeAnyWorkTakesADeviceOnlyWhereTheUserNamedIt) {
    using testing::Planted;
    constexpr auto file = WriteTarget::NewFile, device = WriteTarget::Device;
    constexpr std::optional<WriteTarget> refused;
    struct Case {
        Planted kind;
        std::optional<WriteTarget> refused_devices, allowed, with_pipes; ///< none: refused
        std::string_view named_refusal = k_not_a_file_or_device;         ///< with devices allowed
    };
    const Case cases[] = {
        { Planted::Nothing, file, file, file },
        { Planted::File, file, file, file },
        { Planted::LinkToFile, file, refused, refused, k_link_refused },
        { Planted::DanglingLink, file, refused, refused, k_link_to_nothing },
        { Planted::LinkToDevice, file, device, device },
        { Planted::LinkToFolder, file, refused, refused },
        { Planted::LinkToFifo, file, refused, device },
        { Planted::Fifo, refused, refused, device },
        { Planted::Folder, refused, refused, refused },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::planted_name(c.kind));
        testing::TempDir dir;
        const testing::PlantedName planted(c.kind, dir / "project" / "mix.wav", dir / "elsewhere");
        for (const auto& [devices, expected] : { std::pair{ Devices::Refused, c.refused_devices },
                                                 std::pair{ Devices::Allowed, c.allowed },
                                                 std::pair{ Devices::AllowedWithPipes, c.with_pipes } }) {
            SCOPED_TRACE(static_cast<int>(devices));
            const auto checked = check_write_target(planted.name(), devices);
            if (expected) {
                ASSERT_TRUE(checked.ok()) << checked.error().display();
                EXPECT_EQ(*checked, *expected);
                continue;
            }
            ASSERT_FALSE(checked.ok());
            EXPECT_EQ(checked.error().display(), devices == Devices::Refused ? k_not_a_regular_file : c.named_refusal);
            const bool folder = c.kind == Planted::Folder || c.kind == Planted::LinkToFolder;
            EXPECT_EQ(checked.error().os_error, folder ? EISDIR : c.kind == Planted::DanglingLink ? ENOENT : 0);
        }
        EXPECT_TRUE(planted.left_as_planted());
    }
    for (const auto& [devices, expected] : { std::pair{ Devices::Refused, false }, std::pair{ Devices::Allowed, true } }) {
        const auto checked = check_write_target("/dev/null", devices);
        EXPECT_EQ(checked.ok(), expected);
        if (checked.ok()) {
            EXPECT_EQ(*checked, WriteTarget::Device);
        }
    }

    testing::TempDir dir;
    // 251 bytes and ".tmp" fill a name; one more is too many.
    for (const std::size_t length : { 251u, 252u }) {
        SCOPED_TRACE(length);
        const fs::path name = dir / std::string(length, 'n');
        const auto checked = check_write_target(name);
        EXPECT_EQ(checked.ok(), length == 251u);
        if (!checked.ok()) {
            EXPECT_EQ(checked.error().os_error, ENAMETOOLONG);
        }
        EXPECT_EQ(write_file_atomically(name, "x").ok(), length == 251u);
    }
}

// A device or pipe the user named is opened as it is and written, a pipe
// without a reader refused at once instead of waiting for one; a file the
// user named is replaced like any other.
TEST(FileWriter, AnOutputTheUserNamedIsADeviceAPipeOrAFileOfItsOwn) {
    const int fd = open_device_for_writing("/dev/null");
    ASSERT_GE(fd, 0) << std::strerror(errno);
    EXPECT_TRUE(write_new_and_close(fd));
    testing::TempDir dir;
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::function<int(const fs::path&)> opens[] = { open_device_for_writing,
                                                          [](const fs::path& p) { return open_named_output(p); } };
    for (const auto& open : opens) {
        EXPECT_LT(open(fifo), 0);
        EXPECT_EQ(errno, ENXIO);
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        EXPECT_TRUE(write_new_and_close(open(fifo)));
        char got[4] = {};
        EXPECT_EQ(::read(reader, got, sizeof got), 3);
        EXPECT_STREQ(got, "new");
        ::close(reader);
    }
    EXPECT_LT(open_device_for_writing(dir.path()), 0);
    EXPECT_LT(open_named_output(dir.path()), 0);
    EXPECT_EQ(errno, EISDIR);

    // A link the user named is followed: the file it leads to is written,
    // the link stays as it was.
    const testing::PlantedName planted(testing::Planted::LinkToFile, dir / "shot.ppm", dir / "elsewhere");
    EXPECT_TRUE(write_new_and_close(open_named_output(planted.name())));
    EXPECT_TRUE(planted.left_as_planted());
    EXPECT_EQ(read_text(planted.outside_file()), "new");
}

// The in-place writes serve a file of the folder itself: one that exists is
// emptied and rewritten (its mode kept), a missing one is made, and what is
// no regular file is refused without blocking on it.
TEST(FileWriter, AWriteInPlaceRewritesAFileOfTheFolderAndRefusesTheRest) {
    testing::TempDir dir;
    const fs::path file = dir / "plugins.json";
    write_text(file, "a much longer old text");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(write_file_in_place(file, "new").ok());
    EXPECT_EQ(read_text(file), "new");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    ASSERT_TRUE(write_file_in_place(dir / "made.json", "made").ok());
    EXPECT_EQ(read_text(dir / "made.json"), "made");

    const fs::path fifo = dir / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(dir / "folder.json");
    for (const fs::path& path : { fifo, dir / "folder.json", fs::path("/dev/null") }) {
        SCOPED_TRACE(path.string());
        auto opened = open_in_place(path);
        ASSERT_FALSE(opened.ok());
        // A folder fails the open itself with the system's reason.
        if (path != dir / "folder.json") {
            EXPECT_EQ(opened.error().display(), "not a regular file (a folder, device, pipe or socket)");
        }
    }
    EXPECT_FALSE(write_file_in_place(dir / "missing" / "x.json", "x").ok());
}

// A name the user gave is followed where it leads before it is written: a
// file behind a link (or behind an open descriptor's link, as /dev/stdout
// is one) is written in its own folder, a device or a pipe through the
// link as it is; a link to nothing, a missing folder on the way, a file
// gone from its folder are refused before anything is made.
TEST(FileWriter, ANameTheUserGaveIsFollowedWhereItLeads) {
    using testing::Planted;
    struct Case {
        Planted kind;
        bool to_outside;                   ///< the file outside is the target
        std::optional<WriteTarget> writes; ///< none: refused
    };
    const Case cases[] = {
        { Planted::Nothing, false, WriteTarget::NewFile },   { Planted::File, false, WriteTarget::NewFile },
        { Planted::LinkToFile, true, WriteTarget::NewFile }, { Planted::DanglingLink, false, std::nullopt },
        { Planted::LinkToDevice, false, WriteTarget::Device }, { Planted::LinkToFolder, false, std::nullopt },
        { Planted::LinkToFifo, false, WriteTarget::Device }, { Planted::Fifo, false, WriteTarget::Device },
        { Planted::Folder, false, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::planted_name(c.kind));
        testing::TempDir dir;
        const testing::PlantedName planted(c.kind, dir / "mix.wav", dir / "elsewhere");
        const auto target = named_output_target(planted.name());
        const auto checked = target ? check_write_target(*target, Devices::AllowedWithPipes)
                                    : Result<WriteTarget, ProjectFileError>(fail(target.error()));
        EXPECT_EQ(checked.ok(), c.writes.has_value());
        if (checked.ok()) {
            EXPECT_EQ(*checked, *c.writes);
            EXPECT_EQ(*target, c.to_outside ? fs::canonical(planted.outside_file()) : planted.name());
        }
        if (c.kind == Planted::DanglingLink) {
            ASSERT_FALSE(target.ok());
            EXPECT_EQ(target.error().display(), k_link_to_nothing);
        }
        EXPECT_TRUE(planted.left_as_planted());
        EXPECT_TRUE(planted.outside_unchanged());
    }

    testing::TempDir dir;
    write_text(dir / "file", "x");
    for (const fs::path& missing : { dir / "nowhere" / "x.wav", dir / "file" / "x.wav" }) {
        SCOPED_TRACE(missing.string());
        EXPECT_FALSE(named_output_target(missing).ok());
        EXPECT_LT(open_named_output(missing), 0);
        EXPECT_FALSE(fs::exists(dir / "nowhere"));
    }

    // A link to one of the program's own open descriptors is written
    // through that descriptor as it stands: a file opened to be appended to
    // is appended to, one opened from its start written from there, even
    // once it has no name; the link is kept and nothing else is made.
    const fs::path out = dir / "out.wav";
    write_text(out, "old ");
    const fs::path standard = dir / "stdout";
    const fs::path chained = dir / "chained";
    fs::create_symlink(standard.filename(), chained);
    struct Opened {
        int flags;
        fs::path name;
        std::string after; ///< what the file holds after two pages
    };
    const Opened opened[] = {
        { O_WRONLY | O_APPEND, standard, "old pagepage" },
        { O_WRONLY | O_APPEND, chained, "old pagepage" },
        { O_WRONLY | O_TRUNC, standard, "pagepage" },
        { O_RDWR, standard, "pagepage" },
    };
    for (const Opened& c : opened) {
        SCOPED_TRACE(c.name.string() + " " + std::to_string(c.flags));
        write_text(out, "old ");
        const int fd = ::open(out.c_str(), c.flags | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        fs::remove(standard);
        fs::create_symlink("/proc/self/fd/" + std::to_string(fd), standard);
        const auto target = named_output_target(c.name);
        ASSERT_TRUE(target.ok()) << target.error().display();
        EXPECT_EQ(*target, c.name);
        const auto checked = check_write_target(*target, Devices::Allowed);
        ASSERT_TRUE(checked.ok()) << checked.error().display();
        EXPECT_EQ(*checked, WriteTarget::Device);
        ASSERT_TRUE(write_named_output(c.name, "page").ok());
        ASSERT_TRUE(write_named_output(c.name, "page").ok());
        ::close(fd);
        EXPECT_EQ(read_text(out), c.after);
        EXPECT_TRUE(fs::is_symlink(standard));
        EXPECT_EQ(testing::names_in(dir.path()), (std::set<std::string>{ "chained", "file", "out.wav", "stdout" }));
    }
    const int fd = ::open(out.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    fs::remove(standard);
    fs::create_symlink("/proc/self/fd/" + std::to_string(fd), standard);
    fs::remove(out);
    EXPECT_TRUE(write_named_output(standard, "page").ok());
    EXPECT_FALSE(fs::exists(out));
    ::close(fd);
}

// A folder under the temporary name of a replacing write is none of the
// program's: empty or not it stays, the file it would replace keeps its
// bytes, and the refusal names the temporary name, not the file. A write in
// place has no temporary file, and the folder is no matter of its.
TEST(FileWriter, AFolderUnderTheTemporaryNameIsKeptAndNamed) {
    struct Writer {
        const char* what;
        std::function<std::optional<std::string>(const fs::path& name, const fs::path& source)> write;
        bool in_place = false;
    };
    const auto status_text = [](const auto& status) -> std::optional<std::string> {
        if (status.ok())
            return std::nullopt;
        return status.error().display();
    };
    const Writer writers[] = {
        { "write_file_atomically", [&](const fs::path& name, const fs::path&) {
              return status_text(write_file_atomically(name, "new")); } },
        { "copy_file_replacing", [&](const fs::path& name, const fs::path& source) {
              return status_text(copy_file_replacing(source, name)); } },
        { "check_write_target, a name the user gave", [&](const fs::path& name, const fs::path&) {
              return status_text(check_write_target(name, Devices::AllowedWithPipes)); } },
        { "write_named_output", [&](const fs::path& name, const fs::path&) {
              return status_text(write_named_output(name, "new")); }, true },
        { "check_write_target, nothing made beside the name", [&](const fs::path& name, const fs::path&) {
              auto checked = check_write_target(name, Devices::AllowedWithPipes, Beside::Nothing);
              if (checked.ok())
                  write_text(name, "new");
              return status_text(checked); }, true },
    };
    for (const Writer& w : writers) {
        for (const bool holding_a_file : { false, true }) {
            SCOPED_TRACE(std::string(w.what) + (holding_a_file ? ", a folder holding a file" : ", an empty folder"));
            testing::TempDir dir;
            const fs::path name = dir / "mix.wav";
            write_text(name, "old");
            write_text(dir / "source", "new");
            const fs::path temporary = atomic_temp_path(name);
            fs::create_directory(temporary);
            if (holding_a_file)
                write_text(temporary / "kept", "kept");
            const auto refusal = w.write(name, dir / "source");
            EXPECT_TRUE(fs::is_directory(temporary));
            EXPECT_EQ(testing::names_in(temporary),
                      holding_a_file ? std::set<std::string>{ "kept" } : std::set<std::string>{});
            if (w.in_place) {
                EXPECT_FALSE(refusal) << *refusal;
                EXPECT_EQ(read_text(name), "new");
                continue;
            }
            ASSERT_TRUE(refusal);
            EXPECT_TRUE(refusal->starts_with(temporary.string() + ": ")) << *refusal;
            EXPECT_NE(refusal->find("a folder stands under the temporary name"), std::string::npos) << *refusal;
            EXPECT_EQ(read_text(name), "old");
        }
    }
}

// A name chosen in a dialog or by an assistant is written where it leads:
// a link to a file gives that file, a link to anything else is refused by
// what it leads to, and a name the system cannot reach (a ".." after a
// missing folder or a file) is refused before a folder is made on the way;
// anything else is the writer's own check's to take or refuse.
TEST(FileWriter, AChosenNameLeadsToAFileOrIsRefused) {
    using testing::Planted;
    struct Case {
        Planted kind;
        bool to_outside = false;     ///< the file outside is the target
        int refused_with = -1;       ///< the refusal's error number; -1: given back
        std::string_view refusal{};  ///< its text, when it has one of its own
    };
    const Case cases[] = {
        { Planted::Nothing },
        { Planted::File },
        { Planted::Fifo },
        { Planted::Folder },
        { Planted::LinkToFile, true },
        { Planted::LinkToFolder, false, EISDIR, k_not_a_regular_file },
        { Planted::LinkToFifo, false, 0, k_not_a_regular_file },
        { Planted::LinkToDevice, false, 0, k_not_a_regular_file },
        { Planted::DanglingLink, false, ENOENT, k_link_to_nothing },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::planted_name(c.kind));
        testing::TempDir dir;
        const testing::PlantedName planted(c.kind, dir / "project" / "Song.kesto", dir / "elsewhere");
        const auto chosen = chosen_file_target(planted.name());
        if (c.refused_with < 0) {
            ASSERT_TRUE(chosen.ok()) << chosen.error().display();
            EXPECT_EQ(*chosen, c.to_outside ? fs::canonical(planted.outside_file()) : planted.name());
        } else {
            ASSERT_FALSE(chosen.ok()) << *chosen;
            EXPECT_EQ(chosen.error().os_error, c.refused_with);
            EXPECT_EQ(chosen.error().display(), c.refusal);
        }
        EXPECT_TRUE(planted.left_as_planted());
        EXPECT_TRUE(planted.outside_unchanged());
    }

    testing::TempDir dir;
    fs::create_directories(dir / "here");
    fs::create_directories(dir / "elsewhere/inner");
    fs::create_directory_symlink(dir / "elsewhere/inner", dir / "here/link");
    write_text(dir / "here/file.mid", "x");
    struct Climb {
        fs::path name;
        int refused_with; ///< 0: given back as it is
    };
    const Climb climbs[] = {
        { dir / "here/link/../o.mid", 0 },
        { dir / "here/link/../new/o.mid", 0 },
        { dir / "here/nosuch/../o.mid", ENOENT },
        { dir / "here/nosuch/../../o.mid", ENOENT },
        { dir / "here/new/nosuch/../o.mid", ENOENT },
        { dir / "here/file.mid/../o.mid", ENOTDIR },
        { dir / "here/file.mid/o.mid", ENOTDIR },
    };
    for (const Climb& c : climbs) {
        SCOPED_TRACE(c.name.string());
        const auto before = testing::names_in(dir / "here");
        const auto chosen = chosen_file_target(c.name);
        if (c.refused_with == 0) {
            ASSERT_TRUE(chosen.ok()) << chosen.error().display();
            EXPECT_EQ(*chosen, c.name);
        } else {
            ASSERT_FALSE(chosen.ok()) << *chosen;
            EXPECT_EQ(chosen.error().os_error, c.refused_with);
        }
        EXPECT_EQ(testing::names_in(dir / "here"), before);
    }
}

// A file marked read-only is kept, by every writer and whoever runs them
// (root's writes ignore the mode, the check does not), and the refusal says
// which file.
TEST(FileWriter, AReadOnlyFileIsRefusedByName) {
    testing::TempDir dir;
    const fs::path file = dir / "kept.wav";
    write_text(file, "kept");
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    const std::string refusal = file.string() + " is read-only";
    for (const Devices devices : { Devices::Refused, Devices::Allowed, Devices::AllowedWithPipes }) {
        const auto checked = check_write_target(file, devices);
        ASSERT_FALSE(checked.ok());
        EXPECT_EQ(checked.error().display(), refusal);
        EXPECT_EQ(checked.error().os_error, EACCES);
    }
    const fs::path link = dir / "link.wav";
    fs::create_symlink(file, link);
    write_text(dir / "from", "new");
    const auto atomic = write_file_atomically(file, "new");
    const auto copied = copy_file_replacing(dir / "from", file);
    const auto named = write_named_output(link, "new");
    for (const auto* written : { &atomic, &copied, &named }) {
        ASSERT_FALSE(written->ok());
        EXPECT_NE(written->error().display().find(refusal), std::string::npos) << written->error().display();
    }
    EXPECT_LT(open_named_output(link), 0);
    EXPECT_EQ(read_text(file), "kept");
    EXPECT_FALSE(fs::exists(atomic_temp_path(file)));
}

} // namespace
} // namespace orvella
