// Peak cache files: any bytes are refused with a reason or decode to peaks
// whose every level has a block and one entry list per channel, and which
// encode to a file that decodes to the same peaks. Read from a file, a file
// past the size of the audio it describes is refused before it is decoded.
#include "invariant.hpp"
#include "input_file.hpp"

#include <orvella/media/peak_file.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvella;
    using fuzzing::broken;
    const auto decoded = media::decode_peak_file(std::span(data, size));
    if (!decoded) {
        if (decoded.error().message.empty())
            broken("peak_file", "a file refused without a reason");
    } else {
        for (const media::PeakLevel& level : decoded->levels) {
            if (level.block == 0)
                broken("peak_file", "a level of block 0 was read");
            if (level.channels.size() != decoded->channel_count)
                broken("peak_file", "a level whose channels differ from the header");
        }
        // Compared as bytes: an entry may hold a NaN, which equals nothing.
        const auto bytes = media::encode_peak_file(*decoded);
        const auto again = media::decode_peak_file(bytes);
        if (!again || media::encode_peak_file(*again) != bytes)
            broken("peak_file", "peaks written back read different");
    }

    // Read for the audio its header describes, as the media loader reads a
    // cache for its audio: a file holding more than that is refused unread.
    const std::uint64_t bound = decoded ? media::peak_file_max_bytes(decoded->frames, decoded->channel_count) : size;
    fuzzing::InputFile file(data, size);
    const auto read = media::read_peak_file(file.path(), bound);
    if (size > bound) {
        if (read)
            broken("peak_file", "a file past its bound was read");
    } else if (read.ok() != decoded.ok() ||
               (read && media::encode_peak_file(*read) != media::encode_peak_file(*decoded))) {
        broken("peak_file", "a file within its bound read other than its bytes decode");
    }
    return 0;
}
