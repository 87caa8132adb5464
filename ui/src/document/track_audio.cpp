#include "document/track_audio.hpp"

#include "orvella/core/project_paths.hpp"
#include "orvella/media/decode_file.hpp"
#include "orvella/ui/document/document.hpp"

namespace orvella::ui {

std::optional<MonoAudio> track_audio_mono(const Document& document, std::uint64_t track) {
    const Project& project = document.project();
    const Track* found = project.track(track);
    if (found == nullptr)
        return std::nullopt;
    MonoAudio mono;
    for (const Clip& clip : found->clips) {
        if (clip.is_midi())
            continue;
        const auto source = project.sources.find(clip.source);
        if (source == project.sources.end())
            continue;
        const std::filesystem::path stored = source->second.path.fs();
        auto decoded = media::decode_file(document.path ? resolve_media_path(*document.path, stored) : stored);
        if (!decoded || decoded->channel_count() == 0)
            continue;
        if (mono.sample_rate == 0)
            mono.sample_rate = decoded->sample_rate;
        else if (decoded->sample_rate != mono.sample_rate)
            continue;
        const float share = 1.0f / static_cast<float>(decoded->channel_count());
        const std::size_t at = mono.samples.size();
        mono.samples.resize(at + decoded->frames, 0.0f);
        for (const auto& channel : decoded->channels)
            for (std::size_t i = 0; i < channel.size(); ++i)
                mono.samples[at + i] += channel[i] * share;
    }
    return mono;
}

} // namespace orvella::ui
