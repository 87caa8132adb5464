/*
 * Packs a project and its media into one gzip-compressed tar file. archive_writer_main writes the
 * project text as the first entry, then has add_from_disk stream each media file or folder in
 * under the same root folder. The archive is then closed, synced to disk and its descriptor
 * closed, in that order, before its path is returned. The first failure ends the job with a text,
 * and the owning wrappers release the libarchive handles and descriptors on every way out.
 */
#include "orvella/ui/document/media_collection.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/core/project_paths.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvella::ui {

namespace fs = std::filesystem;

namespace {

struct WriterDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct ReaderDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct EntryDeleter {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};
using Writer = std::unique_ptr<archive, WriterDeleter>;
using DiskReader = std::unique_ptr<archive, ReaderDeleter>;
using Entry = std::unique_ptr<archive_entry, EntryDeleter>;

// Owns one descriptor and closes it on destruction. It can't be copied, since two owners would
// close the same number twice; release() hands the descriptor out and leaves -1, which the
// destructor skips.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const noexcept { return fd_; }
    int release() noexcept { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// libarchive gives null when it has recorded no error text, and a std::string must not be built
// from null.
std::string archive_text(archive* a) {
    const char* text = archive_error_string(a);
    return text != nullptr ? std::string(text) : std::string("archive error");
}

std::int64_t unix_now() {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    return seconds < 0 ? 0 : seconds;
}

// One call may take only part of the data, so the loop goes on from where it stopped. Callers pass
// no more bytes in total than the size set in the entry's header.
Status<> write_data(archive* out, const char* data, std::size_t size) {
    while (size > 0) {
        const la_ssize_t written = archive_write_data(out, data, size);
        if (written < 0)
            return fail(archive_text(out));
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return k_ok;
}

// Adds the source (a file, or a folder with all it holds) under `name`,
// headers from the files' own metadata, links followed.
Status<> add_from_disk(archive* out, const fs::path& source, const std::string& name) {
    struct stat info {};
    if (::stat(source.c_str(), &info) != 0) {
        // Added as a file, which fails the way opening it fails.
        return fail(fmt::format("{}: {}", source.string(), std::strerror(errno)));
    }
    // A separate disk reader walks the source, so the same loop serves a single file and a whole
    // folder tree.
    DiskReader disk(archive_read_disk_new());
    if (!disk || archive_read_disk_set_symlink_logical(disk.get()) != ARCHIVE_OK)
        return fail("cannot read from disk");
    if (archive_read_disk_open(disk.get(), source.c_str()) != ARCHIVE_OK)
        return fail(fmt::format("{}: {}", source.string(), archive_text(disk.get())));

    const std::string prefix = source.string();
    // One buffer of 1 MiB serves every file of this source.
    std::vector<char> buffer(1 << 20);
    for (;;) {
        Entry entry(archive_entry_new());
        const int status = archive_read_next_header2(disk.get(), entry.get());
        if (status == ARCHIVE_EOF)
            break;
        // A warning still leaves a usable entry, so only worse results end the walk.
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
            return fail(archive_text(disk.get()));
        const std::string found = archive_entry_sourcepath(entry.get());
        // Swaps the source's own path for `name` and keeps the rest: with source /a/takes and name
        // Song/takes, /a/takes/x.wav becomes Song/takes/x.wav. For a single file nothing is left
        // over and the entry is just `name`.
        std::string entry_name = name + found.substr(std::min(found.size(), prefix.size()));
        archive_entry_set_pathname(entry.get(), entry_name.c_str());
        // Account and group names are left out of the archive; the numeric ids are not touched
        // here.
        archive_entry_set_uname(entry.get(), nullptr);
        archive_entry_set_gname(entry.get(), nullptr);
        // The reader enters a folder only when asked; without this call the folder would be
        // archived without its contents.
        if (archive_entry_filetype(entry.get()) == AE_IFDIR)
            archive_read_disk_descend(disk.get());
        if (archive_write_header(out, entry.get()) != ARCHIVE_OK)
            return fail(archive_text(out));
        // Only regular files have data to follow their header.
        if (archive_entry_filetype(entry.get()) != AE_IFREG)
            continue;

        // Read the file ourselves: big sequential reads, and the open error
        // names the file.
        Fd fd(::open(found.c_str(), O_RDONLY | O_CLOEXEC));
        if (fd.get() < 0)
            return fail(fmt::format("{}: {}", found, std::strerror(errno)));
        // The header has already fixed the entry's size, so exactly this many bytes must follow. A
        // file that grows meanwhile is cut at that size, and one that shrinks fails the job below.
        la_int64_t left = archive_entry_size(entry.get());
        while (left > 0) {
            // [streams] a copy into the archive, piece by piece.
            const ssize_t got = ::read(fd.get(), buffer.data(),
                                       static_cast<std::size_t>(std::min<la_int64_t>(left, buffer.size())));
            // A read interrupted by a signal has moved no data and is simply tried again.
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return fail(fmt::format("{}: {}", found, std::strerror(errno)));
            if (got == 0)
                return fail(fmt::format("{}: the file became shorter while it was archived", found));
            auto written = write_data(out, buffer.data(), static_cast<std::size_t>(got));
            if (!written)
                return written;
            left -= got;
        }
    }
    return k_ok;
}

} // namespace

Result<fs::path> archive_writer_main(ArchiveJob job) {
    // A link under the archive's name is replaced, never written through.
    Fd fd(create_replacing_file(job.archive_path));
    if (fd.get() < 0)
        return fail(fmt::format("{}: {}", job.archive_path.string(), std::strerror(errno)));

    // Declared after `fd`, so it is destroyed first: on an early return, freeing the writer may
    // still write to the descriptor, which must be open then.
    Writer out(archive_write_new());
    if (!out)
        return fail("cannot start the archive");
    // Level 1 is gzip's fastest setting, trading some file size for time.
    if (archive_write_set_format_gnutar(out.get()) != ARCHIVE_OK ||
        archive_write_add_filter_gzip(out.get()) != ARCHIVE_OK ||
        archive_write_set_filter_option(out.get(), "gzip", "compression-level", "1") != ARCHIVE_OK)
        return fail(archive_text(out.get()));
    if (archive_write_open_fd(out.get(), fd.get()) != ARCHIVE_OK)
        return fail(archive_text(out.get()));

    {
        Entry entry(archive_entry_new());
        // The root name is used for both folder and file: "Song" gives Song/Song with the project
        // extension.
        const std::string name = fmt::format("{0}/{0}.{1}", job.root_name, k_project_extension);
        archive_entry_set_pathname(entry.get(), name.c_str());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        archive_entry_set_mtime(entry.get(), unix_now(), 0);
        // Tar stores the size ahead of the data, so it must be known before the header is written.
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(job.project_text.size()));
        if (archive_write_header(out.get(), entry.get()) != ARCHIVE_OK)
            return fail(archive_text(out.get()));
        auto written = write_data(out.get(), job.project_text.data(), job.project_text.size());
        if (!written)
            return fail(written.error().message);
    }

    for (const auto& copy : job.copies) {
        // Destinations are placed under the root folder, with forward slashes as tar names use.
        const std::string name = (fs::path(job.root_name) / copy.destination).generic_string();
        auto added = add_from_disk(out.get(), copy.source, name);
        if (!added)
            return fail(added.error().message);
    }

    // Closing writes the end of the tar and flushes the compressor, so it has to come before the
    // sync; its errors would be lost if it were left to the deleter.
    if (archive_write_close(out.get()) != ARCHIVE_OK)
        return fail(archive_text(out.get()));
    if (const int error = sync_to_disk(fd.get()); error != 0)
        return fail(fmt::format("{}: {}", job.archive_path.string(), std::strerror(error)));
    // Closed by hand because a late write error can still show up here, which the destructor would
    // ignore. release() comes first so that the descriptor isn't closed a second time.
    if (::close(fd.release()) != 0)
        return fail(fmt::format("{}: {}", job.archive_path.string(), std::strerror(errno)));
    return std::move(job.archive_path);
}

} // namespace orvella::ui
