/*
 * Works out values for the audio editor from the project and document, which it takes as const:
 * grid positions, the pauses that are cut short, and the sound itself. decimated_clip_mix gets
 * each clip's samples through source_audio and averages them into bins.
 */
#include "orvella/ui/timeline/audio_editor/retouch.hpp"

#include "orvella/ui/document/document.hpp"

#include <orvella/core/numeric.hpp>
#include <orvella/core/project_paths.hpp>

#include <algorithm>
#include <cmath>

namespace orvella::ui {

// Grid edit mode snaps even with snapping switched off.
std::uint64_t snap_to_grid(const TimelineSettings& settings, const Project& project, std::uint64_t position) {
    if (!settings.snap && settings.edit_mode != EditMode::Grid)
        return position;
    return project.tempo.snap(position, grid_of_division(settings.division), project.sample_rate);
}

std::vector<AudioEdits::Region> shortened_pauses(std::span<const AudioEdits::Entry> entries,
                                                 std::span<const AudioEdits::Region> further) {
    std::vector<AudioEdits::Region> pauses;
    for (const AudioEdits::Entry& entry : entries) {
        const auto* shorten = std::get_if<AudioEdits::Shorten>(&entry.repair);
        if (shorten == nullptr || !entry.on)
            continue;
        // A region's own keep goes before the entry's. A pause no longer than its keep is left
        // out: with keep 22050, one of 44100 counts and one of 20000 does not.
        for (const AudioEdits::Region& r : shorten->regions)
            if (r.keep.value_or(shorten->keep) < saturating_sub(r.end, r.start))
                pauses.push_back(r);
    }
    // Appended unchecked and unsorted.
    pauses.insert(pauses.end(), further.begin(), further.end());
    return pauses;
}

engine::SharedAudio source_audio(const Document& document, std::uint64_t source) {
    const Project& project = document.project();
    const auto found = project.sources.find(source);
    if (found == project.sources.end() || !document.media_pool)
        return nullptr;
    // Without a document path the stored path is used as it is.
    const std::string path = document.path ? resolve_media_path(*document.path, found->second.path.fs()).string()
                                           : found->second.path.str();
    return document.media_pool->audio(path);
}

// Start and bin are in project samples. Overlapping clips add up; a clip without audio adds
// nothing.
std::vector<float> decimated_clip_mix(const Document& document, const Project& project, std::span<const Clip> clips,
                                      std::uint64_t start, std::uint64_t bin, std::size_t bins) {
    std::vector<float> mix(bins, 0.0f);
    for (const Clip& clip : clips) {
        const engine::SharedAudio audio = source_audio(document, clip.source);
        if (!audio || audio->channels.empty() || project.sample_rate == 0)
            continue;
        const float gain = std::pow(10.0f, clip.gain_db / 20.0f);
        const double ratio = static_cast<double>(audio->sample_rate) / static_cast<double>(project.sample_rate);
        // Source frames per bin: 480 at a ratio of 2 gives 960. At least 1, as the sum is divided
        // by it.
        const std::uint64_t window = std::max<std::uint64_t>(saturate_u64(ratio * static_cast<double>(bin)), 1);
        const float channels = static_cast<float>(audio->channels.size());
        for (std::size_t t = 0; t < bins; ++t) {
            const std::uint64_t from = saturating_add(start, t * bin);
            const std::uint64_t to = saturating_add(from, bin);
            // A bin across the clip's edge takes nothing from it.
            if (from < clip.start || to > clip.end())
                continue;
            // The edge test above keeps this subtraction from wrapping.
            const std::uint64_t first =
                saturate_u64(static_cast<double>(from - clip.start + clip.offset) * ratio);
            double sum = 0.0;
            for (const auto& channel : audio->channels) {
                // Past the channel's end nothing is added, yet the division still uses the full
                // window, so the rest counts as silence.
                const std::uint64_t end = std::min<std::uint64_t>(saturating_add(first, window), channel.size());
                for (std::uint64_t i = first; i < end; ++i)
                    sum += channel[i];
            }
            mix[t] += static_cast<float>(sum / static_cast<double>(window)) * gain / channels;
        }
    }
    return mix;
}

} // namespace orvella::ui
