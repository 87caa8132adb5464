// Take markers: any bytes under a take's name either read within the bound
// of a marker or are refused by size, and the numbers read from them are the
// tokens that are whole u64 numbers, which written back read the same.
#include "invariant.hpp"
#include "memory_file.hpp"

#include <orvella/core/atomic_file.hpp>
#include <orvella/engine/recorder.hpp>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvella;
    using fuzzing::broken;
    fuzzing::MemoryFile file(data, size);
    const auto text = read_whole_file(file.path(), engine::k_max_take_marker_bytes);
    if (!text) {
        if (size <= engine::k_max_take_marker_bytes || text.error().os_error != EFBIG)
            broken("take_marker", "a marker within the bound was refused");
        return 0;
    }
    if (size > engine::k_max_take_marker_bytes)
        broken("take_marker", "a marker past the bound was read");
    if (text->size() != size)
        broken("take_marker", "a marker read other bytes than it holds");
    const std::vector<std::uint64_t> numbers = engine::take_marker_numbers(*text);
    // Every number is a token of at least one digit, with blanks between.
    if (numbers.size() > (size + 1) / 2)
        broken("take_marker", "more numbers than the text has room for");
    std::string again;
    for (const std::uint64_t n : numbers) {
        if (!again.empty())
            again += ' ';
        again += std::to_string(n);
    }
    if (engine::take_marker_numbers(again) != numbers)
        broken("take_marker", "numbers written back read different");
    return 0;
}
