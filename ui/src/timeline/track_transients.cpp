#include "timeline/track_transients.hpp"

#include "orvella/core/numeric.hpp"
#include "orvella/dsp/onsets.hpp"
#include "orvella/engine/media/media_key.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"

#include <algorithm>
#include <span>

namespace orvella::ui {

namespace {

// The picker's middle setting: the onsets a listener hears as attacks.
constexpr float k_onset_sensitivity = 0.5f;
// Hits at least this share of the file's loud hits count.
constexpr float k_hit_factor = 0.3f;

using Frames = std::shared_ptr<const std::vector<std::uint64_t>>;

/** The frames of a file whose onsets (or hits) are known, else null:
    starts the analysis of loaded audio that has none yet, takes in an
    analysis that has finished and picks the hits when first asked for. */
Frames known_frames(TimelineView& view, const engine::MediaPool& pool, const std::string& key, bool hits) {
    auto found = view.onset_cache.find(key);
    if (found == view.onset_cache.end()) {
        engine::SharedAudio audio = pool.audio(key);
        if (!audio)
            return nullptr;
        OnsetAnalysis started;
        started.rate = audio->sample_rate;
        started.running.emplace(start_clip_analysis(std::move(audio)));
        view.onset_cache.emplace(key, std::move(started));
        return nullptr;
    }
    OnsetAnalysis& entry = found->second;
    if (entry.running) {
        if (std::optional<ClipAnalysis> done = entry.running->try_take()) {
            entry.onsets = std::make_shared<const std::vector<std::uint64_t>>(
                dsp::pick_onsets(done->onsets, k_onset_sensitivity));
            entry.running.reset();
        } else if (entry.running->ended()) {
            // A worker that failed is not started again for this file.
            entry.onsets = std::make_shared<const std::vector<std::uint64_t>>();
            entry.running.reset();
        } else {
            return nullptr;
        }
    }
    if (!hits || entry.onsets == nullptr)
        return entry.onsets;
    if (entry.hits == nullptr) {
        const engine::SharedAudio audio = pool.audio(key);
        if (!audio)
            return nullptr;
        const auto floats = audio->channels.floats();
        const std::vector<std::span<const float>> channels(floats.begin(), floats.end());
        entry.hits = std::make_shared<const std::vector<std::uint64_t>>(
            dsp::select_hits(channels, audio->sample_rate, *entry.onsets, k_hit_factor));
    }
    return entry.hits;
}

} // namespace

std::vector<std::uint64_t> track_onsets(TimelineView& view, const Document& document, std::uint64_t track_id,
                                        bool hits) {
    std::vector<std::uint64_t> positions;
    const Project& project = document.project();
    const Track* track = project.track(track_id);
    if (track == nullptr || !document.media_pool)
        return positions;
    for (const Clip& clip : track->clips) {
        if (clip.is_midi() || clip.muted)
            continue;
        const auto key = engine::clip_media_path(project, document.path, clip);
        if (!key)
            continue;
        const Frames frames = known_frames(view, *document.media_pool, *key, hits);
        if (frames == nullptr)
            continue;
        const std::uint32_t rate = view.onset_cache.find(*key)->second.rate;
        // The media key's audio already plays at the clip's stretch: only
        // the rates differ.
        const double factor = static_cast<double>(project.sample_rate) / static_cast<double>(rate == 0 ? 1 : rate);
        const std::uint64_t content_end = saturating_add(clip.offset, clip.length);
        for (const std::uint64_t frame : *frames) {
            const std::uint64_t x = round_to_u64(static_cast<double>(frame) * factor);
            if (x >= clip.offset && x < content_end)
                positions.push_back(x - clip.offset + clip.start);
        }
    }
    std::sort(positions.begin(), positions.end());
    return positions;
}

} // namespace orvella::ui
