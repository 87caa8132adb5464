/*
 * Plants one kind of entry at a name, next to an outside folder with known contents, and later
 * tells a test what became of both. The constructor fills the outside folder in the same way for
 * every kind and then plants the entry, so it has to run before the code under test. Afterwards
 * the checks read the disk again and compare it with the kind and texts used for planting. A call
 * that may hang on a planted FIFO runs through a helper that can let it go.
 */
#include "orvella/testing/planted_names.hpp"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace orvella::testing {

namespace fs = std::filesystem;

namespace {

// Written to both outside files and compared with them later, so that a write that went through a
// link shows up as changed text.
constexpr std::string_view k_precious = "precious";

// A file that cannot be opened gives an empty string, which differs from the planted texts, so a
// missing outside file counts as changed.
std::string text_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// lstat looks at the entry itself: a link to a FIFO is not taken for one, and a missing name gives
// false.
bool holds_fifo(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

} // namespace

std::string_view planted_name(Planted kind) noexcept {
    switch (kind) {
    case Planted::Nothing:
        return "nothing";
    case Planted::File:
        return "a file";
    case Planted::LinkToFile:
        return "a link to a file outside";
    case Planted::LinkToFolder:
        return "a link to a folder";
    case Planted::DanglingLink:
        return "a dangling link";
    case Planted::Fifo:
        return "a FIFO";
    case Planted::LinkToFifo:
        return "a link to a FIFO";
    case Planted::Folder:
        return "a folder";
    case Planted::LinkToDevice:
        return "a link to a device";
    }
    return {};
}

bool is_link(Planted kind) noexcept {
    return kind == Planted::LinkToFile || kind == Planted::LinkToFolder || kind == Planted::DanglingLink ||
           kind == Planted::LinkToFifo || kind == Planted::LinkToDevice;
}

// Links to a FIFO or a device count as links and not as special, so a kind is never both.
bool is_special(Planted kind) noexcept { return kind == Planted::Fifo || kind == Planted::Folder; }

PlantedName::PlantedName(Planted kind, fs::path name, fs::path outside)
    : kind_(kind), name_(std::move(name)), outside_(std::move(outside)) {
    fs::create_directories(name_.parent_path());
    fs::create_directories(outside_ / "folder");
    std::ofstream(outside_ / "file", std::ios::binary) << k_precious;
    std::ofstream(outside_ / "folder" / "inside", std::ios::binary) << k_precious;
    // An entry that is already there is accepted, so several objects can share one outside folder.
    if (::mkfifo((outside_ / "fifo").c_str(), 0600) != 0 && errno != EEXIST)
        ADD_FAILURE() << "cannot make a FIFO at " << outside_ / "fifo";
    switch (kind_) {
    case Planted::Nothing:
        break;
    case Planted::File:
        std::ofstream(name_, std::ios::binary) << "an older file";
        break;
    case Planted::LinkToFile:
        fs::create_symlink(outside_ / "file", name_);
        break;
    case Planted::LinkToFolder:
        fs::create_directory_symlink(outside_ / "folder", name_);
        break;
    case Planted::DanglingLink:
        // Nothing is made at "nowhere", so anything found there later was created through the
        // link.
        fs::create_symlink(outside_ / "nowhere", name_);
        break;
    case Planted::Fifo:
        if (::mkfifo(name_.c_str(), 0600) != 0)
            ADD_FAILURE() << "cannot make a FIFO at " << name_;
        break;
    case Planted::LinkToFifo:
        fs::create_symlink(outside_ / "fifo", name_);
        break;
    case Planted::Folder:
        fs::create_directories(name_);
        break;
    case Planted::LinkToDevice:
        // On Linux, /dev/full opens normally but fails each write with ENOSPC, so code that
        // follows the link gets an error.
        fs::create_symlink("/dev/full", name_);
        break;
    }
}

::testing::AssertionResult PlantedName::outside_unchanged() const {
    std::error_code ec;
    if (text_of(outside_ / "file") != k_precious)
        return ::testing::AssertionFailure() << "the file outside now holds \"" << text_of(outside_ / "file") << '"';
    // The count catches a file added beside "inside", which the text comparison alone would miss.
    // A folder that cannot be read gives 0 and fails too.
    std::size_t entries = 0;
    for (fs::directory_iterator it(outside_ / "folder", ec), end; !ec && it != end; it.increment(ec))
        ++entries;
    if (entries != 1 || text_of(outside_ / "folder" / "inside") != k_precious)
        return ::testing::AssertionFailure() << "the folder outside changed (" << entries << " entries)";
    if (!holds_fifo(outside_ / "fifo"))
        return ::testing::AssertionFailure() << "the FIFO outside is gone";
    // With symlink_status, even a link left at that place counts as something made there.
    if (fs::exists(fs::symlink_status(outside_ / "nowhere", ec)))
        return ::testing::AssertionFailure() << "something was made where the dangling link points";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult PlantedName::replaced() const {
    std::error_code ec;
    // The name itself is looked at: a planted link that is still there fails here, though its
    // target may be a regular file.
    if (!fs::is_regular_file(fs::symlink_status(name_, ec)))
        return ::testing::AssertionFailure() << name_ << " holds no file of its own";
    if (kind_ == Planted::File && text_of(name_) == "an older file")
        return ::testing::AssertionFailure() << name_ << " still holds the older file";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult PlantedName::left_as_planted() const {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(name_, ec);
    bool as_planted = false;
    switch (kind_) {
    case Planted::Nothing:
        as_planted = !fs::exists(status);
        break;
    case Planted::File:
        as_planted = fs::is_regular_file(status) && text_of(name_) == "an older file";
        break;
    case Planted::Fifo:
        as_planted = holds_fifo(name_);
        break;
    case Planted::Folder:
        as_planted = fs::is_directory(status);
        break;
    // The link kinds come here. The status is that of the link, so a dangling one passes as well.
    default:
        as_planted = fs::is_symlink(status);
        break;
    }
    if (!as_planted)
        return ::testing::AssertionFailure() << name_ << " no longer holds " << planted_name(kind_);
    return ::testing::AssertionSuccess();
}

// Returns whether the call ended in time, but does not return before it has ended. What the call
// throws is kept in the future and thrown again to the caller.
bool PlantedName::ends_within(double seconds, const std::function<void()>& call) const {
    std::packaged_task<void()> task(call);
    std::future<void> ended = task.get_future();
    std::thread runner(std::move(task));
    const bool in_time = ended.wait_for(std::chrono::duration<double>(seconds)) == std::future_status::ready;
    if (!in_time) {
        // A writer let go this way gets EPIPE, not a signal that ends the tests.
        std::signal(SIGPIPE, SIG_IGN);
        const fs::path fifo = kind_ == Planted::Fifo ? name_ : outside_ / "fifo";
        while (ended.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            // Opening the read end lets a writer blocked in open go on, and O_NONBLOCK keeps this
            // open from waiting for a writer. It is repeated because the call may open the FIFO
            // more than once.
            const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
    }
    // Joined before get, which may throw: destroying a thread that is still joinable would
    // terminate the program.
    runner.join();
    ended.get();
    return in_time;
}

} // namespace orvella::testing
