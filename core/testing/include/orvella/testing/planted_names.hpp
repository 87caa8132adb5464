#pragma once
// What a folder made elsewhere may hold under a name the program writes, for
// the tables that plant each kind there and look outside afterwards: the
// file a link leads to keeps its bytes, the folder its one file, the pipe
// stays a pipe, and nothing appears where a dangling link points. A call
// that would wait on a planted pipe's reader is let go, so a test fails
// instead of hanging. Test support only.  [any]

#include <array>
#include <filesystem>
#include <functional>
#include <string_view>

#include <gtest/gtest.h>

namespace orvella::testing {

enum class Planted { Nothing, File, LinkToFile, LinkToFolder, DanglingLink, Fifo, LinkToFifo, Folder, LinkToDevice };

inline constexpr std::array<Planted, 9> k_planted{
    Planted::Nothing, Planted::File, Planted::LinkToFile, Planted::LinkToFolder, Planted::DanglingLink,
    Planted::Fifo,    Planted::LinkToFifo, Planted::Folder, Planted::LinkToDevice,
};

/** "a link to a FIFO", for a test's trace.  [any] */
std::string_view planted_name(Planted kind) noexcept;

/** Whether the name itself is a link.  [any] */
bool is_link(Planted kind) noexcept;

/** What a writer must refuse under the name itself, being no file: a pipe
    or a folder. Every link is the writer's to replace (or, writing in
    place, to refuse).  [any] */
bool is_special(Planted kind) noexcept;

class PlantedName {
public:
    /** Plants `kind` at `name`, its folder made, what a link leads to under
        `outside` (made too; a folder of its own outside the project): a
        file of "precious", a folder holding one file, a pipe, a name that
        is nothing, or /dev/full, which fails whatever is written to it. */
    PlantedName(Planted kind, std::filesystem::path name, std::filesystem::path outside);

    Planted kind() const noexcept { return kind_; }
    const std::filesystem::path& name() const noexcept { return name_; }
    /** The file outside a link to a file leads to. */
    std::filesystem::path outside_file() const { return outside_ / "file"; }

    /** Whether everything outside is as it was planted. */
    ::testing::AssertionResult outside_unchanged() const;

    /** Whether the name now holds a regular file of its own folder. */
    ::testing::AssertionResult replaced() const;

    /** Whether the name still holds what was planted there. */
    ::testing::AssertionResult left_as_planted() const;

    /** Runs `call` on a thread of its own and waits up to `seconds` for it
        to end (a bound far past any call's work, that only a call waiting
        on a pipe's reader reaches). Past it, the planted pipe is opened and
        closed for reading until the call ends, failing its writes, and the
        answer is false.  [any] */
    bool ends_within(double seconds, const std::function<void()>& call) const;

private:
    Planted kind_;
    std::filesystem::path name_;
    std::filesystem::path outside_;
};

} // namespace orvella::testing
