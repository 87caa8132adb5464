/*
 * Builds the errors of reading and writing project files and turns them into text. The factories
 * set the kind along with the fields it needs, and display and debug choose their wording by that
 * kind.
 */
#include "orvella/core/project_file/project_file_error.hpp"

#include "orvella/core/text.hpp"

#include <cstring>

namespace orvella {

ProjectFileError ProjectFileError::io(int error_number) {
    ProjectFileError e;
    e.kind = Kind::Io;
    e.os_error = error_number;
    // On Linux, error 2 reads "No such file or directory (os error 2)".
    e.message = std::string(std::strerror(error_number)) + " (os error " +
                std::to_string(error_number) + ")";
    return e;
}

// For failures without a system error number; os_error keeps its default.
ProjectFileError ProjectFileError::io_text(std::string text) {
    ProjectFileError e;
    e.kind = Kind::Io;
    e.message = std::move(text);
    return e;
}

ProjectFileError ProjectFileError::format(std::string message) {
    ProjectFileError e;
    e.kind = Kind::Format;
    e.message = std::move(message);
    return e;
}

// The message stays empty, since display and debug build their text from found.
ProjectFileError ProjectFileError::too_new(std::uint32_t found) {
    ProjectFileError e;
    e.kind = Kind::TooNew;
    e.found = found;
    return e;
}

// Returns a copy with the kind and error number kept. Only Io messages gain the name, and a second
// call with the same file adds nothing.
ProjectFileError ProjectFileError::about(const std::filesystem::path& file) const {
    ProjectFileError named = *this;
    const std::string name = utf8_lossy(file.native());
    // A text that leads with the name already ("{path} is larger than ...")
    // says it once.
    if (kind == Kind::Io && !message.starts_with(name))
        named.message = name + ": " + message;
    return named;
}

std::string ProjectFileError::display() const {
    switch (kind) {
    case Kind::Io:
        return message;
    case Kind::Format:
        return "not an Orvella project: " + message;
    case Kind::TooNew:
        return "project saved by a newer Orvella (format " + std::to_string(found) +
               ", this version reads up to " + std::to_string(k_project_format_version) + ")";
    }
    // Reached only by a value outside the enumerators; without a default case, the compiler can
    // warn about an unhandled kind.
    return message;
}

std::string ProjectFileError::debug() const {
    switch (kind) {
    case Kind::Io:
        return "Io(" + message + ")";
    case Kind::Format:
        return "Format(\"" + message + "\")";
    case Kind::TooNew:
        return "TooNew { found: " + std::to_string(found) + " }";
    }
    return message;
}

} // namespace orvella
