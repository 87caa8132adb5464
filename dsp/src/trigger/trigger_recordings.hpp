#pragma once
/** The table of the drum trigger's built-in recordings: per set, the embedded
    FLAC stream and the lengths of its ten hits. Generated at build time by
    dsp/tools/trigger_recordings.cpp, which synthesises every sound itself.  */

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace orvella::dsp {

struct TriggerRecording {
    const unsigned char* begin;
    const unsigned char* end;
    std::array<std::uint64_t, 10> hit_lengths;

    std::span<const std::uint8_t> bytes() const noexcept {
        return { begin, static_cast<std::size_t>(end - begin) };
    }
};

extern const std::array<TriggerRecording, 13> k_trigger_recordings;

} // namespace orvella::dsp
