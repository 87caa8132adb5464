/*
 * Builds the path of a state file and moves its text to and from disk. Paths travel as optionals,
 * so a missing configuration folder makes both the write and the read do nothing, and callers need
 * no check of their own.
 */
#include "state/state_file.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/core/folders.hpp"
#include "orvella/core/text.hpp"

namespace orvella::ui {

namespace {

// The interface's own lists (favourites, learned controllers, capture notes)
// are kilobytes; a file past this is treated as unreadable.
constexpr std::uint64_t k_max_state_file_bytes = std::uint64_t{ 16 } << 20;

} // namespace

std::optional<std::filesystem::path> state_file_path(std::string_view name) {
    return state_file_path_in(config_dir(), name);
}

std::optional<std::filesystem::path> state_file_path_in(const std::optional<std::filesystem::path>& config,
                                                        std::string_view name) {
    if (!config)
        return std::nullopt;
    return *config / "orvella" / name;
}

void store_state_text(const std::optional<std::filesystem::path>& path, std::string_view text) {
    if (path)
        (void)write_file_atomically(*path, text);
}

std::optional<std::string> read_state_text(const std::optional<std::filesystem::path>& path) {
    if (!path)
        return std::nullopt;
    // A missing file, one past the size cap and one with invalid UTF-8 all give the same empty
    // result. ok() must be tested before the bytes are touched.
    auto bytes = read_whole_file(*path, k_max_state_file_bytes);
    if (!bytes.ok() || !is_valid_utf8(*bytes))
        return std::nullopt;
    return std::move(*bytes);
}

} // namespace orvella::ui
