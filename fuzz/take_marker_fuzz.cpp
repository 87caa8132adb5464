// Take markers: any bytes under a take's name either read within the bound
// of a marker or are refused by size, and the numbers read from them are the
// tokens that are numbers, each a u64 or none, which written back read the
// same; of four numbers, only those within their ranges are taken.
#include "invariant.hpp"
#include "input_file.hpp"

#include <orvella/core/atomic_file.hpp>
#include <orvella/core/project.hpp>
#include <orvella/core/project_file/project_loader.hpp>
#include <orvella/engine/recorder.hpp>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvella;
    using fuzzing::broken;
    fuzzing::InputFile file(data, size);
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
    const std::vector<engine::TakeMarkerNumber> numbers = engine::take_marker_numbers(*text);
    // Every number is a token of at least one digit, with blanks between.
    if (numbers.size() > (size + 1) / 2)
        broken("take_marker", "more numbers than the text has room for");
    std::string again;
    std::vector<std::optional<std::uint64_t>> values;
    for (const engine::TakeMarkerNumber& n : numbers) {
        if (!again.empty())
            again += ' ';
        again += n.value ? std::to_string(*n.value) : n.text;
        values.push_back(n.value);
        if (n.value && text->find(n.text) == std::string::npos)
            broken("take_marker", "a number's text is not in the marker");
    }
    std::vector<std::optional<std::uint64_t>> values_again;
    for (const engine::TakeMarkerNumber& n : engine::take_marker_numbers(again))
        values_again.push_back(n.value);
    if (values_again != values)
        broken("take_marker", "numbers written back read different");
    // What is taken from a marker fits its field before it is narrowed; the
    // rest is passed over, each number with a line of its own.
    const std::optional<engine::TakeMarker> marker = engine::check_take_marker(numbers);
    if (marker.has_value() != (numbers.size() == 4))
        broken("take_marker", "a marker was checked with other than four numbers");
    if (!marker)
        return 0;
    if (marker->track != numbers[0].value)
        broken("take_marker", "a track other than the marker's was taken");
    if (marker->start && (*marker->start != numbers[1].value || *marker->start > k_max_position))
        broken("take_marker", "a start outside the project's range was taken");
    if (marker->rate && (*marker->rate != numbers[2].value || *marker->rate < k_lowest_project_rate ||
                         *marker->rate > k_highest_project_rate))
        broken("take_marker", "a rate the program does not support was taken");
    if (marker->channels && (*marker->channels != numbers[3].value || *marker->channels < 1 ||
                             *marker->channels > engine::k_max_take_channels))
        broken("take_marker", "a channel count outside 1 to the most a take has was taken");
    const std::size_t passed = std::size_t{ !marker->track } + !marker->start + !marker->rate + !marker->channels;
    if (marker->passed_over.size() != passed)
        broken("take_marker", "a number was passed over without a notice, or a notice given for none");
    return 0;
}
