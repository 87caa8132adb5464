#pragma once
/** Decoded audio as the players read it: planar f32 channels of equal
    length, the frame count and the rate. Shared read-only once published.

    Stand-in with the media library's shape until the engine links media;
    then this becomes an alias of orvella::media::AudioData.  [any] */

#include <cstdint>
#include <memory>
#include <vector>

namespace orvella::engine {

struct AudioData {
    std::vector<std::vector<float>> channels;
    std::uint64_t frames = 0;
    std::uint32_t sample_rate = 0;

    /** Pads shorter channels with zeros to the longest.  [any] */
    static AudioData create(std::vector<std::vector<float>> channels, std::uint32_t sample_rate) {
        AudioData d;
        std::size_t longest = 0;
        for (const auto& c : channels)
            longest = c.size() > longest ? c.size() : longest;
        for (auto& c : channels)
            c.resize(longest, 0.0f);
        d.channels = std::move(channels);
        d.frames = longest;
        d.sample_rate = sample_rate;
        return d;
    }
};

using SharedAudio = std::shared_ptr<const AudioData>;

} // namespace orvella::engine
