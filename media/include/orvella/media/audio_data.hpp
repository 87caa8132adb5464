#pragma once
/** Decoded audio: the currency of the media subsystem.

    An AudioData holds planar 32-bit float samples, one array per channel, all
    of the same length, and the sample rate. It never changes once built and is
    shared read-only between threads (media pool, clip players, editors,
    encoders) through a std::shared_ptr<const AudioData>.  [any] */

#include <cstdint>
#include <vector>

namespace orvella::media {

struct AudioData {
    /** One array per channel in the decoder's order; nominal full scale is
        -1.0 to +1.0, values beyond it are kept. */
    std::vector<std::vector<float>> channels;
    /** Samples per channel; every array in `channels` has this length. */
    std::uint64_t frames = 0;
    std::uint32_t sample_rate = 0;

    /** Builds a record from channels of possibly different lengths: shorter
        channels are padded with silence at their end up to the longest one,
        and each array's storage is trimmed to its length. Never fails.  [any] */
    static AudioData create(std::vector<std::vector<float>> channels, std::uint32_t sample_rate);

    std::size_t channel_count() const noexcept { return channels.size(); }

    friend bool operator==(const AudioData&, const AudioData&) = default;
};

} // namespace orvella::media
