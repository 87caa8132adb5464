/*
 * Keeps audio as per-channel spans over shared storage, and records in one atomic bit per chunk
 * which chunks are marked. create pads the channels to one length, moves them into shared storage
 * and passes spans over them to view, which accepts other storage just as well. The spans are
 * plain pointers, so they are good only while storage lives. take_channels moves the samples out
 * when it can and copies them otherwise.
 */
#include <orvella/media/audio_data.hpp>

#include <algorithm>

namespace orvella::media {
namespace {

class OwnedChannels final : public AudioStorage {
public:
    explicit OwnedChannels(std::vector<std::vector<float>> channels) : channels(std::move(channels)) {}
    std::vector<std::vector<float>> channels;
};

} // namespace

// Both divisions round up: a partial last chunk still gets a bit, and 65 chunks take two 64-bit
// words.
Residency::Residency(std::uint64_t frames)
    : chunks_((frames + k_chunk_frames - 1) / k_chunk_frames),
      bits_(std::make_unique<std::atomic<std::uint64_t>[]>((chunks_ + 63) / 64)) {
    for (std::uint64_t w = 0; w < (chunks_ + 63) / 64; ++w)
        bits_[w].store(0, std::memory_order_relaxed);
}

bool Residency::covers(std::uint64_t first, std::uint64_t end) const noexcept {
    if (first >= end)
        return true;
    // The end is clamped to the chunks that exist, so frames past the last chunk never make a
    // range uncovered.
    const std::uint64_t last = std::min((end - 1) / k_chunk_frames + 1, chunks_);
    for (std::uint64_t c = first / k_chunk_frames; c < last; ++c)
        if (!marked(c))
            return false;
    return true;
}

// The release order pairs with the acquire in marked: a thread that sees the bit also sees what
// was written before it was set.
void Residency::mark(std::uint64_t chunk) noexcept {
    if (chunk < chunks_)
        bits_[chunk / 64].fetch_or(std::uint64_t{ 1 } << (chunk % 64), std::memory_order_release);
}

void Residency::unmark(std::uint64_t chunk) noexcept {
    if (chunk < chunks_)
        bits_[chunk / 64].fetch_and(~(std::uint64_t{ 1 } << (chunk % 64)), std::memory_order_release);
}

bool Residency::marked(std::uint64_t chunk) const noexcept {
    return chunk < chunks_ &&
           (bits_[chunk / 64].load(std::memory_order_acquire) >> (chunk % 64) & 1) != 0;
}

AudioData AudioData::create(std::vector<std::vector<float>> channels, std::uint32_t sample_rate) {
    std::size_t frames = 0;
    for (const auto& channel : channels)
        frames = std::max(frames, channel.size());
    for (auto& channel : channels) {
        channel.resize(frames, 0.0f);
        // Records live long in the media pool; spare capacity would be waste.
        channel.shrink_to_fit();
    }
    auto owned = std::make_shared<OwnedChannels>(std::move(channels));
    ChannelList spans;
    spans.reserve(owned->channels.size());
    for (const auto& channel : owned->channels)
        spans.emplace_back(channel.data(), channel.size());
    return view(std::move(spans), frames, sample_rate, std::move(owned));
}

AudioData AudioData::view(ChannelList channels, std::uint64_t frames, std::uint32_t sample_rate,
                          std::shared_ptr<const AudioStorage> storage) {
    AudioData audio;
    audio.channels = std::move(channels);
    audio.frames = frames;
    audio.sample_rate = sample_rate;
    audio.storage = std::move(storage);
    return audio;
}

std::vector<std::vector<float>> AudioData::copy_channels() const {
    std::vector<std::vector<float>> copies;
    copies.reserve(channels.size());
    for (const ChannelSpan& channel : channels)
        copies.push_back(channel.to_vector());
    return copies;
}

std::vector<std::vector<float>> AudioData::take_channels() && {
    std::vector<std::vector<float>> taken;
    auto* owned = dynamic_cast<const OwnedChannels*>(storage.get());
    // Moving needs a sole owner, since other holders would lose their samples. The const_cast is
    // sound because create made the object non-const.
    if (owned != nullptr && storage.use_count() == 1 && owned->channels.size() == channels.size())
        taken = std::move(const_cast<OwnedChannels*>(owned)->channels);
    else
        taken = copy_channels();
    channels.clear();
    storage.reset();
    frames = 0;
    return taken;
}

} // namespace orvella::media
