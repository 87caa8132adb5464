#pragma once
// Fonts of the system's font packages, read once and kept for the process:
// the symbols and pictographs the interface texts use that the program's own
// fonts lack.

#include <cstddef>
#include <filesystem>
#include <span>
#include <string_view>
#include <utility>

namespace orvella::editors {

/** The bytes of the TrueType file at `path`, read at the first call for that
    path and kept until the process ends; empty when it is not a regular
    file, is larger than 64 MiB, cannot be read or does not start as a
    TrueType font.  [ui] */
std::span<const unsigned char> packaged_font(const std::filesystem::path& path);

/** The fallback fonts read from the system's font packages (fonts-dejavu-core,
    fonts-symbola): name and file.  [any] */
std::span<const std::pair<std::string_view, std::string_view>> packaged_fallback_fonts() noexcept;

} // namespace orvella::editors
