#pragma once
/** ProjectFileError: why a project file could not be loaded or saved.

    Io carries an operating-system failure (its text is the system's message,
    "{} (os error {})" when it has an error number), Format a message about
    the file's content, TooNew the format version of a file written by a
    newer program. display() is the text the user sees.  [any] */

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvella {

/** The format version this program writes and the newest it reads. */
inline constexpr std::uint32_t k_project_format_version = 4;

struct ProjectFileError {
    enum class Kind : std::uint8_t { Io, Format, TooNew };

    Kind kind = Kind::Io;
    /** Io: the system's text; Format: the message (without the prefix). */
    std::string message{};
    /** Io: the error number, 0 for failures without one. */
    int os_error = 0;
    /** TooNew: the version found in the file. */
    std::uint32_t found = 0;

    /** An operating-system failure from errno.  [any] */
    static ProjectFileError io(int error_number);
    /** An I/O failure the system did not number ("failed to write whole buffer").  [any] */
    static ProjectFileError io_text(std::string text);
    static ProjectFileError format(std::string message);
    static ProjectFileError too_new(std::uint32_t found);

    /** The same failure told of one file, for the caller that shows it: an
        Io text led by the file's path ("{path}: {text}"), unless it leads
        with it already; the other kinds are about the project's content
        and stay as they are.  [any] */
    ProjectFileError about(const std::filesystem::path& file) const;

    /** The text shown to the user.  [any] */
    std::string display() const;
    /** The variant's name and payload, for logs and test failures.  [any] */
    std::string debug() const;

    friend bool operator==(const ProjectFileError&, const ProjectFileError&) = default;
};

} // namespace orvella
