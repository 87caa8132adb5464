/*
 * Sets the gain of the given audio clips so that the loudest sample each one uses comes out at a
 * target level in dB. All clips are measured first and the gains are then stored in one edit, so
 * the whole selection is a single undo step. Clips that cannot be measured are passed over, and if
 * none is left no edit is made.
 */
#include "orvella/ui/document/render_jobs.hpp"

#include "orvella/core/numeric.hpp"
#include "orvella/core/project_paths.hpp"
#include "orvella/ui/document/document.hpp"

#include "document/notice_text.hpp"

#include <algorithm>
#include <cmath>

namespace orvella::ui {

// The measurement reads the decoded audio the pool already holds, so it is
// immediate: no render, no job.
void normalize_clips(Document& document, const std::vector<std::uint64_t>& clip_ids, float target_db) {
    const Project& project = document.project();
    // Clip offsets count in project samples, but the pool's audio has its own rate. With the pool
    // at 96000 and the project at 48000, offset 1000 becomes frame 2000.
    const double ratio = static_cast<double>(document.media_pool->sample_rate()) /
                         static_cast<double>(project.sample_rate == 0 ? 1 : project.sample_rate);
    std::vector<std::pair<std::uint64_t, float>> gains;
    for (const std::uint64_t id : clip_ids) {
        const Clip* clip = nullptr;
        for (const auto& track : project.tracks) {
            const auto it = std::find_if(track->clips.begin(), track->clips.end(),
                                         [&](const Clip& c) { return c.id == id; });
            if (it != track->clips.end()) {
                clip = &*it;
                break;
            }
        }
        if (clip == nullptr || clip->is_midi())
            continue;
        const auto source = project.sources.find(clip->source);
        if (source == project.sources.end())
            continue;
        const std::string key = document.path ? resolve_media_path(*document.path, source->second.path.fs()).string()
                                              : source->second.path.str();
        const engine::SharedAudio audio = document.media_pool->playback_audio(key);
        if (!audio)
            continue;
        const std::uint64_t first = std::min(saturate_u64(static_cast<double>(clip->offset) * ratio), audio->frames);
        const std::uint64_t end = std::min(
            saturate_u64(static_cast<double>(saturating_add(clip->offset, clip->length)) * ratio), audio->frames);
        float peak = 0.0f;
        for (const auto& channel : audio->channels)
            for (std::uint64_t i = first; i < end && i < channel.size(); ++i)
                if (const float v = std::fabs(channel[i]); v > peak) // false for NaN
                    peak = v;
        // A peak this low, about -120 dB, counts as silence; the logarithm of 0 would be minus
        // infinity.
        if (peak <= 1e-6f)
            continue;
        // A peak of 0.5 is about -6 dB, so a target of -1 gives a gain of about 5 dB. The result
        // replaces the clip's gain, which plays no part in the measurement.
        gains.emplace_back(id, std::clamp(target_db - 20.0f * std::log10(peak), -144.0f, 24.0f));
    }
    if (gains.empty())
        return;
    document.history.edit(detail::notice_text("Normalize"), std::nullopt, [&](Project& p) {
        for (const auto& set : gains) {
            const std::uint64_t id = set.first;
            // make_mut is called just for tracks that hold the clip, so the others are not made
            // writable for nothing.
            for (auto& track : p.tracks)
                if (std::any_of(track->clips.begin(), track->clips.end(), [&](const Clip& c) { return c.id == id; }))
                    for (Clip& c : track.make_mut().clips)
                        if (c.id == id)
                            c.gain_db = set.second;
        }
    });
    document.history.merge_open = false;
}

} // namespace orvella::ui
