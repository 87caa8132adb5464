#include <orvella/media/audio_data.hpp>

#include <algorithm>

namespace orvella::media {

AudioData AudioData::create(std::vector<std::vector<float>> channels, std::uint32_t sample_rate) {
    std::size_t frames = 0;
    for (const auto& channel : channels)
        frames = std::max(frames, channel.size());
    for (auto& channel : channels) {
        channel.resize(frames, 0.0f);
        // Records live long in the media pool; spare capacity would be waste.
        channel.shrink_to_fit();
    }
    AudioData audio;
    audio.channels = std::move(channels);
    audio.frames = frames;
    audio.sample_rate = sample_rate;
    return audio;
}

} // namespace orvella::media
