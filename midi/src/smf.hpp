#pragma once
// The byte layer of Standard MIDI Files: chunks, variable-length numbers,
// running status, meta and system exclusive events. It knows nothing of
// notes or seconds; midi_file.cpp gives the events their meaning.  [any]

#include "orvella/core/result.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::midi::smf {

struct Event {
    enum class Kind : std::uint8_t { Channel, Meta, SysEx };
    std::uint32_t delta = 0;
    Kind kind = Kind::Channel;
    std::uint8_t status = 0;   // channel status, 0xFF for meta, 0xF0/0xF7 for system exclusive
    std::uint8_t meta_type = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
    std::vector<std::uint8_t> data;  // meta and system exclusive payload
};

struct File {
    std::uint16_t format = 1;
    std::uint16_t division = 960;  // ticks per quarter, or time code when the high bit is set
    std::vector<std::vector<Event>> tracks;
};

struct ReadError {
    enum class Kind : std::uint8_t { Malformed, Invalid };
    Kind kind = Kind::Malformed;
    std::string reason;
};

inline constexpr std::size_t k_max_tracks = 0xFFFF;
inline constexpr std::string_view k_too_many_tracks = "track count exceeds 16 bit range";

Result<File, ReadError> read(std::span<const std::uint8_t> bytes);

/** End of Track is appended to every track. Fails above 65,535 tracks. */
Result<std::vector<std::uint8_t>> write(const File& file);

} // namespace orvella::midi::smf
