#include "timeline/track_transients.hpp"

#include "orvella/core/numeric.hpp"
#include "orvella/dsp/onsets.hpp"
#include "orvella/engine/media/media_key.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"

#include <algorithm>

namespace orvella::ui {

namespace {

// The picker's middle setting: the onsets a listener hears as attacks.
constexpr float k_onset_sensitivity = 0.5f;

/** The entry of a file whose onsets are known, else none: starts the
    analysis of loaded audio that has none yet and takes in an analysis that
    has finished. */
const TransientAnalysis* known_onsets(TimelineView& view, const engine::MediaPool& pool, const std::string& key) {
    auto found = view.transient_analyses.find(key);
    if (found == view.transient_analyses.end()) {
        engine::SharedAudio audio = pool.audio(key);
        if (!audio)
            return nullptr;
        TransientAnalysis started;
        started.rate = audio->sample_rate;
        started.running.emplace(start_clip_analysis(std::move(audio)));
        view.transient_analyses.emplace(key, std::move(started));
        return nullptr;
    }
    TransientAnalysis& entry = found->second;
    if (entry.running) {
        std::optional<ClipAnalysis> done = entry.running->try_take();
        if (!done)
            return nullptr;
        entry.running.reset();
        entry.frames = dsp::pick_onsets(done->onsets, k_onset_sensitivity);
    }
    return &entry;
}

} // namespace

std::vector<std::uint64_t> track_transients(TimelineView& view, const Document& document, std::uint64_t track_id) {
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
        const TransientAnalysis* onsets = known_onsets(view, *document.media_pool, *key);
        if (onsets == nullptr)
            continue;
        // The media key's audio already plays at the clip's stretch: only
        // the rates differ.
        const double factor =
            static_cast<double>(project.sample_rate) / static_cast<double>(onsets->rate == 0 ? 1 : onsets->rate);
        const std::uint64_t content_end = saturating_add(clip.offset, clip.length);
        for (const std::uint64_t frame : onsets->frames) {
            const std::uint64_t x = round_to_u64(static_cast<double>(frame) * factor);
            if (x >= clip.offset && x < content_end)
                positions.push_back(x - clip.offset + clip.start);
        }
    }
    std::sort(positions.begin(), positions.end());
    return positions;
}

} // namespace orvella::ui
