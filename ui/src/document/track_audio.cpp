/*
 * Builds a mono excerpt by walking a track's clips in order and appending the part each one plays.
 * Every step works on audio the pool hands out, so a clip without audio is passed over and a later
 * call may return more.
 */
#include "document/track_audio.hpp"

#include "orvella/core/numeric.hpp"
#include "orvella/engine/media/media_pool.hpp"
#include "orvella/ui/document/document.hpp"

#include <algorithm>

namespace orvella::ui {

namespace {

constexpr std::uint64_t k_excerpt_seconds = 30;

} // namespace

std::optional<MonoAudio> track_audio_excerpt(const Document& document, std::uint64_t track) {
    const Project& project = document.project();
    const Track* found = project.track(track);
    if (found == nullptr || !document.media_pool)
        return std::nullopt;
    const double project_rate = project.sample_rate == 0 ? 1.0 : static_cast<double>(project.sample_rate);
    std::optional<MonoAudio> excerpt;
    for (const Clip& clip : found->clips) {
        if (clip.muted || clip.is_midi())
            continue;
        const engine::SharedAudio audio =
            engine::clip_playback_audio(*document.media_pool, project, document.path, clip);
        if (!audio)
            continue;
        // The first audio fixes the rate even if its clip adds no samples, so an excerpt can come
        // back empty.
        if (!excerpt)
            excerpt = MonoAudio{ {}, audio->sample_rate };
        else if (audio->sample_rate != excerpt->sample_rate)
            continue;
        // For 44100 audio in a 48000 project, an offset of 48000 frames becomes 44100. Both ends
        // are then held to the audio's frames, so a clip that runs past its audio is cut short.
        const double ratio = static_cast<double>(audio->sample_rate) / project_rate;
        const std::uint64_t start = std::min(round_to_u64(static_cast<double>(clip.offset) * ratio), audio->frames);
        const std::uint64_t end = std::min(
            saturating_add(start, round_to_u64(static_cast<double>(clip.length) * ratio)), audio->frames);
        const std::size_t count = audio->channel_count();
        if (count > 0 && end > start) {
            const float share = 1.0f / static_cast<float>(count);
            const std::size_t at = excerpt->samples.size();
            excerpt->samples.resize(at + static_cast<std::size_t>(end - start), 0.0f);
            float* out = excerpt->samples.data() + at;
            for (const auto& channel : audio->channels)
                for (std::uint64_t i = start; i < end; ++i)
                    out[i - start] += channel[i] * share;
        }
        // Checked after a whole clip, so the last one is never cut at the limit.
        if (excerpt->samples.size() > k_excerpt_seconds * excerpt->sample_rate)
            break;
    }
    return excerpt;
}

} // namespace orvella::ui
