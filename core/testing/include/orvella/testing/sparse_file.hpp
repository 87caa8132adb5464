#pragma once
// Files far larger than any bound, at no cost of disk: the bytes between a
// short start and a short end are a hole. Test support only.  [any]

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace orvella::testing {

/** A size past every bound a reader applies: a file of it read whole would
    end the program. */
inline constexpr std::uint64_t k_sparse_huge_bytes = std::uint64_t{ 64 } << 30;

/** Writes `path` (replacing it) as a file of `bytes` that holds `head` at
    its start and `tail` at its end, a hole between. False when the file
    could not be made so, or the texts do not fit. */
[[nodiscard]] bool make_sparse(const std::filesystem::path& path, std::uint64_t bytes,
                               std::string_view head = {}, std::string_view tail = {});

} // namespace orvella::testing
